/*
 * Drives the fee list window, the fee editor and the store functions beneath them against a real
 * test database, checking both what the screen shows and what the tables hold. The session
 * supplies the connection and the scripted prompter, while the windows take their current member,
 * selected fee and editor mode from the application context, so a test sets the context before it
 * builds a window. Before each test or data row the tables are emptied and reseeded and the clock
 * is fixed, which makes fee numbers predictable. Second connections play another workstation, and
 * receipts are judged by the text of the PDF they produce.
 */
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

#include "core/ApplicationContext.h"
#include "dues/OtherFeeEditorWindow.h"
#include "dues/OtherFeeStore.h"
#include "dues/OtherFeesWindow.h"
#include "platform/Clock.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/Desktop.h"
#include "platform/ui/ReportOutput.h"
#include "support/ConnectionRace.h"
#include "support/DuesSeed.h"
#include "support/GridInput.h"
#include "support/ModalScript.h"
#include "support/PdfText.h"
#include "support/TestSupport.h"

using namespace lumetra;
using namespace lumetra::test;

// Other fees: the member's list, the editor's numbering, amount and saves, the receipt.
class OtherFeesTest : public QObject {
    Q_OBJECT
    DuesSession session;
    // A reference into the session, so it has to be declared after it: members are initialised in
    // order of declaration.
    ScriptedPrompter& prompts = session.prompts;
    QTemporaryDir out;

    Connection& c() { return session.c(); }
    // Stores a fee of 2 periods at 12.5, hence 25, dated 1 February 2016. The standard stays 12.5
    // whatever item is passed, so a JF002 record differs from its catalogue price of 100. Passing
    // a connection in through makes the insert come from another workstation; otherwise the
    // session's own is used.
    bool addRecord(const QString& number, const QString& member, const QString& item = QStringLiteral("JF001"),
                   Connection* through = nullptr) {
        return (through ? *through : c())
            .execute(QStringLiteral("INSERT INTO \"会员缴费记录表\" (\"缴费编号\", \"缴费会员\", \"缴费时间\", "
                                    "\"交款人\", \"收费员\", \"缴费项目\", \"缴费周期数\", \"周期缴费标准\", "
                                    "\"缴费金额\") VALUES (?, ?, ?, '本人', '甲', ?, 2, 12.5, 25)"),
                     {number, member, QDateTime(QDate(2016, 2, 1), QTime(0, 0)), item})
            .ok;
    }
    // The mode goes into the context before the editor is constructed: 1 adds a fee, 0 changes the
    // selected one. The editor lives only while step runs and is not shown by this helper. A
    // failed check inside step returns from the lambda alone, so the statements after openEditor
    // still run.
    void openEditor(int mode, const std::function<void(OtherFeeEditorWindow&)>& step) {
        appContext().feeEditAddMode = mode;
        OtherFeeEditorWindow w;
        step(w);
    }

private slots:
    void initTestCase() {
        QString error;
        QVERIFY2(session.setUp(&error), qPrintable(error));
        // Receipts printed by the tests land in the temporary folder, where pdfText can read them
        // back.
        ReportOutput::setPdfFolder(out.path());
    }
    // The folder setting outlives this object while the temporary directory goes with it, so the
    // setting is cleared here.
    void cleanupTestCase() { ReportOutput::setPdfFolder({}); }
    // Runs before each data row as well as before each plain test, so rows never see each other's
    // fees, prompts or selection of member.
    void init() {
        QVERIFY(session.empty({"会员缴费记录表", "会员缴费项目表", "会员信息表"}));
        QVERIFY(seedDuesMember(c(), QStringLiteral("M001"), QStringLiteral("张三"), 10));
        QVERIFY(seedDuesMember(c(), QStringLiteral("M002"), QStringLiteral("李四"), 10));
        QVERIFY(c().execute(QStringLiteral("UPDATE \"会员信息表\" SET \"所属工会\" = '总工会机关分会', \"移动电话\" = "
                                           "'13800000001' WHERE \"会员编号\" = 'M001'"))
                    .ok);
        // The insert names no columns, so the four values must follow the table's own column
        // order: code, name, period, standard.
        for (const auto& [code, name, period, standard] :
             {std::tuple{"JF001", "工会活动费", "月", 12.5}, std::tuple{"JF002", "互助金", "年", 100.0}})
            QVERIFY(c().execute(QStringLiteral("INSERT INTO \"会员缴费项目表\" VALUES (?, ?, ?, ?)"),
                                {QString::fromUtf8(code), QString::fromUtf8(name), QString::fromUtf8(period), standard})
                        .ok);
        // Assigning through the reference resets the session's prompter in place: recorded
        // messages, questions and queued answers are gone, but the object stays the same one.
        prompts = ScriptedPrompter();
        appContext().currentMemberNumber = QStringLiteral("M001");
        appContext().currentUserName = QStringLiteral("收款员甲");
        // Every new number in these tests starts from this date: 5 March 2016 gives the prefix
        // JF201603. The time of 10:00 lets a test see that the payment date is stored without it.
        Clock::set(QDateTime(QDate(2016, 3, 5), QTime(10, 0)));
    }

