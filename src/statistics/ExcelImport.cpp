/*
 * Checks the range typed for an Excel import, prepares the field lists and row order, and converts
 * each cell into a text and a value to bind for its column. Conversion runs through convertCell:
 * cell to text, then the rules for date titles and new rows, then the column's kind. New rows and
 * updates differ in how they treat blanks, missing dates and texts without a number.
 * ImportColumnConverter wraps the same conversion with a cache for one column, and
 * ImportInsertText writes the INSERT text.
 */
#include "statistics/ExcelImport.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <numeric>

#include "core/ApplicationContext.h"
#include "platform/ColumnCatalogue.h"
#include "platform/DateText.h"
#include "platform/Money.h"
#include "services/TextFormat.h"

namespace lumetra {

namespace {

// An empty text passes as well, since all_of holds when there are no characters; lower-case
// letters do not pass.
bool capitalLetters(const QString& text) {
    return std::all_of(text.begin(), text.end(),
                       [](QChar c) { return c >= QLatin1Char('A') && c <= QLatin1Char('Z'); });
}

// Text that is no number, or one too large for an int, gives 0, which CheckImportRange refuses as
// below 1.
int rowNumber(const QString& text) {
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    return ok ? n : 0;
}

bool isNumericKind(FieldKind kind) {
    return kind == FieldKind::Integer || kind == FieldKind::Real || kind == FieldKind::Currency;
}

// A text of blanks alone is not empty here. The string is read in place to spare a copy for each
// cell.
bool isEmptyCell(const QVariant& v) {
    return !v.isValid() || v.isNull() ||
           (v.typeId() == QMetaType::QString && static_cast<const QString*>(v.constData())->isEmpty());
}

// A serial day of the workbook's system (1900: 1 = 1900-01-01 to 9999-12-31) as a date-time.
QDateTime serialDate(double serial, bool date1904) {
    // Both systems end on 9999-12-31; the 1904 one counts from 0 and lies 1462 days lower, hence
    // 2957003 against 2958465. Infinity and NaN are refused before the conversion.
    if (!std::isfinite(serial) || serial < (date1904 ? 0 : 1) || serial > (date1904 ? 2957003 : 2958465)) return {};
    return WorkbookReader::serialDateTime(serial, date1904);
}

// Whether a text holds a number in any script: digits (full-width ones included), other
// numerals (Ⅻ, ①) and the Chinese numerals, plain and financial.
bool hasNumber(const QString& text) {
    // QChar::isNumber does not cover Chinese numerals such as 三, which Unicode classes as letters,
    // so they need a list of their own.
    static const QString chinese =
        QStringLiteral("〇零一二三四五六七八九十百千万亿两兩萬億壹贰貳叁參肆伍陆陸柒捌玖拾佰仟");
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.isNumber() || chinese.contains(c); });
}

// A number's text with its full-width digits, point and signs in their ASCII forms.
QString narrowNumber(const QString& text) {
    // Only the characters tested below change: １２．５ becomes 12.5, the digit １ being one above
    // U+FF10 and so u'0' + 1. Everything else stays and is left for the number parser to refuse.
    QString s = text;
    for (QChar& c : s) {
        const char16_t u = c.unicode();
        if (u >= u'\uFF10' && u <= u'\uFF19')
            c = QChar(u'0' + (u - u'\uFF10'));
        else if (u == u'\uFF0E')
            c = QLatin1Char('.');
        else if (u == u'\uFF0D')
            c = QLatin1Char('-');
        else if (u == u'\uFF0B')
            c = QLatin1Char('+');
    }
    return s;
}

// A date cell's text in the program's own form: "2016-3-5", "2016-3-5 14:30:00", or "8:24:00"
// for a time of day alone (the day before the first serial day).
QString dateText(const QDateTime& dt) {
    const QTime time = dt.time();
    const QString clock = QStringLiteral("%1:%2:%3")
                              .arg(time.hour())
                              .arg(time.minute(), 2, 10, QLatin1Char('0'))
                              .arg(time.second(), 2, 10, QLatin1Char('0'));
    // Only a time other than midnight on the empty date's day counts as a time alone; midnight on
    // that day is still written as a date.
    if (dt.date() == emptyDate().date() && time != QTime(0, 0)) return clock;
    const QString day = FormatDateText(dt, true);
    return time == QTime(0, 0) ? day : day + QLatin1Char(' ') + clock;
}

