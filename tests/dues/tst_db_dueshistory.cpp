/*
 * Runs the dues history window against a real database session and checks each action twice: in
 * what the window shows and in what the tables hold. One DuesSession serves the whole run, while
 * init() refills its tables and resets the scripted prompter before every test and every data row,
 * so tests may delete freely. A test first arranges the stored data and the current member, then
 * builds the window, which shows that member from construction on, and then clicks, ticks or
 * triggers. Several tests change the tables behind an open window to play another workstation.
 * Print settings and modal hooks are global, so a test that sets them for a print puts them back.
 */
#include <QAction>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPrintDialog>
#include <QRegularExpression>
#include <QtTest>

#include "core/ApplicationContext.h"
#include "dues/DuesHistoryWindow.h"
#include "dues/DuesPayments.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/Desktop.h"
#include "platform/ui/Prompter.h"
#include "platform/ui/ReportOutput.h"
#include "support/DuesSeed.h"
#include "support/GridInput.h"
#include "support/ModalScript.h"
#include "support/PdfText.h"
#include "support/RefusingTable.h"

using namespace lumetra;
using namespace lumetra::test;

// QtTest keeps data columns by meta type, so addColumn<RowMove> and QFETCH(RowMove, ...) rely on
// this declaration. It has to stand at global scope with the full name, outside any namespace.
Q_DECLARE_METATYPE(lumetra::test::RowMove)

// The payment history: list, header, months and the two deletions, through the window.
class DuesHistoryTest : public QObject {
    Q_OBJECT
    DuesSession session;
    // A reference into session, so session must stay declared above it. Assigning a new
    // ScriptedPrompter to it overwrites the session's own prompter and does not rebind the
    // reference.
    ScriptedPrompter& prompts = session.prompts;

    Connection& c() { return session.c(); }
    int count(const QString& table) { return session.count(table); }
    // Both ends are included and months carry no leading zero: yearMonths(2015, 1, 3) gives
    // 2015年1月, 2015年2月, 2015年3月. The range stays within one year, so a longer span is built by
    // joining two lists.
    static QStringList yearMonths(int year, int from, int to) {
        QStringList m;
        for (int i = from; i <= to; ++i) m << QStringLiteral("%1年%2月").arg(year).arg(i);
        return m;
    }
    static QStringList items(const QListWidget& list) {
        QStringList out;
        for (int i = 0; i < list.count(); ++i) out << list.item(i)->text();
        return out;
    }
    // Every month asked for is listed and gets its tick.
    void tickMonths(DuesHistoryWindow& w, const QStringList& months) {
        DataGrid& g = w.detailGrid();
        int ticked = 0;
        // Row 0 holds the headings and the last row the total, so the loop runs over the month
        // rows between them. Column 3 is the month text, column 0 the tick.
        for (int r = 1; r < g.rowCount() - 1; ++r)
            if (months.contains(g.text(r, 3))) {
                g.setChecked(r, 0, true);
                ++ticked;
            }
        // Catches a month that is not in the grid, which would otherwise be left out silently. A
        // failing QCOMPARE returns only from this helper: the test is marked as failed, but its
        // remaining lines still run.
        QCOMPARE(ticked, months.size());
    }

private slots:
    // Runs once, before everything else. If the session cannot be set up, QtTest runs no test
    // function at all, and the error text says why.
    void initTestCase() {
        QString error;
        QVERIFY2(session.setUp(&error), qPrintable(error));
    }
    // QtTest calls this before each test function and again for each data row. It leaves 4 payment
    // headers and 3 + 3 + 12 + 12 = 30 month rows, the base for the counts expected further down;
    // a change to the seed changes those numbers too.
    void init() {
        QVERIFY(session.empty({"收费明细表", "收费登记表", "会员信息表"}));
        // The figures agree with each other: 0.3 percent of a base of 3910 is 11.73, the monthly
        // amount that ZZ201601 was also paid at.
        QVERIFY(seedDuesMember(c(), QStringLiteral("M001"), QStringLiteral("张三"), 11.73, QStringLiteral("S02"), 3910,
                               0.3));
        QVERIFY(seedDuesMember(c(), QStringLiteral("M002"), QStringLiteral("李四"), 20));
        // Payment order is by time, then by sequence: ZZ2016100 after ZZ201699 at the same moment.
        const QDateTime early(QDate(2016, 1, 5), QTime(9, 0)), late(QDate(2016, 12, 20), QTime(15, 45, 30));
        // ZZ2016100 is stored before ZZ201699 although it must be listed after it. Neither the
        // order of insertion nor plain text order, where "1" comes before "9", would give the
        // expected list; only comparing 99 with 100 as numbers does.
        QVERIFY(seedDuesPayment(c(), QStringLiteral("ZZ2016100"), QStringLiteral("M001"), early, yearMonths(2015, 1, 3),
                                10));
        QVERIFY(seedDuesPayment(c(), QStringLiteral("ZZ201699"), QStringLiteral("M001"), early, yearMonths(2015, 4, 6),
                                10));
        QVERIFY(seedDuesPayment(c(), QStringLiteral("ZZ201601"), QStringLiteral("M001"), late, yearMonths(2016, 1, 12),
                                11.73, QStringLiteral("收款员乙")));
        // Same moment and same months as ZZ201601 but another member. A list or a deletion that
        // overlooked the member would show up in the counts or in the list of M001.
        QVERIFY(seedDuesPayment(c(), QStringLiteral("ZZ201602"), QStringLiteral("M002"), late, yearMonths(2016, 1, 12),
                                20));
        // Drops questions, messages and unused answers left by the test before. With no answers
        // scripted, the tests count on a question being accepted.
        prompts = ScriptedPrompter();
        appContext().currentMemberNumber = QStringLiteral("M001");
    }