    // A number is JF, the year and month in six digits and a serial padded to four, so
    // JF2016030018 is serial 18 of March 2016.
    void numbering_data() {
        QTest::addColumn<QStringList>("existing");
        QTest::addColumn<QString>("next");
        QTest::newRow("first of March after February") << QStringList{"JF2016020017"} << "JF2016030001";
        QTest::newRow("continues the month") << QStringList{"JF2016030017", "JF2016020020"} << "JF2016030018";
        // The serial 0099 is followed by 0100: the padding gives way to a third digit and the
        // total length stays the same.
        QTest::newRow("past four digits") << QStringList{"JF2016030099"} << "JF2016030100";
        // The smaller number is inserted last, so taking the latest row would give 0100 again; the
        // largest serial, 100, gives 0101.
        QTest::newRow("numeric maximum, not the newest")
            << QStringList{"JF2016030100", "JF2016030099"} << "JF2016030101";
        QTest::newRow("another form does not reset it") << QStringList{"JF2016030005", "手写7"} << "JF2016030006";
        QTest::newRow("empty table") << QStringList{} << "JF2016030001";
    }
    void numbering() {
        QFETCH(QStringList, existing);
        QFETCH(QString, next);
        // The fees belong to M002 while M001 is the current member: the serial runs across all
        // members, as NextFeeNumber is given no member.
        for (const QString& n : existing) QVERIFY(addRecord(n, QStringLiteral("M002")));
        QCOMPARE(NextFeeNumber(c(), Clock::today()), next);
    }

    // Two workstations adding fees at once, each number proposed before its save as the editor
    // does: every save is stored, each under a number of its own, the one it reports.
    void racedSavesTakeFreeNumbers() {
        // Each side works on a connection of its own, opened by the first callback. The second
        // callback is the work of one side, whose results go into its own RaceSide.
        const QList<RaceSide> sides = raceOnConnections(
            2, [this](Connection& mine) { return session.db.folder->open(mine); },
            [](Connection& mine, RaceSide& side) {
                for (int i = 0; i < 40; ++i) {
                    FeeRecord r;
                    // Between this proposal and the insert the other side may store the same
                    // number, which is the collision the test is after.
                    r.number = NextFeeNumber(mine, QDate(2016, 3, 5));
                    r.paidAt = QDateTime(QDate(2016, 3, 5), QTime(0, 0));
                    r.payer = QStringLiteral("本人");
                    r.item = QStringLiteral("JF001");
                    r.amount = Money::fromAmount(12.5);
                    const ExecResult saved = InsertFeeRecord(mine, QStringLiteral("M001"), r);
                    // The number is read from r only after the save, because an insert that finds
                    // its number taken moves on to a free one.
                    if (saved)
                        side.saved << r.number;
                    else
                        side.failures << r.number + QStringLiteral(": ") + saved.error;
                }
            });
        // Compared before the numbers, so a failed save shows its number and database error rather
        // than just a wrong count.
        QCOMPARE(raceFailures(sides), QStringList());
        QStringList reported = raceSaved(sides);
        // The sides' results come one list after the other, so they are sorted to line up with the
        // query's order. With equal length and plain ASCII, text order is also serial order.
        reported.sort();
        QStringList stored;
        QVERIFY(columnTexts(c(), QStringLiteral("SELECT \"缴费编号\" FROM \"会员缴费记录表\" ORDER BY \"缴费编号\""),
                            stored));
        QCOMPARE(reported, stored);
        // Two sides of 40 saves make 80 rows. With distinct numbers from 0001 to 0080, a collision
        // has cost no serial.
        QCOMPARE(stored.size(), 80);
        QCOMPARE(stored.first(), QStringLiteral("JF2016030001"));
        QCOMPARE(stored.last(), QStringLiteral("JF2016030080"));
    }

