// The transfer-out window through its controls on the test engine: numbering, the transfer and
// the member row saved together, the organisation chosen in the tree, the states, and the
// introduction letter as PDF.

#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QtTest>

#include "core/ApplicationContext.h"
#include "platform/Clock.h"
#include "platform/DateText.h"
#include "platform/report/Report.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/Prompter.h"
#include "platform/ui/RefillingComboBox.h"
#include "platform/ui/ReportOutput.h"
#include "records/RecordStore.h"
#include "records/SingleRecordWindow.h"
#include "records/TransferLetter.h"
#include "records/TransferRecords.h"
#include "records/TransferStore.h"
#include "support/ConnectionRace.h"
#include "support/DuesSeed.h"
#include "support/ModalScript.h"
#include "support/PdfText.h"
#include "support/RecordSeed.h"
#include "support/RefusingTable.h"
#include "support/SharedSession.h"
#include "support/TestSupport.h"

using namespace lumetra;
using namespace lumetra::test;

namespace {
const QString kTransfers = QStringLiteral("会员转出记录表");
const QString kMembers = QStringLiteral("会员信息表");

// A missing box gives "<missing>" and not an empty text, so a test that expects an empty box
// cannot pass because the box is not there.
QString boxText(QWidget& w, const QString& name) {
    auto* e = w.findChild<QLineEdit*>(name);
    return e ? e->text() : QStringLiteral("<missing>");
}

// Opens the tree with 按钮_选择组织 and double-clicks the item of that text.
bool chooseOrganisation(QWidget& w, const QString& text) {
    pressEnabled(w, QStringLiteral("按钮_选择组织"));
    auto* tree = w.findChild<QTreeWidget*>(QStringLiteral("树型框1"));
    // Visibility is asked relative to the window, since the window itself is not shown in these
    // tests and isVisible would be false throughout.
    if (!tree || !tree->isVisibleTo(&w)) return false;
    // Searches all levels for the exact text and insists on one hit, so that an ambiguous name
    // fails here and does not choose some other organisation.
    const QList<QTreeWidgetItem*> found = tree->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
    if (found.size() != 1) return false;
    // The double-click is raised as a signal. A choice counts as made only if the tree is hidden
    // again afterwards.
    emit tree->itemDoubleClicked(found.first(), 0);
    return !tree->isVisibleTo(&w);
}

// A transfer's required inputs: the date typed, the receiver typed, an organisation chosen.
bool fillTransfer(QWidget& w, const QString& receiver, const QString& organisation) {
    // Needs a window in editing state. The result is that of the choice in the tree, the one step
    // here that can report a failure.
    setText(w, QStringLiteral("编辑框_转出时间"), QStringLiteral("2016年3月5日"));
    setText(w, QStringLiteral("编辑框_接收组织名称"), receiver);
    return chooseOrganisation(w, organisation);
}

// One character per name, in list order: 1 enabled, 0 disabled, ? not found, so a missing control
// breaks the comparison.
QString enabledPattern(QWidget& w, const QStringList& names) {
    QString out;
    for (const QString& n : names) {
        auto* c = w.findChild<QWidget*>(n);
        out += !c ? '?' : (c->isEnabled() ? '1' : '0');
    }
    return out;
}
}  // namespace

// Tests that a transfer and its member's row are saved as one unit, mostly by pressing the
// window's buttons and reading both tables afterwards. The organisations are seeded once and their
// IDs kept in two fields, while init rebuilds members M1 and M2 and empties transfers and payments
// before each test row. M1 is the current member in the windows; M2 owns the transfers that must
// influence only the numbering and the offered values. The race, the age and the latest payment
// are tested on the functions below the window.
class TransferTest : public QObject {
    Q_OBJECT
    DatabaseFixture db;
    // Records the messages and questions of the windows; the tests compare them and clear the list
    // between stages.
    ScriptedPrompter prompts;
    Prompter* previous = nullptr;
    // The database's own ID, which a transfer stores, not the 本ID 1 under which the node hangs in
    // the tree.
    int unionId = 0;   // ID of 总工会
    int branchId = 0;  // ID of its 一分会
    Connection& c() { return *db.connection; }

