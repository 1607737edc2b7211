/*
 * Drives the real dues statistics window on a seeded database and checks what a user would see:
 * grid cells, the record count, the messages shown and the exported workbook. Each test creates
 * its own window, finds the controls by object name, and sets boxes, tabs and buttons as a user
 * does. The database, the fixed clock and the recorded messages are shared by the tests, so init()
 * resets the user and the messages, and tests that add payments delete them again. User and
 * payments must be in place before a window is created.
 */
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QStyleOptionComboBox>
#include <QTabBar>
#include <QtTest>

#include "core/ApplicationContext.h"
#include "dues/DuesStatisticsWindow.h"
#include "platform/Clock.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/Desktop.h"
#include "platform/xlsx/WorkbookReader.h"
#include "support/DuesSeed.h"
#include "support/ModalScript.h"
#include "support/RecordSeed.h"

using namespace lumetra;
using namespace lumetra::test;

// The dues statistics window: opening, the query buttons, tabs and the operator's scope.
class DuesStatisticsWindowTest : public QObject {
    Q_OBJECT
    DuesSession session;
    // Gives access to the messages the session's prompter records in place of dialogs. It is
    // declared after session because members are initialised in the order of declaration.
    ScriptedPrompter& prompts = session.prompts;
    Connection& c() { return session.c(); }

    // A column's cells below the titles (the 合计 row's title is in column 0).
    static QStringList column(const DataGrid& grid, int col) { return gridColumnTexts(grid, col); }
    // The result of findChild is dereferenced unchecked, so the object name must exist in the
    // window; a renamed control crashes the test instead of failing it.
    static DataGrid& grid(QWidget& w) { return *w.findChild<DataGrid*>(QStringLiteral("高级表格1")); }
    static QString label(QWidget& w) { return w.findChild<QLabel*>(QStringLiteral("透明标签_汇总显示"))->text(); }

private slots:
    void initTestCase() {
        QString error;
        QVERIFY2(session.setUp(&error), qPrintable(error));
        // Fixes the date before a window is created, so that what the tests expect does not shift
        // with the real day.
        Clock::set(QDateTime(QDate(2016, 5, 15), QTime(9, 0)));
        QVERIFY(session.empty({"收费明细表", "收费登记表", "会费预交信息表", "会员信息表"}));
        QVERIFY(seedManagedDuesMembers(c()));
        // September and October are chosen so that month order and text order differ. With M002's
        // January the fixture has three payment lines, 10 + 10 + 20 = 40.
        QVERIFY(seedDuesPayment(c(), QStringLiteral("ZZ201601"), QStringLiteral("M001"),
                                QDateTime(QDate(2016, 3, 5), QTime(10, 0)),
                                {QStringLiteral("2016年9月"), QStringLiteral("2016年10月")}, 10));
        QVERIFY(seedDuesPayment(c(), QStringLiteral("ZZ201602"), QStringLiteral("M002"),
                                QDateTime(QDate(2016, 3, 6), QTime(12, 0)), {QStringLiteral("2016年1月")}, 20));
        // The preset runs from February to April, and M002 has paid January only, so it stays
        // unpaid. Its range is also the one opening() finds preset in the window, which lets the
        // unpaid tab list it without touching the boxes.
        QVERIFY(
            c().execute(QStringLiteral("INSERT INTO \"会费预交信息表\" (\"会员编号\", \"起始年月\", \"截止年月\", "
                                       "\"缴费月数\", \"应缴会费\") VALUES ('M002', '2016年2月', '2016年4月', 3, 60)"))
                .ok);
    }
    // QtTest calls this before each test and each data row. unpaidAndScope leaves another user
    // behind, and refusals compares the whole message list, so both are reset here.
    void init() {
        appContext().currentUserName = QStringLiteral("admin");
        prompts.messages.clear();
    }