    void opening() {
        DuesHistoryWindow w;
        QCOMPARE(w.windowTitle(), QStringLiteral("个人会费缴纳记录"));
        QCOMPARE(textOf(w, QStringLiteral("编辑框_姓名")), QStringLiteral("张三"));
        QCOMPARE(textOf(w, QStringLiteral("编辑框_当前身份")), QStringLiteral("在职非会员"));
        QCOMPARE(textOf(w, QStringLiteral("编辑框_会费计算基数")), QStringLiteral("3910.00"));
        QCOMPARE(textOf(w, QStringLiteral("编辑框_会费计算比例")), QStringLiteral("0.3"));
        QCOMPARE(textOf(w, QStringLiteral("编辑框_每月应缴会费")), QStringLiteral("11.73"));
        QCOMPARE(items(w.paymentList()), (QStringList{"ZZ201699(2015年4月-2015年6月)", "ZZ2016100(2015年1月-2015年3月)",
                                                      "ZZ201601(2016年1月-2016年12月)"}));
        // The last is selected and shown.
        QCOMPARE(w.selectedPaymentNumber(), QStringLiteral("ZZ201601"));
        QCOMPARE(textOf(w, QStringLiteral("编辑框_发生时间")), QStringLiteral("2016年12月20日15时45分30秒"));
        QCOMPARE(textOf(w, QStringLiteral("编辑框_起始年月")), QStringLiteral("2016年1月"));
        QCOMPARE(textOf(w, QStringLiteral("编辑框_缴费月数")), QStringLiteral("12"));
        QCOMPARE(textOf(w, QStringLiteral("编辑框_月缴金额")), QStringLiteral("11.73"));
        QCOMPARE(textOf(w, QStringLiteral("编辑框_收款人")), QStringLiteral("收款员乙"));
        DataGrid& g = w.detailGrid();
        // One heading row, twelve months and one total row. The total therefore sits in row 13 and
        // reads 12 × 11.73 = 140.76.
        QCOMPARE(g.rowCount(), 1 + 12 + 1);
        QCOMPARE(g.text(0, 2), QStringLiteral("明细编号"));
        QCOMPARE(g.text(1, 2), QStringLiteral("ZZ201601MX01"));
        QCOMPARE(g.text(13, 1), QStringLiteral("合计"));
        QCOMPARE(g.text(13, 5), QStringLiteral("140.76"));

        // Choosing an item shows that payment; its number comes from the item, not its text.
        QVERIFY(showForInput(w));
        moveToRow(w.paymentList(), 1, RowMove::Click);
        QCOMPARE(w.selectedPaymentNumber(), QStringLiteral("ZZ2016100"));
        QCOMPARE(textOf(w, QStringLiteral("编辑框_起始年月")), QStringLiteral("2015年1月"));
        QCOMPARE(w.detailGrid().text(1, 2), QStringLiteral("ZZ2016100MX01"));
    }

