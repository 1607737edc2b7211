// Times the member statistics on 50,000 members over 300 organisations three levels deep, in a
// fresh database on each engine: the chart's counts by 民族 and by 年龄段 (statement builder, query,
// grid fill, chart fill) and the table per organisation with 性别, 政治面貌 and 民族 ticked and
// with every attribute ticked (the store's read and table, grid fill), each beside the best
// statements written by hand, stepped through the engine's C interface (sqlite3, libpq), every
// value read once: for the table the conditional counts per organisation and the plain scan
// counted in code, the faster the floor. Prints medians and ratios.
#include <QApplication>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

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
// The node numbers in seed() and the row check in timeTable() are both worked out from these
// three.
constexpr int kTop = 10, kSecond = 40, kThird = 250;  // 300 organisations
constexpr int kRuns = 7;

// The tree (ten top nodes, four children each, the third level spread over the second) and the
// members, each in one node's path at any level.
bool seed(Connection& c) {
    TransactionGuard tx(c);
    QSqlQuery o(c.database()), m(c.database());
    // The organisation table is emptied first, so the seeded nodes are the only ones and
    // timeTable() can expect exactly 300 rows.
    if (!tx.active() || !c.execute(QStringLiteral("DELETE FROM \"组织机构信息表\"")).ok ||
        !benchPrepared(o,
                       QStringLiteral("INSERT INTO \"组织机构信息表\" (\"本ID\", \"父ID\", \"机构名称\", \"TreeCode\") "
                                      "VALUES (?, ?, ?, ?)")) ||
        !benchPrepared(
            m, QStringLiteral("INSERT INTO \"会员信息表\" (\"会员编号\", \"姓名\", \"性别\", \"民族\", "
                              "\"政治面貌\", \"出生日期\", \"所属工会\", \"在册状态\", \"当前身份\", \"会员类别\", "
                              "\"最后学历\", \"最后学位\", \"毕业专业\", \"教育类别\", \"是否职工代表\", \"工会职务\", "
                              "\"删除状态\") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")))
        return false;
    QStringList paths, codes, names;
    QList<int> parents;
    // Parents come before their children, so a parent's path and code are already in the lists at
    // parent - 1.
    for (int i = 0; i < kTop + kSecond + kThird; ++i) {
        const int id = i + 1;
        int parent = 0;
        // Third-level nodes go round the second level: i = 50 gets parent 11, i = 89 gets 50, and
        // i = 90 gets 11 again. As 250 is not a multiple of 40, ten second-level nodes have seven
        // children and the other thirty have six.
        if (i >= kTop + kSecond)
            parent = kTop + 1 + (i - kTop - kSecond) % kSecond;
        else if (i >= kTop)
            parent = 1 + (i - kTop) % kTop;
        const QString name = QStringLiteral("工会%1").arg(id);
        // A path is the names from the top joined with no separator, and is what a member's 所属工会
        // holds; the code joins the ids. Node 51, under 11, under 1, has the path 工会1工会11工会51 and
        // the code 0>1>11>51.
        const QString path = parent ? paths[parent - 1] + name : name;
        const QString code = (parent ? codes[parent - 1] : QStringLiteral("0")) + QStringLiteral(">%1").arg(id);
        paths << path;
        codes << code;
        if (!benchExec(o, c, {id, parent, name, code})) return false;
    }
    // The repeated 汉族 is a weight: four members in nine get it. The list has six different values,
    // each a column of the table.
    static const QStringList nations{"汉族", "汉族", "汉族", "汉族", "回族", "满族", "壮族", "蒙古族", "苗族"};
    static const QStringList politics{"群众", "党员", "团员", "其他"};
    static const QStringList categories{"普通会员", "劳动模范", "困难职工\\女职工", "青年职工", "", "女职工\\青年职工"};
    static const QStringList schooling{"小学", "初中", "高中", "中专", "大专", "本科", "研究生"};
    static const QStringList degrees{"无", "学士", "硕士", "博士"};
    static const QStringList kinds{"全日制", "在职", "函授", "自考"};
    static const QStringList posts{"", "", "", "主席", "委员"};
    for (int i = 1; i <= kMembers; ++i) {
        // Every 97th member has no birth date, which fills the 无出生日期 band. The others fall from
        // 1950 into October 2004, so against 2016 every age band is reached.
        const QVariant birth =
            i % 97 == 0 ? QVariant() : QVariant(QDateTime(QDate(1950, 1, 1).addDays(i * 7 % 20000), QTime(0, 0)));
        // The divisors differ so that the attributes do not all change together. Every 20th member
        // is in the recycle bin; the others have a null 删除状态, which is why the statements test IS
        // NULL as well. As 300 is a multiple of 20, the 15 nodes at list positions 0, 20, up to
        // 280 have only recycled members of their own, yet the table must still show them.
        if (!benchExec(m, c,
                       {QStringLiteral("HY%1").arg(i, 6, 10, QLatin1Char('0')), QStringLiteral("会员%1").arg(i),
                        i % 2 ? QStringLiteral("男") : QStringLiteral("女"), nations[i % nations.size()],
                        politics[i % politics.size()], birth, paths[i % paths.size()],
                        i % 10 ? QStringLiteral("在册") : QStringLiteral("转出"),
                        QStringLiteral("S%1").arg(1 + i % 9, 2, 10, QLatin1Char('0')),
                        categories[i % categories.size()], schooling[i / 3 % schooling.size()],
                        degrees[i / 5 % degrees.size()], QStringLiteral("专业%1").arg(i / 7 % 27),
                        kinds[i / 11 % kinds.size()], i % 13 ? QStringLiteral("否") : QStringLiteral("是"),
                        posts[i / 2 % posts.size()], i % 20 ? QVariant() : QVariant(QStringLiteral("已删除"))}))
            return false;
    }
    return tx.commit();
}

