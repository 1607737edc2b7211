/*
 * Holds what a workbook reader needs once it has the raw data: a compact store of texts, the cells
 * of each sheet, their number formats and the wording of refusals. sheetCells reads a sheet on
 * first request through readCells, lets finishCells put the cells in order, and keeps the result
 * for later calls. A text cell holds only an index into TextStore, which cellValue resolves. All
 * style formats must be added before SheetFormats::of is first used, as it sizes its table from
 * them.
 */
#include "platform/xlsx/WorkbookBook.h"

#include <QRegularExpression>
#include <algorithm>
#include <cstring>

namespace lumetra::workbook {

// Characters lie end to end in chunks of kChunk units, and a text may run over from one chunk into
// the next. Returns the index to pass to text(), or -1 when a limit would be passed.
qint64 TextStore::add(QStringView text) {
    const auto n = qint64(text.size());
    // Checked before anything is copied, so a refused text leaves the store unchanged.
    if (n > qint64(kLengthMask) || size() >= kMaxTexts || m_used + n > kMaxTextCharacters) return -1;
    const qint64 start = m_used;
    qint64 done = 0;
    while (done < n) {
        const qint64 at = m_used % kChunk;
        // A chunk is allocated only when writing reaches its first unit; earlier chunks never
        // move.
        if (at == 0 && m_used / kChunk == qint64(m_chunks.size()))
            m_chunks.push_back(std::make_unique<char16_t[]>(kChunk));
        const qint64 piece = qMin<qint64>(n - done, kChunk - at);
        std::memcpy(m_chunks[size_t(m_used / kChunk)].get() + at, text.utf16() + done, size_t(piece) * 2);
        done += piece;
        m_used += piece;
    }
    // The start goes above the low 24 bits and the length into them: a text of 3 units at 10 is
    // stored as 10 << 24 | 3.
    m_entries.push_back(std::uint64_t(start) << 24 | std::uint64_t(n));
    return size() - 1;
}

qint64 TextStore::addUtf8(std::string_view bytes) {
    // The buffer is kept between calls and only grows. One unit per byte is enough for UTF-8: 中
    // takes three bytes and one unit, a four-byte character two units.
    if (m_scratch.size() < bytes.size()) m_scratch.resize(bytes.size());
    const QChar* end = m_utf8.appendToBuffer(m_scratch.data(), QByteArrayView(bytes.data(), qsizetype(bytes.size())));
    return add(QStringView(m_scratch.data(), end - m_scratch.data()));
}

// The index must be one that add returned; it is not checked here. The copy goes piece by piece,
// since the text may cross chunk borders.
QString TextStore::text(qint64 index) const {
    const std::uint64_t e = m_entries[size_t(index)];
    qint64 at = qint64(e >> 24);
    qint64 left = qint64(e & kLengthMask);
    QString s(left, Qt::Uninitialized);
    auto* out = reinterpret_cast<char16_t*>(s.data());
    while (left > 0) {
        const qint64 piece = qMin<qint64>(left, kChunk - at % kChunk);
        std::memcpy(out, m_chunks[size_t(at / kChunk)].get() + at % kChunk, size_t(piece) * 2);
        out += piece;
        at += piece;
        left -= piece;
    }
    return s;
}

std::shared_ptr<const SheetCells> WorkbookBook::sheetCells(int sheet, QString& error) {
    // An unknown sheet gives null and leaves `error` as it was.
    if (sheet < 0 || size_t(sheet) >= m_sheets.size()) return nullptr;
    std::shared_ptr<const SheetCells>& kept = m_sheets[size_t(sheet)];
    if (!kept) {
        // Read into an object of its own, so a failed read leaves nothing half filled in the kept
        // slot and the next call reads the sheet again.
        auto cells = std::make_shared<SheetCells>();
        if (!readCells(sheet, *cells, error)) return nullptr;
        finishCells(*cells);
        kept = std::move(cells);
    }
    return kept;
}

// To be called once per style in the order of the style numbers, as the position in m_styleFormats
// is the style. Equal codes share one entry in m_formatCodes.
void WorkbookBook::addStyleFormat(const QString& code) {
    auto it = m_formatIndex.constFind(code);
    if (it == m_formatIndex.cend()) {
        it = m_formatIndex.insert(code, int(m_formatCodes.size()));
        m_formatCodes << code;
    }
    m_styleFormats.push_back(*it);
}

// Turns a style number into the sheet's own format number, so that a sheet lists only the formats
// its cells use. A style outside the table counts as format 0.
int WorkbookBook::SheetFormats::of(int style) {
    const int format =
        style >= 0 && size_t(style) < m_book.m_styleFormats.size() ? m_book.m_styleFormats[size_t(style)] : 0;
    // Format 0 is 0 in every sheet and needs no place in the table.
    if (format == 0) return 0;
    if (m_placed.empty()) m_placed.assign(size_t(m_book.m_formatCodes.size()), -1);
    int& placed = m_placed[size_t(format)];
    // -1 marks a format this sheet has not met. Its first use takes the next free number and later
    // uses return the same one; -1 is returned to the caller when the sheet's list is full.
    if (placed < 0) {
        if (m_out.formats.size() >= kMaxSheetFormats) return -1;
        placed = int(m_out.formats.size());
        m_out.formats << m_book.m_formatCodes[format];
    }
    return placed;
}

void finishCells(SheetCells& s) {
    const auto before = [](const CompactCell& a, const CompactCell& b) {
        return a.row != b.row ? a.row < b.row : a.column < b.column;
    };
    // Cells already in order skip the sort. It must be stable: two entries for one cell have to
    // stay in the order written, or the loop below would not keep the last.
    if (!std::is_sorted(s.cells.begin(), s.cells.end(), before))
        std::stable_sort(s.cells.begin(), s.cells.end(), before);
    // A cell written twice keeps its last value.
    size_t kept = 0;
    // Compacts in place: A1=1, A1=2, B1=3 becomes A1=2, B1=3. This works only on sorted cells,
    // where duplicates are neighbours.
    for (size_t i = 0; i < s.cells.size(); ++i) {
        if (kept > 0 && s.cells[kept - 1].row == s.cells[i].row && s.cells[kept - 1].column == s.cells[i].column)
            s.cells[kept - 1] = s.cells[i];
        else
            s.cells[kept++] = s.cells[i];
    }
    // The capacity left over is not given back: a copy would cost the cells twice, while the
    // pages never written are never resident.
    s.cells.resize(kept);
    // Both stay -1 for a sheet without cells.
    s.lastRow = s.lastColumn = -1;
    for (const CompactCell& c : s.cells) {
        s.lastRow = qMax(s.lastRow, int(c.row));
        s.lastColumn = qMax(s.lastColumn, int(c.column));
    }
}

QVariant cellValue(const CompactCell& c, const TextStore& texts, bool date1904) {
    switch (c.kind) {
        case CellKind::Text: {
            // For a text cell `number` is the index in the store. An empty text becomes an invalid
            // QVariant, like a cell without a value.
            const auto index = qint64(c.number);
            return texts.length(index) == 0 ? QVariant() : QVariant(texts.text(index));
        }
        case CellKind::Number:
            return c.number;
        case CellKind::Date:
            return WorkbookReader::serialDateTime(c.number, date1904);
        case CellKind::Bool:
            return c.number != 0;
        // These kinds also give an invalid QVariant, so a caller that must tell them from an empty
        // text has to look at the cell's kind.
        case CellKind::NoResult:
        case CellKind::Error:
        case CellKind::Damaged:
            break;
    }
    return {};
}

// Quoted text, escapes and bracketed colours/locales are dropped before looking for date letters.
bool isDateFormatCode(QString code) {
    // Without this, the 'd' of "[Red]0.00" would make it a date. Brackets holding only h, m or s
    // are kept, since "[h]:mm" is an elapsed time; "_" and "*" go together with the character
    // after them.
    static const QRegularExpression noise(QStringLiteral(R"("[^"]*"|\\.|\[(?![hms]+\])[^\]]*\]|_.|\*.)"),
                                          QRegularExpression::CaseInsensitiveOption);
    // Only the first section, the one for positive numbers, decides.
    code = code.section(QLatin1Char(';'), 0, 0);
    code.remove(noise);
    code.remove(QStringLiteral("general"), Qt::CaseInsensitive);
    for (const QChar c : code) {
        switch (c.toLower().unicode()) {
            case 'y':
            case 'm':
            case 'd':
            case 'h':
            case 's':
                return true;
            default:
                break;
        }
    }
    return false;
}