    void opening() {
        DuesStatisticsWindow w;
        QCOMPARE(w.windowTitle(), QStringLiteral("会费统计"));
        QCOMPARE(w.findChild<QComboBox*>(QStringLiteral("组合框_缴费年度"))->currentText(), QStringLiteral("2016年"));
        QCOMPARE(w.findChild<QComboBox*>(QStringLiteral("组合框_统计条件"))->currentText(),
                 QStringLiteral("2016年1月"));
        QCOMPARE(w.findChild<QComboBox*>(QStringLiteral("组合框_起始年"))->currentText(), QStringLiteral("2016年"));
        QCOMPARE(w.findChild<QComboBox*>(QStringLiteral("组合框_起始月份"))->currentText(), QStringLiteral("2月"));
        QCOMPARE(w.findChild<QComboBox*>(QStringLiteral("组合框_截止月份"))->currentText(), QStringLiteral("4月"));
        // The window queries on opening, with no button pressed. The empty last cell belongs to
        // the 合计 row.
        QCOMPARE(column(grid(w), 1), (QStringList{"2016年1月", "2016年9月", "2016年10月", ""}));
        // Row 0 holds the titles and rows 1 to 3 the months, so row 4 is the total. The count
        // below leaves that row out: 3, not 4.
        QCOMPARE(grid(w).text(4, 3), QStringLiteral("40.00"));
        QCOMPARE(label(w), QStringLiteral("当前记录共有3条"));
        // The tool bar: exports, prints and the chart offered; the grid has no tick boxes to set.
        for (const char* name : {"按钮_导出数据", "按钮_打印表单", "按钮_图表分析", "按钮_打印个人缴费统计报表"})
            QVERIFY(w.findChild<QPushButton*>(QString::fromUtf8(name))->isEnabled());
        for (const char* name : {"按钮_执行全选", "按钮_清除全选"})
            QVERIFY(!w.findChild<QPushButton*>(QString::fromUtf8(name))->isEnabled());
    }

    void angleFillsConditions() {
        DuesStatisticsWindow w;
        // Choosing an angle refills the condition box and reruns the query at once; the grid below
        // is checked without a click.
        QVERIFY(chooseItem(w, QStringLiteral("组合框_统计角度"), QStringLiteral("年度")));
        auto* conditions = w.findChild<QComboBox*>(QStringLiteral("组合框_统计条件"));
        // All seeded payments are for months of 2016, so one year is on offer.
        QCOMPARE(conditions->count(), 1);
        QCOMPARE(conditions->currentText(), QStringLiteral("2016年"));
        QCOMPARE(column(grid(w), 2), (QStringList{"3", "3"}));  // the 合计 row counts 总笔数 too
    }

