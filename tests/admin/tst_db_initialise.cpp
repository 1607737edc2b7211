/*
 * Runs the database initialisation through its menu entry and directly on a connection, and checks
 * which tables it empties and which it leaves alone. Tables are seeded and counted, the entry is
 * triggered on a main window, and the tables are counted again, while a scripted prompter gives
 * the answer and records the questions and messages. A further test lets three connections save
 * while a fourth empties the tables, and a last one opens the administration windows. The tests
 * share one database and one prompter, so initTestCase has to set up both, and the entry table,
 * before a window is built.
 */
#include <QAction>
#include <QDeadlineTimer>
#include <QMap>
#include <QWindow>
#include <QtTest>
#include <atomic>

#include "admin/AdministrationEntries.h"
#include "admin/DatabaseMaintenance.h"
#include "admin/UserManagerWindow.h"
#include "core/ApplicationContext.h"
#include "core/ChangeNotifier.h"
#include "dues/DuesPayments.h"
#include "dues/OtherFeeStore.h"
#include "platform/ColumnCatalogue.h"
#include "platform/SchemaVersion.h"
#include "platform/ui/Prompter.h"
#include "records/AssistanceRecords.h"
#include "records/RecordStore.h"
#include "shell/MainMenu.h"
#include "shell/MainWindow.h"
#include "support/ConnectionRace.h"
#include "support/ModalScript.h"
#include "support/RecordSeed.h"
#include "support/SharedSession.h"
#include "support/TestSupport.h"

using namespace lumetra;
using namespace lumetra::test;

namespace {
// What the initialisation leaves alone: operators, admin, rights names, unit names, archive
// locations, positions, numbering rules, the fee periods and the schema version.
const QStringList kKept = {"用户权限信息表", "管理员表",           "权限项目表",   "使用单位",   "档案所在选项表",
                           "用户职位选项表", "数据自动编号规则表", "用户单位信息", "收费时段表", "数据库版本表"};
}  // namespace

class InitialiseTest : public QObject {
    Q_OBJECT
    EntryTable entries = makeEntryTable();
    DatabaseFixture db;
    // Installed globally by address, so it must live as long as the tests run and is reset by
    // assignment, never replaced by another object.
    ScriptedPrompter prompts;
    // The prompter in force before the tests; cleanupTestCase puts it back, so that the global
    // does not point at prompts once this object is gone.
    Prompter* previous = nullptr;

