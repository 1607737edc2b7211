/*
 * Drives the dues chart window over seeded payments and a set clock, then compares the grid, chart
 * items, axis end, messages and exported workbook. The payments are stored once, before the first
 * test, and no test body adds or removes one, so the expected sums hold for each test alone. A
 * window runs its statistics while it is constructed, so the user must be set before that. Between
 * tests only the user name and the recorded messages are put back; choices made in a window end
 * with it.
 */
#include <QComboBox>
#include <QtTest>

#include "core/ApplicationContext.h"
#include "dues/DuesChartWindow.h"
#include "dues/DuesStatisticsWindow.h"
#include "platform/Clock.h"
#include "platform/ui/ChartPanel.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/Desktop.h"
#include "platform/xlsx/WorkbookReader.h"
#include "support/DuesSeed.h"
#include "support/ModalScript.h"
#include "support/RecordSeed.h"

using namespace lumetra;
using namespace lumetra::test;

// The dues chart: its axis rule, the grid with its 合计 row, the query modes, the charts and the
// export of the grid.
class DuesChartTest : public QObject {
    Q_OBJECT
    DuesSession session;
    // Refers into session, so it must stay declared after it: members are initialised in the order
    // of declaration.
    ScriptedPrompter& prompts = session.prompts;
    Connection& c() { return session.c(); }

    // The widget must already have a DataGrid child of this name, since the result is dereferenced
    // directly.
    static DataGrid& grid(QWidget& w) { return *w.findChild<DataGrid*>(QStringLiteral("高级表格1")); }
    static QStringList row(const DataGrid& g, int r) { return gridRowTexts(g, r); }
    static QStringList labels(const ChartPanel& panel, ChartKind kind) {
        QStringList out;
        for (const ChartItem& item : panel.items(kind)) out << item.label;
        return out;
    }

private slots:
    void initTestCase() {
        QString error;
        QVERIFY2(session.setUp(&error), qPrintable(error));
        // Set before any window exists, so that the year a window opens on, 2016年, does not depend
        // on the day of the run.
        Clock::set(QDateTime(QDate(2016, 5, 15), QTime(9, 0)));
        // The expected counts are totals over all stored payments, so rows left from elsewhere
        // would shift them.
        QVERIFY(session.empty({"收费明细表", "收费登记表", "会费预交信息表", "会员信息表"}));
        QVERIFY(seedManagedDuesMembers(c()));
        // Third quarter 2 × 10.1 by 王五, fourth 10.1 by 王五, first 3 × 20.05 by 赵_六; one 2015 month by 赵_六.
        QVERIFY(seedDuesPayment(
            c(), QStringLiteral("ZZ201601"), QStringLiteral("M001"), QDateTime(QDate(2016, 3, 5), QTime(10, 0)),
            {QStringLiteral("2016年8月"), QStringLiteral("2016年9月"), QStringLiteral("2016年10月")}, 10.1,
            QStringLiteral("王五")));
        // Paid in the last second of 6 March, so a period ending on 5 March must leave it out.
        QVERIFY(seedDuesPayment(c(), QStringLiteral("ZZ201602"), QStringLiteral("M002"),
                                QDateTime(QDate(2016, 3, 6), QTime(23, 59, 59)),
                                {QStringLiteral("2016年1月"), QStringLiteral("2016年2月"), QStringLiteral("2016年3月")},
                                20.05, QStringLiteral("赵_六")));
        // The one payment for a month outside 2016. It shows whether a query keeps to the chosen
        // year or spans the years.
        QVERIFY(seedDuesPayment(c(), QStringLiteral("ZZ201501"), QStringLiteral("M002"),
                                QDateTime(QDate(2015, 12, 1), QTime(8, 0)), {QStringLiteral("2015年12月")}, 30,
                                QStringLiteral("赵_六")));
    }
    void init() {
        // managerScope signs in another user, who sees fewer payments; without this reset later
        // tests would count only those.
        appContext().currentUserName = QStringLiteral("admin");
        prompts.messages.clear();
    }

