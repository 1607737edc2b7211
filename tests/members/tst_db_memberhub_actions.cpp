#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QMenu>
#include <QTabWidget>
#include <QToolButton>
#include <QWindow>

#include "members/MemberEntries.h"
#include "members/MemberHubActions.h"
#include "members/MemberHubSidePanel.h"
#include "shell/MainMenu.h"
#include "shell/MainWindow.h"
#include "support/GridInput.h"
#include "support/ModalScript.h"
#include "tst_db_memberhub_seed.h"

using namespace lumetra;
using namespace lumetra::test;
using namespace hubtest;

// The hub's current member, side panel, ticks hand-over and actions, through its controls.
class MemberHubActionsTest : public QObject {
    Q_OBJECT
    HubOpenerTable hubOpeners = makeHubOpenerTable();
    // Must stay above the two references below, which bind to its members. Because they are
    // references, assigning to prompts replaces the prompter inside the fixture, and connection
    // shows whatever pointer the fixture holds at the time of use.
    HubFixture fixture;
    ScriptedPrompter& prompts = fixture.prompts;
    std::unique_ptr<Connection>& connection = fixture.db.connection;

    // State copied at the moment an opener runs. The context is global and later steps overwrite
    // it, so reading it after the click could show something other than what the opened window was
    // given.
    struct Opened {
        QString control;
        bool batch = false;
        QStringList ticked;
        QString current;
    };
    // In order of opening, emptied before each row; its size tells how many windows a click
    // opened, so 0 means the click was refused or cancelled.
    QList<Opened> opened;

    // Replaces the opener for the control's handler. The key goes through hubHandlerKey because
    // several buttons can share one handler, and the table takes only the handler's own key. The
    // lambda keeps this, so the table must not be used after the test object is gone.
    void record(const QString& control) {
        hubOpeners.set(hubHandlerKey(control), [this, control](QWidget*, bool batch) {
            opened << Opened{control, batch, appContext().tickedMemberNumbers, appContext().currentMemberNumber};
        });
    }
    // Every member asked for is listed and gets its tick.
    void tick(MemberHubWindow& hub, const QStringList& members) {
        DataGrid& g = hub.memberGrid();
        QStringList ticked;
        // Row 0 is the header, so data starts at 1. Column 0 holds the tick and column 2 the
        // member number.
        for (int r = 1; r < g.rowCount(); ++r)
            if (members.contains(g.text(r, 2))) {
                g.setChecked(r, 0, true);
                ticked << g.text(r, 2);
            }
        // Catches a number that the current tab or filter does not list. A failing QCOMPARE
        // returns from this helper only: the test is marked failed, but the calling function
        // carries on.
        QCOMPARE(ticked.size(), members.size());
    }
    // Turns the zero-based position in the list into a grid row: the first member is row 1. A
    // number that is not listed gives -1 + 1 = 0, the header row.
    int rowOf(MemberHubWindow& hub, const QString& number) { return int(listed(hub).indexOf(number)) + 1; }
    void clickRow(MemberHubWindow& hub, int row) {
        // Uses real widget coordinates, so the tests that call it show the hub first.
        QTest::mouseClick(hub.memberGrid().viewport(), Qt::LeftButton, {}, cellCentre(hub.memberGrid(), row, 3));
    }
    // Reads one column straight from the table, bypassing the hub. The column name is pasted into
    // the quoted identifier because SQL placeholders can only stand for values; the number is
    // bound. A NULL comes back as an empty string, which is how the tests recognise an emptied
    // column.
    QString field(const QString& number, const QString& column) {
        return connection
            ->scalar(QStringLiteral("SELECT \"%1\" FROM \"会员信息表\" WHERE \"会员编号\" = ?").arg(column), {number})
            .toString();
    }

private slots:
    // Qt Test runs this once, before the first test. A failure here skips all the tests, so none
    // runs without a database.
    void initTestCase() {
        QString error;
        QVERIFY2(fixture.setUp(&error), qPrintable(error));
        // Stand-ins for the windows of the record, dues and export groups, to see what they are given.
        for (const QString& c : {QStringLiteral("超级按钮_奖惩记录"), QStringLiteral("超级按钮_会费历史"),
                                 QStringLiteral("超级按钮_转出管理"), QStringLiteral("超级按钮_修改会员"),
                                 QStringLiteral("超级按钮_批量修改"), QStringLiteral("超级按钮_会费预置"),
                                 QStringLiteral("超级按钮_会费登记"), QStringLiteral("查看当前会员详情")})
            record(c);
    }
    // Qt Test runs this before every test function and every data row. Changes made by the
    // previous row are undone here, so a test can alter members freely.
    void init() {
        reseed(*connection);
        // Drops queued answers as well as recorded questions and messages; otherwise the exact
        // comparisons would see those of the previous row.
        prompts = ScriptedPrompter();
        opened.clear();
        logInAs(QStringLiteral("admin"));
        appContext().organisationFilter.clear();
        // A value that belongs to no seeded row: a hub that forgets to set or clear the current
        // member is then caught, whereas an empty start would hide a missing clear.
        appContext().currentMemberNumber = QStringLiteral("left over");
        appContext().tickedMemberNumbers.clear();
    }

