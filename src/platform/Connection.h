#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QVariantList>
#include <functional>
#include <memory>

#include "platform/PrivateFile.h"
#include "platform/Recordset.h"
#include "platform/SqlDialect.h"

namespace lumetra {

// Where a connection goes: "(local)" or "." is the embedded file data/<database>.db in the
// program folder; any other address is a PostgreSQL server "host" or "host:port".
struct ConnectionTarget {
    QString server;
    QString user;
    QString password;
    QString database;  // empty: the system's database name

    bool isEmbedded() const;
    static bool isEmbeddedAddress(const QString& server);
    // The database, or the system's when none is named.
    QString databaseName() const;
    // The file an embedded target opens: data/<database>.db in the program folder.
    QString embeddedFile() const;
};

// Name of the main database; tests give every run its own.
QString mainDatabaseName();
void setMainDatabaseName(const QString& name);

// Why a save that compared its row with the one its window loaded wrote nothing: another
// workstation changed the row or removed it meanwhile.
enum class RowChange { None, Changed, Removed };

struct ExecResult {
    bool ok = false;
    int rowsAffected = 0;
    QString error;
    RowChange rowChange = RowChange::None;
    explicit operator bool() const { return ok; }
};

// How many rows a write must change.
enum class RowsChanged { Any, AtLeastOne, ExactlyOne };
// Whether `n` changed rows are what `rows` asks for.
bool changedAsAsked(int n, RowsChanged rows);

// A write that must change the rows asked for: any other count turns the result into a failure.
ExecResult requireRows(ExecResult r, RowsChanged rows = RowsChanged::ExactlyOne);

enum class OpenFailure { None, Missing, Refused };

class Connection {
public:
    // How long a statement on the embedded file waits for another connection's lock.
    static constexpr int kBusyTimeoutMs = 5000;

    Connection();
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // What an open makes of a server database that holds no table at all (left by an
    // interrupted creation): missing, or opened (a maintenance database, the creation filling it).
    enum class EmptyDatabase { Missing, Opened };
    // What openFile does when the file does not exist.
    enum class MissingFile { Refused, Created };

    // Opens on the given target without ever creating a database. Closes first when open.
    // Refused while a transaction begun here is active (open and openFile alike).
    bool open(const ConnectionTarget& target, EmptyDatabase empty = EmptyDatabase::Missing);
    // Opens an embedded database file by path (the finance file, a backup being checked).
    bool openFile(const QString& path, MissingFile missing = MissingFile::Refused);
    void close();
    bool isOpen() const;
    // After a failed open: whether the database itself is missing (the server or the
    // folder answered) or the engine refused or could not be reached.
    // The server's own answer tells a missing database; other failures read as Refused.
    OpenFailure lastOpenFailure() const { return m_failure; }
    // After a failed open that did not say: asks the server's maintenance database whether the
    // database is missing (one more attempt, so only where creation is offered).
    bool serverSaysMissing();
    QString lastError() const { return m_lastError; }

    Engine engine() const { return m_dialect.engine(); }
    const SqlDialect& dialect() const { return m_dialect; }
    const ConnectionTarget& target() const { return m_target; }
    QString filePath() const { return m_filePath; }

    // Statements go straight to the engine's own interface (libpq on the server, the embedded
    // engine's C interface on the file) in the driver's session, so they run in its transaction.
    // On the server a statement is refused ("server connection busy …") while a QSqlQuery of the
    // caller's on database() still reads its rows; the program's own code holds none.