    // Taking January and December off leaves ten months, 10 × 11.73 = 117.30, and the span shrinks
    // at both ends. With all twelve gone the header stays, listed with an empty span as "(-)",
    // zero months and an empty total.
    void deleteMonths_data() {
        QTest::addColumn<QStringList>("ticked");
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("months");
        QTest::addColumn<QString>("total");
        QTest::addColumn<int>("rowsLeft");
        QTest::newRow("first and last of twelve")
            << QStringList{"2016年1月", "2016年12月"} << "ZZ201601(2016年2月-2016年11月)"
            << "10"
            << "117.30" << 10;
        QTest::newRow("all twelve") << yearMonths(2016, 1, 12) << "ZZ201601(-)"
                                    << "0"
                                    << "" << 0;
    }
    void deleteMonths() {
        QFETCH(QStringList, ticked);
        QFETCH(QString, item);
        QFETCH(QString, months);
        QFETCH(QString, total);
        QFETCH(int, rowsLeft);
        DuesHistoryWindow w;
        tickMonths(w, ticked);
        click(w, QStringLiteral("按钮_删除所选明细"));
        // No answer is scripted, so the question counts as accepted and the deletion goes through.
        QCOMPARE(prompts.questions, QStringList{"确定要删除当前所选择的明细么？"});
        QCOMPARE(prompts.messages, QStringList());
        // Item 2 is ZZ201601, the last of the three payments. It keeps its place in the list even
        // when it has no months left.
        QCOMPARE(w.paymentList().item(2)->text(), item);
        QCOMPARE(textOf(w, QStringLiteral("编辑框_缴费月数")), months);
        QCOMPARE(
            c().scalar(QStringLiteral("SELECT COUNT(*) FROM \"收费明细表\" WHERE \"总账编号\" = 'ZZ201601'")).toInt(),
            rowsLeft);
        Recordset h;
        QVERIFY(c().query(h, QStringLiteral("SELECT * FROM \"收费登记表\" WHERE \"总账编号\" = 'ZZ201601'"), {},
                          QStringLiteral("收费登记表")));
        QCOMPARE(h.integer(QStringLiteral("缴费月数")), qint64(rowsLeft));
        // Without months the stored total is NULL, not 0, which is why the amount is compared only
        // when rows are left.
        QCOMPARE(h.isNull(QStringLiteral("合计金额")), rowsLeft == 0);
        if (rowsLeft > 0) QCOMPARE(h.real(QStringLiteral("合计金额")), 117.3);
        QCOMPARE(h.real(QStringLiteral("月缴金额")), 11.73);  // stays
        QCOMPARE(h.text(QStringLiteral("收款人")), QStringLiteral("收款员乙"));
        QCOMPARE(textOf(w, QStringLiteral("编辑框_合计金额")), total);
        // The other payments and the other member are untouched.
        QCOMPARE(count(QStringLiteral("收费明细表")), 3 + 3 + rowsLeft + 12);
    }

    // Three ways in which nothing may be deleted, run in a row on one window: no tick at all, a
    // question answered with no, and a database that refuses the header update. The ticks set for
    // the second case stay in place and serve the third.
    void deleteMonthsRefusals() {
        DuesHistoryWindow w;
        click(w, QStringLiteral("按钮_删除所选明细"));
        QCOMPARE(prompts.messages, QStringList{"请勾选要删除的数据！"});
        // The 合计 row is never read as a month; Cancel deletes nothing.
        w.detailGrid().setChecked(w.detailGrid().rowCount() - 1, 0, true);
        tickMonths(w, {QStringLiteral("2016年5月")});
        // One answer is used up by one question. The first click below is cancelled, and the
        // second finds no answer left, so it is accepted and reaches the refused write.
        prompts.answers = {false};
        click(w, QStringLiteral("按钮_删除所选明细"));
        // The ticked numbers are put into the application context before the question is answered,
        // so they are there after Cancel as well. The ticked total row adds nothing to them.
        QCOMPARE(appContext().tickedPaymentDetailNumbers, QStringList{"ZZ201601MX05"});
        QCOMPARE(count(QStringLiteral("收费明细表")), 30);
        // A header that refuses its update keeps the months too.
        {
            QVERIFY(refuseWrites(c(), QStringLiteral("收费登记表"), QStringLiteral("总账编号"),
                                 QStringLiteral("ZZ201601")));
            click(w, QStringLiteral("按钮_删除所选明细"));
            QVERIFY(allowWrites(c(), QStringLiteral("收费登记表")));
        }
        QCOMPARE(prompts.messages.last(), QStringLiteral("删除账目失败！"));
        // Month rows and header have to change together or not at all. If the rows went although
        // the header failed, 29 would be left here beside a header still saying 12.
        QCOMPARE(count(QStringLiteral("收费明细表")), 30);
        QCOMPARE(c().scalar(QStringLiteral("SELECT \"缴费月数\" FROM \"收费登记表\" WHERE \"总账编号\" = 'ZZ201601'"))
                     .toInt(),
                 12);
    }