    void currentMemberAndSidePanel() {
        const QString pay = QStringLiteral(
            "INSERT INTO \"收费明细表\" (\"明细编号\", \"人员编号\", \"缴费年月\", \"应缴金额\", \"实缴金额\") VALUES "
            "(?, ?, ?, ?, ?)");
        // Thirty consecutive months for M001, more than the panel shows at first. i = 1 gives
        // JF001MX01 and 2020年1月; i = 30 gives year 2020 + 29 / 12 = 2022 and month 29 % 12 + 1 =
        // 6, so 2022年6月 is the latest.
        for (int i = 1; i <= 30; ++i)
            exec(*connection, pay,
                 {QStringLiteral("JF%1MX01").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("M001"),
                  QStringLiteral("%1年%2月").arg(2020 + (i - 1) / 12).arg((i - 1) % 12 + 1), 10.5, 10.0});
        exec(
            *connection,
            QStringLiteral(
                "INSERT INTO \"会费预交信息表\" (\"会员编号\", \"起始年月\", \"截止年月\", \"缴费月数\", \"月缴标准\", "
                "\"应缴会费\") VALUES (?, ?, ?, ?, ?, ?)"),
            {QStringLiteral("M001"), QStringLiteral("2016年1月"), QStringLiteral("2016年12月"), 12, 10.0, 120.0});

        MemberHubWindow hub(hubOpeners);
        hub.show();
        QVERIFY(QTest::qWaitForWindowExposed(&hub));
        // Opening places the cursor on row 1 and makes its member current.
        QCOMPARE(hub.memberGrid().cursorRow(), 1);
        QCOMPARE(appContext().currentMemberNumber, listed(hub).at(0));
        QCOMPARE(textOf(hub, QStringLiteral("编辑框_电话")), QStringLiteral("138-") + listed(hub).at(0));

        clickRow(hub, rowOf(hub, QStringLiteral("M001")));
        QCOMPARE(appContext().currentMemberNumber, QStringLiteral("M001"));
        QCOMPARE(textOf(hub, QStringLiteral("编辑框_电话")), QStringLiteral("138-M001"));
        QCOMPARE(textOf(hub, QStringLiteral("编辑框_身份证号")), QStringLiteral("ID-M001"));
        QCOMPARE(textOf(hub, QStringLiteral("编辑框_现居住地")), QStringLiteral("住址M001"));
        QCOMPARE(textOf(hub, QStringLiteral("编辑框_政治面貌")), QStringLiteral("中共党员"));
        QCOMPARE(textOf(hub, QStringLiteral("标签_会费预置")),
                 QStringLiteral("2016年1月-2016年12月，12个月，每月应缴10.00元，合计应缴120.00元"));
        DataGrid& history = hub.sidePanel().historyGrid();
        // Header, the 12 latest payments and the total row, which is therefore row 13. The totals
        // cover the rows shown only: 12 × 10.5 = 126.00 due and 12 × 10.0 = 120.00 paid.
        QCOMPARE(history.rowCount(), 1 + 12 + 1);
        QCOMPARE(history.text(1, 1), QStringLiteral("2022年6月"));  // latest first
        QCOMPARE(history.text(13, 0), QStringLiteral("合计"));
        QCOMPARE(history.text(13, 2), QStringLiteral("126.00"));
        QCOMPARE(history.text(13, 3), QStringLiteral("120.00"));
        child<QCheckBox>(hub, QStringLiteral("选择框_显示全部缴费记录"))->click();
        // With all payments shown the total row moves to 31 and its sums follow: 30 × 10.5 =
        // 315.00 and 30 × 10.0 = 300.00.
        QCOMPARE(history.rowCount(), 1 + 30 + 1);
        QCOMPARE(history.text(31, 2), QStringLiteral("315.00"));
        QCOMPARE(history.text(31, 3), QStringLiteral("300.00"));

        // The down arrow moves the current member; a member without preset or payments.
        QTest::keyClick(&hub.memberGrid(), Qt::Key_Down);
        // rowOf is one-based while at() is zero-based, so M001's row number is the list index of
        // the member after it. If M001 is on row 4, index 4 is the member on row 5.
        const QString next = listed(hub).at(rowOf(hub, QStringLiteral("M001")));
        QCOMPARE(appContext().currentMemberNumber, next);
        // The placeholder text proves that the preset of M001 is replaced and does not linger when
        // the new member has none.
        QCOMPARE(textOf(hub, QStringLiteral("标签_会费预置")),
                 QStringLiteral("-，0个月，每月应缴0.00元，合计应缴0.00元"));
        QCOMPARE(textOf(hub, QStringLiteral("编辑框_电话")), QStringLiteral("138-") + next);

        // A reload returns to the remembered row, whose member is current and shown again.
        const int remembered = hub.memberGrid().cursorRow();
        // Changes the phone number behind the hub's back, from 138-… to 139. Only a reload that
        // reads the database again can show the new value; one that merely puts the cursor back
        // would still show the old text.
        QVERIFY(connection
                    ->execute(QStringLiteral("UPDATE \"会员信息表\" SET \"联系电话\" = '139' WHERE \"会员编号\" = ?"),
                              {next})
                    .ok);
        hub.RefreshMemberHub();
        QCOMPARE(hub.memberGrid().cursorRow(), remembered);
        QCOMPARE(appContext().currentMemberNumber, next);
        QCOMPARE(textOf(hub, QStringLiteral("编辑框_电话")), QStringLiteral("139"));

        // A click off the data rows leaves no row highlighted and nobody current.
        clickRow(hub, 5);
        QCOMPARE(appContext().currentMemberNumber, listed(hub).at(4));
        // Five pixels above the bottom edge of the viewport. This relies on the seeded list being
        // short enough to leave that spot empty.
        QTest::mouseClick(hub.memberGrid().viewport(), Qt::LeftButton, {},
                          QPoint(5, hub.memberGrid().viewport()->height() - 5));
        QCOMPARE(hub.memberGrid().cursorRow(), 0);
        QCOMPARE(appContext().currentMemberNumber, QString());
        QCOMPARE(textOf(hub, QStringLiteral("编辑框_电话")), QString());

        // Fewer rows than the remembered one: the cursor goes to the last row, its member current.
        chooseTab(hub, 1);
        // rowCount includes the header, so the last data row is rowCount - 1.
        QCOMPARE(hub.memberGrid().cursorRow(), hub.memberGrid().rowCount() - 1);
        QCOMPARE(appContext().currentMemberNumber, listed(hub).last());
    }

