/*
 * Drives the backup and restore dialogs against a test database on either engine, with scripted
 * prompts and a chooser hook standing in for the user. The database, one backup file, the prompter
 * and a fixed clock are shared by the tests. The backup holds M001 only and init adds M002 where
 * it is absent, so a completed restore shows as M002 gone and a refused one as both members
 * present. A test therefore has to take out members it adds and put back tables, hooks and
 * environment it changes.
 */
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include "admin/DatabaseBackupWindow.h"
#include "admin/DatabaseMaintenance.h"
#include "admin/DatabaseRestoreWindow.h"
#include "core/ApplicationContext.h"
#include "core/ChangeNotifier.h"
#include "platform/Clock.h"
#include "platform/ui/Desktop.h"
#include "platform/ui/Prompter.h"
#include "support/ModalScript.h"
#include "support/SharedSession.h"
#include "support/TestSupport.h"

using namespace lumetra;
using namespace lumetra::test;

namespace {
// The texts are compared whole, line breaks included, so a changed wording in the dialogs fails
// these tests.
const QString kBackupDone = QStringLiteral("数据备份成功！");
const QString kBackupFailed = QStringLiteral("数据备份失败！");
const QString kRestoreFailed = QStringLiteral("恢复失败！");
const QString kNotABackup = QStringLiteral("恢复失败！\n所选文件不是本系统数据库的完整备份。");
const QString kInUse =
    QStringLiteral("恢复失败！\n数据库文件正被其他连接或程序使用，请先关闭其他正在使用本系统的程序，再执行恢复。");
const QString kLocked = QStringLiteral("恢复失败！\n数据库正被其他工作站使用，请稍后再试。");
const QString kRestoreQuestion = QStringLiteral(
    "执行恢复操作将使数据库中原有的数据被替换成备份文件中的数据，原数据不可再恢复，请务必谨慎操作！"
    "如果当前数据库中有需要的数据，请务必先执行备份！现在要继续执行恢复操作么？");

// Hidden files are listed too, so a hidden leftover also breaks a comparison; sorting by name lets
// lists be compared directly.
QStringList filesIn(const QString& folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}
}  // namespace

class BackupTest : public QObject {
    Q_OBJECT
    DatabaseFixture db;
    // Registered once by address; the helpers assign a new value to it and so clear old messages
    // without registering it again.
    ScriptedPrompter prompts;
    Prompter* previous = nullptr;
    // Lives as long as the test object, so the backup taken in initTestCase stays available to
    // each test.
    QTemporaryDir folder;
    QString backupFile;  // holds M001 only

    Connection& shared() { return *appContext().sharedConnection; }
    // A failed QVERIFY here marks the test as failed but returns only from this helper; the
    // calling test goes on.
    void addMember(const QString& number) {
        QVERIFY(shared()
                    .execute(QStringLiteral("INSERT INTO \"会员信息表\" (\"会员编号\", \"姓名\") VALUES (?, ?)"),
                             {number, QStringLiteral("会员") + number})
                    .ok);
    }
    // A failed query gives an empty list, which shows up as a mismatch since M001 is expected in
    // each comparison.
    QStringList members() {
        Recordset rs;
        QStringList out;
        if (shared().query(rs, QStringLiteral("SELECT \"会员编号\" FROM \"会员信息表\" ORDER BY \"会员编号\"")))
            for (rs.moveFirst(); !rs.eof(); rs.moveNext()) out << rs.text(QStringLiteral("会员编号"));
        return out;
    }
    // Returns the first message shown, or an empty string when there was none. The file name comes
    // from the clock, so a second backup into the same folder at the same set time meets its own
    // name.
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
            // The window lives in its own block so that the connection is checked after it has
            // been closed and destroyed.
            DatabaseRestoreWindow w;
            // The window is expected to close the shared connection when it opens. The bracketed
            // markers are in no expected list, so one of them is enough to fail the caller's
            // comparison.
            if (shared().isOpen()) shown << QStringLiteral("<shared connection open>");
            click(w, QStringLiteral("按钮_选择备份"));
            if (textOf(w, QStringLiteral("编辑框_备份数据")) != file) shown << QStringLiteral("<file not taken>");
            click(w, QStringLiteral("按钮_确定恢复"));
            w.reject();
        }
        // Later windows must not be answered with this file.
        Desktop::setChooserHook({});
        if (!shared().isOpen()) shown << QStringLiteral("<shared connection closed>");
        // Grouped by kind and not by time: questions come first, then messages, then markers, and
        // the expected lists follow that order.
        return prompts.questions + prompts.messages + shown;
    }

