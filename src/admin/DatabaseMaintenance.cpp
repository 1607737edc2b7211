#include "admin/DatabaseMaintenance.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>

#include "admin/BackupInspection.h"
#include "platform/ColumnCatalogue.h"
#include "platform/DatabaseCreator.h"
#include "platform/PrivateFile.h"
#include "platform/ProgramFolder.h"
#include "platform/SchemaVersion.h"
#include "platform/StagingFolder.h"
#include "services/TextFormat.h"

namespace lumetra {

namespace {
// Backup and restore of a large database may run long.
constexpr int kToolTimeoutMs = 30 * 60 * 1000;
constexpr int kLockTimeoutMs = SchemaVersion::kLockWaitMs;

// Cancels the statement of the session named `applicationName` once it has waited for another
// session's lock for kLockTimeoutMs. (pg_restore sets lock_timeout to 0 itself, so the setting
// cannot be passed to it.)
class LockWait {
public:
    LockWait(const ConnectionTarget& target, QString applicationName) : m_name(std::move(applicationName)) {
        ConnectionTarget maintenance = target;
        maintenance.database = QStringLiteral("postgres");
        m_monitor.open(maintenance, false);
    }
    void operator()() {
        const QVariant pid = m_monitor.scalar(
            QStringLiteral("SELECT pid FROM pg_stat_activity WHERE application_name = ? AND wait_event_type = 'Lock'"),
            {m_name});
        if (!pid.isValid()) {
            m_waiting.invalidate();
            return;
        }
        if (!m_waiting.isValid()) m_waiting.start();
        if (m_waiting.elapsed() < kLockTimeoutMs) return;
        if (m_monitor.scalar(QStringLiteral("SELECT pg_cancel_backend(?)"), {pid}).toBool()) m_cancelled = true;
    }
    bool cancelled() const { return m_cancelled; }

private:
    QString m_name;
    Connection m_monitor;
    QElapsedTimer m_waiting;
    bool m_cancelled = false;
};

MaintenanceResult failed(const QString& error, const QString& reason = {}) {
    return {false, error, reason};
}

// A staged file beside its final place; removed again unless it was moved there.
class StagedFile {
public:
    explicit StagedFile(QString path) : m_path(std::move(path)) { QFile::remove(m_path); }
    ~StagedFile() {
        if (m_moved) return;
        // With the journals an engine may have left beside a staged database.
        for (const char* suffix : {"", "-journal", "-wal", "-shm"}) QFile::remove(m_path + QLatin1String(suffix));
    }
    const QString& path() const { return m_path; }
    // Moves the staged file to `target`; with `replace` an existing target is replaced in one step.
    bool moveTo(const QString& target, bool replace) {
        if (replace)
            m_moved = std::rename(QFile::encodeName(m_path).constData(), QFile::encodeName(target).constData()) == 0;
        else
            m_moved = QFile::rename(m_path, target);  // refuses an existing target
        return m_moved;
    }

private:
    QString m_path;
    bool m_moved = false;
};

QString postgresTool(const QString& name) {
    const QString onPath = QStandardPaths::findExecutable(name);
    if (!onPath.isEmpty()) return onPath;
    return QStandardPaths::findExecutable(name, {QStringLiteral("/usr/lib/postgresql/15/bin")});
}

// Runs a PostgreSQL client program on the target's server: arguments as a list, no shell,
// the password only in the environment.
// `watch`, when given, is called about twice a second while the program runs.
MaintenanceResult runPostgresTool(const QString& name, QStringList arguments, const ConnectionTarget& target,
                                  QByteArray* output = nullptr, const QString& applicationName = {},
                                  const std::function<void()>& watch = {}) {
    const QString program = postgresTool(name);
    if (program.isEmpty())
        return failed(name + QStringLiteral(" not found"), QStringLiteral("找不到数据库程序 %1。").arg(name));
    QString host = target.server.trimmed();
    QString port = QStringLiteral("5432");
    const int colon = host.lastIndexOf(QLatin1Char(':'));
    if (colon > 0) {
        port = host.mid(colon + 1);
        host = host.left(colon);
    }
    arguments << QStringLiteral("--host=") + host << QStringLiteral("--port=") + port
              << QStringLiteral("--no-password");
    if (!target.user.isEmpty()) arguments << QStringLiteral("--username=") + target.user;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!target.password.isEmpty()) env.insert(QStringLiteral("PGPASSWORD"), target.password);
    env.insert(QStringLiteral("PGCONNECT_TIMEOUT"), QStringLiteral("5"));
    if (!applicationName.isEmpty()) env.insert(QStringLiteral("PGAPPNAME"), applicationName);
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(program, arguments);
    if (!process.waitForStarted())
        return failed(process.errorString(), QStringLiteral("数据库程序 %1 无法启动。").arg(name));
    QElapsedTimer running;
    running.start();
    bool finished = false;
    while (!finished && running.elapsed() < kToolTimeoutMs) {
        finished = process.waitForFinished(500) || process.state() == QProcess::NotRunning;
        if (!finished && watch) watch();
    }
    if (!finished) {
        process.kill();
        process.waitForFinished();
        return failed(name + QStringLiteral(" timed out"), QStringLiteral("数据库程序 %1 运行超时。").arg(name));
    }
    if (output) *output = process.readAllStandardOutput();
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        const QString said = QString::fromUtf8(process.readAllStandardError()).trimmed();
        return failed(said, QStringLiteral("数据库程序 %1 报告：%2").arg(name, said));
    }
    return {true, {}, {}};
}