    // Column names cannot be bound as parameters, so the name goes into the SQL text and only the
    // number is bound.
    QVariant transferColumn(const QString& number, const QString& column) {
        return c().scalar(QStringLiteral("SELECT \"%1\" FROM \"会员转出记录表\" WHERE \"记录编号\" = ?").arg(column),
                          {number});
    }
    // Reads from M1 alone, the member whose row the transfers under test rewrite.
    QVariant memberColumn(const QString& column) {
        return c().scalar(QStringLiteral("SELECT \"%1\" FROM \"会员信息表\" WHERE \"会员编号\" = 'M1'").arg(column));
    }
    int count(const QString& table) {
        return c().scalar(QStringLiteral("SELECT COUNT(*) FROM \"%1\"").arg(table)).toInt();
    }

private slots:
    void initTestCase() {
        QString error;
        QVERIFY2(db.setUp(&error), qPrintable(error));
        shareFixtureConnection(db);
        previous = setPrompter(&prompts);
        // Done once and not in init: the tests keep using unionId and branchId, which would be
        // stale after the rows were seeded again.
        emptyTables(c(), {QStringLiteral("组织机构信息表")});
        // A row before the nodes, so that IDs and 本IDs differ.
        QVERIFY(seedOrganisation(c(), 90, 0, QStringLiteral("离退休"), QStringLiteral("0>90")) > 0);
        // The address, phone, fax and postcode are what the letter must find through this row's
        // ID.
        unionId = seedOrganisation(c(), 1, 0, QStringLiteral("总工会"), QStringLiteral("0>1"),
                                   {{QStringLiteral("通讯地址"), QStringLiteral("幸福路1号")},
                                    {QStringLiteral("联系电话"), QStringLiteral("010-1234")},
                                    {QStringLiteral("传真号码"), QStringLiteral("010-5678")},
                                    {QStringLiteral("邮政编码"), QStringLiteral("100001")}});
        // Placed below 总工会, so choosing it must give the joined path 总工会一分会.
        branchId = seedOrganisation(c(), 4, 1, QStringLiteral("一分会"), QStringLiteral("0>1>4"));
        // If an ID happened to equal its 本ID, a save that wrote the wrong one of the two would go
        // unnoticed.
        QVERIFY(unionId > 0 && branchId > 0 && unionId != 1 && branchId != 4);
    }
    void cleanupTestCase() {
        setPrompter(previous);
        // The clock is global and was fixed by init or a test, so it is released here, like the
        // prompter.
        Clock::set({});
    }
    void init() {
        // The connection is reopened if a test has left it closed, before the statements below
        // need it.
        if (!c().isOpen()) QVERIFY(c().open(engineTarget()));
        // Set before each test row, not once, because letter moves the clock to 1 January 2016.
        Clock::set(QDateTime(QDate(2016, 6, 1), QTime(9, 0)));
        emptyTables(c(), {kTransfers, kMembers, QStringLiteral("收费明细表"), QStringLiteral("收费登记表")});
        // Identity S01, status 在册 and the birth date 1980-12-31 are the starting values for the
        // member row, the letter's identity name and its age.
        QVERIFY(seedMember(c(), QStringLiteral("M1"), QStringLiteral("张三"), QStringLiteral("S01"),
                           QStringLiteral("在册"), QDateTime(QDate(1980, 12, 31), QTime(0, 0)))
                    .ok);
        QVERIFY(seedMember(c(), QStringLiteral("M2"), QStringLiteral("李四")).ok);
        // Assigned in place, so the pointer held by setPrompter stays valid.
        prompts = ScriptedPrompter();
        appContext().currentMemberNumber = QStringLiteral("M1");
    }

    // The letter's 会费交至 is the end month of the latest payment: by its time, then by the
    // number's sequence (ZZ2016150 after ZZ201650), never by the number's text.
    void letterTakesTheLatestPayment_data() {
        QTest::addColumn<QStringList>("numbers");
        QTest::addColumn<QList<QDateTime>>("times");
        QTest::addColumn<QStringList>("endMonths");
        QTest::addColumn<QString>("paidTo");
        const QDateTime march(QDate(2016, 3, 1), QTime(9, 0));
        const QDateTime june(QDate(2016, 6, 1), QTime(9, 0));
        // Both payments have the same time, so the sequence decides: 150 comes after 50 and gives
        // June. Compared as text, ZZ2016150 would sort before ZZ201650, because 1 is less than 5,
        // and the letter would say March.
        QTest::newRow("same time, past the 99th")
            << QStringList{"ZZ201650", "ZZ2016150"} << QList<QDateTime>{march, march}
            << QStringList{"2016年3月", "2016年6月"} << "2016年6月";
        // The smaller sequence has the later time here. Time is compared first, so number 50 of
        // June wins over number 150 of March.
        QTest::newRow("time before sequence") << QStringList{"ZZ201650", "ZZ2016150"} << QList<QDateTime>{june, march}
                                              << QStringList{"2016年6月", "2016年3月"} << "2016年6月";
    }
    void letterTakesTheLatestPayment() {
        QFETCH(QStringList, numbers);
        QFETCH(QList<QDateTime>, times);
        QFETCH(QStringList, endMonths);
        QFETCH(QString, paidTo);
        // The transfer the letter is asked for; it is dated after both payments.
        QVERIFY(seedRecord(c(), kTransfers, QStringLiteral("ZC20160001"), QStringLiteral("M1"),
                           {{QStringLiteral("转出时间"), QDateTime(QDate(2016, 6, 20), QTime(0, 0))}})
                    .ok);
        // The three lists run in parallel: entry i of each describes one payment, with a single
        // end month.
        for (int i = 0; i < numbers.size(); ++i)
            QVERIFY(seedDuesPayment(c(), numbers[i], QStringLiteral("M1"), times[i], {endMonths[i]}, 10));
        TransferLetterData data;
        // Asks the store directly, as only the chosen month matters here and no PDF is needed.
        QVERIFY(TransferStore(c()).letter(QStringLiteral("M1"), QStringLiteral("ZC20160001"), data));
        QCOMPARE(data.duesPaidTo, paidTo);
    }

