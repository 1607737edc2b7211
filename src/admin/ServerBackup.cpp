/*
 * Backs up and restores a PostgreSQL database by running pg_dump and pg_restore as child
 * processes. A backup is one pg_dump run over the catalogue's tables. A restore first works on
 * files alone: it copies the archive, compares its entries with pg_restore's own listing, settles
 * the version and has the rows written out as a script. It then reopens the connection and, in one
 * transaction, drops the tables, recreates them from the creation script and streams the script's
 * COPY blocks into them. pg_restore is given no database name, so what reaches the database goes
 * through the Connection.
 */
#include "admin/ServerBackup.h"

#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <functional>

#include "admin/BackupInspection.h"
#include "admin/RestoredRows.h"
#include "platform/ColumnCatalogue.h"
#include "platform/DatabaseCreator.h"
#include "platform/ProgramFolder.h"
#include "platform/SchemaVersion.h"

namespace lumetra::maintenance {

namespace {
// Backup and restore of a large database may run long.
constexpr int kToolTimeoutMs = 30 * 60 * 1000;

// The search path wins over the fixed folder, so a tool installed elsewhere is used first. The
// result is empty when neither has it, which the caller must test before starting anything.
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
    // The port is whatever follows the last colon: "db1:5433" gives host db1 and port 5433, while
    // "db1" keeps 5432. A colon in first place is not split off, since no host would be left.
    QString host = target.server.trimmed();
    QString port = QStringLiteral("5432");
    const int colon = host.lastIndexOf(QLatin1Char(':'));
    if (colon > 0) {
        port = host.mid(colon + 1);
        host = host.left(colon);
    }
    // With --no-password the tool fails when the server wants a password it was not given, instead
    // of waiting at a prompt nobody can answer.
    arguments << QStringLiteral("--host=") + host << QStringLiteral("--port=") + port
              << QStringLiteral("--no-password");
    if (!target.user.isEmpty()) arguments << QStringLiteral("--username=") + target.user;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!target.password.isEmpty()) env.insert(QStringLiteral("PGPASSWORD"), target.password);
    // libpq reads this as seconds, so an unreachable server is reported soon instead of using up
    // the half hour allowed for the run.
    env.insert(QStringLiteral("PGCONNECT_TIMEOUT"), QStringLiteral("5"));
    // libpq passes this name to the server, where it marks the tool's session in pg_stat_activity.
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
        // waitForFinished also returns false for a process that has already ended, so the state is
        // asked as well; without it such a run would loop on until it was reported as timed out.
        finished = process.waitForFinished(500) || process.state() == QProcess::NotRunning;
        if (!finished && watch) watch();
    }
    if (!finished) {
        process.kill();
        // Waits for the killed process to be gone before `process` is destroyed.
        process.waitForFinished();
        return failed(name + QStringLiteral(" timed out"), QStringLiteral("数据库程序 %1 运行超时。").arg(name));
    }
    // QProcess gathers the output in memory while the loop above waits, so the tool does not stall
    // on a full pipe. Bulky results are better sent to a file with --file.
    if (output) *output = process.readAllStandardOutput();
    // The exit code means something only after a normal exit, so a crashed tool is caught by the
    // status and a reported failure by the code.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        const QString said = QString::fromUtf8(process.readAllStandardError()).trimmed();
        return failed(said, QStringLiteral("数据库程序 %1 报告：%2").arg(name, said));
    }
    return {true, {}, {}};
}

// Runs pg_restore on `arguments` (the archive last) without a database, into `output`.
MaintenanceResult readArchive(const ConnectionTarget& target, const QStringList& arguments, QByteArray& output) {
    // The target supplies just the connection options runPostgresTool adds. A failure here is put
    // to the operator as a file that is no backup, while r.error keeps what the tool said.
    MaintenanceResult r = runPostgresTool(QStringLiteral("pg_restore"), arguments, target, &output);
    if (!r) r.reason = NotABackupReason();
    return r;
}

// The lines of `pg_restore --list` by entry id.
QHash<int, QByteArray> listedEntries(const QByteArray& listing) {
    // A line such as "215; 1259 16386 TABLE public t owner" is kept under 215. The listing's
    // comment lines start with a semicolon and do not match. The raw bytes are kept because they
    // are written back later as a --use-list file.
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
    // Rows are the lines between the COPY heading and the "\." that ends the block; the script's
    // SET statements and comments lie outside and are skipped.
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
    // The version table must hold exactly one row: a single "7" gives 7, while no row or two rows
    // give 0, which the caller refuses.
    return count == 1 ? version : 0;
}

// The COPY blocks of a pg_restore data script, by table: where its rows start and its columns.
struct CopyBlock {
    qint64 offset = 0;
    QStringList columns;
};

