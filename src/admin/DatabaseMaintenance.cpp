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
#include "core/MemberScope.h"
#include "platform/ColumnCatalogue.h"
#include "platform/DatabaseCreator.h"
#include "platform/EngineRefusal.h"
#include "platform/PrivateFile.h"
#include "platform/ProgramFolder.h"
#include "platform/SchemaVersion.h"
#include "platform/StagingFolder.h"
#include "services/TextFormat.h"

namespace lumetra {

namespace {
// Backup and restore of a large database may run long.
constexpr int kToolTimeoutMs = 30 * 60 * 1000;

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
        const ExecResult added = SchemaVersion::addKey(c, key);
        if (!added) return failed(added.error);
    }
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

// What a backup gives: its version and, for each catalogue table it holds, its columns.
struct BackupRows {
    int version = 0;
    QHash<QString, QSet<QString>> columns;
};

// A backup holds every table and column a database of its version holds: only tables a later
// step makes may be missing, or lack columns.
MaintenanceResult requireWhole(const BackupRows& backup, const QList<SchemaVersion::Step>& steps) {
    const QStringList later = SchemaVersion::tablesMadeAfter(steps, backup.version);
    for (const CatalogueTable& table : ColumnCatalogue::mainTables()) {
        const QString name = QString::fromUtf8(table.name);
        if (name == SchemaVersion::table() || later.contains(name)) continue;
        for (int i = 0; i < table.columnCount; ++i)
            if (!backup.columns.value(name).contains(QString::fromUtf8(table.columns[i].name)))
                return failed(QStringLiteral("backup lacks %1.%2").arg(name, QString::fromUtf8(table.columns[i].name)),
                              NotABackupReason());
    }
    return {true, {}, {}};
}

// The column that names a row of `table` to the operator: its first, or the one after an
// identity column.
QString rowKeyColumn(const CatalogueTable& table) {
    const CatalogueColumn& first = table.columns[0];
    const bool identity =
        first.kind == FieldKind::Integer && QString::fromUtf8(first.name).endsWith(u"ID") && table.columnCount > 1;
    return QString::fromUtf8(table.columns[identity ? 1 : 0].name);
}

// Every value of the restored rows is one a save could write: money within its bounds, finite
// numbers, and on the embedded file (which stores any value in any column) values of the
// column's kind and dates in the stored form. The first that is not refuses the restore, named.
MaintenanceResult checkValues(Connection& c) {
    const bool embedded = c.engine() == Engine::Embedded;
    for (const CatalogueTable& table : ColumnCatalogue::mainTables()) {
        const QString name = QString::fromUtf8(table.name);
        const QString key = rowKeyColumn(table);
        for (int i = 0; i < table.columnCount; ++i) {
            const QString column = QString::fromUtf8(table.columns[i].name);
            const QString q = SqlDialect::quote(column);
            QList<std::pair<QString, QString>> rules;  // condition a wrong value meets, what it is not
            const FieldKind kind = table.columns[i].kind;
            if (ColumnCatalogue::isMoneyColumn(name, column))
                rules.append({QStringLiteral("%1 IS NOT NULL AND NOT (%1 >= 0 AND %1 <= 999999999.99)").arg(q),
                              QStringLiteral("超出金额 0 至 999,999,999.99 的范围")});
            if (kind == FieldKind::Real || kind == FieldKind::Currency)
                rules.append(
                    {embedded ? QStringLiteral("%1 IN (9e999, -9e999)").arg(q)
                              : QStringLiteral("%1 IN ('NaN'::float8, 'Infinity'::float8, '-Infinity'::float8)").arg(q),
                     QStringLiteral("不是有限的数")});
            if (embedded) {
                QString types = QStringLiteral("'text'");
                QString what = QStringLiteral("不是文字");
                if (kind == FieldKind::Integer) {
                    types = QStringLiteral("'integer'");
                    what = QStringLiteral("不是整数");
                } else if (kind == FieldKind::Real || kind == FieldKind::Currency) {
                    types = QStringLiteral("'real', 'integer'");
                    what = QStringLiteral("不是数");
                } else if (kind == FieldKind::Bytes) {
                    types = QStringLiteral("'blob'");
                    what = QStringLiteral("不是图片或文件的数据");
                }
                rules.append({QStringLiteral("typeof(%1) NOT IN (%2, 'null')").arg(q, types), what});
                if (kind == FieldKind::DateTime)
                    rules.append({QStringLiteral("%1 IS NOT NULL AND datetime(%1) IS NOT %1").arg(q),
                                  QStringLiteral("不是可读的日期")});
            }
            for (const auto& [condition, what] : rules) {
                Recordset rs;
                if (!c.query(rs, QStringLiteral("SELECT %1, %2 FROM %3 WHERE %4 LIMIT 1")
                                     .arg(SqlDialect::quote(key), q, SqlDialect::quote(name), condition)))
                    return failed(c.lastError());
                rs.moveFirst();
                if (rs.eof()) continue;
                return failed(QStringLiteral("%1.%2: %3").arg(name, column, rs.value(1).toString()),
                              QStringLiteral("备份文件中数据表“%1”里%2为“%3”的一行，列“%4”的值“%5”%6，"
                                             "这是任何保存都不会写入的值，不能恢复该备份。")
                                  .arg(name, key, rs.value(0).toString(), column, rs.value(1).toString(), what));
            }
        }
    }
    return {true, {}, {}};
}

// No two nodes of the restored tree share a path, as no save of the tree lets them (nodes that
// share their number, which an older database may hold, are left to the pending key).
MaintenanceResult checkPaths(Connection& c) {
    Recordset rs;
    if (!c.query(rs, QStringLiteral("SELECT \"本ID\", \"父ID\", \"机构名称\" FROM \"组织机构信息表\" ORDER BY \"ID\"")))
        return failed(c.lastError());
    QList<OrganisationNode> nodes;
    for (rs.moveFirst(); !rs.eof(); rs.moveNext())
        nodes << OrganisationNode{rs.value(0).toInt(), rs.value(1).toInt(), rs.value(2).toString()};
    const QStringList paths = organisationPaths(nodes);
    QHash<QString, int> idOfPath;
    for (qsizetype i = 0; i < nodes.size(); ++i) {
        const auto it = idOfPath.constFind(paths[i]);
        if (it == idOfPath.constEnd()) {
            idOfPath.insert(paths[i], nodes[i].id);
        } else if (*it != nodes[i].id) {
            return failed(QStringLiteral("two nodes on the path %1").arg(paths[i]),
                          QStringLiteral("备份文件中组织机构“%1”与另一机构的路径同为“%2”，不能恢复该备份。")
                              .arg(nodes[i].name, paths[i]));
        }
    }
    return {true, {}, {}};
}

// Identity counters go on after the rows restored, whatever counter the backup held.
MaintenanceResult resetCounters(Connection& c) {
    if (c.engine() == Engine::Embedded) {
        // Without its row a table's next identity follows its highest.
        const ExecResult r = c.execute(QStringLiteral("DELETE FROM sqlite_sequence"));
        return r ? MaintenanceResult{true, {}, {}} : failed(r.error);
    }
    for (const CatalogueTable& table : ColumnCatalogue::mainTables()) {
        const QString name = QString::fromUtf8(table.name);
        for (int i = 0; i < table.columnCount; ++i) {
            const QString column = QString::fromUtf8(table.columns[i].name);
            if (c.scalar(QStringLiteral("SELECT pg_get_serial_sequence(?, ?)"), {SqlDialect::quote(name), column})
                    .isNull())
                continue;
            if (!c.scalar(QStringLiteral("SELECT setval(pg_get_serial_sequence(?, ?), coalesce(max(%1), 0) + 1, false) "
                                         "FROM %2")
                              .arg(SqlDialect::quote(column), SqlDialect::quote(name)),
                          {SqlDialect::quote(name), column})
                     .isValid())
                return failed(c.lastError());
        }
    }
    return {true, {}, {}};
}

// Loads the backup's rows of `table` into it; `columns` are the catalogue columns the backup has.
using RowLoader = std::function<MaintenanceResult(const QString& table, const QStringList& columns)>;

// Fills a database just made from the creation script, inside the caller's transaction, with the
// rows of a backup, and nothing else of it: the checks a save makes, the keys, the counters and
// this program's version follow.
MaintenanceResult fillRestored(Connection& c, const BackupRows& backup, const RowLoader& load) {
    for (const SchemaVersion::AddedKey& key : SchemaVersion::addedKeys()) {
        const ExecResult dropped =
            c.execute(QStringLiteral("DROP INDEX IF EXISTS %1").arg(SqlDialect::quote(key.index)));
        if (!dropped) return failed(dropped.error);
    }
    for (const CatalogueTable& table : ColumnCatalogue::mainTables()) {
        const QString name = QString::fromUtf8(table.name);
        const ExecResult emptied = c.execute(QStringLiteral("DELETE FROM %1").arg(SqlDialect::quote(name)));
        if (!emptied) return failed(emptied.error);
        if (name == SchemaVersion::table() || !backup.columns.contains(name)) continue;
        QStringList columns;
        for (int i = 0; i < table.columnCount; ++i) {
            const QString column = QString::fromUtf8(table.columns[i].name);
            if (backup.columns.value(name).contains(column)) columns << column;
        }
        if (MaintenanceResult loaded = load(name, columns); !loaded) return loaded;
    }
    for (const auto& step : {checkValues, checkPaths, resetCounters})
        if (MaintenanceResult r = step(c); !r) return r;
    if (MaintenanceResult keys = restoreKeys(c, backup.version); !keys) return keys;
    const QString versionTable = SqlDialect::quote(SchemaVersion::table());
    const ExecResult version = c.execute(
        QStringLiteral("INSERT INTO %1 (%2) VALUES (?)").arg(versionTable, SqlDialect::quote(SchemaVersion::column())),
        {SchemaVersion::kCurrent});
    return version ? MaintenanceResult{true, {}, {}} : failed(version.error);
}

// The operator's words for rows of `table` the database refused.
MaintenanceResult refusedRows(const QString& table, const QString& error) {
    const QString why = engineRefusalReason(error);
    return failed(table + QStringLiteral(": ") + error,
                  QStringLiteral("备份文件中数据表“%1”的数据不能放入本系统的表%2，不能恢复该备份。")
                      .arg(table, why.isEmpty() ? QString() : QStringLiteral("（%1）").arg(why)));
}

// The COPY blocks of a pg_restore data script, by table: where its rows start and its columns.
struct CopyBlock {
    qint64 offset = 0;
    QStringList columns;
};

bool readCopyBlocks(QFile& script, QHash<QString, CopyBlock>& blocks) {
    static const QRegularExpression copy(
        QStringLiteral(R"(^COPY public\.("(?:[^"]|"")+"|[a-z_][a-z0-9_$]*) \((.+)\) FROM stdin;$)"));
    bool inData = false;
    while (!script.atEnd()) {
        const QByteArray line = script.readLine();
        const QByteArray bare = line.endsWith('\n') ? line.chopped(1) : line;
        if (inData) {
            inData = bare != "\\.";
            continue;
        }
        const QRegularExpressionMatch m = copy.match(QString::fromUtf8(bare));
        if (!m.hasMatch()) continue;
        CopyBlock block{script.pos(), {}};
        for (const QString& item : m.captured(2).split(QStringLiteral(", ")))
            block.columns << SqlDialect::unquote(item);
        blocks.insert(SqlDialect::unquote(m.captured(1)), block);
        inData = true;
    }
    return true;
}

// A restore of a pg_dump archive. The archive is checked entry by entry from a private copy that
// cannot change meanwhile; then, in one transaction, the catalogue tables are made anew from the
// creation script and only the rows of the archive's catalogue tables are loaded into them.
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
    const BackupRows backup{version, inspection.columns};
    if (MaintenanceResult whole = requireWhole(backup, steps); !whole) return whole;

    // The rows only, as COPY blocks in a script of pg_restore's that nothing here runs.
    const QString dataList = work.filePath(QStringLiteral("data.list"));
    const QString rowsFile = work.filePath(QStringLiteral("rows.sql"));
    if (!writeList(dataList, inspection.dataIds)) return failed(QStringLiteral("cannot write list"));
    QByteArray unused;
    if (MaintenanceResult r = readArchive(target,
                                          {QStringLiteral("--data-only"), QStringLiteral("--use-list=") + dataList,
                                           QStringLiteral("--file=") + rowsFile, archive},
                                          unused);
        !r)
        return r;
    QFile rows(rowsFile);
    QHash<QString, CopyBlock> blocks;
    if (!rows.open(QIODevice::ReadOnly) || !readCopyBlocks(rows, blocks))
        return failed(QStringLiteral("cannot read ") + rowsFile, NotABackupReason());
    const RowLoader load = [&](const QString& table, const QStringList&) -> MaintenanceResult {
        if (!blocks.contains(table)) return failed(QStringLiteral("no rows of ") + table, NotABackupReason());
        const CopyBlock& block = blocks[table];
        QStringList columns;
        for (const QString& column : block.columns) {
            if (!ColumnCatalogue::hasColumn(table, column)) return failed(table + u'.' + column, NotABackupReason());
            columns << SqlDialect::quote(column);
        }
        if (!rows.seek(block.offset)) return failed(QStringLiteral("cannot read ") + rowsFile);
        const ExecResult r = connection.copyRows(
            QStringLiteral("COPY %1 (%2) FROM STDIN").arg(SqlDialect::quote(table), columns.join(QStringLiteral(", "))),
            [&rows](QByteArray& line) {
                line = rows.readLine();
                if (line.endsWith('\n')) line.chop(1);
                return !(line == "\\." || (line.isEmpty() && rows.atEnd()));
            });
        if (r) return {true, {}, {}};
        // The server names the column whose value does not convert to the column's type.
        static const QRegularExpression columnOf(QStringLiteral(", column ([^:]+): "));
        const QRegularExpressionMatch m = columnOf.match(r.error);
        if (m.hasMatch() &&
            (r.error.contains(QLatin1String("invalid input")) || r.error.contains(QLatin1String("out of range"))))
            return failed(table + QStringLiteral(": ") + r.error,
                          QStringLiteral("备份文件中数据表“%1”的列“%2”有不能转换为本系统数据类型的值，不能恢复该备份。")
                              .arg(table, m.captured(1)));
        return refusedRows(table, r.error);
    };

    connection.close();
    if (!connection.open(target)) return failed(connection.lastError());
    MaintenanceResult result = [&]() -> MaintenanceResult {
        // One transaction: a restore that fails half-way leaves the database as it was, and one
        // that waits for another workstation's lock gives up after a bounded wait.
        TransactionGuard transaction(connection);
        if (!transaction.active()) return failed(connection.lastError());
        if (const ExecResult bounded =
                connection.execute(QStringLiteral("SET LOCAL lock_timeout = %1").arg(SchemaVersion::kLockWaitMs));
            !bounded)
            return failed(bounded.error);
        for (const CatalogueTable& table : ColumnCatalogue::mainTables()) {
            const ExecResult dropped = connection.execute(
                QStringLiteral("DROP TABLE IF EXISTS %1").arg(SqlDialect::quote(QString::fromUtf8(table.name))));
            if (!dropped) return failed(dropped.error);
        }
        if (!DatabaseCreator::runScriptFile(connection, ProgramFolder::file(QStringLiteral("sqldb.db")), &error))
            return failed(error);
        if (MaintenanceResult filled = fillRestored(connection, backup, load); !filled) return filled;
        if (!transaction.commit()) return failed(connection.lastError());
        return {true, {}, {}};
    }();
    if (!result && SchemaVersion::isLockWait(result.error)) result.reason = SchemaVersion::busyText();
    connection.close();
    return result;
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