    // 新增 shows the next yearly number over all members' transfers.
    void numbering_data() {
        QTest::addColumn<QStringList>("existing");  // numbers stored under M2
        QTest::addColumn<QString>("expected");
        // No transfer exists at all, so the year of the fixed clock is followed by 0001.
        QTest::newRow("first") << QStringList{} << "ZC20160001";
        // M1 has no transfer, so a count over the current member alone would give 0001. Over all
        // members the highest is 12, hence 0013.
        QTest::newRow("other member's count") << QStringList{"ZC20160012"} << "ZC20160013";
        // The 99 belongs to 2015. The clock says 2016, and the sequence begins again.
        QTest::newRow("new year starts again") << QStringList{"ZC20150099"} << "ZC20160001";
    }
    void numbering() {
        QFETCH(QStringList, existing);
        QFETCH(QString, expected);
        for (const QString& n : existing) QVERIFY(seedRecord(c(), kTransfers, n, QStringLiteral("M2")).ok);
        SingleRecordWindow w(transferKind(), c());
        // 新增 only shows the number; nothing is saved in this test.
        pressEnabled(w, QStringLiteral("按钮_新增"));
        QCOMPARE(boxText(w, QStringLiteral("编辑框_记录编号")), expected);
    }

    // A member without transfers: nothing to modify or print; the first transfer saved with the
    // member row; the used values offered; the first row shown again.
    void road() {
        // Another member's transfer with two uses: its 王五 must be offered in M1's drop-down, and
        // its 2015 number must not affect the first number of 2016.
        QVERIFY(seedRecord(c(), kTransfers, QStringLiteral("ZC20150003"), QStringLiteral("M2"),
                           {{QStringLiteral("介绍信领取人"), QStringLiteral("王五")},
                            {QStringLiteral("转出时间"), QDateTime(QDate(2015, 1, 1), QTime(0, 0))}})
                    .ok);
        SingleRecordWindow w(transferKind(), c());
        QCOMPARE(w.objectName(), QStringLiteral("TransferOutWindow"));
        QCOMPARE(w.windowTitle(), QStringLiteral("转出管理"));
        QCOMPARE(boxText(w, QStringLiteral("编辑框_姓名")), QStringLiteral("张三"));
        // One row is the heading alone: M2's transfer does not appear in M1's history.
        QCOMPARE(w.historyGrid().rowCount(), 1);
        // 修改 and 保存 are locked, as there is nothing to modify and nothing being edited. The other
        // three buttons are enabled even without a transfer, so the print has to answer with a
        // message.
        QCOMPARE(
            enabledPattern(w, {"按钮_新增", "按钮_修改", "按钮_保存", "按钮_删除", "按钮_打印介绍信", "按钮_选择组织"}),
            QStringLiteral("100111"));
        pressEnabled(w, QStringLiteral("按钮_打印介绍信"));
        QCOMPARE(prompts.messages, QStringList{QStringLiteral("当前表单中没有被选中的数据，不能执行此操作！")});
        prompts.messages.clear();

        pressEnabled(w, QStringLiteral("按钮_新增"));
        QCOMPARE(boxText(w, QStringLiteral("编辑框_记录编号")), QStringLiteral("ZC20160001"));
        // Nothing chosen yet: the required organisation is missing.
        setText(w, QStringLiteral("编辑框_转出时间"), QStringLiteral("2016年3月5日"));
        setText(w, QStringLiteral("编辑框_接收组织名称"), QStringLiteral("市总工会"));
        pressEnabled(w, QStringLiteral("按钮_保存"));
        // A refused save gives one message and leaves the window editing, so the test can go on
        // with the same record.
        QCOMPARE(prompts.messages, QStringList{QStringLiteral("标红的信息必须录入，请录入后再保存！")});
        prompts.messages.clear();
        QVERIFY(w.isEditing());

        QVERIFY(chooseOrganisation(w, QStringLiteral("一分会")));
        // The box shows the path from the top organisation down, its names joined without a
        // separator.
        QCOMPARE(boxText(w, QStringLiteral("编辑框_转出组织名称")), QStringLiteral("总工会一分会"));
        // Values used in any member's transfers are offered; a pick is copied into the box.
        auto* taker = static_cast<RefillingComboBox*>(w.findChild<QComboBox*>(QStringLiteral("组合框_介绍信领取人")));
        // Opening the popup fills the list; it is closed at once so that no popup stays open
        // during the rest of the test.
        taker->showPopup();
        taker->hidePopup();
        QVERIFY(taker->findText(QStringLiteral("王五")) >= 0);
        taker->setCurrentIndex(taker->findText(QStringLiteral("王五")));
        // setCurrentIndex does not send activated, and the copy into the box depends on that
        // signal.
        emit taker->activated(taker->currentIndex());
        QCOMPARE(boxText(w, QStringLiteral("编辑框_介绍信领取人")), QStringLiteral("王五"));
        setText(w, QStringLiteral("编辑框_档案转往单位"), QStringLiteral("市人才中心"));
        setText(w, QStringLiteral("编辑框_转出经办人"), QStringLiteral("赵六"));
        pressEnabled(w, QStringLiteral("按钮_保存"));
        QVERIFY2(prompts.messages.isEmpty(), qPrintable(prompts.messages.join('|')));

        const QString n = QStringLiteral("ZC20160001");
        QCOMPARE(transferColumn(n, QStringLiteral("会员编号")).toString(), QStringLiteral("M1"));
        QCOMPARE(toDateTime(transferColumn(n, QStringLiteral("转出时间"))).date(), QDate(2016, 3, 5));
        QCOMPARE(transferColumn(n, QStringLiteral("接收组织名称")).toString(), QStringLiteral("市总工会"));
        QCOMPARE(transferColumn(n, QStringLiteral("转出组织名称")).toString(), QStringLiteral("总工会一分会"));
        // The ID of the database row, not the 4 that the node has as its 本ID.
        QCOMPARE(transferColumn(n, QStringLiteral("转出组织ID")).toInt(), branchId);
        QCOMPARE(transferColumn(n, QStringLiteral("档案转往单位")).toString(), QStringLiteral("市人才中心"));
        QCOMPARE(transferColumn(n, QStringLiteral("转出经办人")).toString(), QStringLiteral("赵六"));
        QCOMPARE(transferColumn(n, QStringLiteral("介绍信领取人")).toString(), QStringLiteral("王五"));
        // The same save also changes the member: the status becomes 转出, and the receiver and the
        // date are copied from the transfer.
        QCOMPARE(memberColumn(QStringLiteral("在册状态")).toString(), QStringLiteral("转出"));
        QCOMPARE(memberColumn(QStringLiteral("去向工会")).toString(), QStringLiteral("市总工会"));
        QCOMPARE(toDateTime(memberColumn(QStringLiteral("转出时间"))).date(), QDate(2016, 3, 5));
        // Unlike the state at opening, 修改 is now enabled, because a transfer is selected.
        QCOMPARE(enabledPattern(w, {"按钮_新增", "按钮_修改", "按钮_保存", "按钮_删除"}), QStringLiteral("1101"));
        QCOMPARE(gridColumnTexts(w.historyGrid(), 1), QStringList{n});
        QCOMPARE(w.selectedRecordNumber(), n);
        QCOMPARE(boxText(w, QStringLiteral("编辑框_转出时间")), QStringLiteral("2016年3月5日"));

        // A second transfer: after its save the first row is shown, not the one saved.
        pressEnabled(w, QStringLiteral("按钮_新增"));
        QVERIFY(fillTransfer(w, QStringLiteral("区总工会"), QStringLiteral("总工会")));
        pressEnabled(w, QStringLiteral("按钮_保存"));
        QVERIFY2(prompts.messages.isEmpty(), qPrintable(prompts.messages.join('|')));
        QCOMPARE(gridColumnTexts(w.historyGrid(), 1), (QStringList{n, QStringLiteral("ZC20160002")}));
        // The saved transfer is in the second data row, yet the boxes show the first one again.
        QCOMPARE(boxText(w, QStringLiteral("编辑框_记录编号")), n);
        QCOMPARE(boxText(w, QStringLiteral("编辑框_接收组织名称")), QStringLiteral("市总工会"));
        // The member row follows the transfer saved last, not the one on show.
        QCOMPARE(memberColumn(QStringLiteral("去向工会")).toString(), QStringLiteral("区总工会"));

        // Saving the older one writes its values into the member row again.
        pressEnabled(w, QStringLiteral("按钮_修改"));
        // Nothing was changed in between: the save alone takes the older transfer's receiver back
        // into the member row.
        pressEnabled(w, QStringLiteral("按钮_保存"));
        QCOMPARE(memberColumn(QStringLiteral("去向工会")).toString(), QStringLiteral("市总工会"));
    }