// The statements in turn through the engine's C interface; the rows of the last, or -1 when one
// fails.
int bareRun(Connection& c, const QStringList& statements) {
    // Each statement overwrites the count. The caller only looks at its sign, so the rows of the
    // earlier statements are not lost information.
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

// Times the hand-written statement and the window's road in turn within each run, so that a change
// in the machine's load touches both. The road runs from building the statement to the filled
// chart.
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
        // A failure here gives -1, which the comparison after the loop turns into an error.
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
        // Goes back to the first record after the grid fill. Column 0 is the group and column 1
        // its count; the largest count sets the chart's axis.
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
    // Only the number of groups is compared: it shows that both statements split the members into
    // as many groups, not that the counts agree.
    if (bareRows != rows) {
        std::fprintf(stderr, "%s: bare %d rows, window %d rows\n", title, bareRows, rows);
        return false;
    }
    report(title, rows, bare, road);
    return true;
}

// The member column an attribute of the table counts.
QString memberColumnOf(const QString& attribute) {
    // Two attributes go by another name than their column; the rest are column names already.
    if (attribute == QStringLiteral("职工代表")) return QStringLiteral("是否职工代表");
    if (attribute == QStringLiteral("工会干部")) return QStringLiteral("工会职务");
    return attribute;
}

// The hand-written statement that counts per 所属工会 with one conditional count per column of
// the ticked attributes: the first floor. On the server with `distinct`, the reads of the values
// without an option list that go with it; on the embedded file the values known beforehand (read
// here, untimed).
QString conditionalCounts(Connection& c, const QStringList& attributes, int& columns, QStringList& distinct) {
    const bool server = c.engine() == Engine::Server;
    // In SQLite a comparison is 1, 0 or null, so SUM counts the matches and passes over nulls.
    // PostgreSQL cannot sum booleans and gets COUNT with a FILTER instead.
    const auto count = [server](const QString& condition) {
        return server ? QStringLiteral("COUNT(*) FILTER (WHERE %1)").arg(condition)
                      : QStringLiteral("SUM(%1)").arg(condition);
    };
    const auto literal = [](const QString& v) { return QLatin1Char('\'') + v + QLatin1Char('\''); };
    QStringList counts{QStringLiteral("COUNT(*)")};
    // Walks the full attribute list and not the caller's, so the columns keep one order however
    // the attributes were ticked.
    for (const QString& attribute : organisationStatisticsAttributes()) {
        if (!attributes.contains(attribute)) continue;
        const QString column = SqlDialect::quote(memberColumnOf(attribute));
        if (attribute == QStringLiteral("性别")) {
            counts << count(column + QStringLiteral(" = '男'")) << count(column + QStringLiteral(" = '女'"));
        } else if (attribute == QStringLiteral("当前身份")) {
            // One column for each code in the option table, whether or not a member has it.
            for (const QString& code :
                 benchRowTexts(c, QStringLiteral("SELECT \"身份编号\" FROM \"会员身份选项表\""), {}))
                counts << count(column + QStringLiteral(" = ") + literal(code));
        } else if (attribute == QStringLiteral("会员类别")) {
            for (const QString& name : benchRowTexts(c, QStringLiteral("SELECT \"类别名称\" FROM \"会员类别表\""), {}))
                counts << count(QStringLiteral("%1('\\' || %2 || '\\', %3) > 0")
                                    .arg(server ? QStringLiteral("strpos") : QStringLiteral("instr"), column,
                                         literal(QStringLiteral("\\") + name + QStringLiteral("\\"))));
        } else if (attribute == QStringLiteral("职工代表")) {
            counts << count(column + QStringLiteral(" = '是'"));
        } else if (attribute == QStringLiteral("工会干部")) {
            counts << count(column + QStringLiteral(" <> ''"));
        } else {
            // Without an option list, the columns are the values found in the member table itself.
            // Nulls get no column.
            for (const QString& value : benchRowTexts(
                     c, QStringLiteral("SELECT DISTINCT %1 FROM \"会员信息表\" WHERE %1 <> ''").arg(column), {}))
                counts << count(column + QStringLiteral(" = ") + literal(value));
        }
    }
    // One more for 所属工会. With 性别, 政治面貌 and 民族 ticked that is 1 total + 2 + 4 + 6 = 13 counts and
    // 14 columns, which timeTable() compares with the store's table.
    columns = int(counts.size()) + 1;
    // On the server the values come with one read per column beside the count, as the program
    // reads them.
    distinct.clear();
    // Left empty on the embedded file. On the server, the attributes named here are skipped
    // because their columns come from fixed values or an option table and need no read of the
    // member table.
    for (const QString& attribute : attributes)
        if (server && attribute != QStringLiteral("性别") && attribute != QStringLiteral("当前身份") &&
            attribute != QStringLiteral("会员类别") && attribute != QStringLiteral("职工代表") &&
            attribute != QStringLiteral("工会干部"))
            distinct << QStringLiteral(
                            "SELECT DISTINCT %1 FROM \"会员信息表\" WHERE (\"删除状态\" IS NULL OR "
                            "\"删除状态\" <> '已删除') AND %1 <> ''")
                            .arg(SqlDialect::quote(attribute));
    // Groups only members outside the recycle bin, so a node without such members of its own has
    // no row here; the tree, read separately, supplies those nodes.
    return QStringLiteral(
               "SELECT \"所属工会\", %1 FROM \"会员信息表\" WHERE \"删除状态\" IS NULL OR \"删除状态\" <> "
               "'已删除' GROUP BY \"所属工会\"")
        .arg(counts.join(QStringLiteral(", ")));
}