    // Row count of every catalogue table by name, taken before and after a run and compared key by
    // key. A result that is no number counts as 0, which the check for a seeded table then
    // catches.
    QMap<QString, int> counts() {
        QMap<QString, int> out;
        for (const CatalogueTable& t : ColumnCatalogue::mainTables()) {
            const QString name = QString::fromUtf8(t.name);
            out[name] =
                db.connection->scalar(QStringLiteral("SELECT count(*) FROM %1").arg(SqlDialect::quote(name))).toInt();
        }
        return out;
    }
    // One more row in every table: its text columns (every key is one) get a fresh text.
    void seedEveryTable() {
        // Kept across calls, so each call writes a text not used before: 种子1 in the first, 种子2 in
        // the second. Rows that outlive a run, as in the kept tables or after a cancelled one,
        // would otherwise clash with the new keys.
        static int serial = 0;
        ++serial;
        for (const CatalogueTable& t : ColumnCatalogue::mainTables()) {
            // The schema version stays one row, which the initialisation keeps.
            if (QString::fromUtf8(t.name) == SchemaVersion::table()) continue;
            // Filled in step: the value at a position belongs to the column at the same position.
            // Columns of other kinds are left out of the insert.
            QStringList columns;
            QVariantList values;
            for (int i = 0; i < t.columnCount; ++i)
                if (t.columns[i].kind == FieldKind::Text) {
                    columns << SqlDialect::quote(QString::fromUtf8(t.columns[i].name));
                    values << QStringLiteral("种子%1").arg(serial);
                }
            // One placeholder for each value, so three text columns give "?, ?, ?". A table
            // without a text column would give an insert the database rejects, and the check below
            // would name it.
            QStringList marks;
            for (int i = 0; i < values.size(); ++i) marks << QStringLiteral("?");
            const ExecResult r =
                db.connection->execute(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                           .arg(SqlDialect::quote(QString::fromUtf8(t.name)),
                                                columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))),
                                       values);
            // A failed check leaves only this helper; the calling test is marked as failed but
            // carries on.
            QVERIFY2(r.ok, qPrintable(QString::fromUtf8(t.name) + r.error));
        }
    }
    // Makes the database refuse deleting from the initialisation's last table.
    void refuseOrganisationDeletes(bool refuse) {
        // The engines need different SQL: the server's trigger has to call a separate function,
        // while the other engine takes the body inside the trigger.
        const bool server = testEngine() == Engine::Server;
        QStringList statements;
        // The function is created before the trigger that names it and dropped after it, since the
        // server refuses to drop a function a trigger still depends on.
        if (refuse && server)
            statements = {QStringLiteral("CREATE FUNCTION refuse_delete() RETURNS trigger AS $$ BEGIN RAISE EXCEPTION "
                                         "'refused'; END $$ LANGUAGE plpgsql"),
                          QStringLiteral("CREATE TRIGGER refuse BEFORE DELETE ON \"组织机构信息表\" FOR EACH ROW "
                                         "EXECUTE FUNCTION refuse_delete()")};
        else if (refuse)
            statements = {QStringLiteral(
                "CREATE TRIGGER refuse BEFORE DELETE ON \"组织机构信息表\" BEGIN SELECT RAISE(ABORT, 'refused'); END")};
        else if (server)
            statements = {QStringLiteral("DROP TRIGGER refuse ON \"组织机构信息表\""),
                          QStringLiteral("DROP FUNCTION refuse_delete()")};
        else
            statements = {QStringLiteral("DROP TRIGGER refuse")};
        for (const QString& s : statements)
            QVERIFY2(db.connection->execute(s).ok, qPrintable(db.connection->lastError()));
    }