    void deletePayment() {
        DuesHistoryWindow w;
        // A refused header delete keeps the months as well.
        {
            QVERIFY(refuseWrites(c(), QStringLiteral("收费登记表"), QStringLiteral("总账编号"),
                                 QStringLiteral("ZZ201601"), nullptr, true));
            // Triggers the menu's action directly, found by its object name, so no popup has to
            // open. The later calls to DeletePayment() take the same deletion without the menu.
            w.popupMenu().findChild<QAction*>(QStringLiteral("删除当前账目"))->trigger();
            QVERIFY(allowWrites(c(), QStringLiteral("收费登记表")));
        }
        QCOMPARE(prompts.questions, QStringList{"确定要删除当前所选的数据么？\n总账编号：ZZ201601"});
        QCOMPARE(prompts.messages, QStringList{"删除账目失败！"});
        QCOMPARE(count(QStringLiteral("收费明细表")), 30);
        QCOMPARE(count(QStringLiteral("收费登记表")), 4);

        // Clears the recorded failure, so the empty message list checked below speaks only for the
        // cancelled and the completed deletion.
        prompts = ScriptedPrompter();
        prompts.answers = {false};
        w.DeletePayment();
        QCOMPARE(count(QStringLiteral("收费登记表")), 4);

        // The single no was used up by the call before, so this one is accepted. ZZ201601 goes
        // with its twelve months: 4 − 1 = 3 headers and 30 − 12 = 18 month rows.
        w.DeletePayment();
        QCOMPARE(prompts.messages, QStringList());
        QCOMPARE(count(QStringLiteral("收费登记表")), 3);
        QCOMPARE(count(QStringLiteral("收费明细表")), 18);
        QCOMPARE(items(w.paymentList()),
                 (QStringList{"ZZ201699(2015年4月-2015年6月)", "ZZ2016100(2015年1月-2015年3月)"}));
        // With the deleted payment gone from the end of the list, the new last one becomes
        // current, and the grid is filled with its months.
        QCOMPARE(w.selectedPaymentNumber(), QStringLiteral("ZZ2016100"));
        QCOMPARE(w.detailGrid().text(1, 3), QStringLiteral("2015年1月"));
    }

    // The payment made current by click, right-click or arrow key is the one shown, the one
    // both deletions act on, the one named by the question and the one whose receipt prints.
    void actionsFollowTheCurrentPayment_data() {
        QTest::addColumn<RowMove>("how");
        QTest::addColumn<QString>("action");
        // Three ways of moving times three actions give nine rows. The action text picks the
        // branch in the test; only the payment deletion also uses it to find the menu action.
        for (const RowMove how : {RowMove::Click, RowMove::RightClick, RowMove::ArrowKey})
            for (const char* action : {"删除当前账目", "删除所选明细", "打印当前记录收据"})
                QTest::newRow(qPrintable(rowMoveName(how) + QLatin1Char(' ') + QString::fromUtf8(action)))
                    << how << QString::fromUtf8(action);
    }
    void actionsFollowTheCurrentPayment() {
        QFETCH(RowMove, how);
        QFETCH(QString, action);
        DuesHistoryWindow w;
        QVERIFY(showForInput(w));
        QListWidget& list = w.paymentList();
        // The window opens on the last payment, row 2. Going to row 0 first makes the next move a
        // real change and leaves ZZ201699 as the payment that a stale selection would act on.
        moveToRow(list, 0, RowMove::Click);  // ZZ201699, chosen first
        moveToRow(list, 1, how);             // then ZZ2016100
        QCOMPARE(list.currentRow(), 1);
        QCOMPARE(w.selectedPaymentNumber(), QStringLiteral("ZZ2016100"));
        QCOMPARE(textOf(w, QStringLiteral("编辑框_起始年月")), QStringLiteral("2015年1月"));
        const auto monthsOf = [this](const char* payment) {
            return c()
                .scalar(QStringLiteral("SELECT COUNT(*) FROM \"收费明细表\" WHERE \"总账编号\" = ?"),
                        {QString::fromLatin1(payment)})
                .toInt();
        };
        if (action == QStringLiteral("删除当前账目")) {
            w.popupMenu().findChild<QAction*>(action)->trigger();
            QCOMPARE(prompts.questions, QStringList{"确定要删除当前所选的数据么？\n总账编号：ZZ2016100"});
            QCOMPARE(monthsOf("ZZ2016100"), 0);
            QCOMPARE(
                c().scalar(QStringLiteral("SELECT COUNT(*) FROM \"收费登记表\" WHERE \"人员编号\" = 'M001'")).toInt(),
                2);
        } else if (action == QStringLiteral("删除所选明细")) {
            // 2015年2月 occurs only in ZZ2016100, so the tick itself already fails if the grid shows
            // another payment. One of three months goes and two are left.
            tickMonths(w, {QStringLiteral("2015年2月")});
            click(w, QStringLiteral("按钮_删除所选明细"));
            QCOMPARE(monthsOf("ZZ2016100"), 2);
            QCOMPARE(
                c().scalar(QStringLiteral("SELECT \"缴费月数\" FROM \"收费登记表\" WHERE \"总账编号\" = 'ZZ2016100'"))
                    .toInt(),
                2);
        } else {
            QTemporaryDir pdfs;
            ReportOutput::setPdfFolder(pdfs.path());
            // Stands in for the user: a print dialog is accepted, any other dialog rejected, so
            // nothing waits for input. Together with the PDF folder this turns the print into a
            // file the test can read.
            Desktop::setModalHook([](QDialog& d) {
                return int(qobject_cast<QPrintDialog*>(&d) ? QDialog::Accepted : QDialog::Rejected);
            });
            click(w, QStringLiteral("按钮_打印会费收据"));
            // The hook and the folder are reset before the checks, because a failing check returns
            // at once and would leave them set for the tests that follow. The PDF is read while
            // the temporary folder still exists.
            Desktop::setModalHook({});
            ReportOutput::setPdfFolder({});
            const QString text = pdfRawText(ReportOutput::lastPdf());
            QVERIFY2(text.contains(QStringLiteral("ZZ2016100")), qPrintable(text));
            QVERIFY2(!text.contains(QStringLiteral("ZZ201699")) && !text.contains(QStringLiteral("ZZ201601")),
                     qPrintable(text));
        }
        // The other payments keep their months.
        QCOMPARE(monthsOf("ZZ201699"), 3);
        QCOMPARE(monthsOf("ZZ201601"), 12);
    }

