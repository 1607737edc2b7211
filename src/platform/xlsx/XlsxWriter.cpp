/*
 * Builds a one-sheet workbook through libxlsxwriter. The constructor creates the file, the sheet
 * and one format per CellFormat; if that fails, the write methods do nothing and close() reports
 * it. Each write passes the library's result to check(), which keeps the first failure, and the
 * writes that hold content record a column width. close() must come last: it applies the widths,
 * saves, and returns the kept failure or its own.
 */
#include "platform/xlsx/XlsxWriter.h"

#include <xlsxwriter.h>

#include <QFile>
#include <QRegularExpression>

#include "platform/PrivateFile.h"

namespace lumetra {

// Keeps the library's types out of the header. The workbook owns the sheet and the formats, so all
// these pointers die with it in close().
struct XlsxWriter::Impl {
    lxw_workbook* workbook = nullptr;
    lxw_worksheet* sheet = nullptr;
    lxw_format* formats[5] = {};
};

namespace {

// Excel column width units: a CJK character takes about two.
int textWidthUnits(const QString& text) {
    int units = 0;
    for (const QChar c : text) units += c.unicode() >= 0x2E80 ? 2 : 1;
    return units;
}

// Excel's limit for the text of one cell, in characters (code points, as libxlsxwriter counts).
constexpr qsizetype kMaxCellCharacters = 32767;

// The text cut to the cell limit, never inside a surrogate pair; whether it was cut.
QString cellText(const QString& text, bool& cut) {
    cut = false;
    qsizetype characters = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // The second half of a pair is not counted, so the cut can only fall before a whole
        // character. With plain letters, the 32,768th one stops the loop at i = 32767 and that
        // many are kept.
        if (text[i].isLowSurrogate() && i > 0 && text[i - 1].isHighSurrogate()) continue;
        if (++characters > kMaxCellCharacters) {
            cut = true;
            return text.left(i);
        }
    }
    return text;
}

}  // namespace

// Codes are grouped by what the operator can do about them; success gives an empty text, and an
// unlisted code is shown as its number.
QString XlsxWriter::errorText(int code) {
    switch (code) {
        case LXW_NO_ERROR:
            return {};
        case LXW_ERROR_MEMORY_MALLOC_FAILED:
            return QStringLiteral("内存不足。");
        case LXW_ERROR_CREATING_XLSX_FILE:
            return QStringLiteral("无法创建文件，请检查文件夹是否存在、是否有写入权限、文件是否正被其他程序使用。");
        case LXW_ERROR_CREATING_TMPFILE:
        case LXW_ERROR_READING_TMPFILE:
            return QStringLiteral("无法创建或读取临时文件，请检查临时文件夹的写入权限和磁盘空间。");
        case LXW_ERROR_ZIP_FILE_OPERATION:
        case LXW_ERROR_ZIP_PARAMETER_ERROR:
        case LXW_ERROR_ZIP_BAD_ZIP_FILE:
        case LXW_ERROR_ZIP_INTERNAL_ERROR:
        case LXW_ERROR_ZIP_FILE_ADD:
        case LXW_ERROR_ZIP_CLOSE:
            return QStringLiteral("写入文件时出错，请检查磁盘空间。");
        case LXW_ERROR_WORKSHEET_INDEX_OUT_OF_RANGE:
            return QStringLiteral("数据超出 EXCEL 工作表的行数或列数。");
        default:
            return QStringLiteral("EXCEL 文件写入出错（代码 %1）。").arg(code);
    }
}

XlsxWriter::XlsxWriter(const QString& path) : m_impl(std::make_unique<Impl>()), m_path(path) {
    // An export holds members' data: readable by its owner only.
    if (!CreateOwnerOnlyFile(path)) return;
    // Reached only once the file exists with its restricted access. An earlier return leaves
    // `workbook` null, which isValid() and close() test.
    m_impl->workbook = workbook_new(QFile::encodeName(path).constData());
    if (!m_impl->workbook) return;
    m_impl->sheet = workbook_add_worksheet(m_impl->workbook, nullptr);
    // The order must follow CellFormat, whose value is the index into `formats`. The null entry
    // leaves General without a number format of its own.
    static const char* const codes[5] = {nullptr, "@", "yyyy\"年\"m\"月\"d\"日\"",
                                         "yyyy\"年\"m\"月\"d\"日\"h\"时\"m\"分\"s\"秒\"", "0.00"};
    for (int i = 0; i < 5; ++i) {
        lxw_format* f = workbook_add_format(m_impl->workbook);
        format_set_border(f, LXW_BORDER_THIN);
        if (codes[i]) format_set_num_format(f, codes[i]);
        m_impl->formats[i] = f;
    }
}

// A writer dropped without close() still saves its file, but the result is lost; call close() to
// learn of a failure.
XlsxWriter::~XlsxWriter() {
    if (m_impl->workbook) close();
}

// Also false after close(), which turns later writes into no-ops instead of uses of freed memory.
bool XlsxWriter::isValid() const {
    return m_impl->workbook && m_impl->sheet;
}

