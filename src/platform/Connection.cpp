#include "platform/Connection.h"

#include <libpq-fe.h>

#include <QAtomicInt>
#include <QFile>
#include <QSqlError>
#include <memory>

#include "platform/DateText.h"
#include "platform/EmbeddedStatement.h"
#include "platform/ProgramFolder.h"
#include "platform/ServerStatement.h"
#include "platform/StagingFolder.h"
#include "platform/StatementValues.h"

namespace lumetra {

namespace {
QString& databaseNameStore() {
    static QString n = QStringLiteral("dozadevar");
    return n;
}

QString nextConnectionName() {
    static QAtomicInt counter;
    return QStringLiteral("lumetra-%1").arg(counter.fetchAndAddRelaxed(1));
}

void configureServer(QSqlDatabase& db, const ConnectionTarget& t, const QString& database) {
    QString host = t.server.trimmed();
    int port = 5432;
    const int colon = host.lastIndexOf(QLatin1Char(':'));
    if (colon > 0) {
        bool ok = false;
        const int p = host.mid(colon + 1).toInt(&ok);
        if (ok) {
            port = p;
            host = host.left(colon);
        }
    }
    db.setHostName(host);
    db.setPort(port);
    db.setDatabaseName(database);
    db.setUserName(t.user);
    db.setPassword(t.password);
    // Set at session start, so the driver sees it when it decides how to quote values: with it off
    // on the server, every LIKE … ESCAPE '\' would open a string literal that never ends.
    db.setConnectOptions(QStringLiteral("connect_timeout=5;options='-c standard_conforming_strings=on'"));
}

}  // namespace

bool changedAsAsked(int n, RowsChanged rows) {
    switch (rows) {
        case RowsChanged::Any:
            return true;
        case RowsChanged::AtLeastOne:
            return n >= 1;
        case RowsChanged::ExactlyOne:
            return n == 1;
    }
    return false;
}

ExecResult requireRows(ExecResult r, RowsChanged rows) {
    if (r.ok && !changedAsAsked(r.rowsAffected, rows)) {
        r.ok = false;
        r.error = QStringLiteral("%1 rows affected").arg(r.rowsAffected);
    }
    return r;
}

QString mainDatabaseName() {
    return databaseNameStore();
}
void setMainDatabaseName(const QString& name) {
    databaseNameStore() = name;
}

bool ConnectionTarget::isEmbeddedAddress(const QString& server) {
    const QString s = server.trimmed();
    return s.compare(QLatin1String("(local)"), Qt::CaseInsensitive) == 0 || s == QLatin1String(".");
}
bool ConnectionTarget::isEmbedded() const {
    return isEmbeddedAddress(server);
}
QString ConnectionTarget::databaseName() const {
    return database.isEmpty() ? mainDatabaseName() : database;
}
QString ConnectionTarget::embeddedFile() const {
    return ProgramFolder::file(QStringLiteral("data/%1.db").arg(databaseName()));
}

Connection::Connection() : m_name(nextConnectionName()) {}

Connection::~Connection() {
    close();
    QSqlDatabase::removeDatabase(m_name);
}

QSqlDatabase Connection::database() const {
    return QSqlDatabase::database(m_name, false);
}

bool Connection::openDriver(const QString& driver, const std::function<void(QSqlDatabase&)>& configure) {
    close();
    QSqlDatabase::removeDatabase(m_name);
    QSqlDatabase db = QSqlDatabase::addDatabase(driver, m_name);
    configure(db);
    if (!db.open()) {
        m_lastError = db.lastError().text();
        return false;
    }
    return true;
}

bool Connection::refusedInTransaction() {
    if (!m_inTransaction) return false;
    // Reopening would end the transaction behind its writer's back: what follows would be
    // written outside its lock, and the commit would then fail for rows already stored.
    m_lastError = QStringLiteral("a transaction is active on this connection");
    return true;
}

bool Connection::open(const ConnectionTarget& target, EmptyDatabase empty) {
    if (refusedInTransaction()) return false;
    const bool opened = openTarget(target, empty);
    // Until it is closed, a server connection is wanted open: one found lost (or asked for and
    // not got) is opened again before the next unit.
    m_wanted = !target.isEmbedded();
    return opened;
}

bool Connection::openTarget(const ConnectionTarget& target, EmptyDatabase empty) {
    m_target = target;
    m_failure = OpenFailure::None;
    m_lastError.clear();
    const QString name = target.databaseName();
    if (target.isEmbedded()) {
        const QString path = target.embeddedFile();
        // What a killed restore or creation left beside the file never enters it.
        StagingFolder::removeLeftovers(path);
        if (!QFile::exists(path)) {
            close();
            m_failure = OpenFailure::Missing;
            m_lastError = QStringLiteral("database file missing: %1").arg(path);
            return false;
        }
        if (!openFile(path)) {
            m_failure = OpenFailure::Refused;
            m_fileOnly = false;
            return false;
        }
        m_target = target;
        m_fileOnly = false;
        return true;
    }
    m_dialect = SqlDialect(Engine::Server);
    m_filePath.clear();
    m_fileOnly = false;
    if (openDriver(QStringLiteral("QPSQL"), [&](QSqlDatabase& db) { configureServer(db, target, name); })) {
        if (empty == EmptyDatabase::Opened) return true;
        const QVariant holdsTables =
            scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM pg_catalog.pg_tables WHERE schemaname NOT IN "
                                  "('pg_catalog', 'information_schema'))"));
        if (!holdsTables.isValid()) {
            m_failure = OpenFailure::Refused;
            close();
            return false;
        }
        if (holdsTables.toBool()) return true;
        m_lastError = QStringLiteral("database \"%1\" holds no table").arg(name);
        m_failure = OpenFailure::Missing;
        close();
        return false;
    }
    // Told from the first answer: another attempt would cost an unreachable server a second time-out.
    m_failure = m_lastError.contains(QStringLiteral("database \"%1\" does not exist").arg(name)) ? OpenFailure::Missing
                                                                                                 : OpenFailure::Refused;
    return false;
}