// The whole database of `target` into a pg_dump archive (custom format) at `file`.
MaintenanceResult dumpDatabase(const ConnectionTarget& target, const QString& file) {
    return runPostgresTool(QStringLiteral("pg_dump"),
                           {QStringLiteral("--format=custom"), QStringLiteral("--file=") + file,
                            QStringLiteral("--dbname=") + target.databaseName()},
                           target);
}

// Runs pg_restore on `arguments` (the archive last) without a database, into `output`.
MaintenanceResult readArchive(const ConnectionTarget& target, const QStringList& arguments, QByteArray& output) {
    MaintenanceResult r = runPostgresTool(QStringLiteral("pg_restore"), arguments, target, &output);
    if (!r) r.reason = NotABackupReason();
    return r;
}

// The lines of `pg_restore --list` by entry id.
QHash<int, QByteArray> listedEntries(const QByteArray& listing) {
    QHash<int, QByteArray> lines;
    static const QRegularExpression entry(QStringLiteral("^(\\d+); "));
    for (const QByteArray& line : listing.split('\n')) {
        const QRegularExpressionMatch m = entry.match(QString::fromUtf8(line));
        if (m.hasMatch()) lines.insert(m.captured(1).toInt(), line);
    }
    return lines;
}

// The version recorded in an archive's rows of the version table (entry `id`); 0 when unreadable.
int archivedVersion(const ConnectionTarget& target, const QString& listFile, const QString& archive) {
    QByteArray rows;
    if (!readArchive(target,
                     {QStringLiteral("--data-only"), QStringLiteral("--use-list=") + listFile,
                      QStringLiteral("--file=-"), archive},
                     rows))
        return 0;
    bool inData = false;
    int version = 0;
    int count = 0;
    for (const QByteArray& line : rows.split('\n')) {
        if (line.startsWith("COPY ")) {
            inData = true;
        } else if (inData && line == "\\.") {
            inData = false;
        } else if (inData) {
            bool ok = false;
            version = line.toInt(&ok);
            if (!ok) return 0;
            ++count;
        }
    }
    return count == 1 ? version : 0;
}

MaintenanceResult upgradeFailed(const SchemaVersion::UpgradeResult& r) {
    return failed(QStringLiteral("upgrade: ") + r.error + QStringLiteral(" in ") + r.failedStatement,
                  SchemaVersion::failureText(r));
}

