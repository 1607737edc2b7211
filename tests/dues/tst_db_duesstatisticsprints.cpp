/*
 * Fills the dues tables once with two members and a few payments, then checks the statistics
 * window's prints against them. A test sets a tab, angle or keyword in the window, passes
 * w.shown() to a report builder and reads the laid-out texts, or presses the print button and
 * reads the newest PDF. The tests only read the data, so they share it and the output folder
 * without resetting either between them; new files are recognised by a growing count.
 */
#include <QComboBox>
#include <QDir>
#include <QRegularExpression>
#include <QTabBar>
#include <QTemporaryDir>
#include <QtTest>

#include "core/ApplicationContext.h"
#include "dues/DuesStatisticsPrints.h"
#include "dues/DuesStatisticsWindow.h"
#include "platform/Clock.h"
#include "platform/report/Report.h"
#include "platform/report/ReportPages.h"
#include "platform/ui/Desktop.h"
#include "platform/ui/ReportOutput.h"
#include "support/DuesSeed.h"
#include "support/ModalScript.h"
#include "support/PdfText.h"

using namespace lumetra;
using namespace lumetra::test;

// The dues statistics prints: each tab's template with its boxes, the rows of the last statement
// (a keyword query included) and the per-member report, read from the page model and the PDF.
class DuesStatisticsPrintsTest : public QObject {
    Q_OBJECT
    DuesSession session;
    // Never emptied between tests, so a file count is compared only with one taken just before.
    QTemporaryDir out;
    Connection& c() { return session.c(); }

    // Tab 0 is the summary, 1 the list per member, 2 the unpaid months and 3 the other fees.
    static void showTab(DuesStatisticsWindow& w, int tab) {
        w.findChild<QTabBar*>(QStringLiteral("高级选择夹1"))->setCurrentIndex(tab);
    }
    // Every text of every page, and the grid's title cells apart.
    static QStringList texts(const ReportPages& pages, bool titlesOnly = false) {
        // Hides the member of the same name, which a static method couldn't use anyway. Texts keep
        // the order of pages and items, which the comparison of the titles depends on.
        QStringList out;
        for (const ReportPage& page : pages.pages)
            for (const ReportItem& item : page.items)
                if (item.kind == ReportItem::Kind::Text && (!titlesOnly || item.source == QStringLiteral("#title")))
                    out << item.text;
        return out;
    }
    // Applied to PDF text and expected text alike, as normalising turns "（某某市总工会）" into
    // "(某某市总工会)".
    static QString flat(const QString& text) {
        QString t = text.normalized(QString::NormalizationForm_KC);
        return t.remove(QRegularExpression(QStringLiteral("\\s")));
    }
    int pdfCount() const { return QDir(out.path()).entryList(QDir::Files).size(); }

private slots:
    // The seeded figures are what all later tests expect; a change here moves their numbers.
    void initTestCase() {
        QString error;
        QVERIFY2(session.setUp(&error), qPrintable(error));
        QVERIFY(out.isValid());
        ReportOutput::setPdfFolder(out.path());
        Clock::set(QDateTime(QDate(2016, 5, 15), QTime(9, 0)));
        QVERIFY(session.empty({"收费明细表", "收费登记表", "会费预交信息表", "会员缴费记录表", "会员信息表"}));
        QVERIFY(seedDuesMember(c(), QStringLiteral("M001"), QStringLiteral("张三"), 10));
        QVERIFY(seedDuesMember(c(), QStringLiteral("M002"), QStringLiteral("李四"), 20));
        // M001 pays for January and September, which lie in different quarters, so both the month
        // and the quarter summary get two rows.
        QVERIFY(seedDuesPayment(c(), QStringLiteral("ZZ201601"), QStringLiteral("M001"),
                                QDateTime(QDate(2016, 3, 5), QTime(10, 0)),
                                {QStringLiteral("2016年1月"), QStringLiteral("2016年9月")}, 10.5));
        // The second January payment makes the count of that month and of the first quarter 2,
        // against 1 for September and the third quarter.
        QVERIFY(seedDuesPayment(c(), QStringLiteral("ZZ201602"), QStringLiteral("M002"),
                                QDateTime(QDate(2016, 3, 6), QTime(12, 0)), {QStringLiteral("2016年1月")}, 20));
        // Three months at M002's 20 make the 60 that the unpaid tab shows as 60.00.
        QVERIFY(
            c().execute(QStringLiteral("INSERT INTO \"会费预交信息表\" (\"会员编号\", \"起始年月\", \"截止年月\", "
                                       "\"缴费月数\", \"应缴会费\") VALUES ('M002', '2016年2月', '2016年4月', 3, 60)"))
                .ok);
        // An entry that isn't monthly dues; otherFeesAsList looks for its number. The time is
        // bound as a parameter, so its text format doesn't matter.
        QVERIFY(c().execute(QStringLiteral("INSERT INTO \"会员缴费记录表\" (\"缴费编号\", \"缴费会员\", \"缴费时间\", "
                                           "\"交款人\", \"收费员\", \"缴费金额\") VALUES ('JF2016030001', 'M001', ?, "
                                           "'张三', 'admin', 12.5)"),
                            {QDateTime(QDate(2016, 3, 7), QTime(9, 0))})
                    .ok);
        appContext().currentUserName = QStringLiteral("admin");
        appContext().unitName = QStringLiteral("某某市总工会");
    }
    void cleanupTestCase() { ReportOutput::setPdfFolder({}); }

