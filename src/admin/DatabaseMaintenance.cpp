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
#include <cstdio>
#include <functional>

#include "platform/ColumnCatalogue.h"
#include "platform/PrivateFile.h"
#include "services/TextFormat.h"

namespace lumetra {

namespace {
// Backup and restore of a large database may run long.
constexpr int kToolTimeoutMs = 30 * 60 * 1000;
constexpr int kLockTimeoutMs = 5000;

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

const QString kNotABackup = QStringLiteral("所选文件不是本系统数据库的完整备份。");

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

// Every catalogue table of the main database, each with all its columns, in an intact file; the
// file is switched to a rollback journal, so that it leaves no -wal/-shm beside it.
MaintenanceResult checkDatabaseFile(const QString& path) {
    Connection c;
    if (!c.openFile(path)) return failed(c.lastError(), kNotABackup);
    const QVariant mode = c.scalar(QStringLiteral("PRAGMA journal_mode=DELETE"));
    if (mode.toString().compare(QStringLiteral("delete"), Qt::CaseInsensitive) != 0)
        return failed(QStringLiteral("journal mode stays ") + mode.toString(), kNotABackup);
    const QVariant integrity = c.scalar(QStringLiteral("PRAGMA integrity_check"));
    if (integrity.toString() != QStringLiteral("ok"))
        return failed(QStringLiteral("integrity check: ") + integrity.toString(), kNotABackup);
    // A cut-off file can still pass the check when its last page reads as zeros.
    const qint64 pages = c.scalar(QStringLiteral("PRAGMA page_count")).toLongLong();
    const qint64 pageSize = c.scalar(QStringLiteral("PRAGMA page_size")).toLongLong();
    if (pages * pageSize != QFileInfo(path).size())
        return failed(QStringLiteral("file size differs from its pages"), kNotABackup);
    for (const CatalogueTable& table : ColumnCatalogue::mainTables()) {
        Recordset rs;
        const QString name = QString::fromUtf8(table.name);
        if (!c.query(rs, QStringLiteral("SELECT name FROM pragma_table_info(?)"), {name}))
            return failed(c.lastError(), kNotABackup);
        QSet<QString> present;
        for (rs.moveFirst(); !rs.eof(); rs.moveNext()) present.insert(rs.text(QStringLiteral("name")));
        for (int i = 0; i < table.columnCount; ++i)
            if (!present.contains(QString::fromUtf8(table.columns[i].name)))
                return failed(QStringLiteral("missing %1.%2").arg(name, QString::fromUtf8(table.columns[i].name)),
                              kNotABackup);
    }
    return {true, {}, {}};
}

// The columns of each table an archive creates, from its schema as SQL
// ("CREATE TABLE public.name (" up to ");", one column a line, names quoted where needed).
QHash<QString, QSet<QString>> archiveColumns(const QString& schema) {
    static const QRegularExpression createLine(
        QStringLiteral("^CREATE TABLE public\\.(\"(?:[^\"]|\"\")+\"|\\S+) \\($"));
    static const QRegularExpression columnLine(QStringLiteral("^    (\"(?:[^\"]|\"\")+\"|[^\\s\"]+) "));
    const auto unquote = [](QString name) {
        if (name.startsWith(QLatin1Char('"')))
            name = name.mid(1, name.size() - 2).replace(QStringLiteral("\"\""), QStringLiteral("\""));
        return name;
    };
    QHash<QString, QSet<QString>> tables;
    QSet<QString>* current = nullptr;
    for (const QString& line : schema.split(QLatin1Char('\n'))) {
        if (current) {
            if (line.startsWith(QLatin1Char(')'))) {
                current = nullptr;
                continue;
            }
            const QRegularExpressionMatch m = columnLine.match(line);
            if (m.hasMatch() && !line.startsWith(QStringLiteral("    CONSTRAINT ")))
                current->insert(unquote(m.captured(1)));
            continue;
        }
        const QRegularExpressionMatch m = createLine.match(line);
        if (m.hasMatch()) current = &tables[unquote(m.captured(1))];
    }
    return tables;
}

// Every catalogue table of the main database, each with all its columns, in a pg_dump archive.
MaintenanceResult checkArchive(const ConnectionTarget& target, const QString& file) {
    QByteArray schema;
    MaintenanceResult listed =
        runPostgresTool(QStringLiteral("pg_restore"),
                        {QStringLiteral("--schema-only"), QStringLiteral("--file=-"), file}, target, &schema);
    if (!listed) {
        listed.reason = kNotABackup;
        return listed;
    }
    const QHash<QString, QSet<QString>> tables = archiveColumns(QString::fromUtf8(schema));
    for (const CatalogueTable& table : ColumnCatalogue::mainTables()) {
        const QString name = QString::fromUtf8(table.name);
        const auto found = tables.constFind(name);
        if (found == tables.cend()) return failed(QStringLiteral("archive lacks %1").arg(name), kNotABackup);
        for (int i = 0; i < table.columnCount; ++i)
            if (!found->contains(QString::fromUtf8(table.columns[i].name)))
                return failed(QStringLiteral("archive lacks %1.%2").arg(name, QString::fromUtf8(table.columns[i].name)),
                              kNotABackup);
    }
    return {true, {}, {}};
}
}  // namespace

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
        const ConnectionTarget& t = connection.target();
        const MaintenanceResult r =
            runPostgresTool(QStringLiteral("pg_dump"),
                            {QStringLiteral("--format=custom"), QStringLiteral("--file=") + staged.path(),
                             QStringLiteral("--dbname=") + t.databaseName()},
                            t);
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
        const MaintenanceResult checked = checkArchive(target, file);
        if (!checked) return checked;
        connection.close();
        const QString session = QStringLiteral("lumetra-restore-%1").arg(QCoreApplication::applicationPid());
        LockWait lockWait(target, session);
        // One transaction: a restore that fails half-way leaves the database as it was.
        MaintenanceResult restored = runPostgresTool(
            QStringLiteral("pg_restore"),
            {QStringLiteral("--clean"), QStringLiteral("--if-exists"), QStringLiteral("--single-transaction"),
             QStringLiteral("--exit-on-error"), QStringLiteral("--no-owner"), QStringLiteral("--no-privileges"),
             QStringLiteral("--dbname=") + target.databaseName(), file},
            target, nullptr, session, [&lockWait] { lockWait(); });
        // The operator learns only of the lock; pg_restore's own words stay in `error`.
        if (!restored)
            restored.reason =
                lockWait.cancelled() ? QStringLiteral("数据库正被其他工作站使用，请稍后再试。") : QString();
        return restored;
    }
    const QString databaseFile = target.embeddedFile();
    // The backup is copied beside the database, checked there and then moved over it in one step.
    StagedFile staged(databaseFile + QStringLiteral(".restore"));
    if (!QFile::copy(file, staged.path())) return failed(QStringLiteral("cannot copy ") + file);
    QFile::setPermissions(staged.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const MaintenanceResult checked = checkDatabaseFile(staged.path());
    if (!checked) return checked;
    connection.close();
    const QString busy =
        QStringLiteral("数据库文件正被其他连接或程序使用，请先关闭其他正在使用本系统的程序，再执行恢复。");
    // The current file leaves write-ahead mode first: that fails while another connection has it
    // open in that mode, and its -wal is folded in rather than lost.
    {
        Connection current;
        if (current.openFile(databaseFile)) {
            const QVariant mode = current.scalar(QStringLiteral("PRAGMA journal_mode=DELETE"));
            if (mode.toString().compare(QStringLiteral("delete"), Qt::CaseInsensitive) != 0)
                return failed(QStringLiteral("current file stays in journal mode ") + mode.toString(), busy);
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
    if (!staged.moveTo(databaseFile, true)) return failed(QStringLiteral("cannot replace ") + databaseFile);
    return {true, {}, {}};
}

const QStringList& initialisedTables() {
    static const QStringList tables = {
        QStringLiteral("帮扶记录表"),         QStringLiteral("被谈话记录表"),     QStringLiteral("会费预交信息表"),
        QStringLiteral("会员简历表"),         QStringLiteral("会员奖惩记录表"),   QStringLiteral("会员缴费记录表"),
        QStringLiteral("会员缴费项目表"),     QStringLiteral("会员考察记录表"),   QStringLiteral("会员考评记录表"),
        QStringLiteral("会员考评项目表"),     QStringLiteral("会员类别表"),       QStringLiteral("会员任职记录表"),
        QStringLiteral("会员身份选项表"),     QStringLiteral("会员慰问记录表"),   QStringLiteral("会员信息表"),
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