    void axis_data() {
        QTest::addColumn<double>("largest");
        QTest::addColumn<qint64>("maximum");
        // The first multiple of the leading place at or above the largest sum.
        const QList<QPair<double, qint64>> cases{{0, 5},       {4.4, 5},       {7.6, 8},        {9.6, 10},
                                                 {12, 20},     {15, 20},       {99.5, 100},     {3456, 4000},
                                                 {3500, 4000}, {1234.5, 2000}, {1427.56, 2000}, {0.01, 5}};
        for (const auto& [largest, maximum] : cases)
            QTest::newRow(qPrintable(QString::number(largest))) << largest << maximum;
    }
    void axis() {
        QFETCH(double, largest);
        QFETCH(qint64, maximum);
        // The rule works on whole cents. The product is rounded because a double times 100 can
        // miss the whole number slightly: 1427.56 must arrive as 142756, giving 2000. One cent
        // gives 5, the least axis end.
        QCOMPARE(duesAxisMaximum(qRound64(largest * 100)), maximum);
    }

    void opening() {
        DuesChartWindow w;
        QCOMPARE(w.windowTitle(), QStringLiteral("党费统计图"));
        QCOMPARE(textOf(w, QStringLiteral("组合框_缴费年度")), QStringLiteral("2016年"));
        QCOMPARE(textOf(w, QStringLiteral("组合框_统计角度")), QStringLiteral("季度"));
        QCOMPARE(textOf(w, QStringLiteral("组合框_查询字段")), QStringLiteral("收款人"));
        DataGrid& g = grid(w);
        // No 序号 column; quarters in calendar order; the 合计 row sums on cents.
        QCOMPARE(row(g, 0), (QStringList{"季度", "总笔数", "缴费合计"}));
        // The title row, three quarters and the 合计 row. The second quarter has no payments and
        // gets no row of zeros.
        QCOMPARE(g.rowCount(), 5);
        QCOMPARE(row(g, 1), (QStringList{"2016年第一季度", "3", "60.15"}));
        // Grouped by the month paid for, not the day of payment: this money came in on 5 March but
        // covers August and September, 2 × 10.10.
        QCOMPARE(row(g, 2), (QStringList{"2016年第三季度", "2", "20.20"}));
        QCOMPARE(row(g, 3), (QStringList{"2016年第四季度", "1", "10.10"}));
        QCOMPARE(row(g, 4), (QStringList{"合计", "6", "90.45"}));
        QCOMPARE(g.rowColor(4), QColor(128, 128, 0));
        // Row 0 holds the titles, so the cursor starts on the first group.
        QCOMPARE(g.cursorRow(), 1);
        QCOMPARE(w.axisMaximum(), qint64(70));  // 60.15 stands below the axis end
        QCOMPARE(w.seriesName(), QStringLiteral("季度"));
        const ChartPanel& panel = w.charts();
        QCOMPARE(panel.currentKind(), ChartKind::Bar);
        QCOMPARE(panel.settings(ChartKind::Bar).title, QStringLiteral("柱状图"));
        QCOMPARE(panel.settings(ChartKind::Bar).unitText, QStringLiteral("元"));
        // The axis is measured on the largest group, not the 合计 row: 60.15 rounds up to 70, while
        // 90.45 would have given 100.
        QCOMPARE(panel.settings(ChartKind::Bar).axisMaximum, qint64(70));
        QCOMPARE(panel.settings(ChartKind::Bar).divisions, 10);
        QCOMPARE(panel.settings(ChartKind::Bar).seriesName, QStringLiteral("季度"));
        // Chart items carry no title entry, so item 0 matches grid row 1. value() yields a default
        // item for an empty list, which fails the comparison instead of reading out of range.
        QCOMPARE(panel.items(ChartKind::Bar).value(0).value, 60.15);
        QCOMPARE(textOf(w, QStringLiteral("标签_货币单位")), QStringLiteral("当前统计图货币单位：元（人民币）"));
    }