    // Runs one statement with bound values (positional "?").
    ExecResult execute(const QString& sql, const QVariantList& params = {});
    // Runs one statement, prepared once, for each set of bound values in turn; stops at the first
    // that fails or changes other rows than `each` asks for. rowsAffected is the sum.
    ExecResult executeEach(const QString& sql, const QList<QVariantList>& rows,
                           RowsChanged each = RowsChanged::ExactlyOne);
    // Runs a query into a recordset; kinds come from the catalogue (tableHint first), then
    // from the values. Returns false with lastError() on failure; the recordset is then closed.
    bool query(Recordset& rs, const QString& sql, const QVariantList& params = {}, const QString& tableHint = {});
    // Runs a query of two fields, a text key and a bytes value (pictures by member), handing each
    // row to `each`; on the server the bytes arrive as they are stored rather than as hex text.
    // False with lastError() on failure.
    bool queryBytes(const QString& sql, const QVariantList& params,
                    const std::function<void(const QString& key, const QByteArray& bytes)>& each);
    // A query that survives a dropped connection: up to five attempts, the connection reopened
    // before the third, fourth and fifth by `reopen` (default: on its own target or file).
    bool queryWithRetries(Recordset& rs, const QString& sql, const QVariantList& params = {},
                          const QString& tableHint = {}, const std::function<bool(Connection&)>& reopen = {});
    // First column of the first row, or an invalid value.
    QVariant scalar(const QString& sql, const QVariantList& params = {});

    // Server: runs `copyStatement` (COPY … FROM STDIN) with the rows in COPY's text format that
    // `nextLine` gives, one line each, until it returns false. The error names the row and column
    // the server refused, as the server says it.
    ExecResult copyRows(const QString& copyStatement, const std::function<bool(QByteArray& line)>& nextLine);

    // A write transaction; on the embedded file it holds the file's write lock from the start
    // (BEGIN IMMEDIATE), so instances on one file wait for each other.
    bool beginTransaction();
    // A transaction that holds the write lock of `table` (a name of the system's own) until it
    // ends, so a read-check-write inside it cannot interleave with another workstation's:
    // PostgreSQL LOCK TABLE … IN SHARE ROW EXCLUSIVE MODE; the embedded file BEGIN IMMEDIATE.
    bool beginLockedTransaction(const QString& table);
    // Inside a transaction begun here: from now on holds the write lock of `table` as
    // beginLockedTransaction does.
    bool lockTable(const QString& table);
    bool commit();
    bool rollback();

    // Before a unit or a statement outside one: a server connection found gone (the server
    // restarted, the session was ended) is opened again on its own target, once; a connection that
    // is working, closed on purpose or inside a transaction is left as it is. False, with a reason
    // that names the lost connection, when the server cannot be reached again.
    bool reopenIfLost();

    QSqlDatabase database() const;

    // A value as bound to a statement, on both engines: dates and date-times become the canonical
    // text "YYYY-MM-DD HH:MM:SS" (the server reads it into TIMESTAMP), texts lose NUL characters.
    QVariant bindable(const QVariant& v) const;

    // Whether a database of that name exists on the target's server (maintenance database).
    // Returns false and sets reachable=false when the server refuses the login.
    static bool serverDatabaseExists(const ConnectionTarget& target, const QString& name, bool& reachable,
                                     QString* error = nullptr);

private:
    ExecResult closedResult();
    // The result, its error kept as lastError() when it failed.
    ExecResult finished(ExecResult r);
    bool beginImmediate();
    bool refusedInTransaction();
    bool openTarget(const ConnectionTarget& target, EmptyDatabase empty);
    bool openDriver(const QString& driver, const std::function<void(QSqlDatabase&)>& configure);

    QString m_name;
    ConnectionTarget m_target;
    QString m_filePath;
    SqlDialect m_dialect{Engine::Embedded};
    bool m_fileOnly = false;  // opened by file path rather than by target
    OpenFailure m_failure = OpenFailure::None;
    QString m_lastError;
    FileClaim m_claim;  // shared claim on the embedded file while open
    bool m_inTransaction = false;
    bool m_wanted = false;  // a server connection opened (or asked for) and not closed since
};

// One transaction: rolled back when it goes out of scope uncommitted.
class TransactionGuard {
public:
    explicit TransactionGuard(Connection& c) : m_c(c), m_active(c.beginTransaction()) {}
    TransactionGuard(Connection& c, const QString& lockedTable)
        : m_c(c), m_active(c.beginLockedTransaction(lockedTable)) {}
    ~TransactionGuard() {
        if (m_active) m_c.rollback();
    }
    bool active() const { return m_active; }
    bool commit() {
        if (!m_active) return false;
        m_active = false;
        return m_c.commit();
    }

private:
    Connection& m_c;
    bool m_active;
};

}  // namespace lumetra
