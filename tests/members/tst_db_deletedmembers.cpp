/*
 * Drives the window that lists deleted members through its buttons and checks the outcome in three
 * places: the grid, the recorded prompts and the database, plus the files on disk for the purge.
 * The test functions share one database session, which is set up once; the tables and the prompt
 * records are emptied before every function and every data row. A test therefore seeds its own
 * members first and opens the window afterwards. Clicks go by the widgets' object names, and
 * questions are answered from a list queued beforehand.
 */
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QtTest>

#include "core/ApplicationContext.h"
#include "members/DeletedMembersStore.h"
#include "members/DeletedMembersWindow.h"
#include "members/MemberEntries.h"
#include "platform/Clock.h"
#include "platform/ColumnCatalogue.h"
#include "platform/SqlDialect.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/Prompter.h"
#include "reference/MemberNumbering.h"
#include "shell/MainMenu.h"
#include "support/DuesSeed.h"
#include "support/ModalScript.h"
#include "support/RecordSeed.h"
#include "support/SharedSession.h"

using namespace lumetra;
using namespace lumetra::test;

namespace {
// Both texts are compared character for character and in this order. The adjacent literals join,
// so the expected first question ends in two question marks.
const QString kPurgeFirst = QStringLiteral(
    "此操作将使被选择的会员被从数据库中彻底删除，并且不可恢复，需要特别谨慎！现在确定要执行【彻底删除】的危险操作么？"
    "？");
const QString kPurgeSecond = QStringLiteral(
    "【彻底删除】很危险，请确保当前选择的会员都是以后不需要继续在系统中存在的。请再次确认：真的要继续执行此操作么？？");
}  // namespace

// The recycle bin: its list and search, restore, and the purge with the member's rows.
class DeletedMembersTest : public QObject {
    Q_OBJECT
    DuesSession s;

    Connection& c() { return s.c(); }
    // Seeds an ordinary member and then marks it deleted with an UPDATE, so the row differs from a
    // live one only in 删除状态 and 民族. The state argument goes into the seeding call untouched by the
    // UPDATE, which lets a test check that 在册状态 survives a restore.
    void seedDeleted(const QString& number, const QString& name, const QString& state = QStringLiteral("在册")) {
        QVERIFY2(seedMember(c(), number, name, QStringLiteral("S01"), state).ok, qPrintable(c().lastError()));
        QVERIFY(c().execute(QStringLiteral("UPDATE \"会员信息表\" SET \"删除状态\" = '已删除', \"民族\" = '汉族' WHERE "
                                           "\"会员编号\" = ?"),
                            {number})
                    .ok);
    }
    // Column 2 holds the member number. The result covers data rows only, without the heading, in
    // the order shown, so comparing it checks order as well as content.
    static QStringList listed(const DeletedMembersWindow& w) { return gridColumnTexts(w.grid(), 2); }
    // Every member asked for is listed and gets its tick.
    static void tick(DeletedMembersWindow& w, const QStringList& numbers) {
        // Counting the ticks makes a missing member fail here, rather than later as a purge or
        // restore that did less than expected. A number listed twice would fail too.
        int ticked = 0;
        // Row 0 carries the headings, so data starts at row 1.
        for (int r = 1; r < w.grid().rowCount(); ++r)
            if (numbers.contains(w.grid().text(r, 2))) {
                w.grid().setChecked(r, 0, true);
                ++ticked;
            }
        QCOMPARE(ticked, numbers.size());
    }
    QString deletedState(const QString& number) {
        return c()
            .scalar(QStringLiteral("SELECT \"删除状态\" FROM \"会员信息表\" WHERE \"会员编号\" = ?"), {number})
            .toString();
    }
    // Counts a member's rows in a table whose key column is either 会员编号 or 人员编号; the column
    // catalogue decides which. Table and column names cannot be bound as parameters, so they are
    // quoted into the text, while the number is bound. A table that keys the member by some other
    // column needs its own query.
    int rowsOf(const QString& table, const QString& number) {
        return c()
            .scalar(QStringLiteral("SELECT count(*) FROM %1 WHERE %2 = ?")
                        .arg(SqlDialect::quote(table),
                             SqlDialect::quote(ColumnCatalogue::hasColumn(table, QStringLiteral("会员编号"))
                                                   ? QStringLiteral("会员编号")
                                                   : QStringLiteral("人员编号"))),
                    {number})
            .toInt();
    }

private slots:
    void initTestCase() {
        QString error;
        QVERIFY2(s.setUp(&error), qPrintable(error));
        // The windows are built without a connection argument, so the fixture's connection is
        // shared before any test opens one.
        shareFixtureConnection(s.db);
        appContext().currentUserName = QStringLiteral("admin");
    }
    // Runs before each test function and again before each data row, so rows such as K1 to K5 can
    // be seeded anew every time without clashing.
    void init() {
        QVERIFY(s.empty({QStringLiteral("会员信息表"), QStringLiteral("已删除会员编号表"), QStringLiteral("收费登记表"),
                         QStringLiteral("收费明细表"), QStringLiteral("会员缴费记录表")}));
        // The list comes from the store itself, so a table added to the purge is emptied here
        // without changing this test.
        QVERIFY(s.empty(DeletedMembersStore::purgedTables()));
        // Tests compare whole prompt lists and their sizes, which only works if nothing is left
        // from the test before. With no answers queued, questions count as accepted: the restore
        // and the full purge below rely on that.
        s.prompts.messages.clear();
        s.prompts.questions.clear();
        s.prompts.answers.clear();
    }
    // The purge test sets a fixed time that stays in force for the tests after it; it is cleared
    // once, at the end.
    void cleanupTestCase() { Clock::set({}); }