private slots:
    // The database has to be up before its connection is shared, and the entries registered before
    // a MainWindow is built from them.
    void initTestCase() {
        QString error;
        QVERIFY2(db.setUp(&error), qPrintable(error));
        shareFixtureConnection(db);
        appContext().currentUserName = QStringLiteral("admin");
        previous = setPrompter(&prompts);
        registerAdministrationEntries(entries);
    }
    void cleanupTestCase() { setPrompter(previous); }
    // Clears questions, messages and answers before each data row; the address given to
    // setPrompter stays valid.
    void init() { prompts = ScriptedPrompter(); }

    // The answer is the reply to the confirmation, and refused puts the trigger in place. Only the
    // confirmed run without a refusal may empty anything, and a cancelled one shows no message at
    // all.
    void initialise_data() {
        QTest::addColumn<bool>("answer");
        QTest::addColumn<bool>("refused");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<bool>("emptied");
        QTest::newRow("confirmed") << true << false << QStringList{"系统已初始化！"} << true;
        QTest::newRow("cancelled") << false << false << QStringList() << false;
        // The refusal comes only when the other tables have had their turn, so unchanged counts
        // show that the deletes already made were undone.
        QTest::newRow("last delete refused: nothing emptied") << true << true << QStringList{"信息保存失败！"} << false;
    }
    void initialise() {
        QFETCH(bool, answer);
        QFETCH(bool, refused);
        QFETCH(QStringList, messages);
        QFETCH(bool, emptied);
        seedEveryTable();
        // The trigger fires for each row, so it refuses nothing in an empty table; the seeding has
        // to come first.
        if (refused) refuseOrganisationDeletes(true);
        // Counted after the seeding, so that a difference can only come from the initialisation.
        const QMap<QString, int> before = counts();
        prompts.answers = {answer};
        MainWindow w(entries);
        // Has to listen before the entry is triggered, or the signal is missed.
        QSignalSpy replaced(&changeNotifier(), &ChangeNotifier::databaseReplaced);
        w.triggerEntry(QStringLiteral("系统初始化"));
        QCOMPARE(replaced.count(), emptied ? 1 : 0);  // open windows rebuild what they show
        // Taken away again so that later deletes from this table go through.
        if (refused) refuseOrganisationDeletes(false);
        // Exactly one question is asked, whatever the answer.
        QCOMPARE(prompts.questions,
                 QStringList{QStringLiteral(
                     "本操作将彻底清空全部系统数据，使系统变成初始状态，且不可恢复，确定要执行初始化么？")});
        QCOMPARE(prompts.messages, messages);
        const QMap<QString, int> after = counts();
        QStringList emptiedTables;
        for (auto it = before.begin(); it != before.end(); ++it) {
            // A table empty beforehand would prove nothing, so each must have held a row.
            QVERIFY2(it.value() > 0, qPrintable(it.key()));
            const bool kept = kKept.contains(it.key());
            // With 3 rows before, an emptied table must hold 0 and a kept one 3; after a cancelled
            // or refused run both must still hold 3.
            QCOMPARE(after.value(it.key()), emptied && !kept ? 0 : it.value());
            if (after.value(it.key()) == 0) emptiedTables << it.key();
        }
        // Catches a name in kKept that is no catalogue table: the loop would never meet it, but
        // the expected number would come out one too low.
        QCOMPARE(emptiedTables.size(), emptied ? int(before.size() - kKept.size()) : 0);
    }

    // Three workstations saving for a member (a fee, a dues payment, an assistance record)
    // while a fourth initialises the database: a save either lands before and is emptied with
    // the rest, or finds its member gone and writes nothing, and says so. None fails otherwise,
    // none goes on saving for the member, and no row naming the member is left.
    void savesWhileAnotherWorkstationInitialises() {
        // The member has to exist before the sides start, as a save for a missing member is what
        // ends a saving side.
        const QString member = QStringLiteral("M001");
        QVERIFY(seedMember(*db.connection, member, QStringLiteral("张三")).ok);
        std::atomic<int> nextSide{0};
        // Successful saves of the three saving sides together; the initialising side waits on it.
        std::atomic<int> stored{0};
        // Brings three different kinds of save to one result type, so the loop below can treat
        // them alike. Side 1 saves a fee, side 2 a dues payment and side 3 an assistance record.
        const auto save = [&member](int side, Connection& c, int i) -> WriteResult {
            if (side == 1) {
                FeeRecord r;
                r.number = NextFeeNumber(c, QDate(2016, 3, 5));
                r.paidAt = QDateTime(QDate(2016, 3, 5), QTime(9, 0));
                r.amount = Money::fromCents(1000);
                return InsertFeeRecord(c, member, r);
            }
            if (side == 2) {
                DuesPaymentInput p;
                p.memberNumber = member;
                p.occurredAt = QDateTime(QDate(2016, 3, 5), QTime(9, 0));
                // Each i gets a month of its own, so no payment meets a month already paid: 0
                // gives 1900年 1月, 13 gives 1901年 2月 and 999 gives 1983年 4月.
                const QString year = QStringLiteral("%1年").arg(1900 + i / 12);
                const QString month = QStringLiteral("%1月").arg(i % 12 + 1);
                p.period = {year, month, year, month};
                p.monthCount = 1;
                p.monthly = p.total = Money::fromCents(1000);
                const PaymentSaveResult r = SaveDuesPayment(c, p, DuesMonthList(p.period), 2016);
                // Any outcome but Saved becomes a failure; the vanished member is carried over
                // separately, so the loop can tell it from other failures.
                WriteResult out = ExecResult{r.outcome == PaymentSaveOutcome::Saved, 0, r.error};
                out.vanished = r.vanished;
                return out;
            }
            const RecordStore store(c, assistanceKind());
            const std::optional<QString> number = store.nextNumber(member, false);
            if (!number) return ExecResult{false, 0, c.lastError()};
            return store.add(member, *number, {{QStringLiteral("帮扶内容"), QStringLiteral("慰问")}}).result;
        };
        const QList<RaceSide> sides = raceOnConnections(
            4, [this](Connection& mine) { return db.folder->open(mine); },
            [&](Connection& mine, RaceSide& side) {
                // The atomic counter gives each side a different number, whichever thread comes
                // first: 0 initialises, 1 to 3 save.
                const int me = nextSide.fetch_add(1);
                if (me == 0) {
                    // Once the others have saved a few times.
                    const QDeadlineTimer patience(20000);
                    while (stored.load() < 9 && !patience.hasExpired()) QThread::msleep(1);
                    // Reached after nine saves or after 20 seconds, so saving sides that stop
                    // early cannot keep this one waiting for ever.
                    const ExecResult r = EmptySystemTables(mine);
                    if (!r) side.failures << QStringLiteral("initialisation: ") + r.error;
                    return;
                }
                // The bound ends the loop even if the member is never reported gone; with the
                // pause below, that takes at least two seconds.
                for (int i = 0; i < 1000; ++i) {
                    const WriteResult r = save(me, mine, i);
                    // Tested before the plain failure, because a vanished member is the expected
                    // end and must not be listed as an error.
                    if (!r.vanished.isEmpty()) {
                        side.saved << r.vanished;
                        return;
                    }
                    if (!r) {
                        side.failures << QStringLiteral("save %1: %2").arg(me).arg(r.error);
                        return;
                    }
                    ++stored;
                    QThread::msleep(2);  // an operator's pace, however quick
                }
                side.failures << QStringLiteral("save %1: never told the member is gone").arg(me);
            });
        const QStringList failures = raceFailures(sides);
        QVERIFY2(failures.isEmpty(), qPrintable(failures.join(QLatin1Char('\n'))));
        // Each of the three saving sides noted the member once, and the initialising side noted
        // nothing.
        QCOMPARE(raceSaved(sides), QStringList(3, member));
        // The member table and tables the saves write to; a row left here would mean a save went
        // through after the emptying.
        for (const char* table : {"会员信息表", "会员缴费记录表", "收费登记表", "收费明细表", "帮扶记录表"})
            QCOMPARE(
                db.connection
                    ->scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(SqlDialect::quote(QString::fromUtf8(table))))
                    .toInt(),
                0);
    }

    void menuEntriesOpenTheWindows() {
        MainWindow w(entries);
        // All six entries are looked up, but 系统初始化 is not triggered here, as this test is not
        // about emptying the database.
        for (const char* item : {"数据备份", "数据恢复", "系统初始化", "用户登录密码修改", "用户管理", "测试"}) {
            auto* action = w.findChild<QAction*>(QString::fromUtf8(item));
            QVERIFY2(action && action->isEnabled(), item);
        }
        // These windows are modal, so the script has to be ready before an entry is triggered; the
        // empty steps do nothing in them.
        ModalScript script;
        for (const char* window :
             {"DatabaseBackupWindow", "DatabaseRestoreWindow", "PasswordChangeWindow", "TestWindow"})
            script.add(QString::fromUtf8(window), [](QDialog&) {});
        for (const char* item : {"数据备份", "数据恢复", "用户登录密码修改", "测试"})
            w.triggerEntry(QString::fromUtf8(item));
        QVERIFY(!script.unexpected);
        // Compares the order too: each entry must open its own window, not merely one of the four.
        QCOMPARE(script.opened,
                 (QStringList{"DatabaseBackupWindow", "DatabaseRestoreWindow", "PasswordChangeWindow", "TestWindow"}));
        QVERIFY(db.connection->isOpen());  // the restore window gave the connection back
        // This window is not modal, so it is fetched from the main window afterwards instead of
        // going through the script.
        w.triggerEntry(QStringLiteral("用户管理"));
        auto* manager = qobject_cast<UserManagerWindow*>(w.openWindow(QStringLiteral("用户管理")));
        QVERIFY(manager && manager->isVisible());
        QVERIFY(manager->isWindow());
        // A top-level window of its own, not transient for the main window, with its minimise
        // and maximise buttons.
        QCOMPARE(manager->windowHandle()->transientParent(), nullptr);
        // Stricter than isWindow(), which also accepts a dialog.
        QCOMPARE(manager->windowType(), Qt::Window);
        QVERIFY(manager->windowFlags().testFlags(Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint));
        manager->close();
    }
};

// Supplies main() with the QApplication the windows need; the moc file is included because the
// Q_OBJECT class is defined in this source file.
QTEST_MAIN(InitialiseTest)
#include "tst_db_initialise.moc"