    // A member update that fails takes the transfer back with it, and a member gone from the
    // register (another workstation initialised the database) stops the save before it writes;
    // either way the operator is told and the edit stays.
    void memberUpdateFails_data() {
        QTest::addColumn<bool>("adding");
        QTest::addColumn<bool>("memberGone");
        QTest::addColumn<QString>("message");
        // The two texts tell the cases apart: a write that the database refuses, and a member
        // found missing before anything is written.
        const QString failed = QStringLiteral("信息保存失败！");
        const QString gone = QStringLiteral("会员“M1”已不存在（可能已被其他工作站删除），数据未保存！");
        QTest::newRow("add, member row refuses the update") << true << false << failed;
        QTest::newRow("modify, member row refuses the update") << false << false << failed;
        QTest::newRow("add, member gone") << true << true << gone;
        QTest::newRow("modify, member gone") << false << true << gone;
    }
    void memberUpdateFails() {
        QFETCH(bool, adding);
        QFETCH(bool, memberGone);
        QFETCH(QString, message);
        const QString n = QStringLiteral("ZC20160001");
        // 修改 needs a stored transfer. Its old receiver and ID are the values that must still be
        // there after the failed save.
        if (!adding)
            QVERIFY(seedRecord(c(), kTransfers, n, QStringLiteral("M1"),
                               {{QStringLiteral("转出时间"), QDateTime(QDate(2016, 1, 2), QTime(0, 0))},
                                {QStringLiteral("接收组织名称"), QStringLiteral("旧单位")},
                                {QStringLiteral("转出组织名称"), QStringLiteral("总工会")},
                                {QStringLiteral("转出组织ID"), unionId}})
                        .ok);
        SingleRecordWindow w(transferKind(), c());
        pressEnabled(w, adding ? QStringLiteral("按钮_新增") : QStringLiteral("按钮_修改"));
        // The inputs are complete before the member row is blocked or deleted, so the
        // required-field check cannot be what stops the save.
        QVERIFY(fillTransfer(w, QStringLiteral("新单位"), QStringLiteral("一分会")));
        // The window is already open and editing at this point, as it would be when another
        // workstation interferes.
        if (memberGone)
            QVERIFY(c().execute(QStringLiteral("DELETE FROM \"会员信息表\" WHERE \"会员编号\" = 'M1'")).ok);
        else
            QVERIFY(refuseWrites(c(), QStringLiteral("会员信息表"), QStringLiteral("会员编号"), QStringLiteral("M1")));
        pressEnabled(w, QStringLiteral("按钮_保存"));
        // Lifted before the checks, because a failed check leaves the test at once and the next
        // init has to write the member table again.
        if (!memberGone) QVERIFY(allowWrites(c(), QStringLiteral("会员信息表")));
        QCOMPARE(prompts.messages.size(), 1);
        // The line with technical details is cut off before the comparison, so only the operator's
        // sentence counts.
        QCOMPARE(withoutTechnicalLine(prompts.messages.first()), message);
        QVERIFY(w.isEditing());
        QCOMPARE(boxText(w, QStringLiteral("编辑框_接收组织名称")), QStringLiteral("新单位"));
        // When adding, the insert must have been rolled back, leaving no row. When modifying, the
        // one row stays, and the checks below show that it kept its old receiver and ID.
        QCOMPARE(count(kTransfers), adding ? 0 : 1);
        if (!adding) {
            QCOMPARE(transferColumn(n, QStringLiteral("接收组织名称")).toString(), QStringLiteral("旧单位"));
            QCOMPARE(transferColumn(n, QStringLiteral("转出组织ID")).toInt(), unionId);
        }
    }

