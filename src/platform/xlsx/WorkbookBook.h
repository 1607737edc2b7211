#pragma once

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringDecoder>
#include <QStringList>
#include <QVariant>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/xlsx/WorkbookReader.h"

// What the .xlsx and .xls readers share behind WorkbookReader: the compact form of a sheet's
// cells, the limits and the texts of their refusals.
namespace lumetra::workbook {

// A file is never read past kMaxFileBytes, a package part never inflated past kMaxPartBytes
// (parts are streamed, so this bounds time, not memory), and a sheet holds at most kMaxCells
// cells; a workbook at most kMaxTexts texts of kMaxTextCharacters characters in all. A read at
// every cap at once holds 160 MB of cells, 80 MB of text entries, 96 MB of characters and 12 bytes
// a row handed out (at most 12 MB): within 400 MB with the program itself. The texts the cells of
// one range hand out are capped at kMaxTextCharacters too (a shared text counted for each cell
// that shows it), so that what a reader of the rows makes of them stays bounded. A member list of
// 300,000 rows of 30 columns, each cell its own text, stays within the caps.
constexpr qint64 kMaxFileBytes = 256LL * 1024 * 1024;
constexpr qint64 kMaxPartBytes = 2048LL * 1024 * 1024;
constexpr qint64 kMaxCells = 10'000'000;
constexpr qint64 kMaxTexts = kMaxCells;
constexpr qint64 kMaxTextCharacters = 48LL * 1024 * 1024;
constexpr qint64 kMaxRangeValues = 20'000'000;
// XML elements nest at most this deep in any part; no spreadsheet program writes more than a few
// levels, and a parser spends memory on each level it holds open.
constexpr int kMaxDepth = 64;
// Number formats one sheet's cells may use, as many as CompactCell::format can name.
constexpr int kMaxSheetFormats = 1 << 12;

enum class CellKind : std::uint8_t {
    Text,      // a text of the book's TextStore
    Number,    // a number
    Date,      // a serial day number of the book's date system
    Bool,      // a truth value (number 0 or 1)
    NoResult,  // a formula whose result the file does not hold
    Error,     // an error value (#DIV/0!, #N/A, ...): its code, as .xls files write it
    Damaged,   // a value the file holds but that cannot be read: its CellDamage
};

// What is wrong with a Damaged cell.
enum class CellDamage : int {
    SharedPastTable = 1,  // a shared-string index past the file's table
    NoSharedStrings,      // a shared-string cell in a file without the table
    Number,               // a number that does not parse (or is not finite)
    Date,                 // a date (t="d") that does not parse
    Bool,                 // a truth value that is neither 0 nor 1
};

// One cell present in a sheet, 0-based row and column: 16 bytes.
struct CompactCell {
    std::uint32_t row : 20 = 0;     // a sheet has 1,048,576 rows
    std::uint32_t format : 12 = 0;  // a Number cell's number format: its place in SheetCells::formats
    std::uint16_t column = 0;
    CellKind kind = CellKind::Number;
    double number = 0;  // the text's index for a Text cell
};
static_assert(sizeof(CompactCell) == 16);

// Texts of a workbook kept end to end in chunks of UTF-16, so that millions of them cost their
// characters and 8 bytes each, not a string object each.
class TextStore {
public:
    // The index of the text added; -1 when the store is full (kMaxTexts texts or
    // kMaxTextCharacters characters) or the text too long.
    qint64 add(QStringView text);
    qint64 addUtf8(std::string_view bytes);
    void reserve(qint64 texts) { m_entries.reserve(size_t(qBound<qint64>(0, texts, kMaxTexts))); }
    qint64 size() const { return qint64(m_entries.size()); }
    qint64 length(qint64 index) const { return qint64(m_entries[size_t(index)] & kLengthMask); }
    QString text(qint64 index) const;

private:
    static constexpr int kChunk = 1 << 20;  // characters per chunk
    static constexpr std::uint64_t kLengthMask = (1u << 24) - 1;
    std::vector<std::unique_ptr<char16_t[]>> m_chunks;
    qint64 m_used = 0;                     // characters in all chunks
    std::vector<std::uint64_t> m_entries;  // start << 24 | length
    QStringDecoder m_utf8{QStringDecoder::Utf8, QStringDecoder::Flag::Stateless};
    std::vector<QChar> m_scratch;  // a text being decoded
};

// The cells present in a sheet, sorted by row and then column.
struct SheetCells {
    std::vector<CompactCell> cells;
    QStringList formats{QStringLiteral("General")};  // the number formats of its number cells, each once
    int lastRow = -1;                                // -1: an empty sheet
    int lastColumn = -1;
    bool date1904 = false;
};

// One open workbook: its sheets and the cells present in them.
class WorkbookBook {
public:
    virtual ~WorkbookBook() = default;
    virtual WorkbookFormat format() const = 0;
    virtual QStringList sheetNames() const = 0;
    // The cells of a sheet, read at the first call and kept by the book; null with the reason
    // when unreadable or too large.
    std::shared_ptr<const SheetCells> sheetCells(int sheet, QString& error);
    // The texts of the book; rows handed out share them with the book.
    std::shared_ptr<const TextStore> texts() const { return m_textStore; }

protected:
    // Reads the cells of a sheet into `out`, unsorted; false with the reason.
    virtual bool readCells(int sheet, SheetCells& out, QString& error) = 0;
    // Records the number format of the next cell style (in the order the file lists them).
    void addStyleFormat(const QString& code);