    void listAndSelection() {
        QVERIFY(addRecord(QStringLiteral("JF2016020001"), QStringLiteral("M001")));
        // JF999 is not among the seeded items, so the list has to show this fee without an item
        // name and still count it.
        QVERIFY(addRecord(QStringLiteral("JF2016020002"), QStringLiteral("M001"), QStringLiteral("JF999")));
        QVERIFY(addRecord(QStringLiteral("JF2016020003"), QStringLiteral("M002")));
        appContext().selectedFeeRecordNumber = QStringLiteral("JF2016020003");  // left from another list
        OtherFeesWindow w;
        QVERIFY(showForInput(w));
        QCOMPARE(w.windowTitle(), QStringLiteral("会员缴费管理"));
        // The record selected is the one on the highlighted first row.
        QCOMPARE(appContext().selectedFeeRecordNumber, QStringLiteral("JF2016020001"));
        QCOMPARE(textOf(w, QStringLiteral("编辑框_姓名")), QStringLiteral("张三"));
        QCOMPARE(textOf(w, QStringLiteral("编辑框_所属工会")), QStringLiteral("总工会机关分会"));
        QCOMPARE(textOf(w, QStringLiteral("编辑框_联系电话")), QStringLiteral("13800000001"));
        DataGrid& g = w.grid();
        // The title row, the two fees of M001 and the total row; the fee of M002 is left out.
        QCOMPARE(g.rowCount(), 1 + 2 + 1);
        QCOMPARE(g.text(1, 1), QStringLiteral("JF2016020001"));
        QCOMPARE(g.text(1, 4), QStringLiteral("工会活动费"));
        QCOMPARE(g.text(2, 4), QString());  // an item no longer in the catalogue
        QCOMPARE(g.text(3, 0), QStringLiteral("合计"));
        // Two fees of 25 each, the one with the unknown item included.
        QCOMPARE(g.text(3, 10), QStringLiteral("50.00"));
        // The other member's number is never acted on from this list.
        const qint64 id =
            c().scalar(
                   QStringLiteral("SELECT \"缴费记录ID\" FROM \"会员缴费记录表\" WHERE \"缴费编号\" = 'JF2016020003'"))
                .toLongLong();
        // The number and record ID are both right for the stored fee; only the member differs, so
        // it alone must stop the delete.
        const ExecResult otherMembers =
            DeleteFeeRecord(c(), QStringLiteral("M001"), QStringLiteral("JF2016020003"), id);
        // Matching no row counts as success with zero rows affected, so callers have to look at
        // rowsAffected to know whether something was removed.
        QVERIFY(otherMembers.ok);
        QCOMPARE(otherMembers.rowsAffected, 0);
        QCOMPARE(session.count(QStringLiteral("会员缴费记录表")), 3);
        QVERIFY(!w.findChild<QPushButton*>(QStringLiteral("按钮_打印缴费历史记录"))->isEnabled());

        // Delete the selected one.
        moveToRow(g, 2, RowMove::Click);
        QCOMPARE(appContext().selectedFeeRecordNumber, QStringLiteral("JF2016020002"));
        click(w, QStringLiteral("按钮_删除记录"));
        // No answer was queued, and the delete goes ahead: the scripted prompter says yes unless
        // told otherwise.
        QCOMPARE(prompts.questions, QStringList{"确定要删除当前选择的记录么？"});
        QCOMPARE(session.count(QStringLiteral("会员缴费记录表")), 2);
        QCOMPARE(w.grid().rowCount(), 1 + 1 + 1);
        // With one fee left the rows are title, fee and total, so row 2, which held a fee before
        // the delete, is now the total.
        moveToRow(g, 2, RowMove::Click);  // the 合计 row selects nothing
        QCOMPARE(appContext().selectedFeeRecordNumber, QString());
        click(w, QStringLiteral("按钮_删除记录"));
        QCOMPARE(prompts.messages, QStringList{"没有数据被选中，不能执行此操作！"});
        QCOMPARE(session.count(QStringLiteral("会员缴费记录表")), 2);
    }

    // The record highlighted after opening, after the editor saved, or after a click, right-click
    // or arrow key is the one 删除记录 removes.
    void deleteActsOnTheRowShown_data() {
        QTest::addColumn<QString>("move");
        QTest::addColumn<QString>("removed");
        QTest::newRow("after opening") << "open"
                                       << "JF2016020001";
        // The seeded fees are from February and the clock stands in March, so the added one starts
        // the month at 0001.
        QTest::newRow("after an addition") << "add"
                                           << "JF2016030001";
        QTest::newRow("after a change") << "modify"
                                        << "JF2016020002";
        // Every kind of row move the test support offers gets its own data row, and each must end
        // on the second fee.
        for (const RowMove how : rowMoves())
            QTest::newRow(qPrintable(rowMoveName(how))) << rowMoveName(how) << "JF2016020002";
    }
    void deleteActsOnTheRowShown() {
        QFETCH(QString, move);
        QFETCH(QString, removed);
        QStringList numbers{"JF2016020001", "JF2016020002", "JF2016020003"};
        for (const QString& n : numbers) QVERIFY(addRecord(n, QStringLiteral("M001")));
        OtherFeesWindow w;
        QVERIFY(showForInput(w));
        DataGrid& g = w.grid();
        ModalScript script;
        // Fills in and saves the modal editor for both the add and the change case. The editor's
        // own checks want an item, a payer and an amount above 0, so all three boxes are set: 1
        // period at 100.
        const auto edit = [](QDialog& editor) {
            QVERIFY(chooseItem(editor, QStringLiteral("组合框_缴费项目"), QStringLiteral("JF002*互助金")));
            setText(editor, QStringLiteral("编辑框_交款人"), QStringLiteral("家属"));
            setText(editor, QStringLiteral("编辑框_缴费周期数"), QStringLiteral("1"));
            click(editor, QStringLiteral("按钮_保存"));
        };
        // The script step is queued before the click, since the click is what opens the editor.
        // The new number goes at the end of numbers, where it also sorts, as JF201603 follows
        // JF201602.
        if (move == QStringLiteral("add")) {
            script.add(QStringLiteral("OtherFeeEditorWindow"), edit);
            click(w, QStringLiteral("按钮_收款登记"));
            numbers << removed;
        } else if (move == QStringLiteral("modify")) {
            moveToRow(g, 2, RowMove::Click);
            script.add(QStringLiteral("OtherFeeEditorWindow"), edit);
            click(w, QStringLiteral("按钮_修改记录"));
        } else {
            // The row named open comes through here too and must leave the first fee highlighted,
            // as its expected number JF2016020001 shows.
            moveToRowNamed(g, move, 3, 2);
        }
        QCOMPARE(script.opened.size(), move == QStringLiteral("add") || move == QStringLiteral("modify") ? 1 : 0);
        // Checked before the delete, so a wrong highlight is told apart from a delete that acts on
        // another row than the highlighted one.
        QCOMPARE(g.text(g.cursorRow(), 1), removed);
        click(w, QStringLiteral("按钮_删除记录"));
        numbers.removeOne(removed);
        QStringList stored;
        QVERIFY(columnTexts(c(), QStringLiteral("SELECT \"缴费编号\" FROM \"会员缴费记录表\" ORDER BY \"缴费编号\""),
                            stored));
        QCOMPARE(stored, numbers);
        QCOMPARE(prompts.messages, QStringList());
    }

