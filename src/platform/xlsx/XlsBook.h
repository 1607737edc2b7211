#pragma once

#include <optional>

#include "platform/xlsx/WorkbookBook.h"

struct _GsfInput;
struct _GsfInfile;

namespace lumetra::workbook {

// Excel 97–2003 workbooks (BIFF8): the workbook stream is taken from the compound file by libgsf
// and read record by record. Formula cells give the result the file stores with them (a number,
// a truth value, or a text in the record after them), or none when no program computed them;
// cells go into the compact form as they are read.
class XlsBook final : public WorkbookBook {
public:
    XlsBook() = default;
    ~XlsBook() override;
    XlsBook(const XlsBook&) = delete;
    XlsBook& operator=(const XlsBook&) = delete;

    // False with the message (which names the path).
    bool load(const QString& path, QString& error);
    WorkbookFormat format() const override { return WorkbookFormat::Xls; }
    QStringList sheetNames() const override { return m_names; }

    class Records;

private:
    bool readCells(int sheet, SheetCells& out, QString& error) override;
    enum class Read { Ok, Damaged, Protected, OldFormat, TooManyTexts, TooManyCells };
    Read readGlobals(Records& in);
    Read readSheet(Records& in, SheetCells& out);
    bool isDateFormat(int xf) const;

    QString m_path;
    _GsfInfile* m_ole = nullptr;
    _GsfInput* m_stream = nullptr;
    QStringList m_names;
    std::vector<qint64> m_sheetOffsets;
    std::vector<int> m_xfFormats;                     // each cell format's number format
    std::vector<std::pair<int, bool>> m_dateFormats;  // number formats of the file: date or not
    QHash<int, QString> m_formatById;                 // the codes of the file's number formats
    qint64 m_sharedCount = 0;
    bool m_hasSharedStrings = false;
    bool m_date1904 = false;
    // Whether a spreadsheet program computed the formulas: it then leaves its recalculation
    // engine's id in the file. Writers that compute nothing (xlwt) leave none, and a
    // placeholder where a formula's result belongs.
    bool m_calculated = false;
};

}  // namespace lumetra::workbook