bool Connection::serverSaysMissing() {
    if (m_failure != OpenFailure::Refused || m_fileOnly || m_target.isEmbedded())
        return m_failure == OpenFailure::Missing;
    // Nothing answered at all: asking again would only wait again.
    static const char* const unanswered[] = {"timeout expired", "Connection refused", "could not translate host name",
                                             "No route to host", "Network is unreachable"};
    for (const char* text : unanswered)
        if (m_lastError.contains(QLatin1String(text))) return false;
    const QString name = m_target.databaseName();
    bool reachable = false;
    if (!serverDatabaseExists(m_target, name, reachable) && reachable) m_failure = OpenFailure::Missing;
    return m_failure == OpenFailure::Missing;
}

bool Connection::openFile(const QString& path, MissingFile missing) {
    if (refusedInTransaction()) return false;
    m_fileOnly = true;
    m_dialect = SqlDialect(Engine::Embedded);
    m_filePath = path;
    m_lastError.clear();
    if (missing == MissingFile::Refused && !QFile::exists(path)) {
        close();
        m_lastError = QStringLiteral("database file missing: %1").arg(path);
        return false;
    }
    const bool ok = openDriver(QStringLiteral("QSQLITE"), [&](QSqlDatabase& db) {
        db.setDatabaseName(path);
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(kBusyTimeoutMs));
    });
    if (!ok) return false;
    // Every statement goes to the engine through the driver's own handle.
    if (!EmbeddedStatement::handleOf(database())) {
        m_lastError = QStringLiteral("the embedded driver gives no engine handle");
        close();
        return false;
    }
    // A file that is not a database opens without complaint; the first read tells.
    if (!scalar(QStringLiteral("SELECT count(*) FROM sqlite_master")).isValid()) {
        close();
        return false;
    }
    // An exclusive claim is held only while the file is being replaced.
    if (!m_claim.claim(path, false)) {
        m_lastError = QStringLiteral("database file is being replaced: %1").arg(path);
        close();
        return false;
    }
    if (missing == MissingFile::Created) QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return true;
}

void Connection::close() {
    m_inTransaction = false;
    m_wanted = false;
    QSqlDatabase db = database();
    if (db.isValid() && db.isOpen()) db.close();
    m_claim.release();
}

bool Connection::isOpen() const {
    const QSqlDatabase db = database();
    return db.isValid() && db.isOpen();
}

QVariant Connection::bindable(const QVariant& v) const {
    if (v.typeId() == QMetaType::QDateTime) return canonicalDateTimeText(v.toDateTime());
    if (v.typeId() == QMetaType::QDate) return canonicalDateTimeText(v.toDate().startOfDay());
    // A NUL ends a text for the server and for the embedded engine's LIKE, but not for its
    // storage: texts lose their NULs, so both engines store and match the same text.
    if (v.typeId() == QMetaType::QString) {
        const QString& text = *static_cast<const QString*>(v.constData());
        if (text.contains(QChar(0))) return QString(text).remove(QChar(0));
    }
    return v;
}

