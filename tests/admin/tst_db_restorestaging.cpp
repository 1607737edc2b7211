#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QVariantList>
#include <QtTest>
#include <csignal>

#include "admin/BackupInspection.h"
#include "admin/DatabaseMaintenance.h"
#include "platform/ProgramFolder.h"
#include "support/ChildRun.h"
#include "support/TestSupport.h"

using namespace lumetra;
using namespace lumetra::test;

namespace {
// Child: restores the backup file named first and is killed when the restore reaches the step
// named second; exit code 3 when it never got there.
int killedRestore(const QStringList& arguments) {
    const QString step = arguments.value(1);
    setRestoreStepHook([step](const QString& reached) {
        if (reached == step) ::raise(SIGKILL);
    });
    Connection c;
    const ConnectionTarget target = engineTarget();
    if (!c.open(target)) return 4;
    RestoreMainDatabase(c, target, arguments.value(0));
    return 3;
}

QStringList members(Connection& c) {
    QStringList numbers;
    if (!columnTexts(c, QStringLiteral("SELECT \"会员编号\" FROM \"会员信息表\" ORDER BY \"会员编号\""), numbers))
        return {QStringLiteral("<%1>").arg(c.lastError())};
    return numbers;
}
}  // namespace

class RestoreStagingTest : public QObject {
    Q_OBJECT
    DatabaseFixture db;
    QTemporaryDir folder;
    QString backupA;  // members A1, A2
    QString backupB;  // member B1

    Connection& c() { return *db.connection; }
    bool setMembers(const QStringList& numbers) {
        if (!c().execute(QStringLiteral("DELETE FROM \"会员信息表\"")).ok) return false;
        for (const QString& n : numbers)
            if (!c().execute(QStringLiteral("INSERT INTO \"会员信息表\" (\"会员编号\", \"姓名\") VALUES (?, ?)"),
                             {n, QStringLiteral("会员") + n})
                     .ok)
                return false;
        return true;
    }
    QString backUp(const QString& name) {
        const QString dir = folder.filePath(name);
        QDir().mkpath(dir);
        const QDateTime at(QDate(2026, 3, 5), QTime(9, 0));
        if (!BackupMainDatabase(c(), dir, at)) return {};
        return QDir(dir).filePath(BackupFileName(at));
    }
    MaintenanceResult restore(const QString& file) {
        const MaintenanceResult r = RestoreMainDatabase(c(), engineTarget(), file);
        c().open(engineTarget());
        return r;
    }
    // What data/ holds besides the database file and the attachments folder.
    QStringList leftovers() {
        const QString data = ProgramFolder::file(QStringLiteral("data"));
        QStringList names = QDir(data).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        names.removeAll(QFileInfo(engineTarget().embeddedFile()).fileName());
        names.removeAll(QStringLiteral("rzfj"));
        return names;
    }

private slots:
    void initTestCase() {
        QString error;
        QVERIFY2(db.setUp(&error), qPrintable(error));
        QVERIFY(setMembers({QStringLiteral("A1"), QStringLiteral("A2")}));
        backupA = backUp(QStringLiteral("a"));
        QVERIFY(QFileInfo(backupA).isFile());
        QVERIFY(setMembers({QStringLiteral("B1")}));
        backupB = backUp(QStringLiteral("b"));
        QVERIFY(QFileInfo(backupB).isFile());
    }
    void init() {
        if (!c().isOpen()) QVERIFY(c().open(engineTarget()));
    }

    // A restore killed at any step leaves the database whole (before or after, never between);
    // the next connection removes what the run staged, and a restore of another backup brings
    // exactly that backup's rows.
    void killedRestoreLeavesNothing_data() {
        QTest::addColumn<QString>("step");
        QTest::addColumn<bool>("replaced");
        QTest::newRow("backup copied") << "copied" << false;
        QTest::newRow("new database being filled") << "filling" << false;
        QTest::newRow("about to replace") << "replacing" << false;
        QTest::newRow("just replaced") << "replaced" << true;
    }
    void killedRestoreLeavesNothing() {
        if (testEngine() == Engine::Server) QSKIP("the embedded file is staged beside the database");
        QFETCH(QString, step);
        QFETCH(bool, replaced);
        QVERIFY(setMembers({QStringLiteral("C1")}));
        c().close();
        const std::unique_ptr<QProcess> child = startChild(QStringLiteral("killed-restore"), {backupA, step});
        QVERIFY(child->waitForFinished(60000));
        QVERIFY2(child->exitStatus() == QProcess::CrashExit, qPrintable(QString::number(child->exitCode())));
        QVERIFY2(!leftovers().isEmpty() || replaced, "the killed run staged nothing");

        QVERIFY2(c().open(engineTarget()), qPrintable(c().lastError()));
        QCOMPARE(leftovers(), QStringList());
        QCOMPARE(members(c()), replaced ? (QStringList{QStringLiteral("A1"), QStringLiteral("A2")})
                                        : QStringList{QStringLiteral("C1")});

        // Killed again, then the next restore (no connection between) cleans up and takes B.
        c().close();
        const std::unique_ptr<QProcess> again = startChild(QStringLiteral("killed-restore"), {backupA, step});
        QVERIFY(again->waitForFinished(60000));
        QCOMPARE(again->exitStatus(), QProcess::CrashExit);
        const MaintenanceResult r = restore(backupB);
        QVERIFY2(r.ok, qPrintable(r.error));
        QCOMPARE(members(c()), QStringList{QStringLiteral("B1")});
        QCOMPARE(leftovers(), QStringList());
    }

