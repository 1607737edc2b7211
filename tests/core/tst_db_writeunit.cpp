// The write unit on the test engine: its holds and locks in one order whatever order the callers
// name them in, a vanished member or a failed check or write leaving nothing, and the compare
// with a row as loaded.

#include <QtTest>
#include <cstdio>

#include "core/WriteUnit.h"
#include "platform/LoadedRow.h"
#include "platform/SqlDialect.h"
#include "support/ChildRun.h"
#include "support/ConnectionRace.h"
#include "support/RecordSeed.h"
#include "support/TestSupport.h"

using namespace lumetra;
using namespace lumetra::test;

namespace {
const QString kMembers = QStringLiteral("会员信息表");
const QString kAttendance = QStringLiteral("考勤记录表");
const QString kTraining = QStringLiteral("培训记录表");

// One more mark in a member's 备注.
ExecResult markMember(Connection& c, const QString& member) {
    return requireRows(c.execute(
        QStringLiteral("UPDATE \"会员信息表\" SET \"备注\" = COALESCE(\"备注\", '') || 'x' WHERE \"会员编号\" = ?"),
        {member}));
}

// A row of a record table for the member, numbered by `serial`.
ExecResult addRecord(Connection& c, const QString& table, const QString& member, const QString& serial) {
    return requireRows(c.execute(
        QStringLiteral("INSERT INTO %1 (\"记录编号\", \"会员编号\") VALUES (?, ?)").arg(SqlDialect::quote(table)),
        {serial, member}));
}

int count(Connection& c, const QString& table) {
    return c.scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(SqlDialect::quote(table))).toInt();
}

// A child process's unit: holds the members (marking each) or locks the tables named in its
// second argument, in that order; prints "ok" or "failed <reason>".
int holdInOrder(const QStringList& arguments) {
    Connection c;
    if (!c.open(engineTarget())) {
        std::printf("failed open: %s\n", qPrintable(c.lastError()));
        return 1;
    }
    const bool members = arguments.value(0) == QLatin1String("members");
    const QStringList named = arguments.value(1).split(QLatin1Char(','));
    WriteUnit unit(c);
    if (members)
        unit.members(named, MemberHold::Change);
    else
        unit.tables(named);
    const WriteResult r = unit.run([&](const WriteUnit::Held&) -> WriteResult {
        for (const QString& m : members ? named : QStringList())
            if (const ExecResult w = markMember(c, m); !w) return w;
        return ExecResult{true, 0, {}};
    });
    std::printf("%s\n", r ? "ok" : qPrintable(QStringLiteral("failed ") + r.error.simplified()));
    return r ? 0 : 1;
}
}  // namespace

class WriteUnitTest : public QObject {
    Q_OBJECT
    DatabaseFixture db;
    Connection& c() { return *db.connection; }

private slots:
    void initTestCase() {
        QString error;
        QVERIFY2(db.setUp(&error), qPrintable(error));
    }
    void init() {
        for (const QString& t : {kAttendance, kTraining, kMembers})
            QVERIFY(c().execute(QStringLiteral("DELETE FROM ") + SqlDialect::quote(t)).ok);
        for (const char* m : {"M1", "M2", "M3"})
            QVERIFY(seedMember(c(), QString::fromUtf8(m), QStringLiteral("张三")).ok);
    }