    // Deleting months of a payment that is not the last keeps that payment current: the boxes,
    // the months left and the receipt are still its own.
    void deletedMonthsKeepThePaymentCurrent() {
        // Only payments are cleared; the members seeded by init() stay. Two payments are enough
        // here: the first is worked on, and the second, being last, is the one a careless reload
        // would jump to.
        QVERIFY(session.empty({"收费明细表", "收费登记表"}));
        const QDateTime early(QDate(2026, 1, 5), QTime(9, 0)), late(QDate(2026, 4, 2), QTime(10, 0));
        QVERIFY(seedDuesPayment(c(), QStringLiteral("ZZ202601"), QStringLiteral("M001"), early, yearMonths(2026, 1, 3),
                                10));
        QVERIFY(
            seedDuesPayment(c(), QStringLiteral("ZZ202604"), QStringLiteral("M001"), late, yearMonths(2026, 4, 6), 10));
        DuesHistoryWindow w;
        QVERIFY(showForInput(w));
        moveToRow(w.paymentList(), 0, RowMove::Click);
        QCOMPARE(w.selectedPaymentNumber(), QStringLiteral("ZZ202601"));
        tickMonths(w, {QStringLiteral("2026年1月"), QStringLiteral("2026年2月")});
        click(w, QStringLiteral("按钮_删除所选明细"));
        QCOMPARE(prompts.messages, QStringList());
        QCOMPARE(w.paymentList().currentRow(), 0);
        QCOMPARE(w.selectedPaymentNumber(), QStringLiteral("ZZ202601"));
        // Of three months only March is left, so the span starts and ends with it and the total is
        // 1 × 10. Its detail number stays MX03: the months left are not numbered anew.
        QCOMPARE(w.paymentList().item(0)->text(), QStringLiteral("ZZ202601(2026年3月-2026年3月)"));
        QCOMPARE(textOf(w, QStringLiteral("编辑框_起始年月")), QStringLiteral("2026年3月"));
        QCOMPARE(textOf(w, QStringLiteral("编辑框_缴费月数")), QStringLiteral("1"));
        QCOMPARE(textOf(w, QStringLiteral("编辑框_合计金额")), QStringLiteral("10.00"));
        QCOMPARE(w.detailGrid().rowCount(), 1 + 1 + 1);
        QCOMPARE(w.detailGrid().text(1, 2), QStringLiteral("ZZ202601MX03"));

        QTemporaryDir pdfs;
        ReportOutput::setPdfFolder(pdfs.path());
        Desktop::setModalHook(
            [](QDialog& d) { return int(qobject_cast<QPrintDialog*>(&d) ? QDialog::Accepted : QDialog::Rejected); });
        click(w, QStringLiteral("按钮_打印会费收据"));
        Desktop::setModalHook({});
        ReportOutput::setPdfFolder({});
        const QString text = pdfRawText(ReportOutput::lastPdf());
        // The receipt is the strictest check of the current payment: the list could mark the right
        // row while the print still took the last payment.
        QVERIFY2(text.contains(QStringLiteral("ZZ202601")) && !text.contains(QStringLiteral("ZZ202604")),
                 qPrintable(text));

        // Once the payment itself is gone, the last one becomes current and is shown.
        w.DeletePayment();
        QCOMPARE(w.selectedPaymentNumber(), QStringLiteral("ZZ202604"));
        QCOMPARE(textOf(w, QStringLiteral("编辑框_起始年月")), QStringLiteral("2026年4月"));
        QCOMPARE(w.detailGrid().text(1, 2), QStringLiteral("ZZ202604MX01"));
    }