    void chartKinds() {
        DuesChartWindow w;
        ChartPanel& panel = w.charts();
        // Replaced before the click, because switching the kind is what draws the colours. n - 1
        // is the highest index the source may return.
        panel.setRandomSource([](int n) { return n - 1; });
        click(w, QStringLiteral("单选框_饼形图"));
        QCOMPARE(panel.currentKind(), ChartKind::Pie);
        QCOMPARE(panel.settings(ChartKind::Pie).title, QStringLiteral("饼状图"));
        // Pie labels add a suffix to the group name; the line chart below uses the bare name.
        QCOMPARE(labels(panel, ChartKind::Pie).value(0), QStringLiteral("2016年第一季度:合计为："));
        // The source gives the last colour every time: the first slice takes it, no slice shares
        // its neighbour's.
        const QList<ChartItem>& slices = panel.items(ChartKind::Pie);
        QVERIFY(slices.size() >= 2);
        QCOMPARE(slices.first().color, chartPalette().last());
        for (qsizetype i = 1; i < slices.size(); ++i) QVERIFY(slices[i].color != slices[i - 1].color);
        panel.setRandomSource([](int) { return 2; });
        click(w, QStringLiteral("单选框_曲线图"));
        QCOMPARE(panel.currentKind(), ChartKind::Line);
        QCOMPARE(panel.settings(ChartKind::Line).title, QStringLiteral("曲线图"));
        QCOMPARE(panel.settings(ChartKind::Line).seriesName, QStringLiteral("季度"));
        QCOMPARE(labels(panel, ChartKind::Line), (QStringList{"2016年第一季度", "2016年第三季度", "2016年第四季度"}));
        // All points of the line share one colour, the one at the index the source returned.
        for (const ChartItem& item : panel.items(ChartKind::Line)) QCOMPARE(item.color, chartPalette().at(2));
    }

    // The pie's legend gives each group's sum to the cent, as the grid beside it does.
    void pieFiguresToTheCent() {
        DuesChartWindow w;
        click(w, QStringLiteral("单选框_饼形图"));
        // Two decimals are kept even when the last is zero, so 20.2 reads 20.20元.
        QCOMPARE(pieLegendFigures(w.charts()), (QStringList{"60.15元", "20.20元", "10.10元"}));
    }

    void queries() {
        DuesChartWindow w;
        // The "_" of the keyword matches literally; the kept keyword filters other angles and years.
        setText(w, QStringLiteral("编辑框_关键词"), QStringLiteral("赵_"));
        click(w, QStringLiteral("按钮_关键词查询"));
        QCOMPARE(row(grid(w), 1), (QStringList{"2016年第一季度", "3", "60.15"}));
        // Titles, one quarter and 合计: the 2015 payment by the same collector stays out because the
        // year is still 2016.
        QCOMPARE(grid(w).rowCount(), 3);
        // Choosing an item reruns the statistics without a button. By 年度 the chosen year no longer
        // limits the rows, so 2015 appears, but the keyword still does.
        QVERIFY(chooseItem(w, QStringLiteral("组合框_统计角度"), QStringLiteral("年度")));
        QCOMPARE(row(grid(w), 1), (QStringList{"2015年", "1", "30.00"}));
        QCOMPARE(row(grid(w), 2), (QStringList{"2016年", "3", "60.15"}));
        QCOMPARE(w.axisMaximum(), qint64(70));  // 60.15 stands below the axis end
        // A one-day period up to 23:59:59, with the keyword in the box when pressed.
        QVERIFY(chooseItem(w, QStringLiteral("组合框_统计角度"), QStringLiteral("缴费年月")));
        setText(w, QStringLiteral("编辑框_起始日期"), QStringLiteral("2016年3月5日"));
        setText(w, QStringLiteral("编辑框_终止日期"), QStringLiteral("2016年3月5日"));
        // 赵_ is still in the box, yet the rows are those of 王五: this button filters by the period
        // alone. The period is matched against the day of payment, 5 March, while the groups are
        // the months paid for.
        click(w, QStringLiteral("按钮_执行日期段查询"));
        QCOMPARE(grid(w).text(1, 0), QStringLiteral("2016年8月"));
        QCOMPARE(row(grid(w), 4), (QStringList{"合计", "3", "30.30"}));
        setText(w, QStringLiteral("编辑框_终止日期"), QStringLiteral("2016年3月6日"));
        setText(w, QStringLiteral("编辑框_关键词"), QStringLiteral("王五"));
        click(w, QStringLiteral("按钮_日期段和字段条件组合查询"));
        // The period now covers both March payments, six months in all. Only the keyword brings it
        // down to three, which puts 合计 in row 4.
        QCOMPARE(row(grid(w), 4), (QStringList{"合计", "3", "30.30"}));
        setText(w, QStringLiteral("编辑框_关键词"), QStringLiteral("无此人"));
        click(w, QStringLiteral("按钮_关键词查询"));
        // No match: titles and a 合计 row of zeros, no items, the least axis.
        QCOMPARE(grid(w).rowCount(), 2);
        QCOMPARE(row(grid(w), 1), (QStringList{"合计", "0", "0.00"}));
        QCOMPARE(w.axisMaximum(), qint64(5));
        QVERIFY(w.charts().items(ChartKind::Bar).isEmpty());
        click(w, QStringLiteral("按钮_清除查询"));
        // Clearing drops keyword and period but keeps the angle and the year: titles, the six paid
        // months of 2016 and 合计 make 8. With December 2015 there would be 9.
        QCOMPARE(grid(w).rowCount(), 8);
        QVERIFY(prompts.messages.isEmpty());
    }

