// Times the ledger's load of the view 全部 on 100,000 entries over ten years, several a day: the
// statement with its running balance, the recordset and the grid fill, beside the same statement
// run bare through QSqlQuery and the bare SELECT of the same rows without the balance. Prints
// medians and the ratios.
#include <QApplication>
#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <cstdio>

#include "BenchMedian.h"
#include "finance/FinanceLedger.h"
#include "platform/Connection.h"
#include "platform/Recordset.h"
#include "platform/ui/DataGrid.h"
#include "services/GridFill.h"
#include "support/FinanceSeed.h"

using namespace lumetra;

namespace {

constexpr int kEntries = 100000;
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

double ms(QElapsedTimer& t) {
    return t.nsecsElapsed() / 1e6;
}

// Runs the statement through QSqlQuery, every value read once; the number of rows.
int runBare(Connection& c, const QString& sql, const QVariantList& params) {
    QSqlQuery bare(c.database());
    bare.setForwardOnly(true);
    bare.prepare(sql);
    for (int k = 0; k < params.size(); ++k) bare.bindValue(k, c.bindable(params[k]));
    if (!bare.exec()) {
        std::fprintf(stderr, "%s\n", qPrintable(bare.lastError().text()));
        return -1;
    }
    int rows = 0;
    const int fields = bare.record().count();
    qsizetype touched = 0;
    while (bare.next()) {
        for (int f = 0; f < fields; ++f) touched += bare.value(f).isNull() ? 0 : 1;
        ++rows;
    }
    return touched > 0 ? rows : -1;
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

    const BoundQuery ledger = LedgerStatement(LedgerView::All, {});
    const QString plain = QStringLiteral(
        "SELECT \"财务编号\", \"发生时间\", \"收支类别\", \"经费类别\", \"收支摘要\", \"经手人\", \"收入\", \"支出\" "
        "FROM \"财务信息表\" WHERE (\"收入\" <> 0 OR \"支出\" <> 0) ORDER BY \"发生时间\", \"ID\"");
    QList<double> bare, bareNoBalance, query, load;
    int rows = 0;
    for (int run = 0; run < kRuns; ++run) {
        QElapsedTimer t;
        t.start();
        const int n = runBare(c, plain, {});
        bareNoBalance << ms(t);

        t.restart();
        rows = runBare(c, ledger.sql, ledger.params);
        bare << ms(t);

        // The ledger's load: statement, recordset, grid.
        t.restart();
        const BoundQuery q = LedgerStatement(LedgerView::All, {});
        Recordset rs;
        if (!c.query(rs, q.sql, q.params, QStringLiteral("财务信息表"))) {
            std::fprintf(stderr, "%s\n", qPrintable(c.lastError()));
            return 1;
        }
        query << ms(t);
        rs.moveFirst();
        FillGridFromRecordset(grid, {QStringLiteral("收入"), QStringLiteral("支出")}, rs, true);
        load << ms(t);
        if (n != rows || rs.recordCount() != rows || grid.rowCount() != rows + 2) {
            std::fprintf(stderr, "rows differ: plain %d, bare %d, recordset %d, grid %d\n", n, rows, rs.recordCount(),
                         grid.rowCount());
            return 1;
        }
    }
    const double b = benchMedian(bare), p = benchMedian(bareNoBalance), qm = benchMedian(query), l = benchMedian(load);
    std::printf("view 全部: %d rows\n", rows);
    std::printf("  bare SELECT without the balance (median): %8.1f ms\n", p);
    std::printf("  bare ledger statement (median):           %8.1f ms  (%.2fx the plain SELECT)\n", b, b / p);
    std::printf("  Connection::query (median):               %8.1f ms  (%.2fx bare)\n", qm, qm / b);
    std::printf("  query + grid fill (median):               %8.1f ms  (%.2fx bare)\n", l, l / b);
    return 0;
}