bool isBuiltInDateFormat(int id) {
    // Numbers 27 to 36 and 50 to 58 have no code in builtInFormatCode, so they can be recognised
    // as dates only here.
    return (id >= 14 && id <= 22) || (id >= 27 && id <= 36) || (id >= 45 && id <= 47) || (id >= 50 && id <= 58);
}

QString builtInFormatCode(int id) {
    static const QHash<int, QString> codes{
        {0, QStringLiteral("General")},
        {1, QStringLiteral("0")},
        {2, QStringLiteral("0.00")},
        {3, QStringLiteral("#,##0")},
        {4, QStringLiteral("#,##0.00")},
        {9, QStringLiteral("0%")},
        {10, QStringLiteral("0.00%")},
        {11, QStringLiteral("0.00E+00")},
        {12, QStringLiteral("# ?/?")},
        {13, QStringLiteral("# ?"
                            "?/?"
                            "?")},
        {14, QStringLiteral("mm-dd-yy")},
        {15, QStringLiteral("d-mmm-yy")},
        {16, QStringLiteral("d-mmm")},
        {17, QStringLiteral("mmm-yy")},
        {18, QStringLiteral("h:mm AM/PM")},
        {19, QStringLiteral("h:mm:ss AM/PM")},
        {20, QStringLiteral("h:mm")},
        {21, QStringLiteral("h:mm:ss")},
        {22, QStringLiteral("m/d/yy h:mm")},
        {37, QStringLiteral("#,##0 ;(#,##0)")},
        {38, QStringLiteral("#,##0 ;[Red](#,##0)")},
        {39, QStringLiteral("#,##0.00;(#,##0.00)")},
        {40, QStringLiteral("#,##0.00;[Red](#,##0.00)")},
        {45, QStringLiteral("mm:ss")},
        {46, QStringLiteral("[h]:mm:ss")},
        {47, QStringLiteral("mmss.0")},
        {48, QStringLiteral("##0.0E+0")},
        {49, QStringLiteral("@")},
    };
    const auto it = codes.find(id);
    // This is a label for messages and not a format code; shownNumberText refuses it at its first
    // character.
    return it != codes.end() ? *it : QStringLiteral("内置格式 %1").arg(id);
}