    // The chosen fee removed at another workstation, alone or with its member: 删除记录 finds
    // nothing to remove, which is no failure, and the list shows what is stored. Its number given
    // there to the member's next fee, that fee stays.
    void deleteOfAFeeGoneElsewhere_data() {
        // The statements run one by one after the fee has been selected; the second column lists
        // the numbers that must remain, in ascending order.
        QTest::addColumn<QStringList>("elsewhere");
        QTest::addColumn<QStringList>("stays");
        QTest::newRow("the fee") << QStringList{"DELETE FROM \"会员缴费记录表\" WHERE \"缴费编号\" = 'JF2016020002'"}
                                 << QStringList{"JF2016020001"};
        QTest::newRow("the member with his fees")
            << QStringList{"DELETE FROM \"会员缴费记录表\" WHERE \"缴费会员\" = 'M001'",
                           "DELETE FROM \"会员信息表\" WHERE \"会员编号\" = 'M001'"}
            << QStringList();
        // The new fee has the number and the member of the one chosen, so neither can tell them
        // apart. The delete must go by the record ID the list loaded, or it would remove a fee the
        // user never saw.
        QTest::newRow("the fee, its number then given to the member's next fee")
            << QStringList{"DELETE FROM \"会员缴费记录表\" WHERE \"缴费编号\" = 'JF2016020002'",
                           "INSERT INTO \"会员缴费记录表\" (\"缴费编号\", \"缴费会员\", \"交款人\", \"缴费项目\", "
                           "\"缴费周期数\", \"周期缴费标准\", \"缴费金额\") VALUES ('JF2016020002', 'M001', '家属', "
                           "'JF001', 1, 12.5, 12.5)"}
            << QStringList{"JF2016020001", "JF2016020002"};
    }
    void deleteOfAFeeGoneElsewhere() {
        QFETCH(QStringList, elsewhere);
        QFETCH(QStringList, stays);
        for (const char* n : {"JF2016020001", "JF2016020002"})
            QVERIFY(addRecord(QString::fromUtf8(n), QStringLiteral("M001")));
        OtherFeesWindow w;
        QVERIFY(showForInput(w));
        DataGrid& g = w.grid();
        moveToRow(g, 2, RowMove::Click);
        QCOMPARE(appContext().selectedFeeRecordNumber, QStringLiteral("JF2016020002"));
        // Run behind the window's back: the grid and the selection still describe the fee as it
        // was loaded.
        for (const QString& sql : elsewhere) QVERIFY2(c().execute(sql).ok, qPrintable(sql));
        click(w, QStringLiteral("按钮_删除记录"));
        QCOMPARE(prompts.messages, QStringList());
        QStringList stored;
        QVERIFY(columnTexts(c(), QStringLiteral("SELECT \"缴费编号\" FROM \"会员缴费记录表\" ORDER BY \"缴费编号\""),
                            stored));
        QCOMPARE(stored, stays);
        QCOMPARE(g.rowCount(), 1 + int(stays.size()) + 1);  // the title, what is left and 合计
        // The reload puts the selection on the first remaining fee, not on the row where the
        // chosen one stood; with no fee left it is empty.
        QCOMPARE(appContext().selectedFeeRecordNumber, stays.isEmpty() ? QString() : QStringLiteral("JF2016020001"));
    }