private slots:
    void initTestCase() {
        QString error;
        QVERIFY2(db.setUp(&error), qPrintable(error));
        shareFixtureConnection(db);
        previous = setPrompter(&prompts);
        // Fixed before the backup, whose file name is made from this time.
        Clock::set(QDateTime(QDate(2026, 3, 5), QTime(8, 5, 0)));
        addMember(QStringLiteral("M001"));
        QCOMPARE(backUpInto(folder.path()), kBackupDone);
        // Numbers are written without leading zeros, so 08:05:00 reads 8时5分0秒; the seconds are
        // kept although they are zero.
        backupFile = folder.filePath(QStringLiteral("dozadevar2026年3月5日8时5分0秒.bak"));
        // Nothing but the backup may be in the folder, so a working file left beside it fails
        // here.
        QCOMPARE(filesIn(folder.path()), QStringList{QFileInfo(backupFile).fileName()});
        // Masks out the owner's read and write bits, which Qt also reports as those of the current
        // user. Any bit that remains, for group, others or execution, fails the comparison.
        QCOMPARE(QFile::permissions(backupFile) & ~(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                    QFileDevice::ReadUser | QFileDevice::WriteUser),
                 QFileDevice::Permissions());
    }
    void cleanupTestCase() {
        // The prompter belongs to this object, so the earlier one is put back before the object
        // goes.
        setPrompter(previous);
        Clock::set({});
    }
    void init() {
        // Each test starts from the backup's content plus M002, added after the backup.
        QCOMPARE(members().value(0), QStringLiteral("M001"));
        // M002 is missing only after a test that restored the backup, and inserting it only then
        // avoids a second row with the same number. Other members are not removed here.
        if (!members().contains(QStringLiteral("M002"))) addMember(QStringLiteral("M002"));
    }

    void backupFileName_data() {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QString>("name");
        QTest::newRow("time of day") << QDateTime(QDate(2026, 12, 19), QTime(14, 7, 9))
                                     << "dozadevar2026年12月19日14时7分9秒.bak";
        // At exactly midnight the time part is dropped altogether, and the name ends after the
        // day.
        QTest::newRow("midnight") << QDateTime(QDate(2016, 3, 5), QTime(0, 0, 0)) << "dozadevar2016年3月5日.bak";
    }
    void backupFileName() {
        QFETCH(QDateTime, now);
        QFETCH(QString, name);
        QCOMPARE(BackupFileName(now), name);
    }

    void defaultAndChosenFolder() {
        QString asked;
        // Captures a local by reference, so the hook must be cleared before this test returns.
        Desktop::setChooserHook([&](const QString& kind, const QString&) {
            asked = kind;
            return QString();  // cancelled
        });
        DatabaseBackupWindow w;
        QVERIFY(QFileInfo(textOf(w, QStringLiteral("编辑框_备份目录"))).isDir());
        click(w, QStringLiteral("按钮_选择"));
        QCOMPARE(asked, QStringLiteral("folder"));
        // Cancelling the chooser empties the box; the default folder does not stay in it.
        QCOMPARE(textOf(w, QStringLiteral("编辑框_备份目录")), QString());
        Desktop::setChooserHook([&](const QString&, const QString&) { return folder.path(); });
        click(w, QStringLiteral("按钮_选择"));
        QCOMPARE(textOf(w, QStringLiteral("编辑框_备份目录")), folder.path());
        Desktop::setChooserHook({});
    }

    // The documents folder, else the home folder: one that exists, never a missing desktop.
    void defaultFolder() {
        // Stands in for the home folder, so the result does not depend on the machine's real
        // folders.
        QTemporaryDir home;
        const QByteArray oldHome = qgetenv("HOME");
        const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
        qputenv("HOME", QFile::encodeName(home.path()));
        // On Linux, Qt takes the documents folder from user-dirs.dirs in the config folder when
        // there is one; the temporary config folder has none.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(QStringLiteral(".config"))));
        QString withoutDocuments, withDocuments;
        {
            DatabaseBackupWindow w;
            withoutDocuments = textOf(w, QStringLiteral("编辑框_备份目录"));
        }
        QVERIFY(QDir(home.path()).mkdir(QStringLiteral("Documents")));
        {
            // A second window is needed because the first one's box was filled before the folder
            // existed.
            DatabaseBackupWindow w;
            withDocuments = textOf(w, QStringLiteral("编辑框_备份目录"));
        }
        // Restored ahead of the comparisons, since a failing QCOMPARE returns at once and would
        // leave later tests with the temporary home.
        qputenv("HOME", oldHome);
        qputenv("XDG_CONFIG_HOME", oldConfig);
        // qgetenv returns an empty array for an unset variable, and qputenv would leave it set but
        // empty, so it is removed.
        if (oldConfig.isEmpty()) qunsetenv("XDG_CONFIG_HOME");
        QCOMPARE(withoutDocuments, home.path());
        QCOMPARE(withDocuments, home.filePath(QStringLiteral("Documents")));
    }

    // A failed backup says why under its message; %1 is the folder tried, %2 the file.
    void backupRefused_data() {
        QTest::addColumn<QString>("where");
        QTest::addColumn<QString>("reason");
        const QString missing = QStringLiteral("备份目录“%1”不存在，请重新选择。");
        QTest::newRow("empty box") << "" << missing;
        QTest::newRow("folder that does not exist") << "missing/sub" << missing;
        QTest::newRow("a file, not a folder") << "plain.txt" << missing;
        // On Linux this folder exists but takes no new files, even from root, so the case gets
        // past the existence check and fails on writing.
        QTest::newRow("folder nobody may write") << "/proc"
                                                 << "无法在备份目录“%1”中写入文件，请检查写入权限。";
        QTest::newRow("a backup of that name exists") << "."
                                                      << "备份文件“%2”已存在。";
    }
    void backupRefused() {
        QFETCH(QString, where);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        QFile plain(dir.filePath(QStringLiteral("plain.txt")));
        QVERIFY(plain.open(QIODevice::WriteOnly));
        plain.write("x");
        plain.close();
        // Present in each row's folder, but only the "." row aims at that folder and meets the
        // name.
        QFile taken(dir.filePath(BackupFileName(Clock::now())));
        QVERIFY(taken.open(QIODevice::WriteOnly));
        taken.write("older backup");
        taken.close();
        // Taken after both files are written, so the later comparison shows only what the backup
        // attempt itself adds or removes.
        const QStringList before = filesIn(dir.path());
        // Empty and absolute targets are used as they stand; the others go below the temporary
        // folder, so "missing/sub" becomes a path in it that does not exist.
        const QString target = where.isEmpty() || where.startsWith(QLatin1Char('/')) ? where : dir.filePath(where);
        const QString file = QDir(target).filePath(BackupFileName(Clock::now()));
        // Uses replace because arg fills the lowest number present: in a text with only %2,
        // arg(target) would put the folder where the file belongs.
        const QString said = QString(reason).replace(QStringLiteral("%1"), target).replace(QStringLiteral("%2"), file);
        QCOMPARE(backUpInto(target), kBackupFailed + QLatin1Char('\n') + said);
        // A refused backup leaves no partial file, and the content check below shows that the
        // older backup was not overwritten.
        QCOMPARE(filesIn(dir.path()), before);
        QVERIFY(taken.open(QIODevice::ReadOnly));
        QCOMPARE(taken.readAll(), QByteArray("older backup"));
    }

    void roundTrip() {
        QCOMPARE(members(), (QStringList{QStringLiteral("M001"), QStringLiteral("M002")}));
        // Has to exist before the restore, because a spy records only signals sent after it was
        // made.
        QSignalSpy replaced(&changeNotifier(), &ChangeNotifier::databaseReplaced);
        QCOMPARE(restoreFrom(backupFile), (QStringList{kRestoreQuestion, QStringLiteral("恢复成功！")}));
        QCOMPARE(replaced.count(), 1);  // open windows rebuild what they show
        QCOMPARE(members(), QStringList{QStringLiteral("M001")});
        // The restored database takes writes, and the backup file is as it was.
        addMember(QStringLiteral("M003"));
        QCOMPARE(members(), (QStringList{QStringLiteral("M001"), QStringLiteral("M003")}));
        QCOMPARE(filesIn(folder.path()), QStringList{QFileInfo(backupFile).fileName()});
        // Only the embedded engine has a live file whose folder can be searched; no file with
        // "restore" in its name may stay beside it.
        if (testEngine() == Engine::Embedded)
            QCOMPARE(filesIn(QFileInfo(shared().filePath()).absolutePath()).filter(QStringLiteral("restore")),
                     QStringList());
        // init would not take M003 out again, and the following tests compare the whole member
        // list.
        QVERIFY(
            shared()
                .execute(QStringLiteral("DELETE FROM \"会员信息表\" WHERE \"会员编号\" = ?"), {QStringLiteral("M003")})
                .ok);
    }

    // Each row lists the texts in the order restoreFrom returns them. Rows without the question
    // are refused before it is asked.
    void restoreRefused_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<QStringList>("shown");
        const QStringList failed{kRestoreQuestion, kNotABackup};
        QTest::newRow("no file chosen") << "none" << true << QStringList{"请选择备份数据！"};
        // The file is a good backup, so it is the answer no that stops the restore, and no message
        // follows the question.
        QTest::newRow("cancelled") << "backup" << false << QStringList{kRestoreQuestion};
        QTest::newRow("text file") << "text" << true << failed;
        QTest::newRow("truncated backup") << "truncated" << true << failed;
        // The server's archive keeps its table of contents: reading its rows finds the cut.
        QTest::newRow("backup with its tail cut off") << "tail" << true << failed;
        QTest::newRow("database lacking a table") << "lacking" << true << failed;
        // A table named otherwise is one the system does not know, and so is a column.
        const QString foreign = QStringLiteral("备份文件含有本系统数据以外的对象：%1。为安全起见，不能恢复该备份。");
        QTest::newRow("database with a table of another name")
            << "foreign" << true
            << QStringList{kRestoreQuestion, kRestoreFailed + u'\n' + foreign.arg(QStringLiteral("数据表“别的表”"))};
        QTest::newRow("database with a column of another name")
            << "column" << true
            << QStringList{kRestoreQuestion,
                           kRestoreFailed + u'\n' + foreign.arg(QStringLiteral("数据表“收费时段表”的列“别的名称”"))};
        // The placeholder stays open here because the file lies in a temporary folder that is
        // created by the test itself.
        QTest::newRow("file gone") << "gone" << true
                                   << QStringList{
                                          kRestoreQuestion,
                                          kRestoreFailed + QStringLiteral("\n备份文件“%1”不存在，请重新选择。")};
    }
    void restoreRefused() {
        QFETCH(QString, kind);
        QFETCH(bool, answer);
        QFETCH(QStringList, shown);
        QTemporaryDir dir;
        QString file = dir.filePath(QStringLiteral("candidate.bak"));
        // Opening is left to the cases that write bytes; the others give the path to toolBackup or
        // put another one in its place.
        QFile out(file);
        if (kind == QStringLiteral("none")) {
            // An empty path is what a cancelled chooser returns, and the box is then expected to
            // be empty too.
            file.clear();
        } else if (kind == QStringLiteral("backup")) {
            file = backupFile;
        } else if (kind == QStringLiteral("text")) {
            QVERIFY(out.open(QIODevice::WriteOnly));
            // The length is given because the text contains a NUL, at which write(const char*)
            // would stop. The first 16 bytes are those of a real SQLite header, so a check of the
            // header alone would accept the file.
            out.write("SQLite format 3\0 but not really a database\n", 44);
        } else if (kind == QStringLiteral("truncated") || kind == QStringLiteral("tail")) {
            // Half a backup, or one whose table of contents is whole but whose last data is not.
            QFile whole(backupFile);
            QVERIFY(whole.open(QIODevice::ReadOnly));
            const QByteArray bytes = whole.readAll();
            QVERIFY(out.open(QIODevice::WriteOnly));
            // For a backup of 1000 bytes, "truncated" keeps the first 500 and "tail" the first
            // 984.
            out.write(bytes.left(kind == QStringLiteral("tail") ? bytes.size() - 16 : bytes.size() / 2));
        } else if (kind == QStringLiteral("lacking")) {
            // The table is dropped, the backup taken and the table created again, because the live
            // database serves the rows that follow.
            QVERIFY(shared().execute(QStringLiteral("DROP TABLE \"收费时段表\"")).ok);
            QVERIFY(toolBackup(shared(), file));
            QVERIFY(shared()
                        .execute(QStringLiteral("CREATE TABLE \"收费时段表\" (\"时段编号\" TEXT, \"时段名称\" TEXT)"))
                        .ok);
        } else if (kind == QStringLiteral("foreign")) {
            // A backup of a database that is not this system's: one of its tables is missing.
            const QString rename = QStringLiteral("ALTER TABLE %1 RENAME TO %2");
            // Renamed only while the backup is taken, then named back, so the foreign name ends up
            // in the file and not in the live database.
            QVERIFY(shared().execute(rename.arg(QStringLiteral("\"收费时段表\""), QStringLiteral("\"别的表\""))).ok);
            QVERIFY(toolBackup(shared(), file));
            QVERIFY(shared().execute(rename.arg(QStringLiteral("\"别的表\""), QStringLiteral("\"收费时段表\""))).ok);
            QVERIFY(QFile::exists(file));
        } else if (kind == QStringLiteral("column")) {
            const QString rename = QStringLiteral("ALTER TABLE \"收费时段表\" RENAME COLUMN %1 TO %2");
            // Here the set of tables is complete and a single column differs, so comparing table
            // names would not be enough to refuse the file.
            QVERIFY(shared().execute(rename.arg(QStringLiteral("\"时段名称\""), QStringLiteral("\"别的名称\""))).ok);
            QVERIFY(toolBackup(shared(), file));
            QVERIFY(shared().execute(rename.arg(QStringLiteral("\"别的名称\""), QStringLiteral("\"时段名称\""))).ok);
        } else if (kind == QStringLiteral("gone")) {
            file = dir.filePath(QStringLiteral("never-written.bak"));
        }
        // Flushes the written bytes before the restore reads the file; on a file that was never
        // opened it does nothing.
        out.close();
        if (kind == QStringLiteral("gone")) shown.last() = shown.last().arg(file);
        // An exact match also means no marker was added: the connection was closed while the
        // window was open and is open again after the refusal.
        QCOMPARE(restoreFrom(file, answer), shown);
        // The program keeps working on the old data.
        QCOMPARE(members(), (QStringList{QStringLiteral("M001"), QStringLiteral("M002")}));
        // A count of 0 is still a valid value, so this fails only if the query fails, for instance
        // when the table was not put back.
        QVERIFY(shared().scalar(QStringLiteral("SELECT count(*) FROM \"收费时段表\"")).isValid());
    }

    // Another connection (another workstation, or a second instance of the program on the embedded
    // file) keeps the database: the restore is refused, quickly, and nothing changes.
    void restoreRefusedWhileInUse() {
        Connection other;
        QVERIFY2(other.open(engineTarget()), qPrintable(other.lastError()));
        // On the embedded file the open connection alone is enough for a refusal; the server case
        // needs a lock that is really held.
        if (testEngine() == Engine::Server) {
            // A read inside a transaction holds its table until the transaction ends.
            QVERIFY(other.beginTransaction());
            QVERIFY(other.scalar(QStringLiteral("SELECT count(*) FROM \"会员信息表\"")).isValid());
        }
        QSignalSpy replaced(&changeNotifier(), &ChangeNotifier::databaseReplaced);
        QCOMPARE(restoreFrom(backupFile),
                 (QStringList{kRestoreQuestion, testEngine() == Engine::Server ? kLocked : kInUse}));
        // Nothing was replaced, so open windows must not be told to rebuild.
        QCOMPARE(replaced.count(), 0);
        // Ends the transaction and with it the lock on the table.
        if (testEngine() == Engine::Server) QVERIFY(other.rollback());
        QCOMPARE(members(), (QStringList{QStringLiteral("M001"), QStringLiteral("M002")}));
        other.close();
        // The same file restores once the other connection is gone, which shows that the refusal
        // came from the connection and not from the file.
        QCOMPARE(restoreFrom(backupFile), (QStringList{kRestoreQuestion, QStringLiteral("恢复成功！")}));
        QCOMPARE(members(), QStringList{QStringLiteral("M001")});
    }

    // A backup file in write-ahead mode (copied from elsewhere) becomes a file with its journal
    // beside it while it is open and none afterwards; a -wal or -shm left of the old file is gone.
    void restoredFileKeepsNoWriteAheadLog() {
        if (testEngine() == Engine::Server) QSKIP("the embedded file only");
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("wal.bak"));
        QVERIFY(QFile::copy(backupFile, file));
        {
            // SQLite records write-ahead mode in the database file itself, so the copy keeps it
            // after this connection closes at the end of the block.
            Connection wal;
            QVERIFY(wal.openFile(file));
            QCOMPARE(wal.scalar(QStringLiteral("PRAGMA journal_mode=WAL")).toString(), QStringLiteral("wal"));
        }
        const QString live = shared().filePath();
        // Filled with junk under the name SQLite gives the shared memory file of the live
        // database, to show that a restore does not leave it there.
        QFile stale(live + QStringLiteral("-shm"));
        QVERIFY(stale.open(QIODevice::WriteOnly));
        stale.write(QByteArray(32768, '\x7f'));
        stale.close();
        QCOMPARE(restoreFrom(file), (QStringList{kRestoreQuestion, QStringLiteral("恢复成功！")}));
        // The mode must come from the restore, as the backup file itself was in write-ahead mode.
        QCOMPARE(shared().scalar(QStringLiteral("PRAGMA journal_mode")).toString(), QStringLiteral("delete"));
        // Writes once before the folder is listed, so files that a write would bring up are caught
        // too.
        addMember(QStringLiteral("M004"));
        QCOMPARE(members(), (QStringList{QStringLiteral("M001"), QStringLiteral("M004")}));
        const QStringList beside = filesIn(QFileInfo(live).absolutePath());
        for (const char* suffix : {"-wal", "-shm"})
            QVERIFY2(!beside.contains(QFileInfo(live).fileName() + QLatin1String(suffix)), suffix);
        // init does not remove M004, so it is taken out here.
        QVERIFY(
            shared()
                .execute(QStringLiteral("DELETE FROM \"会员信息表\" WHERE \"会员编号\" = ?"), {QStringLiteral("M004")})
                .ok);
    }

    // A view another program left on the current database does not stop the restore (only the
    // system's tables come back): it is gone afterwards, on both engines.
    void restoreTakesNoForeignViewAlong() {
        const QString view = QStringLiteral("\"依赖会员的视图\"");
        // The view reads the member table, so it depends on a table that the restore has to
        // replace.
        QVERIFY(
            shared().execute(QStringLiteral("CREATE VIEW %1 AS SELECT \"会员编号\" FROM \"会员信息表\"").arg(view)).ok);
        QCOMPARE(restoreFrom(backupFile), (QStringList{kRestoreQuestion, QStringLiteral("恢复成功！")}));
        QCOMPARE(members(), QStringList{QStringLiteral("M001")});
        // An existing view would give a valid count, even of 0; an invalid value means the query
        // failed because the view is gone.
        QVERIFY(!shared().scalar(QStringLiteral("SELECT count(*) FROM %1").arg(view)).isValid());
    }

    // Opening the window closes the shared connection, and rejecting it must open it again. That
    // is checked while the window still exists, so it is reject and not the destructor that
    // reconnects.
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

// Provides the application object the dialogs need. The moc file is included below because the
// Q_OBJECT class is defined in this source and not in a header.
QTEST_MAIN(BackupTest)
#include "tst_db_backup.moc"