QString notWorkbookText(const QString& path) {
    return QStringLiteral("%1 不是 EXCEL 工作簿。").arg(path);
}
QString damagedText(const QString& path) {
    return QStringLiteral("%1 已损坏或不完整，无法读取。").arg(path);
}
QString protectedText(const QString& path) {
    return QStringLiteral("%1 设有密码保护，无法读取。").arg(path);
}
QString fileTooLargeText(const QString& path) {
    return QStringLiteral("%1 过大（超过 %2 MB），无法读取。").arg(path).arg(kMaxFileBytes / (1024 * 1024));
}
QString partTooLargeText(const QString& path) {
    return QStringLiteral("%1 中的工作表数据过大（解压后超过 %2 MB），无法读取。")
        .arg(path)
        .arg(kMaxPartBytes / (1024 * 1024));
}
QString tooManyCellsText(const QString& sheet) {
    return QStringLiteral("工作表“%1”的单元格超过 %2 个，无法读取。").arg(sheet).arg(kMaxCells);
}
QString tooManyTextsText(const QString& path) {
    return QStringLiteral("%1 中的文字过多（超过 %2 条或共 %3 个字符），无法读取。")
        .arg(path)
        .arg(kMaxTexts)
        .arg(kMaxTextCharacters);
}
QString tooDeepText(const QString& path) {
    return QStringLiteral("%1 中的数据层层嵌套超过 %2 层，不是正常的 EXCEL 工作簿，无法读取。")
        .arg(path)
        .arg(kMaxDepth);
}
QString unreadableSheetText(const QString& sheet) {
    return QStringLiteral("工作表“%1”无法读取。").arg(sheet);
}
namespace {
struct ErrorValue {
    int code;
    const char* text;
};
// Read in both directions, by text in errorValueCode and by code in errorValueText, so each code
// and each text may appear only once.
constexpr ErrorValue kErrorValues[] = {{0x00, "#NULL!"}, {0x07, "#DIV/0!"}, {0x0F, "#VALUE!"}, {0x17, "#REF!"},
                                       {0x1D, "#NAME?"}, {0x24, "#NUM!"},   {0x2A, "#N/A"},    {0x2B, "#GETTING_DATA"}};
}  // namespace

int errorValueCode(std::string_view text) {
    for (const ErrorValue& e : kErrorValues)
        if (text == e.text) return e.code;
    // 255 is not in the table, so errorValueText shows such a value as #错误.
    return 255;
}

QString errorValueText(const QString& sheet, int row, int column, int code) {
    QString value = QStringLiteral("#错误");
    for (const ErrorValue& e : kErrorValues)
        if (e.code == code) value = QString::fromLatin1(e.text);
    return WorkbookReader::cellName(sheet, row, column) +
           QStringLiteral("是错误值 %1，无法导入。请先在电子表格程序中更正该单元格，再重新导入。").arg(value);
}

QString tooManyRangeCharactersText(const QString& sheet, int row, int column) {
    return WorkbookReader::cellName(sheet, row, column) +
           QStringLiteral(
               "处，读取范围内单元格的文字累计超过 %1 个字符，无法读取。请把工作表分成几个较小的文件，再分别导入。")
               .arg(kMaxTextCharacters);
}

QString damagedCellText(const QString& sheet, int row, int column, CellDamage damage) {
    // The switch handles each kind of damage without a default; a new kind needs its own case, or
    // the brackets in the message stay empty.
    QString what;
    switch (damage) {
        case CellDamage::SharedPastTable:
            what = QStringLiteral("它引用的文字不在文件的共享文字表中");
            break;
        case CellDamage::NoSharedStrings:
            what = QStringLiteral("它引用共享文字，而文件中没有共享文字表");
            break;
        case CellDamage::Number:
            what = QStringLiteral("它保存的数字无法读取");
            break;
        case CellDamage::Date:
            what = QStringLiteral("它保存的日期无法读取");
            break;
        case CellDamage::Bool:
            what = QStringLiteral("它保存的逻辑值无法读取");
            break;
    }
    return WorkbookReader::cellName(sheet, row, column) +
           QStringLiteral("已损坏（%1），无法导入。请先用电子表格程序打开该文件，更正该单元格并保存，再重新导入。")
               .arg(what);
}

QString noFormulaResultText(const QString& sheet, int row, int column) {
    return WorkbookReader::cellName(sheet, row, column) +
           QStringLiteral(
               "是公式，文件中没有保存它的计算结果，无法导入。请先用电子表格程序打开该文件并保存，再重新导入。");
}

}  // namespace lumetra::workbook
