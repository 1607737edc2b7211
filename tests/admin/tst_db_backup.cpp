#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include "admin/DatabaseBackupWindow.h"
#include "admin/DatabaseMaintenance.h"
#include "admin/DatabaseRestoreWindow.h"
#include "core/ApplicationContext.h"
#include "platform/Clock.h"
#include "platform/ui/Desktop.h"
#include "platform/ui/Prompter.h"
#include "support/ModalScript.h"
#include "support/SharedSession.h"
#include "support/TestSupport.h"

using namespace lumetra;
using namespace lumetra::test;

namespace {
const QString kBackupDone = QStringLiteral("数据备份成功！");
const QString kBackupFailed = QStringLiteral("数据备份失败！");
const QString kRestoreQuestion = QStringLiteral(
    "执行恢复操作将使数据库中原有的数据被替换成备份文件中的数据，原数据不可再恢复，请务必谨慎操作！"
    "如果当前数据库中有需要的数据，请务必先执行备份！现在要继续执行恢复操作么？");

QStringList filesIn(const QString& folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}
}  // namespace

class BackupTest : public QObject {
    Q_OBJECT
    DatabaseFixture db;
    ScriptedPrompter prompts;
    Prompter* previous = nullptr;
    QTemporaryDir folder;
    QString backupFile;  // holds M001 only

    Connection& shared() { return *appContext().sharedConnection; }
    void addMember(const QString& number) {
        QVERIFY(shared()
                    .execute(QStringLiteral("INSERT INTO \"会员信息表\" (\"会员编号\", \"姓名\") VALUES (?, ?)"),
                             {number, QStringLiteral("会员") + number})
                    .ok);
    }
    QStringList members() {
        Recordset rs;
        QStringList out;
        if (shared().query(rs, QStringLiteral("SELECT \"会员编号\" FROM \"会员信息表\" ORDER BY \"会员编号\"")))
            for (rs.moveFirst(); !rs.eof(); rs.moveNext()) out << rs.text(QStringLiteral("会员编号"));
        return out;
    }
    QString backUpInto(const QString& dir) {
        prompts = ScriptedPrompter();
        DatabaseBackupWindow w;
        setText(w, QStringLiteral("编辑框_备份目录"), dir);
        click(w, QStringLiteral("按钮_执行备份"));
        return prompts.messages.value(0);
    }
    // Restores `file` through the window; returns the messages and questions shown.
    QStringList restoreFrom(const QString& file, bool answer = true) {
        prompts = ScriptedPrompter();
        prompts.answers = {answer};
        Desktop::setChooserHook(
            [file](const QString& kind, const QString&) { return kind == QStringLiteral("file") ? file : QString(); });
        QStringList shown;
        {
            DatabaseRestoreWindow w;
            if (shared().isOpen()) shown << QStringLiteral("<shared connection open>");
            click(w, QStringLiteral("按钮_选择备份"));
            if (textOf(w, QStringLiteral("编辑框_备份数据")) != file) shown << QStringLiteral("<file not taken>");
            click(w, QStringLiteral("按钮_确定恢复"));
            w.reject();
        }
        Desktop::setChooserHook({});
        if (!shared().isOpen()) shown << QStringLiteral("<shared connection closed>");
        return prompts.questions + prompts.messages + shown;
    }

private slots:
    void initTestCase() {
        QString error;
        QVERIFY2(db.setUp(&error), qPrintable(error));
        shareFixtureConnection(db);
        previous = setPrompter(&prompts);
        Clock::set(QDateTime(QDate(2026, 3, 5), QTime(8, 5, 0)));
        addMember(QStringLiteral("M001"));
        QCOMPARE(backUpInto(folder.path()), kBackupDone);
        backupFile = folder.filePath(QStringLiteral("dozadevar2026年3月5日8时5分0秒.bak"));
        QCOMPARE(filesIn(folder.path()), QStringList{QFileInfo(backupFile).fileName()});
        QCOMPARE(QFile::permissions(backupFile) & ~(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                    QFileDevice::ReadUser | QFileDevice::WriteUser),
                 QFileDevice::Permissions());
    }
    void cleanupTestCase() {
        setPrompter(previous);
        Clock::set({});
    }
    void init() {
        // Each test starts from the backup's content plus M002, added after the backup.
        QCOMPARE(members().value(0), QStringLiteral("M001"));
        if (!members().contains(QStringLiteral("M002"))) addMember(QStringLiteral("M002"));
    }

