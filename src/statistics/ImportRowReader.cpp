/*
 * Turns sheet rows into the texts and bound values of an import's writes. make checks the run's
 * settings once and resolves titles to column positions, so the row methods work by index alone.
 * For a row, rowAsShown builds the cells, read converts them, and conditionValue and sheetMember
 * pick out the values that identify the stored row or member. Failures come back as false, or as
 * no reader, with the refusal text filled in.
 */
#include "statistics/ImportRowReader.h"

#include <algorithm>
#include <cmath>

#include "core/ApplicationContext.h"
#include "platform/ColumnCatalogue.h"
#include "platform/Recordset.h"
#include "platform/xlsx/ShownNumber.h"
#include "statistics/ExcelImportStore.h"
#include "statistics/ImportNumbering.h"

namespace lumetra {

namespace {
const QString kMemberNumber = QStringLiteral("会员编号");
const QVariant kNoCell;  // a cell past the end of its row

// The reference points into the row or to the shared empty cell, so it must not outlive the row. A
// column of -1, meaning not found, also yields the empty cell.
const QVariant& cellAt(const QVariantList& row, int column) {
    return column >= 0 && column < row.size() ? row[column] : kNoCell;
}

// The text of the row's cell in `column` as a 会员编号, without its blanks.
QString memberAt(const QVariantList& row, int column) {
    QString member, error;
    importCellText(cellAt(row, column), member, error);
    return removeImportBlanks(member);
}
}  // namespace

QString importSheetRowText(int sheetRow) {
    return QStringLiteral("EXCEL第%1行").arg(sheetRow);
}

bool isImportKeyField(const QString& field) {
    return field == kMemberNumber || field == QStringLiteral("记录编号");
}

std::optional<ImportRowReader> ImportRowReader::make(const ImportRunSpec& spec, const QStringList& titles,
                                                     QString& refusal, bool date1904) {
    const int m = int(spec.fields.size());
    // Fields and titles are pairs by position, so their lengths must agree. Refusing zero pairs
    // here also allows fields[0] to be read further down.
    if (m == 0 || spec.titles.size() != m) {
        refusal = QStringLiteral("没有可导入的列。");
        return std::nullopt;
    }
    // Names reach the statements only when the catalogue knows them for this table.
    if (!memberTableNames().contains(spec.table)) {
        refusal = wrongTargetTableMessage();
        return std::nullopt;
    }
    // The condition field is checked only for a run that may update; otherwise it is not used.
    for (const QString& f : spec.fields + (spec.insertOrUpdate ? QStringList{spec.conditionField} : QStringList()))
        if (!ColumnCatalogue::hasColumn(spec.table, f)) {
            refusal = QStringLiteral("%1中没有字段“%2”，请重新读入接收字段！").arg(spec.table, f);
            return std::nullopt;
        }
    // indexOf gives the first place of a field, so a place before i means the field was already
    // paired: for A, B, A the third entry finds 0, which is less than 2.
    for (int i = 0; i < m; ++i)
        if (spec.fields.indexOf(spec.fields[i]) < i) {
            refusal = QStringLiteral("字段“%1”被选择了两次，每个字段只能接收一列，请重新选择拟接收字段！")
                          .arg(spec.fields[i]);
            return std::nullopt;
        }
    for (const QString& f : spec.fields)
        if (ColumnCatalogue::isEngineNumbered(spec.table, f)) {
            refusal = QStringLiteral("%1由数据库自动编号，不能导入！").arg(f);
            return std::nullopt;
        }
    ImportRowReader r;
    r.m_fields = spec.fields;
    r.m_titles = spec.titles;
    r.m_converters.reserve(size_t(m));
    // Converters, fields, titles and columns share one index, the pair's position; read depends on
    // this.
    for (int i = 0; i < m; ++i)
        r.m_converters.emplace_back(spec.titles[i], importKindOf(spec.table, spec.fields[i]), date1904);
    for (const QString& t : spec.titles) {
        const int c = int(titles.indexOf(t));
        if (c < 0) {
            refusal = QStringLiteral("EXCEL中没有名为“%1”的列，请重新读入表列！").arg(t);
            return std::nullopt;
        }
        r.m_columns << c;
    }
    // A missing 会员编号 column is allowed and stays -1, except in the case refused below.
    r.m_memberColumn = int(titles.indexOf(kMemberNumber));
    bool perMember = false;
    QString letters;
    int width = 0;
    // The order of these tests matters: perMember has its real value only after
    // importRecordNumbering has returned true.
    if (spec.autoNumber && !spec.memberNumbers && importRecordNumbering(spec.table, perMember, letters, width) &&
        perMember && r.m_memberColumn < 0) {
        refusal = QStringLiteral("%1的记录编号由会员编号生成，EXCEL数据中必须有【会员编号】列！").arg(spec.table);
        return std::nullopt;
    }
    if (spec.insertOrUpdate) {
        r.m_conditionTitle = spec.conditionTitle;
        r.m_conditionColumn = int(titles.indexOf(spec.conditionTitle));
        r.m_conditionConverter.emplace(spec.conditionTitle, importKindOf(spec.table, spec.conditionField), date1904);
        if (r.m_conditionColumn < 0) {
            refusal = QStringLiteral("EXCEL中没有名为“%1”的列，请重新读入表列！").arg(spec.conditionTitle);
            return std::nullopt;
        }
    }
    // Only the first pair can be the key that numbering fills and checkKey tests.
    r.m_keyFirst = isImportKeyField(spec.fields[0]);
    r.m_sheet = spec.sheet;
    r.m_firstColumn = spec.firstColumn;
    // Collects columns whose numbers must be read as displayed. Numbers under date titles are left
    // as they are, a column of -1 is skipped, and a column used twice is listed once.
    const auto shown = [&r](int column, FieldKind kind, const QString& title) {
        if (column >= 0 && kind == FieldKind::Text && !isImportDateTitle(title) && !r.m_shownColumns.contains(column))
            r.m_shownColumns << column;
    };
    for (int i = 0; i < m; ++i) shown(r.m_columns[i], importKindOf(spec.table, spec.fields[i]), spec.titles[i]);
    if (spec.insertOrUpdate)
        shown(r.m_conditionColumn, importKindOf(spec.table, spec.conditionField), spec.conditionTitle);
    shown(r.m_memberColumn, FieldKind::Text, kMemberNumber);
    // Pairs on columns 4 and 1, no condition and 会员编号 in column 1 give 4, 1, -1, 1, which ends as
    // 1, 4. The sorting is needed twice: unique removes only neighbouring duplicates, and
    // rowAsShown takes the last entry as the highest column.
    r.m_usedColumns = r.m_columns;
    r.m_usedColumns << r.m_conditionColumn << r.m_memberColumn;
    r.m_usedColumns.removeAll(-1);
    std::sort(r.m_usedColumns.begin(), r.m_usedColumns.end());
    r.m_usedColumns.erase(std::unique(r.m_usedColumns.begin(), r.m_usedColumns.end()), r.m_usedColumns.end());
    return r;
}

bool ImportRowReader::rowAsShown(const WorkbookTable& table, qsizetype r, QVariantList& row, QString& refusal) const {
    // Only the cells the run reads are built.
    row = QVariantList(m_usedColumns.isEmpty() ? 0 : m_usedColumns.last() + 1);
    // Cells keep their sheet positions: with used columns 1 and 4 the row has five entries, and 0,
    // 2 and 3 stay empty.
    for (const int c : m_usedColumns) row[c] = table.rows.value(r, c);
    for (const int c : m_shownColumns) {
        // Only number cells need the display form; texts, dates and empty cells pass unchanged.
        if (c >= row.size() || row[c].typeId() != QMetaType::Double) continue;
        const double v = row[c].toDouble();
        // A number the workbook has already rounded is refused as such when it is converted.
        if (std::fabs(v) >= 1e15) continue;
        const QString format = table.rows.numberFormat(r, c);
        const std::optional<QString> text = shownNumberText(v, format);
        if (!text) {
            // The message needs sheet coordinates: with a first column of 2, table column 3 is
            // reported as 5. A row without a recorded number falls back to its index plus one.
            refusal =
                numberFormatRefusedText(m_sheet, table.rowNumbers.value(r, int(r) + 1), m_firstColumn + c, format);
            return false;
        }
        row[c] = *text;
    }
    return true;
}

// The caller sets w.update and w.sheetRow beforehand, as they choose the conversion and name the
// row in a refusal. After a refusal the lists hold only the pairs before the failing one.
bool ImportRowReader::read(const QVariantList& row, bool numbered, ImportWrite& w, QString& refusal) {
    const int m = int(m_fields.size());
    const ImportUse use = w.update ? ImportUse::Update : ImportUse::Insert;
    w.texts.clear();
    w.values.clear();
    w.texts.reserve(m);
    w.values.reserve(m);
    for (int i = 0; i < m; ++i) {
        ImportValue v;
        QString error;
        // A key an update does not write, or a number still to be taken: the cell is not read.
        const bool unread = (w.update && isImportKeyField(m_fields[i])) || (i == 0 && numbered && !w.update);
        if (!unread && !m_converters[size_t(i)].convert(cellAt(row, m_columns[i]), use, v, error)) {
            refusal = importSheetRowText(w.sheetRow) + error + QStringLiteral("！");
            return false;
        }
        // An unread cell still adds an empty text and value, so position i in both lists stays
        // field i.
        w.texts << std::move(v.text);
        w.values << std::move(v.bound);
    }
    return true;
}

// Leaves in stored the text to look for among the stored rows. An empty result still returns true,
// so the caller has to test for it.
bool ImportRowReader::conditionValue(const QVariantList& row, int sheetRow, bool integer, QString& shown,
                                     QString& stored, QString& refusal) {
    QString error;
    const QVariant& cell = cellAt(row, m_conditionColumn);
    if (!importCellText(cell, shown, error)) {
        refusal = importSheetRowText(sheetRow) + QStringLiteral("“%1”列的值").arg(m_conditionTitle) + error;
        return false;
    }
    stored = removeImportBlanks(shown);
    // An empty cell, or blanks alone, is no value to look for.
    if (integer || stored.isEmpty()) return true;
    ImportValue v;
    // Converted as for an insert even if the row turns out to be an update, because the result
    // must match the form in which new rows are stored.
    if (!m_conditionConverter->convert(cell, ImportUse::Insert, v, error)) {
        refusal = importSheetRowText(sheetRow) + error + QStringLiteral("！");
        return false;
    }
    stored = Recordset::valueText(v.bound);
    return true;
}

QString ImportRowReader::memberCell(const QVariantList& row) const {
    return memberAt(row, m_memberColumn);
}

// The column paired with 会员编号 may carry another title, and it takes precedence over a column that
// merely has that title.
QString ImportRowReader::sheetMember(const QVariantList& row) const {
    const int pair = pairOf(kMemberNumber);
    return memberAt(row, pair < 0 ? m_memberColumn : m_columns[pair]);
}

// For a numbered row, call this after the number has been put in texts[0]: read leaves that text
// empty, and the check would refuse the row. Updates pass, since their key is not written.
bool ImportRowReader::checkKey(const ImportWrite& w, QString& refusal) const {
    // An empty key cell: a new row would have no number.
    if (!m_keyFirst || w.update || !w.texts.value(0).trimmed().isEmpty()) return true;
    refusal =
        importSheetRowText(w.sheetRow) + QStringLiteral("“%1”列的值为空，不能作为%2！").arg(m_titles[0], m_fields[0]);
    return false;
}

}  // namespace lumetra
