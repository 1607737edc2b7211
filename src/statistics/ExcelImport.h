#pragma once

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>

#include "platform/FieldKind.h"
#include "platform/xlsx/WorkbookReader.h"

namespace lumetra {

// The workbook, sheet and range as typed into an import window.
struct ImportRangeInput {
    QString workbook;
    QString sheet;
    QString startColumn;
    QString startRow;
    QString endColumn;
    QString endRow;
};

// The first failing check of the input (its message), or an empty text when it is valid.
QString CheckImportRange(const ImportRangeInput& input);
// The cells to read: the title row alone, or the title row and the data rows up to the end row.
WorkbookRange importRange(const ImportRangeInput& input, bool titlesOnly);

// The refusal of a target table outside the member tables.
QString wrongTargetTableMessage();
// The fields of a member table that an import may fill, in table order, less `excluded` and
// the columns the engine numbers.
QStringList importTargetFields(const QString& table, const QStringList& excluded);
// The first item containing "编号", else the first item; -1 for an empty list.
int defaultNumberItem(const QStringList& items);

// Moves the selected item (`fromRow`, -1: none) to the end of `to`, unless `to` holds its text;
// the item at the old place (or the last one) is then selected. False when nothing moved.
bool MoveListItem(QStringList& from, int& fromRow, QStringList& to);
// Moves the selected item one place up (direction < 0) or down; it stays selected.
bool ShiftListItem(QStringList& items, int& row, int direction);

// Sorts the data rows (and their sheet row numbers) by one column, stably: empty cells first,
// then numbers and dates by value, then texts.
void sortImportRows(WorkbookTable& table, int column);

// How a run treats a value: a new row's value (spaces removed, the zero rule, empty dates as
// 1900-1-1) or an existing row's (the text as it stands, empty dates as 1899-12-30).
enum class ImportUse { Insert, Update };

// One value ready for the statement: the text the log shows and the value bound, typed by the
// target column's kind.
struct ImportValue {
    QString text;
    QVariant bound;
};

// Whether a workbook column's title makes its cells dates (it holds 日期 or 时间).
bool isImportDateTitle(const QString& title);

// The text without its blanks: every Unicode white space (U+3000 and U+00A0 among them) and the
// zero-width characters U+200B to U+200D and U+FEFF. The one blank rule of new rows' texts and of
// condition values on both sides.
QString removeImportBlanks(const QString& text);

// The text of a cell as an import reads it: a number as its decimal text without exponent,
// a date as "2016-3-5", "2016-3-5 14:30:00" with its time of day, "8:24:00" for a time alone. False with `error` for a
// number of sixteen or more integral digits, which the workbook has already rounded.
bool importCellText(const QVariant& cell, QString& text, QString& error);
// A cell as a date: a date cell, a number as a serial day of the workbook's date system, or a
// text in the stored form, "2016-3-5 0:0:0", "2016/3/5", "95-11-29" or "2016年3月5日". Invalid
// when it reads as none, or as a year below 1000.
QDateTime importCellDate(const QVariant& cell, bool date1904 = false);
// The kind a target column's values are converted as: the catalogue's, with money columns as
// currency (whole cents, as the editor stores them); text for an unknown column.
FieldKind importKindOf(const QString& table, const QString& field);
// The value of a workbook cell under `title` for `field` of `table`; false with `error`
// ("“<title>”列的值…") when the row cannot be written. Money is read as a money box reads it,
// also with ¥ or 元; a number text may have full-width digits; the zero rule of new rows (and
// the empty date of a date title) holds only for a text without any number in any script (a
// Chinese numeral is one): another text that is no number, amount or date refuses the row, as
// does a date before 1900.
bool importValue(const QVariant& cell, const QString& title, const QString& table, const QString& field, ImportUse use,
                 ImportValue& value, QString& error);
// The same for a target column of that kind, serial days counted in the workbook's system.
bool importValue(const QVariant& cell, const QString& title, FieldKind kind, ImportUse use, ImportValue& value,
                 QString& error, bool date1904 = false);

// Converts the cells of one workbook column for one target column as importValue does; in a
// date or number column each distinct text or number once: a workbook repeats them, and every
// date read from a text consults the zone.
class ImportColumnConverter {
public:
    ImportColumnConverter(const QString& title, FieldKind kind, bool date1904 = false);
    bool convert(const QVariant& cell, ImportUse use, ImportValue& value, QString& error);

private:
    struct CellKey {
        int type = 0;  // the cell's type; UnknownType for an empty or null cell
        bool update = false;
        qint64 number = 0;
        QString text;
        bool operator==(const CellKey&) const = default;
    };
    friend size_t qHash(const CellKey& k, size_t seed = 0) {
        return qHashMulti(seed, k.type, k.update, k.number, k.text);
    }
    struct Converted {
        bool ok = false;
        ImportValue value;
        QString error;
    };
    QString m_title;
    FieldKind m_kind;
    bool m_dateTitle;
    bool m_date1904;
    bool m_cached;
    QHash<CellKey, Converted> m_cache;
};

// The statement as the log shows it, each value in single quotes.
QString importInsertText(const QString& table, const QStringList& fields, const QStringList& values);
// The same for many rows of one table and fields, between `before` and `after`.
class ImportInsertText {
public:
    ImportInsertText(const QString& table, const QStringList& fields);
    QString operator()(const QStringList& values, QStringView before = {}, QStringView after = {}) const;

private:
    QString m_head;
};

}  // namespace lumetra
