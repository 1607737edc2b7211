#include "platform/DatabaseCreator.h"

#include <QFile>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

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
    QString s = piece;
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

bool DatabaseCreator::runScript(Connection& c, const QString& script, const Log& log, QString* error) {
    TransactionGuard tx(c);
    if (!tx.active()) {
        fail(error, c.lastError());
        return false;
    }
    for (const QString& piece : splitScript(script)) {
        if (isCreateDatabase(piece) || isUse(piece)) continue;
        const ExecResult r = c.execute(substitute(piece, c.dialect(), QString()));
        if (log) log(piece, r.ok);
        if (!r.ok) {
            fail(error, r.error);
            return false;
        }
    }
    if (!tx.commit()) {
        fail(error, c.lastError());
        return false;
    }
    return true;
}

namespace {
// Builds an embedded database file beside its final name and moves it there only when the
// script and `finish` succeeded, so a failure leaves no file behind.
bool buildEmbeddedFile(const QString& path, const QString& script, const DatabaseCreator::Log& log,
                       const std::function<bool(Connection&, QString*)>& finish, QString* error) {
    if (QFile::exists(path)) {
        fail(error, QStringLiteral("%1 exists").arg(path));
        return false;
    }
    const QString building = path + QStringLiteral(".creating");
    QFile::remove(building);
    bool ok = false;
    {
        Connection c;
        if (!c.openFile(building, true))
            fail(error, c.lastError());
        else
            ok = DatabaseCreator::runScript(c, script, log, error) && (!finish || finish(c, error));
        c.close();
    }
    ok = ok && QFile::rename(building, path);
    if (ok)
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    else
        QFile::remove(building);
    return ok;
}
}  // namespace

bool DatabaseCreator::createFile(const QString& path, const QString& scriptPath, QString* error) {
    QString script;
    if (!readText(scriptPath, script, error)) return false;
    return buildEmbeddedFile(path, script, {}, {}, error);
}

bool DatabaseCreator::createMainDatabase(const ConnectionTarget& target, const QString& scriptPath,
                                         const QString& adminPasswordHash, const Log& log, QString* error) {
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
    if (target.isEmbedded()) return buildEmbeddedFile(target.embeddedFile(), script, log, addAdmin, error);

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
    {
        Connection admin;
        if (!admin.open(maintenance, false)) {
            fail(error, admin.lastError());
            return false;
        }
        // A database without any table is what an interrupted creation leaves: it is made anew.
        // One that holds tables is never touched.
        bool reachable = false;
        if (Connection::serverDatabaseExists(target, name, reachable)) {
            Connection existing;
            if (existing.open(created)) {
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
    }
    bool ok = false;
    {
        Connection c;
        if (c.open(created, false)) {
            ok = runScript(c, script, log, error) && addAdmin(c, error);
        } else {
            fail(error, c.lastError());
        }
    }
    if (!ok) {
        // Nothing may stay behind; should the drop fail, the empty database still reads as missing.
        Connection admin;
        const bool dropped = admin.open(maintenance, false) && admin.execute(drop).ok;
        if (!dropped && error)
            *error += QStringLiteral("; the new database %1 could not be dropped: %2").arg(name, admin.lastError());
    }
    return ok;
}

}  // namespace lumetra