    // Deleted members only, by number; the field list names columns only.
    void listsDeletedMembersByNumber() {
        // M003 is seeded before M001, so the expected order cannot come from insertion order. M002
        // stays undeleted and must not appear.
        seedDeleted(QStringLiteral("M003"), QStringLiteral("丙"));
        seedDeleted(QStringLiteral("M001"), QStringLiteral("甲"));
        QVERIFY(seedMember(c(), QStringLiteral("M002"), QStringLiteral("乙")).ok);
        DeletedMembersWindow w;
        QCOMPARE(listed(w), (QStringList{QStringLiteral("M001"), QStringLiteral("M003")}));
        QCOMPARE(w.grid().text(0, 0), QStringLiteral("选择"));
        QCOMPARE(w.grid().text(0, 3), QStringLiteral("姓名"));
        auto* field = w.findChild<QComboBox*>(QStringLiteral("组合框_查询字段"));
        QVERIFY(field && !field->isEditable());
        QCOMPARE(field->currentText(), QStringLiteral("姓名"));
        for (const QString& item : {QStringLiteral("学籍号"), QStringLiteral("家庭住址")})
            QCOMPARE(field->findText(item), -1);
        click(w, QStringLiteral("按钮_执行全选"));
        QVERIFY(w.grid().isChecked(1, 0) && w.grid().isChecked(2, 0));
        click(w, QStringLiteral("按钮_清除全选"));
        QVERIFY(!w.grid().isChecked(1, 0) && !w.grid().isChecked(2, 0));
    }

    // 当前身份 by the identity's name, the stored code only when no identity names it.
    void showsIdentityByName() {
        seedDeleted(QStringLiteral("M001"), QStringLiteral("甲"));
        seedDeleted(QStringLiteral("M002"), QStringLiteral("乙"));
        // M001 keeps the identity it was seeded with, which has a name; X99 matches none and must
        // show up as stored.
        QVERIFY(
            c().execute(QStringLiteral("UPDATE \"会员信息表\" SET \"当前身份\" = 'X99' WHERE \"会员编号\" = 'M002'"))
                .ok);
        DeletedMembersWindow w;
        // The column is looked up by its heading, so the test does not depend on its position; -1
        // means the heading is absent.
        int column = -1;
        for (int col = 0; col < w.grid().colCount(); ++col)
            if (w.grid().text(0, col) == QStringLiteral("当前身份")) column = col;
        QVERIFY(column >= 0);
        QCOMPARE(gridColumnTexts(w.grid(), column), (QStringList{QStringLiteral("在职会员"), QStringLiteral("X99")}));
    }

