/*
 * Provokes real failures on the engine under test and checks how the raw error text becomes a
 * message for the operator. The set-up leaves one member row and one fee row in the shared
 * fixture; the data-driven test then sends statements that collide with them, omit a required
 * value or name a missing table, and passes each error through engineRefusalReason and
 * failureText. The lost-session test opens a second connection, so the fixture's own stays usable.
 * The last test works on fixed strings alone.
 */
#include <QtTest>

#include "platform/Connection.h"
#include "platform/EngineRefusal.h"
#include "support/TestSupport.h"

using namespace lumetra;
using namespace lumetra::test;

// Each engine's own refusal text, read back as the operator's reason naming column and value.
class EngineRefusalTest : public QObject {
    Q_OBJECT
    DatabaseFixture db;

    // Lookup handed to engineRefusalReason: a column name goes in, the value the statement carried
    // comes out. The answers are constants, so they must agree with the data rows that set
    // callerValues; 人员编号 gives HY0002, the person in the fee row. Other columns get a null string.
    static QString written(const QString& column) {
        if (column == QStringLiteral("会员编号")) return QStringLiteral("HY2026120007");
        if (column == QStringLiteral("人员编号")) return QStringLiteral("HY0002");
        if (column == QStringLiteral("缴费年月")) return QStringLiteral("2026年12月");
        return {};
    }

private slots:
    void initTestCase() {
        QString error;
        QVERIFY2(db.setUp(&error), qPrintable(testEngineName() + QStringLiteral(": ") + error));
        Connection& c = *db.connection;
        QVERIFY(c.execute(QStringLiteral("INSERT INTO \"会员信息表\" (\"会员编号\", \"姓名\") VALUES (?, ?)"),
                          {QStringLiteral("HY2026120007"), QStringLiteral("甲")})
                    .ok);
        // The later fee insert uses MX2, so it clashes with this row on person and month, not on
        // the detail number.
        QVERIFY(c.execute(QStringLiteral("INSERT INTO \"收费明细表\" (\"明细编号\", \"人员编号\", \"缴费年月\") "
                                         "VALUES (?, ?, ?)"),
                          {QStringLiteral("MX1"), QStringLiteral("HY0002"), QStringLiteral("2026年12月")})
                    .ok);
    }

    void refusalNamesColumnAndValue_data() {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QVariantList>("values");
        QTest::addColumn<bool>("each");  // through the prepared many-row path
        // When false, no lookup is passed, and the value can come only from the engine's text.
        QTest::addColumn<bool>("callerValues");
        QTest::addColumn<QString>("reason");
        const QString member = QStringLiteral("INSERT INTO \"会员信息表\" (\"会员编号\", \"姓名\") VALUES (?, ?)");
        const QString fee =
            QStringLiteral("INSERT INTO \"收费明细表\" (\"明细编号\", \"人员编号\", \"缴费年月\") VALUES (?, ?, ?)");
        // Only the number repeats the stored member; the name differs (甲 there, 乙 here).
        const QVariantList taken{QStringLiteral("HY2026120007"), QStringLiteral("乙")};
        QTest::newRow("taken member number")
            << member << taken << false << true << QStringLiteral("会员编号 HY2026120007 已存在");
        QTest::newRow("taken member number, many-row path")
            << member << taken << true << true << QStringLiteral("会员编号 HY2026120007 已存在");
        // Without the caller's value the server's own text names it; the embedded file's does not.
        QTest::newRow("taken member number, no value from the caller")
            << member << taken << false << false
            << (testEngine() == Engine::Server ? QStringLiteral("会员编号 HY2026120007 已存在")
                                               : QStringLiteral("会员编号 已存在"));
        // The invalid QVariant stands for NULL, so there is no value to name and the reason holds
        // the column alone.
        QTest::newRow("empty member number") << member << QVariantList{QVariant(), QStringLiteral("丙")} << false
                                             << false << QStringLiteral("会员编号 不能为空");
        QTest::newRow("member and month paid twice")
            << fee << QVariantList{QStringLiteral("MX2"), QStringLiteral("HY0002"), QStringLiteral("2026年12月")}
            << false << true << QStringLiteral("人员编号 HY0002、缴费年月 2026年12月 已存在");
        // Not a constraint refusal: the reason must be empty, yet the message checks still apply.
        QTest::newRow("a statement the engine cannot read")
            << QStringLiteral("INSERT INTO \"没有的表\" (\"列\") VALUES (?)") << QVariantList{1} << false << true
            << QString();
    }
    void refusalNamesColumnAndValue() {
        QFETCH(QString, sql);
        QFETCH(QVariantList, values);
        QFETCH(bool, each);
        QFETCH(bool, callerValues);
        QFETCH(QString, reason);
        Connection& c = *db.connection;
        // Every data row must fail here, so none alters the stored rows and they can run in any
        // order. The many-row path gets a list holding this single row.
        const ExecResult r = each ? c.executeEach(sql, {values}) : c.execute(sql, values);
        QVERIFY(!r.ok);
        QVERIFY(!r.error.isEmpty());
        QCOMPARE(engineRefusalReason(r.error, callerValues ? written : std::function<QString(const QString&)>{}),
                 reason);
        // A message keeps its own first line; the engine's English stays on the last line.
        const QString shown = failureText(QStringLiteral("数据保存失败！"), r.error);
        QVERIFY(shown.startsWith(QStringLiteral("数据保存失败！")));
        QVERIFY2(hasTechnicalLine(shown), qPrintable(shown));
        // With the engine's line removed, none of its English may remain, even where no reason was
        // found.
        const QString cause = withoutTechnicalLine(shown);
        QVERIFY2(!cause.contains(QStringLiteral("constraint")) && !cause.contains(QStringLiteral("Unable")) &&
                     !cause.contains(QStringLiteral("does not exist")) && !cause.contains(QStringLiteral("no such")),
                 qPrintable(shown));
        QCOMPARE(isConnectionLost(r.error), false);
    }