// Counts a value's bytes under its index, looked up by a view of them.
struct ByteCounts {
    // is_transparent here, together with std::equal_to<>, lets find() take a string_view, so a
    // value seen before is looked up without building a std::string. The hash of a view equals
    // that of a string with the same bytes, which the lookup relies on.
    struct Hash {
        using is_transparent = void;
        size_t operator()(std::string_view v) const { return std::hash<std::string_view>{}(v); }
    };
    std::unordered_map<std::string, int, Hash, std::equal_to<>> index;
    // Numbers the values from 0 in the order they first appear, without gaps: 汉族, 回族, 汉族 give 0,
    // 1, 0. The numbers can therefore index a vector directly. The bytes are copied only when a
    // value is new, since the caller's view does not outlive the row.
    int of(std::string_view v) {
        if (const auto it = index.find(v); it != index.end()) return it->second;
        const int at = int(index.size());
        index.emplace(std::string(v), at);
        return at;
    }
};

// The second floor: the needed columns of every member outside the recycle bin in one plain
// statement through the C interface, counted in code per 所属工会 and value; the distinct values
// counted.
int scanCounted(Connection& c, const QStringList& attributes) {
    // 所属工会 must stay first: the counting below takes field 0 as the path.
    QStringList columns{QStringLiteral("\"所属工会\"")};
    for (const QString& attribute : organisationStatisticsAttributes())
        if (attributes.contains(attribute)) columns << SqlDialect::quote(memberColumnOf(attribute));
    const BoundQuery q{QStringLiteral("SELECT %1 FROM \"会员信息表\" WHERE \"删除状态\" IS NULL OR \"删除状态\" <> ?")
                           .arg(columns.join(QStringLiteral(", "))),
                       {QStringLiteral("已删除")}};
    const int fields = int(columns.size());
    QList<ByteCounts> values(fields);
    std::vector<std::vector<std::vector<qint64>>> counts;  // path, field, value
    // Reads a field from whichever engine is in use: st is set for SQLite and null for the server.
    // The view points into the engine's own row, so it must be used before the next one is
    // fetched. A null becomes the single byte 1, which keeps it apart from empty text.
    const auto cell = [](sqlite3_stmt* st, const PGresult* res, int f) -> std::string_view {
        if (st) {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, f));
            // The length is asked for after the text, because sqlite3_column_text may convert the
            // value and so change its size.
            return text ? std::string_view(text, size_t(sqlite3_column_bytes(st, f))) : std::string_view("\x01", 1);
        }
        // PQgetvalue returns an empty string for a null, so the null has to be tested first.
        if (PQgetisnull(res, 0, f)) return std::string_view("\x01", 1);
        return std::string_view(PQgetvalue(res, 0, f), size_t(PQgetlength(res, 0, f)));
    };
    const int rows = rawRows(c, q, false, [&](sqlite3_stmt* st, const PGresult* res, int) {
        const size_t path = size_t(values[0].of(cell(st, res, 0)));
        // Path numbers have no gaps, so a new path adds just one entry, with an empty list for
        // each field.
        if (path >= counts.size()) counts.resize(path + 1, std::vector<std::vector<qint64>>(size_t(fields)));
        std::vector<std::vector<qint64>>& at = counts[path];
        for (int f = 0; f < fields; ++f) {
            // Field 0 has one slot, which ends up as the number of members directly in the path;
            // the path itself is already the outer index.
            const size_t v = f == 0 ? 0 : size_t(values[f].of(cell(st, res, f)));
            // A list grows only as far as the highest value met in this path: value 4 arriving at
            // a list of two makes it five long, the new slots zero. A list shorter than the
            // field's number of values means zeros for the rest.
            if (v >= at[size_t(f)].size()) at[size_t(f)].resize(v + 1, 0);
            ++at[size_t(f)][v];
        }
    });
    int distinct = 0;
    for (const ByteCounts& v : values) distinct += int(v.index.size());
    // The total includes the paths and the mark for nulls. timeTable() only tests whether it is
    // negative.
    return rows < 0 ? -1 : distinct;
}