    // A keyword's %, _, \ and ' are matched as themselves.
    void keywordIsLiteral_data() {
        QTest::addColumn<QString>("keyword");
        QTest::addColumn<QString>("found");
        // Each keyword occurs in exactly one of the five names. Put unescaped into a LIKE pattern,
        // % or _ would match all five instead of K1 or K2 alone.
        QTest::newRow("percent") << "%"
                                 << "K1";
        QTest::newRow("underscore") << "_"
                                    << "K2";
        QTest::newRow("backslash") << "\\"
                                   << "K3";
        QTest::newRow("quote") << "'"
                               << "K4";
        QTest::newRow("plain") << "丙"
                               << "K5";
    }
    void keywordIsLiteral() {
        QFETCH(QString, keyword);
        QFETCH(QString, found);
        const char* names[] = {"甲%乙", "甲_乙", "甲\\乙", "甲'乙", "甲丙乙"};
        // The order of the names fixes the numbers: index 0 becomes K1 and index 4 becomes K5, as
        // the data rows expect.
        for (int i = 0; i < 5; ++i) seedDeleted(QStringLiteral("K%1").arg(i + 1), QString::fromUtf8(names[i]));
        DeletedMembersWindow w;
        setText(w, QStringLiteral("编辑框_关键词"), keyword);
        click(w, QStringLiteral("按钮_关键词查询"));
        // Mode 1 stands for a keyword search in force; a refused search leaves it at 0, as the
        // next test checks.
        QCOMPARE(w.queryMode(), 1);
        QCOMPARE(listed(w), QStringList{found});
        // 刷新 lists everything again and keeps the keyword box.
        click(w, QStringLiteral("按钮_清除查询状态"));
        QCOMPARE(listed(w).size(), 5);
        QCOMPARE(textOf(w, QStringLiteral("编辑框_关键词")), keyword);
    }

    void keywordRefusals() {
        DeletedMembersWindow w;
        click(w, QStringLiteral("按钮_关键词查询"));
        QCOMPARE(s.prompts.messages, QStringList{QStringLiteral("请填写关键词！")});
        QCOMPARE(w.queryMode(), 0);
    }

    // Restore after a search: 删除状态 empty (not NULL), 在册状态 kept, the filtered list again.
    void restoreKeepsSearch() {
        seedDeleted(QStringLiteral("M001"), QStringLiteral("张一"), QStringLiteral("亡故"));
        seedDeleted(QStringLiteral("M002"), QStringLiteral("张二"));
        seedDeleted(QStringLiteral("M003"), QStringLiteral("李三"));
        DeletedMembersWindow w;
        // With nothing ticked the click ends in a message, before any question is asked.
        click(w, QStringLiteral("超级按钮_恢复数据"));
        QCOMPARE(s.prompts.messages, QStringList{QStringLiteral("请在表单右侧选择要恢复的会员！")});
        QVERIFY(s.prompts.questions.isEmpty());
        setText(w, QStringLiteral("编辑框_关键词"), QStringLiteral("张"));
        click(w, QStringLiteral("按钮_关键词查询"));
        tick(w, {QStringLiteral("M001")});
        click(w, QStringLiteral("超级按钮_恢复数据"));
        QCOMPARE(s.prompts.questions.last(), QStringLiteral("确定要恢复当前所选择的会员么？"));
        // M003 is still deleted but does not match 张. Its absence shows that the list was reloaded
        // with the search kept; a full reload would give M002 and M003.
        QCOMPARE(listed(w), QStringList{QStringLiteral("M002")});
        const QVariant state =
            c().scalar(QStringLiteral("SELECT \"删除状态\" FROM \"会员信息表\" WHERE \"会员编号\" = 'M001'"));
        // A NULL would also turn into an empty string below, so it has to be ruled out separately.
        QVERIFY(!state.isNull());
        QCOMPARE(state.toString(), QString());
        QCOMPARE(c().scalar(QStringLiteral("SELECT \"在册状态\" FROM \"会员信息表\" WHERE \"会员编号\" = 'M001'"))
                     .toString(),
                 QStringLiteral("亡故"));
        // The one message is from the refused click at the start; a successful restore adds none.
        QCOMPARE(s.prompts.messages.size(), 1);
    }