// QChar::isSpace does not cover the zero-width characters and the byte order mark, so they are
// tested by code.
bool isImportBlank(QChar c) {
    const char16_t u = c.unicode();
    return c.isSpace() || (u >= u'\u200B' && u <= u'\u200D') || u == u'\uFEFF';
}

// What a date-titled column stores when the cell holds no date: this text for new rows, the next
// one for updates.
const QString kInsertEmptyDate = QStringLiteral("1900-1-1 0:0:0");
const QString kUpdateEmptyDate = QStringLiteral("1899-12-30");

}  // namespace

bool isImportDateTitle(const QString& title) {
    return title.contains(QStringLiteral("日期")) || title.contains(QStringLiteral("时间"));
}

// Removes blanks inside the text too, so "张 三" becomes "张三". Most texts hold none and are returned
// without building a new string.
QString removeImportBlanks(const QString& text) {
    if (std::none_of(text.begin(), text.end(), isImportBlank)) return text;
    QString out;
    out.reserve(text.size());
    for (const QChar c : text)
        if (!isImportBlank(c)) out += c;
    return out;
}

// Returns the message for the first rule broken, or an empty text when the range can be used.
// Equal start and end rows are allowed, so 2 to 2 reads a single row.
QString CheckImportRange(const ImportRangeInput& in) {
    if (in.workbook.isEmpty()) return QStringLiteral("请选择要导入的 EXCEL文档！");
    if (in.sheet.isEmpty())
        return QStringLiteral(
            "请输入EXCEL工作表名称。具体见EXCEL 表格下方的选项卡，默认是 sheet1、sheet2 "
            "等，如果被自定义修改过，请以自定义的名称为准。");
    const int start = rowNumber(in.startRow);
    const int end = rowNumber(in.endRow);
    if (start < 1 || end < 1 || end < start)
        return QStringLiteral("数据起始行 和 终止行 均必须大于 1 ，并且 起始行号 不能大于 终止行号！");
    if (!capitalLetters(in.startColumn)) return QStringLiteral("输入的数据 起始列 不符合要求！");
    if (!capitalLetters(in.endColumn)) return QStringLiteral("输入的 数据 终止列 不符合要求！");
    return {};
}

// Expects input that CheckImportRange has accepted, as row texts that are no numbers would become
// 0 here. With titlesOnly, rows 1 to 200 shrink to row 1 alone.
WorkbookRange importRange(const ImportRangeInput& in, bool titlesOnly) {
    WorkbookRange r;
    // A start column that yields less than 1 counts as the first column; the end column is passed
    // on as it comes.
    r.firstColumn = qMax(WorkbookReader::columnNumber(in.startColumn), 1);
    r.lastColumn = WorkbookReader::columnNumber(in.endColumn);
    r.firstRow = rowNumber(in.startRow);
    r.lastRow = titlesOnly ? r.firstRow : rowNumber(in.endRow);
    return r;
}

QString wrongTargetTableMessage() {
    return QStringLiteral("目标表名不正确，请从列表中选择要导入的数据表！");
}

// A table that is not a member table gives an empty list rather than an error.
QStringList importTargetFields(const QString& table, const QStringList& excluded) {
    QStringList out;
    if (!memberTableNames().contains(table)) return out;
    // A column the engine numbers is never offered, whoever opened the window.
    for (const QString& c : ColumnCatalogue::columns(table))
        if (!excluded.contains(c) && !ColumnCatalogue::isEngineNumbered(table, c)) out << c;
    return out;
}

// Gives the first item containing 编号, else the first item, and -1 for an empty list, which a list
// control takes as no selection.
int defaultNumberItem(const QStringList& items) {
    if (items.isEmpty()) return -1;
    for (int i = 0; i < items.size(); ++i)
        if (items[i].contains(QStringLiteral("编号"))) return i;
    return 0;
}

