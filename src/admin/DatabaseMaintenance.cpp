#include "admin/DatabaseMaintenance.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <functional>

#include "admin/BackupInspection.h"
#include "admin/RestoredRows.h"
#include "admin/ServerBackup.h"
#include "core/WriteUnit.h"
#include "platform/ColumnCatalogue.h"
#include "platform/DatabaseCreator.h"
#include "platform/EngineRefusal.h"
#include "platform/PrivateFile.h"
#include "platform/ProgramFolder.h"
#include "platform/SchemaVersion.h"
#include "platform/StagingFolder.h"
#include "services/TextFormat.h"

namespace lumetra {

using maintenance::BackupRows;
using maintenance::failed;
using maintenance::fillRestored;
using maintenance::privateCopy;
using maintenance::refusedRows;
using maintenance::requireLiveCatalogue;
using maintenance::requireWhole;
using maintenance::restoreStep;
using maintenance::RowLoader;

namespace {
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

// Switches an open embedded file to a rollback journal, so that it leaves no -wal/-shm beside it;
// false, with the mode it stays in, when it cannot.
bool leaveWriteAhead(Connection& c, QString& mode) {
    mode = c.scalar(QStringLiteral("PRAGMA journal_mode=DELETE")).toString();
    return mode.compare(QStringLiteral("delete"), Qt::CaseInsensitive) == 0;
}

std::function<void(const QString&)>& restoreStepHook() {
    static std::function<void(const QString&)> hook;
    return hook;
}

// Whether the database file at `path` is in write-ahead mode (its header's read and write versions).
bool isWriteAheadFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return false;
    const QByteArray header = f.read(20);
    return header.size() == 20 && header.startsWith("SQLite format 3") && (header[18] == 2 || header[19] == 2);
}

// A private copy of an embedded backup at `to`, whole: a file copied during a transaction comes
// with its hot -journal, which the first read of the copy rolls back; a file in write-ahead mode
// brings the rows still in its -wal, folded into the copy, which then keeps a rollback journal only.
MaintenanceResult copyBackupFile(const QString& from, const QString& to) {
    if (MaintenanceResult copied = privateCopy(from, to); !copied) return copied;
    const QString journal = from + QStringLiteral("-journal");
    if (QFileInfo::exists(journal)) {
        if (MaintenanceResult copied = privateCopy(journal, to + QStringLiteral("-journal")); !copied)
            return failed(copied.error,
                          QStringLiteral("备份文件旁有未完成事务的日志文件“%1”，该日志无法读取，不能恢复该备份。"
                                         "请在复制该备份的程序全部关闭后重新复制，或选择其他备份。")
                              .arg(QDir::toNativeSeparators(journal)));
        // The first read of the copy rolls the unfinished transaction back.
        Connection rolling;
        if (!rolling.openFile(to))
            return failed(QStringLiteral("hot journal not rolled back: ") + rolling.lastError(),
                          QStringLiteral("备份文件旁有未完成事务的日志文件“%1”，该事务无法撤销，不能恢复该备份。")
                              .arg(QDir::toNativeSeparators(journal)));
    }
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
// The objects of the embedded file `c` is open on that a backup leaves out: every object the
// file made from the creation script (attached as "backup") does not hold, and every column
// outside the catalogue.
QStringList objectsLeftOut(Connection& c) {
    QStringList out;
    Recordset rs;
    if (c.query(rs, QStringLiteral("SELECT type, name FROM main.sqlite_master m WHERE name NOT LIKE 'sqlite_%' AND "
                                   "NOT EXISTS (SELECT 1 FROM backup.sqlite_master b WHERE b.type = m.type AND "
                                   "b.name = m.name) ORDER BY rowid")))
        for (rs.moveFirst(); !rs.eof(); rs.moveNext()) {
            const QString type = rs.value(0).toString();
            const QString kind = type == QLatin1String("table")     ? QStringLiteral("数据表")
                                 : type == QLatin1String("view")    ? QStringLiteral("视图")
                                 : type == QLatin1String("trigger") ? QStringLiteral("触发器")
                                 : type == QLatin1String("index")   ? QStringLiteral("索引")
                                                                    : type;
            out << QStringLiteral("%1“%2”").arg(kind, rs.value(1).toString());
        }
    for (const CatalogueTable& table : ColumnCatalogue::mainTables()) {
        const QString name = QString::fromUtf8(table.name);
        if (!c.query(rs, QStringLiteral("SELECT name FROM pragma_table_info(?, 'main')"), {name})) continue;
        for (rs.moveFirst(); !rs.eof(); rs.moveNext())
            if (!ColumnCatalogue::hasColumn(name, rs.value(0).toString()))
                out << QStringLiteral("数据表“%1”的列“%2”").arg(name, rs.value(0).toString());
    }
    return out;
}

// The embedded backup: a file made from the creation script that receives the catalogue's rows
// of the file `c` is open on, read in one transaction; nothing else of it (the restore sets the
// identity counters from the rows). The objects left out are named in the result's reason.
MaintenanceResult writeEmbeddedBackup(Connection& c, const QString& path) {
    QFile::remove(path);
    QString error;
    if (!DatabaseCreator::createFile(path, ProgramFolder::file(QStringLiteral("sqldb.db")), &error))
        return failed(error, QStringLiteral("无法在备份目录中建立备份文件。"));
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const ExecResult attached = c.execute(QStringLiteral("ATTACH DATABASE ? AS backup"), {path});
    if (!attached) return failed(attached.error);
    MaintenanceResult result = [&]() -> MaintenanceResult {
        TransactionGuard transaction(c);
        if (!transaction.active()) return failed(c.lastError());
        // A key the database still waits for (older rows break it) is left out of the backup too,
        // so those rows go in; its restore waits for it the same way.
        for (const SchemaVersion::AddedKey& key : SchemaVersion::addedKeys())
            if (!SchemaVersion::hasKey(c, key))
                if (const ExecResult r =
                        c.execute(QStringLiteral("DROP INDEX IF EXISTS backup.%1").arg(SqlDialect::quote(key.index)));
                    !r)
                    return failed(r.error);
        for (const CatalogueTable& table : ColumnCatalogue::mainTables()) {
            const QString name = SqlDialect::quote(QString::fromUtf8(table.name));
            QStringList columns;
            for (int i = 0; i < table.columnCount; ++i)
                columns << SqlDialect::quote(QString::fromUtf8(table.columns[i].name));
            const QString list = columns.join(QStringLiteral(", "));
            for (const QString& sql :
                 {QStringLiteral("DELETE FROM backup.%1").arg(name),
                  QStringLiteral("INSERT INTO backup.%1 (%2) SELECT %2 FROM main.%1 ORDER BY rowid").arg(name, list)})
                if (const ExecResult r = c.execute(sql); !r) return failed(r.error);
        }
        MaintenanceResult done{true, {}, {}};
        if (const QStringList left = objectsLeftOut(c); !left.isEmpty())
            done.reason =
                QStringLiteral("以下对象不属于本系统的数据，未写入备份：%1。").arg(left.join(QStringLiteral("、")));
        if (!transaction.commit()) return failed(c.lastError());
        return done;
    }();
    // Still attached, the file would stay open and the next backup could not attach its own.
    const ExecResult detached = c.execute(QStringLiteral("DETACH DATABASE backup"));
    if (result && !detached) return failed(detached.error);
    return result;
}

// A backup just written passes the checks the restore makes before it replaces anything;
// otherwise it is not reported as written.
MaintenanceResult checkWrittenBackup(Engine engine, const QString& path) {
    if (engine == Engine::Embedded) {
        const BackupInspection inspection = InspectDatabaseFile(path);
        if (!inspection.ok) return failed(inspection.error, inspection.reason);
        QString error;
        QList<SchemaVersion::Step> steps;
        if (!SchemaVersion::loadSteps(SchemaVersion::stepsPath(), steps, &error)) return failed(error);
        return requireWhole(BackupRows{inspection.version, inspection.columns}, steps);
    }
    QList<ArchiveEntry> entries;
    QString error;
    if (!ReadArchiveEntries(path, entries, &error)) return failed(error, NotABackupReason());
    const ArchiveInspection inspection = InspectArchiveEntries(entries);
    if (!inspection.ok) return failed(inspection.error, inspection.reason);
    return {true, {}, {}};
}
}  // namespace

void maintenance::restoreStep(const QString& step) {
    if (restoreStepHook()) restoreStepHook()(step);
}

void setRestoreStepHook(std::function<void(const QString& step)> hook) {
    restoreStepHook() = std::move(hook);
}

QString MaintenanceMessage(const MaintenanceResult& result, const QString& success, const QString& failure) {
    if (result.ok) return result.reason.isEmpty() ? success : success + QLatin1Char('\n') + result.reason;
    // A lost connection is named as one, whatever step it cut off; a failure the program did not
    // explain in its own words carries the engine's.
    if (isConnectionLost(result.error) || result.reason.isEmpty()) return failureText(failure, result.error);
    return failure + QLatin1Char('\n') + result.reason;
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
    if (MaintenanceResult own = requireLiveCatalogue(connection); !own) return own;
    // Rows a tool left that no save writes would make a backup the restore refuses.
    if (MaintenanceResult rows = maintenance::checkRows(connection, maintenance::RowsChecked::live()); !rows)
        return rows;
    MaintenanceResult written = connection.engine() == Engine::Embedded
                                    ? writeEmbeddedBackup(connection, staged.path())
                                    : maintenance::dumpDatabase(connection.target(), staged.path());
    if (!written) return written;
    if (MaintenanceResult checked = checkWrittenBackup(connection.engine(), staged.path()); !checked) {
        checked.reason = QStringLiteral("写成的备份不能通过恢复前的检查，未保存该备份。") +
                         (checked.reason.isEmpty() ? QString() : QLatin1Char('\n') + checked.reason);
        return checked;
    }
    if (!staged.moveTo(target, false))
        return failed(QStringLiteral("cannot move to ") + target,
                      QStringLiteral("备份文件“%1”无法写入。").arg(QDir::toNativeSeparators(target)));
    return written;
}

MaintenanceResult RestoreMainDatabase(Connection& connection, const ConnectionTarget& target, const QString& chosen) {
    if (!QFileInfo(chosen).isFile())
        return failed(QStringLiteral("no file ") + chosen,
                      QStringLiteral("备份文件“%1”不存在，请重新选择。").arg(QDir::toNativeSeparators(chosen)));
    // Absolute, so a typed name can never read as an option of the client programs.
    const QString file = QFileInfo(chosen).absoluteFilePath();
    if (!target.isEmbedded()) {
        return maintenance::restoreArchive(connection, target, file);
    }
    const QString databaseFile = target.embeddedFile();
    {
        Connection live;
        if (live.openFile(databaseFile))
            if (MaintenanceResult own = requireLiveCatalogue(live); !own) return own;
    }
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
    const BackupRows rows{inspection.version, inspection.columns};
    if (MaintenanceResult whole = requireWhole(rows, steps); !whole) return whole;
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
        const RowLoader load = [&fresh](const QString& table, const QStringList& columns) -> MaintenanceResult {
            QStringList quoted;
            for (const QString& column : columns) quoted << SqlDialect::quote(column);
            const QString list = quoted.join(QStringLiteral(", "));
            const ExecResult r =
                fresh.execute(QStringLiteral("INSERT INTO main.%1 (%2) SELECT %2 FROM backup.%1 ORDER BY rowid")
                                  .arg(SqlDialect::quote(table), list));
            return r ? MaintenanceResult{true, {}, {}} : refusedRows(table, r.error);
        };
        if (MaintenanceResult filled = fillRestored(fresh, rows, load); !filled) return filled;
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
    // No connection has the old file open now (its hot journal, if any, was rolled back when it was
    // opened above); a journal left of it would be read into the new one.
    for (const char* suffix : {"-journal", "-wal", "-shm"}) {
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
    // In the order they are emptied, the members first.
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
    for (const QString& table : initialisedTables())
        if (!ColumnCatalogue::hasTable(table)) return {false, 0, QStringLiteral("unknown table ") + table};
    // Every member row at once, then every table: a save that holds a member's row ends before,
    // and one that begins later finds its member gone.
    int emptied = 0;
    return WriteUnit(connection)
        .allMembers()
        .tables(initialisedTables())
        .run([&](const WriteUnit::Held&) -> WriteResult {
            for (const QString& table : initialisedTables()) {
                const ExecResult r = connection.execute(QStringLiteral("DELETE FROM ") + SqlDialect::quote(table));
                if (!r) return r;
                emptied += r.rowsAffected;
            }
            return ExecResult{true, emptied, {}};
        });
}

}  // namespace lumetra