    // Two workstations write members and tables, each touching them in the order it names them,
    // the reverse of the other's: each waits for the other, none fails.
    void overlappingWritesInEitherOrderNeverDeadlock_data() {
        QTest::addColumn<QList<QStringList>>("members");  // each side's, in the order it writes them
        QTest::newRow("the same members") << QList<QStringList>{{"M3", "M2", "M1"}, {"M1", "M2", "M3"}};
        QTest::newRow("members apart, the same tables") << QList<QStringList>{{"M1"}, {"M2"}};
    }
    void overlappingWritesInEitherOrderNeverDeadlock() {
        QFETCH(QList<QStringList>, members);
        constexpr int kRounds = 15;
        const QList<QStringList> tables{{kTraining, kAttendance}, {kAttendance, kTraining}};
        std::atomic<int> nextSide{0};
        const QList<RaceSide> sides = raceOnConnections(
            2, [this](Connection& mine) { return db.folder->open(mine); },
            [&](Connection& mine, RaceSide& side) {
                const int me = nextSide.fetch_add(1);
                // Read through a const view: indexing the list itself would detach it from both threads.
                const QStringList& named = std::as_const(members).at(me);
                for (int round = 0; round < kRounds; ++round) {
                    const WriteResult r =
                        WriteUnit(mine)
                            .members(named, MemberHold::Change)
                            .tables(tables[me])
                            .run([&](const WriteUnit::Held&) -> WriteResult {
                                for (const QString& m : named) {
                                    const ExecResult w = markMember(mine, m);
                                    if (!w) return w;
                                    QThread::msleep(1);  // room for the other side to come between
                                }
                                for (const QString& t : tables[me]) {
                                    const ExecResult w =
                                        addRecord(mine, t, named.first(), QStringLiteral("S%1-%2").arg(me).arg(round));
                                    if (!w) return w;
                                    QThread::msleep(1);
                                }
                                return ExecResult{true, 0, {}};
                            });
                    if (!r) side.failures << QStringLiteral("side %1 round %2: %3").arg(me).arg(round).arg(r.error);
                }
            });
        const QStringList failures = raceFailures(sides);
        QVERIFY2(failures.isEmpty(), qPrintable(failures.join(QLatin1Char('\n'))));
        for (const char* m : {"M1", "M2", "M3"}) {
            const QString member = QString::fromUtf8(m);
            const int writers = int(members[0].contains(member)) + int(members[1].contains(member));
            QCOMPARE(
                c().scalar(QStringLiteral("SELECT COALESCE(\"备注\", '') FROM \"会员信息表\" WHERE \"会员编号\" = ?"),
                           {member})
                    .toString(),
                QString(writers * kRounds, QLatin1Char('x')));
        }
        QCOMPARE(count(c(), kAttendance), 2 * kRounds);
        QCOMPARE(count(c(), kTraining), 2 * kRounds);
    }

