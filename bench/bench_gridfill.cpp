// Fills a shown grid from a 50,000-row, 10-column recordset of mixed kinds through
// FillGridFromRecordset, then reads every cell as the grid shows it (the grid keeps values and
// formats a cell when it is read), and prints the median of both and the rows per second.
#include <QApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "BenchScale.h"
#include "platform/Recordset.h"
#include "platform/ui/ChineseForms.h"
#include "platform/ui/DataGrid.h"
#include "services/GridFill.h"

using namespace lumetra;

namespace {

const int kRows = benchScaled(50000);
constexpr int kRuns = 7;

// Each value is derived from the row index, so every execution at the same scale fills the grid
// from identical data. Names, kinds and the cells of a row are matched by position, so a column
// added to one must be added at the same place in the other two.
Recordset makeRecordset() {
    const QStringList names{"会员编号", "姓名",     "性别", "出生日期", "入会时间",
                            "缴费月数", "月缴标准", "应缴", "在册",     "备注"};
    // The fifth column is declared DateTime although its cells are strings, while the fourth holds
    // real QDateTime values, so both forms of a date go through the fill.
    const QList<FieldKind> kinds{FieldKind::Text,     FieldKind::Text,    FieldKind::Text, FieldKind::DateTime,
                                 FieldKind::DateTime, FieldKind::Integer, FieldKind::Real, FieldKind::Currency,
                                 FieldKind::Boolean,  FieldKind::Text};
    QList<QList<QVariant>> rows;
    rows.reserve(kRows);
    const QDateTime born(QDate(1960, 1, 1), QTime(0, 0));
    for (int i = 0; i < kRows; ++i) {
        // Joining dates as the embedded engine returns them: canonical text, some of them the empty date.
        const QString joined = i % 10 == 0
                                   ? QStringLiteral("1899-12-30 00:00:00")
                                   : born.addDays(9000 + i % 5000).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        // Row i = 1 is HY000002, 男, born 1960-01-02, 2 months, 11.5, 126.01, true, with a null
        // remark; only every fourth row carries remark text.
        rows.append({QStringLiteral("HY%1").arg(i + 1, 6, 10, QLatin1Char('0')), QStringLiteral("会员%1").arg(i),
                     i % 2 ? QStringLiteral("男") : QStringLiteral("女"), born.addDays(i % 15000), joined,
                     qlonglong(i % 12 + 1), 10.5 + i % 7, 126.0 + (i % 100) * 0.01, i % 3 != 0,
                     i % 4 ? QString() : QStringLiteral("备注文字")});
    }
    Recordset rs;
    rs.reset(names, kinds, rows);
    return rs;
}

// Takes its own copy, so sorting leaves the caller's run order alone. The list must not be empty;
// with seven runs the result is element 3, the true middle.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    // Has to come before QApplication is constructed, which picks the platform plugin; a value
    // already set in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    UseSimplifiedChineseForms();  // as the program does

    Recordset rs = makeRecordset();
    DataGrid grid;
    grid.resize(1000, 600);
    grid.show();
    QApplication::processEvents();

    std::vector<double> fill, formatted, fillAndPaint;
    qsizetype shownChars = 0;
    for (int run = 0; run < kRuns; ++run) {
        QElapsedTimer t;
        // The timer is not restarted within a run, so the three figures are cumulative: a 40 ms
        // fill followed by 60 ms of formatting is stored as 40 and 100.
        t.start();
        // All runs share one recordset, so its cursor is put back on the first row before each
        // fill.
        rs.moveFirst();
        FillGridFromRecordset(grid, {QStringLiteral("应缴"), QStringLiteral("月缴标准")}, rs, true);
        fill.push_back(t.nsecsElapsed() / 1e6);
        // Every row the figure counts, formatted as shown.
        for (int r = 1; r < grid.rowCount(); ++r)
            for (int c = 1; c < grid.colCount(); ++c) shownChars += grid.text(r, c).size();
        formatted.push_back(t.nsecsElapsed() / 1e6);
        grid.repaint();
        QApplication::processEvents();
        fillAndPaint.push_back(t.nsecsElapsed() / 1e6);
    }
    // Besides the data, the grid has a heading row 0 and a totals row at the end: 50,000 records
    // give 50,002 rows, with 合计 in row 50,001.
    if (grid.rowCount() != kRows + 2 || grid.text(kRows + 1, 1) != QStringLiteral("合计")) {
        std::fprintf(stderr, "unexpected grid: %d rows\n", grid.rowCount());
        return 1;
    }
    const double ms = median(formatted);
    std::printf("grid fill, %d rows x %d fields, %d runs (%lld characters shown)\n", kRows, rs.fieldCount(), kRuns,
                static_cast<long long>(shownChars));
    std::printf("  median fill           %8.1f ms\n", median(fill));
    std::printf("  median fill + format  %8.1f ms  (%.0f rows/s, every cell as shown)\n", ms, kRows / (ms / 1000.0));
    std::printf("  fill + format + paint %8.1f ms\n", median(fillAndPaint));
    std::printf("  fastest / slowest     %8.1f / %.1f ms (fill + format)\n",
                *std::min_element(formatted.begin(), formatted.end()),
                *std::max_element(formatted.begin(), formatted.end()));
    std::printf("  totals row: 应缴 %s, 月缴标准 %s\n", qPrintable(grid.text(kRows + 1, 9)),
                qPrintable(grid.text(kRows + 1, 8)));
    return 0;
}