    // The store refuses a fee whose standard or amount lies outside the bounds of a money field.
    void storeRefusesAmountsOutOfBounds_data() {
        QTest::addColumn<double>("standard");
        QTest::addColumn<double>("amount");
        QTest::addColumn<bool>("written");
        // The bound itself is accepted for both fields; the next row lies one hundredth above it.
        QTest::newRow("largest") << 999999999.99 << 999999999.99 << true;
        QTest::newRow("amount past the bound") << 12.5 << 1000000000.0 << false;
        // In hundredths this is 1e22, more than a 64-bit integer can hold, so the refusal has to
        // survive the conversion to Money as well.
        QTest::newRow("absurd amount") << 12.5 << 1e20 << false;
        // The amount is valid here, so the refusal can come from the standard alone.
        QTest::newRow("negative standard") << -10.0 << 12.5 << false;
    }
    void storeRefusesAmountsOutOfBounds() {
        QFETCH(double, standard);
        QFETCH(double, amount);
        QFETCH(bool, written);
        QVERIFY(addRecord(QStringLiteral("JF2015010001"), QStringLiteral("M001")));
        // The guard runs on every way out, including the early return of a failed check.
        const auto cleanUp = qScopeGuard([this] {
            c().execute(QStringLiteral("DELETE FROM \"会员缴费记录表\" WHERE \"缴费编号\" LIKE 'JF201501%'"));
        });
        FeeRecord r;
        // Starting from a record read back from the table leaves the two money fields as the only
        // difference between the data rows. The same r then goes through the update and,
        // renumbered, through the insert.
        QVERIFY(ReadFeeRecord(c(), QStringLiteral("M001"), QStringLiteral("JF2015010001"), r));
        r.standard = Money::fromAmount(standard);
        r.amount = Money::fromAmount(amount);
        QCOMPARE(bool(UpdateFeeRecord(c(), QStringLiteral("M001"), r)), written);
        r.number = QStringLiteral("JF2015010002");
        QCOMPARE(bool(InsertFeeRecord(c(), QStringLiteral("M001"), r)), written);
        FeeRecord stored;
        QVERIFY(ReadFeeRecord(c(), QStringLiteral("M001"), QStringLiteral("JF2015010001"), stored));
        // A refused update must leave the 25 that addRecord stored.
        QCOMPARE(stored.amount, Money::fromAmount(written ? amount : 25.0));
        // The second number exists only if the insert was accepted; reading a missing fee returns
        // false.
        QCOMPARE(ReadFeeRecord(c(), QStringLiteral("M001"), QStringLiteral("JF2015010002"), stored), written);
    }

