/*
 * Drives the member statistics window against a test database and checks what it counts, what its
 * charts are given and what they draw. A test fills the member table through seed(), builds a
 * window on that data, changes its choices by widget name and reads the outcome from the grid
 * through counts() or from the chart panel. The connection, the scripted prompter, the fixed clock
 * and the application context's organisation filter are shared by the whole run. initTestCase()
 * puts the first three in place once, while init() clears the recorded prompts and the filter
 * before a test function or data row starts.
 */
#include <QComboBox>
#include <QLineEdit>
#include <QTreeWidget>
#include <QtTest>

#include "core/ApplicationContext.h"
#include "members/MemberTable.h"
#include "platform/Clock.h"
#include "platform/ui/ChartPanel.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/Prompter.h"
#include "statistics/MemberStatisticsChartWindow.h"
#include "support/ChartText.h"
#include "support/ModalScript.h"
#include "support/SharedSession.h"
#include "support/TestSupport.h"

using namespace lumetra;
using namespace lumetra::test;

namespace {

// One row for seed(). The last three fields have defaults, so a test that leaves them off gets a
// member in state 在册 with empty 去向工会 and 删除状态.
struct Member {
    QString number;
    QString organisation;
    QString nation;
    QVariant birth;  // QDateTime, or invalid for NULL
    QString destination = {};
    QString state = QStringLiteral("在册");
    QString deleted = {};
};

}  // namespace

// The statistics chart through its window: groups, age bands, the keyword condition, the
// organisation choice and what the charts are given.
class MemberStatisticsChartTest : public QObject {
    Q_OBJECT
    DatabaseFixture db;
    ScriptedPrompter prompts;
    // What setPrompter() handed back in initTestCase(), kept so that cleanupTestCase() can put it
    // in force again.
    Prompter* previous = nullptr;

    // A failed statement is reported with its error and its SQL. QVERIFY2 returns from this helper
    // only, so the calling test runs on with the failure already recorded.
    void exec(const QString& sql, const QVariantList& params = {}) {
        const ExecResult r = db.connection->execute(sql, params);
        QVERIFY2(r.ok, qPrintable(r.error + QStringLiteral(" / ") + sql));
    }
    void seed(const QList<Member>& members) {
        // The table is emptied first, so members of an earlier test or data row cannot add to the
        // counts.
        exec(QStringLiteral("DELETE FROM \"会员信息表\""));
        for (const Member& m : members)
            exec(
                QStringLiteral(
                    "INSERT INTO \"会员信息表\" (\"会员编号\", \"姓名\", \"所属工会\", \"民族\", \"出生日期\", "
                    "\"去向工会\", \"在册状态\", \"删除状态\") VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                {m.number, m.number, m.organisation, m.nation,
                 m.birth.isValid() ? db.connection->bindable(m.birth) : QVariant(), m.destination, m.state, m.deleted});
    }
    // Group text -> 人数 of the grid, the totals row left out.
    static QMap<QString, int> counts(MemberStatisticsChartWindow& w) {
        // Without the grid the loop does not run and the map comes back empty, which no caller
        // here expects except a test of zero groups.
        auto* grid = w.findChild<DataGrid*>(QStringLiteral("高级表格1"));
        QMap<QString, int> out;
        // Row 0 holds the column titles, so reading starts at 1. The totals row is recognised by
        // 合计 in either of the first two columns.
        for (int r = 1; grid && r < grid->rowCount(); ++r)
            if (grid->text(r, 0) != QStringLiteral("合计") && grid->text(r, 1) != QStringLiteral("合计"))
                out.insert(grid->text(r, 1), grid->text(r, 2).toInt());
        return out;
    }
    // Selects an entry by its text as a user would, so the window's own reaction to the index
    // change is what gets tested. An unknown combo box or text fails by name instead of leaving
    // the old choice in force.
    static void choose(QWidget& w, const QString& combo, const QString& text) {
        auto* c = w.findChild<QComboBox*>(combo);
        QVERIFY2(c, qPrintable(combo));
        const int i = c->findText(text);
        QVERIFY2(i >= 0, qPrintable(text));
        // The change signal comes only when the index differs, so choosing the entry already shown
        // triggers nothing.
        c->setCurrentIndex(i);
    }

private slots:
    void initTestCase() {
        QString error;
        QVERIFY2(db.setUp(&error), qPrintable(error));
        shareFixtureConnection(db);
        previous = setPrompter(&prompts);
        // The age bands depend on the current year, so the clock is fixed in 2026; otherwise the
        // expected bands would shift with the date of the run.
        Clock::set(QDateTime(QDate(2026, 6, 15), QTime(10, 0)));
        // Two organisations, one below the other. organisationChoice() needs 机关分会 to occur once in
        // the tree and its path to read 总工会机关分会.
        exec(QStringLiteral("DELETE FROM \"组织机构信息表\""));
        exec(
            QStringLiteral("INSERT INTO \"组织机构信息表\" (\"本ID\", \"父ID\", \"机构名称\", \"TreeCode\") VALUES "
                           "(1, 0, '总工会', '0>1'), (2, 1, '机关分会', '0>1>2')"));
    }
    void cleanupTestCase() {
        Clock::set({});
        // The scripted prompter is a member of this object and ends with it, so the earlier one
        // has to be back in force by then.
        if (previous) setPrompter(previous);
    }
    void init() {
        // Assigning a fresh value empties the recorded messages but keeps the object's address, so
        // the pointer given to setPrompter() stays valid.
        prompts = ScriptedPrompter();
        // The filter outlives a window, so a choice made in one test would otherwise narrow the
        // counts of the next.
        appContext().organisationFilter.clear();
    }