// The keys a step adds that older rows may break (see SchemaVersion::addedKeys), on a database
// just filled from a backup of `version`, inside the caller's transaction: each is added when no
// row breaks it; one broken by rows of a version before its step stays pending, as an upgrade
// leaves it; one broken in a backup that already had the rule is no backup this program wrote.
MaintenanceResult restoreKeys(Connection& c, int version) {
    for (const SchemaVersion::AddedKey& key : SchemaVersion::addedKeys()) {
        QList<QStringList> groups;
        if (!SchemaVersion::duplicatesOf(c, key, groups)) return failed(c.lastError());
        if (!groups.isEmpty() && version < key.version) continue;
        if (!groups.isEmpty()) {
            QStringList columns;
            for (const QString& column : key.columns) columns << QStringLiteral("“%1”").arg(column);
            return failed(QStringLiteral("%1 broken").arg(key.index),
                          QStringLiteral("备份文件中数据表“%1”有多行的列%2同为“%3”，违反本系统的规则，不能恢复该备份。")
                              .arg(key.table, columns.join(QString()), groups.first().join(QStringLiteral("”“"))));
        }
        QStringList columns;
        for (const QString& column : key.columns) columns << SqlDialect::quote(column);
        const ExecResult added = c.execute(
            QStringLiteral("CREATE UNIQUE INDEX IF NOT EXISTS %1 ON %2 (%3)")
                .arg(SqlDialect::quote(key.index), SqlDialect::quote(key.table), columns.join(QStringLiteral(", "))));
        if (!added) return failed(added.error);
    }
    return {true, {}, {}};
}

// Upgrades a database just restored from a backup of `version` that held `tables`: the tables of
// later versions are made anew, empty, by the steps.
MaintenanceResult upgradeRestored(const ConnectionTarget& target, const QSet<QString>& tables, int version,
                                  const QList<SchemaVersion::Step>& steps) {
    Connection upgrading;
    if (!upgrading.open(target)) return upgradeFailed({false, 0, {}, upgrading.lastError()});
    TransactionGuard transaction(upgrading);
    if (!transaction.active()) return upgradeFailed({false, 0, {}, upgrading.lastError()});
    for (const CatalogueTable& table : ColumnCatalogue::mainTables()) {
        const QString name = QString::fromUtf8(table.name);
        if (tables.contains(name)) continue;
        const ExecResult dropped = upgrading.execute(QStringLiteral("DROP TABLE IF EXISTS ") + SqlDialect::quote(name));
        if (!dropped) return upgradeFailed({false, 0, {}, dropped.error});
    }
    const SchemaVersion::UpgradeResult upgraded = SchemaVersion::runSteps(upgrading, version, steps);
    if (!upgraded) return upgradeFailed(upgraded);
    if (MaintenanceResult keys = restoreKeys(upgrading, version); !keys) return keys;
    if (!transaction.commit()) return upgradeFailed({false, 0, {}, upgrading.lastError()});
    return {true, {}, {}};
}

// Switches an open embedded file to a rollback journal, so that it leaves no -wal/-shm beside it;
// false, with the mode it stays in, when it cannot.
bool leaveWriteAhead(Connection& c, QString& mode) {
    mode = c.scalar(QStringLiteral("PRAGMA journal_mode=DELETE")).toString();
    return mode.compare(QStringLiteral("delete"), Qt::CaseInsensitive) == 0;
}