// Writing goes on after a failure, so only the first code is kept, as the likeliest cause to
// report.
void XlsxWriter::check(int rc) {
    if (rc != LXW_NO_ERROR && m_firstError == 0) m_firstError = rc;
}

void XlsxWriter::noteWidth(int column, int units) {
    // Columns may be written in any order; skipped ones start at 0 and end up with the minimum
    // width.
    if (column >= m_widths.size()) m_widths.resize(column + 1, 0);
    m_widths[column] = qMax(m_widths[column], units);
}

void XlsxWriter::writeText(int row, int column, const QString& text, CellFormat format) {
    if (!isValid()) return;
    bool cut = false;
    QString kept = cellText(text, cut);
    // The library writes a control character as Office's escape "_xHHHH_"; a text that holds
    // such an escape literally gets its "_" escaped in turn, so that it reads back as written.
    static const QRegularExpression escapeLike(QStringLiteral("_(?=x[0-9A-Fa-f]{4}_)"));
    // The lookahead replaces only the "_", so "_x0041_" becomes "_x005F_x0041_". The plain search
    // first spares most texts the regular expression.
    if (kept.contains(QLatin1String("_x"))) kept.replace(escapeLike, QStringLiteral("_x005F_"));
    const auto r = static_cast<lxw_row_t>(row);
    const auto c = static_cast<lxw_col_t>(column);
    check(worksheet_write_string(m_impl->sheet, r, c, kept.toUtf8().constData(),
                                 m_impl->formats[static_cast<int>(format)]));
    // A longer text does not fit a cell; the cell says so in a note.
    if (cut)
        check(worksheet_write_comment(m_impl->sheet, r, c,
                                      QStringLiteral("原文共 %1 个字符，超过 EXCEL 单元格的上限 %2，其后部分已截去。")
                                          .arg(text.toUcs4().size())
                                          .arg(kMaxCellCharacters)
                                          .toUtf8()
                                          .constData()));
    noteWidth(column, textWidthUnits(kept));
}

void XlsxWriter::writeNumber(int row, int column, double value, CellFormat format) {
    if (!isValid()) return;
    check(worksheet_write_number(m_impl->sheet, static_cast<lxw_row_t>(row), static_cast<lxw_col_t>(column), value,
                                 m_impl->formats[static_cast<int>(format)]));
    // Measured on up to 15 significant digits, whatever number format the cell has.
    noteWidth(column, static_cast<int>(QString::number(value, 'g', 15).size()));
}

void XlsxWriter::writeDateTime(int row, int column, const QDateTime& value) {
    if (!isValid()) return;
    const QDate d = value.date();
    const QTime t = value.time();
    // Fractions of a second are dropped. The cast is needed because the library holds seconds as a
    // double and braces forbid narrowing.
    lxw_datetime dt{d.year(), d.month(), d.day(), t.hour(), t.minute(), static_cast<double>(t.second())};
    // Exact midnight counts as no time of day, so such a value is shown as a date alone.
    const bool withTime = t != QTime(0, 0);
    check(worksheet_write_datetime(
        m_impl->sheet, static_cast<lxw_row_t>(row), static_cast<lxw_col_t>(column), &dt,
        m_impl->formats[static_cast<int>(withTime ? CellFormat::DateTime : CellFormat::Date)]));
    // The visible text comes from the number format, not from a string at hand, so fixed widths
    // are noted.
    noteWidth(column, withTime ? 22 : 12);
}

// Gives an empty cell its border and format; no width is noted, as there is nothing to show.
void XlsxWriter::writeBlank(int row, int column, CellFormat format) {
    if (!isValid()) return;
    check(worksheet_write_blank(m_impl->sheet, static_cast<lxw_row_t>(row), static_cast<lxw_col_t>(column),
                                m_impl->formats[static_cast<int>(format)]));
}

bool XlsxWriter::close(QString* error) {
    // Null after a failed constructor and also after an earlier close(), so a second call returns
    // false.
    if (!m_impl->workbook) {
        if (error) *error = errorText(LXW_ERROR_CREATING_XLSX_FILE);
        return false;
    }
    // Widths have to be set before the save. Two units of padding are added, within 8 to 60: a
    // longest text of 10 gives 12, one of 3 gives 8, one of 100 gives 60.
    if (m_impl->sheet)
        for (int c = 0; c < m_widths.size(); ++c)
            worksheet_set_column(m_impl->sheet, static_cast<lxw_col_t>(c), static_cast<lxw_col_t>(c),
                                 qBound(8, m_widths[c] + 2, 60), nullptr);
    // This frees the workbook even when saving fails, hence the pointers are cleared before the
    // result is looked at.
    const lxw_error rc = workbook_close(m_impl->workbook);
    m_impl->workbook = nullptr;
    m_impl->sheet = nullptr;
    // A cell's failure wins over the save's. The file may then exist although false is returned.
    const int failure = m_firstError != 0 ? m_firstError : static_cast<int>(rc);
    if (failure != LXW_NO_ERROR) {
        if (error) *error = errorText(failure);
        return false;
    }
    return true;
}

}  // namespace lumetra
