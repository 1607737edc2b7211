#include "admin/DatabaseMaintenance.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <cstdio>

#include "platform/ColumnCatalogue.h"
#include "platform/ProgramFolder.h"
#include "services/TextFormat.h"

namespace lumetra {

namespace {
// Backup and restore of a large database may run long.
constexpr int kToolTimeoutMs = 30 * 60 * 1000;

MaintenanceResult failed(const QString& error) {
    return {false, error};
}

QString databaseName(const ConnectionTarget& target) {
    return target.database.isEmpty() ? mainDatabaseName() : target.database;
}

// A staged file beside its final place; removed again unless it was moved there.
class StagedFile {
public:
    explicit StagedFile(QString path) : m_path(std::move(path)) { QFile::remove(m_path); }
    ~StagedFile() {
        if (!m_moved) QFile::remove(m_path);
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
MaintenanceResult runPostgresTool(const QString& name, QStringList arguments, const ConnectionTarget& target,
                                  QByteArray* output = nullptr) {
    const QString program = postgresTool(name);
    if (program.isEmpty()) return failed(name + QStringLiteral(" not found"));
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
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(program, arguments);
    if (!process.waitForStarted()) return failed(process.errorString());
    if (!process.waitForFinished(kToolTimeoutMs)) {
        process.kill();
        process.waitForFinished();
        return failed(name + QStringLiteral(" timed out"));
    }
    if (output) *output = process.readAllStandardOutput();
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return failed(QString::fromUtf8(process.readAllStandardError()));
    return {true, {}};
}

// Every catalogue table of the main database, each with all its columns, in an intact file.
MaintenanceResult checkDatabaseFile(const QString& path) {
    Connection c;
    if (!c.openFile(path)) return failed(c.lastError());
    const QVariant integrity = c.scalar(QStringLiteral("PRAGMA integrity_check"));
    if (integrity.toString() != QStringLiteral("ok"))
        return failed(QStringLiteral("integrity check: ") + integrity.toString());
    // A cut-off file can still pass the check when its last page reads as zeros.
    const qint64 pages = c.scalar(QStringLiteral("PRAGMA page_count")).toLongLong();
    const qint64 pageSize = c.scalar(QStringLiteral("PRAGMA page_size")).toLongLong();
    if (pages * pageSize != QFileInfo(path).size()) return failed(QStringLiteral("file size differs from its pages"));
    for (const CatalogueTable& table : ColumnCatalogue::mainTables()) {
        Recordset rs;
        const QString name = QString::fromUtf8(table.name);
        if (!c.query(rs, QStringLiteral("SELECT name FROM pragma_table_info(?)"), {name})) return failed(c.lastError());
        QSet<QString> present;
        for (rs.moveFirst(); !rs.eof(); rs.moveNext()) present.insert(rs.text(QStringLiteral("name")));
        for (int i = 0; i < table.columnCount; ++i)
            if (!present.contains(QString::fromUtf8(table.columns[i].name)))
                return failed(QStringLiteral("missing %1.%2").arg(name, QString::fromUtf8(table.columns[i].name)));
    }
    return {true, {}};
}

// Every catalogue table of the main database among the tables of a pg_dump archive.
MaintenanceResult checkArchive(const ConnectionTarget& target, const QString& file) {
    QByteArray listing;
    const MaintenanceResult listed =
        runPostgresTool(QStringLiteral("pg_restore"), {QStringLiteral("--list"), file}, target, &listing);
    if (!listed) return listed;
    static const QRegularExpression tableLine(QStringLiteral("^\\d+; \\d+ \\d+ TABLE public (\\S+) "));
    QSet<QString> tables;
    for (const QString& line : QString::fromUtf8(listing).split(QLatin1Char('\n'))) {
        const QRegularExpressionMatch m = tableLine.match(line);
        if (m.hasMatch()) tables.insert(m.captured(1));
    }
    for (const CatalogueTable& table : ColumnCatalogue::mainTables())
        if (!tables.contains(QString::fromUtf8(table.name)))
            return failed(QStringLiteral("archive lacks %1").arg(QString::fromUtf8(table.name)));
    return {true, {}};
}
}  // namespace

QString BackupFileName(const QDateTime& now) {
    return QStringLiteral("dozadevar") + LongDateText(now) + QStringLiteral(".bak");
}

MaintenanceResult BackupMainDatabase(Connection& connection, const QString& folder, const QDateTime& now) {
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) return failed(QStringLiteral("no folder ") + folder);
    const QString target = QDir(folder).filePath(BackupFileName(now));
    if (QFileInfo::exists(target)) return failed(QStringLiteral("exists: ") + target);
    StagedFile staged(target + QStringLiteral(".part"));
    if (connection.engine() == Engine::Embedded) {
        const ExecResult r = connection.execute(QStringLiteral("VACUUM INTO ?"), {staged.path()});
        if (!r) return failed(r.error);
    } else {
        const ConnectionTarget& t = connection.target();
        const MaintenanceResult r =
            runPostgresTool(QStringLiteral("pg_dump"),
                            {QStringLiteral("--format=custom"), QStringLiteral("--file=") + staged.path(),
                             QStringLiteral("--dbname=") + databaseName(t)},
                            t);
        if (!r) return r;
    }
    // A backup holds every member's data: readable by its owner only.
    QFile::setPermissions(staged.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (!staged.moveTo(target, false)) return failed(QStringLiteral("cannot move to ") + target);
    return {true, {}};
}

MaintenanceResult RestoreMainDatabase(Connection& connection, const ConnectionTarget& target, const QString& chosen) {
    if (!QFileInfo(chosen).isFile()) return failed(QStringLiteral("no file ") + chosen);
    // Absolute, so a typed name can never read as an option of the client programs.
    const QString file = QFileInfo(chosen).absoluteFilePath();
    if (!target.isEmbedded()) {
        const MaintenanceResult checked = checkArchive(target, file);
        if (!checked) return checked;
        connection.close();
        // One transaction: a restore that fails half-way leaves the database as it was.
        return runPostgresTool(
            QStringLiteral("pg_restore"),
            {QStringLiteral("--clean"), QStringLiteral("--if-exists"), QStringLiteral("--single-transaction"),
             QStringLiteral("--exit-on-error"), QStringLiteral("--no-owner"), QStringLiteral("--no-privileges"),
             QStringLiteral("--dbname=") + databaseName(target), file},
            target);
    }
    const QString databaseFile = ProgramFolder::file(QStringLiteral("data/%1.db").arg(databaseName(target)));
    // The backup is copied beside the database, checked there and then moved over it in one step.
    StagedFile staged(databaseFile + QStringLiteral(".restore"));
    if (!QFile::copy(file, staged.path())) return failed(QStringLiteral("cannot copy ") + file);
    QFile::setPermissions(staged.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const MaintenanceResult checked = checkDatabaseFile(staged.path());
    if (!checked) return checked;
    connection.close();
    if (!staged.moveTo(databaseFile, true)) return failed(QStringLiteral("cannot replace ") + databaseFile);
    return {true, {}};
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