    // Refilled by another angle, the condition box widens to show its longest item whole.
    void conditionBoxFitsItsItems() {
        DuesStatisticsWindow w;
        // The window has to be on screen before widths are measured, since a hidden one has not
        // been laid out for its final size.
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QVERIFY(chooseItem(w, QStringLiteral("组合框_统计角度"), QStringLiteral("季度")));
        auto* conditions = w.findChild<QComboBox*>(QStringLiteral("组合框_统计条件"));
        // With no items longest would stay 0 and the width check at the end would pass without
        // testing anything.
        QVERIFY(conditions->count() > 0);
        int longest = 0;
        for (int i = 0; i < conditions->count(); ++i)
            longest = std::max(longest, conditions->fontMetrics().horizontalAdvance(conditions->itemText(i)));
        // Makes sure the quarters have really replaced the months, which are shorter texts and
        // might fit without any widening.
        QVERIFY(conditions->itemText(0).contains(QStringLiteral("季度")));
        // The width the box gives its text, laid out anew after the refill.
        const auto textWidth = [conditions] {
            QStyleOptionComboBox option;
            option.initFrom(conditions);
            // Asks the style for the part of the box that holds the text, without frame and arrow;
            // the full width would hide a text that is cut off.
            return conditions->style()
                ->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, conditions)
                .width();
        };
        // The new layout arrives through the event loop, so the check is repeated for a while, and
        // the lambda measures afresh each time.
        QTRY_VERIFY2(textWidth() >= longest, qPrintable(QStringLiteral("%1 < %2").arg(textWidth()).arg(longest)));
    }

    // Each row names a button, the text for the first keyword box, one text for both date boxes
    // and the single message expected. The second keyword box is left untouched.
    void refusals_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("keyword");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("message");
        QTest::newRow("keyword empty") << "按钮_查询"
                                       << ""
                                       << ""
                                       << "请输入要查询的关键词！";
        QTest::newRow("double, first empty") << "按钮_查询2"
                                             << ""
                                             << ""
                                             << "请输入第一个要查询的关键词！";
        QTest::newRow("double, second empty") << "按钮_查询2"
                                              << "M"
                                              << ""
                                              << "请输入第二个要查询的关键词！";
        QTest::newRow("period empty") << "按钮_时段查询"
                                      << ""
                                      << ""
                                      << "请选择好起始日期、截止日期！";
        // Month 13 and day 40 make no date, and such a text gets the same message as an empty one.
        QTest::newRow("period unreadable") << "按钮_时段查询"
                                           << ""
                                           << "2016年13月40日"
                                           << "请选择好起始日期、截止日期！";
        // Keyword and dates are both missing here, and only the keyword is reported. The next row
        // fills it in and gets on to the dates.
        QTest::newRow("combined, keyword first") << "按钮_时段和关键词组合查询"
                                                 << ""
                                                 << ""
                                                 << "请输入要查询的关键词！";
        QTest::newRow("combined, then dates") << "按钮_时段和关键词组合查询"
                                              << "M"
                                              << ""
                                              << "请选择好起始日期、截止日期！";
    }
    void refusals() {
        QFETCH(QString, button);
        QFETCH(QString, keyword);
        QFETCH(QString, from);
        QFETCH(QString, message);
        DuesStatisticsWindow w;
        // Remembered before the click, to show that a refused query leaves the grid as it was.
        const QStringList before = column(grid(w), 1);
        setText(w, QStringLiteral("编辑框_关键词"), keyword);
        setText(w, QStringLiteral("编辑框_起始日期"), from);
        setText(w, QStringLiteral("编辑框_终止日期"), from);
        click(w, button);
        QCOMPARE(prompts.messages, QStringList{message});
        QCOMPARE(column(grid(w), 1), before);
    }

    void queries() {
        DuesStatisticsWindow w;
        setText(w, QStringLiteral("编辑框_关键词"), QStringLiteral("M002"));
        click(w, QStringLiteral("按钮_查询"));
        QCOMPARE(column(grid(w), 1), (QStringList{"2016年1月", ""}));
        // The kept keyword also filters the next tab, on its first column (人员编号 is not offered there).
        w.findChild<QTabBar*>(QStringLiteral("高级选择夹1"))->setCurrentIndex(1);
        QCOMPARE(column(grid(w), 1), (QStringList{"M002", ""}));
        setText(w, QStringLiteral("编辑框_起始日期"), QStringLiteral("2016年3月5日"));
        setText(w, QStringLiteral("编辑框_终止日期"), QStringLiteral("2016年3月5日"));
        w.findChild<QTabBar*>(QStringLiteral("高级选择夹1"))->setCurrentIndex(0);
        // The keyword box still holds M002, but this button goes by the dates alone: the result is
        // M001's two months, paid on 5 March.
        click(w, QStringLiteral("按钮_时段查询"));
        QCOMPARE(column(grid(w), 1), (QStringList{"2016年9月", "2016年10月", ""}));
        // Refreshing lifts both the keyword and the period, and all three months are back although
        // the boxes are still filled.
        click(w, QStringLiteral("按钮_刷新"));
        QCOMPARE(label(w), QStringLiteral("当前记录共有3条"));
        QVERIFY(prompts.messages.isEmpty());
    }

    // Stored doubles that no binary sum adds exactly: 5 × 11.73, 3 × 12.3 and 0.1 + 0.2, each in
    // a year of its own; the grid, the per-member tab and the export show the exact cents.
    void sumsToTheCent() {
        // Deletes the added payments on leaving, also when a check fails and returns early. The
        // underscore stands for one character, so the pattern takes ZZ201391, ZZ201491, ZZ201591
        // and ZZ201592 but spares ZZ201601 and ZZ201602, which the other tests need.
        const auto removeSeeded = qScopeGuard([this] {
            for (const char* table : {"收费明细表", "收费登记表"})
                c().execute(QStringLiteral("DELETE FROM \"%1\" WHERE \"总账编号\" LIKE 'ZZ201_9%'")
                                .arg(QString::fromUtf8(table)));
        });
        // Lists the first months of a year: months(2013, 5) gives 2013年1月 to 2013年5月.
        const auto months = [](int year, int count) {
            QStringList list;
            for (int m = 1; m <= count; ++m) list << QStringLiteral("%1年%2月").arg(year).arg(m);
            return list;
        };
        const QDateTime at(QDate(2016, 3, 1), QTime(8, 0));
        QVERIFY(seedDuesPayment(c(), QStringLiteral("ZZ201391"), QStringLiteral("M001"), at, months(2013, 5), 11.73));
        QVERIFY(seedDuesPayment(c(), QStringLiteral("ZZ201491"), QStringLiteral("M001"), at, months(2014, 3), 12.3));
        // Two payments are needed here, because one payment has the same amount for each of its
        // months.
        QVERIFY(seedDuesPayment(c(), QStringLiteral("ZZ201591"), QStringLiteral("M001"), at, {"2015年1月"}, 0.1));
        QVERIFY(seedDuesPayment(c(), QStringLiteral("ZZ201592"), QStringLiteral("M001"), at, {"2015年2月"}, 0.2));

        DuesStatisticsWindow w;
        QVERIFY(chooseItem(w, QStringLiteral("组合框_统计角度"), QStringLiteral("年度")));
        QCOMPARE(column(grid(w), 1), (QStringList{"2013年", "2014年", "2015年", "2016年", ""}));
        // 5 × 11.73 = 58.65, 3 × 12.3 = 36.90, 0.1 + 0.2 = 0.30 and the fixture's 40.00; the last
        // cell is their total, 135.85.
        QCOMPARE(column(grid(w), 3), (QStringList{"58.65", "36.90", "0.30", "40.00", "135.85"}));
        QCOMPARE(column(grid(w), 2), (QStringList{"5", "3", "2", "3", "13"}));

        QStringList opened;
        // Catches the path of the exported workbook instead of starting a program for it. The hook
        // refers to the local list, so the guard below must remove it before that list is gone;
        // being declared later, it runs earlier.
        Desktop::setOpenHook([&opened](const QString& path) {
            opened << path;
            return true;
        });
        const auto noHook = qScopeGuard([] { Desktop::setOpenHook({}); });
        click(w, QStringLiteral("按钮_导出数据"));
        QCOMPARE(opened.size(), 1);
        WorkbookReader reader;
        QVERIFY2(reader.open(opened.first()), qPrintable(reader.errorText()));
        // A sheet that cannot be read becomes an empty table, which then fails at the search for
        // the 缴费合计 title.
        const WorkbookTable sheet = reader.readRange(reader.sheetNames().value(0)).value_or(WorkbookTable());
        const int sum = int(sheet.titles.indexOf(QStringLiteral("缴费合计")));
        QVERIFY(sum >= 0);
        QList<double> exported;
        for (const QVariantList& row : sheet.rows) {
            QCOMPARE(row.value(sum).typeId(), QMetaType::Double);  // numbers, as the grid's amounts are
            exported << row.value(sum).toDouble();
        }
        // Four values and no fifth: the total row of the grid is not part of the exported data.
        QCOMPARE(exported, (QList<double>{58.65, 36.9, 0.3, 40}));

        // The per-member tab sums one year's months of the member.
        QVERIFY(chooseItem(w, QStringLiteral("组合框_统计条件"), QStringLiteral("2013年")));
        w.findChild<QTabBar*>(QStringLiteral("高级选择夹1"))->setCurrentIndex(1);
        QCOMPARE(grid(w).text(1, 1), QStringLiteral("M001"));
        QCOMPARE(grid(w).text(1, 8), QStringLiteral("58.65"));
    }

    // Amounts stored past what a 64-bit sum of cents holds (written by another program): the
    // window says that it cannot read them instead of showing an empty grid.
    void unreadableSumIsTold() {
        // Removes the payment even if a check fails; left in place, it would make the yearly query
        // of other tests fail as well.
        const auto removeSeeded = qScopeGuard([this] {
            for (const char* table : {"收费明细表", "收费登记表"})
                c().execute(
                    QStringLiteral("DELETE FROM \"%1\" WHERE \"总账编号\" = 'ZZ201281'").arg(QString::fromUtf8(table)));
        });
        // Each month is 1e20, or 1e22 in cents, while a signed 64-bit number ends near 9.2e18.
        QVERIFY(seedDuesPayment(c(), QStringLiteral("ZZ201281"), QStringLiteral("M001"),
                                QDateTime(QDate(2016, 3, 1), QTime(8, 0)), {"2012年1月", "2012年2月"}, 1e20));
        DuesStatisticsWindow w;
        QVERIFY(prompts.messages.isEmpty());  // the opening month holds none of them
        // Grouping by year takes in all years, 2012 among them, so this query is the first to meet
        // the large amounts.
        QVERIFY(chooseItem(w, QStringLiteral("组合框_统计角度"), QStringLiteral("年度")));
        QCOMPARE(prompts.messages, QStringList{"数据读取失败！"});
        // The export meets the same unreadable sum and reports it itself, hence the second message
        // in the list.
        click(w, QStringLiteral("按钮_导出数据"));
        QCOMPARE(prompts.messages, (QStringList{"数据读取失败！", "数据读取失败！"}));
    }

    void unpaidAndScope() {
        DuesStatisticsWindow w;
        w.findChild<QTabBar*>(QStringLiteral("高级选择夹1"))->setCurrentIndex(2);
        QCOMPARE(column(grid(w), 1), (QStringList{"M002", ""}));
        // Changed before the second window is created, so that it opens with the scope of 甲.
        appContext().currentUserName = QStringLiteral("甲");
        DuesStatisticsWindow mine;
        // Only the months of M001 remain; M002's January is outside this manager's scope.
        QCOMPARE(column(grid(mine), 1), (QStringList{"2016年9月", "2016年10月", ""}));
        mine.findChild<QTabBar*>(QStringLiteral("高级选择夹1"))->setCurrentIndex(2);
        // The one open preset belongs to M002, so 甲 gets none. The count is checked because it
        // leaves out the total row.
        QCOMPARE(label(mine), QStringLiteral("当前记录共有0条"));
    }
};

// Unlike the query tests, these need a full QApplication, because they create widgets.
QTEST_MAIN(DuesStatisticsWindowTest)
#include "tst_db_duesstatisticswindow.moc"