    void refusals_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("keyword");
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("message");
        QTest::newRow("keyword empty") << "按钮_关键词查询"
                                       << ""
                                       << "2016年3月5日"
                                       << "请输入要查询的关键词";
        QTest::newRow("period empty") << "按钮_执行日期段查询"
                                      << "王"
                                      << ""
                                      << "请选择起始日期和终止日期！";
        // A date that cannot exist is refused with the same message as an empty one.
        QTest::newRow("period unreadable") << "按钮_执行日期段查询"
                                           << ""
                                           << "2016年13月40日"
                                           << "请选择起始日期和终止日期！";
        // Keyword and dates are both missing here, but only the keyword is reported, so it is
        // checked first.
        QTest::newRow("combined, keyword first") << "按钮_日期段和字段条件组合查询"
                                                 << ""
                                                 << ""
                                                 << "选择查询字段后请输入对应的关键词！";
        QTest::newRow("combined, then dates") << "按钮_日期段和字段条件组合查询"
                                              << "王"
                                              << ""
                                              << "请选择起始日期和终止日期！";
    }
    void refusals() {
        QFETCH(QString, button);
        QFETCH(QString, keyword);
        QFETCH(QString, date);
        QFETCH(QString, message);
        DuesChartWindow w;
        // Taken before the boxes are filled, to show that a refused query leaves the displayed
        // figures alone.
        const QStringList before = row(grid(w), 1);
        setText(w, QStringLiteral("编辑框_关键词"), keyword);
        setText(w, QStringLiteral("编辑框_起始日期"), date);
        setText(w, QStringLiteral("编辑框_终止日期"), date);
        click(w, button);
        // The whole list is compared, so a second message after the first would fail too.
        QCOMPARE(prompts.messages, QStringList{message});
        QCOMPARE(row(grid(w), 1), before);
        // Nothing was kept: a run shows every group again.
        click(w, QStringLiteral("按钮_执行统计"));
        QCOMPARE(grid(w).rowCount(), 5);
    }

    void managerScope() {
        // Must precede the window, which queries on construction. This user sees only the 30.30
        // paid for M001: titles, two quarters and 合计.
        appContext().currentUserName = QStringLiteral("甲");
        DuesChartWindow w;
        QCOMPARE(grid(w).rowCount(), 4);
        QCOMPARE(row(grid(w), 3), (QStringList{"合计", "3", "30.30"}));
    }

    void openedFromStatisticsAndExported() {
        DuesStatisticsWindow statistics;
        QStringList exported;
        // Stands in for opening the exported file and records its path. It captures a local list
        // by reference, so it is removed again before this test ends.
        Desktop::setOpenHook([&exported](const QString& path) {
            exported << path;
            return true;
        });
        ModalScript script;
        // Queued before the button is pressed, because the chart opens as a modal dialog and the
        // press returns only once it is closed. The reject() closes it after the export.
        script.add(QStringLiteral("DuesChartWindow"), [](QDialog& chart) {
            click(chart, QStringLiteral("按钮_导出到EXCEL"));
            chart.reject();
        });
        pressEnabled(statistics, QStringLiteral("按钮_图表分析"));
        Desktop::setOpenHook({});
        QCOMPARE(script.opened, QStringList{"DuesChartWindow"});
        QCOMPARE(exported.size(), 1);
        WorkbookReader reader;
        QVERIFY2(reader.open(exported.first()), qPrintable(reader.errorText()));
        const std::optional<WorkbookTable> table = reader.readRange(reader.sheetNames().value(0));
        QVERIFY(table);
        // The grid as it shows: its title row, the groups and the 合计 row.
        QCOMPARE(table->rows.size(), 5);
        // The titles are an ordinary first row in the sheet, so the five rows match the grid as it
        // stands on opening.
        QCOMPARE(table->rows.first(), (QVariantList{"季度", "总笔数", "缴费合计"}));
        QCOMPARE(table->rows.last().value(0).toString(), QStringLiteral("合计"));
        QCOMPARE(table->rows.last().value(2).toDouble(), 90.45);
    }
};

QTEST_MAIN(DuesChartTest)
#include "tst_db_dueschart.moc"