    // Two workstations (processes) name the same member rows, or tables, in opposite orders; a
    // row or table in the middle of both lists is held elsewhere until each has taken what comes
    // before it and waits (the server shows both waiting), so without the one order each would
    // hold a row or table the other asks for next. Both must finish.
    // With the byte sort of the member keys removed from holdMembers this failed 10 of 10 runs
    // ("deadlock detected"), and so it did with the table sort removed from lockTables.
    void opposingOrdersInTwoProcessesNeverDeadlock_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QStringList>("orders");
        QTest::newRow("member rows") << "members" << QStringList{"M1,M2,M3", "M3,M2,M1"};
        QTest::newRow("tables") << "tables"
                                << QStringList{QStringLiteral("会员简历表,家庭成员表,考勤记录表"),
                                               QStringLiteral("考勤记录表,家庭成员表,会员简历表")};
    }
    void opposingOrdersInTwoProcessesNeverDeadlock() {
        QFETCH(QString, kind);
        QFETCH(QStringList, orders);
        const bool server = testEngine() == Engine::Server;
        // The middle of both lists, held here first (on the embedded file the write lock holds
        // everything at once: there is no order to keep).
        Connection gate;
        QVERIFY(db.folder->open(gate));
        if (server) {
            QVERIFY(gate.beginTransaction());
            if (kind == QLatin1String("members"))
                QVERIFY(gate.scalar(QStringLiteral("SELECT \"会员编号\" FROM \"会员信息表\" WHERE \"会员编号\" = "
                                                   "'M2' FOR UPDATE"))
                            .isValid());
            else
                QVERIFY(gate.lockTable(QStringLiteral("家庭成员表")));
        }
        std::vector<std::unique_ptr<QProcess>> children;
        for (const QString& order : orders) children.push_back(startChild(QStringLiteral("hold"), {kind, order}));
        if (server) {
            // Both wait: one for the middle, the other for the middle or the first's first. Asked
            // outside a transaction, which would keep its first view of the server's activity.
            Connection look;
            QVERIFY(db.folder->open(look));
            const auto waiting = [&] {
                return look
                    .scalar(QStringLiteral(
                        "SELECT COUNT(DISTINCT pid) FROM pg_locks WHERE NOT granted AND pid IN (SELECT pid "
                        "FROM pg_stat_activity WHERE datname = current_database() AND pid <> "
                        "pg_backend_pid())"))
                    .toInt();
            };
            QTRY_COMPARE_WITH_TIMEOUT(waiting(), 2, 20000);
            QVERIFY(gate.commit());
        }
        for (auto& child : children) {
            QVERIFY(child->waitForFinished(30000));
            const QString said = QString::fromUtf8(child->readAllStandardOutput()).trimmed();
            QCOMPARE(said, QStringLiteral("ok"));
            QCOMPARE(child->exitCode(), 0);
        }
        if (kind == QLatin1String("members"))
            for (const char* m : {"M1", "M2", "M3"})
                QCOMPARE(c().scalar(QStringLiteral("SELECT \"备注\" FROM \"会员信息表\" WHERE \"会员编号\" = ?"),
                                    {QString::fromUtf8(m)})
                             .toString(),
                         QStringLiteral("xx"));
    }

    // A unit naming a member without a row names it and never runs its write; the members it
    // holds are left as they were.
    void vanishedMemberFailsTheUnit_data() {
        QTest::addColumn<QStringList>("named");
        QTest::addColumn<QStringList>("vanished");
        QTest::newRow("one of three gone") << QStringList{"M2", "GONE", "M1"} << QStringList{"GONE"};
        QTest::newRow("named twice, gone") << QStringList{"X9", "M1", "X9", "X1"} << QStringList{"X1", "X9"};
    }
    void vanishedMemberFailsTheUnit() {
        QFETCH(QStringList, named);
        QFETCH(QStringList, vanished);
        for (const MemberHold hold : {MemberHold::Keep, MemberHold::Change, MemberHold::Remove}) {
            bool wrote = false;
            const WriteResult r =
                WriteUnit(c())
                    .members(named, hold)
                    .tables({kAttendance})
                    .run([&](const WriteUnit::Held&) -> WriteResult {
                        wrote = true;
                        return addRecord(c(), kAttendance, QStringLiteral("M1"), QStringLiteral("K1"));
                    });
            QVERIFY(!r.ok);
            QVERIFY(!wrote);
            QCOMPARE(r.vanished, vanished);
            QCOMPARE(r.failureMessage(QStringLiteral("保存失败")), lumetra::vanishedMembersMessage(vanished));
        }
        QCOMPARE(count(c(), kAttendance), 0);
        QCOMPARE(count(c(), kMembers), 3);
        // The held members stay writable at once: the failed unit left no transaction behind.
        QVERIFY(WriteUnit(c()).members({"M1"}, MemberHold::Change).run([&](const WriteUnit::Held&) -> WriteResult {
            return markMember(c(), QStringLiteral("M1"));
        }));
    }

    void vanishedMembersAreNamed_data() {
        QTest::addColumn<QStringList>("vanished");
        QTest::addColumn<QString>("message");
        QTest::newRow("one") << QStringList{"M1"}
                             << QStringLiteral("会员“M1”已不存在（可能已被其他工作站删除），数据未保存！");
        QTest::newRow("more than five, cut")
            << QStringList{"A", "B", "C", "D", "E", "F"}
            << QStringLiteral("会员“A”、“B”、“C”、“D”、“E”等已不存在（可能已被其他工作站删除），数据未保存！");
    }
    void vanishedMembersAreNamed() {
        QFETCH(QStringList, vanished);
        QFETCH(QString, message);
        QCOMPARE(lumetra::vanishedMembersMessage(vanished), message);
    }

    // A failed check ends the unit before the write; a write failing after a statement leaves
    // nothing of it either.
    void failureWritesNothing_data() {
        QTest::addColumn<bool>("checkFails");
        QTest::newRow("check fails") << true;
        QTest::newRow("write fails after a statement") << false;
    }
    void failureWritesNothing() {
        QFETCH(bool, checkFails);
        bool wrote = false;
        const WriteResult r =
            WriteUnit(c())
                .members({"M1"}, MemberHold::Change)
                .tables({kAttendance})
                .check([&]() -> WriteResult {
                    return ExecResult{!checkFails, 0, QStringLiteral("checked")};
                })
                .run([&](const WriteUnit::Held&) -> WriteResult {
                    wrote = true;
                    const ExecResult w = addRecord(c(), kAttendance, QStringLiteral("M1"), QStringLiteral("K1"));
                    if (!w) return w;
                    const ExecResult m = markMember(c(), QStringLiteral("M1"));
                    if (!m) return m;
                    return addRecord(c(), QStringLiteral("没有这个表"), QStringLiteral("M1"), QStringLiteral("K2"));
                });
        QVERIFY(!r.ok);
        QCOMPARE(wrote, !checkFails);
        if (checkFails) QCOMPARE(r.error, QStringLiteral("checked"));
        QCOMPARE(count(c(), kAttendance), 0);
        QVERIFY(
            c().scalar(QStringLiteral("SELECT COALESCE(\"备注\", '') FROM \"会员信息表\" WHERE \"会员编号\" = 'M1'"))
                .toString()
                .isEmpty());
    }

    // The row a window loaded: written only while it is stored as loaded.
    void unchangedComparesTheRowAsLoaded_data() {
        QTest::addColumn<QString>("meanwhile");  // what another workstation did to the row
        QTest::addColumn<int>("rowChange");
        QTest::newRow("nothing") << QString() << int(RowChange::None);
        QTest::newRow("changed") << QStringLiteral(
                                        "UPDATE \"会员信息表\" SET \"姓名\" = '李四' WHERE \"会员编号\" = 'M2'")
                                 << int(RowChange::Changed);
        QTest::newRow("removed") << QStringLiteral("DELETE FROM \"会员信息表\" WHERE \"会员编号\" = 'M2'")
                                 << int(RowChange::Removed);
    }
    void unchangedComparesTheRowAsLoaded() {
        QFETCH(QString, meanwhile);
        QFETCH(int, rowChange);
        LoadedRow loaded(kMembers, {QStringLiteral("会员编号")});
        QVERIFY(loaded.load(c(), {QStringLiteral("M2")}));
        Connection other;
        QVERIFY(db.folder->open(other));
        if (!meanwhile.isEmpty()) QVERIFY(other.execute(meanwhile).ok);
        bool wrote = false;
        const WriteResult r = WriteUnit(c()).unchanged(&loaded).run([&](const WriteUnit::Held&) -> WriteResult {
            wrote = true;
            return markMember(c(), QStringLiteral("M2"));
        });
        QCOMPARE(r.ok, rowChange == int(RowChange::None));
        QCOMPARE(int(r.rowChange), rowChange);
        QCOMPARE(wrote, r.ok);
        const QString remark =
            c().scalar(QStringLiteral("SELECT COALESCE(\"备注\", '') FROM \"会员信息表\" WHERE \"会员编号\" = 'M2'"))
                .toString();
        QCOMPARE(remark, r.ok ? QStringLiteral("x") : QString());
    }

    // A row the window did not load is never written over unchecked: nothing loaded or a failed
    // load refuses; a load that found no row is a row removed, or changed once it is stored.
    void aRowNotLoadedIsNeverWrittenOver_data() {
        QTest::addColumn<QString>("table");   // one without columns in the catalogue cannot be read
        QTest::addColumn<QString>("member");  // empty: nothing loaded
        QTest::addColumn<bool>("storedMeanwhile");
        QTest::addColumn<int>("rowChange");
        QTest::newRow("nothing loaded") << kMembers << QString() << false << int(RowChange::None);
        QTest::newRow("load failed") << QStringLiteral("无此表") << QStringLiteral("M2") << false
                                     << int(RowChange::None);
        QTest::newRow("found no row") << kMembers << QStringLiteral("M9") << false << int(RowChange::Removed);
        QTest::newRow("stored since found missing")
            << kMembers << QStringLiteral("M9") << true << int(RowChange::Changed);
    }
    void aRowNotLoadedIsNeverWrittenOver() {
        QFETCH(QString, table);
        QFETCH(QString, member);
        QFETCH(bool, storedMeanwhile);
        QFETCH(int, rowChange);
        LoadedRow loaded(table, {QStringLiteral("会员编号")});
        if (!member.isEmpty()) QVERIFY(!loaded.load(c(), {member}));
        if (storedMeanwhile) QVERIFY(seedMember(c(), member, QStringLiteral("王五")).ok);
        bool wrote = false;
        const WriteResult r = WriteUnit(c()).unchanged(&loaded).run([&](const WriteUnit::Held&) -> WriteResult {
            wrote = true;
            return markMember(c(), QStringLiteral("M2"));
        });
        QVERIFY(!r.ok);
        QVERIFY(!wrote);
        QCOMPARE(int(r.rowChange), rowChange);
    }
};

int main(int argc, char** argv) {
    if (const std::optional<int> code = runAsChild(argc, argv, {{QStringLiteral("hold"), holdInOrder}})) return *code;
    QCoreApplication app(argc, argv);
    WriteUnitTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_db_writeunit.moc"
