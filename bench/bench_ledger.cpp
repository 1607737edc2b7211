// Times the ledger's load of the view 全部 on 100,000 entries over ten years, several a day, in
// the finance file (always the embedded engine): the window's road (statement with its running
// balance, recordset, grid fill with the totals row) beside the floor, the fastest of the
// statements written by hand for the same rows with the same balance, stepped through the
// engine's C interface, every value read once; and, for scale, the same rows without the balance
// through the C interface. Prints medians and the ratios.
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
#include "platform/ui/ChineseForms.h"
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

// Whether every floor statement gives the window's rows and balances.
bool sameBalances(Connection& c, const QStringList& floorSql) {
    const QStringList window = benchRowTexts(c, LedgerStatement(LedgerView::All, {}).sql, QStringLiteral("财务信息表"));
    for (const QString& sql : floorSql)
        if (window.size() != kEntries || benchRowTexts(c, sql, QStringLiteral("财务信息表")) != window) {
            std::fprintf(stderr, "a floor statement gives other rows than the window's\n");
            return false;
        }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    UseSimplifiedChineseForms();  // as the program does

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

    // Hand-written forms of the same rows and balance: the balance taken over the rows shown (the
    // rows left out hold no amount), or over the whole table in a subquery as the window's is. The
    // balance is written here, not taken from the program: undated entries first, by ID, each date
    // sharing the balance at its end, summed on whole cents.
    const QString balance = QStringLiteral(
        "SUM(CAST(ROUND(COALESCE(\"收入\", 0) * 100) AS BIGINT) - CAST(ROUND(COALESCE(\"支出\", 0) * 100) AS BIGINT)) "
        "OVER (ORDER BY \"发生时间\" NULLS FIRST, CASE WHEN \"发生时间\" IS NULL THEN \"ID\" END) / 100.0 AS \"余额\"");
    const QString shown =
        QStringLiteral("WHERE (\"收入\" <> 0 OR \"支出\" <> 0) ORDER BY \"发生时间\" NULLS FIRST, \"ID\"");
    const QStringList floorSql{
        QStringLiteral("SELECT \"财务编号\", \"发生时间\", \"收支类别\", \"经费类别\", \"收支摘要\", \"经手人\", "
                       "\"收入\", \"支出\", %1 FROM \"财务信息表\" %2")
            .arg(balance, shown),
        QStringLiteral("SELECT \"财务编号\", \"发生时间\", \"收支类别\", \"经费类别\", \"收支摘要\", \"经手人\", "
                       "\"收入\", \"支出\", \"余额\" FROM (SELECT *, %1 FROM \"财务信息表\") AS \"A\" %2")
            .arg(balance, shown)};
    const QString plainSql =
        QStringLiteral(
            "SELECT \"财务编号\", \"发生时间\", \"收支类别\", \"经费类别\", \"收支摘要\", \"经手人\", "
            "\"收入\", \"支出\" FROM \"财务信息表\" %1")
            .arg(shown);
    QList<QList<double>> floors(floorSql.size());
    QList<double> road, plain;
    int rows = 0;
    for (int run = 0; run < kRuns; ++run) {
        QElapsedTimer t;
        for (qsizetype k = 0; k < floorSql.size(); ++k) {
            t.restart();
            const int n = rawListRun(c, {floorSql[k], {}});
            floors[k] << benchMs(t);
            if (n != kEntries) {
                std::fprintf(stderr, "floor statement %lld: %d rows\n", static_cast<long long>(k), n);
                return 1;
            }
        }
        t.restart();
        const int n = rawListRun(c, {plainSql, {}});
        plain << benchMs(t);

        // The window's road: the rows' keys, then statement, recordset, grid with its totals row.
        t.restart();
        QHash<QString, qint64> ids;
        if (!ReadLedgerEntryIds(c, LedgerView::All, {}, ids) || ids.size() != kEntries) {
            std::fprintf(stderr, "keys: %s\n", qPrintable(c.lastError()));
            return 1;
        }
        Recordset rs;
        const BoundQuery q = LedgerStatement(LedgerView::All, {});
        if (!c.query(rs, q.sql, q.params, QStringLiteral("财务信息表"))) {
            std::fprintf(stderr, "%s\n", qPrintable(c.lastError()));
            return 1;
        }
        rs.moveFirst();
        FillGridFromRecordset(grid, {QStringLiteral("收入"), QStringLiteral("支出")}, rs, true);
        road << benchMs(t);
        rows = rs.recordCount();
        if (rows != kEntries || n != kEntries || grid.rowCount() != rows + 2) {
            std::fprintf(stderr, "rows differ: road %d, grid %d, without the balance %d\n", rows, grid.rowCount(), n);
            return 1;
        }
    }
    if (!sameBalances(c, floorSql)) return 1;
    double f = benchMedian(floors.first());
    for (const QList<double>& one : floors) f = qMin(f, benchMedian(one));
    const double r = benchMedian(road), p = benchMedian(plain);
    std::printf("view 全部, with the running balance (%d rows)\n", rows);
    std::printf("  C interface, balance over the rows shown: %8.1f ms\n", benchMedian(floors[0]));
    std::printf("  C interface, balance in a subquery:       %8.1f ms\n", benchMedian(floors[1]));
    std::printf("  window: keys, statement, recordset, grid: %8.1f ms  (%.2fx the faster)\n", r, r / f);
    std::printf("  C interface, without the balance:         %8.1f ms  (the faster %.2fx that)\n", p, f / p);
    return 0;
}