// An item the target already holds is not moved, so the target gains no duplicates. The selection
// stays on the item that slides into the gap: taking row 2 of three leaves two items, and the row
// becomes min(2, 1) = 1.
bool MoveListItem(QStringList& from, int& fromRow, QStringList& to) {
    if (fromRow < 0 || fromRow >= from.size() || to.contains(from[fromRow])) return false;
    to << from.takeAt(fromRow);
    fromRow = from.isEmpty() ? -1 : qMin(fromRow, int(from.size()) - 1);
    return true;
}

// A negative direction moves up and any other, zero included, moves down. The row follows the
// moved item; at either end nothing changes and the result is false.
bool ShiftListItem(QStringList& items, int& row, int direction) {
    const int target = row + (direction < 0 ? -1 : 1);
    if (row < 0 || row >= items.size() || target < 0 || target >= items.size()) return false;
    items.swapItemsAt(row, target);
    row = target;
    return true;
}

// Orders the rows by one column, empty cells first, then numbers and dates, then texts. A negative
// column leaves the table as it is.
void sortImportRows(WorkbookTable& table, int column) {
    if (column < 0) return;
    // Rank: 0 empty, 1 number or date (by value), 2 text.
    const auto key = [&table, column](qsizetype row, double& number, QString& text) {
        const QVariant v = table.rows.value(row, column);
        if (isEmptyCell(v)) return 0;
        if (v.typeId() == QMetaType::Double) {
            number = v.toDouble();
            return 1;
        }
        if (v.typeId() == QMetaType::QDateTime) {
            // Counts days from the 1900 system's base so that dates and plain numbers compare on
            // one scale: noon on 1900-03-01 gives 61.5.
            number = double(QDateTime(QDate(1899, 12, 30), QTime(0, 0)).secsTo(v.toDateTime())) / 86400.0;
            return 1;
        }
        text = v.toString();
        return 2;
    };
    // Each row's key read once.
    struct Key {
        int rank = 0;
        double number = 0;
        QString text;
    };
    // Reading the keys beforehand spares converting the cells again at every comparison of the
    // sort.
    std::vector<Key> keys(size_t(table.rows.size()));
    for (qsizetype r = 0; r < table.rows.size(); ++r) {
        Key& k = keys[size_t(r)];
        k.rank = key(r, k.number, k.text);
    }
    // Sorts row indexes instead of rows; order[i] names the old row that ends up at place i.
    QList<qsizetype> order(table.rows.size());
    std::iota(order.begin(), order.end(), 0);
    // The stable sort keeps rows with equal keys in their sheet order. Empty cells have no value
    // to compare, so they count as equal to each other.
    std::stable_sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) {
        const Key& ka = keys[size_t(a)];
        const Key& kb = keys[size_t(b)];
        if (ka.rank != kb.rank) return ka.rank < kb.rank;
        if (ka.rank == 1) return ka.number < kb.number;
        return ka.rank == 2 && ka.text < kb.text;
    });
    table.rows.reorder(order);
    // The sheet row numbers must follow the same order, or a row would carry another row's number:
    // with order 2, 0, 1 the numbers 5, 6, 7 become 7, 5, 6.
    QList<int> numbers;
    numbers.reserve(order.size());
    for (const qsizetype i : order) numbers << table.rowNumbers.value(i);
    table.rowNumbers = numbers;
}

// On failure error holds only the reason, without the column's name; convertCell puts the title in
// front of it.
bool importCellText(const QVariant& cell, QString& text, QString& error) {
    if (isEmptyCell(cell)) {
        text.clear();
        return true;
    }
    switch (cell.typeId()) {
        case QMetaType::Double: {
            const double v = cell.toDouble();
            // Excel keeps 15 significant digits, so a longer number such as an identity number has
            // already lost its end. 999999999999999 still passes, 1000000000000000 does not.
            if (std::fabs(v) >= 1e15) {
                error = QStringLiteral("是超过15位的数字，EXCEL已将其舍入，请把该列设为文本格式后重新录入");
                return false;
            }
            text = NumberText(v);
            return true;
        }
        case QMetaType::QDateTime:
            text = dateText(cell.toDateTime());
            return true;
        case QMetaType::Bool:
            // The Boolean kind in convertCell reads 是 back as true, so a true cell keeps its value
            // on the way through text.
            text = cell.toBool() ? QStringLiteral("是") : QStringLiteral("否");
            return true;
        default:
            text =
                cell.typeId() == QMetaType::QString ? *static_cast<const QString*>(cell.constData()) : cell.toString();
            return true;
    }
}

