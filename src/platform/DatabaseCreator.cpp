#include "platform/DatabaseCreator.h"

#include <unistd.h>

#include <QFile>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <cerrno>
#include <cstring>

#include "platform/StagingFolder.h"

namespace lumetra {

namespace {
bool readText(const QString& path, QString& text, QString* error) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error) *error = QStringLiteral("cannot read %1").arg(path);
        return false;
    }
    text = QString::fromUtf8(f.readAll());
    return true;
}

bool isCreateDatabase(const QString& s) {
    static const QRegularExpression re(QStringLiteral(R"(^\s*CREATE\s+DATABASE\b)"),
                                       QRegularExpression::CaseInsensitiveOption);
    return re.match(s).hasMatch();
}
bool isUse(const QString& s) {
    static const QRegularExpression re(QStringLiteral(R"(^\s*USE\s)"), QRegularExpression::CaseInsensitiveOption);
    return re.match(s).hasMatch();
}

void fail(QString* error, const QString& text) {
    if (error) *error = text;
}
}  // namespace

QStringList DatabaseCreator::splitScript(const QString& script) {
    QString text = script;
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    QStringList pieces;
    QString current;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        if (line.trimmed() == QLatin1String("GO")) {
            if (!current.trimmed().isEmpty()) pieces << current.trimmed();
            current.clear();
        } else {
            current += line + QLatin1Char('\n');
        }
    }
    if (!current.trimmed().isEmpty()) pieces << current.trimmed();
    return pieces;
}

QString DatabaseCreator::substitute(const QString& piece, const SqlDialect& dialect, const QString& databaseName) {
    const bool server = dialect.engine() == Engine::Server;
    static const QLatin1String serverOnly("[ServerOnly]");
    if (piece.contains(serverOnly) && !server) return {};
    QString s = piece;
    s.remove(serverOnly);
    // Numbers are compared by their bytes: the embedded engine always does, the server whatever
    // collation the database was made with.
    s.replace(QLatin1String("[ByteOrder]"), server ? QStringLiteral("COLLATE \"C\"") : QString());
    // Room on each page of a table whose rows are rewritten in bulk, so an updated row stays on its
    // page (the embedded file has no such option).
    s.replace(QLatin1String(" [RowRoom]"), server ? QStringLiteral(" WITH (fillfactor = 70)") : QString());
    s.replace(QLatin1String("[DataName]"), databaseName);
    s.replace(QLatin1String("[DatabaseOptions]"),
              dialect.engine() == Engine::Server
                  ? QStringLiteral("TEMPLATE template0 ENCODING 'UTF8' LC_COLLATE 'C' LC_CTYPE 'C'")
                  : QString());
    s.replace(QLatin1String("[REAL]"), dialect.realType());
    s.replace(QLatin1String("[BYTES]"), dialect.bytesType());
    s.replace(QLatin1String("[DATETIME]"), dialect.dateTimeType());
    s.replace(QLatin1String("[IDENTITY]"), dialect.identityType());
    return s;
}

bool DatabaseCreator::runStatements(Connection& c, const QString& script, const Log& log, QString* error) {
    for (const QString& piece : splitScript(script)) {
        if (isCreateDatabase(piece) || isUse(piece)) continue;
        const QString statement = substitute(piece, c.dialect(), QString());
        if (statement.isEmpty()) continue;
        const ExecResult r = c.execute(statement);
        if (log) log(piece, r.ok);
        if (!r.ok) {
            fail(error, r.error);
            return false;
        }
    }
    return true;
}

bool DatabaseCreator::runScriptFile(Connection& c, const QString& scriptPath, QString* error) {
    QString script;
    return readText(scriptPath, script, error) && runStatements(c, script, {}, error);
}

bool DatabaseCreator::runScript(Connection& c, const QString& script, const Log& log, QString* error) {
    TransactionGuard tx(c);
    if (!tx.active()) {
        fail(error, c.lastError());
        return false;
    }
    if (!runStatements(c, script, log, error)) return false;
    if (!tx.commit()) {
        fail(error, c.lastError());
        return false;
    }
    return true;
}