    void batchOrSingle_data() {
        QTest::addColumn<QStringList>("ticked");
        QTest::addColumn<QString>("clickOn");  // a member's row, "off" the rows, or nothing
        // Replies to the confirmation questions: true is OK, false is Cancel. Rows where no
        // question may appear leave the list empty.
        QTest::addColumn<QList<bool>>("answers");
        QTest::addColumn<QStringList>("questions");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<int>("opens");
        QTest::addColumn<bool>("batch");
        QTest::addColumn<QString>("current");
        const QString question = QStringLiteral(
            "即将进入批量登记奖惩记录界面，请确保要对所选全部人员作相同的操作！现在请确认是否要进行批量操作？");
        const QStringList three = numbers({"M008", "M002", "M003"});
        // Clicking off the rows first leaves nobody current, so the expected empty current member
        // shows that a batch does not pick one of the ticked members as current.
        QTest::newRow("three ticked, OK: the batch window with grid order")
            << three << "off" << QList<bool>{true} << QStringList{question} << QStringList() << 1 << true << "";
        // Cancel opens nothing, so the batch and current columns of this row are never compared.
        QTest::newRow("three ticked, Cancel")
            << three << "" << QList<bool>{false} << QStringList{question} << QStringList() << 0 << false << "";
        // A single tick is handled without a question, as one member, and it outranks the clicked
        // row: M001 is clicked, yet the window is opened for M003.
        QTest::newRow("one ticked, another row clicked: the ticked one becomes current")
            << numbers({"M003"}) << "M001" << QList<bool>() << QStringList() << QStringList() << 1 << false << "M003";
        QTest::newRow("none ticked, a row clicked")
            << QStringList() << "M001" << QList<bool>() << QStringList() << QStringList() << 1 << false << "M001";
        QTest::newRow("none ticked, nobody current")
            << QStringList() << "off" << QList<bool>() << QStringList()
            << QStringList{"当前没有数据被选择，不能操作此项！"} << 0 << false << "";
    }
    void batchOrSingle() {
        QFETCH(QStringList, ticked);
        QFETCH(QString, clickOn);
        QFETCH(QList<bool>, answers);
        QFETCH(QStringList, questions);
        QFETCH(QStringList, messages);
        QFETCH(int, opens);
        QFETCH(bool, batch);
        QFETCH(QString, current);
        MemberHubWindow hub(hubOpeners);
        hub.show();
        QVERIFY(QTest::qWaitForWindowExposed(&hub));
        // An empty clickOn falls through both branches and leaves the cursor where opening put it.
        if (clickOn == QStringLiteral("off"))
            QTest::mouseClick(hub.memberGrid().viewport(), Qt::LeftButton, {},
                              QPoint(5, hub.memberGrid().viewport()->height() - 5));
        else if (!clickOn.isEmpty())
            clickRow(hub, rowOf(hub, clickOn));
        tick(hub, ticked);
        // The answers have to be queued before the click, since the question is put while the
        // click is being handled.
        prompts.answers = answers;
        click(hub, QStringLiteral("超级按钮_奖惩记录"));
        QCOMPARE(prompts.questions, questions);
        QCOMPARE(prompts.messages, messages);
        QCOMPARE(opened.size(), opens);
        // Without an opened window there is no opened[0] to look at.
        if (opens == 0) return;
        QCOMPARE(opened[0].batch, batch);
        // The hand-over must follow the grid, not the order in which the members were requested,
        // so the expected list is rebuilt by walking the rows. With nothing ticked it is empty,
        // which also checks that no stale ticks are passed on.
        QStringList inGridOrder;
        for (const QString& n : listed(hub))
            if (ticked.contains(n)) inGridOrder << n;
        QCOMPARE(opened[0].ticked, inGridOrder);
        QCOMPARE(opened[0].current, current);
        // The side panel stays with the clicked row.
        if (!clickOn.isEmpty() && clickOn != QStringLiteral("off"))
            QCOMPARE(textOf(hub, QStringLiteral("编辑框_电话")), QStringLiteral("138-") + clickOn);
    }

