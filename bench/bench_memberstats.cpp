// Times the member statistics on 50,000 members over 300 organisations three levels deep, in a
// fresh database on each engine: the chart's counts by 民族 and by 年龄段 (statement builder, query,
// grid fill, chart fill) and the table per organisation with 性别, 政治面貌 and 民族 ticked (the
// store's grouped read and table, grid fill), each beside the best aggregate statements written by
// hand, stepped through the engine's C interface (sqlite3, libpq), every value read once: the
// floor. Prints medians and ratios.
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
#include "platform/Clock.h"
#include "platform/Connection.h"
#include "platform/Recordset.h"
#include "platform/ui/ChartPanel.h"
#include "platform/ui/DataGrid.h"
#include "services/GridFill.h"
#include "statistics/MemberStatistics.h"
#include "statistics/OrganisationStatisticsStore.h"
#include "support/TestSupport.h"

using namespace lumetra;

namespace {

const int kMembers = benchScaled(50000);
constexpr int kTop = 10, kSecond = 40, kThird = 250;  // 300 organisations
constexpr int kRuns = 7;

// The tree (ten top nodes, four children each, the third level spread over the second) and the
// members, each in one node's path at any level.
bool seed(Connection& c) {
    TransactionGuard tx(c);
    QSqlQuery o(c.database()), m(c.database());
    if (!tx.active() || !c.execute(QStringLiteral("DELETE FROM \"组织机构信息表\"")).ok ||
        !benchPrepared(o,
                       QStringLiteral("INSERT INTO \"组织机构信息表\" (\"本ID\", \"父ID\", \"机构名称\", \"TreeCode\") "
                                      "VALUES (?, ?, ?, ?)")) ||
        !benchPrepared(
            m, QStringLiteral("INSERT INTO \"会员信息表\" (\"会员编号\", \"姓名\", \"性别\", \"民族\", "
                              "\"政治面貌\", \"出生日期\", \"所属工会\", \"在册状态\") VALUES (?, ?, ?, ?, ?, ?, "
                              "?, ?)")))
        return false;
    QStringList paths, codes, names;
    QList<int> parents;
    for (int i = 0; i < kTop + kSecond + kThird; ++i) {
        const int id = i + 1;
        int parent = 0;
        if (i >= kTop + kSecond)
            parent = kTop + 1 + (i - kTop - kSecond) % kSecond;
        else if (i >= kTop)
            parent = 1 + (i - kTop) % kTop;
        const QString name = QStringLiteral("工会%1").arg(id);
        const QString path = parent ? paths[parent - 1] + name : name;
        const QString code = (parent ? codes[parent - 1] : QStringLiteral("0")) + QStringLiteral(">%1").arg(id);
        paths << path;
        codes << code;
        if (!benchExec(o, c, {id, parent, name, code})) return false;
    }
    static const QStringList nations{"汉族", "汉族", "汉族", "汉族", "回族", "满族", "壮族", "蒙古族", "苗族"};
    static const QStringList politics{"群众", "党员", "团员", "其他"};
    for (int i = 1; i <= kMembers; ++i) {
        const QVariant birth =
            i % 97 == 0 ? QVariant() : QVariant(QDateTime(QDate(1950, 1, 1).addDays(i * 7 % 20000), QTime(0, 0)));
        if (!benchExec(m, c,
                       {QStringLiteral("HY%1").arg(i, 6, 10, QLatin1Char('0')), QStringLiteral("会员%1").arg(i),
                        i % 2 ? QStringLiteral("男") : QStringLiteral("女"), nations[i % nations.size()],
                        politics[i % politics.size()], birth, paths[i % paths.size()],
                        i % 10 ? QStringLiteral("在册") : QStringLiteral("转出")}))
            return false;
    }
    return tx.commit();
}

// The statements in turn through the engine's C interface; the rows of the last, or -1 when one
// fails.
int bareRun(Connection& c, const QStringList& statements) {
    int rows = -1;
    for (const QString& sql : statements)
        if ((rows = rawListRun(c, {sql, {}})) < 0) return -1;
    return rows;
}

void report(const char* title, int rows, const QList<double>& bare, const QList<double>& road) {
    const double b = benchMedian(bare), r = benchMedian(road);
    std::printf("%s (%d rows)\n", title, rows);
    std::printf("  C interface, best statements:     %8.1f ms\n", b);
    std::printf("  window's road (median):           %8.1f ms  (%.2fx bare)\n", r, r / b);
}

bool timeChart(Connection& c, DataGrid& grid, ChartPanel& panel, const char* title, const QString& grouping,
               const QString& bareSql, const QVariantList& bareParams) {
    AttributeStatisticsRequest request;
    request.grouping = grouping;
    request.organisationFilter = QStringLiteral("所有机构");
    request.today = Clock::today();
    QList<double> bare, road;
    int bareRows = 0, rows = 0;
    for (int run = 0; run < kRuns; ++run) {
        QElapsedTimer t;
        t.start();
        bareRows = rawListRun(c, {bareSql, bareParams});
        bare << benchMs(t);
        t.restart();
        const BoundQuery q = buildAttributeStatisticsQuery(request, c.dialect());
        Recordset rs;
        if (!c.query(rs, q.sql, q.params)) {
            std::fprintf(stderr, "%s: %s\n", title, qPrintable(c.lastError()));
            return false;
        }
        FillGridFromRecordset(grid, {QStringLiteral("人数")}, rs, false);
        QList<QPair<QString, double>> items;
        qint64 largest = 0;
        for (rs.moveFirst(); !rs.eof(); rs.moveNext()) {
            items << qMakePair(Recordset::valueText(rs.value(0)), rs.value(1).toDouble());
            largest = qMax(largest, rs.value(1).toLongLong());
        }
        ChartSettings settings;
        settings.title = grouping + QStringLiteral("饼状图");
        settings.axisMaximum = memberAxisMaximum(largest);
        panel.showChart(ChartKind::Pie, settings, items);
        road << benchMs(t);
        rows = rs.recordCount();
    }
    if (bareRows != rows) {
        std::fprintf(stderr, "%s: bare %d rows, window %d rows\n", title, bareRows, rows);
        return false;
    }
    report(title, rows, bare, road);
    return true;
}

bool timeTable(Connection& c, DataGrid& grid) {
    // The tree, then one grouped scan for the total and the three attributes; on the embedded file
    // grouped without the index on 所属工会, which would visit the rows in its order.
    const QString plus = c.engine() == Engine::Embedded ? QStringLiteral("+") : QString();
    const QStringList bareSql{
        QStringLiteral(
            "SELECT \"本ID\", \"父ID\", \"机构名称\", \"TreeCode\" FROM \"组织机构信息表\" ORDER BY \"TreeCode\""),
        QStringLiteral("SELECT \"所属工会\", \"性别\", \"政治面貌\", \"民族\", COUNT(\"会员编号\") FROM \"会员信息表\" "
                       "GROUP BY %1\"所属工会\", %1\"性别\", %1\"政治面貌\", %1\"民族\"")
            .arg(plus)};
    OrganisationStatisticsRequest request;
    request.attributes = {QStringLiteral("性别"), QStringLiteral("政治面貌"), QStringLiteral("民族")};
    QList<double> bare, road;
    int rows = 0, columns = 0;
    for (int run = 0; run < kRuns; ++run) {
        QElapsedTimer t;
        t.start();
        if (bareRun(c, bareSql) < 0) return false;
        bare << benchMs(t);
        t.restart();
        Recordset table;
        if (!OrganisationStatisticsStore(c).build(request, table)) {
            std::fprintf(stderr, "table: %s\n", qPrintable(c.lastError()));
            return false;
        }
        table.moveFirst();
        FillGridFromRecordset(grid, {}, table, false);
        road << benchMs(t);
        rows = table.recordCount();
        columns = table.fieldCount();
    }
    if (rows != kTop + kSecond + kThird) {
        std::fprintf(stderr, "table: %d rows\n", rows);
        return false;
    }
    std::printf("(table: %d columns)\n", columns);
    report("table per organisation, 性别 政治面貌 民族 ticked", rows, bare, road);
    return true;
}

int run(const char* engine) {
    test::TestProgramFolder folder;
    Connection c;
    if (!openBenchDatabase(folder, c)) return 1;
    QElapsedTimer seedTime;
    seedTime.start();
    if (!seed(c) || !benchAnalyze(c)) return 1;
    std::printf("bench_memberstats, %s: %d members over %d organisations seeded in %.0f ms, %d runs\n", engine,
                kMembers, kTop + kSecond + kThird, seedTime.nsecsElapsed() / 1e6, kRuns);

    DataGrid grid;
    grid.resize(1200, 700);
    grid.show();
    ChartPanel panel;
    panel.resize(800, 600);
    panel.show();
    QApplication::processEvents();

    const QString byNation =
        QStringLiteral("SELECT \"民族\", COUNT(*) FROM \"会员信息表\" WHERE \"会员ID\" > 0 GROUP BY \"民族\"");
    // The birth year as a number: the stored text's first four characters on the file, the date's year on the server.
    const QString year = c.engine() == Engine::Server
                             ? QStringLiteral("CAST(EXTRACT(YEAR FROM \"出生日期\") AS INTEGER)")
                             : QStringLiteral("CAST(substr(\"出生日期\", 1, 4) AS INTEGER)");
    const QString byAge =
        QStringLiteral(
            "SELECT CASE WHEN b IS NULL OR y < 1900 OR y > 2016 THEN '无出生日期' WHEN 2016 - y < 30 THEN '30 岁以下' "
            "WHEN 2016 - y < 40 THEN '30-40岁' WHEN 2016 - y < 50 THEN '40-50岁' WHEN 2016 - y <= 60 THEN '50-60岁' "
            "ELSE '60岁以上' END, COUNT(*) FROM (SELECT \"出生日期\" AS b, %1 AS y FROM \"会员信息表\" WHERE "
            "\"会员ID\" > 0) AS m GROUP BY 1")
            .arg(year);
    if (!timeChart(c, grid, panel, "chart by 民族", QStringLiteral("民族"), byNation, {}) ||
        !timeChart(c, grid, panel, "chart by 年龄段", QStringLiteral("年龄段"), byAge, {}) || !timeTable(c, grid))
        return 1;
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    return benchWidgetsMain(argc, argv, run, QDateTime(QDate(2016, 6, 1), QTime(9, 0)));
}
