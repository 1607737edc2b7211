// Times the hub's member-list load on 50,000 members in a fresh database: the statement, the
// query into a recordset and the grid fill (the first screen drawn), beside the same statement
// through the engine's C interface and bare through QSqlQuery; a full scroll of the grid; the
// memory a recordset of every member holds and the process's peak. The embedded file, then the
// server (the private server of scripts/pg-test-server).
// Prints medians and the ratios.
#include <malloc.h>
#include <sys/resource.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <cstdio>
#include <functional>

#include "BenchListLoad.h"
#include "BenchScale.h"
#include "BenchSql.h"
#include "BenchWriter.h"
#include "members/MemberListQuery.h"
#include "platform/Connection.h"
#include "platform/DateText.h"
#include "platform/Recordset.h"
#include "platform/ui/ChineseForms.h"
#include "platform/ui/DataGrid.h"
#include "services/GridFill.h"
#include "support/TestSupport.h"

using namespace lumetra;

namespace {

const int kMembers = benchScaled(50000);
constexpr int kRuns = 7;

const QStringList kSeedColumns = {"会员编号", "姓名",     "性别",     "民族",         "籍贯",     "政治面貌",
                                  "健康状况", "最后学历", "教育类别", "参加工作时间", "工会职务", "行政职务",
                                  "党内职务", "所属工会", "出生日期", "入会时间",     "当前身份", "会员类别",
                                  "在册状态", "删除状态", "管理人",   "工作单位"};

bool seed(Connection& c) {
    QStringList quoted, marks;
    for (const QString& col : kSeedColumns) {
        quoted << SqlDialect::quote(col);
        marks << QStringLiteral("?");
    }
    TransactionGuard tx(c);
    QSqlQuery q(c.database());
    if (!tx.active() ||
        !q.prepare(
            QStringLiteral("INSERT INTO \"会员信息表\" (%1) VALUES (%2)").arg(quoted.join(','), marks.join(',')))) {
        std::fprintf(stderr, "prepare: %s\n", qPrintable(q.lastError().text()));
        return false;
    }
    const QStringList branches = {"总工会机关工会", "总工会机关工会一分会", "总工会教育工会", "总工会卫生工会",
                                  "区总工会机关工会"};
    const QStringList states = {"在册", "在册", "在册", "在册", "在册", "在册", "在册", "转出", "亡故"};
    const QStringList categories = {"女职工", "青年女职工", "劳模", "女职工\\劳模", ""};
    for (int i = 1; i <= kMembers; ++i) {
        const QVariantList v = {
            QStringLiteral("HY%1").arg(i, 6, 10, QLatin1Char('0')),
            QStringLiteral("会员%1").arg(i),
            i % 2 ? QStringLiteral("男") : QStringLiteral("女"),
            QStringLiteral("汉族"),
            QStringLiteral("籍贯%1").arg(i % 30),
            QStringLiteral("群众"),
            QStringLiteral("健康"),
            QStringLiteral("本科"),
            QStringLiteral("全日制"),
            QDateTime(QDate(1990, 1, 1).addDays(i * 7 % 12000), QTime(0, 0)),
            i % 10 ? QString(QLatin1String("")) : QStringLiteral("委员"),
            QStringLiteral("科员"),
            QString(QLatin1String("")),
            branches[i % branches.size()],
            // Birth dates spread over some 20,000 days, as a real register's are.
            i % 50 ? QDateTime(QDate(1960, 1, 1).addDays(i % 20000), QTime(0, 0))
                   : QDateTime(QDate(1899, 12, 30), QTime(0, 0)),
            QDateTime(QDate(2000 + i % 24, 1 + i % 12, 1 + i % 28), QTime(0, 0)),
            QStringLiteral("S0%1").arg(1 + i % 9),
            categories[i % categories.size()],
            states[i % states.size()],
            i % 100 ? QString(QLatin1String("")) : QStringLiteral("已删除"),
            QStringLiteral("admin"),
            QStringLiteral("单位%1").arg(i % 200),
        };
        for (int k = 0; k < v.size(); ++k) q.bindValue(k, c.bindable(v[k]));
        if (!q.exec()) {
            std::fprintf(stderr, "insert: %s\n", qPrintable(q.lastError().text()));
            return false;
        }
    }
    return tx.commit();
}

// The grid fill and the first screen's drawing of each load, apart.
struct FirstScreen {
    QList<double> fill, paint;
};

// The grid filled as the hub fills it (with the list's widths) and its first screen drawn.
bool time(Connection& c, DataGrid& grid, const MemberListFilter& filter, ListLoadTiming& out, FirstScreen& parts) {
    return timeListLoad(
        c, kRuns, [&] { return buildMemberListQuery(filter, c.dialect(), QDate(2024, 6, 1)); },
        QStringLiteral("会员信息表"),
        [&grid, &parts](Recordset& rs, int rows) {
            QElapsedTimer t;
            t.start();
            FillGridFromRecordset(grid, {}, rs, true, GridTotals::Cents, ApplyListColumnWidths);
            parts.fill << benchMs(t);
            t.restart();
            grid.repaint();
            parts.paint << benchMs(t);
            return grid.rowCount() == rows + 1;
        },
        out);
}

void printFirstScreen(const FirstScreen& parts) {
    std::printf("  of that, grid fill / first paint: %8.1f / %.1f ms (medians)\n", benchMedian(parts.fill),
                benchMedian(parts.paint));
}

// The grid scrolled from top to bottom a page at a time, each page drawn; the median of three.
double fullScroll(DataGrid& grid) {
    QList<double> runs;
    const int rows = grid.rowCount() - 1;
    const int page = std::max(1, grid.viewport()->height() / std::max(1, grid.rowHeight(0)));
    for (int run = 0; run < 3; ++run) {
        QElapsedTimer t;
        t.start();
        for (int r = 0; r < rows; r += page) {
            grid.scrollTo(grid.model()->index(std::min(r + page - 1, rows - 1), 2));
            grid.repaint();
        }
        runs << t.nsecsElapsed() / 1e6;
        grid.scrollToTop();
    }
    return benchMedian(runs);
}

// The list statement without its conditions: its fields over every member, in member order.
BoundQuery everyMember(const BoundQuery& list) {
    BoundQuery q;
    q.sql = list.sql.left(list.sql.indexOf(QStringLiteral(" WHERE "))) + QStringLiteral(" ORDER BY 1");
    q.params = list.params.mid(0, q.sql.count(QLatin1Char('?')));
    return q;
}

long peakMemoryKiB() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

// Bytes the heap has handed out and not had back, mapped blocks included (the allocator's own
// count: free room it keeps and pages it has not returned are not in it).
double heapInUseMB() {
    const struct mallinfo2 m = mallinfo2();
    return static_cast<double>(m.uordblks + m.hblkhd) / (1024.0 * 1024.0);
}

int run(const char* engine) {
    qputenv("LUMETRA_TEST_ENGINE", engine);
    test::TestProgramFolder folder;
    Connection c;
    if (!openBenchDatabase(folder, c)) return 1;
    QElapsedTimer seedTime;
    seedTime.start();
    if (!seed(c)) return 1;
    if (c.engine() == Engine::Server) c.execute(QStringLiteral("VACUUM ANALYZE"));
    std::printf("bench_memberlist, %s: %d members seeded in %.0f ms (one transaction, prepared insert), %d runs\n",
                engine, kMembers, seedTime.nsecsElapsed() / 1e6, kRuns);

    DataGrid grid;
    grid.resize(1200, 700);
    grid.show();
    QApplication::processEvents();

    // Admin on tab 0: every registered member, default columns and 年龄, 管理人 last.
    MemberListFilter admin;
    admin.columns = hubColumnsFromSetting(defaultHubColumns().join(',') + QStringLiteral(",年龄"));
    admin.scope.all = true;
    admin.organisationFilter = QStringLiteral("所有机构");
    admin.sortDirection = QStringLiteral("ASC");

    // A branch operator on a category tab with a keyword, sorted by birth date descending.
    MemberListFilter branch = admin;
    branch.scope = MemberScope{false, {QStringLiteral("总工会机关工会"), QStringLiteral("总工会机关工会一分会")}};
    branch.tabIndex = 1;
    branch.tabCaption = QStringLiteral("女职工");
    branch.byIdentity = false;
    branch.keywords << KeywordCondition{QStringLiteral("工作单位"), true, QStringLiteral("单位1")};
    branch.sortColumn = QStringLiteral("出生日期");
    branch.sortDirection = QStringLiteral("DESC");

    ListLoadTiming a, b;
    FirstScreen aParts, bParts;
    if (!time(c, grid, admin, a, aParts) || !time(c, grid, branch, b, bParts)) return 1;
    printListLoadTiming("admin, all registered, 16 fields", a);
    printFirstScreen(aParts);
    printListLoadTiming("branch operator, category tab, keyword", b);
    printFirstScreen(bParts);

    // The same loads while a second workstation saves payments and records for members the
    // lists show.
    if (benchWriterMode()) {
        QStringList written;
        for (int i = 1; i <= 200; ++i)
            written << QStringLiteral("HY%1").arg(i * (kMembers / 200), 6, 10, QLatin1Char('0'));
        BenchSecondWriter writer;
        ListLoadTiming aw, bw;
        FirstScreen awParts, bwParts;
        if (!writer.start(c, written) || !time(c, grid, admin, aw, awParts) || !time(c, grid, branch, bw, bwParts))
            return 1;
        if (!writer.stop()) return 1;
        std::printf("with a second writer:\n");
        printWriterRatio("admin, C interface", benchMedian(a.raw), benchMedian(aw.raw));
        printWriterRatio("admin, query + grid fill", benchMedian(a.load), benchMedian(aw.load));
        printWriterRatio("branch, C interface", benchMedian(b.raw), benchMedian(bw.raw));
        printWriterRatio("branch, query + grid fill", benchMedian(b.load), benchMedian(bw.load));
    }

    // Every member with the admin view's fields, left in the grid: the memory one 50,000-row
    // recordset and its grid hold, its full scroll, and what the process peaked at.
    grid.setContents({}, {});
    const double before = heapInUseMB();
    const BoundQuery q = everyMember(buildMemberListQuery(admin, c.dialect(), QDate(2024, 6, 1)));
    Recordset rs;
    if (!c.query(rs, q.sql, q.params, QStringLiteral("会员信息表")) || rs.recordCount() != kMembers) return 1;
    const double read = heapInUseMB();
    FillGridFromRecordset(grid, {}, rs, true);
    grid.repaint();
    std::printf("  a %d x %d recordset holds %.1f MB of rows (its cells, texts and shared values)\n", rs.recordCount(),
                rs.fieldCount(), rs.storageBytes() / (1024.0 * 1024.0));
    std::printf("  heap in use grew %.1f MB with the read, %.1f MB with the grid too (%.1f MB before)\n", read - before,
                heapInUseMB() - before, before);
    // The full scroll draws every page three times: at a larger scale it would take most of the run.
    if (benchScale() == 1) {
        const int page = std::max(1, grid.viewport()->height() / std::max(1, grid.rowHeight(0)));
        const double scroll = fullScroll(grid);
        std::printf("  full scroll, %d pages of %d rows each drawn (median of 3): %.0f ms, %.1f ms a page\n",
                    (rs.recordCount() + page - 1) / page, page, scroll,
                    scroll / ((rs.recordCount() + page - 1) / page));
    }
    std::printf("  process peak memory %.1f MB\n", peakMemoryKiB() / 1024.0);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    pinLocalTimeZone();  // as the program does
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    UseSimplifiedChineseForms();  // as the program does
    return benchOnBothEngines(run);
}
