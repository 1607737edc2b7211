// Saves through the record windows when the server connection is lost: the message says so, and
// the next save reconnects on its own.

#include <QPushButton>
#include <QtTest>
#include <memory>

#include "core/ApplicationContext.h"
#include "platform/Clock.h"
#include "platform/EngineRefusal.h"
#include "platform/ui/Prompter.h"
#include "records/BatchRecordWindow.h"
#include "records/DisciplineRecords.h"
#include "records/SingleRecordWindow.h"
#include "support/ModalScript.h"
#include "support/PrivateServer.h"
#include "support/RecordSeed.h"
#include "support/TestSupport.h"

using namespace lumetra;
using namespace lumetra::test;

namespace {
const QString kTable = QStringLiteral("违纪记录表");
const QString kFailed = QStringLiteral("信息保存失败！");
}  // namespace

class ConnectionLossTest : public QObject {
    Q_OBJECT
    // The server tests stop their server: one of their own.
    std::unique_ptr<PrivateServer> server;
    DatabaseFixture db;
    Connection other;  // another workstation's session
    ScriptedPrompter prompts;
    Prompter* previous = nullptr;
    bool stopped = false;

    Connection& c() { return *db.connection; }
    int stored() { return other.scalar(QStringLiteral("SELECT COUNT(*) FROM \"违纪记录表\"")).toInt(); }

    // One discipline record typed and saved in the single-member window, or for the ticked
    // members in the batch window; the message shown, empty when none.
    QString save(bool batch) {
        prompts = ScriptedPrompter();
        std::unique_ptr<QWidget> w;
        if (batch)
            w = std::make_unique<BatchRecordWindow>(disciplineKind(), c());
        else
            w = std::make_unique<SingleRecordWindow>(disciplineKind(), c());
        if (!batch) w->findChild<QPushButton*>(QStringLiteral("按钮_新增"))->click();
        setText(*w, QStringLiteral("编辑框_违纪时间"), QStringLiteral("2016年3月5日"));
        setText(*w, QStringLiteral("编辑框_违纪内容"), QStringLiteral("旷工"));
        w->findChild<QPushButton*>(QStringLiteral("按钮_保存"))->click();
        const QString shown = prompts.messages.value(prompts.messages.size() - 1);
        return batch && shown == disciplineKind().batchDoneMessage ? QString() : shown;
    }
    static QString lostMessage() { return kFailed + QLatin1Char('\n') + connectionLostReason(); }

private slots:
    void initTestCase() {
        if (testEngine() == Engine::Server) {
            server = std::make_unique<PrivateServer>();
            QVERIFY2(server->started(), qPrintable(server->error()));
        }
        QString error;
        QVERIFY2(db.setUp(&error), qPrintable(testEngineName() + QStringLiteral(": ") + error));
        QVERIFY(db.folder->open(other));
        appContext().sharedConnection = db.connection.get();
        previous = setPrompter(&prompts);
        Clock::set(QDateTime(QDate(2016, 6, 1), QTime(9, 0)));
        QVERIFY(seedMember(c(), QStringLiteral("M1"), QStringLiteral("张三")).ok);
        appContext().currentMemberNumber = QStringLiteral("M1");
        appContext().tickedMemberNumbers = {QStringLiteral("M1")};
    }
    void cleanupTestCase() {
        setPrompter(previous);
        Clock::set({});
        appContext().sharedConnection = nullptr;
        other.close();
    }
    void init() {
        // A test that failed while its server was stopped leaves it running for the next.
        if (stopped) QVERIFY2(server->start(), qPrintable(server->error()));
        stopped = false;
        QVERIFY(other.execute(QStringLiteral("DELETE FROM \"违纪记录表\"")).ok);
    }

    void windows_data() {
        QTest::addColumn<bool>("batch");
        QTest::newRow("single-member window") << false;
        QTest::newRow("batch window") << true;
    }

    // The session ended while the save runs: that save fails naming the lost connection and
    // stores nothing; the next one reconnects and is stored, without the menu's reconnect.
    void sessionEndedDuringSave_data() { windows_data(); }
    void sessionEndedDuringSave() {
        if (testEngine() == Engine::Embedded) QSKIP("a server session only");
        QFETCH(bool, batch);
        QVERIFY(other
                    .execute(QStringLiteral("CREATE FUNCTION end_session() RETURNS trigger AS $$ BEGIN PERFORM "
                                            "pg_terminate_backend(pg_backend_pid()); PERFORM pg_sleep(30); RETURN "
                                            "NEW; END $$ LANGUAGE plpgsql"))
                    .ok);
        QVERIFY(other
                    .execute(QStringLiteral("CREATE TRIGGER end_session BEFORE INSERT ON \"违纪记录表\" FOR EACH ROW "
                                            "EXECUTE FUNCTION end_session()"))
                    .ok);
        const QString shown = save(batch);
        QVERIFY(other.execute(QStringLiteral("DROP TRIGGER end_session ON \"违纪记录表\"")).ok);
        QVERIFY(other.execute(QStringLiteral("DROP FUNCTION end_session()")).ok);
        QCOMPARE(withoutTechnicalLine(shown), lostMessage());
        QVERIFY(hasTechnicalLine(shown));
        QCOMPARE(stored(), 0);
        QCOMPARE(save(batch), QString());
        QCOMPARE(stored(), 1);
    }

    // Saves go on while the server is stopped and started again: each save while it is down
    // fails naming the lost connection, the first after it is back is stored, and so is a record
    // an operator was typing meanwhile.
    void serverRestartedBetweenSaves() {
        if (testEngine() == Engine::Embedded) QSKIP("a server connection only");
        QCOMPARE(save(true), QString());
        SingleRecordWindow typing(disciplineKind(), c());
        typing.findChild<QPushButton*>(QStringLiteral("按钮_新增"))->click();
        setText(typing, QStringLiteral("编辑框_违纪时间"), QStringLiteral("2016年3月6日"));
        setText(typing, QStringLiteral("编辑框_违纪内容"), QStringLiteral("迟到"));
        QVERIFY2(server->stop(), qPrintable(server->error()));
        stopped = true;
        for (int i = 0; i < 3; ++i) {
            const QString shown = save(true);
            QCOMPARE(withoutTechnicalLine(shown), lostMessage());
            QVERIFY(hasTechnicalLine(shown));
        }
        prompts = ScriptedPrompter();
        typing.findChild<QPushButton*>(QStringLiteral("按钮_保存"))->click();
        QCOMPARE(prompts.messages.size(), 1);
        QCOMPARE(withoutTechnicalLine(prompts.messages.first()), lostMessage());
        QVERIFY2(server->start(), qPrintable(server->error()));
        stopped = false;
        prompts = ScriptedPrompter();
        typing.findChild<QPushButton*>(QStringLiteral("按钮_保存"))->click();
        QCOMPARE(prompts.messages, QStringList());
        for (int i = 0; i < 2; ++i) QCOMPARE(save(true), QString());
        QCOMPARE(stored(), 4);
    }

    // A connection the program closed on purpose (a restore runs) stays closed: a save fails
    // without opening it.
    void closedConnectionStaysClosed() {
        c().close();
        QVERIFY(!save(false).isEmpty());
        QVERIFY(!c().isOpen());
        QCOMPARE(stored(), 0);
        QVERIFY(db.folder->open(c()));
        QCOMPARE(save(false), QString());
        QCOMPARE(stored(), 1);
    }
};

QTEST_MAIN(ConnectionLossTest)
#include "tst_db_connectionloss.moc"