    // A row either expects a message, in which case the question must not appear, or expects the
    // question and no message. Cancel belongs to the second kind, with an empty deleted list.
    void softDelete_data() {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QStringList>("ticked");
        QTest::addColumn<QList<bool>>("answers");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<QStringList>("deleted");
        QTest::newRow("admin is never asked")
            << "admin" << numbers({"M001", "M003"}) << QList<bool>{true} << QStringList() << numbers({"M001", "M003"});
        QTest::newRow("全局管理 without 删除会员")
            << "全局" << numbers({"M002"}) << QList<bool>{true} << QStringList() << numbers({"M002"});
        QTest::newRow("holder of 删除会员")
            << "删除员" << numbers({"M002"}) << QList<bool>{true} << QStringList() << numbers({"M002"});
        QTest::newRow("Cancel changes nothing")
            << "admin" << numbers({"M001"}) << QList<bool>{false} << QStringList() << QStringList();
        QTest::newRow("refused") << "亡故员" << numbers({"M001"}) << QList<bool>()
                                 << QStringList{"对不起，你没有删除会员权，请联系管理员授予。"} << QStringList();
        QTest::newRow("nobody ticked") << "admin" << QStringList() << QList<bool>()
                                       << QStringList{"请在右侧选择要删除的会员！"} << QStringList();
    }
    void softDelete() {
        QFETCH(QString, user);
        QFETCH(QStringList, ticked);
        QFETCH(QList<bool>, answers);
        QFETCH(QStringList, messages);
        QFETCH(QStringList, deleted);
        logInAs(user, QStringLiteral("总工会"));
        MemberHubWindow hub(hubOpeners);
        tick(hub, ticked);
        prompts.answers = answers;
        click(hub, QStringLiteral("超级按钮_删除会员"));
        QCOMPARE(prompts.messages, messages);
        // Refusal and missing ticks are both reported before the question, so the presence of a
        // message decides whether the question is expected.
        const bool asked = messages.isEmpty();
        QCOMPARE(prompts.questions, asked ? QStringList{"确定要删除当前选中的全部会员信息么？"} : QStringList());
        for (const QString& n : ticked) {
            // Deleting only sets a flag: the record can still be read from the table afterwards.
            // Members that were not deleted keep an empty flag.
            QCOMPARE(field(n, QStringLiteral("删除状态")), deleted.contains(n) ? QStringLiteral("已删除") : QString());
            QCOMPARE(listed(hub).contains(n), !deleted.contains(n));
        }
        // Gone from every tab.
        choose(hub, QStringLiteral("组合框_在册状态"), QStringLiteral("全部"));
        for (int tab : {0, 1, 2})
            for (const QString& n : deleted) {
                chooseTab(hub, tab);
                QVERIFY(!listed(hub).contains(n));
            }
    }

