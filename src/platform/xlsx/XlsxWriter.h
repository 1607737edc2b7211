#pragma once

#include <QDateTime>
#include <QString>
#include <QVector>
#include <memory>

namespace lumetra {

// One new .xlsx workbook with one worksheet, written cell by cell and saved on close().
// Rows and columns count from 0. Every written cell gets a thin border, and the columns are
// sized to their longest text when the workbook is closed.
class XlsxWriter {
public:
    // General: Excel's own number format ("G/通用格式"); Text: "@"; Date and DateTime show a
    // date as the system's long date text (with the time of day for DateTime); Money: "0.00".
    enum class CellFormat { General, Text, Date, DateTime, Money };

    explicit XlsxWriter(const QString& path);
    ~XlsxWriter();
    XlsxWriter(const XlsxWriter&) = delete;
    XlsxWriter& operator=(const XlsxWriter&) = delete;

    bool isValid() const;
    QString path() const { return m_path; }

    // A text over Excel's 32,767 characters is cut there, and the cell gets a note saying so.
    // Control characters and texts like Office's escapes ("_x0041_") are written escaped, so
    // the text reads back as it was.
    void writeText(int row, int column, const QString& text, CellFormat format);
    void writeNumber(int row, int column, double value, CellFormat format = CellFormat::General);
    void writeDateTime(int row, int column, const QDateTime& value);
    void writeBlank(int row, int column, CellFormat format);

    // Writes the file; false with the reason when the workbook or a cell could not be written.
    bool close(QString* error = nullptr);
    // The operator's text for a libxlsxwriter error code.
    static QString errorText(int code);

private:
    void noteWidth(int column, int units);
    void check(int rc);

    struct Impl;
    std::unique_ptr<Impl> m_impl;
    QString m_path;
    QVector<int> m_widths;
    int m_firstError = 0;
};

}  // namespace lumetra