namespace {
// Builds an embedded database file in a staging folder beside its final name and links it there
// only when the script and `finish` succeeded, so a failure leaves no file behind. Instances that
// build the same file at once each build their own; the first link wins and the others find the
// file made (`existed`).
bool buildEmbeddedFile(const QString& path, const QString& script, const DatabaseCreator::Log& log,
                       const std::function<bool(Connection&, QString*)>& finish, QString* error,
                       bool* existed = nullptr) {
    if (existed) *existed = false;
    const auto made = [&] {
        if (existed) *existed = true;
        fail(error, QStringLiteral("%1 exists").arg(path));
        return false;
    };
    if (QFile::exists(path)) return made();
    StagingFolder staging(path);
    if (!staging.isValid()) {
        fail(error, QStringLiteral("cannot stage beside %1").arg(path));
        return false;
    }
    const QString building = staging.filePath(QStringLiteral("creating.db"));
    bool ok = false;
    {
        Connection c;
        if (!c.openFile(building, Connection::MissingFile::Created))
            fail(error, c.lastError());
        else
            ok = DatabaseCreator::runScript(c, script, log, error) && (!finish || finish(c, error));
        c.close();
    }
    if (!ok) return false;
    QFile::setPermissions(building, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // link() never replaces a file another instance put there meanwhile.
    if (::link(QFile::encodeName(building).constData(), QFile::encodeName(path).constData()) == 0) return true;
    if (errno == EEXIST) return made();
    fail(error, QStringLiteral("cannot create %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno))));
    return false;
}
}  // namespace

bool DatabaseCreator::createFile(const QString& path, const QString& scriptPath, QString* error, bool* existed) {
    QString script;
    if (!readText(scriptPath, script, error)) return false;
    return buildEmbeddedFile(path, script, {}, {}, error, existed);
}

bool DatabaseCreator::createMainDatabase(const ConnectionTarget& target, const QString& scriptPath,
                                         const QString& adminPasswordHash, const Log& log, QString* error,
                                         bool* existed) {
    if (existed) *existed = false;
    QString script;
    if (!readText(scriptPath, script, error)) return false;
    const QString name = target.databaseName();
    const QString insertAdmin = QStringLiteral("INSERT INTO \"管理员表\" (\"用户名称\", \"用户密码\") VALUES (?, ?)");

    const auto addAdmin = [&](Connection& c, QString* err) {
        const ExecResult r = requireRows(c.execute(insertAdmin, {QStringLiteral("admin"), adminPasswordHash}));
        if (log) log(QStringLiteral("管理员表"), r.ok);
        if (!r.ok) fail(err, r.error);
        return r.ok;
    };
    if (target.isEmbedded()) return buildEmbeddedFile(target.embeddedFile(), script, log, addAdmin, error, existed);

    // Server: CREATE DATABASE on the maintenance database, the rest inside the new one.
    const SqlDialect dialect(Engine::Server);
    QString createStatement;
    for (const QString& piece : splitScript(script))
        if (isCreateDatabase(piece)) createStatement = substitute(piece, dialect, name);
    if (createStatement.isEmpty()) {
        fail(error, QStringLiteral("the script has no CREATE DATABASE"));
        return false;
    }
    ConnectionTarget maintenance = target;
    maintenance.database = QStringLiteral("postgres");
    ConnectionTarget created = target;
    created.database = name;
    const QString drop = QStringLiteral("DROP DATABASE IF EXISTS %1").arg(SqlDialect::quote(name));
    Connection admin;
    if (!admin.open(maintenance, Connection::EmptyDatabase::Opened)) {
        fail(error, admin.lastError());
        return false;
    }
    // Instances that create the database at once take turns (the lock is held while `admin` is
    // open), and a later one finds it made.
    if (!admin
             .scalar(QStringLiteral("SELECT pg_advisory_lock(hashtext(?))"), {QStringLiteral("lumetra-create:") + name})
             .isValid()) {
        fail(error, admin.lastError());
        return false;
    }
    // A database without any table is what an interrupted creation leaves: it is made anew.
    // One that holds tables is never touched.
    bool reachable = false;
    if (Connection::serverDatabaseExists(target, name, reachable)) {
        Connection existing;
        if (existing.open(created)) {
            if (existed) *existed = true;
            fail(error, QStringLiteral("database %1 exists").arg(name));
            return false;
        }
        if (existing.lastOpenFailure() != OpenFailure::Missing) {
            fail(error, existing.lastError());
            return false;
        }
        const ExecResult dropped = admin.execute(drop);
        if (!dropped) {
            fail(error, dropped.error);
            return false;
        }
    }
    const ExecResult r = admin.execute(createStatement);
    if (log) log(createStatement, r.ok);
    if (!r.ok) {
        fail(error, r.error);
        return false;
    }
    bool ok = false;
    {
        Connection c;
        if (c.open(created, Connection::EmptyDatabase::Opened)) {
            ok = runScript(c, script, log, error) && addAdmin(c, error);
        } else {
            fail(error, c.lastError());
        }
    }
    if (!ok) {
        // Nothing may stay behind; should the drop fail, the empty database still reads as missing.
        const bool dropped = admin.execute(drop).ok;
        if (!dropped && error)
            *error += QStringLiteral("; the new database %1 could not be dropped: %2").arg(name, admin.lastError());
    }
    return ok;
}

}  // namespace lumetra