    void backupFileName_data() {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QString>("name");
        QTest::newRow("time of day") << QDateTime(QDate(2026, 12, 19), QTime(14, 7, 9))
                                     << "dozadevar2026年12月19日14时7分9秒.bak";
        QTest::newRow("midnight") << QDateTime(QDate(2016, 3, 5), QTime(0, 0, 0)) << "dozadevar2016年3月5日.bak";
    }
    void backupFileName() {
        QFETCH(QDateTime, now);
        QFETCH(QString, name);
        QCOMPARE(BackupFileName(now), name);
    }

    void defaultAndChosenFolder() {
        QString asked;
        Desktop::setChooserHook([&](const QString& kind, const QString&) {
            asked = kind;
            return QString();  // cancelled
        });
        DatabaseBackupWindow w;
        QCOMPARE(textOf(w, QStringLiteral("编辑框_备份目录")), Desktop::desktopPath());
        click(w, QStringLiteral("按钮_选择"));
        QCOMPARE(asked, QStringLiteral("folder"));
        QCOMPARE(textOf(w, QStringLiteral("编辑框_备份目录")), QString());
        Desktop::setChooserHook([&](const QString&, const QString&) { return folder.path(); });
        click(w, QStringLiteral("按钮_选择"));
        QCOMPARE(textOf(w, QStringLiteral("编辑框_备份目录")), folder.path());
        Desktop::setChooserHook({});
    }

    void backupRefused_data() {
        QTest::addColumn<QString>("where");
        QTest::newRow("empty box") << "";
        QTest::newRow("folder that does not exist") << "missing/sub";
        QTest::newRow("a file, not a folder") << "plain.txt";
        QTest::newRow("folder nobody may write") << "/proc";
        QTest::newRow("a backup of that name exists") << ".";
    }
    void backupRefused() {
        QFETCH(QString, where);
        QTemporaryDir dir;
        QFile plain(dir.filePath(QStringLiteral("plain.txt")));
        QVERIFY(plain.open(QIODevice::WriteOnly));
        plain.write("x");
        plain.close();
        QFile taken(dir.filePath(BackupFileName(Clock::now())));
        QVERIFY(taken.open(QIODevice::WriteOnly));
        taken.write("older backup");
        taken.close();
        const QStringList before = filesIn(dir.path());
        const QString target = where.isEmpty() || where.startsWith(QLatin1Char('/')) ? where : dir.filePath(where);
        QCOMPARE(backUpInto(target), kBackupFailed);
        QCOMPARE(filesIn(dir.path()), before);
        QVERIFY(taken.open(QIODevice::ReadOnly));
        QCOMPARE(taken.readAll(), QByteArray("older backup"));
    }

    void roundTrip() {
        QCOMPARE(members(), (QStringList{QStringLiteral("M001"), QStringLiteral("M002")}));
        QCOMPARE(restoreFrom(backupFile), (QStringList{kRestoreQuestion, QStringLiteral("恢复成功！")}));
        QCOMPARE(members(), QStringList{QStringLiteral("M001")});
        // The restored database takes writes, and the backup file is as it was.
        addMember(QStringLiteral("M003"));
        QCOMPARE(members(), (QStringList{QStringLiteral("M001"), QStringLiteral("M003")}));
        QCOMPARE(filesIn(folder.path()), QStringList{QFileInfo(backupFile).fileName()});
        if (testEngine() == Engine::Embedded)
            QCOMPARE(filesIn(QFileInfo(shared().filePath()).absolutePath()).filter(QStringLiteral("restore")),
                     QStringList());
        QVERIFY(
            shared()
                .execute(QStringLiteral("DELETE FROM \"会员信息表\" WHERE \"会员编号\" = ?"), {QStringLiteral("M003")})
                .ok);
    }

