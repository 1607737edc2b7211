/*
 * Recognises a workbook by its first bytes, lets the matching book parse it, and cuts ranges out
 * of its sheets as titles and data rows. open() has to succeed before readRange() can find a
 * sheet; a failure in either leaves its reason in m_error. readRange() relies on the cells being
 * sorted by row and column, and checks the cells of the range before it hands out a table. That
 * table shares the book's cells and texts, so it outlives close(). The static helpers convert
 * column letters and serial dates without an open book.
 */
#include "platform/xlsx/WorkbookReader.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cmath>

#include "platform/xlsx/WorkbookBook.h"
#include "platform/xlsx/XlsBook.h"
#include "platform/xlsx/XlsxBook.h"

namespace lumetra {

using namespace workbook;

namespace {

const QByteArray kZipMagic("PK\x03\x04", 4);
const QByteArray kOleMagic("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);

// Serials below this count the non-existent 1900-02-29.
constexpr double kFirstMarch1900 = 61;

}  // namespace

// Defined here, where WorkbookBook is a complete type: the header only declares it, and the
// unique_ptr needs the full class to delete it.
WorkbookReader::WorkbookReader() = default;
WorkbookReader::~WorkbookReader() = default;

// A signature tells only the container: any zip file gives Xlsx here. A head shorter than a
// signature does not match it.
WorkbookFormat WorkbookReader::detectFormat(const QByteArray& head) {
    if (head.startsWith(kZipMagic)) return WorkbookFormat::Xlsx;
    if (head.startsWith(kOleMagic)) return WorkbookFormat::Xls;
    return WorkbookFormat::Unknown;
}

// Letters are digits 1 to 26 with no zero: "AB" is 1 * 26 + 2 = 28. Lower case gives 0, and the
// limit of three letters keeps the sum far from overflow.
int WorkbookReader::columnNumber(const QString& letters) {
    if (letters.isEmpty() || letters.size() > 3) return 0;
    int n = 0;
    for (const QChar c : letters) {
        if (c < QLatin1Char('A') || c > QLatin1Char('Z')) return 0;
        n = n * 26 + (c.unicode() - 'A' + 1);
    }
    return n;
}

// The inverse of columnNumber(). One is taken off before each division because no letter stands
// for zero: 28 gives 27 % 26 = 1, "B", then 27 / 26 = 1, "A", so "AB". Zero and negative numbers
// give an empty text.
QString WorkbookReader::columnLetters(int number) {
    QString s;
    while (number > 0) {
        const int d = (number - 1) % 26;
        s.prepend(QChar('A' + d));
        number = (number - 1) / 26;
    }
    return s;
}

QString WorkbookReader::cellName(const QString& sheet, int row, int column) {
    // The texts go in through one arg() call, so a "%2" inside a sheet's name is not taken for a
    // placeholder.
    return QStringLiteral("工作表“%1”第 %2 行 %3 列（单元格 %3%2）")
        .arg(sheet, QString::number(row), columnLetters(column));
}

// Days and seconds are added apart, so that the zone's offset in the origin's year (local mean
// time in 1899) does not shift the result.
QDateTime WorkbookReader::serialDateTime(double serial, bool date1904) {
    // An invalid QDateTime for such values; the bound also keeps the seconds below well within 64
    // bits.
    if (!std::isfinite(serial) || std::abs(serial) > 1e7) return {};
    QDate origin = date1904 ? QDate(1904, 1, 1) : QDate(1899, 12, 30);
    // Serial 1 is 1899-12-31 plus one day, 1900-01-01. From 61 on the earlier origin makes up for
    // the day counted in excess: 61 gives 1900-03-01.
    if (!date1904 && serial >= 1 && serial < kFirstMarch1900) origin = QDate(1899, 12, 31);
    // Rounded to whole seconds before days are split off, so a time just short of midnight carries
    // into the next day instead of giving second 86400.
    const qint64 seconds = qRound64(serial * 86400.0);
    // Division rounds down for negative serials too, so the time of day stays between 0 and 86399
    // seconds: -0.25 is -21600 seconds, day -1 and 64800 seconds, 18:00.
    const qint64 days = seconds >= 0 ? seconds / 86400 : -((-seconds + 86399) / 86400);
    // Serial 60, the day that never was, reads as the day after it.
    return QDateTime(origin.addDays(days), QTime(0, 0).addSecs(static_cast<int>(seconds - days * 86400)));
}

double WorkbookReader::dateTimeSerial(const QDateTime& value, bool date1904) {
    const QDate origin = date1904 ? QDate(1904, 1, 1) : QDate(1899, 12, 30);
    double serial = double(origin.daysTo(value.date())) + QTime(0, 0).secsTo(value.time()) / 86400.0;
    // These dates lie before the day that never was, so they count one less: 1900-01-01 is 2 days
    // after the origin but serial 1. 1900-03-01 keeps its 61.
    if (!date1904 && value.date() >= QDate(1900, 1, 1) && value.date() < QDate(1900, 3, 1)) serial -= 1;
    return serial;
}

bool WorkbookReader::open(const QString& path) {
    // The earlier book goes first, so after a failed open none is open.
    close();
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly)) {
        m_error = QStringLiteral("找不到文件：%1").arg(path);
        return false;
    }
    if (file.size() > kMaxFileBytes) {
        m_error = fileTooLargeText(path);
        return false;
    }
    // Eight bytes cover the longer of the two signatures.
    const QByteArray head = file.read(8);
    file.close();
    switch (detectFormat(head)) {
        case WorkbookFormat::Xlsx: {
            auto book = std::make_unique<XlsxBook>();
            // The book is loaded in a local and moved to m_impl only on success, so isOpen() never
            // reports a half-loaded one.
            if (!book->load(path, m_error)) return false;
            m_impl = std::move(book);
            return true;
        }
        case WorkbookFormat::Xls: {
            auto book = std::make_unique<XlsBook>();
            if (!book->load(path, m_error)) return false;
            m_impl = std::move(book);
            return true;
        }
        case WorkbookFormat::Unknown:
            break;
    }
    m_error = notWorkbookText(path);
    return false;
}

