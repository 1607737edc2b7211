// Times the ledger's load of the view 全部 on 100,000 entries over ten years, several a day: the
// statement with its running balance, the recordset and the grid fill, beside the same statement
// run bare through QSqlQuery and the bare SELECT of the same rows without the balance. Prints
// medians and the ratios.
#include <QApplication>
#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <cstdio>

#include "BenchListLoad.h"
#include "BenchScale.h"
#include "finance/FinanceLedger.h"
#include "platform/Connection.h"
#include "platform/Recordset.h"
#include "platform/ui/DataGrid.h"
#include "services/GridFill.h"
#include "support/FinanceSeed.h"

using namespace lumetra;

namespace {

const int kEntries = benchScaled(100000);
constexpr int kRuns = 7;

bool seed(Connection& c) {
    TransactionGuard tx(c);
    QSqlQuery q(c.database());
    if (!tx.active() ||
        !q.prepare(QStringLiteral("INSERT INTO \"财务信息表\" (\"财务编号\", \"发生时间\", \"收支类别\", \"经费类别\", "
                                  "\"收支摘要\", \"经手人\", \"收入\", \"支出\") VALUES (?, ?, ?, ?, ?, ?, ?, ?)"))) {
        std::fprintf(stderr, "prepare: %s\n", qPrintable(q.lastError().text()));
        return false;
    }
    const QStringList categories = {"会费", "上级拨款", "活动费", "办公费", "慰问费", "培训费"};
    const QDate first(2015, 1, 1);
    const int days = first.daysTo(QDate(2025, 1, 1));
    for (int i = 0; i < kEntries; ++i) {
        const bool income = i % 3 == 0;
        const double amount = 10 + (i * 37 % 100000) / 100.0;
        // Entries are added out of date order, as they are typed in.
        const QDate date = first.addDays(qint64(i) * 7919 % days);
        const QVariantList v = {QStringLiteral("CW%1%2").arg(date.year()).arg(i, 6, 10, QLatin1Char('0')),
                                QDateTime(date, QTime(0, 0)),
                                income ? QStringLiteral("收入") : QStringLiteral("支出"),
                                categories[i % categories.size()],
                                QStringLiteral("摘要%1").arg(i % 500),
                                QStringLiteral("经手人%1").arg(i % 20),
                                income ? amount : 0.0,
                                income ? 0.0 : amount / 3};
        for (int k = 0; k < v.size(); ++k) q.bindValue(k, c.bindable(v[k]));
        if (!q.exec()) {
            std::fprintf(stderr, "insert: %s\n", qPrintable(q.lastError().text()));
            return false;
        }
    }
    return tx.commit();
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    test::TestProgramFolder folder;
    test::FinanceFixture finance;
    QString error;
    if (!finance.setUp(&error)) {
        std::fprintf(stderr, "finance file: %s\n", qPrintable(error));
        return 1;
    }
    Connection& c = finance.connection;
    QElapsedTimer seedTime;
    seedTime.start();
    if (!seed(c)) return 1;
    std::printf("bench_ledger: %d entries over ten years seeded in %.0f ms, %d runs, embedded\n", kEntries,
                seedTime.nsecsElapsed() / 1e6, kRuns);

    DataGrid grid;
    grid.resize(1200, 700);
    grid.show();
    QApplication::processEvents();

    // The ledger's load: statement, recordset, grid with its totals row.
    ListLoadTiming ledger, plain;
    const bool ok = timeListLoad(
        c, kRuns, [] { return LedgerStatement(LedgerView::All, {}); }, QStringLiteral("财务信息表"),
        [&grid](Recordset& rs, int rows) {
            FillGridFromRecordset(grid, {QStringLiteral("收入"), QStringLiteral("支出")}, rs, true);
            return grid.rowCount() == rows + 2;
        },
        ledger);
    // The same rows without the running balance, read bare.
    const auto plainSelect = [] {
        return BoundQuery{QStringLiteral("SELECT \"财务编号\", \"发生时间\", \"收支类别\", \"经费类别\", \"收支摘要\", "
                                         "\"经手人\", \"收入\", \"支出\" FROM \"财务信息表\" WHERE (\"收入\" <> 0 OR "
                                         "\"支出\" <> 0) ORDER BY \"发生时间\", \"ID\""),
                          {}};
    };
    if (!ok ||
        !timeListLoad(
            c, kRuns, plainSelect, QStringLiteral("财务信息表"), [](const Recordset&, int) { return true; }, plain))
        return 1;
    if (plain.rows != ledger.rows) {
        std::fprintf(stderr, "rows differ: plain %d, ledger %d\n", plain.rows, ledger.rows);
        return 1;
    }
    printListLoadTiming("view 全部, with the running balance", ledger);
    const double p = benchMedian(plain.bare), b = benchMedian(ledger.bare);
    std::printf("  bare SELECT without the balance:  %8.1f ms  (the bare ledger statement %.2fx that)\n", p, b / p);
    return 0;
}
