#include "services/GridFill.h"

#include <QEvent>
#include <QHash>
#include <QHeaderView>
#include <QScrollBar>
#include <QStyle>
#include <algorithm>
#include <cmath>
#include <functional>

#include "platform/ColumnCatalogue.h"
#include "platform/NumberText.h"
#include "platform/Recordset.h"
#include "platform/ui/DataGrid.h"
#include "services/TextFormat.h"

namespace lumetra {

namespace {

const QString kTickTitle = QStringLiteral("选择");
const QString kRowNumberTitle = QStringLiteral("序号");
const QString kTotalsText = QStringLiteral("合计");
const QChar kCurrencySign(0xFFE5);  // full-width "￥"

// At most 19 bytes in the Chinese code page, where the sign takes two.
constexpr int kCurrencyMaxBytes = 19;
constexpr int kCurrencyBlanks = 20;

QString currencyCell(Money amount) {
    QString text = amount.currencyText();
    if (text.size() + 1 > kCurrencyMaxBytes) return QString(kCurrencyBlanks, QLatin1Char(' '));
    return text;
}

// How a field's values show: by its kind, and a real field of money to the cent as Money::text.
struct FieldShape {
    FieldKind kind;
    bool money;
};

QVariant fieldCell(FieldKind kind, const QVariant& v) {
    if (v.isNull() && kind != FieldKind::Boolean && kind != FieldKind::DateTime) return {};
    switch (kind) {
        case FieldKind::Text:
            return Recordset::valueText(v);
        case FieldKind::Integer: {
            bool ok = false;
            const qlonglong n = v.toLongLong(&ok);
            return ok ? n : static_cast<qlonglong>(PlainNumber(v.toString()));
        }
        case FieldKind::Real: {
            bool ok = false;
            const double d = v.toDouble(&ok);
            return ok ? d : PlainNumber(v.toString());
        }
        case FieldKind::Currency:
            return CurrencyText(Money::fromAmount(v.toDouble()));
        case FieldKind::DateTime:
            return LongDateText(v);
        case FieldKind::Boolean:
            return v.toBool() ? 1 : 0;
        case FieldKind::Bytes:
            return {};
    }
    return {};
}

QVariant fieldCell(const FieldShape& field, const QVariant& v) {
    if (field.money && field.kind == FieldKind::Real && !v.isNull()) {
        bool ok = false;
        const double d = v.toDouble(&ok);
        return Money::fromAmount(ok ? d : PlainNumber(v.toString())).text();
    }
    return fieldCell(field.kind, v);
}

// The amount of one cell as the grid shows it.
Money moneyOfCell(const QVariant& cell) {
    const QString text = cell.typeId() == QMetaType::Double ? NumberText(cell.toDouble()) : cell.toString();
    return text.startsWith(kCurrencySign) ? ParseCurrencyText(text) : Money::fromAmount(PlainNumber(text));
}

// The amount of field value v of that kind as its cell shows it; numbers and amounts below
// the width of the currency text without making the text.
Money moneyOfField(FieldKind kind, const QVariant& v) {
    if (v.isNull()) return {};
    if (kind == FieldKind::Currency && std::abs(v.toDouble()) < 1e12) return Money::fromAmount(v.toDouble());
    return moneyOfCell(fieldCell(kind, v));
}

// The sum of a column of numbers at their own precision, taken in long double and cut to the 15
// significant digits a double holds, so 0.1 + 0.2 shows as 0.3.
double exactSum(const Recordset& rs, int field, FieldKind kind, int first, int rows) {
    long double sum = 0;
    for (int r = 0; r < rows; ++r) {
        const QVariant v = rs.valueAt(first + r, field);
        if (!v.isNull()) sum += fieldCell(kind, v).toDouble();
    }
    return QString::number(static_cast<double>(sum), 'g', 15).toDouble();
}

void putTotals(DataGrid& grid, const QStringList& totalTitles, int rowNumberCol, const Recordset& rs, int first,
               const QList<FieldShape>& fields, GridTotals precision) {
    const int totalsRow = grid.rowCount() - 1;
    const int lastDataRow = totalsRow - 1;
    grid.setText(totalsRow, rowNumberCol, kTotalsText);
    for (const QString& title : totalTitles) {
        for (int x = 0; x < grid.colCount(); ++x) {
            if (grid.text(0, x) != title) continue;
            const int field = x - rowNumberCol - 1;
            const FieldShape* shape = field >= 0 ? &fields[field] : nullptr;
            if (precision == GridTotals::Exact && shape && !shape->money &&
                (shape->kind == FieldKind::Integer || shape->kind == FieldKind::Real)) {
                grid.setValue(totalsRow, x, exactSum(rs, field, shape->kind, first, lastDataRow));
                continue;
            }
            Money total;
            for (int r = 1; r <= lastDataRow; ++r)
                total +=
                    shape ? moneyOfField(shape->kind, rs.valueAt(first + r - 1, field)) : moneyOfCell(grid.value(r, x));
            if (grid.text(lastDataRow, x).startsWith(kCurrencySign))
                grid.setText(totalsRow, x, currencyCell(total));
            else if (shape && shape->money && shape->kind == FieldKind::Real)
                grid.setText(totalsRow, x, total.text());
            else
                grid.setValue(totalsRow, x, total.amount());
        }
    }
}

void setAllTicks(DataGrid& grid, bool checked) {
    const int last = grid.rowCount() - 1;
    const bool totalsRow = last >= 1 && (grid.text(last, 0) == kTotalsText || grid.text(last, 1) == kTotalsText);
    const int lastData = totalsRow ? last - 1 : last;
    for (int r = 1; r <= lastData; ++r) grid.setChecked(r, 0, checked);
}

}  // namespace

void FillGridFromRecordset(DataGrid& grid, const QStringList& totalColumnTitles, Recordset& recordset, bool tickColumn,
                           GridTotals totals, void (*widthRule)(DataGrid&)) {
    const int first = std::max(recordset.position(), 0);
    const int n = std::max(recordset.recordCount() - first, 0);
    const int fields = recordset.fieldCount();
    const int c0 = tickColumn ? 1 : 0;
    const bool withTotals = !totalColumnTitles.isEmpty();

    QStringList titles;
    if (tickColumn) titles << kTickTitle;
    titles << kRowNumberTitle;
    QList<FieldShape> shapes;
    shapes.reserve(fields);
    for (int k = 0; k < fields; ++k) {
        titles << recordset.fieldName(k);
        shapes << FieldShape{recordset.fieldKind(k), isMoneyField(recordset.fieldName(k))};
    }

    // Cells are formatted when the grid asks for them (drawn or read), from the recordset the
    // grid keeps (a copy sharing its rows); the totals row and ticks are cells set on top.
    grid.setContents(titles, n + (withTotals ? 1 : 0),
                     [rs = recordset, shapes, first, n, c0, tickColumn](int row, int col) -> QVariant {
                         if (row > n) return {};
                         if (tickColumn && col == 0) return 0;
                         if (col == c0) return row;
                         return fieldCell(shapes[col - c0 - 1], rs.valueAt(first + row - 1, col - c0 - 1));
                     });

    if (tickColumn) grid.setColumnKind(0, DataGrid::CellKind::Check);
    grid.setColumnKind(c0, DataGrid::CellKind::Number);
    for (int k = 0; k < fields; ++k) {
        if (shapes[k].kind == FieldKind::Boolean) grid.setColumnKind(c0 + 1 + k, DataGrid::CellKind::Check);
        if (shapes[k].kind == FieldKind::Integer || shapes[k].kind == FieldKind::Real)
            grid.setColumnKind(c0 + 1 + k, DataGrid::CellKind::Number);
    }

    if (withTotals && n >= 1) putTotals(grid, totalColumnTitles, c0, recordset, first, shapes, totals);
    recordset.setPosition(recordset.recordCount());

    grid.setAlternateRowColors(Qt::white, QColor(0xC0, 0xC0, 0xC0));
    for (int c = 1; c < grid.colCount(); ++c) grid.setColumnReadOnly(c, true);
    widthRule(grid);
}

namespace {
// What the header section needs to show the title whole (header font and section margins).
int titleFloor(const DataGrid& grid, int col) {
    return grid.text(0, col).isEmpty() ? 0 : grid.horizontalHeader()->sectionSizeHint(col);
}

// A last row "合计" in the column needs that word whole: the cell font plus the item margins.
int totalsFloor(const DataGrid& grid, int col) {
    const int last = grid.rowCount() - 1;
    if (last < 1 || grid.text(last, col) != kTotalsText) return 0;
    const int margin = grid.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &grid) + 1;
    return grid.cellFont().advance(kTotalsText) + 2 * margin + 1;
}

int sharedFloor(const DataGrid& grid, int col) {
    return std::max(titleFloor(grid, col), totalsFloor(grid, col));
}

// Rows read for a column's content width: enough for a page of the lists, cheap on every resize.
constexpr int kWidthSampleRows = 500;

// The most a cut column widens to; a longer text stays cut rather than make one vast column.
constexpr int kWidestCut = 480;

// Where the rule's widths cut a cell's text, the cut column gets what its content needs (up to
// kWidestCut), taken first from the grid's unused width, then from what the `shared` columns hold
// beyond their own content; only what neither covers makes the grid scroll. Nothing changes
// where every text fits.
void widenCutColumns(DataGrid& grid, const std::function<bool(int col)>& shared) {
    const int n = grid.colCount();
    const int rows = std::min(grid.rowCount() - 1, kWidthSampleRows);
    if (n <= 0 || rows < 1) return;
    const CellFont& fonts = grid.cellFont();
    const int margin = grid.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &grid) + 1;
    const int cellExtra = 2 * margin + (grid.showGrid() ? 1 : 0) + 1;
    QList<int> width(n), need(n);
    // Measuring a text is most of this pass, and texts repeat down a list (a branch, a sex, an
    // age): each distinct text is measured once.
    QHash<QString, int> advances;
    int used = 0;
    for (int c = 0; c < n; ++c) {
        width[c] = grid.columnWidth(c);
        used += width[c];
        need[c] = width[c];
        if (grid.columnKind(c) == DataGrid::CellKind::Check) continue;
        int content = 0;
        for (int r = 1; r <= rows; ++r) {
            const QString t = grid.text(r, c);
            if (t.isEmpty()) continue;
            auto advance = advances.constFind(t);
            if (advance == advances.constEnd()) advance = advances.insert(t, fonts.advance(t));
            content = std::max(content, *advance + cellExtra);
        }
        need[c] = std::max(std::min(content, std::max(width[c], kWidestCut)), sharedFloor(grid, c));
    }
    int deficit = 0, surplus = 0;
    for (int c = 0; c < n; ++c) {
        if (need[c] > width[c])
            deficit += need[c] - width[c];
        else if (shared(c))
            surplus += width[c] - need[c];
    }
    if (deficit == 0) return;
    // The viewport's width, also before the grid was first shown and laid out.
    int room = grid.maximumViewportSize().width();
    if (grid.verticalScrollBar()->isVisible()) room -= grid.verticalScrollBar()->width();
    const int unused = std::max(0, room - used);
    for (int c = 0; c < n; ++c)
        if (need[c] > width[c]) grid.setColumnWidth(c, need[c]);
    // What the unused width does not cover comes from the shared columns' surplus, in proportion.
    const int taken = std::min(surplus, std::max(0, deficit - unused));
    if (taken <= 0 || surplus <= 0) return;
    // Rounded down each, then the pixels left over from the columns with room still.
    QList<int> cut(n, 0);
    int cutSum = 0;
    for (int c = 0; c < n; ++c)
        if (need[c] <= width[c] && shared(c)) cutSum += cut[c] = int(qint64(width[c] - need[c]) * taken / surplus);
    for (int c = 0; c < n && cutSum < taken; ++c)
        if (need[c] <= width[c] && shared(c) && width[c] - cut[c] > need[c]) {
            const int more = std::min(taken - cutSum, width[c] - cut[c] - need[c]);
            cut[c] += more;
            cutSum += more;
        }
    for (int c = 0; c < n; ++c)
        if (cut[c] > 0) grid.setColumnWidth(c, width[c] - cut[c]);
}
}  // namespace