    void tabs_data() {
        QTest::addColumn<int>("tab");
        QTest::addColumn<QString>("angle");
        QTest::addColumn<QStringList>("titles");
        QTest::addColumn<QStringList>("shown");  // texts printed exactly so
        // The counts "1" and "2" are matched as whole texts, yet the running numbers are texts of
        // the same form; the quarter names are the stronger proof of the rows.
        QTest::newRow("summary by quarter")
            << 0 << "季度" << QStringList{"序号", "季度", "总笔数", "缴费合计"}
            << QStringList{"会费统计信息表", "（某某市总工会）", "2016年第一季度", "2016年第三季度", "1", "2"};
        QTest::newRow("summary by month") << 0 << "缴费年月" << QStringList{"序号", "缴费年月", "总笔数", "缴费合计"}
                                          << QStringList{"会费统计信息表", "2016年1月", "2016年9月"};
        // 10.50 is M001's January alone; had September been added, the sum would be 21.00.
        QTest::newRow("per member") << 1 << "缴费年月"
                                    << QStringList{"序号",     "会员编号",   "姓名",     "性别",    "出生日期",
                                                   "入会时间", "月固定收入", "月缴会费", "缴费总计"}
                                    << QStringList{"个人缴费情况统计信息表",
                                                   "（某某市总工会）",
                                                   "统计角度：缴费年月  统计条件：2016年1月",
                                                   "M001",
                                                   "M002",
                                                   "10.50"};
        // M002 appears through the prepaid period from 2016年2月 to 2016年4月, not through the January
        // payment.
        QTest::newRow("unpaid") << 2 << "缴费年月"
                                << QStringList{"序号",     "会员编号", "姓名",     "入会时间", "会龄",     "月固定收入",
                                               "月缴标准", "起始年月", "截止年月", "缴费月数", "应缴会费", "已缴会费"}
                                << QStringList{"未缴费明细信息表", "（某某市总工会）", "M002", "2016年2月", "60.00"};
    }
    void tabs() {
        QFETCH(int, tab);
        QFETCH(QString, angle);
        QFETCH(QStringList, titles);
        QFETCH(QStringList, shown);
        DuesStatisticsWindow w;
        // The combo box is touched only when the wanted angle isn't already set; otherwise the
        // window's initial state is what gets printed.
        if (angle != textOf(w, QStringLiteral("组合框_统计角度")))
            QVERIFY(chooseItem(w, QStringLiteral("组合框_统计角度"), angle));
        showTab(w, tab);
        Report report;
        // The builder works on what the window last displayed, so the angle and tab have to be set
        // before w.shown() is taken.
        QVERIFY2(BuildDuesStatisticsReport(report, w.shown(), appContext().unitName, c()),
                 qPrintable(report.errorText()));
        const ReportPages pages = report.layout();
        // Layout reports trouble in the pages it returns, so a report that was built without error
        // still needs this check.
        QVERIFY2(pages.error.isEmpty(), qPrintable(pages.error));
        // Compares the whole list, so a column missing, added or moved fails.
        QCOMPARE(texts(pages, true), titles);
        const QStringList all = texts(pages);
        for (const QString& text : shown) QVERIFY2(all.contains(text), qPrintable(text + " in " + all.join('|')));
        // The button previews the same.
        const int before = pdfCount();
        pressEnabled(w, QStringLiteral("按钮_打印表单"));
        // Exactly one new file proves that lastPdf below belongs to this press and not to an
        // earlier test.
        QCOMPARE(pdfCount(), before + 1);
        const QString pdf = flat(pdfText(ReportOutput::lastPdf()));
        for (const QString& text : shown) QVERIFY2(pdf.contains(flat(text)), qPrintable(text));
    }