ExecResult Connection::closedResult() {
    ExecResult r;
    // A connection that could not be opened again says why.
    r.error = m_wanted && !m_lastError.isEmpty() ? m_lastError : QStringLiteral("connection closed");
    m_lastError = r.error;
    return r;
}

namespace {
// Every statement goes straight to the engine's own interface through the driver's connection;
// the driver only opens it and ends transactions. On the server the values go apart from the
// text: the Qt driver would write them into an EXECUTE, where a refused statement's log line
// shows them.
// The server connection's libpq handle when it is free for a statement; null, with the reason in
// `error`, while a driver query of the caller's still reads from it.
PGconn* freeServerHandle(const QSqlDatabase& db, QString& error) {
    PGconn* handle = ServerStatement::handleOf(db);
    if (!handle) error = QStringLiteral("server connection busy with another statement");
    return handle;
}
}  // namespace

ExecResult Connection::finished(ExecResult r) {
    if (!r.ok) m_lastError = r.error;
    return r;
}

bool Connection::reopenIfLost() {
    if (!m_wanted || m_inTransaction || m_fileOnly || m_target.isEmbedded()) return true;
    if (isOpen()) {
        // What the server sent when it ended the session, then the socket's end, is read without
        // waiting (twice: the first read may take the server's last message only); a working
        // connection has nothing to read.
        PGconn* handle = ServerStatement::handleOf(database());
        if (!handle || (PQstatus(handle) == CONNECTION_OK && PQconsumeInput(handle) == 1 &&
                        PQconsumeInput(handle) == 1 && PQstatus(handle) == CONNECTION_OK))
            return true;
    }
    if (open(ConnectionTarget(m_target), EmptyDatabase::Opened)) return true;
    m_lastError = QStringLiteral("connection to server was lost; connecting again failed: ") + m_lastError;
    return false;
}

ExecResult Connection::execute(const QString& sql, const QVariantList& params) {
    ExecResult r;
    if (!reopenIfLost() || !isOpen()) return closedResult();
    if (engine() == Engine::Server) {
        if (PGconn* handle = freeServerHandle(database(), r.error)) ServerStatement(handle).exec(sql, params, *this, r);
    } else {
        EmbeddedStatement(EmbeddedStatement::handleOf(database())).runEach(sql, {params}, *this, RowsChanged::Any, r);
    }
    return finished(r);
}

ExecResult Connection::executeEach(const QString& sql, const QList<QVariantList>& rows, RowsChanged each) {
    ExecResult r;
    if (!reopenIfLost() || !isOpen()) return closedResult();
    if (engine() == Engine::Server) {
        if (PGconn* handle = freeServerHandle(database(), r.error))
            ServerStatement(handle).execEach(sql, rows, *this, each, r);
    } else {
        EmbeddedStatement(EmbeddedStatement::handleOf(database())).runEach(sql, rows, *this, each, r);
    }
    return finished(r);
}

bool Connection::query(Recordset& rs, const QString& sql, const QVariantList& params, const QString& tableHint) {
    rs.close();
    if (!reopenIfLost()) return false;
    if (!isOpen()) {
        m_lastError = QStringLiteral("connection closed");
        return false;
    }
    bool ok = false;
    if (engine() == Engine::Server) {
        if (PGconn* handle = freeServerHandle(database(), m_lastError))
            ok = ServerStatement(handle).run(sql, params, *this, tableHint, rs, m_lastError);
    } else {
        ok = EmbeddedStatement(EmbeddedStatement::handleOf(database()))
                 .run(sql, params, *this, tableHint, rs, m_lastError);
    }
    if (!ok) rs.close();
    return ok;
}

bool Connection::queryBytes(const QString& sql, const QVariantList& params,
                            const std::function<void(const QString& key, const QByteArray& bytes)>& each) {
    if (!reopenIfLost()) return false;
    if (engine() == Engine::Server && isOpen()) {
        PGconn* handle = freeServerHandle(database(), m_lastError);
        return handle && ServerStatement(handle).runKeyedBytes(sql, params, *this, each, m_lastError);
    }
    Recordset rs;
    if (!query(rs, sql, params)) return false;
    for (int r = 0; r < rs.recordCount(); ++r) each(rs.valueAt(r, 0).toString(), rs.valueAt(r, 1).toByteArray());
    return true;
}

bool Connection::queryWithRetries(Recordset& rs, const QString& sql, const QVariantList& params,
                                  const QString& tableHint, const std::function<bool(Connection&)>& reopen) {
    for (int attempt = 1; attempt <= 5; ++attempt) {
        if (attempt >= 3) {
            if (reopen)
                reopen(*this);
            else if (m_fileOnly)
                openFile(QString(m_filePath));
            else
                open(ConnectionTarget(m_target));
        }
        if (query(rs, sql, params, tableHint)) return true;
    }
    return false;
}