    // Cancel on either question deletes nothing.
    void purgeCancelled_data() {
        QTest::addColumn<QList<bool>>("answers");
        QTest::addColumn<int>("questions");
        // Answers are used up in order: a refusal at the first question means the second is never
        // asked, so one question is recorded; accepting and then refusing records two.
        QTest::newRow("first question") << QList<bool>{false} << 1;
        QTest::newRow("second question") << QList<bool>{true, false} << 2;
    }
    void purgeCancelled() {
        QFETCH(QList<bool>, answers);
        QFETCH(int, questions);
        seedDeleted(QStringLiteral("M001"), QStringLiteral("甲"));
        // A dependent row is seeded as well, so a cancelled purge that had already touched the
        // record tables would be noticed.
        QVERIFY(seedRecord(c(), QStringLiteral("会员简历表"), QStringLiteral("JL01"), QStringLiteral("M001")).ok);
        DeletedMembersWindow w;
        tick(w, {QStringLiteral("M001")});
        s.prompts.answers = answers;
        click(w, QStringLiteral("超级按钮_彻底删除"));
        QCOMPARE(s.prompts.questions.size(), questions);
        QCOMPARE(s.prompts.questions.first(), kPurgeFirst);
        QCOMPARE(rowsOf(QStringLiteral("会员信息表"), QStringLiteral("M001")), 1);
        QCOMPARE(rowsOf(QStringLiteral("会员简历表"), QStringLiteral("M001")), 1);
        QCOMPARE(s.count(QStringLiteral("已删除会员编号表")), 0);
    }