    // Two workstations registering transfers of one member at once, each writing the member's
    // row as well: they wait for each other, every save is stored under a number of its own,
    // the one it reports, and none fails (no deadlock on the member's row).
    void racedTransfersOfOneMember() {
        // Each side works on a connection of its own, opened by the first function; the fixture's
        // connection is used only afterwards, to read the result.
        const QList<RaceSide> sides = raceOnConnections(
            2, [this](Connection& mine) { return db.folder->open(mine); },
            [](Connection& mine, RaceSide& side) {
                const RecordStore store(mine, transferKind());
                for (int i = 0; i < 20; ++i) {
                    // This number is only a proposal. The other side may take it before the add,
                    // which then stores the record under another number.
                    const std::optional<QString> shown = store.nextNumber(QStringLiteral("M1"), false);
                    // A failure is noted and the loop goes on, so the report at the end covers the
                    // whole run.
                    if (!shown) {
                        side.failures << QStringLiteral("number: ") + mine.lastError();
                        continue;
                    }
                    const RecordAddResult r =
                        store.add(QStringLiteral("M1"), *shown,
                                  {{QStringLiteral("转出时间"), QDateTime(QDate(2016, 3, 5), QTime(0, 0))},
                                   {QStringLiteral("接收组织名称"), QStringLiteral("新单位%1").arg(i)},
                                   {QStringLiteral("转出组织名称"), QStringLiteral("总工会")}});
                    // The number noted is the one in the add's result, not the one shown before,
                    // since only the former has to match the table.
                    if (r.result)
                        side.saved << r.number;
                    else
                        side.failures << r.number + QStringLiteral(": ") + r.result.error;
                }
            });
        const QStringList failures = raceFailures(sides);
        QVERIFY2(failures.isEmpty(), qPrintable(failures.join(QLatin1Char('\n'))));
        QStringList reported = raceSaved(sides);
        // Sorted because the two sides finish in no fixed order, while the query returns its
        // numbers in order.
        reported.sort();
        QStringList stored;
        QVERIFY(columnTexts(c(), QStringLiteral("SELECT \"记录编号\" FROM \"会员转出记录表\" ORDER BY \"记录编号\""),
                            stored));
        // The lists match only if each reported number is stored once and nothing unreported was
        // written. Two sides with 20 saves each must then make 40.
        QCOMPARE(reported, stored);
        QCOMPARE(stored.size(), 40);
    }