    // Walks one editor through refused saves, a good save, a second fee whose number is lost to
    // another workstation, and the receipt. The steps build on each other: messages accumulate and
    // the boxes keep their content.
    void addThroughTheEditor() {
        QVERIFY(addRecord(QStringLiteral("JF2016030004"), QStringLiteral("M002")));
        openEditor(1, [this](OtherFeeEditorWindow& w) {
            QCOMPARE(w.windowTitle(), QStringLiteral("缴费信息编辑"));
            // The highest stored serial is 4, held by the other member, so 5 is proposed.
            QCOMPARE(textOf(w, QStringLiteral("编辑框_收款编号")), QStringLiteral("JF2016030005"));
            QCOMPARE(textOf(w, QStringLiteral("编辑框_收费员")), QStringLiteral("收款员甲"));
            QCOMPARE(textOf(w, QStringLiteral("编辑框_缴费周期数")), QStringLiteral("0"));
            QVERIFY(!w.findChild<QPushButton*>(QStringLiteral("按钮_打印收据"))->isEnabled());
            click(w, QStringLiteral("按钮_保存"));
            // The refusals come one at a time in a fixed order: the item, then the payer, then the
            // amount. Each step below mends only the fault just reported.
            QCOMPARE(prompts.messages, QStringList{"请选择缴费项目！"});
            QVERIFY(chooseItem(w, QStringLiteral("组合框_缴费项目"), QStringLiteral("JF001*工会活动费")));
            QCOMPARE(textOf(w, QStringLiteral("编辑框_缴费周期")), QStringLiteral("月"));
            QCOMPARE(textOf(w, QStringLiteral("编辑框_周期缴费标准")), QStringLiteral("12.50"));
            click(w, QStringLiteral("按钮_保存"));
            QCOMPARE(prompts.messages.last(), QStringLiteral("请填写交款人！"));
            setText(w, QStringLiteral("编辑框_交款人"), QStringLiteral("本人"));
            click(w, QStringLiteral("按钮_保存"));
            // Periods still stand at 0, and 0 × 12.50 is 0.
            QCOMPARE(prompts.messages.last(), QStringLiteral("缴费金额必须大于0"));
            // The fraction of a period is dropped, not rounded: 2.7 counts as 2, giving 2 × 12.50
            // = 25.00, where rounding up would give 37.50.
            setText(w, QStringLiteral("编辑框_缴费周期数"), QStringLiteral("2.7"));
            QCOMPARE(textOf(w, QStringLiteral("编辑框_缴费金额")), QStringLiteral("25.00"));
            setText(w, QStringLiteral("编辑框_缴费周期数"), QStringLiteral("3"));
            QCOMPARE(textOf(w, QStringLiteral("编辑框_缴费金额")), QStringLiteral("37.50"));
            click(w, QStringLiteral("按钮_保存"));
            // Still the three refusals: a good save shows no message.
            QCOMPARE(prompts.messages.size(), 3);
            QVERIFY(w.findChild<QPushButton*>(QStringLiteral("按钮_打印收据"))->isEnabled());
            QVERIFY(!w.findChild<QPushButton*>(QStringLiteral("按钮_保存"))->isEnabled());
            // The number shown is taken by another workstation before 保存: the save takes the
            // next free one, shows it and says so, and the editor goes on as after any save.
            click(w, QStringLiteral("按钮_新增"));
            QCOMPARE(textOf(w, QStringLiteral("编辑框_收款编号")), QStringLiteral("JF2016030006"));
            Connection other;
            QVERIFY(session.db.folder->open(other));
            QVERIFY(addRecord(QStringLiteral("JF2016030006"), QStringLiteral("M002"), QStringLiteral("JF001"), &other));
            // Nothing was typed after 新增, yet the save passes: item, payer and periods carry over
            // from the fee before, which is why JF2016030007 is read back below with 37.50 too.
            click(w, QStringLiteral("按钮_保存"));
            QCOMPARE(prompts.messages.size(), 4);
            QVERIFY2(prompts.messages.last().contains(QStringLiteral("编号已改为 JF2016030007")),
                     qPrintable(prompts.messages.last()));
            QCOMPARE(textOf(w, QStringLiteral("编辑框_收款编号")), QStringLiteral("JF2016030007"));
            // Locked, the number and its label stay readable on the grey area.
            w.show();
            // openEditor leaves the window unshown, so it was shown just above for its text to be
            // drawn. The area is disabled after the save, which is the state whose colours are
            // measured.
            auto* area = w.findChild<QWidget*>(QStringLiteral("分组框_收款编辑区"));
            QVERIFY(area && !area->isEnabled());
            QLabel* label = nullptr;
            // The label is found by its caption rather than by an object name.
            for (QLabel* l : area->findChildren<QLabel*>())
                if (l->text() == QStringLiteral("缴费编号")) label = l;
            QVERIFY(label);
            for (QWidget* drawn : {static_cast<QWidget*>(w.findChild<QLineEdit*>(QStringLiteral("编辑框_收款编号"))),
                                   static_cast<QWidget*>(label)}) {
                const double contrast = drawnTextContrast(w, *drawn);
                QVERIFY2(contrast >= 4.5, qPrintable(QString::number(contrast)));
            }
            QVERIFY(w.findChild<QPushButton*>(QStringLiteral("按钮_新增"))->isEnabled());
            QVERIFY(!w.findChild<QPushButton*>(QStringLiteral("按钮_保存"))->isEnabled());
            // The receipt prints the number stored.
            click(w, QStringLiteral("按钮_打印收据"));
            // Compatibility normalisation turns full-width characters such as the colon into their
            // plain forms, and removing white space makes the match independent of how the PDF
            // text was split.
            QString receipt = pdfText(ReportOutput::lastPdf()).normalized(QString::NormalizationForm_KC);
            receipt.remove(QRegularExpression(QStringLiteral("\\s")));
            QVERIFY2(receipt.contains(QStringLiteral("编号:JF2016030007")), qPrintable(receipt));
        });
        FeeRecord again;
        QVERIFY(ReadFeeRecord(c(), QStringLiteral("M001"), QStringLiteral("JF2016030007"), again));
        QCOMPARE(again.amount, Money::fromAmount(37.5));
        FeeRecord r;
        QVERIFY(ReadFeeRecord(c(), QStringLiteral("M001"), QStringLiteral("JF2016030005"), r));
        QCOMPARE(r.item, QStringLiteral("JF001"));
        QCOMPARE(r.periods, 3);
        QCOMPARE(r.amount, Money::fromAmount(37.5));
        // The clock stood at 10:00, but the payment is stored at midnight: only the date counts.
        QCOMPARE(r.paidAt, QDateTime(QDate(2016, 3, 5), QTime(0, 0)));
        // 0004 and 0006 of M002 and 0005 and 0007 of M001; the refused saves left nothing behind.
        QCOMPARE(session.count(QStringLiteral("会员缴费记录表")), 4);
    }

    // The stored fee cannot be read when the editor opens: it says why and can only be read.
    void unreadFeeIsNeverSaved() {
        QVERIFY(addRecord(QStringLiteral("JF2016020001"), QStringLiteral("M001")));
        appContext().selectedFeeRecordNumber = QStringLiteral("JF2016020001");
        // Renaming the table makes the read in the editor's constructor fail while the record
        // itself stays intact.
        QVERIFY(c().execute(QStringLiteral("ALTER TABLE \"会员缴费记录表\" RENAME TO \"会员缴费记录表_\"")).ok);
        openEditor(0, [this](OtherFeeEditorWindow& w) {
            // The name is restored first, so from here on a save could reach the table; what keeps
            // it from happening must be the editor's own state.
            QVERIFY(c().execute(QStringLiteral("ALTER TABLE \"会员缴费记录表_\" RENAME TO \"会员缴费记录表\"")).ok);
            QCOMPARE(prompts.messages.size(), 1);
            QVERIFY2(prompts.messages.first().startsWith(QStringLiteral("该数据读取失败，本窗口只能查看，不能保存。")),
                     qPrintable(prompts.messages.first()));
            QVERIFY(!w.findChild<QPushButton*>(QStringLiteral("按钮_保存"))->isEnabled());
            QVERIFY(!w.findChild<QPushButton*>(QStringLiteral("按钮_修改"))->isEnabled());
            // Unlocking is the usual way to make 保存 available; after a failed read it must not do
            // so, or boxes that were never loaded could overwrite the stored fee.
            w.UnlockFeeEditor();
            QVERIFY(!w.findChild<QPushButton*>(QStringLiteral("按钮_保存"))->isEnabled());
        });
    }