// A copy of `from` at `to`, readable and writable by its owner only.
MaintenanceResult privateCopy(const QString& from, const QString& to) {
    if (!CreateOwnerOnlyFile(to)) return failed(QStringLiteral("cannot create ") + to);
    QFile::remove(to);
    if (!QFile::copy(from, to)) return failed(QStringLiteral("cannot copy ") + from);
    if (!QFile::setPermissions(to, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return failed(QStringLiteral("cannot restrict ") + to);
    return {true, {}, {}};
}

std::function<void(const QString&)>& restoreStepHook() {
    static std::function<void(const QString&)> hook;
    return hook;
}
void restoreStep(const QString& step) {
    if (restoreStepHook()) restoreStepHook()(step);
}

// Whether the database file at `path` is in write-ahead mode (its header's read and write versions).
bool isWriteAheadFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return false;
    const QByteArray header = f.read(20);
    return header.size() == 20 && header.startsWith("SQLite format 3") && (header[18] == 2 || header[19] == 2);
}

// A private copy of an embedded backup at `to`, whole: a file in write-ahead mode brings the rows
// still in its -wal, folded into the copy, which then keeps a rollback journal only.
MaintenanceResult copyBackupFile(const QString& from, const QString& to) {
    if (MaintenanceResult copied = privateCopy(from, to); !copied) return copied;
    if (!isWriteAheadFile(to)) return {true, {}, {}};
    const QString log = from + QStringLiteral("-wal");
    if (QFileInfo::exists(log)) {
        if (MaintenanceResult copied = privateCopy(log, to + QStringLiteral("-wal")); !copied)
            return failed(copied.error,
                          QStringLiteral("备份文件处于预写日志模式，其日志文件“%1”无法读取，不能恢复该备份。")
                              .arg(QDir::toNativeSeparators(log)));
    }
    Connection folding;
    QString mode;
    if (!folding.openFile(to) || !leaveWriteAhead(folding, mode))
        return failed(QStringLiteral("write-ahead log not folded in: ") + folding.lastError() + mode,
                      QStringLiteral("备份文件处于预写日志模式，其日志文件“%1”无法并入，不能恢复该备份。")
                          .arg(QDir::toNativeSeparators(log)));
    return {true, {}, {}};
}

// A restore of a pg_dump archive: only the entries of the system's own tables are restored, after
// every statement they hold has been checked, from a private copy that cannot change meanwhile;
// then tables the backup's version lacked are dropped and the database upgraded. When the upgrade
// fails, the database the restore replaced is put back.
MaintenanceResult restoreArchive(Connection& connection, const ConnectionTarget& target, const QString& chosen) {
    QTemporaryDir work;
    if (!work.isValid()) return failed(QStringLiteral("no temporary folder"));
    const QString archive = work.filePath(QStringLiteral("backup.dump"));
    if (MaintenanceResult copied = privateCopy(chosen, archive); !copied) return copied;

    QList<ArchiveEntry> entries;
    QString error;
    if (!ReadArchiveEntries(archive, entries, &error)) return failed(error, NotABackupReason());
    QByteArray listing;
    if (MaintenanceResult r = readArchive(target, {QStringLiteral("--list"), archive}, listing); !r) return r;
    const QHash<int, QByteArray> lines = listedEntries(listing);
    // pg_restore must see the same entries as were checked here; it lists all but the settings
    // it reads for itself and the database's own entries, used only when it creates the database.
    QSet<int> read;
    static const QStringList unlisted = {QStringLiteral("ENCODING"), QStringLiteral("STDSTRINGS"),
                                         QStringLiteral("SEARCHPATH"), QStringLiteral("DATABASE"),
                                         QStringLiteral("DATABASE PROPERTIES")};
    for (const ArchiveEntry& e : entries)
        if (!lines.contains(e.id) && !unlisted.contains(e.desc))
            return failed(QStringLiteral("entry %1 is not listed").arg(e.id), NotABackupReason());
        else
            read.insert(e.id);
    for (auto it = lines.keyBegin(); it != lines.keyEnd(); ++it)
        if (!read.contains(*it)) return failed(QStringLiteral("entry %1 was not read").arg(*it), NotABackupReason());
    ArchiveInspection inspection = InspectArchiveEntries(entries);
    if (!inspection.ok) return failed(inspection.error, inspection.reason);
    const auto writeList = [&](const QString& path, const QList<int>& ids) {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
        for (const int id : ids)
            if (f.write(lines.value(id) + '\n') < 0) return false;
        return f.flush();
    };
    int version = inspection.version;
    if (inspection.versionDataId > 0) {
        const QString versionList = work.filePath(QStringLiteral("version.list"));
        if (!writeList(versionList, {inspection.versionDataId})) return failed(QStringLiteral("cannot write list"));
        version = archivedVersion(target, versionList, archive);
        if (version <= 0) return failed(QStringLiteral("unreadable version rows"), NotABackupReason());
        if (version > SchemaVersion::kCurrent)
            return failed(QStringLiteral("backup of version %1").arg(version), SchemaVersion::newerText(version, true));
    }
    QList<SchemaVersion::Step> steps;
    if (!SchemaVersion::loadSteps(SchemaVersion::stepsPath(), steps, &error)) return failed(error);
    // Every table and column a database of the backup's version holds.
    const QStringList later = SchemaVersion::tablesMadeAfter(steps, version);
    for (const CatalogueTable& table : ColumnCatalogue::mainTables()) {
        const QString name = QString::fromUtf8(table.name);
        if (name == SchemaVersion::table() || later.contains(name)) continue;
        for (int i = 0; i < table.columnCount; ++i)
            if (!inspection.columns.value(name).contains(QString::fromUtf8(table.columns[i].name)))
                return failed(QStringLiteral("archive lacks %1.%2").arg(name, QString::fromUtf8(table.columns[i].name)),
                              NotABackupReason());
    }
    const QString useList = work.filePath(QStringLiteral("restore.list"));
    if (!writeList(useList, inspection.restoredIds)) return failed(QStringLiteral("cannot write list"));

    // A backup of an older version is upgraded once it is in place; should that fail, the
    // database it replaced is put back from a copy made here.
    const bool upgrade = inspection.versionDataId <= 0 || version != SchemaVersion::kCurrent;
    const QString before = work.filePath(QStringLiteral("before.dump"));
    if (upgrade) {
        if (MaintenanceResult saved = dumpDatabase(target, before); !saved) return saved;
    }
    connection.close();
    const QString session = QStringLiteral("lumetra-restore-%1").arg(QCoreApplication::applicationPid());
    LockWait lockWait(target, session);
    // One transaction: a restore that fails half-way leaves the database as it was.
    const auto pgRestore = [&](const QStringList& what) {
        MaintenanceResult r =
            runPostgresTool(QStringLiteral("pg_restore"),
                            QStringList{QStringLiteral("--clean"), QStringLiteral("--if-exists"),
                                        QStringLiteral("--single-transaction"), QStringLiteral("--exit-on-error"),
                                        QStringLiteral("--no-owner"), QStringLiteral("--no-privileges"),
                                        QStringLiteral("--dbname=") + target.databaseName()} +
                                what,
                            target, nullptr, session, [&lockWait] { lockWait(); });
        // The operator learns only of the lock; pg_restore's own words stay in `error`.
        if (!r) r.reason = lockWait.cancelled() ? SchemaVersion::busyText() : QString();
        return r;
    };
    const MaintenanceResult restored = pgRestore({QStringLiteral("--use-list=") + useList, archive});
    if (!restored || !upgrade) return restored;
    const MaintenanceResult upgraded = upgradeRestored(target, inspection.tables, version, steps);
    if (upgraded) return restored;
    const MaintenanceResult undone = pgRestore({before});
    if (!undone)
        return failed(upgraded.error + QStringLiteral("; putting back: ") + undone.error,
                      QStringLiteral("数据库升级失败，恢复前的数据库也未能放回，请选择另一个备份再次恢复。"));
    return upgraded;
}
}  // namespace