    // Which ID a save writes: the root stores 0; a choice belongs to the path it put into the
    // box, so it is not carried into another transfer, and a change without one keeps the ID.
    void organisationId() {
        // Stored with 总工会's ID, so that a later save which loses or replaces the ID can be seen.
        QVERIFY(seedRecord(c(), kTransfers, QStringLiteral("ZC20160001"), QStringLiteral("M1"),
                           {{QStringLiteral("转出时间"), QDateTime(QDate(2016, 1, 2), QTime(0, 0))},
                            {QStringLiteral("接收组织名称"), QStringLiteral("甲")},
                            {QStringLiteral("转出组织名称"), QStringLiteral("总工会")},
                            {QStringLiteral("转出组织ID"), unionId}})
                    .ok);
        SingleRecordWindow w(transferKind(), c());
        QCOMPARE(enabledPattern(w, {"按钮_修改"}), QStringLiteral("1"));
        pressEnabled(w, QStringLiteral("按钮_新增"));
        // The path of the transfer shown before must not stand in the new one, or it could be
        // saved without a choice.
        QCOMPARE(boxText(w, QStringLiteral("编辑框_转出组织名称")), QString());
        // 无 is the item for the root of the tree, a valid choice that satisfies the required
        // field.
        QVERIFY(fillTransfer(w, QStringLiteral("乙"), QStringLiteral("无")));
        QCOMPARE(boxText(w, QStringLiteral("编辑框_转出组织名称")), QStringLiteral("无"));
        pressEnabled(w, QStringLiteral("按钮_保存"));
        QVERIFY2(prompts.messages.isEmpty(), qPrintable(prompts.messages.join('|')));
        QCOMPARE(transferColumn(QStringLiteral("ZC20160002"), QStringLiteral("转出组织名称")).toString(),
                 QStringLiteral("无"));
        const QVariant root = transferColumn(QStringLiteral("ZC20160002"), QStringLiteral("转出组织ID"));
        // NULL would also turn into 0 in toInt, so the test first makes sure that a value was
        // stored.
        QVERIFY(!root.isNull());
        QCOMPARE(root.toInt(), 0);

        // The first row is shown: changed without a choice, its ID stays.
        QCOMPARE(boxText(w, QStringLiteral("编辑框_记录编号")), QStringLiteral("ZC20160001"));
        pressEnabled(w, QStringLiteral("按钮_修改"));
        // Only the remark changes. The path in the box is the stored one, so the save must leave
        // unionId in place.
        setText(w, QStringLiteral("编辑框_备注"), QStringLiteral("改过"));
        pressEnabled(w, QStringLiteral("按钮_保存"));
        QCOMPARE(transferColumn(QStringLiteral("ZC20160001"), QStringLiteral("备注")).toString(),
                 QStringLiteral("改过"));
        QCOMPARE(transferColumn(QStringLiteral("ZC20160001"), QStringLiteral("转出组织ID")).toInt(), unionId);

        // A choice made while browsing is saved by the 修改 that follows, path and ID together.
        QVERIFY(chooseOrganisation(w, QStringLiteral("一分会")));
        pressEnabled(w, QStringLiteral("按钮_修改"));
        pressEnabled(w, QStringLiteral("按钮_保存"));
        QCOMPARE(transferColumn(QStringLiteral("ZC20160001"), QStringLiteral("转出组织名称")).toString(),
                 QStringLiteral("总工会一分会"));
        QCOMPARE(transferColumn(QStringLiteral("ZC20160001"), QStringLiteral("转出组织ID")).toInt(), branchId);

        // A choice left behind when another row is shown does not go with that row.
        QVERIFY(chooseOrganisation(w, QStringLiteral("总工会")));
        // Showing the other row puts its own path into the box, and the pending choice of 总工会 no
        // longer matches it. The save must write 无 and 0 back.
        w.LoadRecord(2);
        pressEnabled(w, QStringLiteral("按钮_修改"));
        pressEnabled(w, QStringLiteral("按钮_保存"));
        QCOMPARE(transferColumn(QStringLiteral("ZC20160002"), QStringLiteral("转出组织名称")).toString(),
                 QStringLiteral("无"));
        QCOMPARE(transferColumn(QStringLiteral("ZC20160002"), QStringLiteral("转出组织ID")).toInt(), 0);
        QVERIFY2(prompts.messages.isEmpty(), qPrintable(prompts.messages.join('|')));
    }