    // Both deletions of a payment another workstation removed meanwhile find nothing to remove,
    // which is no failure, and the window shows what is stored; when the payment's number went
    // since to another member's payment, that payment stays whole.
    void deletionsOfAPaymentGoneElsewhere_data() {
        QTest::addColumn<bool>("months");
        QTest::addColumn<bool>("numberGivenAgain");
        QTest::newRow("the payment, removed") << false << false;
        QTest::newRow("the payment, its number given again") << false << true;
        QTest::newRow("ticked months, removed") << true << false;
        QTest::newRow("ticked months, their numbers given again") << true << true;
    }
    void deletionsOfAPaymentGoneElsewhere() {
        QFETCH(bool, months);
        QFETCH(bool, numberGivenAgain);
        DuesHistoryWindow w;
        QCOMPARE(w.selectedPaymentNumber(), QStringLiteral("ZZ201601"));
        // The ticks are set while the months still exist, so the window holds numbers that the
        // statements below make stale.
        if (months) tickMonths(w, {QStringLiteral("2016年5月")});
        QVERIFY(c().execute(QStringLiteral("DELETE FROM \"收费明细表\" WHERE \"总账编号\" = 'ZZ201601'")).ok);
        QVERIFY(c().execute(QStringLiteral("DELETE FROM \"收费登记表\" WHERE \"总账编号\" = 'ZZ201601'")).ok);
        // The new payment of M002 has the same payment number and again twelve months, so its
        // detail numbers match those ticked. Only a deletion that also compares the member leaves
        // it whole.
        if (numberGivenAgain)
            QVERIFY(seedDuesPayment(c(), QStringLiteral("ZZ201601"), QStringLiteral("M002"),
                                    QDateTime(QDate(2017, 1, 3), QTime(10, 0)), yearMonths(2017, 1, 12), 20));
        if (months)
            click(w, QStringLiteral("按钮_删除所选明细"));
        else
            w.DeletePayment();
        QCOMPARE(prompts.messages, QStringList());
        QCOMPARE(items(w.paymentList()),
                 (QStringList{"ZZ201699(2015年4月-2015年6月)", "ZZ2016100(2015年1月-2015年3月)"}));
        QCOMPARE(count(QStringLiteral("收费登记表")), numberGivenAgain ? 4 : 3);
        // M001 keeps 3 + 3 months and M002 the 12 of ZZ201602. The payment under the reused number
        // adds 12 more, which must all still be there.
        QCOMPARE(count(QStringLiteral("收费明细表")), 3 + 3 + 12 + (numberGivenAgain ? 12 : 0));
        if (numberGivenAgain)
            QCOMPARE(
                c().scalar(QStringLiteral("SELECT \"缴费月数\" FROM \"收费登记表\" WHERE \"总账编号\" = 'ZZ201601'"))
                    .toInt(),
                12);
    }

    // Ticked months of which another workstation removed some meanwhile: the ones still stored go,
    // those gone are no failure, and the window shows the payment as stored.
    void tickedMonthsRemovedElsewhere() {
        DuesHistoryWindow w;
        tickMonths(w, {QStringLiteral("2016年5月"), QStringLiteral("2016年6月"), QStringLiteral("2016年7月")});
        // A second connection to the same database plays the other workstation. It removes May and
        // July through the regular deletion, which takes them off the header as well.
        Connection other;
        QVERIFY(session.db.folder->open(other));
        QVERIFY(DeletePaymentDetails(other, QStringLiteral("M001"), QStringLiteral("ZZ201601"),
                                     {QStringLiteral("ZZ201601MX05"), QStringLiteral("ZZ201601MX07")}));
        // Of the three ticked months only June is still stored. Twelve less two less one leaves
        // nine, and 9 × 11.73 = 105.57.
        click(w, QStringLiteral("按钮_删除所选明细"));
        QCOMPARE(prompts.messages, QStringList());
        QCOMPARE(
            c().scalar(QStringLiteral("SELECT COUNT(*) FROM \"收费明细表\" WHERE \"总账编号\" = 'ZZ201601'")).toInt(),
            9);
        QCOMPARE(c().scalar(QStringLiteral("SELECT \"缴费月数\" FROM \"收费登记表\" WHERE \"总账编号\" = 'ZZ201601'"))
                     .toInt(),
                 9);
        QCOMPARE(textOf(w, QStringLiteral("编辑框_缴费月数")), QStringLiteral("9"));
        QCOMPARE(w.detailGrid().rowCount(), 1 + 9 + 1);
        QCOMPARE(textOf(w, QStringLiteral("编辑框_合计金额")), QStringLiteral("105.57"));
    }