// An invalid result means that the cell holds no date; whether that is an error is for the caller
// to decide. Booleans and other cell types never count as dates.
QDateTime importCellDate(const QVariant& cell, bool date1904) {
    if (isEmptyCell(cell)) return {};
    if (cell.typeId() == QMetaType::QDateTime) return cell.toDateTime();
    if (cell.typeId() == QMetaType::Double) return serialDate(cell.toDouble(), date1904);
    if (cell.typeId() != QMetaType::QString) return {};
    const QString text = cell.toString().trimmed();
    const QDateTime dt = parseDateTimeText(text);
    // A text that parses to a year below 1000 is refused at once, without a second try by
    // readTypedDate.
    if (dt.isValid()) return dt.date().year() >= 1000 ? dt : QDateTime();
    const TypedDate typed = readTypedDate(text);
    return typed.isValid() ? QDateTime(typed.date, QTime(0, 0)) : QDateTime();
}

namespace {

// A date-time that reads back unchanged from its FormatDateText form: a local one of whole
// seconds in the years that form is read in. Reading it again would only consult the zone.
bool readsBackAsItself(const QDateTime& dt) {
    // A part of a second would be missing from the formatted text, so such a date has to be read
    // again from that text to store what it shows.
    return dt.isValid() && dt.timeSpec() == Qt::LocalTime && dt.time().msec() == 0 && dt.date().year() >= 1 &&
           dt.date().year() <= 9999;
}

// Fills value.text with the text form and value.bound with the value for the column's kind. Text
// rules come first because the kind's conversion reads the text they leave. On false the error
// names the column by its title, and value may be half filled, so it must not be used.
bool convertCell(const QVariant& cell, const QString& title, bool dateTitle, bool date1904, FieldKind kind,
                 ImportUse use, ImportValue& value, QString& error) {
    const auto refuse = [&](const QString& why) {
        error = QStringLiteral("“%1”列的值").arg(title) + why;
        return false;
    };
    QString reason;
    if (!importCellText(cell, value.text, reason)) return refuse(reason);
    const bool textCell = cell.typeId() == QMetaType::QString;
    // A date is read from the text as it stands: without its blanks "2016-3-5 8:05" would lose its time.
    QVariant dateSource;
    if (dateTitle || kind == FieldKind::DateTime) dateSource = textCell ? QVariant(value.text) : cell;
    QDateTime sourceDate;  // dateSource as a date, when it is known already
    // The blank rule of new rows holds for the workbook's texts, not for a text made here from a
    // number or a date ("2016-3-5 14:30:00" keeps its blank).
    if (use == ImportUse::Insert && textCell) value.text = removeImportBlanks(value.text);
    const QString early = QStringLiteral("“%1”早于1900年，不是有效的日期");
    if (dateTitle) {
        const QDateTime dt = importCellDate(dateSource, date1904);
        // Holds for new rows and updates alike, and comes before the empty date is written, so
        // that the 1899 stand for "no date" is not refused.
        if (dt.isValid() && dt.date().year() < 1900) return refuse(early.arg(value.text));
        bool formatted = false;
        if (use == ImportUse::Insert) {
            // Only a text without any number stands for no date; another that is none is refused.
            if (!dt.isValid() && hasNumber(value.text))
                return refuse(QStringLiteral("“%1”不是有效的日期").arg(value.text));
            // For a new row, 无 holds no number and becomes the empty date, while a text such as 三月
            // was refused just above because it holds one.
            value.text = dt.isValid() ? FormatDateText(dt, false) : kInsertEmptyDate;
            formatted = dt.isValid();
        } else if (value.text.isEmpty()) {
            value.text = kUpdateEmptyDate;
        } else if (!dt.isValid()) {
            return refuse(QStringLiteral("“%1”不是有效的日期").arg(value.text));
        } else {
            value.text = FormatDateText(dt, false);
            formatted = true;
        }
        // From here a date column is converted from the text just written rather than from the
        // cell, so the text and the bound value agree.
        dateSource = value.text;
        // Lets the DateTime case below skip parsing the text again. The empty-date texts leave
        // sourceDate unset and are parsed.
        if (formatted && readsBackAsItself(dt)) sourceDate = dt;
    }
    // The zero rule of new rows: a text without any number in any script (an empty one too) stores 0.
    if (use == ImportUse::Insert && isNumericKind(kind) && !hasNumber(value.text)) value.text = QStringLiteral("0");

    switch (kind) {
        case FieldKind::Integer:
        case FieldKind::Real:
        case FieldKind::Currency: {
            const QString number = value.text.trimmed();
            if (number.isEmpty()) {
                // Reached by updates with an empty or blank cell: the bound value is zero, typed
                // to suit the column, while the text stays as it was.
                value.bound = kind == FieldKind::Integer ? QVariant(qint64(0)) : QVariant(0.0);
                return true;
            }
            if (kind == FieldKind::Currency) {
                // An amount as a money box takes it: to the cent, 0 to 999,999,999.99 exactly.
                const std::optional<Money> amount = readMoney(number);
                if (!amount) return refuse(QStringLiteral("“%1”不是0至999,999,999.99之间的金额").arg(value.text));
                value.bound = amount->bound();
                return true;
            }
            bool ok = false;
            const double v = narrowNumber(number).toDouble(&ok);
            if (!ok || !std::isfinite(v)) return refuse(QStringLiteral("“%1”不是有效的数字").arg(value.text));
            if (kind == FieldKind::Integer) {
                // "12.0" is stored as 12 and "12.5" is refused. The limit of 9e15 lies below 2^53,
                // up to which a double holds every whole number exactly, so the cast to qint64
                // loses nothing.
                if (v != std::floor(v) || std::fabs(v) > 9e15)
                    return refuse(QStringLiteral("“%1”不是有效的整数").arg(value.text));
                value.bound = qint64(v);
            } else {
                value.bound = v;
            }
            return true;
        }
        case FieldKind::DateTime: {
            // Comes about only without a date title, since a date title has already put a text in
            // place of an empty cell.
            if (isEmptyCell(dateSource) && dateSource.toString().isEmpty()) {
                value.bound = emptyDate();
                return true;
            }
            const QDateTime dt = sourceDate.isValid() ? sourceDate : importCellDate(dateSource, date1904);
            if (!dt.isValid()) return refuse(QStringLiteral("“%1”不是有效的日期").arg(value.text));
            // Under a date title the cell's year was checked above; 1899-12-30 is the empty date written for it.
            if (!dateTitle && dt.date().year() < 1900) return refuse(early.arg(value.text));
            value.bound = dt;
            return true;
        }
        case FieldKind::Boolean:
            // Only 是, 1 and "true" in any case give true; every other text, an empty one included,
            // stores false without an error.
            value.bound = value.text == QStringLiteral("是") || value.text == QStringLiteral("1") ||
                          value.text.compare(QStringLiteral("true"), Qt::CaseInsensitive) == 0;
            return true;
        case FieldKind::Bytes:
            return refuse(QStringLiteral("不能从EXCEL导入"));
        case FieldKind::Text:
            // An empty cell stores an empty text, not NULL.
            value.bound = value.text.isNull() ? QStringLiteral("") : value.text;
            return true;
    }
    return true;
}

}  // namespace