void FitGridColumns(DataGrid& grid) {
    const int width = grid.width();
    const int n = grid.colCount();
    if (n <= 0) return;
    grid.setColumnWidth(0, std::max(30, totalsFloor(grid, 0)));
    int shared = n - 1;
    if (grid.text(0, n - 1) == kTickTitle) {
        grid.setColumnWidth(n - 1, 30);
        shared = n - 2;
    }
    if (shared <= 0) return;
    const int each = std::max(0, (width - 80) / shared);
    for (int c = 1; c <= shared; ++c) grid.setColumnWidth(c, std::max(each, sharedFloor(grid, c)));
    widenCutColumns(grid, [shared](int c) { return c >= 1 && c <= shared; });
}

void ApplyListColumnWidths(DataGrid& grid) {
    static const QHash<QString, int> fixed = [] {
        QHash<QString, int> h;
        const auto add = [&h](int width, const char* titles) {
            for (const QString& t : QString::fromUtf8(titles).split(QLatin1Char(' '))) h.insert(t, width);
        };
        add(30, "序号 性别 类别 选择");
        add(60,
            "姓名 民族 付款方式 收款人 介绍人 咨询老师 经手人 交款状态 总交款状态 应交费 减免费 实交费 退款额 "
            "应缴合计 收入总额 减免总额 退款总额 减免合计 已缴合计 欠款合计 退款合计 缴款余额");
        add(110, "记录编号 缴费号 会员编号 收费编号 减免编号 退款编号");
        add(140, "所在班级");
        add(145, "学籍号");
        return h;
    }();
    const int n = grid.colCount();
    int sum = 0, count = 0;
    for (int c = 0; c < n; ++c) {
        const auto it = fixed.constFind(grid.text(0, c));
        if (it == fixed.constEnd()) continue;
        const int w = std::max(*it, totalsFloor(grid, c));
        grid.setColumnWidth(c, w);
        sum += w;
        ++count;
    }
    const auto isShared = [&grid](int c) { return !fixed.contains(grid.text(0, c)); };
    if (count < n) {
        const int each = std::max(0, (grid.width() - 30 - sum) / (n - count));
        for (int c = 0; c < n; ++c)
            if (isShared(c)) grid.setColumnWidth(c, std::max(each, sharedFloor(grid, c)));
    }
    widenCutColumns(grid, isShared);
}