    // What the lock switches, and what it never touches; deleting keeps the member transferred.
    void statesAndDelete() {
        // Seeded directly in the table, which does not touch the member row, so the status 转出 is
        // set by its own statement below.
        QVERIFY(seedRecord(c(), kTransfers, QStringLiteral("ZC20160001"), QStringLiteral("M1"),
                           {{QStringLiteral("转出时间"), QDateTime(QDate(2016, 1, 2), QTime(0, 0))},
                            {QStringLiteral("接收组织名称"), QStringLiteral("甲")}})
                    .ok);
        QVERIFY(c().execute(QStringLiteral("UPDATE \"会员信息表\" SET \"在册状态\" = '转出' WHERE \"会员编号\" = 'M1'"))
                    .ok);
        SingleRecordWindow w(transferKind(), c());
        // Inputs and 保存 that switch together with the lock. The path box is among them, while the
        // button that fills it is in the list below.
        const QStringList locked{"编辑框_记录编号",     "编辑框_转出时间",
                                 "日期框_转出时间",     "编辑框_档案转往单位",
                                 "组合框_档案转往单位", "编辑框_接收组织名称",
                                 "组合框_接收组织名称", "编辑框_转出组织名称",
                                 "编辑框_转出经办人",   "组合框_转出经办人",
                                 "编辑框_介绍信领取人", "组合框_介绍信领取人",
                                 "编辑框_备注",         "按钮_保存"};
        const QStringList always{"按钮_删除", "按钮_打印介绍信", "按钮_选择组织"};
        // A string with one 0 per name, fourteen in all, so the list can grow without a change to
        // the expected value.
        QCOMPARE(enabledPattern(w, locked), QString(locked.size(), QLatin1Char('0')));
        QCOMPARE(enabledPattern(w, always), QStringLiteral("111"));
        QCOMPARE(enabledPattern(w, {"按钮_新增", "按钮_修改"}), QStringLiteral("11"));
        pressEnabled(w, QStringLiteral("按钮_修改"));
        QCOMPARE(enabledPattern(w, locked), QString(locked.size(), QLatin1Char('1')));
        QCOMPARE(enabledPattern(w, always), QStringLiteral("111"));
        QCOMPARE(enabledPattern(w, {"按钮_新增", "按钮_修改"}), QStringLiteral("00"));

        // Pressed while the transfer is being modified: 删除 stays enabled there and asks one
        // question before it removes the row.
        pressEnabled(w, QStringLiteral("按钮_删除"));
        QCOMPARE(prompts.questions, QStringList{QStringLiteral("确定要删除当前选中的数据么？")});
        QCOMPARE(count(kTransfers), 0);
        // Only the heading is left in the grid.
        QCOMPARE(w.historyGrid().rowCount(), 1);
        // Deleting the transfer does not undo what its save did to the member: the status stays
        // 转出.
        QCOMPARE(memberColumn(QStringLiteral("在册状态")).toString(), QStringLiteral("转出"));
        // With the row gone nothing is selected any more, so the print answers with the message it
        // gives for an empty history.
        pressEnabled(w, QStringLiteral("按钮_打印介绍信"));
        QCOMPARE(prompts.messages, QStringList{QStringLiteral("当前表单中没有被选中的数据，不能执行此操作！")});
    }

    // 修改 at opening without a transfer says so in this window's words.
    void nothingToModify() {
        SingleRecordWindow w(transferKind(), c());
        auto* modify = w.findChild<QPushButton*>(QStringLiteral("按钮_修改"));
        QVERIFY(!modify->isEnabled());
        // The button is disabled and cannot be pressed, so the method behind it is called directly
        // to reach its message.
        w.ModifyRecord();
        QCOMPARE(prompts.messages, QStringList{QStringLiteral("当前没有数据可修改，请点新增添加新数据！")});
        QVERIFY(!w.isEditing());
    }

    void age_data() {
        QTest::addColumn<QVariant>("birth");
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QString>("age");
        // The years are subtracted without regard to the birthday: 2016 - 1980 = 36, although only
        // 35 full years have passed on 1 January.
        QTest::newRow("calendar years") << QVariant(QDateTime(QDate(1980, 12, 31), QTime(0, 0))) << QDate(2016, 1, 1)
                                        << "36";
        // A date that arrives as text is read as well: 2016 - 1990 = 26.
        QTest::newRow("stored text") << QVariant(QStringLiteral("1990-06-15 00:00:00")) << QDate(2016, 1, 1) << "26";
        // Without a birth date the age is an empty text, not 0 and not a count from the empty
        // date's year.
        QTest::newRow("empty date") << QVariant(emptyDate()) << QDate(2016, 1, 1) << "";
        QTest::newRow("null") << QVariant() << QDate(2016, 1, 1) << "";
    }
    void age() {
        QFETCH(QVariant, birth);
        QFETCH(QDate, today);
        QFETCH(QString, age);
        QCOMPARE(TransferLetterAge(birth, today), age);
    }