ExecResult Connection::copyRows(const QString& copyStatement, const std::function<bool(QByteArray& line)>& nextLine) {
    ExecResult r;
    if (!isOpen()) return closedResult();
    if (engine() != Engine::Server) {
        r.error = QStringLiteral("COPY needs the server");
        return finished(r);
    }
    PGconn* conn = freeServerHandle(database(), r.error);
    if (!conn) return finished(r);
    const auto errorOf = [](PGresult* res, PGconn* c) {
        QString text = QString::fromUtf8(res ? PQresultErrorMessage(res) : PQerrorMessage(c)).trimmed();
        if (res)
            if (const char* context = PQresultErrorField(res, PG_DIAG_CONTEXT))
                if (!text.contains(QString::fromUtf8(context)))
                    text += QStringLiteral("\nCONTEXT: ") + QString::fromUtf8(context);
        return text;
    };
    PGresult* started = PQexec(conn, copyStatement.toUtf8().constData());
    if (PQresultStatus(started) != PGRES_COPY_IN) {
        r.error = errorOf(started, conn);
        PQclear(started);
        return finished(r);
    }
    PQclear(started);
    QByteArray line;
    bool sent = true;
    while (sent && nextLine(line)) {
        line += '\n';
        sent = PQputCopyData(conn, line.constData(), int(line.size())) == 1;
    }
    sent = PQputCopyEnd(conn, sent ? nullptr : "rows not sent") == 1 && sent;
    bool ok = sent;
    while (PGresult* res = PQgetResult(conn)) {
        if (PQresultStatus(res) != PGRES_COMMAND_OK) {
            if (r.error.isEmpty()) r.error = errorOf(res, conn);
            ok = false;
        } else {
            r.rowsAffected += QByteArray(PQcmdTuples(res)).toInt();
        }
        PQclear(res);
    }
    r.ok = ok;
    if (!ok && r.error.isEmpty()) r.error = QString::fromUtf8(PQerrorMessage(conn)).trimmed();
    return finished(r);
}

QVariant Connection::scalar(const QString& sql, const QVariantList& params) {
    Recordset rs;
    if (!query(rs, sql, params) || rs.eof()) return {};
    return rs.value(0);
}

bool Connection::beginTransaction() {
    if (!reopenIfLost() || !isOpen()) return false;
    m_inTransaction = engine() == Engine::Embedded ? beginImmediate() : database().transaction();
    if (!m_inTransaction && engine() == Engine::Server) m_lastError = database().lastError().text();
    return m_inTransaction;
}
bool Connection::beginImmediate() {
    // Qt's own BEGIN is deferred: a transaction that reads before it writes would then fail with
    // "database is locked" when another connection writes meanwhile, without waiting the busy
    // timeout. IMMEDIATE takes the write lock at the start, waiting for it as long as that.
    // The driver's COMMIT and ROLLBACK end this transaction as well.
    return execute(QStringLiteral("BEGIN IMMEDIATE")).ok;
}
bool Connection::beginLockedTransaction(const QString& table) {
    if (!beginTransaction()) return false;
    if (lockTable(table)) return true;
    rollback();
    return false;
}
bool Connection::lockTable(const QString& table) {
    if (!isOpen()) return false;
    // The embedded transaction holds the whole file's write lock from its start.
    if (engine() == Engine::Embedded) return true;
    return execute(QStringLiteral("LOCK TABLE %1 IN SHARE ROW EXCLUSIVE MODE").arg(SqlDialect::quote(table))).ok;
}
bool Connection::commit() {
    m_inTransaction = false;
    if (!isOpen()) return false;
    if (database().commit()) return true;
    m_lastError = database().lastError().text();
    return false;
}
bool Connection::rollback() {
    m_inTransaction = false;
    return isOpen() && database().rollback();
}

bool Connection::serverDatabaseExists(const ConnectionTarget& target, const QString& name, bool& reachable,
                                      QString* error) {
    ConnectionTarget maintenance = target;
    maintenance.database = QStringLiteral("postgres");
    Connection probe;
    reachable = probe.open(maintenance, EmptyDatabase::Opened);
    if (!reachable) {
        if (error) *error = probe.lastError();
        return false;
    }
    return probe.scalar(QStringLiteral("SELECT 1 FROM pg_database WHERE datname = ?"), {name}).isValid();
}

}  // namespace lumetra