    // The right and what is emptied follow each ticked member's own state, whatever the tab.
    void restoreByState_data() {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<int>("tab");
        QTest::addColumn<QString>("member");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<bool>("restored");
        QTest::addColumn<QString>("clearedColumn");
        const QString identity = QStringLiteral("当前身份");
        const QString category = QStringLiteral("会员类别");
        const QStringList noDeathRight{"对不起，你没有亡故管理权，请联系管理员授予。"};
        const QStringList noTransferRight{"对不起，你没有转出登记权，请联系管理员授予。"};
        QTest::newRow("deceased by 亡故管理")
            << "亡故员" << identity << 8 << "M004" << QStringList() << true << "亡故原因";
        QTest::newRow("deceased refused to 转出登记")
            << "转出员" << identity << 8 << "M004" << noDeathRight << false << "亡故原因";
        QTest::newRow("transferred by 转出登记")
            << "转出员" << identity << 9 << "M005" << QStringList() << true << "去向工会";
        QTest::newRow("transferred refused to 亡故管理")
            << "亡故员" << identity << 9 << "M005" << noTransferRight << false << "去向工会";
        QTest::newRow("全局管理 passes") << "全局" << identity << 9 << "M005" << QStringList() << true << "去向工会";
        QTest::newRow("admin passes") << "admin" << identity << 8 << "M004" << QStringList() << true << "亡故原因";
        QTest::newRow("deceased on a category tab still needs 亡故管理")
            << "转出员" << category << 1 << "M004" << noDeathRight << false << "亡故原因";
        QTest::newRow("deceased listed on tab 0 still needs 亡故管理")
            << "删除员" << identity << 0 << "M004" << noDeathRight << false << "亡故原因";
        QTest::newRow("transferred listed on tab 0 needs 转出登记")
            << "亡故员" << identity << 0 << "M005" << noTransferRight << false << "去向工会";
    }
    void restoreByState() {
        QFETCH(QString, user);
        QFETCH(QString, mode);
        QFETCH(int, tab);
        QFETCH(QString, member);
        QFETCH(QStringList, messages);
        QFETCH(bool, restored);
        QFETCH(QString, clearedColumn);
        logInAs(user, QStringLiteral("总工会"));
        MemberHubWindow hub(hubOpeners);
        choose(hub, QStringLiteral("组合框_在册状态"), QStringLiteral("全部"));
        // The tab index counts within the chosen classification: 8 and 9 are the deceased and
        // transferred tabs by identity, while tab 1 by category is something else. The mode is
        // therefore set before the tab.
        choose(hub, QStringLiteral("组合框_分类方式"), mode);
        chooseTab(hub, tab);
        QVERIFY(listed(hub).contains(member));
        // Both values are read before the action, as a refusal has to leave them exactly as they
        // were. The column must start out filled, or finding it empty after a restore would prove
        // nothing.
        const QString state = field(member, QStringLiteral("在册状态"));
        const QString before = field(member, clearedColumn);
        QVERIFY(!before.isEmpty());
        tick(hub, {member});
        QAction* restore = hub.findChild<QAction*>(QStringLiteral("恢复为在册会员"));
        // The action is enabled even for a user who lacks the right; the refusal comes only when
        // it is triggered.
        QVERIFY(restore && restore->isEnabled());
        restore->trigger();
        // The question is expected in the refused rows too, so the right is checked after the
        // confirmation. No answer is queued: the rows that expect a restore rely on an unscripted
        // question counting as OK.
        QCOMPARE(prompts.questions, QStringList{"确定要恢复当前选中的全部会员为在册状态么？"});
        QCOMPARE(prompts.messages, messages);
        QCOMPARE(field(member, QStringLiteral("在册状态")), restored ? QStringLiteral("在册") : state);
        QCOMPARE(field(member, clearedColumn), restored ? QString() : before);
        reseed(*connection);
    }

    // Restoring works on ticks alone. The missing ticks are reported before any question, and the
    // transferred member keeps its status.
    void restoreNeedsTicks() {
        logInAs(QStringLiteral("分会"), QStringLiteral("总工会机关分会"));
        MemberHubWindow hub(hubOpeners);
        choose(hub, QStringLiteral("组合框_在册状态"), QStringLiteral("转出"));
        QAction* restore = hub.findChild<QAction*>(QStringLiteral("恢复为在册会员"));
        restore->trigger();
        QCOMPARE(prompts.messages, QStringList{"请在右侧选择要恢复为在册状态的会员！"});
        QCOMPARE(prompts.questions, QStringList());
        QCOMPARE(field(QStringLiteral("M005"), QStringLiteral("在册状态")), QStringLiteral("转出"));
    }