void setRestoreStepHook(std::function<void(const QString& step)> hook) {
    restoreStepHook() = std::move(hook);
}

QString MaintenanceMessage(const MaintenanceResult& result, const QString& success, const QString& failure) {
    if (result.ok) return success;
    return result.reason.isEmpty() ? failure : failure + QLatin1Char('\n') + result.reason;
}

QString BackupFileName(const QDateTime& now) {
    return QStringLiteral("dozadevar") + LongDateText(now) + QStringLiteral(".bak");
}

MaintenanceResult BackupMainDatabase(Connection& connection, const QString& folder, const QDateTime& now) {
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return failed(QStringLiteral("no folder ") + folder,
                      QStringLiteral("备份目录“%1”不存在，请重新选择。").arg(QDir::toNativeSeparators(folder)));
    const QString target = QDir(folder).filePath(BackupFileName(now));
    if (QFileInfo::exists(target))
        return failed(QStringLiteral("exists: ") + target,
                      QStringLiteral("备份文件“%1”已存在。").arg(QDir::toNativeSeparators(target)));
    StagedFile staged(target + QStringLiteral(".part"));
    // A backup holds every member's data: readable by its owner only, from its first byte.
    if (!CreateOwnerOnlyFile(staged.path()))
        return failed(
            QStringLiteral("cannot create ") + staged.path(),
            QStringLiteral("无法在备份目录“%1”中写入文件，请检查写入权限。").arg(QDir::toNativeSeparators(folder)));
    if (connection.engine() == Engine::Embedded) {
        // VACUUM INTO takes an empty file.
        const ExecResult r = connection.execute(QStringLiteral("VACUUM INTO ?"), {staged.path()});
        if (!r) return failed(r.error, QStringLiteral("写入备份文件时出错：") + r.error);
    } else {
        const MaintenanceResult r = dumpDatabase(connection.target(), staged.path());
        if (!r) return r;
    }
    if (!staged.moveTo(target, false))
        return failed(QStringLiteral("cannot move to ") + target,
                      QStringLiteral("备份文件“%1”无法写入。").arg(QDir::toNativeSeparators(target)));
    return {true, {}, {}};
}