bool readCopyBlocks(QFile& script, QHash<QString, CopyBlock>& blocks) {
    // Matches a heading like COPY public."T" ("A", "B") FROM stdin; and captures the table and the
    // column list. Both quoted names, with doubled quotes inside, and plain lower-case names are
    // accepted for the table.
    static const QRegularExpression copy(
        QStringLiteral(R"(^COPY public\.("(?:[^"]|"")+"|[a-z_][a-z0-9_$]*) \((.+)\) FROM stdin;$)"));
    bool inData = false;
    while (!script.atEnd()) {
        const QByteArray line = script.readLine();
        const QByteArray bare = line.endsWith('\n') ? line.chopped(1) : line;
        // While inside a block nothing is matched as a heading, so a row whose text looks like a
        // COPY statement stays data. COPY's text format escapes line breaks and backslashes within
        // values, so a line of just "\." can only be the end mark.
        if (inData) {
            inData = bare != "\\.";
            continue;
        }
        const QRegularExpressionMatch m = copy.match(QString::fromUtf8(bare));
        if (!m.hasMatch()) continue;
        // After readLine the position is the byte just past the heading, which is where the first
        // row starts; the loader seeks there.
        CopyBlock block{script.pos(), {}};
        for (const QString& item : m.captured(2).split(QStringLiteral(", ")))
            block.columns << SqlDialect::unquote(item);
        blocks.insert(SqlDialect::unquote(m.captured(1)), block);
        inData = true;
    }
    return true;
}
}  // namespace

MaintenanceResult dumpDatabase(const ConnectionTarget& target, const QString& file) {
    // The catalogue's tables (with their identity sequences) and rows, each named; nothing that
    // runs (functions, views, triggers, rules) and no keys or indexes: the restore makes those from
    // the creation script.
    QStringList arguments{QStringLiteral("--format=custom"), QStringLiteral("--file=") + file,
                          QStringLiteral("--section=pre-data"), QStringLiteral("--section=data")};
    // pg_dump reads --table as a pattern; the quotes make it take the name literally, including
    // letter case and special characters.
    for (const CatalogueTable& table : ColumnCatalogue::mainTables())
        arguments << QStringLiteral("--table=public.") + SqlDialect::quote(QString::fromUtf8(table.name));
    arguments << QStringLiteral("--dbname=") + target.databaseName();
    return runPostgresTool(QStringLiteral("pg_dump"), arguments, target);
}

// Up to the point where the connection is closed and reopened this touches files only, so a backup
// refused before then leaves the database and the connection as they were. After that point the
// connection is closed on return, whether the restore succeeded or not.
MaintenanceResult restoreArchive(Connection& connection, const ConnectionTarget& target, const QString& chosen) {
    // The folder goes with its contents on every return, so neither the archive's copy nor the
    // rows written out in clear text outlive the restore.
    QTemporaryDir work;
    if (!work.isValid()) return failed(QStringLiteral("no temporary folder"));
    const QString archive = work.filePath(QStringLiteral("backup.dump"));
    // Each later step reads this copy, so the bytes that were checked are the bytes restored even
    // if the chosen file changes meanwhile.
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
    // The comparison runs the other way too: if 1, 2 and 3 were read here but pg_restore lists 9
    // as well, 9 would escape the inspection below, so the archive is refused.
    for (auto it = lines.keyBegin(); it != lines.keyEnd(); ++it)
        if (!read.contains(*it)) return failed(QStringLiteral("entry %1 was not read").arg(*it), NotABackupReason());
    ArchiveInspection inspection = InspectArchiveEntries(entries);
    if (!inspection.ok) return failed(inspection.error, inspection.reason);
    // Writes pg_restore's own listing lines for the chosen ids, which --use-list takes as the
    // selection of entries to output. The flush makes a full disk show up here and not as a
    // shortened list.
    const auto writeList = [&](const QString& path, const QList<int>& ids) {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
        for (const int id : ids)
            if (f.write(lines.value(id) + '\n') < 0) return false;
        return f.flush();
    };
    int version = inspection.version;
    // When the archive carries rows of the version table, the number in them replaces the one the
    // inspection gave.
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
    // Needs the settled version: a column that a step to version 5 adds may be absent from a
    // backup of version 4, but not from one of version 5.
    if (MaintenanceResult whole = requireWhole(backup, steps); !whole) return whole;

    // The rows only, as COPY blocks in a script of pg_restore's that nothing here runs.
    const QString dataList = work.filePath(QStringLiteral("data.list"));
    const QString rowsFile = work.filePath(QStringLiteral("rows.sql"));
    if (!writeList(dataList, inspection.dataIds)) return failed(QStringLiteral("cannot write list"));
    // Stays empty, because --file sends the script to disk; the rows of a large database are never
    // held in memory whole.
    QByteArray unused;
    if (MaintenanceResult r = readArchive(target,
                                          {QStringLiteral("--data-only"), QStringLiteral("--use-list=") + dataList,
                                           QStringLiteral("--file=") + rowsFile, archive},
                                          unused);
        !r)
        return r;
    // Opened without text translation, so the offsets recorded by readCopyBlocks are true byte
    // positions for seek. The loader below holds `rows` and `blocks` by reference, and both live
    // until the restore returns.
    QFile rows(rowsFile);
    QHash<QString, CopyBlock> blocks;
    if (!rows.open(QIODevice::ReadOnly) || !readCopyBlocks(rows, blocks))
        return failed(QStringLiteral("cannot read ") + rowsFile, NotABackupReason());
    // fillRestored calls this for each catalogue table the backup holds, in catalogue order, which
    // need not be the script's order; hence the seek. The column list offered is ignored in favour
    // of the block's own, since the values stand in that order: under ("B", "A") the first value
    // of a row belongs to B.
    const RowLoader load = [&](const QString& table, const QStringList&) -> MaintenanceResult {
        if (!blocks.contains(table)) return failed(QStringLiteral("no rows of ") + table, NotABackupReason());
        const CopyBlock& block = blocks[table];
        QStringList columns;
        for (const QString& column : block.columns) {
            // Names from the archive go into the COPY statement only once the catalogue knows
            // them.
            if (!ColumnCatalogue::hasColumn(table, column)) return failed(table + u'.' + column, NotABackupReason());
            columns << SqlDialect::quote(column);
        }
        if (!rows.seek(block.offset)) return failed(QStringLiteral("cannot read ") + rowsFile);
        const ExecResult r = connection.copyRows(
            QStringLiteral("COPY %1 (%2) FROM STDIN").arg(SqlDialect::quote(table), columns.join(QStringLiteral(", "))),
            [&rows](QByteArray& line) {
                line = rows.readLine();
                if (line.endsWith('\n')) line.chop(1);
                // False ends the copy. An empty line alone is not the end, as a one-column row
                // holding an empty text looks just like that; it counts as the end only when the
                // file is exhausted too.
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
    // Asked before anything is dropped: a view standing in a table's place would otherwise surface
    // as an error of DROP TABLE.
    if (MaintenanceResult own = requireLiveCatalogue(connection); !own) {
        connection.close();
        return own;
    }
    // The lambda bounds the transaction's life: the guard is gone before the connection is closed
    // below, and every early return leaves without a commit.
    MaintenanceResult result = [&]() -> MaintenanceResult {
        // One transaction: a restore that fails half-way leaves the database as it was, and one
        // that waits for another workstation's lock gives up after a bounded wait.
        TransactionGuard transaction(connection);
        if (!transaction.active()) return failed(connection.lastError());
        // SET LOCAL lasts until the transaction ends, so it has to come after the guard has begun
        // one. The drops that follow need exclusive locks and are where another session's use of a
        // table is met.
        if (const ExecResult bounded =
                connection.execute(QStringLiteral("SET LOCAL lock_timeout = %1").arg(SchemaVersion::kLockWaitMs));
            !bounded)
            return failed(bounded.error);
        // With what depends on them (a view another program left): only the catalogue comes back.
        for (const CatalogueTable& table : ColumnCatalogue::mainTables()) {
            const ExecResult dropped = connection.execute(QStringLiteral("DROP TABLE IF EXISTS %1 CASCADE")
                                                              .arg(SqlDialect::quote(QString::fromUtf8(table.name))));
            if (!dropped) return failed(dropped.error);
        }
        // PostgreSQL rolls back table drops and creations like row changes, so a script that fails
        // here still brings the old tables back.
        if (!DatabaseCreator::runScriptFile(connection, ProgramFolder::file(QStringLiteral("sqldb.db")), &error))
            return failed(error);
        restoreStep(QStringLiteral("filling"));
        // Loads through `load`, then checks the rows, resets the counters, restores the keys and
        // records the version. A row refused by those checks therefore undoes the whole restore.
        if (MaintenanceResult filled = fillRestored(connection, backup, load); !filled) return filled;
        if (!transaction.commit()) return failed(connection.lastError());
        return {true, {}, {}};
    }();
    // A lock wait that ran out can come from several of the steps above, so it is recognised once
    // here by its error text; the operator then reads that the database is busy, and result.error
    // stays unchanged.
    if (!result && SchemaVersion::isLockWait(result.error)) result.reason = SchemaVersion::busyText();
    connection.close();
    return result;
}

}  // namespace lumetra::maintenance