namespace {
class ColumnWidthRefit : public QObject {
public:
    ColumnWidthRefit(DataGrid& grid, void (*widthRule)(DataGrid&))
        : QObject(&grid), m_grid(grid), m_viewport(grid.viewport()), m_rule(widthRule) {
        m_viewport->installEventFilter(this);
    }
    // The viewport still sends events (hide, activation) while the grid around it is being
    // destroyed: only its own pointer is compared, and the grid is reached only on a resize.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == m_viewport && event->type() == QEvent::Resize && m_grid.colCount() > 0) m_rule(m_grid);
        return false;
    }

private:
    DataGrid& m_grid;
    QObject* m_viewport;
    void (*m_rule)(DataGrid&);
};
}  // namespace

void refitColumnsOnResize(DataGrid& grid, void (*widthRule)(DataGrid&)) {
    new ColumnWidthRefit(grid, widthRule);
}

bool isMoneyField(const QString& name) {
    // Money the statements compute under names of their own: running balances, sums and the
    // side panel's months.
    static const QStringList computed{
        QStringLiteral("余额"),     QStringLiteral("应缴"),     QStringLiteral("实缴"),    QStringLiteral("缴费合计"),
        QStringLiteral("月缴会费"), QStringLiteral("缴费总计"), QStringLiteral("已缴会费")};
    return ColumnCatalogue::isMoneyColumn(name) || computed.contains(name);
}

QString CurrencyText(Money amount) {
    return currencyCell(amount);
}

Money ParseCurrencyText(const QString& text) {
    return Money::fromCurrencyText(text).value_or(Money());
}

int GridRowOf(const DataGrid& grid, int col, const QString& text) {
    for (int row = 1; !text.isEmpty() && row < grid.rowCount(); ++row)
        if (grid.text(row, col) == text) return row;
    return 0;
}

QStringList GridColumnTexts(const DataGrid& grid, int col) {
    QStringList texts;
    for (int row = 1; row < grid.rowCount(); ++row) texts << grid.text(row, col);
    return texts;
}

int GridRowAdded(const DataGrid& grid, int col, const QStringList& before) {
    for (int row = grid.rowCount() - 1; row >= 1; --row)
        if (!grid.text(row, col).isEmpty() && !before.contains(grid.text(row, col))) return row;
    return 0;
}

void CheckAllGridRows(DataGrid& grid) {
    setAllTicks(grid, true);
}
void UncheckAllGridRows(DataGrid& grid) {
    setAllTicks(grid, false);
}

}  // namespace lumetra