    // Without a unit name the line under the title stays empty: no bare "（）".
    void noUnitNoBrackets_data() {
        QTest::addColumn<int>("tab");
        QTest::newRow("summary") << 0;
        QTest::newRow("per member") << 1;
        QTest::newRow("unpaid") << 2;
    }
    void noUnitNoBrackets() {
        QFETCH(int, tab);
        DuesStatisticsWindow w;
        showTab(w, tab);
        Report report;
        // The empty name is handed straight to the builder, so the unit name in the shared context
        // stays as the other tests need it.
        QVERIFY2(BuildDuesStatisticsReport(report, w.shown(), QString(), c()), qPrintable(report.errorText()));
        QCOMPARE(report.boxText(QStringLiteral("单位名称")), QString());
        const QStringList all = texts(report.layout());
        // Looks for the pair inside longer texts as well, not only as a text of its own.
        QVERIFY2(all.filter(QStringLiteral("（）")).isEmpty(), qPrintable(all.join('|')));
    }

    void keywordRows() {
        DuesStatisticsWindow w;
        showTab(w, 1);
        QVERIFY(chooseItem(w, QStringLiteral("组合框_查询字段"), QStringLiteral("姓名")));
        // Part of a name is enough: 李 finds 李四, M002, and leaves out 张三, M001.
        setText(w, QStringLiteral("编辑框_关键词"), QStringLiteral("李"));
        click(w, QStringLiteral("按钮_查询"));
        pressEnabled(w, QStringLiteral("按钮_打印表单"));
        // Read without flat, because the member numbers are plain ASCII.
        const QString pdf = pdfText(ReportOutput::lastPdf());
        QVERIFY(pdf.contains(QStringLiteral("M002")));
        QVERIFY(!pdf.contains(QStringLiteral("M001")));
        // The summary of the same keyword: one member's months only.
        showTab(w, 0);
        QVERIFY(chooseItem(w, QStringLiteral("组合框_查询字段"), QStringLiteral("人员编号")));
        setText(w, QStringLiteral("编辑框_关键词"), QStringLiteral("M001"));
        // The query has to run before w.shown() is read; a keyword only typed in isn't yet part of
        // a statement.
        click(w, QStringLiteral("按钮_查询"));
        Report report;
        QVERIFY(BuildDuesStatisticsReport(report, w.shown(), appContext().unitName, c()));
        // January and September of M001 give two rows whether the summary goes by month or by
        // quarter.
        QCOMPARE(report.rows().recordCount(), 2);
    }

    void memberReport() {
        DuesStatisticsWindow w;
        showTab(w, 1);
        // Narrows the range to one month, so the amounts are single payments: 10.50 for M001 and
        // 20.00 for M002.
        QVERIFY(chooseItem(w, QStringLiteral("组合框_统计条件"), QStringLiteral("2016年1月")));
        Report report;
        QVERIFY2(BuildMemberDuesReport(report, w.shown(), appContext().unitName, c()), qPrintable(report.errorText()));
        const QStringList all = texts(report.layout());
        for (const QString& text :
             {QStringLiteral("某某市总工会会费收缴统计表"), QStringLiteral("某某市总工会"),
              QStringLiteral("当前统计范围：2016年1月"), QStringLiteral("10.50"), QStringLiteral("20.00")})
            QVERIFY2(all.contains(text), qPrintable(text + " in " + all.join('|')));
        // This report prints the unit's name bare, where the tab prints put it in brackets.
        QVERIFY(!all.contains(QStringLiteral("（某某市总工会）")));
        int before = pdfCount();
        pressEnabled(w, QStringLiteral("按钮_打印个人缴费统计报表"));
        QCOMPARE(pdfCount(), before + 1);
        QVERIFY(flat(pdfText(ReportOutput::lastPdf())).contains(QStringLiteral("某某市总工会会费收缴统计表")));
        // On the other tabs the button prints nothing.
        for (int tab : {0, 2, 3}) {
            showTab(w, tab);
            // Taken anew for each tab, so a file written on one tab isn't blamed on the next.
            before = pdfCount();
            click(w, QStringLiteral("按钮_打印个人缴费统计报表"));
            QCOMPARE(pdfCount(), before);
        }
    }

    void otherFeesAsList() {
        DuesStatisticsWindow w;
        // The seeded entry JF2016030001 has to reach the PDF under the heading 其他缴费明细.
        showTab(w, 3);
        pressEnabled(w, QStringLiteral("按钮_打印表单"));
        const QString pdf = flat(pdfText(ReportOutput::lastPdf()));
        QVERIFY2(pdf.contains(QStringLiteral("其他缴费明细")), qPrintable(pdf));
        QVERIFY(pdf.contains(QStringLiteral("JF2016030001")));
    }
};

// Defines a main of its own, so this test is built as a separate program from the receipts test.
QTEST_MAIN(DuesStatisticsPrintsTest)
#include "tst_db_duesstatisticsprints.moc"