// A column the catalogue does not know is treated as text. A money column declared as Real becomes
// Currency, so its amounts get the cent and range check instead of plain number parsing.
FieldKind importKindOf(const QString& table, const QString& field) {
    const FieldKind kind = ColumnCatalogue::kindOf(table, field).value_or(FieldKind::Text);
    return kind == FieldKind::Real && ColumnCatalogue::isMoneyColumn(table, field) ? FieldKind::Currency : kind;
}

// Looks the column's kind up on each call; for many rows of one column ImportColumnConverter takes
// the kind just once.
bool importValue(const QVariant& cell, const QString& title, const QString& table, const QString& field, ImportUse use,
                 ImportValue& value, QString& error) {
    return importValue(cell, title, importKindOf(table, field), use, value, error);
}

bool importValue(const QVariant& cell, const QString& title, FieldKind kind, ImportUse use, ImportValue& value,
                 QString& error, bool date1904) {
    return convertCell(cell, title, isImportDateTitle(title), date1904, kind, use, value, error);
}

// The start value of m_cached reads m_dateTitle, so m_dateTitle must stay declared before it in
// the class. Text, Boolean and Bytes columns without a date title are converted directly, as they
// would gain little from a lookup.
ImportColumnConverter::ImportColumnConverter(const QString& title, FieldKind kind, bool date1904)
    : m_title(title),
      m_kind(kind),
      m_dateTitle(isImportDateTitle(title)),
      m_date1904(date1904),
      m_cached(m_dateTitle || kind == FieldKind::DateTime || isNumericKind(kind)) {}