// Measures three ways to the same table in each run: the conditional counts, the scan counted in
// code, and the store with its grid fill. Both floors include a read of the organisation tree,
// since members alone do not give the nodes.
bool timeTable(Connection& c, DataGrid& grid, const char* title, const QStringList& attributes) {
    const QString tree = QStringLiteral(
        "SELECT \"本ID\", \"父ID\", \"机构名称\", \"TreeCode\" FROM \"组织机构信息表\" ORDER BY \"TreeCode\"");
    int conditionalColumns = 0;
    QStringList distinct;
    // Called once before the loop, so the reads it makes to learn the columns are not timed. On
    // the server the distinct reads it hands back are timed, as part of the floor.
    const QString conditional = conditionalCounts(c, attributes, conditionalColumns, distinct);
    const QStringList conditionalFloor = QStringList{tree} + distinct + QStringList{conditional};
    OrganisationStatisticsRequest request;
    request.attributes = attributes;
    QList<double> bare, scanned, built, road;
    int rows = 0, columns = 0;
    for (int run = 0; run < kRuns; ++run) {
        QElapsedTimer t;
        t.start();
        if (bareRun(c, conditionalFloor) < 0) return false;
        bare << benchMs(t);
        t.restart();
        if (rawListRun(c, {tree, {}}) < 0 || scanCounted(c, attributes) < 0) return false;
        scanned << benchMs(t);
        t.restart();
        Recordset table;
        // A new store each run, so nothing kept in the object can help the next one.
        if (!OrganisationStatisticsStore(c).build(request, table)) {
            std::fprintf(stderr, "table: %s\n", qPrintable(c.lastError()));
            return false;
        }
        // The clock is not restarted here, so the road's time includes the table's; the difference
        // between the two is the grid fill.
        built << benchMs(t);
        table.moveFirst();
        FillGridFromRecordset(grid, {}, table, false);
        road << benchMs(t);
        rows = table.recordCount();
        columns = table.fieldCount();
    }
    // Checks the shape only: 300 rows, one per node, and as many columns as the conditional
    // statement has. A mismatch means the floor and the store are not doing the same work, so no
    // times are printed.
    if (rows != kTop + kSecond + kThird || columns != conditionalColumns) {
        std::fprintf(stderr, "table: %d rows, %d columns (the conditional statement %d)\n", rows, columns,
                     conditionalColumns);
        return false;
    }
    const double b = benchMedian(bare), s = benchMedian(scanned), r = benchMedian(road);
    std::printf("%s (%d rows, %d columns)\n", title, rows, columns);
    std::printf("  C interface, conditional counts:   %8.1f ms\n", b);
    std::printf("  C interface, plain scan counted:   %8.1f ms\n", s);
    // Compared with whichever floor is faster: at 80 ms and 50 ms, a road of 75 ms prints as
    // 1.50x.
    std::printf("  window's road (median):            %8.1f ms  (%.2fx the faster floor)\n", r, r / std::min(b, s));
    std::printf("  of that, the table built (median): %8.1f ms\n", benchMedian(built));
    return true;
}