MaintenanceResult RestoreMainDatabase(Connection& connection, const ConnectionTarget& target, const QString& chosen) {
    if (!QFileInfo(chosen).isFile()) return failed(QStringLiteral("no file ") + chosen);
    // Absolute, so a typed name can never read as an option of the client programs.
    const QString file = QFileInfo(chosen).absoluteFilePath();
    if (!target.isEmbedded()) {
        return restoreArchive(connection, target, file);
    }
    const QString databaseFile = target.embeddedFile();
    // Everything is staged in a folder of this run beside the database and checked there, so
    // nothing a killed earlier run left can enter it: the backup's copy is upgraded, and its rows
    // of the catalogue tables go into a database made from the creation script, which then
    // replaces the current file in one step.
    StagingFolder::removeLeftovers(databaseFile);
    StagingFolder staging(databaseFile);
    if (!staging.isValid()) return failed(QStringLiteral("cannot stage beside ") + databaseFile);
    const QString backup = staging.filePath(QStringLiteral("backup.db"));
    if (MaintenanceResult copied = copyBackupFile(file, backup); !copied) return copied;
    restoreStep(QStringLiteral("copied"));
    const BackupInspection inspection = InspectDatabaseFile(backup);
    if (!inspection.ok) return failed(inspection.error, inspection.reason);
    QString error;
    QList<SchemaVersion::Step> steps;
    if (!SchemaVersion::loadSteps(SchemaVersion::stepsPath(), steps, &error)) return failed(error);
    {
        Connection upgrading;
        if (!upgrading.openFile(backup)) return failed(upgrading.lastError(), NotABackupReason());
        TransactionGuard transaction(upgrading);
        if (!transaction.active()) return failed(upgrading.lastError(), NotABackupReason());
        const SchemaVersion::UpgradeResult upgraded = SchemaVersion::runSteps(upgrading, inspection.version, steps);
        if (!upgraded) return upgradeFailed(upgraded);
        restoreStep(QStringLiteral("upgrading"));
        if (!transaction.commit()) return failed(upgrading.lastError());
    }
    const QString staged = staging.filePath(QStringLiteral("restore.db"));
    if (!DatabaseCreator::createFile(staged, ProgramFolder::file(QStringLiteral("sqldb.db")), &error))
        return failed(error);
    {
        Connection fresh;
        if (!fresh.openFile(staged)) return failed(fresh.lastError());
        const ExecResult attached = fresh.execute(QStringLiteral("ATTACH DATABASE ? AS backup"), {backup});
        if (!attached) return failed(attached.error);
        TransactionGuard transaction(fresh);
        if (!transaction.active()) return failed(fresh.lastError());
        for (const SchemaVersion::AddedKey& key : SchemaVersion::addedKeys()) {
            const ExecResult dropped =
                fresh.execute(QStringLiteral("DROP INDEX IF EXISTS main.%1").arg(SqlDialect::quote(key.index)));
            if (!dropped) return failed(dropped.error);
        }
        for (const CatalogueTable& table : ColumnCatalogue::mainTables()) {
            const QString name = SqlDialect::quote(QString::fromUtf8(table.name));
            QStringList columns;
            for (int i = 0; i < table.columnCount; ++i)
                columns << SqlDialect::quote(QString::fromUtf8(table.columns[i].name));
            const QString list = columns.join(QStringLiteral(", "));
            for (const QString& sql :
                 {QStringLiteral("DELETE FROM main.%1").arg(name),
                  QStringLiteral("INSERT INTO main.%1 (%2) SELECT %2 FROM backup.%1").arg(name, list)}) {
                const ExecResult r = fresh.execute(sql);
                if (!r) return failed(r.error, NotABackupReason());
            }
        }
        // Identity counters go on from where the backup's stood.
        const ExecResult counters = fresh.execute(QStringLiteral(
            "UPDATE main.sqlite_sequence SET seq = max(seq, (SELECT b.seq FROM backup.sqlite_sequence b "
            "WHERE b.name = main.sqlite_sequence.name)) WHERE name IN (SELECT name FROM backup.sqlite_sequence)"));
        if (!counters) return failed(counters.error, NotABackupReason());
        if (MaintenanceResult keys = restoreKeys(fresh, inspection.version); !keys) return keys;
        restoreStep(QStringLiteral("filling"));
        if (!transaction.commit()) return failed(fresh.lastError());
        fresh.execute(QStringLiteral("DETACH DATABASE backup"));
    }
    connection.close();
    const QString busy =
        QStringLiteral("数据库文件正被其他连接或程序使用，请先关闭其他正在使用本系统的程序，再执行恢复。");
    // The current file leaves write-ahead mode first: that fails while another connection has it
    // open in that mode, and its -wal is folded in rather than lost.
    {
        Connection current;
        if (current.openFile(databaseFile)) {
            if (QString mode; !leaveWriteAhead(current, mode))
                return failed(QStringLiteral("current file stays in journal mode ") + mode, busy);
        }
    }
    FileClaim sole;
    if (QFileInfo::exists(databaseFile) && !sole.claim(databaseFile, true))
        return failed(QStringLiteral("database file in use: ") + databaseFile, busy);
    // No connection has the old file open now; a journal left of it would be read into the new one.
    for (const char* suffix : {"-wal", "-shm"}) {
        const QString left = databaseFile + QLatin1String(suffix);
        if (QFileInfo::exists(left) && !QFile::remove(left))
            return failed(QStringLiteral("cannot remove ") + left, busy);
    }
    restoreStep(QStringLiteral("replacing"));
    if (std::rename(QFile::encodeName(staged).constData(), QFile::encodeName(databaseFile).constData()) != 0)
        return failed(QStringLiteral("cannot replace ") + databaseFile);
    restoreStep(QStringLiteral("replaced"));
    return {true, {}, {}};
}

