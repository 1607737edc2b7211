// Times the dues statistics on 50,000 members with 24 paid months each (1.2 million detail rows)
// and 200 managers, in a fresh database on each engine: the summary by 缴费年月 for admin and for one
// manager, and the per-member sums of one 缴费年月, each the window's road (statement builder,
// DuesStatisticsStore::run, grid fill) beside the floor: the fastest of the aggregate statements
// written by hand for the same rows (a grouped join or a correlated sum per member), stepped
// through the engine's C interface (sqlite3, libpq), every value read once. Prints medians and
// ratios.
#include <QApplication>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <cstdio>
#include <functional>

#include "BenchListLoad.h"
#include "BenchMain.h"
#include "BenchMedian.h"
#include "BenchScale.h"
#include "BenchSql.h"
#include "dues/DuesStatisticsQuery.h"
#include "dues/DuesStatisticsStore.h"
#include "platform/Clock.h"
#include "platform/Connection.h"
#include "platform/Recordset.h"
#include "platform/ui/DataGrid.h"
#include "services/GridFill.h"
#include "support/TestSupport.h"

using namespace lumetra;

namespace {

const int kMembers = benchScaled(50000);
constexpr int kMonths = 24;  // 2015年1月 … 2016年12月
// At the full scale of 50,000 members each manager gets 250 of them, so the one-manager summary
// reads 6,000 of the 1.2 million detail rows.
constexpr int kManagers = 200;
constexpr int kRuns = 7;

// Padding to six digits keeps the numbers equally long, so they sort as text in the order of i:
// member(42) is HY000042.
QString member(int i) {
    return QStringLiteral("HY%1").arg(i, 6, 10, QLatin1Char('0'));
}
// Members are dealt out in turn: 17, 217, 417 and so on share manager(17), the one the managed
// case asks for. The modulo also folds 200 back to 0.
QString manager(int i) {
    return QStringLiteral("管理员%1").arg(i % kManagers);
}

// Writes both tables in one transaction. A refused prepare or insert returns false before the
// commit is reached, and the commit's own result is the answer otherwise.
bool seed(Connection& c) {
    TransactionGuard tx(c);
    QSqlQuery m(c.database()), d(c.database());
    if (!tx.active() ||
        !benchPrepared(m,
                       QStringLiteral("INSERT INTO \"会员信息表\" (\"会员编号\", \"姓名\", \"性别\", \"每月应缴会费\", "
                                      "\"在册状态\", \"管理人\") VALUES (?, ?, ?, ?, ?, ?)")) ||
        !benchPrepared(
            d, QStringLiteral("INSERT INTO \"收费明细表\" (\"明细编号\", \"总账编号\", \"人员编号\", \"发生时间\", "
                              "\"姓名\", \"年度\", \"半年\", \"季度\", \"缴费年月\", \"应缴金额\", \"实缴金额\", "
                              "\"收款人\") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")))
        return false;
    static const char* const quarters[] = {"第一季度", "第二季度", "第三季度", "第四季度"};
    for (int i = 1; i <= kMembers; ++i) {
        // Runs from 5.00 to 14.75 in steps of a quarter, for example 5.25 for member 41. Quarters
        // are exact in binary, so adding them up brings no rounding noise.
        const double dues = 5 + i % 40 * 0.25;
        const QString name = QStringLiteral("会员%1").arg(i);
        // Each tenth member is marked 转出, which leaves 45,000 of 50,000 for the per-member
        // statements, since they keep 在册 only.
        if (!benchExec(m, c,
                       {member(i), name, i % 2 ? QStringLiteral("男") : QStringLiteral("女"), dues,
                        i % 10 == 0 ? QStringLiteral("转出") : QStringLiteral("在册"), manager(i)}))
            return false;
        for (int k = 0; k < kMonths; ++k) {
            // k counts months from January 2015: k = 14 gives 2015 + 1 and 1 + 2, so March 2016,
            // the month of the per-member case.
            const int year = 2015 + k / 12, month = 1 + k % 12;
            const QString y = QString::number(year) + QStringLiteral("年");
            // One number per member and year, shared by twelve detail rows; the MX suffix with the
            // month then makes each detail number unique, as in ZZ2016000001MX03.
            const QString header = QStringLiteral("ZZ%1%2").arg(year).arg(i, 6, 10, QLatin1Char('0'));
            // The day stays within 1 to 28, so the date is valid in February too. Integer division
            // picks the quarter: month 3 gives index 0, month 4 gives index 1.
            if (!benchExec(d, c,
                           {header + QStringLiteral("MX%1").arg(month, 2, 10, QLatin1Char('0')), header, member(i),
                            QDateTime(QDate(year, month, 1 + i % 28), QTime(9, 0)), name, y,
                            y + (month <= 6 ? QStringLiteral("上半年") : QStringLiteral("下半年")),
                            y + QString::fromUtf8(quarters[(month - 1) / 3]),
                            y + QString::number(month) + QStringLiteral("月"), dues, dues,
                            QStringLiteral("收款员%1").arg(i % 7)}))
                return false;
        }
    }
    return tx.commit();
}

struct Case {
    const char* title;
    DuesStatisticsRequest request;
    QStringList bareSql;  // statements of the same rows; the fastest is the floor
    // Bound to each statement of bareSql alike, so all statements of one case must take the same
    // values in the same order.
    QVariantList bareParams;
};

// Runs the hand-written statements and then the window's road in each round, so both sides meet
// the same state of the machine. False means a failed query or row counts that differ, and it ends
// the bench.
bool timeCase(Connection& c, DataGrid& grid, const Case& k) {
    QList<QList<double>> bare(k.bareSql.size());
    QList<double> road;
    int bareRows = 0, roadRows = 0;
    for (int run = 0; run < kRuns; ++run) {
        QElapsedTimer t;
        for (qsizetype s = 0; s < k.bareSql.size(); ++s) {
            t.restart();
            const int rows = rawListRun(c, {k.bareSql[s], k.bareParams});
            bare[s] << benchMs(t);
            // The first statement of a round sets the count and the later ones must match it. Only
            // the number of rows is compared here, not their values.
            if (s > 0 && rows != bareRows) {
                std::fprintf(stderr, "%s: the floor's statements give %d and %d rows\n", k.title, bareRows, rows);
                return false;
            }
            bareRows = rows;
        }
        // The clock starts before the SQL text is built and stops after the columns are fitted, so
        // the road's time covers both ends. The recordset is new in each round.
        t.restart();
        const BoundQuery q = buildDuesStatisticsQuery(k.request, c.dialect());
        Recordset rs;
        if (!DuesStatisticsStore(c).run(q, rs)) {
            std::fprintf(stderr, "%s: %s\n", k.title, qPrintable(c.lastError()));
            return false;
        }
        rs.moveFirst();
        FillGridFromRecordset(grid,
                              {QStringLiteral("缴费合计"), QStringLiteral("实收金额"), QStringLiteral("笔数"),
                               QStringLiteral("发生总额")},
                              rs, false);
        FitGridColumns(grid);
        road << benchMs(t);
        roadRows = rs.recordCount();
    }
    if (bareRows != roadRows) {
        std::fprintf(stderr, "%s: bare %d rows, window %d rows\n", k.title, bareRows, roadRows);
        return false;
    }
    // Takes the median of each statement first and then the smallest median, so one lucky run
    // can't set the floor. The list must hold at least one statement.
    double b = benchMedian(bare.first());
    for (const QList<double>& one : bare) b = qMin(b, benchMedian(one));
    const double r = benchMedian(road);
    std::printf("%s (%d rows)\n", k.title, roadRows);
    std::printf("  C interface, fastest statement:   %8.1f ms\n", b);
    std::printf("  window: builder, run, grid fill:  %8.1f ms  (%.2fx bare)\n", r, r / b);
    return true;
}

int run(const char* engine) {
    test::TestProgramFolder folder;
    Connection c;
    if (!openBenchDatabase(folder, c)) return 1;
    QElapsedTimer seedTime;
    seedTime.start();
    if (!seed(c) || !benchAnalyze(c)) return 1;
    std::printf("bench_duesstats, %s: %d members, %d detail rows, %d managers seeded in %.0f ms, %d runs\n", engine,
                kMembers, kMembers * kMonths, kManagers, seedTime.nsecsElapsed() / 1e6, kRuns);

    // Shown and painted through the event loop before any timing, so the first case doesn't pay
    // for the window's first display. The cases reuse this one grid.
    DataGrid grid;
    grid.resize(1200, 700);
    grid.show();
    QApplication::processEvents();

    DuesStatisticsRequest summary;
    summary.tab = DuesStatisticsTab::Summary;
    summary.operatorName = QStringLiteral("admin");
    summary.angle = QStringLiteral("缴费年月");
    summary.year = QStringLiteral("2016年");
    // Copies of the summary request keep its year and angle; each changes only what its case
    // needs, and perMember stays with admin.
    DuesStatisticsRequest managed = summary;
    managed.operatorName = manager(17);
    DuesStatisticsRequest perMember = summary;
    perMember.tab = DuesStatisticsTab::PerMember;
    perMember.condition = QStringLiteral("2016年3月");

    const QString bareSummary = QStringLiteral(
        "SELECT \"缴费年月\", COUNT(\"明细编号\"), SUM(\"实缴金额\") FROM \"收费明细表\" WHERE \"年度\" = ? "
        "GROUP BY \"缴费年月\"");
    const QString bareManaged = QStringLiteral(
        "SELECT p.\"缴费年月\", COUNT(p.\"明细编号\"), SUM(p.\"实缴金额\") FROM \"收费明细表\" p JOIN \"会员信息表\" m "
        "ON m.\"会员编号\" = p.\"人员编号\" WHERE m.\"管理人\" = ? AND p.\"年度\" = ? GROUP BY p.\"缴费年月\"");
    // The year and month tests sit in the ON clause. In the WHERE clause they would drop members
    // without a payment that month, who must stay as rows with a null sum.
    const QString barePerMember = QStringLiteral(
        "SELECT m.\"会员编号\", m.\"姓名\", m.\"性别\", m.\"出生日期\", m.\"入会时间\", m.\"月固定收入\", "
        "m.\"每月应缴会费\", SUM(p.\"实缴金额\") FROM \"会员信息表\" m LEFT JOIN \"收费明细表\" p ON "
        "p.\"人员编号\" = m.\"会员编号\" AND p.\"年度\" = ? AND p.\"缴费年月\" = ? WHERE m.\"在册状态\" = '在册' "
        "GROUP BY m.\"会员编号\", m.\"姓名\", m.\"性别\", m.\"出生日期\", m.\"入会时间\", m.\"月固定收入\", "
        "m.\"每月应缴会费\"");
    // Gives the same rows without a join or grouping, one sum looked up per member. Its
    // placeholders keep the order year, then month, to share the parameters with the join.
    const QString barePerMemberSum = QStringLiteral(
        "SELECT m.\"会员编号\", m.\"姓名\", m.\"性别\", m.\"出生日期\", m.\"入会时间\", m.\"月固定收入\", "
        "m.\"每月应缴会费\", (SELECT SUM(p.\"实缴金额\") FROM \"收费明细表\" p WHERE p.\"人员编号\" = m.\"会员编号\" "
        "AND p.\"年度\" = ? AND p.\"缴费年月\" = ?) FROM \"会员信息表\" m WHERE m.\"在册状态\" = '在册'");
    // Parameters follow the question marks in the text: the managed statement names the manager
    // before the year.
    const QList<Case> cases{
        {"summary by 缴费年月, admin", summary, {bareSummary}, {summary.year}},
        {"summary by 缴费年月, one manager", managed, {bareManaged}, {managed.operatorName, summary.year}},
        {"per member, 缴费年月 2016年3月, admin",
         perMember,
         {barePerMember, barePerMemberSum},
         {summary.year, perMember.condition}},
    };
    for (const Case& k : cases)
        if (!timeCase(c, grid, k)) return 1;
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    return benchWidgetsMain(argc, argv, run, QDateTime(QDate(2016, 6, 1), QTime(9, 0)));
}
