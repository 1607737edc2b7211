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
using maintenance::requireWhole;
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
        const MaintenanceResult r = maintenance::dumpDatabase(connection.target(), staged.path());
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
        return maintenance::restoreArchive(connection, target, file);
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