void WorkbookReader::close() {
    m_impl.reset();
    m_error.clear();
}

bool WorkbookReader::isOpen() const {
    return m_impl != nullptr;
}
WorkbookFormat WorkbookReader::format() const {
    return m_impl ? m_impl->format() : WorkbookFormat::Unknown;
}
QString WorkbookReader::errorText() const {
    return m_error;
}
QStringList WorkbookReader::sheetNames() const {
    return m_impl ? m_impl->sheetNames() : QStringList();
}

std::optional<WorkbookTable> WorkbookReader::readRange(const QString& sheet, const WorkbookRange& range) {
    if (!m_impl) {
        m_error = QStringLiteral("工作簿未打开。");
        return std::nullopt;
    }
    const QStringList names = m_impl->sheetNames();
    int index = -1;
    // The first sheet that matches wins.
    for (int i = 0; i < names.size() && index < 0; ++i)
        if (names[i].compare(sheet, Qt::CaseInsensitive) == 0) index = i;
    if (index < 0) {
        m_error = QStringLiteral("工作簿中没有名为“%1”的工作表。").arg(sheet);
        return std::nullopt;
    }
    // Anything thrown below, such as a failed allocation, becomes an error text.
    try {
        // Cleared first, so that an empty text after sheetCells() means no reason was given and
        // the general one is used.
        m_error.clear();
        const std::shared_ptr<const SheetCells> cells = m_impl->sheetCells(index, m_error);
        if (!cells) {
            if (m_error.isEmpty()) m_error = unreadableSheetText(sheet);
            return std::nullopt;
        }
        const std::vector<CompactCell>& all = cells->cells;
        // Ranges count from 1, cells from 0; a first row or column below 1 is taken as 1.
        const int firstRow = qMax(range.firstRow, 1) - 1;
        const int firstColumn = qMax(range.firstColumn, 1) - 1;
        // The range ends at the last cell present unless it is given; a given end column is kept
        // (the titles name every column asked for), up to the sheet's last possible column.
        const int lastColumn = qMin(range.lastColumn > 0 ? range.lastColumn - 1 : cells->lastColumn, 16383);
        // Unlike the end column, a given end row is cut to the last row present.
        const int lastRow = qMin(range.lastRow > 0 ? range.lastRow - 1 : cells->lastRow, cells->lastRow);
        // Zero when the range starts right of its end: first column 5 in a sheet ending at column
        // 3 gives 2 - 4 + 1 = -1.
        const int width = qMax(lastColumn - firstColumn + 1, 0);
        const auto inColumns = [&](const CompactCell& c) {
            return int(c.column) >= firstColumn && int(c.column) <= lastColumn;
        };
        // Both binary searches need the cells sorted by row. The second starts at begin, so a last
        // row above the first yields an empty run, not a reversed one.
        const auto begin = std::lower_bound(all.begin(), all.end(), firstRow,
                                            [](const CompactCell& c, int row) { return int(c.row) < row; });
        const auto end =
            std::upper_bound(begin, all.end(), lastRow, [](int row, const CompactCell& c) { return row < int(c.row); });
        WorkbookTable table;
        table.date1904 = cells->date1904;
        // Values the file does not hold, error values and damaged cells are never handed out as
        // empty cells. A text is held once however many cells show it, but each cell hands out
        // its own: the characters handed out are capped as the book's own.
        const TextStore& texts = *m_impl->texts();
        qint64 characters = 0;
        // Call this once for each cell of the range: it also adds the cell's text length to the
        // running total.
        const auto refused = [&](const CompactCell& c) {
            if (c.kind == CellKind::Text && (characters += texts.length(qint64(c.number))) > kMaxTextCharacters) {
                m_error = tooManyRangeCharactersText(names[index], int(c.row) + 1, int(c.column) + 1);
                return true;
            }
            if (c.kind == CellKind::NoResult)
                m_error = noFormulaResultText(names[index], int(c.row) + 1, int(c.column) + 1);
            else if (c.kind == CellKind::Error)
                m_error = errorValueText(names[index], int(c.row) + 1, int(c.column) + 1, int(c.number));
            else if (c.kind == CellKind::Damaged)
                m_error = damagedCellText(names[index], int(c.row) + 1, int(c.column) + 1, CellDamage(int(c.number)));
            return c.kind == CellKind::NoResult || c.kind == CellKind::Error || c.kind == CellKind::Damaged;
        };
        // Titles come from the range's first row even when it has no cells; columns without one
        // stay invalid and get a name further down.
        QVariantList titleCells(width);
        auto it = begin;
        for (; it != end && int(it->row) == firstRow; ++it)
            if (inColumns(*it))
                titleCells[int(it->column) - firstColumn] = cellValue(*it, *m_impl->texts(), cells->date1904);
        for (auto t = begin; t != it; ++t)
            if (inColumns(*t) && refused(*t)) return std::nullopt;
        // Each data row is the run of its cells in the sheet; rows without a cell in the range are
        // left out.
        std::vector<std::pair<quint32, quint32>> spans;
        while (it != end) {
            const auto rowEnd = std::find_if(it, end, [row = it->row](const CompactCell& c) { return c.row != row; });
            bool present = false;
            // Cells outside the columns are skipped before the check, so an error value there does
            // not refuse the read.
            for (auto c = it; c != rowEnd; ++c) {
                if (!inColumns(*c)) continue;
                if (refused(*c)) return std::nullopt;
                present = true;
            }
            if (present) {
                // The span takes in the whole row, columns outside the range included;
                // WorkbookRows filters them. A row number is added with each span, which keeps the
                // two lists in step.
                spans.emplace_back(quint32(it - all.begin()), quint32(rowEnd - all.begin()));
                table.rowNumbers << int(it->row) + 1;
            }
            it = rowEnd;
        }
        const qint64 rowCount = qint64(spans.size());
        // Empty places count as well: 1,000,000 rows of 21 columns are refused however few cells
        // they hold.
        if (rowCount * width > kMaxRangeValues) {
            m_error = QStringLiteral("工作表“%1”的读取范围过大（%2 行 × %3 列），无法读取。")
                          .arg(sheet)
                          .arg(rowCount)
                          .arg(width);
            return std::nullopt;
        }
        for (int c = 0; c < width; ++c) {
            const QVariant& v = titleCells[c];
            // A date title loses its time of day. Equal titles are left as they are.
            QString title = v.typeId() == QMetaType::QDateTime ? v.toDateTime().toString(QStringLiteral("yyyy-MM-dd"))
                                                               : v.toString().trimmed();
            // An untitled column is named by its place in the range, as the old provider did.
            if (title.isEmpty()) title = QStringLiteral("F%1").arg(c + 1);
            table.titles << title;
        }
        // Only the spans are moved in; values are made from the shared cells when a row is asked
        // for.
        table.rows = WorkbookRows(cells, m_impl->texts(), std::move(spans), firstColumn, width);
        m_error.clear();
        return table;
    } catch (...) {
        m_error = unreadableSheetText(sheet);
        return std::nullopt;
    }
}

}  // namespace lumetra