    void ageBands_data() {
        QTest::addColumn<QVariant>("birth");
        QTest::addColumn<QString>("band");
        const auto at = [](int y, int m, int d) { return QVariant(QDateTime(QDate(y, m, d), QTime(0, 0))); };
        QTest::newRow("no birth date") << QVariant() << "无出生日期";
        QTest::newRow("the empty date") << at(1899, 12, 30) << "无出生日期";
        QTest::newRow("born last December") << at(2025, 12, 31) << "30 岁以下";
        // Only the years are subtracted: 2026 - 1996 = 30, although this member is still 29 on 15
        // June 2026. The lower limit 30 belongs to the band 30-40岁.
        QTest::newRow("a difference of 30") << at(1996, 12, 31) << "30-40岁";
        // 2026 - 1966 = 60 still falls in 50-60岁, so the upper limit of that band is included and
        // 60岁以上 starts at 61.
        QTest::newRow("exactly 60") << at(1966, 12, 31) << "50-60岁";
        QTest::newRow("61") << at(1965, 1, 1) << "60岁以上";
        // 2026 - 2027 = -1. A negative difference is treated like a missing date, not as a very
        // young member.
        QTest::newRow("a future year") << at(2027, 1, 1) << "无出生日期";
    }
    void ageBands() {
        QFETCH(QVariant, birth);
        QFETCH(QString, band);
        // With a single member the expected map has one entry, so a wrong band and an additional
        // band both fail.
        seed({{"M1", "总工会机关分会", "汉族", birth}});
        MemberStatisticsChartWindow w;
        choose(w, QStringLiteral("组合框_统计角度"), QStringLiteral("年龄段"));
        QCOMPARE(counts(w), (QMap<QString, int>{{band, 1}}));
    }