    // A reprint states the payment as stored when the print starts, read again at another
    // workstation's change; a payment removed there (also when its number went since to another
    // member's payment) is not printed, and the window shows what is stored.
    void reprintStatesTheStoredPayment_data() {
        QTest::addColumn<QStringList>("elsewhere");
        QTest::addColumn<int>("printMode");
        QTest::addColumn<QStringList>("printed");  // empty: nothing printed
        // The statements run in the order listed, so the rows under the old number are gone before
        // givenAgain inserts new ones with the same number.
        const QStringList removed{"DELETE FROM \"收费明细表\" WHERE \"总账编号\" = 'ZZ201601'",
                                  "DELETE FROM \"收费登记表\" WHERE \"总账编号\" = 'ZZ201601'"};
        const QStringList givenAgain =
            removed + QStringList{
                          "INSERT INTO \"收费登记表\" (\"总账编号\", \"人员编号\", \"起始年月\", "
                          "\"截止年月\", \"缴费月数\", \"月缴金额\", \"合计金额\", \"收款人\") VALUES "
                          "('ZZ201601', 'M002', '2017年1月', '2017年3月', 3, 8, 24, '收款员丙')",
                          "INSERT INTO \"收费明细表\" (\"明细编号\", \"总账编号\", \"人员编号\", "
                          "\"缴费年月\", \"应缴金额\", \"实缴金额\") VALUES ('ZZ201601MX01', 'ZZ201601', "
                          "'M002', '2017年1月', 8, 8)"};
        // Detail numbers are compared as text, which works because the month part has two digits:
        // MX03 to MX12 go. The header is not adjusted by itself, so it is set to match: 2 × 11.73
        // = 23.46.
        const QStringList monthsLeft{
            "DELETE FROM \"收费明细表\" WHERE \"总账编号\" = 'ZZ201601' AND \"明细编号\" > 'ZZ201601MX02'",
            "UPDATE \"收费登记表\" SET \"截止年月\" = '2016年2月', \"缴费月数\" = 2, \"合计金额\" = 23.46 "
            "WHERE \"总账编号\" = 'ZZ201601'"};
        for (const int mode : {0, 3}) {
            const QByteArray m = mode == 3 ? " (A4)" : " (ticket)";
            QTest::newRow("removed" + m) << removed << mode << QStringList();
            QTest::newRow("its number given to another member's payment" + m) << givenAgain << mode << QStringList();
        }
        // White space is taken out before comparing, so the lines of the receipt run together.
        // With 收款人 following right after February's amount, no third month can stand between them.
        QTest::newRow("months removed meanwhile (ticket)")
            << monthsLeft << 0 << QStringList{"时段：2016年1月至2016年2月", "2016年1月11.732016年2月11.73收款人"};
        QTest::newRow("months removed meanwhile (A4)")
            << monthsLeft << 3 << QStringList{"2016年1月至2016年2月会费", "¥23.46"};
    }
    void reprintStatesTheStoredPayment() {
        QFETCH(QStringList, elsewhere);
        QFETCH(int, printMode);
        QFETCH(QStringList, printed);
        appContext().receiptPrintMode = printMode;
        appContext().receiptPreview = true;
        DuesHistoryWindow w;
        QVERIFY(showForInput(w));
        QCOMPARE(w.selectedPaymentNumber(), QStringLiteral("ZZ201601"));
        // The window has already loaded all twelve months at this point. What the statements
        // change can reach the receipt only if the payment is read again for the print.
        Connection other;
        QVERIFY(session.db.folder->open(other));
        for (const QString& sql : elsewhere) QVERIFY2(other.execute(sql).ok, qPrintable(sql));

        QTemporaryDir pdfs;
        ReportOutput::setPdfFolder(pdfs.path());
        click(w, QStringLiteral("按钮_打印会费收据"));
        ReportOutput::setPdfFolder({});
        // Put back before the checks, since a failing one returns and would leave A4 printing on
        // for later tests.
        appContext().receiptPrintMode = 0;
        // Looks into the new, empty folder instead of asking lastPdf(), which could still name a
        // file from an earlier print and hide that nothing was printed.
        const QStringList files = QDir(pdfs.path()).entryList({QStringLiteral("*.pdf")});
        if (printed.isEmpty()) {
            QCOMPARE(files, QStringList());
            QCOMPARE(prompts.messages, QStringList{"该记录已在其他工作站被删除，未打印！"});
            QCOMPARE(items(w.paymentList()),
                     (QStringList{"ZZ201699(2015年4月-2015年6月)", "ZZ2016100(2015年1月-2015年3月)"}));
            QCOMPARE(w.selectedPaymentNumber(), QStringLiteral("ZZ2016100"));
            return;
        }
        QCOMPARE(files.size(), 1);
        QCOMPARE(prompts.messages, QStringList());
        // Text taken from a PDF can hold compatibility forms of characters, such as a full-width
        // colon. Form KC folds them into the plain ones, and the expected parts go through the
        // same steps, so both sides compare alike.
        QString text = pdfText(pdfs.filePath(files.first())).normalized(QString::NormalizationForm_KC);
        text.remove(QRegularExpression(QStringLiteral("\\s")));
        for (QString part : printed) {
            part = part.normalized(QString::NormalizationForm_KC).remove(QRegularExpression(QStringLiteral("\\s")));
            QVERIFY2(text.contains(part), qPrintable(part + QStringLiteral(" in ") + text));
        }
        QVERIFY2(text.contains(QStringLiteral("张三")) && !text.contains(QStringLiteral("2016年3月")),
                 qPrintable(text));
        QCOMPARE(textOf(w, QStringLiteral("编辑框_截止年月")), QStringLiteral("2016年2月"));
        QCOMPARE(w.detailGrid().rowCount(), 1 + 2 + 1);
    }