    // The number formats of one sheet's cells as it is read: each kept once in its SheetCells.
    class SheetFormats {
    public:
        SheetFormats(const WorkbookBook& book, SheetCells& out) : m_book(book), m_out(out) {}
        // The sheet's place of the number format of cell style `style` (General for a style the
        // file does not list); -1 when the sheet would hold more than kMaxSheetFormats formats.
        int of(int style);

    private:
        const WorkbookBook& m_book;
        SheetCells& m_out;
        std::vector<int> m_placed;  // by the book's format: its place in the sheet, or -1
    };

private:
    std::shared_ptr<TextStore> m_textStore = std::make_shared<TextStore>();
    QStringList m_formatCodes{QStringLiteral("General")};  // each number format of the book once
    QHash<QString, int> m_formatIndex;                     // by code: its place in m_formatCodes
    std::vector<int> m_styleFormats;                       // each cell style's place in m_formatCodes

protected:
    TextStore& m_texts = *m_textStore;
    std::vector<std::shared_ptr<const SheetCells>> m_sheets;  // one place per sheet, set once read
};

// Sorts the cells (kept in file order when already sorted) and keeps the last value of a cell
// written twice; sets the last row and column.
void finishCells(SheetCells& s);
// The value of a cell as the reader hands it out; an invalid QVariant for an empty text.
QVariant cellValue(const CompactCell& c, const TextStore& texts, bool date1904);
// Whether an Excel number format shows a date or time.
bool isDateFormatCode(QString code);
bool isBuiltInDateFormat(int id);
// The code of a built-in number format, which files name by its id alone ("0.00" for 2); for an
// id whose code depends on the program's language (currencies, CJK dates), a text naming it.
QString builtInFormatCode(int id);

QString notWorkbookText(const QString& path);
QString damagedText(const QString& path);
QString protectedText(const QString& path);
QString fileTooLargeText(const QString& path);
QString partTooLargeText(const QString& path);
QString tooManyCellsText(const QString& sheet);
QString tooManyTextsText(const QString& path);
QString unreadableSheetText(const QString& sheet);
QString tooDeepText(const QString& path);
// Row and column counted from 1.
QString noFormulaResultText(const QString& sheet, int row, int column);
QString errorValueText(const QString& sheet, int row, int column, int code);
// The cell at which the texts a range hands out pass kMaxTextCharacters.
QString tooManyRangeCharactersText(const QString& sheet, int row, int column);
QString damagedCellText(const QString& sheet, int row, int column, CellDamage damage);
// The code of an error value's text ("#DIV/0!" 7, "#N/A" 42, as .xls files write them); 255 for
// a text no spreadsheet writes.
int errorValueCode(std::string_view text);

}  // namespace lumetra::workbook