    // Every 在册状态 counts, the recycle bin does not until 恢复数据 brings a member back; the pie is
    // titled after the grouping and labels carry their suffix.
    void groupsAndCharts() {
        // M1 and M3 are outside the recycle bin, M2 and M4 in it. M3 is 转出 and M2 is 亡故, so
        // counting them shows that 在册状态 does not filter.
        seed({{"M1", "总工会机关分会", "汉族", {}},
              {"M2", "总工会机关分会", "汉族", {}, {}, QStringLiteral("亡故"), QStringLiteral("已删除")},
              {"M3", "总工会", "回族", {}, {}, QStringLiteral("转出")},
              {"M4", "总工会", "满族", {}, {}, QStringLiteral("在册"), QStringLiteral("已删除")}});
        {
            MemberStatisticsChartWindow bin;
            QCOMPARE(counts(bin), (QMap<QString, int>{{"汉族", 1}, {"回族", 1}}));
        }
        QVERIFY(MemberTable(*db.connection).undelete({QStringLiteral("M2")}));
        MemberStatisticsChartWindow w;
        // init() cleared the filter, so this value was set by building a window.
        QCOMPARE(appContext().organisationFilter, QStringLiteral("所有机构"));
        QCOMPARE(counts(w), (QMap<QString, int>{{"汉族", 2}, {"回族", 1}}));
        const ChartPanel& charts = w.chartPanel();
        QCOMPARE(charts.currentKind(), ChartKind::Pie);
        QCOMPARE(charts.settings(ChartKind::Pie).title, QStringLiteral("民族饼状图"));
        QStringList labels;
        for (const ChartItem& i : charts.items(ChartKind::Pie)) labels << i.label;
        labels.sort();
        QCOMPARE(labels, (QStringList{"回族:合计为：", "汉族:合计为："}));
        // The largest group has 2 members, yet the axis still ends at 5, its smallest maximum in
        // these tests.
        QCOMPARE(w.axisMaximum(), qint64(5));

        choose(w, QStringLiteral("组合框_统计图模式"), QStringLiteral("曲线图"));
        QCOMPARE(charts.currentKind(), ChartKind::Line);
        QCOMPARE(charts.settings(ChartKind::Line).title, QStringLiteral("民族曲线图"));
        QCOMPARE(charts.settings(ChartKind::Line).axisCaption, QStringLiteral("月份"));
        QCOMPARE(charts.settings(ChartKind::Line).seriesName, QStringLiteral("民族"));
        QCOMPARE(charts.settings(ChartKind::Line).unitText, QStringLiteral("人"));
        choose(w, QStringLiteral("组合框_统计图模式"), QStringLiteral("柱状图"));
        QCOMPARE(charts.settings(ChartKind::Bar).title, QStringLiteral("民族柱状图"));
        QCOMPARE(charts.items(ChartKind::Bar).size(), 2);
    }

    // The keyword: "转到工会" searches 去向工会, "%" acts as a wildcard, an empty box is refused,
    // and clearing drops the condition.
    void keywordCondition() {
        seed({{"M1", "总工会", "汉族", {}, QStringLiteral("外市总工会")},
              {"M2", "总工会", "汉族", {}, QStringLiteral("本市工会")},
              {"M3", "总工会", "汉族", {}, {}}});
        MemberStatisticsChartWindow w;
        choose(w, QStringLiteral("组合框_条件字段"), QStringLiteral("转到工会"));
        // The keyword box is still empty here: the click gives one message and leaves all three
        // members counted.
        click(w, QStringLiteral("按钮_关键词查询"));
        QCOMPARE(prompts.messages, QStringList{QStringLiteral("请输入条件关键词")});
        QCOMPARE(counts(w), (QMap<QString, int>{{"汉族", 3}}));

        setText(w, QStringLiteral("编辑框_条件关键词"), QStringLiteral("外市"));
        click(w, QStringLiteral("按钮_关键词查询"));
        QCOMPARE(counts(w), (QMap<QString, int>{{"汉族", 1}}));
        // The pattern may start inside the text: 市, anything, 会 is found in both 外市总工会 and 本市工会,
        // so two members remain. M3 has no destination and drops out.
        setText(w, QStringLiteral("编辑框_条件关键词"), QStringLiteral("市%会"));
        click(w, QStringLiteral("按钮_关键词查询"));
        QCOMPARE(counts(w), (QMap<QString, int>{{"汉族", 2}}));
        click(w, QStringLiteral("按钮_清除附加条件"));
        QCOMPARE(counts(w), (QMap<QString, int>{{"汉族", 3}}));
    }

    // A choice in the tree sets the hub's filter and counts the paths that contain it.
    void organisationChoice() {
        // The chosen path is 总工会机关分会. M1 equals it and M3 contains it behind 外单位, so both count;
        // M2 has only the parent's path and does not.
        seed({{"M1", "总工会机关分会", "汉族", {}},
              {"M2", "总工会", "汉族", {}},
              {"M3", "外单位总工会机关分会", "回族", {}}});
        MemberStatisticsChartWindow w;
        auto* tree = w.findChild<QTreeWidget*>(QStringLiteral("树型框1"));
        QVERIFY(tree);
        const auto found = tree->findItems(QStringLiteral("机关分会"), Qt::MatchExactly | Qt::MatchRecursive);
        QCOMPARE(found.size(), 1);
        tree->setCurrentItem(found.first());
        QCOMPARE(appContext().organisationFilter, QStringLiteral("总工会机关分会"));
        QCOMPARE(counts(w), (QMap<QString, int>{{"汉族", 1}, {"回族", 1}}));
    }