    // A server session that is gone, read from the engine's own failure: the message says so in
    // Chinese (nothing saved, the program reconnects), the engine's text last. A connection the
    // program closed itself (the restore does) is no lost one, on either engine.
    void lostConnectionIsNamed() {
        Connection lost;
        QVERIFY(db.folder->open(lost));
        const QString update = QStringLiteral("UPDATE \"会员信息表\" SET \"姓名\" = ?");
        if (testEngine() == Engine::Server) {
            QVERIFY(lost.beginTransaction());
            // pg_backend_pid() answers for the session that asks, so it must run on the connection
            // to be ended; the fixture's connection then ends it.
            const QVariant pid = lost.scalar(QStringLiteral("SELECT pg_backend_pid()"));
            QVERIFY(pid.isValid());
            QVERIFY(db.connection->scalar(QStringLiteral("SELECT pg_terminate_backend(?)"), {pid}).toBool());
            const ExecResult r = lost.execute(update, {QStringLiteral("乙")});
            QVERIFY(!r.ok);
            QVERIFY2(isConnectionLost(r.error), qPrintable(r.error));
            const QString shown = failureText(QStringLiteral("数据保存失败！"), r.error);
            QCOMPARE(withoutTechnicalLine(shown), QStringLiteral("数据保存失败！\n") + connectionLostReason());
            QVERIFY(hasTechnicalLine(shown));
            lost.rollback();
        }
        // Reached on both engines; on the server the session is already gone, and the deliberate
        // close must still change how the next failure is classed.
        lost.close();
        const ExecResult closed = lost.execute(update, {QStringLiteral("乙")});
        QVERIFY(!closed.ok);
        QVERIFY2(!isConnectionLost(closed.error), qPrintable(closed.error));
    }

    void messageNeverEmpty() {
        QCOMPARE(failureText(QString(), QString()), QStringLiteral("操作失败！"));
        QCOMPARE(failureText(QStringLiteral("数据保存失败！"), QString()), QStringLiteral("数据保存失败！"));
        // The line break and tab collapse into one space, keeping the technical text on a single
        // line.
        QCOMPARE(technicalLine(QStringLiteral("server closed the connection unexpectedly\n\tThis probably means")),
                 QStringLiteral("技术信息：server closed the connection unexpectedly This probably means"));
    }
};

QTEST_MAIN(EngineRefusalTest)
#include "tst_db_enginerefusal.moc"