    void modifyThroughTheEditor() {
        QVERIFY(addRecord(QStringLiteral("JF2016020001"), QStringLiteral("M001"), QStringLiteral("JF002")));
        // An amount that does not fit its periods shows where the editor's figure comes from: it
        // displays 2 × 12.5 = 25.00, neither the stored 99 nor 200 from the catalogue price of
        // JF002.
        QVERIFY(c().execute(QStringLiteral("UPDATE \"会员缴费记录表\" SET \"缴费金额\" = 99")).ok);
        appContext().selectedFeeRecordNumber = QStringLiteral("JF2016020001");
        openEditor(0, [this](OtherFeeEditorWindow& w) {
            // isHidden tells whether the button itself was hidden; isVisible would be false for
            // each control here, as the window is not shown.
            QVERIFY(w.findChild<QPushButton*>(QStringLiteral("按钮_新增"))->isHidden());
            QCOMPARE(w.findChild<QComboBox*>(QStringLiteral("组合框_缴费项目"))->currentText(),
                     QStringLiteral("JF002*互助金"));
            QCOMPARE(textOf(w, QStringLiteral("编辑框_缴费金额")), QStringLiteral("25.00"));  // periods × standard
            setText(w, QStringLiteral("编辑框_交款人"), QStringLiteral("家属"));
            click(w, QStringLiteral("按钮_保存"));
            QCOMPARE(prompts.messages, QStringList());
            // Reads one column without a condition, which works because the table holds a single
            // fee in this test.
            const auto stored = [this](const char* column) {
                return c()
                    .scalar(QStringLiteral("SELECT \"%1\" FROM \"会员缴费记录表\"").arg(QString::fromUtf8(column)))
                    .toString();
            };
            QCOMPARE(stored("交款人"), QStringLiteral("家属"));
            // Changed at another workstation since: nothing written, the typing kept; asked
            // again and answered yes, the stored record comes back into the boxes.
            Connection other;
            QVERIFY(session.db.folder->open(other));
            // The other workstation changes a different column from the one edited here, and it
            // must count as a conflict all the same.
            QVERIFY(other.execute(QStringLiteral("UPDATE \"会员缴费记录表\" SET \"缴费说明\" = '别处'")).ok);
            click(w, QStringLiteral("按钮_修改"));
            setText(w, QStringLiteral("编辑框_交款人"), QStringLiteral("本人"));
            // One refusal is queued, so the first question is answered no and the second, with the
            // queue empty, yes.
            prompts.answers = {false};
            click(w, QStringLiteral("按钮_保存"));
            const QString changed = QStringLiteral("该数据已在其他工作站被修改，本次修改未保存。是否重新载入该数据？");
            QCOMPARE(prompts.questions, QStringList{changed});
            QCOMPARE(stored("交款人"), QStringLiteral("家属"));
            QCOMPARE(stored("缴费说明"), QStringLiteral("别处"));
            QCOMPARE(textOf(w, QStringLiteral("编辑框_交款人")), QStringLiteral("本人"));
            QVERIFY(w.findChild<QPushButton*>(QStringLiteral("按钮_保存"))->isEnabled());
            // The conflict remains after the refusal, as the editor still holds the old version,
            // so saving again asks again.
            click(w, QStringLiteral("按钮_保存"));
            QCOMPARE(prompts.questions.size(), 2);
            // Accepting the reload discards the typed 本人 and also brings in the remark from the
            // other workstation.
            QCOMPARE(textOf(w, QStringLiteral("编辑框_交款人")), QStringLiteral("家属"));
            QCOMPARE(textOf(w, QStringLiteral("编辑框_缴费说明")), QStringLiteral("别处"));
            // Reloaded, the record saves again.
            setText(w, QStringLiteral("编辑框_交款人"), QStringLiteral("本人"));
            click(w, QStringLiteral("按钮_保存"));
            QCOMPARE(prompts.messages, QStringList());
            QCOMPARE(stored("交款人"), QStringLiteral("本人"));
            QCOMPARE(stored("缴费说明"), QStringLiteral("别处"));
            // A record deleted meanwhile: the update changes nothing and says so.
            QVERIFY(other.execute(QStringLiteral("DELETE FROM \"会员缴费记录表\"")).ok);
            click(w, QStringLiteral("按钮_修改"));
            click(w, QStringLiteral("按钮_保存"));
            QCOMPARE(prompts.messages, QStringList{"该数据已在其他工作站被删除，本次修改未保存！"});
            // The update must not bring the deleted fee back as a new row.
            QCOMPARE(c().scalar(QStringLiteral("SELECT COUNT(*) FROM \"会员缴费记录表\"")).toInt(), 0);
        });
    }

