#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>
#include <vector>

#include "statistics/ExcelImport.h"

namespace lumetra {

struct ImportRunSpec;

// One write of an import run: a new row, or the update of the one stored row its condition
// value found.
struct ImportWrite {
    bool update = false;
    int sheetRow = 0;
    QStringList texts;    // as the log shows them
    QVariantList values;  // bound, in field order
    QVariant where;       // update: the stored condition value of the row it updates
    QString member;       // the 会员编号 the row stores, or for an update the one its row keeps
};

// "EXCEL第<n>行", the start of every refusal that names a row.
QString importSheetRowText(int sheetRow);
// Keys find the rows an update writes; an import never changes them.
bool isImportKeyField(const QString& field);

// The step of a run that reads the workbook's rows: the run's settings checked against the catalogue and
// the titles once, then each row's cells converted for their target columns, as a new row or
// as an update.
class ImportRowReader {
public:
    // The reader for a run's settings and the workbook's titles; nothing, with the refusal, when they
    // names a table, field or column that is not there, a column the engine numbers (会员ID), or
    // numbers per member without a 会员编号 column, or a field paired twice.
    static std::optional<ImportRowReader> make(const ImportRunSpec& spec, const QStringList& titles, QString& refusal,
                                               bool date1904 = false);

    // Row `r` of the table with each number cell that becomes a text (in a column paired with a
    // text field, the condition column of a text field, the 会员编号 column) as the sheet shows it
    // under its number format (0012 under 0000); false with the refusal naming the sheet, the
    // cell and the format when that text is not known.
    bool rowAsShown(const WorkbookTable& table, qsizetype r, QVariantList& row, QString& refusal) const;
    // The row's cells as `w.update` says (the first value left empty when `numbered`: the
    // numbering step fills it); false with the refusal naming `w.sheetRow`.
    bool read(const QVariantList& row, bool numbered, ImportWrite& w, QString& refusal);
    // The row's condition value as the sheet shows it (`shown`) and in the form a new row would
    // store it (`stored`: without its blanks, the field's own form; compared as whole numbers, the
    // text without blanks); false with the refusal naming the sheet row.
    bool conditionValue(const QVariantList& row, int sheetRow, bool integer, QString& shown, QString& stored,
                        QString& refusal);
    // The row's 会员编号 cell (the column of that title), without its blanks, for numbers made per member.
    QString memberCell(const QVariantList& row) const;
    // The 会员编号 the row gives: the cell of the column paired with 会员编号, else memberCell.
    QString sheetMember(const QVariantList& row) const;
    // A new row needs its key: false with the refusal when the first value is empty.
    bool checkKey(const ImportWrite& w, QString& refusal) const;
    // The place of a field among the pairs, -1 when it is not paired.
    int pairOf(const QString& field) const { return int(m_fields.indexOf(field)); }

private:
    ImportRowReader() = default;
    QStringList m_fields;
    QStringList m_titles;
    QList<int> m_columns;       // the workbook column of each pair
    QList<int> m_shownColumns;  // the columns whose number cells become texts
    QList<int> m_usedColumns;   // the columns the run reads, in order
    QString m_sheet;
    int m_firstColumn = 1;
    // Each target column's kind looked up once; its converter reads each distinct date or number once.
    std::vector<ImportColumnConverter> m_converters;
    int m_memberColumn = -1;
    int m_conditionColumn = -1;
    QString m_conditionTitle;
    std::optional<ImportColumnConverter> m_conditionConverter;
    bool m_keyFirst = false;
};

}  // namespace lumetra
