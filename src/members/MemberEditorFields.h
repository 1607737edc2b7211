#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace lumetra {

// How the member editor holds a column of 会员信息表.
enum class EditorControl {
    Box,      // edit box, text as typed
    PathBox,  // read-only edit box filled by a picker (所属工会, 会员类别)
    Digits,   // edit box of digits only (邮政编码: at most 6)
    Integer,  // edit box of an integer, empty 0
    Money,    // edit box of an amount, kept in whole cents, empty 0
    Rate,     // edit box of a real kept as typed (会费计算比例), empty 0
    Date,     // DateField: typed or picked long date text, empty date when empty
    Combo,    // editable drop-down whose text is the value
    Picked,   // read-only edit box over a drop-down whose chosen item is copied into it
    Check,    // tick box: "是" / "否"
};

enum class EditorGroup { Basic, Union, Contact, Education, Work };

struct EditorField {
    QString column;  // also names the controls: 编辑框_/组合框_/选择框_ + column
    EditorControl control;
    EditorGroup group;
    QString label;
    QStringList items;         // fixed items of a drop-down
    bool locked = true;        // in the set that the saved state locks
    bool pickerLocked = true;  // a date's calendar button locks with it
};

// The editor's columns in form order: every column the editor reads and writes besides
// 会员编号 (66 of them, the columns an update sets; 照片 is written apart).
const QList<EditorField>& memberEditorFields();
const EditorField* memberEditorField(const QString& column);

// The identity code of an identity item "code*name": the text before the first "*"; empty when
// there is none.
QString identityCodeOf(const QString& item);
// Whether an identity item is of the code (matches on code + "*").
bool identityItemMatches(const QString& item, const QString& code);

// A stored value as the editor's box shows it (dates as long date text or empty, amounts in
// cents, reals and integers as plain number text, texts as stored).
QString editorText(const EditorField& field, const QVariant& stored);

// What 18 characters of an ID card number tell.
struct IdCardFacts {
    QString sex;        // "男" / "女"; empty when the 17th character is no digit
    QString birthText;  // "1985年03月07日" (digits as they stand); empty when no real date
    bool checkDigitOk = false;
};
// Only meaningful for exactly 18 characters.
IdCardFacts readIdCardNumber(const QString& number);
// The check character (ISO 7064 MOD 11-2) of the first 17 digits; a null QChar unless they are
// all digits.
QChar idCardCheckCharacter(const QString& first17);

// base × rate / 100 rounded to cents, as the dues box shows it ("15", "16.67").
QString monthlyDuesText(const QString& baseText, const QString& rateText);

// Why a picture file cannot be the photo, or empty: more than 1 MB ("照片文件不能大于1MB！"), or
// bytes that do not decode as a JPG, BMP or PNG picture, whatever the file's name.
QString photoRefusal(qint64 fileSize, const QByteArray& bytes);
constexpr qint64 kMaxPhotoBytes = 1024 * 1024;

}  // namespace lumetra