    // The member leaves the register (another workstation initialised the database) while the
    // editor is open: 保存 writes nothing and says so, and the editor stays as it was.
    void saveForAVanishedMember_data() {
        QTest::addColumn<int>("mode");
        QTest::newRow("add") << 1;
        QTest::newRow("modify") << 0;
    }
    // Both modes are set up alike, with a stored fee selected; in add mode the editor must refuse
    // a new fee, in modify mode a change to that one.
    void saveForAVanishedMember() {
        QFETCH(int, mode);
        QVERIFY(addRecord(QStringLiteral("JF2016020001"), QStringLiteral("M001")));
        appContext().selectedFeeRecordNumber = QStringLiteral("JF2016020001");
        openEditor(mode, [this](OtherFeeEditorWindow& w) {
            QVERIFY(chooseItem(w, QStringLiteral("组合框_缴费项目"), QStringLiteral("JF002*互助金")));
            setText(w, QStringLiteral("编辑框_交款人"), QStringLiteral("家属"));
            setText(w, QStringLiteral("编辑框_缴费周期数"), QStringLiteral("1"));
            // Only the member goes. The fee stays in its table, so in modify mode the update would
            // still find its row if the member were not checked.
            QVERIFY(c().execute(QStringLiteral("DELETE FROM \"会员信息表\" WHERE \"会员编号\" = 'M001'")).ok);
            click(w, QStringLiteral("按钮_保存"));
            QCOMPARE(prompts.messages, QStringList{"会员“M001”已不存在（可能已被其他工作站删除），数据未保存！"});
            // The user can still try again, while the receipt stays unavailable because nothing
            // was saved.
            QVERIFY(w.findChild<QPushButton*>(QStringLiteral("按钮_保存"))->isEnabled());
            QVERIFY(!w.findChild<QPushButton*>(QStringLiteral("按钮_打印收据"))->isEnabled());
        });
        FeeRecord r;
        // The payer typed was 家属, so 本人 shows the old fee untouched, and the count of 1 shows that
        // none was added.
        QVERIFY(ReadFeeRecord(c(), QStringLiteral("M001"), QStringLiteral("JF2016020001"), r));
        QCOMPARE(r.payer, QStringLiteral("本人"));
        QCOMPARE(session.count(QStringLiteral("会员缴费记录表")), 1);
    }

    // The receipt of a fee another workstation removed meanwhile (also when its number went since
    // to another member's fee) is not printed; the list shows what is stored.
    void receiptOfAFeeGoneElsewhere_data() {
        // The member who receives the freed number; empty means nobody does.
        QTest::addColumn<QString>("givenTo");
        QTest::newRow("removed") << QString();
        QTest::newRow("its number given to another member's fee") << QStringLiteral("M002");
    }
    void receiptOfAFeeGoneElsewhere() {
        QFETCH(QString, givenTo);
        QVERIFY(addRecord(QStringLiteral("JF2016020001"), QStringLiteral("M001")));
        OtherFeesWindow w;
        // The selection is already made by the constructor, without the window being shown.
        QCOMPARE(appContext().selectedFeeRecordNumber, QStringLiteral("JF2016020001"));
        Connection other;
        QVERIFY(session.db.folder->open(other));
        QVERIFY(other.execute(QStringLiteral("DELETE FROM \"会员缴费记录表\" WHERE \"缴费编号\" = 'JF2016020001'")).ok);
        if (!givenTo.isEmpty())
            QVERIFY(addRecord(QStringLiteral("JF2016020001"), givenTo, QStringLiteral("JF001"), &other));
        // An earlier test may have printed, so the last PDF is remembered: the same path
        // afterwards means no new one was made.
        const QString before = ReportOutput::lastPdf();
        click(w, QStringLiteral("按钮_打印收据"));
        QCOMPARE(ReportOutput::lastPdf(), before);
        QCOMPARE(prompts.messages, QStringList{"该记录已在其他工作站被删除，未打印！"});
        // Title and total only: the fee now stored under the number belongs to M002 and does not
        // appear in this member's list.
        QCOMPARE(w.grid().rowCount(), 1 + 0 + 1);
        QCOMPARE(appContext().selectedFeeRecordNumber, QString());
    }

    void receipt() {
        QVERIFY(addRecord(QStringLiteral("JF2016020001"), QStringLiteral("M001")));
        OtherFeesWindow w;  // the first row is the current one
        click(w, QStringLiteral("按钮_打印收据"));
        QString text = pdfText(ReportOutput::lastPdf()).normalized(QString::NormalizationForm_KC);
        text.remove(QRegularExpression(QStringLiteral("\\s")));
        // The date is printed without leading zeros, and member and item appear by name although
        // the fee stores only their codes M001 and JF001.
        for (const char* part : {"编号:JF2016020001", "缴费时间:2016年2月1日", "缴费会员:张三", "交款人:本人",
                                 "缴费项目:工会活动费", "金额:¥25.00", "收费员:甲"})
            QVERIFY2(text.contains(QString::fromUtf8(part)),
                     qPrintable(QString::fromUtf8(part) + QStringLiteral(" in ") + text));
    }
};

QTEST_MAIN(OtherFeesTest)
#include "tst_db_otherfees.moc"