const QStringList& initialisedTables() {
    // The members first: a save for a member holds the member's row before its own table, so
    // one that began earlier ends before the initialisation goes on, and one that begins later
    // finds its member gone (neither leaves a row behind, nor waits in a circle).
    static const QStringList tables = {
        QStringLiteral("会员信息表"),         QStringLiteral("帮扶记录表"),       QStringLiteral("被谈话记录表"),
        QStringLiteral("会费预交信息表"),     QStringLiteral("会员简历表"),       QStringLiteral("会员奖惩记录表"),
        QStringLiteral("会员缴费记录表"),     QStringLiteral("会员缴费项目表"),   QStringLiteral("会员考察记录表"),
        QStringLiteral("会员考评记录表"),     QStringLiteral("会员考评项目表"),   QStringLiteral("会员类别表"),
        QStringLiteral("会员任职记录表"),     QStringLiteral("会员身份选项表"),   QStringLiteral("会员慰问记录表"),
        QStringLiteral("会员政审对象信息表"), QStringLiteral("会员转出记录表"),   QStringLiteral("家庭成员表"),
        QStringLiteral("考察类别表"),         QStringLiteral("考勤记录表"),       QStringLiteral("培训记录表"),
        QStringLiteral("收费登记表"),         QStringLiteral("收费明细表"),       QStringLiteral("违纪记录表"),
        QStringLiteral("组织机构信息表"),     QStringLiteral("已删除会员编号表"),
    };
    return tables;
}

ExecResult EmptySystemTables(Connection& connection) {
    ExecResult result;
    TransactionGuard transaction(connection);
    if (!transaction.active()) {
        result.error = connection.lastError();
        return result;
    }
    for (const QString& table : initialisedTables()) {
        if (!ColumnCatalogue::hasTable(table)) {
            result.error = QStringLiteral("unknown table ") + table;
            return result;
        }
        const ExecResult r = connection.execute(QStringLiteral("DELETE FROM ") + SqlDialect::quote(table));
        if (!r) return r;
        result.rowsAffected += r.rowsAffected;
    }
    result.ok = transaction.commit();
    if (!result.ok) result.error = connection.lastError();
    return result;
}

}  // namespace lumetra