    // Rows in every record table and the preset go with the member; payments and fees stay;
    // the number is logged and not given out again; the post's attachment file leaves data/rzfj
    // unless another post names it.
    void purgeRemovesMemberRows() {
        // The date has to fit the seeded numbers, which carry 202612, because the next number is
        // worked out from it at the end. It also makes the logged deletion time comparable.
        Clock::set(QDateTime(QDate(2026, 12, 19), QTime(10, 0, 0)));
        appContext().currentUserName = QStringLiteral("录入员");
        seedDeleted(QStringLiteral("HY2026120001"), QStringLiteral("甲"));
        QVERIFY(seedMember(c(), QStringLiteral("HY2026120002"), QStringLiteral("乙")).ok);
        seedDeleted(QStringLiteral("HY2026120003"), QStringLiteral("丙"));
        const QString gone = QStringLiteral("HY2026120003");
        for (const QString& table : DeletedMembersStore::purgedTables()) {
            // This table gets a direct insert of member number and months, while the other tables
            // go through seedRecord with the record number R01.
            if (table == QStringLiteral("会费预交信息表")) {
                QVERIFY(c().execute(QStringLiteral(
                                        "INSERT INTO \"会费预交信息表\" (\"会员编号\", \"缴费月数\") VALUES (?, 12)"),
                                    {gone})
                            .ok);
                continue;
            }
            QVERIFY2(seedRecord(c(), table, QStringLiteral("R01"), gone).ok, qPrintable(table));
        }
        // Only the purged member names this file, so it has to disappear.
        QVERIFY(seedRecord(c(), QStringLiteral("会员任职记录表"), QStringLiteral("R02"), gone,
                           {{QStringLiteral("批文附件"), QStringLiteral("\\data\\rzfj\\R02批2号.pdf")}})
                    .ok);
        // This post shares its file with R04 of the member who is kept, so purging the post must
        // leave the file in place.
        QVERIFY(seedRecord(c(), QStringLiteral("会员任职记录表"), QStringLiteral("R03"), gone,
                           {{QStringLiteral("批文附件"), QStringLiteral("\\data\\rzfj\\R01批1号.pdf")}})
                    .ok);
        // A path that does not lie directly in data/rzfj names no file the purge may remove.
        QVERIFY(seedRecord(c(), QStringLiteral("会员任职记录表"), QStringLiteral("R05"), gone,
                           {{QStringLiteral("批文附件"), QStringLiteral("\\data\\rzfj\\..\\R05批5号.pdf")}})
                    .ok);
        // The member kept names the same file as one of the purged posts.
        QVERIFY(seedRecord(c(), QStringLiteral("会员任职记录表"), QStringLiteral("R04"), QStringLiteral("HY2026120002"),
                           {{QStringLiteral("批文附件"), QStringLiteral("\\data\\rzfj\\R01批1号.pdf")}})
                    .ok);
        // The R05 file is placed directly in data/rzfj although its stored path climbs out of it.
        // A purge that looked only at the bare file name would remove it, and the check further
        // down would fail.
        QDir().mkpath(s.db.folder->file(QStringLiteral("data/rzfj")));
        for (const char* name : {"R02批2号.pdf", "R01批1号.pdf", "R05批5号.pdf"}) {
            QFile f(s.db.folder->file(QStringLiteral("data/rzfj/") + QString::fromUtf8(name)));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("pdf");
        }
        QVERIFY(seedDuesPayment(c(), QStringLiteral("ZZ01"), gone, QDateTime(QDate(2026, 1, 5), QTime(9, 0)),
                                {QStringLiteral("2026年1月")}, 10));
        // The member is held in 缴费会员 here, which rowsOf does not look for, hence the separate
        // count below.
        QVERIFY(c().execute(
                       QStringLiteral("INSERT INTO \"会员缴费记录表\" (\"缴费编号\", \"缴费会员\") VALUES ('JF01', ?)"),
                       {gone})
                    .ok);

        DeletedMembersWindow w;
        click(w, QStringLiteral("超级按钮_彻底删除"));
        QCOMPARE(s.prompts.messages, QStringList{QStringLiteral("请在表单右侧选择要彻底删除的会员！")});
        tick(w, {gone});
        click(w, QStringLiteral("超级按钮_彻底删除"));
        QCOMPARE(s.prompts.questions, (QStringList{kPurgeFirst, kPurgeSecond}));
        // Still only the message from the click without a tick; the completed purge reports
        // nothing.
        QCOMPARE(s.prompts.messages.size(), 1);
        // HY2026120001 is deleted but was not ticked, so it stays in the list; HY2026120002 was
        // never deleted.
        QCOMPARE(listed(w), QStringList{QStringLiteral("HY2026120001")});

        QCOMPARE(rowsOf(QStringLiteral("会员信息表"), gone), 0);
        // Runs over the same list that was used for seeding, so each zero stands for a table that
        // did hold a row.
        for (const QString& table : DeletedMembersStore::purgedTables()) QCOMPARE(rowsOf(table, gone), 0);
        QCOMPARE(rowsOf(QStringLiteral("会员任职记录表"), QStringLiteral("HY2026120002")), 1);
        QCOMPARE(rowsOf(QStringLiteral("收费登记表"), gone), 1);
        QCOMPARE(rowsOf(QStringLiteral("收费明细表"), gone), 1);
        QCOMPARE(c().scalar(QStringLiteral("SELECT count(*) FROM \"会员缴费记录表\" WHERE \"缴费会员\" = ?"), {gone})
                     .toInt(),
                 1);
        Recordset log;
        QVERIFY(c().query(log, QStringLiteral("SELECT * FROM \"已删除会员编号表\""), {},
                          QStringLiteral("已删除会员编号表")));
        QCOMPARE(log.recordCount(), 1);
        log.moveFirst();
        QCOMPARE(log.text(QStringLiteral("会员编号")), gone);
        QCOMPARE(log.text(QStringLiteral("操作员")), QStringLiteral("录入员"));
        QCOMPARE(log.value(QStringLiteral("删除时间")).toDateTime(), Clock::now());
        QVERIFY(!QFile::exists(s.db.folder->file(QStringLiteral("data/rzfj/R02批2号.pdf"))));
        QVERIFY(QFile::exists(s.db.folder->file(QStringLiteral("data/rzfj/R01批1号.pdf"))));
        QVERIFY(QFile::exists(s.db.folder->file(QStringLiteral("data/rzfj/R05批5号.pdf"))));

        // The payments are purged too now: the log alone keeps the number from coming back.
        QVERIFY(
            s.empty({QStringLiteral("收费登记表"), QStringLiteral("收费明细表"), QStringLiteral("会员缴费记录表")}));
        // The members left end in 0001 and 0002, so counting on from them alone would give 0003
        // again. The logged 0003 pushes the result to 0004.
        QCOMPARE(NextMemberNumber(c(), QStringLiteral("HY"), QStringLiteral("年月"), 4),
                 QStringLiteral("HY2026120004"));
        // The session is shared, so the user name is put back for the tests that follow.
        appContext().currentUserName = QStringLiteral("admin");
    }