    // A backup file in write-ahead mode still holds rows in its -wal: they are restored with it.
    // Without a -wal the file is what it holds.
    void writeAheadBackupReadWithItsLog() {
        if (testEngine() == Engine::Server) QSKIP("the embedded file only");
        QTemporaryDir dir;
        const QString source = dir.filePath(QStringLiteral("source.bak"));  // being written
        const QString copy = dir.filePath(QStringLiteral("copy.bak"));      // taken meanwhile
        QVERIFY(QFile::copy(backupB, source));
        {
            Connection wal;
            QVERIFY(wal.openFile(source));
            QCOMPARE(wal.scalar(QStringLiteral("PRAGMA journal_mode=WAL")).toString(), QStringLiteral("wal"));
            QVERIFY(wal.execute(QStringLiteral("INSERT INTO \"会员信息表\" (\"会员编号\") VALUES ('W1')")).ok);
            // Copied while open: the row is in the -wal only.
            QVERIFY(QFile::copy(source, copy));
            QVERIFY(QFile::copy(source + QStringLiteral("-wal"), copy + QStringLiteral("-wal")));
        }
        QFile chosen(copy);
        QVERIFY(chosen.open(QIODevice::ReadOnly));
        const QByteArray before = chosen.readAll();
        chosen.close();
        MaintenanceResult r = restore(copy);
        QVERIFY2(r.ok, qPrintable(r.error));
        QCOMPARE(members(c()), (QStringList{QStringLiteral("B1"), QStringLiteral("W1")}));
        QVERIFY(chosen.open(QIODevice::ReadOnly));
        QCOMPARE(chosen.readAll(), before);  // the chosen file is only read
        chosen.close();
        QVERIFY(QFile::exists(copy + QStringLiteral("-wal")));
        QCOMPARE(leftovers(), QStringList());

        QVERIFY(QFile::remove(copy + QStringLiteral("-wal")));
        r = restore(copy);
        QVERIFY2(r.ok, qPrintable(r.error));
        QCOMPARE(members(c()), QStringList{QStringLiteral("B1")});
    }

    // A backup copied while a transaction was writing to it comes with its hot journal: the
    // restore rolls that transaction back and brings the committed rows. Without the journal
    // beside it the file is read as it is.
    void backupCopiedMidTransactionReadWithItsJournal() {
        if (testEngine() == Engine::Server) QSKIP("the embedded file only");
        QTemporaryDir dir;
        const QString copy = dir.filePath(QStringLiteral("copy.bak"));
        const QString source = dir.filePath(QStringLiteral("source.bak"));
        QVERIFY(QFile::copy(backupB, source));
        {
            Connection writing;
            QVERIFY(writing.openFile(source));
            // A small cache, so the unfinished transaction's pages reach the file itself.
            QVERIFY(writing.execute(QStringLiteral("PRAGMA cache_size = 8")).ok);
            QVERIFY(writing.beginTransaction());
            QList<QVariantList> rows;
            for (int i = 0; i < 3001; ++i)
                rows << QVariantList{QStringLiteral("U%1").arg(i, 4, 10, QLatin1Char('0')), QString(200, QChar(u'未'))};
            QVERIFY(writing
                        .executeEach(
                            QStringLiteral("INSERT INTO \"会员信息表\" (\"会员编号\", \"姓名\") VALUES (?, ?)"), rows)
                        .ok);
            QVERIFY(QFileInfo::exists(source + QStringLiteral("-journal")));
            QVERIFY(QFile::copy(source, copy));
            QVERIFY(QFile::copy(source + QStringLiteral("-journal"), copy + QStringLiteral("-journal")));
            QVERIFY(writing.rollback());
        }
        MaintenanceResult r = restore(copy);
        QVERIFY2(r.ok, qPrintable(r.error));
        QCOMPARE(members(c()), QStringList{QStringLiteral("B1")});
        QVERIFY(QFile::exists(copy + QStringLiteral("-journal")));  // the chosen files are only read
        QCOMPARE(leftovers(), QStringList());

        // Without it, the file as it is: half-written, it is no intact database and is refused.
        QVERIFY(setMembers({QStringLiteral("C1")}));
        QVERIFY(QFile::remove(copy + QStringLiteral("-journal")));
        r = restore(copy);
        QVERIFY(!r.ok);
        QCOMPARE(r.reason, NotABackupReason());
        QCOMPARE(members(c()), QStringList{QStringLiteral("C1")});
        QCOMPARE(leftovers(), QStringList());
    }
};

int main(int argc, char** argv) {
    if (const std::optional<int> code = runAsChild(argc, argv, {{QStringLiteral("killed-restore"), killedRestore}}))
        return *code;
    QCoreApplication app(argc, argv);
    RestoreStagingTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_db_restorestaging.moc"