    void refusedButtonsOpenNothing_data() {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("tab");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<int>("opens");
        QTest::newRow("record button without its right")
            << "亡故员"
            << "超级按钮_奖惩记录" << 0 << QStringList{"你不具备奖惩管理的权限，请联系管理员授权！"} << 0;
        QTest::newRow("per-member button without its right")
            << "删除员"
            << "超级按钮_会费历史" << 0 << QStringList{"你不具备会员缴费记录管理的权限，请联系管理员授权！"} << 0;
        // Tab 9 lists nobody under the default status filter, so there is neither a row to tick
        // nor a current member. The right is held, which leaves the missing member as the only
        // reason to refuse.
        QTest::newRow("per-member button with the right, nobody current (an empty list)")
            << "全局"
            << "超级按钮_会费历史" << 9 << QStringList{"当前没有数据被选择，不能操作此项！"} << 0;
        QTest::newRow("transfer refused on the deceased tab")
            << "admin"
            << "超级按钮_转出管理" << 8 << QStringList{"转出管理不能针对亡故会员！"} << 0;
        QTest::newRow("transfer needs a current member")
            << "admin"
            << "超级按钮_转出管理" << 9 << QStringList{"当前没有数据被选择，不能操作此项！"} << 0;
        // Nothing can be paid for no member, whatever the Part's table allows for an empty number.
        for (const char* dues : {"超级按钮_会费登记", "超级按钮_会费登记1"})
            QTest::newRow(qPrintable(QStringLiteral("%1 needs a current member").arg(QString::fromUtf8(dues))))
                << "admin" << QString::fromUtf8(dues) << 9 << QStringList{"当前没有数据被选择，不能操作此项！"} << 0;
        QTest::newRow("dues payment with a current member") << "admin"
                                                            << "超级按钮_会费登记" << 0 << QStringList() << 1;
        QTest::newRow("batch update is for admin only, 全局管理 included")
            << "全局"
            << "超级按钮_批量修改" << 0 << QStringList{"此操作须高度谨慎！只有admin用户可以执行批量修改！"} << 0;
        QTest::newRow("batch update by admin") << "admin"
                                               << "超级按钮_批量修改" << 0 << QStringList() << 1;
        QTest::newRow("dues preset only on tab 0")
            << "admin"
            << "超级按钮_会费预置1" << 1
            << QStringList{"只能对在册的在职在册会员进行缴费预置，请在下方选择相应的选项卡！"} << 0;
        QTest::newRow("dues preset on tab 0 with a ticked member") << "admin"
                                                                   << "超级按钮_会费预置1" << 0 << QStringList() << 1;
        QTest::newRow("modify needs the cursor on a member")
            << "admin"
            << "超级按钮_修改会员" << 5 << QStringList{"当前可能没有数据被选择或没有数据可操作!"} << 0;
    }
    void refusedButtonsOpenNothing() {
        QFETCH(QString, user);
        QFETCH(QString, button);
        QFETCH(int, tab);
        QFETCH(QStringList, messages);
        QFETCH(int, opens);
        logInAs(user, QStringLiteral("总工会"));
        MemberHubWindow hub(hubOpeners);
        chooseTab(hub, tab);
        // Ticks the first listed member. On an empty tab mid() gives an empty list, and tick then
        // passes with nothing to do.
        tick(hub, listed(hub).mid(0, 1));
        click(hub, button);
        QCOMPARE(prompts.messages, messages);
        QCOMPARE(opened.size(), opens);
    }

    void handOverBeforeOpening() {
        MemberHubWindow hub(hubOpeners);
        hub.show();
        QVERIFY(QTest::qWaitForWindowExposed(&hub));
        clickRow(hub, 2);
        // Starts from another value so that the 0 checked below must have been written by the hub.
        appContext().memberEditorMode = 1;
        click(hub, QStringLiteral("超级按钮_修改会员"));
        QCOMPARE(opened.size(), 1);
        QCOMPARE(opened[0].current, listed(hub).at(1));
        QCOMPARE(appContext().memberEditorMode, 0);
        // The editor reloads the hub when it closes: the member of the row shown is current.
        QCOMPARE(hub.memberGrid().cursorRow(), 2);
        QCOMPARE(appContext().currentMemberNumber, listed(hub).at(1));
    }

    // 修改会员 on a row whose member another workstation moved to the recycle bin or removed since
    // the hub was filled: told so, no editor, and the hub reloaded without it.
    void modifyOfAMemberGoneElsewhere_data() {
        // Each statement takes the member number as its single placeholder. The first leaves the
        // record in place with its flag set, the second removes it; the hub must treat both alike.
        QTest::addColumn<QString>("elsewhere");
        QTest::newRow("moved to the recycle bin")
            << "UPDATE \"会员信息表\" SET \"删除状态\" = '已删除' WHERE \"会员编号\" = ?";
        QTest::newRow("removed") << "DELETE FROM \"会员信息表\" WHERE \"会员编号\" = ?";
    }
    void modifyOfAMemberGoneElsewhere() {
        QFETCH(QString, elsewhere);
        MemberHubWindow hub(hubOpeners);
        QVERIFY(showForInput(hub));
        clickRow(hub, 2);
        // Kept before the click: after the reload the same list position holds a different member.
        const QString gone = listed(hub).at(1);
        QCOMPARE(appContext().currentMemberNumber, gone);
        // A second connection to the same database folder plays the other workstation. The hub is
        // not told of the change, so its grid still shows the member when the button is clicked.
        Connection other;
        QVERIFY(fixture.db.folder->open(other));
        QVERIFY(other.execute(elsewhere, {gone}).ok);
        click(hub, QStringLiteral("超级按钮_修改会员"));
        QCOMPARE(opened.size(), 0);
        QCOMPARE(prompts.messages, QStringList{"该会员已在其他工作站被删除，列表将重新载入！"});
        QVERIFY(!listed(hub).contains(gone));
    }