    void restoreRefused_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<QStringList>("shown");
        const QStringList failed{kRestoreQuestion, QStringLiteral("恢复失败！")};
        QTest::newRow("no file chosen") << "none" << true << QStringList{"请选择备份数据！"};
        QTest::newRow("cancelled") << "backup" << false << QStringList{kRestoreQuestion};
        QTest::newRow("text file") << "text" << true << failed;
        QTest::newRow("truncated backup") << "truncated" << true << failed;
        QTest::newRow("backup with its tail cut off") << "tail" << true << failed;
        QTest::newRow("database lacking a table") << "foreign" << true << failed;
        QTest::newRow("file gone") << "gone" << true << failed;
    }
    void restoreRefused() {
        QFETCH(QString, kind);
        QFETCH(bool, answer);
        QFETCH(QStringList, shown);
        QTemporaryDir dir;
        QString file = dir.filePath(QStringLiteral("candidate.bak"));
        QFile out(file);
        if (kind == QStringLiteral("none")) {
            file.clear();
        } else if (kind == QStringLiteral("backup")) {
            file = backupFile;
        } else if (kind == QStringLiteral("text")) {
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write("SQLite format 3\0 but not really a database\n", 44);
        } else if (kind == QStringLiteral("truncated") || kind == QStringLiteral("tail")) {
            // Half a backup, or one whose table of contents is whole but whose last data is not.
            QFile whole(backupFile);
            QVERIFY(whole.open(QIODevice::ReadOnly));
            const QByteArray bytes = whole.readAll();
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(bytes.left(kind == QStringLiteral("tail") ? bytes.size() - 16 : bytes.size() / 2));
        } else if (kind == QStringLiteral("foreign")) {
            // A backup of a database that is not this system's: one of its tables is missing.
            const QString rename = QStringLiteral("ALTER TABLE %1 RENAME TO %2");
            QVERIFY(shared().execute(rename.arg(QStringLiteral("\"收费时段表\""), QStringLiteral("\"别的表\""))).ok);
            QCOMPARE(backUpInto(dir.path()), kBackupDone);
            QVERIFY(shared().execute(rename.arg(QStringLiteral("\"别的表\""), QStringLiteral("\"收费时段表\""))).ok);
            file = dir.filePath(BackupFileName(Clock::now()));
            QVERIFY(QFile::exists(file));
        } else if (kind == QStringLiteral("gone")) {
            file = dir.filePath(QStringLiteral("never-written.bak"));
        }
        out.close();
        QCOMPARE(restoreFrom(file, answer), shown);
        // The program keeps working on the old data.
        QCOMPARE(members(), (QStringList{QStringLiteral("M001"), QStringLiteral("M002")}));
        QVERIFY(shared().scalar(QStringLiteral("SELECT count(*) FROM \"收费时段表\"")).isValid());
    }

    // The server restores in one transaction: an object of the current database that blocks the
    // clean-up stops it half-way, and nothing changes. The embedded file is replaced whole.
    void restoreStoppedHalfWay() {
        const QString view = QStringLiteral("\"依赖会员的视图\"");
        QVERIFY(
            shared().execute(QStringLiteral("CREATE VIEW %1 AS SELECT \"会员编号\" FROM \"会员信息表\"").arg(view)).ok);
        const bool server = testEngine() == Engine::Server;
        QCOMPARE(restoreFrom(backupFile),
                 (QStringList{kRestoreQuestion, server ? QStringLiteral("恢复失败！") : QStringLiteral("恢复成功！")}));
        const QStringList left =
            server ? QStringList{QStringLiteral("M001"), QStringLiteral("M002")} : QStringList{QStringLiteral("M001")};
        QCOMPARE(members(), left);
        QCOMPARE(shared().scalar(QStringLiteral("SELECT count(*) FROM %1").arg(view)).isValid(), server);
        if (server) QVERIFY(shared().execute(QStringLiteral("DROP VIEW %1").arg(view)).ok);
    }

    void closingWithoutRestoreReconnects() {
        Desktop::setChooserHook({});
        {
            DatabaseRestoreWindow w;
            QVERIFY(!shared().isOpen());
            QCOMPARE(textOf(w, QStringLiteral("编辑框_备份数据")), QString());
            w.reject();
            QVERIFY(shared().isOpen());
        }
        QCOMPARE(members(), (QStringList{QStringLiteral("M001"), QStringLiteral("M002")}));
    }
};

QTEST_MAIN(BackupTest)
#include "tst_db_backup.moc"