    // An axis of counts up to five steps by whole persons and draws every label, in the bar and
    // the line chart.
    void countAxisStepsByWholePersons_data() {
        QTest::addColumn<int>("largest");
        QTest::addColumn<int>("axis");
        // The axis ends above the largest count: 4 gives 5, while 5 gives 6. An empty table still
        // gets an axis up to 5.
        for (int n = 0; n <= 5; ++n)
            QTest::newRow(qPrintable(QStringLiteral("largest count %1").arg(n))) << n << (n < 5 ? 5 : 6);
    }
    void countAxisStepsByWholePersons() {
        QFETCH(int, largest);
        QFETCH(int, axis);
        QList<Member> members;
        // All members share one 民族, so the single group is exactly as large as the count under
        // test.
        for (int i = 0; i < largest; ++i) members.append({QStringLiteral("M%1").arg(i), "总工会", "汉族", {}});
        seed(members);
        MemberStatisticsChartWindow w;
        w.resize(1100, 640);
        w.show();
        // The numbers are read from the drawn chart, so the window has to be on screen first.
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        for (const QString& mode : {QStringLiteral("柱状图"), QStringLiteral("曲线图")}) {
            choose(w, QStringLiteral("组合框_统计图模式"), mode);
            QCoreApplication::processEvents();
            const ChartKind kind = mode == QStringLiteral("柱状图") ? ChartKind::Bar : ChartKind::Line;
            QList<double> whole;
            // For an axis of 6 this is 0, 1, 2, 3, 4, 5, 6; a skipped, repeated or fractional
            // label makes the lists differ.
            for (int n = 0; n <= axis; ++n) whole << n;
            QCOMPARE(w.axisMaximum(), qint64(axis));
            QCOMPARE(drawnChartNumbers(*w.chartPanel().view(kind)), whole);
        }
    }

    // A member whose 民族 is left empty (no value or an empty text) is counted under "未填写" in
    // every chart, its slice, bar, point and legend entry named.
    void emptyValueIsNamed_data() {
        QTest::addColumn<QVariant>("nation");
        QTest::newRow("no value") << QVariant();
        // QString("") is empty but not null, which keeps this row distinct from the NULL above.
        QTest::newRow("an empty text") << QVariant(QString(""));
    }
    void emptyValueIsNamed() {
        QFETCH(QVariant, nation);
        seed({{"M1", "总工会", "汉族", {}}, {"M2", "总工会", "汉族", {}}});
        // Member holds 民族 as a QString, so the exact NULL or empty text is written by a separate
        // update after seeding.
        exec(QStringLiteral("UPDATE \"会员信息表\" SET \"民族\" = ? WHERE \"会员编号\" = 'M2'"), {nation});
        MemberStatisticsChartWindow w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        const ChartPanel& charts = w.chartPanel();
        const auto labels = [&](ChartKind kind) {
            QStringList out;
            for (const ChartItem& i : charts.items(kind)) out << i.label;
            out.sort();
            return out;
        };
        QCOMPARE(labels(ChartKind::Pie), (QStringList{"未填写:合计为：", "汉族:合计为："}));
        // The drawn texts are joined and searched as one string, so the slice label may be part of
        // a longer text. Bar and line below need an entry that is exactly 未填写.
        QVERIFY2(drawnChartTexts(*charts.view(ChartKind::Pie)).join(u'|').contains(QStringLiteral("未填写:合计为：")),
                 qPrintable(drawnChartTexts(*charts.view(ChartKind::Pie)).join(u'|')));
        for (const QString& mode : {QStringLiteral("柱状图"), QStringLiteral("曲线图")}) {
            choose(w, QStringLiteral("组合框_统计图模式"), mode);
            QCoreApplication::processEvents();
            const ChartKind kind = mode == QStringLiteral("柱状图") ? ChartKind::Bar : ChartKind::Line;
            // The suffix :合计为： belongs to the pie only; bar and line items carry the bare group
            // name.
            QCOMPARE(labels(kind), (QStringList{"未填写", "汉族"}));
            QVERIFY(drawnChartTexts(*charts.view(kind)).contains(QStringLiteral("未填写")));
        }
    }
};

// Supplies main() with an application object, which the windows need. The moc output is included
// below because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(MemberStatisticsChartTest)
#include "tst_db_memberstatistics.moc"
