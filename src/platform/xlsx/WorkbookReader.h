#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <optional>

namespace lumetra {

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
    QList<QVariantList> rows;
    QList<int> rowNumbers;  // the sheet row number of each row (from 1)
};

// Reads .xlsx (the package itself, with zlib and QXmlStreamReader) and .xls (FreeXL) workbooks;
// the format comes from the file's first bytes, never from its name. Every failure is an error
// text, never an exception; sizes are capped (file, unpacked part, cells of a sheet, range).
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

    bool open(const QString& path);
    void close();
    bool isOpen() const;
    WorkbookFormat format() const;
    QString errorText() const;

    QStringList sheetNames() const;
    // The range of the sheet (its name matched without regard to ASCII case); nothing with
    // errorText() when the sheet is missing or unreadable.
    std::optional<WorkbookTable> readRange(const QString& sheet, const WorkbookRange& range = {});

    struct Impl;

private:
    std::unique_ptr<Impl> m_impl;
    QString m_error;
};

}  // namespace lumetra