    void doubleClickShowsTheDetail() {
        MemberHubWindow hub(hubOpeners);
        hub.show();
        QVERIFY(QTest::qWaitForWindowExposed(&hub));
        clickRow(hub, 3);
        QTest::mouseDClick(hub.memberGrid().viewport(), Qt::LeftButton, {}, cellCentre(hub.memberGrid(), 3, 3));
        // Exactly one opening also shows that the plain click before it opens nothing.
        QCOMPARE(opened.size(), 1);
        QCOMPARE(opened[0].control, QStringLiteral("查看当前会员详情"));
        QCOMPARE(opened[0].current, listed(hub).at(2));
    }

    void popupMenuOffersRestoreAboveTab7_data() {
        QTest::addColumn<int>("tab");
        QTest::addColumn<bool>("restoreShown");
        QTest::newRow("tab 0") << 0 << false;
        QTest::newRow("tab 7") << 7 << false;
        QTest::newRow("tab 8") << 8 << true;
        QTest::newRow("tab 9") << 9 << true;
    }
    void popupMenuOffersRestoreAboveTab7() {
        QFETCH(int, tab);
        QFETCH(bool, restoreShown);
        MemberHubWindow hub(hubOpeners);
        hub.show();
        QVERIFY(QTest::qWaitForWindowExposed(&hub));
        chooseTab(hub, tab);
        // The call returns with the menu still on screen, so the hub must show it without
        // blocking; a menu run with exec() would hold the test here.
        QTest::mouseClick(hub.memberGrid().viewport(), Qt::RightButton, {}, QPoint(10, 10));
        auto* menu = child<QMenu>(hub, QStringLiteral("右键菜单"));
        QVERIFY(menu->isVisible());
        QStringList shown;
        // The menu keeps all its actions and hides those that do not apply, so only the visible
        // ones are compared.
        for (QAction* a : menu->actions())
            if (a->isVisible()) shown << a->text();
        QStringList expected{"打印会员名册", "查看当前会员详情", "打印会员证牌"};
        if (restoreShown) expected << QStringLiteral("恢复为在册会员");
        QCOMPARE(shown, expected);
        // An open popup grabs the mouse, so it is closed before the hub goes away.
        menu->hide();
    }

    void pagesAndHiddenButtons() {
        MemberHubWindow hub(hubOpeners);
        hub.show();
        auto* nav = child<QTabWidget>(hub, QStringLiteral("高级选择夹_会员信息管理导航"));
        QStringList pages;
        for (int i = 0; i < nav->count(); ++i) pages << nav->tabText(i);
        // The extra parentheses keep the macro from taking the commas inside the braces as
        // argument separators.
        QCOMPARE(pages, (QStringList{"主页", "数据", "表现", "评价", "帮扶", "经费"}));
        QStringList hiddenButtons;
        QStringList enabled;
        for (int i = 0; i < nav->count(); ++i) {
            // isVisible is false for everything on a page that is not in front. Each page has to
            // be selected before its buttons are read, or they would all count as hidden.
            nav->setCurrentIndex(i);
            for (QToolButton* b : nav->widget(i)->findChildren<QToolButton*>()) {
                if (!b->isVisible())
                    hiddenButtons << b->objectName();
                else if (b->isEnabled())
                    enabled << b->objectName();
            }
        }
        // The comparison covers order as well as content: pages from left to right, and within a
        // page the order in which findChildren meets the buttons.
        QCOMPARE(hiddenButtons, (QStringList{"超级按钮_会费预置", "超级按钮_指派管理人", "超级按钮_导入会员",
                                             "超级按钮_考勤记录", "超级按钮_考勤汇总", "超级按钮_会费预置1"}));
        // Enabled: what the hub does itself and what has an opener (here the test's stand-ins).
        QCOMPARE(enabled, (QStringList{"超级按钮_会费历史1", "超级按钮_会费登记", "超级按钮_批量修改",
                                       "超级按钮_转出管理", "超级按钮_删除会员", "超级按钮_修改会员",
                                       "超级按钮_从数据库导出", "超级按钮_表单选择导出", "超级按钮_导出学生",
                                       "超级按钮_奖惩记录", "超级按钮_会费历史", "超级按钮_会费登记1"}));
        // The object name and the caption differ in their first two characters. The button is
        // looked up by the name as it stands, while the user sees the caption.
        QCOMPARE(textOf(hub, QStringLiteral("超级按钮_人个信息表")), QStringLiteral("个人信息表"));
    }

