#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <optional>

#include "platform/xlsx/WorkbookRows.h"

namespace lumetra {

namespace workbook {
class WorkbookBook;
}

enum class WorkbookFormat { Unknown, Xlsx, Xls };

// A rectangle of cells, rows and columns counted from 1 as the sheet names them (A = 1).
// A last row or column of 0 reaches to the sheet's last used row or column.
struct WorkbookRange {
    int firstColumn = 1;
    int firstRow = 1;
    int lastColumn = 0;
    int lastRow = 0;
};

// The cells of a range: the first row gives the titles, the rows after it the data.
// Values are QString (text), double (number), QDateTime (date) or bool; an empty cell is
// an invalid QVariant. Rows empty across the whole range are left out.
struct WorkbookTable {
    QStringList titles;
    WorkbookRows rows;
    QList<int> rowNumbers;  // the sheet row number of each row (from 1)
    bool date1904 = false;  // the workbook counts serial days from 1904 (a plain number under a date title)
};

// Reads .xlsx (the package streamed through libzip into an XML parser) and .xls (the compound
// file through libgsf) workbooks; the format comes from the file's first bytes, never from its
// name. Every failure is an error text, never an exception; sizes are capped (file, unpacked
// part, texts, cells of a sheet, range). A formula cell gives its stored result; one without a
// stored result, and an error value (#DIV/0!, #N/A), inside the range read refuse the read,
// naming the cell.
class WorkbookReader {
public:
    WorkbookReader();
    ~WorkbookReader();
    WorkbookReader(const WorkbookReader&) = delete;
    WorkbookReader& operator=(const WorkbookReader&) = delete;

    static WorkbookFormat detectFormat(const QByteArray& head);
    // Column letters as a number ("A" = 1, "AA" = 27); 0 for an empty or non-letter text.
    static int columnNumber(const QString& letters);
    static QString columnLetters(int number);
    // A cell as the reader's refusals name it: "工作表“会员”第 2 行 C 列（单元格 C2）", row and
    // column counted from 1.
    static QString cellName(const QString& sheet, int row, int column);
    // An Excel serial day number as a wall-clock date and time, and back. In the 1900 system
    // serials below 61 count the 29 February 1900 that never was (1 = 1900-01-01); serials
    // below 1 are times of day on 1899-12-30.
    static QDateTime serialDateTime(double serial, bool date1904 = false);
    static double dateTimeSerial(const QDateTime& value, bool date1904 = false);

    bool open(const QString& path);
    void close();
    bool isOpen() const;
    WorkbookFormat format() const;
    QString errorText() const;

    QStringList sheetNames() const;
    // The range of the sheet (its name matched without regard to ASCII case); nothing with
    // errorText() when the sheet is missing or unreadable.
    std::optional<WorkbookTable> readRange(const QString& sheet, const WorkbookRange& range = {});

private:
    std::unique_ptr<workbook::WorkbookBook> m_impl;
    QString m_error;
};

}  // namespace lumetra
