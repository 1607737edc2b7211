/*
 * Describes the member editor's columns as data and holds the rules that work on them without any
 * window: turning stored values into box text, reading an ID card number, computing dues and
 * vetting a photo. The column list is built once, in form order, and the windows lay out, fill and
 * read their controls from it or through editorText. The functions touch no widget and no
 * database. Input that cannot be used comes back as empty text, a null character or a refusal
 * message, so callers test the result.
 */
#include "members/MemberEditorFields.h"

#include <QBuffer>
#include <QDate>
#include <QImage>
#include <QImageReader>

#include "members/EthnicityList.h"
#include "platform/DateText.h"
#include "platform/Money.h"
#include "services/TextFormat.h"

namespace lumetra {

namespace {

using C = EditorControl;
using G = EditorGroup;

// The label falls back to the column name. Both lock flags start out true; unlocked and freePicker
// relax them on the finished field, so they wrap this call.
EditorField field(const char* column, C control, G group, const char* label = nullptr, QStringList items = {}) {
    const QString c = QString::fromUtf8(column);
    return EditorField{c, control, group, label ? QString::fromUtf8(label) : c, std::move(items), true, true};
}

// Keeps the field out of the set that is disabled after a save, so it stays usable while the
// others are locked.
EditorField unlocked(EditorField f) {
    f.locked = false;
    f.pickerLocked = false;
    return f;
}

// The date's text box still locks; only its calendar part stays usable.
EditorField freePicker(EditorField f) {
    f.pickerLocked = false;
    return f;
}

// The order here sets the grid cells and also the order in which a loaded member is written to the
// boxes. 身份证号 must stay before 性别 and 出生日期, because setting it fills those two and the stored
// values have to come after. The column name is the key of the editor's control maps, so it must
// be unique.
QList<EditorField> buildFields() {
    const QStringList schooling{"博士研究生", "硕士研究生", "大学本科", "大学专科", "大学普通班", "中专",
                                "高中",       "职业高中",   "技工学校", "初中",     "小学",       "无"};
    return {
        field("姓名", C::Box, G::Basic),
        field("曾用名", C::Box, G::Basic),
        field("会员证号", C::Box, G::Basic),
        field("身份证号", C::Box, G::Basic),
        field("性别", C::Combo, G::Basic, nullptr, {"男", "女"}),
        field("出生日期", C::Date, G::Basic),
        field("出生地", C::Box, G::Basic),
        field("籍贯", C::Box, G::Basic),
        field("民族", C::Combo, G::Basic),
        field("政治面貌", C::Combo, G::Basic, nullptr, politicalAffiliations()),
        field("加入组织时间", C::Date, G::Basic),
        field("健康状况", C::Box, G::Basic),
        field("经济状况", C::Combo, G::Basic, nullptr, {"正常", "困难"}),
        field("当前身份", C::Picked, G::Basic),
        field("备注", C::Box, G::Basic),
        field("自定义排序号", C::Integer, G::Basic),

        field("申请入会时间", C::Date, G::Union),
        field("入会时间", C::Date, G::Union),
        field("是否职工代表", C::Check, G::Union),
        field("所属工会", C::PathBox, G::Union),
        field("会员类别", C::PathBox, G::Union),
        field("工会职务", C::Box, G::Union, "现工会职务"),
        field("工会职务级别", C::Box, G::Union, "级别"),
        field("任工会职务时间", C::Date, G::Union),
        field("工会工作内容", C::Box, G::Union),
        field("月固定收入", C::Money, G::Union),
        field("会费计算基数", C::Money, G::Union, "会费缴纳计算基数"),
        field("会费计算比例", C::Rate, G::Union, "会费缴纳计算比例"),
        field("每月应缴会费", C::Money, G::Union),
        freePicker(field("转入时间", C::Date, G::Union)),
        field("来源工会", C::Box, G::Union),
        freePicker(field("转出时间", C::Date, G::Union)),
        field("去向工会", C::Box, G::Union),
        field("档案所在", C::Picked, G::Union),
        field("服务卡号1", C::Box, G::Union),
        field("服务卡号2", C::Box, G::Union),
        unlocked(field("在册状态", C::Combo, G::Union, nullptr, {"在册", "转出", "亡故"})),

        field("移动电话", C::Box, G::Contact),
        field("单位电话", C::Box, G::Contact),
        field("住宅电话", C::Box, G::Contact),
        field("QQ号码", C::Box, G::Contact),
        field("微博账号", C::Box, G::Contact),
        field("微信账号", C::Box, G::Contact),
        field("电子邮箱", C::Box, G::Contact),
        field("邮政编码", C::Digits, G::Contact, "住地邮编"),
        field("现居住地", C::Box, G::Contact),

        field("最后学历", C::Combo, G::Education, nullptr, schooling),
        field("最后学位", C::Combo, G::Education, nullptr, {"博士", "硕士", "学士", "无"}),
        field("毕业学校", C::Box, G::Education),
        field("毕业专业", C::Box, G::Education),
        field("入学时间", C::Date, G::Education),
        field("毕业时间", C::Date, G::Education),
        field("教育类别", C::Combo, G::Education, nullptr, {"全日制", "自学考试", "成人脱产", "成人函授", "其他"}),

        field("参加工作时间", C::Date, G::Work),
        field("到当前单位时间", C::Date, G::Work),
        field("工作单位", C::Box, G::Work, "当前工作单位"),
        field("工作部门", C::Box, G::Work),
        field("行政职务", C::Box, G::Work),
        field("行政职务级别", C::Box, G::Work),
        field("行政任职时间", C::Date, G::Work),
        field("技术职称", C::Box, G::Work),
        field("党内职务", C::Box, G::Work),
        field("党内职务级别", C::Box, G::Work),
        field("党内任职时间", C::Date, G::Work),
        field("离退状态", C::Picked, G::Work, nullptr, {"离休", "退休"}),
        field("离退时间", C::Date, G::Work),
    };
}

}  // namespace

// Built on the first call and not changed afterwards, so pointers into the list stay valid while
// the program runs.
const QList<EditorField>& memberEditorFields() {
    static const QList<EditorField> fields = buildFields();
    return fields;
}

// Gives nullptr for a column the editor does not hold.
const EditorField* memberEditorField(const QString& column) {
    for (const EditorField& f : memberEditorFields())
        if (f.column == column) return &f;
    return nullptr;
}

// "02*甲" gives "02". Only the first star counts, so "02*甲*乙" gives "02" as well.
QString identityCodeOf(const QString& item) {
    const qsizetype star = item.indexOf(QLatin1Char('*'));
    return star < 0 ? QString() : item.left(star);
}

// The star keeps code "1" from matching an item such as "12*甲".
bool identityItemMatches(const QString& item, const QString& code) {
    return item.startsWith(code + QLatin1Char('*'));
}

QString editorText(const EditorField& field, const QVariant& stored) {
    switch (field.control) {
        case C::Date: {
            // The test goes by the start of the text, so any date in 1900 is blanked for this one
            // column; other date columns show it.
            const QString text = LongDateText(stored);
            // Imports store 1900-01-01 for an unknown start at the current employer.
            if (field.column == QStringLiteral("到当前单位时间") && text.startsWith(QStringLiteral("1900"))) return {};
            return text;
        }
        case C::Money:
            return Money::fromValue(stored).text();
        case C::Rate:
            return NumberText(stored.toDouble());
        // A null or non-numeric value converts to 0, so the box reads "0" and not empty.
        case C::Integer:
            return QString::number(stored.toLongLong());
        case C::Check:
            return stored.toString() == QStringLiteral("是") ? QStringLiteral("是") : QStringLiteral("否");
        default:
            return stored.toString();
    }
}

// Each digit is multiplied by the weight of its position and the sum modulo 11 picks the
// character. Seventeen ones add up to 100, the remainder is 1 and the result is "0".
QChar idCardCheckCharacter(const QString& first17) {
    static const int weights[17] = {7, 9, 10, 5, 8, 4, 2, 1, 6, 3, 7, 9, 10, 5, 8, 4, 2};
    static const char checks[] = "10X98765432";
    if (first17.size() != 17) return {};
    int sum = 0;
    for (int i = 0; i < 17; ++i) {
        const QChar c = first17[i];
        // Compared by range because digits of other scripts, full-width ones for instance, would
        // give wrong values in the subtraction below.
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return {};
        sum += (c.unicode() - u'0') * weights[i];
    }
    // Eleven characters for the remainders 0 to 10; remainder 2 is the one that gives X.
    return QLatin1Char(checks[sum % 11]);
}

// The three facts are judged separately: a wrong check character does not hold back the sex or the
// birth date.
IdCardFacts readIdCardNumber(const QString& number) {
    IdCardFacts facts;
    if (number.size() != 18) return facts;
    // The seventeenth character: odd for male, even for female.
    const QChar sexDigit = number[16];
    if (sexDigit >= QLatin1Char('0') && sexDigit <= QLatin1Char('9'))
        facts.sex = (sexDigit.unicode() - u'0') % 2 == 1 ? QStringLiteral("男") : QStringLiteral("女");
    const QString y = number.mid(6, 4), m = number.mid(10, 2), d = number.mid(12, 2);
    bool yOk = false, mOk = false, dOk = false;
    const QDate birth(y.toInt(&yOk), m.toInt(&mOk), d.toInt(&dOk));
    // toInt also accepts signs and surrounding blanks, so "+3" would pass as a month without this
    // test.
    const auto digits = [](const QString& s) {
        for (const QChar c : s)
            if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
        return true;
    };
    // isValid turns down dates such as 30 February. The text is put together from the original
    // pieces, which keeps "03" from becoming "3".
    if (yOk && mOk && dOk && digits(y + m + d) && birth.isValid())
        facts.birthText = y + QStringLiteral("年") + m + QStringLiteral("月") + d + QStringLiteral("日");
    const QChar check = idCardCheckCharacter(number.left(17));
    // A lower-case x is accepted. The null test comes first, since a number without 17 leading
    // digits has no check character to compare.
    facts.checkDigitOk = !check.isNull() && number[17].toUpper() == check;
    return facts;
}

// The rate is a percentage: 3000 at 0.5 gives 15. A base that cannot be read counts as zero.
QString monthlyDuesText(const QString& baseText, const QString& rateText) {
    const Money base = readMoney(baseText).value_or(Money());
    return Money::fromAmount(base.amount() * PlainNumber(rateText) / 100.0).text();
}

// Size is judged before content, so a caller may pass empty bytes for a file that is too large to
// be worth reading.
QString photoRefusal(qint64 fileSize, const QByteArray& bytes) {
    if (fileSize > kMaxPhotoBytes) return QStringLiteral("照片文件不能大于1MB！");
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    // Found from the bytes themselves, not from a file name, and passed on to the decoder below.
    const QByteArray format = QImageReader::imageFormat(&buffer);
    const bool known = format == "jpeg" || format == "bmp" || format == "png";
    // A recognised header is not enough: the picture must also decode in that format.
    if (!known || QImage::fromData(bytes, format.constData()).isNull())
        return QStringLiteral("所选文件不是JPG、BMP或PNG图片！");
    return {};
}

}  // namespace lumetra