int run(const char* engine) {
    test::TestProgramFolder folder;
    Connection c;
    if (!openBenchDatabase(folder, c)) return 1;
    QElapsedTimer seedTime;
    seedTime.start();
    // The time printed as seeding includes benchAnalyze, as the clock is read after both.
    if (!seed(c) || !benchAnalyze(c)) return 1;
    std::printf("bench_memberstats, %s: %d members over %d organisations seeded in %.0f ms, %d runs\n", engine,
                kMembers, kTop + kSecond + kThird, seedTime.nsecsElapsed() / 1e6, kRuns);

    DataGrid grid;
    grid.resize(1200, 700);
    grid.show();
    ChartPanel panel;
    panel.resize(800, 600);
    panel.show();
    // Lets the widgets finish showing before the first run, so that this is not charged to the
    // first chart.
    QApplication::processEvents();

    const QString byNation = QStringLiteral(
        "SELECT \"民族\", COUNT(*) FROM \"会员信息表\" WHERE \"会员ID\" > 0 AND (\"删除状态\" IS NULL OR "
        "\"删除状态\" <> '已删除') GROUP BY \"民族\"");
    // The birth year as a number: the stored text's first four characters on the file, the date's year on the server.
    const QString year = c.engine() == Engine::Server
                             ? QStringLiteral("CAST(EXTRACT(YEAR FROM \"出生日期\") AS INTEGER)")
                             : QStringLiteral("CAST(substr(\"出生日期\", 1, 4) AS INTEGER)");
    // Age is 2016 less the birth year, and the first matching case wins: 1987 gives 29 and 30 岁以下,
    // 1986 gives 30 and 30-40岁, 1956 gives 60 and still 50-60岁, 1955 gives 61 and 60岁以上. Years
    // outside 1900 to 2016 join the null dates in 无出生日期.
    const QString byAge =
        QStringLiteral(
            "SELECT CASE WHEN b IS NULL OR y < 1900 OR y > 2016 THEN '无出生日期' WHEN 2016 - y < 30 THEN '30 岁以下' "
            "WHEN 2016 - y < 40 THEN '30-40岁' WHEN 2016 - y < 50 THEN '40-50岁' WHEN 2016 - y <= 60 THEN '50-60岁' "
            "ELSE '60岁以上' END, COUNT(*) FROM (SELECT \"出生日期\" AS b, %1 AS y FROM \"会员信息表\" WHERE "
            "\"会员ID\" > 0 AND (\"删除状态\" IS NULL OR \"删除状态\" <> '已删除')) AS m GROUP BY 1")
            .arg(year);
    // The chain stops at the first failure, and a failing step returns before printing its
    // figures.
    if (!timeChart(c, grid, panel, "chart by 民族", QStringLiteral("民族"), byNation, {}) ||
        !timeChart(c, grid, panel, "chart by 年龄段", QStringLiteral("年龄段"), byAge, {}) ||
        !timeTable(c, grid, "table per organisation, 性别 政治面貌 民族 ticked",
                   {QStringLiteral("性别"), QStringLiteral("政治面貌"), QStringLiteral("民族")}) ||
        !timeTable(c, grid, "table per organisation, every attribute ticked", organisationStatisticsAttributes()))
        return 1;
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // The day given here lies in 2016, the year written into the age statement in run(). The two
    // must be changed together, or the chart's bands and the hand-written ones would be worked out
    // for different years.
    return benchWidgetsMain(argc, argv, run, QDateTime(QDate(2016, 6, 1), QTime(9, 0)));
}