    // The main window's entry: a top-level window owned by the main window, not modal.
    void entryOpensTheBin() {
        EntryTable entries = makeEntryTable();
        const HubOpenerTable hubOpeners = makeHubOpenerTable();
        registerMemberEntries(entries, hubOpeners);
        QWidget owner;
        QWidget* opened = entries.opener(QStringLiteral("查看已删除会员"))(&owner);
        auto* bin = qobject_cast<DeletedMembersWindow*>(opened);
        QVERIFY(bin);
        QCOMPARE(bin->parentWidget(), &owner);
        // A widget with a parent is normally embedded in it, so being owned and being a window are
        // checked separately.
        QVERIFY(bin->isWindow() && !bin->isModal());
        QCOMPARE(bin->windowTitle(), QStringLiteral("已删除会员"));
        // Deleting the child first also takes it off the owner's list of children, so the owner
        // does not delete it again when it goes out of scope.
        delete bin;
    }

    void attachmentFileNames_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("file");
        // Stored paths may use either separator; what counts is the part after the last one.
        QTest::newRow("backslashes") << "\\data\\rzfj\\R01批1号.pdf"
                                     << "R01批1号.pdf";
        QTest::newRow("slashes") << "data/rzfj/a.doc"
                                 << "a.doc";
        // The folder parts are dropped, climbing ones included, and only the last name is
        // returned. Whether the path lies directly in data/rzfj is a separate question, covered by
        // R05 in the purge test.
        QTest::newRow("climbing out") << "\\data\\rzfj\\..\\..\\sqldb.db"
                                      << "sqldb.db";
        // A last part of .. names a folder and a trailing separator leaves nothing after it, so
        // both give an empty name.
        QTest::newRow("parent only") << "\\data\\rzfj\\.."
                                     << "";
        QTest::newRow("folder only") << "\\data\\rzfj\\"
                                     << "";
    }
    void attachmentFileNames() {
        QFETCH(QString, stored);
        QFETCH(QString, file);
        QCOMPARE(AttachmentFile(stored), file);
    }
};

// The window tests need an application object, which this macro creates before running the slots.
// The moc include follows because the Q_OBJECT class is defined in this source file and not in a
// header.
QTEST_MAIN(DeletedMembersTest)
#include "tst_db_deletedmembers.moc"