    // A payment over two years and a time of day late in the year are shown whole: the list and
    // the box are as wide as their texts.
    void longTextsAreShownWhole() {
        QVERIFY(session.empty({"收费明细表", "收费登记表"}));
        QStringList months = yearMonths(2025, 1, 12) + yearMonths(2026, 1, 12);
        QVERIFY(seedDuesPayment(c(), QStringLiteral("ZZ202612"), QStringLiteral("M001"),
                                QDateTime(QDate(2026, 12, 24), QTime(23, 58, 48)), months, 10));
        const QString remark = QStringLiteral("补缴2025年一月至2026年十二月会费（长期病假期间）");
        // The remark is written straight into the header, as the seeding call above passes none.
        // This has to happen before the window is built, since the window shows what it loaded
        // then.
        QVERIFY(c().execute(QStringLiteral("UPDATE \"收费登记表\" SET \"备注\" = ? WHERE \"总账编号\" = 'ZZ202612'"),
                            {remark})
                    .ok);
        DuesHistoryWindow w;
        // Widths mean something only once the window is shown and laid out.
        QVERIFY(showForInput(w));
        QListWidget& list = w.paymentList();
        const QString item = list.item(0)->text();
        QCOMPARE(item, QStringLiteral("ZZ202612(2025年1月-2026年12月)"));
        // The 4 pixels leave room for the margins around the text, so that it is not cut off
        // although it would fit to the pixel. The line edits below are measured with the same
        // allowance.
        QVERIFY2(list.viewport()->width() >= list.fontMetrics().horizontalAdvance(item) + 4,
                 qPrintable(QString::number(list.viewport()->width())));
        QCOMPARE(list.item(0)->toolTip(), item);
        auto* occurred = w.findChild<QLineEdit*>(QStringLiteral("编辑框_发生时间"));
        QCOMPARE(occurred->text(), QStringLiteral("2026年12月24日23时58分48秒"));
        QVERIFY2(occurred->contentsRect().width() - 4 >= occurred->fontMetrics().horizontalAdvance(occurred->text()),
                 qPrintable(QString::number(occurred->width())));
        // So are the header's months and amounts beside the buttons, and the remark.
        for (const char* name :
             {"编辑框_起始年月", "编辑框_截止年月", "编辑框_月缴金额", "编辑框_合计金额", "编辑框_备注"}) {
            auto* box = w.findChild<QLineEdit*>(QString::fromUtf8(name));
            // An empty box would pass any width check, so each one must hold a text first.
            QVERIFY2(!box->text().isEmpty() &&
                         box->contentsRect().width() - 4 >= box->fontMetrics().horizontalAdvance(box->text()),
                     qPrintable(QStringLiteral("%1 %2: %3").arg(name, box->text()).arg(box->width())));
        }
        QCOMPARE(textOf(w, QStringLiteral("编辑框_备注")), remark);
    }

    void memberWithoutPayments() {
        QVERIFY(seedDuesMember(c(), QStringLiteral("M003"), QStringLiteral("王五"), 5));
        appContext().currentMemberNumber = QStringLiteral("M003");
        DuesHistoryWindow w;
        QCOMPARE(w.paymentList().count(), 0);
        // At most the heading row may be there: without a payment there are no months and no total
        // row either.
        QCOMPARE(w.detailGrid().rowCount() <= 1, true);
        QCOMPARE(textOf(w, QStringLiteral("编辑框_起始年月")), QString());
        // With nothing selected the deletion ends with a message before any question is asked, and
        // the 4 payments of the other members stay.
        w.DeletePayment();
        QCOMPARE(prompts.messages, QStringList{"当前没有可删除的数据！"});
        QCOMPARE(prompts.questions, QStringList());
        QCOMPARE(count(QStringLiteral("收费登记表")), 4);
        // No receipt to print: refused before any print dialog opens.
        int dialogs = 0;
        // Counts every dialog and rejects it, so one that should not open fails the check below
        // instead of blocking the run.
        Desktop::setModalHook([&dialogs](QDialog&) {
            ++dialogs;
            return int(QDialog::Rejected);
        });
        click(w, QStringLiteral("按钮_打印会费收据"));
        Desktop::setModalHook({});
        QCOMPARE(prompts.messages.last(), QStringLiteral("当前没有数据被选择，不能执行此操作！"));
        QCOMPARE(dialogs, 0);
    }
};

// Supplies main() with the application object that widgets need. The class with Q_OBJECT is
// declared in a .cpp file, so its moc output has to be included here, after the class.
QTEST_MAIN(DuesHistoryTest)
#include "tst_db_dueshistory.moc"