    // The member the buttons act on is the one on the highlighted row, however it became so:
    // after a load, a click, a right-click, an arrow key or a reload; none after a click off the rows.
    void actionsTakeTheRowShown_data() {
        QTest::addColumn<QString>("move");
        QTest::addColumn<int>("row");  // 0: nobody current
        QTest::newRow("after opening") << "open" << 1;
        QTest::newRow("after a reload") << "reload" << 3;
        QTest::newRow("a click off the rows") << "off" << 0;
        // One row for each way of moving that the support code lists, so a way added there is
        // tested here as well. All of them should end on row 3.
        for (const RowMove how : rowMoves()) QTest::newRow(qPrintable(rowMoveName(how))) << rowMoveName(how) << 3;
    }
    void actionsTakeTheRowShown() {
        QFETCH(QString, move);
        QFETCH(int, row);
        MemberHubWindow hub(hubOpeners);
        QVERIFY(showForInput(hub));
        DataGrid& g = hub.memberGrid();
        if (move == QStringLiteral("reload")) {
            moveToRow(g, 3, RowMove::Click);
            hub.RefreshMemberHub();
        } else if (move == QStringLiteral("off")) {
            QTest::mouseClick(g.viewport(), Qt::LeftButton, {}, QPoint(5, g.viewport()->height() - 5));
        } else if (moveToRowNamed(g, move, 5, 3)) {
            // A right-click leaves the context menu open, and it would take the next click in
            // place of the button.
            if (auto* menu = hub.findChild<QMenu*>(QStringLiteral("右键菜单"))) menu->hide();
        }
        QCOMPARE(g.cursorRow(), row);
        appContext().memberEditorMode = 1;
        click(hub, QStringLiteral("超级按钮_修改会员"));
        if (row == 0) {
            QCOMPARE(prompts.messages, QStringList{"当前可能没有数据被选择或没有数据可操作!"});
            QCOMPARE(opened.size(), 0);
            return;
        }
        QCOMPARE(opened.size(), 1);
        // Checked against the grid cell and against the list: row 3 is column 2 of grid row 3 and
        // list index 2.
        QCOMPARE(opened[0].current, g.text(row, 2));
        QCOMPARE(opened[0].current, listed(hub).at(row - 1));
        QCOMPARE(prompts.messages, QStringList());
    }

    void openerForAControlThatDoesNotExistFailsLoudly() {
        HubOpenerTable table = makeHubOpenerTable();
        // A valid opener that does nothing, so the exceptions below can only come from the key.
        const HubOpener none = [](QWidget*, bool) {};
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, table.set(QStringLiteral("超级按钮_不存在"), none));
        // A button that runs another button's handler is reached through that handler only.
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, table.set(QStringLiteral("超级按钮_会费历史1"), none));
        // Every key the table accepts is a control the hub builds.
        MemberHubWindow hub(table);
        for (const QString& key : table.keys()) QVERIFY2(hub.findChild<QObject*>(key), qPrintable(key));
    }

    void mainWindowOpensTheHubOnce() {
        EntryTable entries = makeEntryTable();
        // The entries are registered before the main window is built from the table; the enabled
        // action checked next depends on that.
        registerMemberEntries(entries, hubOpeners);
        MainWindow main(entries);
        QVERIFY(main.findChild<QAction*>(QStringLiteral("会员信息管理"))->isEnabled());
        main.triggerEntry(QStringLiteral("会员信息管理"));
        QWidget* hub = main.openWindow(QStringLiteral("图形按钮1"));
        QVERIFY(qobject_cast<MemberHubWindow*>(hub));
        QCOMPARE(hub->windowTitle(), QStringLiteral("会员管理"));
        // A top-level window of its own: neither owned by nor kept above the main window.
        QVERIFY(hub->isWindow() && !hub->parentWidget() && !hub->isModal());
        // A transient parent would make the window system keep the hub above the main window even
        // though it has no parent widget.
        QVERIFY(hub->windowHandle() && !hub->windowHandle()->transientParent());
        // Hidden, not destroyed: the second trigger, this time through the other entry name, must
        // bring back the same object.
        hub->hide();
        main.triggerEntry(QStringLiteral("图形按钮1"));
        QCOMPARE(main.openWindow(QStringLiteral("图形按钮1")), hub);
        QVERIFY(hub->isVisible());
        int hubs = 0;
        // topLevelWidgets also returns hidden windows, so a second hub would be counted even if it
        // were not on screen. Hubs of other tests are local variables and already destroyed.
        for (QWidget* t : QApplication::topLevelWidgets()) hubs += qobject_cast<MemberHubWindow*>(t) ? 1 : 0;
        QCOMPARE(hubs, 1);
    }
};

// Supplies main(), which creates the QApplication the widgets need and runs the private slots. The
// .moc include after it is required because the Q_OBJECT class is declared in a source file and
// not in a header.
QTEST_MAIN(MemberHubActionsTest)
#include "tst_db_memberhub_actions.moc"