// Gives the same outcome as convertCell but remembers it by cell type, content and use. Title,
// kind and date system are not part of the key because they are fixed for the converter's life.
bool ImportColumnConverter::convert(const QVariant& cell, ImportUse use, ImportValue& value, QString& error) {
    if (!m_cached) return convertCell(cell, m_title, m_dateTitle, m_date1904, m_kind, use, value, error);
    CellKey key;
    // Invalid and null cells of any type share one key, as convertCell treats them alike.
    key.type = cell.isValid() && !cell.isNull() ? cell.typeId() : QMetaType::UnknownType;
    switch (key.type) {
        case QMetaType::UnknownType:
            break;
        case QMetaType::QString:
            key.text = *static_cast<const QString*>(cell.constData());
            break;
        case QMetaType::Double:
            // The bit pattern makes the key exact: no rounding merges two close numbers, and a NaN
            // equals itself and can be found again.
            key.number = std::bit_cast<qint64>(cell.toDouble());
            break;
        case QMetaType::Bool:
            key.number = cell.toBool();
            break;
        default:  // date cells among them: they seldom repeat, and convert without reading a text
            key.type = -1;
    }
    if (key.type < 0) return convertCell(cell, m_title, m_dateTitle, m_date1904, m_kind, use, value, error);
    // The same cell can convert differently for the two uses: an empty one under a date title
    // gives 1900-1-1 for a new row and 1899-12-30 for an update.
    key.update = use == ImportUse::Update;
    auto it = m_cache.constFind(key);
    if (it == m_cache.constEnd()) {
        Converted c;
        // Refusals are stored too, so a bad value repeated down the column gives the same message
        // without being converted again.
        c.ok = convertCell(cell, m_title, m_dateTitle, m_date1904, m_kind, use, c.value, c.error);
        it = m_cache.insert(key, c);
    }
    if (!it->ok) {
        error = it->error;
        return false;
    }
    value = it->value;
    return true;
}

// Table and fields are the same for all rows, so this part of the statement is built once and
// reused for each row.
ImportInsertText::ImportInsertText(const QString& table, const QStringList& fields)
    : m_head(QStringLiteral("INSERT INTO %1(%2) VALUES(").arg(table, fields.join(QLatin1Char(',')))) {}

QString ImportInsertText::operator()(const QStringList& values, QStringView before, QStringView after) const {
    qsizetype size = before.size() + m_head.size() + after.size() + 1;
    // Three characters more for each value: two quotes and a comma. The values a and bc count 4 +
    // 5 = 9 and need 8, as the first has no comma, so the text never has to grow while it is
    // built.
    for (const QString& v : values) size += v.size() + 3;
    QString out;
    out.reserve(size);
    out += before;
    out += m_head;
    for (qsizetype i = 0; i < values.size(); ++i) {
        if (i > 0) out += QLatin1Char(',');
        out += QLatin1Char('\'');
        out += values[i];
        out += QLatin1Char('\'');
    }
    out += QLatin1Char(')');
    out += after;
    return out;
}

// For a single statement; for many rows keep one ImportInsertText and call it for each.
QString importInsertText(const QString& table, const QStringList& fields, const QStringList& values) {
    return ImportInsertText(table, fields)(values);
}

}  // namespace lumetra
