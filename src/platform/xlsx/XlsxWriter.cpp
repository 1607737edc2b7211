#include "platform/xlsx/XlsxWriter.h"

#include <xlsxwriter.h>

#include <QFile>

namespace lumetra {

struct XlsxWriter::Impl {
    lxw_workbook* workbook = nullptr;
    lxw_worksheet* sheet = nullptr;
    lxw_format* formats[4] = {};
};

namespace {

// Excel column width units: a CJK character takes about two.
int textWidthUnits(const QString& text) {
    int units = 0;
    for (const QChar c : text) units += c.unicode() >= 0x2E80 ? 2 : 1;
    return units;
}

}  // namespace

XlsxWriter::XlsxWriter(const QString& path) : m_impl(std::make_unique<Impl>()), m_path(path) {
    m_impl->workbook = workbook_new(QFile::encodeName(path).constData());
    if (!m_impl->workbook) return;
    m_impl->sheet = workbook_add_worksheet(m_impl->workbook, nullptr);
    static const char* const codes[4] = {nullptr, "@", "yyyy\"年\"m\"月\"d\"日\"",
                                         "yyyy\"年\"m\"月\"d\"日\"h\"时\"m\"分\"s\"秒\""};
    for (int i = 0; i < 4; ++i) {
        lxw_format* f = workbook_add_format(m_impl->workbook);
        format_set_border(f, LXW_BORDER_THIN);
        if (codes[i]) format_set_num_format(f, codes[i]);
        m_impl->formats[i] = f;
    }
}

XlsxWriter::~XlsxWriter() {
    if (m_impl->workbook) close();
}

bool XlsxWriter::isValid() const {
    return m_impl->workbook && m_impl->sheet;
}

void XlsxWriter::check(int rc) {
    if (rc != LXW_NO_ERROR && m_firstError == 0) m_firstError = rc;
}

void XlsxWriter::noteWidth(int column, int units) {
    if (column >= m_widths.size()) m_widths.resize(column + 1, 0);
    m_widths[column] = qMax(m_widths[column], units);
}

void XlsxWriter::writeText(int row, int column, const QString& text, CellFormat format) {
    if (!isValid()) return;
    check(worksheet_write_string(m_impl->sheet, static_cast<lxw_row_t>(row), static_cast<lxw_col_t>(column),
                                 text.toUtf8().constData(), m_impl->formats[static_cast<int>(format)]));
    noteWidth(column, textWidthUnits(text));
}

void XlsxWriter::writeNumber(int row, int column, double value, CellFormat format) {
    if (!isValid()) return;
    check(worksheet_write_number(m_impl->sheet, static_cast<lxw_row_t>(row), static_cast<lxw_col_t>(column), value,
                                 m_impl->formats[static_cast<int>(format)]));
    noteWidth(column, static_cast<int>(QString::number(value, 'g', 15).size()));
}

void XlsxWriter::writeDateTime(int row, int column, const QDateTime& value) {
    if (!isValid()) return;
    const QDate d = value.date();
    const QTime t = value.time();
    lxw_datetime dt{d.year(), d.month(), d.day(), t.hour(), t.minute(), static_cast<double>(t.second())};
    const bool withTime = t != QTime(0, 0);
    check(worksheet_write_datetime(
        m_impl->sheet, static_cast<lxw_row_t>(row), static_cast<lxw_col_t>(column), &dt,
        m_impl->formats[static_cast<int>(withTime ? CellFormat::DateTime : CellFormat::Date)]));
    noteWidth(column, withTime ? 22 : 12);
}

void XlsxWriter::writeBlank(int row, int column, CellFormat format) {
    if (!isValid()) return;
    check(worksheet_write_blank(m_impl->sheet, static_cast<lxw_row_t>(row), static_cast<lxw_col_t>(column),
                                m_impl->formats[static_cast<int>(format)]));
}

bool XlsxWriter::close(QString* error) {
    if (!m_impl->workbook) {
        if (error) *error = QStringLiteral("workbook not created");
        return false;
    }
    if (m_impl->sheet)
        for (int c = 0; c < m_widths.size(); ++c)
            worksheet_set_column(m_impl->sheet, static_cast<lxw_col_t>(c), static_cast<lxw_col_t>(c),
                                 qBound(8, m_widths[c] + 2, 60), nullptr);
    const lxw_error rc = workbook_close(m_impl->workbook);
    m_impl->workbook = nullptr;
    m_impl->sheet = nullptr;
    const int failure = m_firstError != 0 ? m_firstError : static_cast<int>(rc);
    if (failure != LXW_NO_ERROR) {
        if (error) *error = QString::fromUtf8(lxw_strerror(static_cast<lxw_error>(failure)));
        return false;
    }
    return true;
}

}  // namespace lumetra