    // The letter of the selected transfer as PDF: the member's values, the age, the dues paid to
    // the last payment's month, three numbers, and the organisation's values by its ID.
    void letter_data() {
        QTest::addColumn<int>("organisation");  // 0: 总工会's ID, -1: no row has it
        QTest::addColumn<bool>("withAddress");
        // Says whether the address, phone, fax and postcode are expected in the letter.
        QTest::newRow("known organisation") << 0 << true;
        // The transfer keeps the organisation's name as text, so the letter is still printed when
        // no row has the ID; only the address values are absent.
        QTest::newRow("unknown ID") << -1 << false;
    }
    void letter() {
        QFETCH(int, organisation);
        QFETCH(bool, withAddress);
        // On this day the age comes to 36 by calendar years, and the transfer's number and date
        // lie in the previous year.
        Clock::set(QDateTime(QDate(2016, 1, 1), QTime(9, 0)));
        QVERIFY(
            c().execute(QStringLiteral("UPDATE \"会员信息表\" SET \"民族\" = '汉族', \"身份证号\" = "
                                       "'110101198012310011', \"移动电话\" = '13900001111' WHERE \"会员编号\" = 'M1'"))
                .ok);
        // The ID 99999 stands for an organisation that no longer has a row.
        QVERIFY(seedRecord(c(), kTransfers, QStringLiteral("ZC20150007"), QStringLiteral("M1"),
                           {{QStringLiteral("转出时间"), QDateTime(QDate(2015, 12, 20), QTime(0, 0))},
                            {QStringLiteral("接收组织名称"), QStringLiteral("市机械工会")},
                            {QStringLiteral("转出组织名称"), QStringLiteral("总工会")},
                            {QStringLiteral("转出组织ID"), organisation == 0 ? unionId : 99999}})
                    .ok);
        // The later number holds the later months; it is written first.
        const QDateTime at(QDate(2015, 7, 1), QTime(10, 0));
        // Both payments have the same time, so sequence 02 beats 01 and the letter must say
        // 2015年12月. A rule that took the row written last would say 2015年6月.
        QVERIFY(seedDuesPayment(c(), QStringLiteral("ZZ201502"), QStringLiteral("M1"), at,
                                {QStringLiteral("2015年7月"), QStringLiteral("2015年12月")}, 10));
        QVERIFY(seedDuesPayment(c(), QStringLiteral("ZZ201501"), QStringLiteral("M1"), at,
                                {QStringLiteral("2015年1月"), QStringLiteral("2015年6月")}, 10));

        SingleRecordWindow w(transferKind(), c());
        const QString folder = db.folder->file(QStringLiteral("letter"));
        // Sends the print into a folder of the fixture. The setting is global and is cleared
        // before the checks, so a failed check cannot leave it behind for other tests.
        ReportOutput::setPdfFolder(folder);
        pressEnabled(w, QStringLiteral("按钮_打印介绍信"));
        ReportOutput::setPdfFolder({});
        QVERIFY2(prompts.messages.isEmpty(), qPrintable(prompts.messages.join('|')));
        const QString text = pdfRawText(ReportOutput::lastPdf());
        // One number each for the stub, the body and the receipt.
        QVERIFY2(text.count(QStringLiteral("编号：ZC20150007")) == 3, qPrintable(text));
        for (const char* expected : {"张三", "市机械工会", "总工会", "2015年12月20日", "汉族", "110101198012310011",
                                     "13900001111", "会费交至：2015年12月", "年龄：36", "在职会员"})
            QVERIFY2(text.contains(QString::fromUtf8(expected)), expected);
        QVERIFY2(!text.contains(QStringLiteral("S01")), qPrintable(text));  // the identity by its name
        // The comparison works both ways: with a known organisation each value must be there, and
        // with the unknown ID none may appear.
        for (const char* address : {"幸福路1号", "010-1234", "010-5678", "100001"})
            QVERIFY2(text.contains(QString::fromUtf8(address)) == withAddress, address);
        QVERIFY2(!text.contains(QLatin1Char('{')), qPrintable(text));
        // Stub, body and receipt on one page (pdftotext ends each page with a form feed).
        QCOMPARE(text.count(QLatin1Char('\f')), 1);
        // No single-line text is wider than its box (the transfer date has a two-digit month and day).
        TransferLetterData data;
        // The window keeps its report to itself, so the letter is built once more from the same
        // stored data to examine its layout.
        QVERIFY(TransferStore(c()).letter(QStringLiteral("M1"), QStringLiteral("ZC20150007"), data));
        Report letter;
        QVERIFY(BuildTransferLetter(letter, data, Clock::today()));
        const QStringList clipped = clippedTexts(letter.layout());
        QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join(QStringLiteral("; "))));
    }
};

QTEST_MAIN(TransferTest)
#include "tst_db_transfer.moc"
