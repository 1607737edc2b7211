#include "platform/Connection.h"

#include <libpq-fe.h>
#include <sqlite3.h>

#include <QAtomicInt>
#include <QFile>
#include <QHash>
#include <QLocale>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <optional>

#include "platform/ColumnCatalogue.h"
#include "platform/DateText.h"
#include "platform/ProgramFolder.h"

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

FieldKind kindFromValue(const QVariant& v) {
    switch (v.typeId()) {
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
            return FieldKind::Integer;
        case QMetaType::Double:
        case QMetaType::Float:
            return FieldKind::Real;
        case QMetaType::QDateTime:
        case QMetaType::QDate:
            return FieldKind::DateTime;
        case QMetaType::QByteArray:
            return FieldKind::Bytes;
        case QMetaType::Bool:
            return FieldKind::Boolean;
        default:
            return FieldKind::Text;
    }
}
}  // namespace

ExecResult requireRows(ExecResult r, bool exactlyOne) {
    if (r.ok && (r.rowsAffected < 1 || (exactlyOne && r.rowsAffected != 1))) {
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

bool Connection::open(const ConnectionTarget& target, bool requireTables) {
    m_target = target;
    m_failure = OpenFailure::None;
    m_lastError.clear();
    const QString name = target.databaseName();
    if (target.isEmbedded()) {
        const QString path = target.embeddedFile();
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
        if (!requireTables) return true;
        QSqlQuery tables(database());
        if (!tables.exec(QStringLiteral("SELECT EXISTS (SELECT 1 FROM pg_catalog.pg_tables WHERE schemaname NOT IN "
                                        "('pg_catalog', 'information_schema'))")) ||
            !tables.next()) {
            m_lastError = tables.lastError().text();
            m_failure = OpenFailure::Refused;
            close();
            return false;
        }
        if (tables.value(0).toBool()) return true;
        tables.finish();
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

bool Connection::openFile(const QString& path, bool create) {
    m_fileOnly = true;
    m_dialect = SqlDialect(Engine::Embedded);
    m_filePath = path;
    m_lastError.clear();
    if (!create && !QFile::exists(path)) {
        close();
        m_lastError = QStringLiteral("database file missing: %1").arg(path);
        return false;
    }
    const bool ok = openDriver(QStringLiteral("QSQLITE"), [&](QSqlDatabase& db) {
        db.setDatabaseName(path);
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
    });
    if (!ok) return false;
    // A file that is not a database opens without complaint; the first read tells.
    QSqlQuery probe(database());
    if (!probe.exec(QStringLiteral("SELECT count(*) FROM sqlite_master"))) {
        m_lastError = probe.lastError().text();
        close();
        return false;
    }
    // An exclusive claim is held only while the file is being replaced.
    if (!m_claim.claim(path, false)) {
        m_lastError = QStringLiteral("database file is being replaced: %1").arg(path);
        close();
        return false;
    }
    if (create) QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return true;
}

void Connection::close() {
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
    return v;
}

namespace {
bool runQuery(QSqlQuery& q, const QString& sql, const QVariantList& params, const Connection& c) {
    if (params.isEmpty()) return q.exec(sql);
    if (!q.prepare(sql)) return false;
    for (int i = 0; i < params.size(); ++i) q.bindValue(i, c.bindable(params[i]));
    return q.exec();
}
}  // namespace

ExecResult Connection::closedResult() {
    ExecResult r;
    r.error = QStringLiteral("connection closed");
    m_lastError = r.error;
    return r;
}

ExecResult Connection::execute(const QString& sql, const QVariantList& params) {
    ExecResult r;
    if (!isOpen()) return closedResult();
    QSqlQuery q(database());
    r.ok = runQuery(q, sql, params, *this);
    if (r.ok) {
        r.rowsAffected = q.numRowsAffected();
    } else {
        r.error = q.lastError().text();
        m_lastError = r.error;
    }
    return r;
}

namespace {
// Adds one row's count of changed rows to `r`; false, with the error, when one was required and
// it changed none or several.
bool addRowsAffected(ExecResult& r, int n, bool requireOne) {
    if (requireOne && n != 1) {
        r.error = QStringLiteral("%1 rows affected where one was expected").arg(n);
        return false;
    }
    r.rowsAffected += n;
    return true;
}

sqlite3* embeddedHandle(const QSqlDatabase& db);
bool runEmbeddedEach(sqlite3* handle, const QString& sql, const QList<QVariantList>& rows, const Connection& c,
                     bool requireOne, ExecResult& r);
}  // namespace

ExecResult Connection::executeEach(const QString& sql, const QList<QVariantList>& rows, bool requireOne) {
    ExecResult r;
    if (!isOpen()) return closedResult();
    if (engine() == Engine::Embedded)
        if (sqlite3* handle = embeddedHandle(database())) {
            if (!runEmbeddedEach(handle, sql, rows, *this, requireOne, r)) m_lastError = r.error;
            return r;
        }
    QSqlQuery q(database());
    if (!q.prepare(sql)) {
        r.error = q.lastError().text();
        m_lastError = r.error;
        return r;
    }
    for (const QVariantList& params : rows) {
        for (int i = 0; i < params.size(); ++i) q.bindValue(i, bindable(params[i]));
        if (!q.exec()) {
            r.error = q.lastError().text();
            m_lastError = r.error;
            return r;
        }
        if (!addRowsAffected(r, q.numRowsAffected(), requireOne)) {
            m_lastError = r.error;
            return r;
        }
    }
    r.ok = true;
    return r;
}

namespace {

// Kinds from the catalogue (the table hint first), and dates turned into date-times once per
// distinct stored text.
class RowReader {
public:
    RowReader(const QStringList& names, const QString& tableHint) : m_builder(static_cast<int>(names.size())) {
        for (const QString& name : names) {
            std::optional<FieldKind> k = ColumnCatalogue::kindOf(tableHint, name);
            if (!k && !tableHint.isEmpty()) k = ColumnCatalogue::kindOf(name);
            m_known << k;
            m_isDate.push_back(k == FieldKind::DateTime);
        }
    }
    RecordsetBuilder& builder() { return m_builder; }
    bool isDate(int field) const { return m_isDate[static_cast<size_t>(field)]; }

    // A stored date text: a local date-time costs a time-zone lookup, and lists repeat few dates.
    void addDateText(const char* utf8, qsizetype length) {
        // The stored form looked up by its digits, cheaper to hash than its text.
        const qint64 digits = storedFormDigits(utf8, length);
        if (digits >= 0) {
            auto it = m_storedDates.constFind(digits);
            if (it == m_storedDates.constEnd()) it = m_storedDates.insert(digits, shareDate(utf8, length));
            m_builder.addShared(*it);
            return;
        }
        const QByteArray key = QByteArray::fromRawData(utf8, length);
        auto it = m_dates.constFind(key);
        if (it == m_dates.constEnd()) it = m_dates.insert(QByteArray(utf8, length), shareDate(utf8, length));
        m_builder.addShared(*it);
    }
    int shareDate(const char* utf8, qsizetype length) {
        const QString text = QString::fromUtf8(utf8, length);
        const QDateTime dt = toDateTime(text);
        return m_builder.share(dt.isValid() ? QVariant(dt) : QVariant(text));
    }
    // "YYYY-MM-DD HH:MM:SS" or "YYYY-MM-DD" as its digits and length, one number for each such
    // text; -1 for any other text.
    static qint64 storedFormDigits(const char* p, qsizetype length) {
        if (length != 19 && length != 10) return -1;
        qint64 n = 0;
        for (qsizetype i = 0; i < length; ++i) {
            const char c = p[i];
            const char separator = i == 4 || i == 7 ? '-' : i == 10 ? ' ' : i == 13 || i == 16 ? ':' : 0;
            if (separator) {
                if (c != separator) return -1;
            } else if (c >= '0' && c <= '9') {
                n = n * 10 + (c - '0');
            } else {
                return -1;
            }
        }
        return n | (static_cast<qint64>(length) << 56);
    }
    // Any other value of a date field that is not NULL.
    void addDateValue(const QVariant& v) {
        const QDateTime dt = toDateTime(v);
        m_builder.addValue(dt.isValid() ? QVariant(dt) : v);
    }
    void addValue(int field, const QVariant& v) {
        if (isDate(field) && v.typeId() == QMetaType::QString) {
            const QByteArray u = v.toString().toUtf8();
            addDateText(u.constData(), u.size());
        } else if (isDate(field) && !v.isNull()) {
            addDateValue(v);
        } else {
            m_builder.addValue(v);
        }
    }

    // Fields outside the catalogue take the kind of their first value, or, without rows, of
    // the type the engine gives the column.
    void finish(Recordset& rs, QStringList names, const std::function<int(int)>& declaredType) {
        QList<FieldKind> kinds;
        const bool empty = m_builder.rowCount() == 0;
        for (int i = 0; i < m_known.size(); ++i) {
            if (m_known[i]) {
                kinds << *m_known[i];
                continue;
            }
            const int type = empty ? declaredType(i) : m_builder.firstValueType(i);
            kinds << (type ? kindFromValue(QVariant(QMetaType(type))) : FieldKind::Text);
        }
        m_builder.finish(rs, std::move(names), std::move(kinds));
    }

private:
    RecordsetBuilder m_builder;
    QList<std::optional<FieldKind>> m_known;
    std::vector<bool> m_isDate;
    QHash<QByteArray, int> m_dates;
    QHash<qint64, int> m_storedDates;
};

// A bound value that the drivers send as NULL.
bool isNullValue(const QVariant& v) {
    if (v.isNull()) return true;
    switch (v.typeId()) {
        case QMetaType::QString:
            return v.toString().isNull();
        case QMetaType::QByteArray:
            return v.toByteArray().isNull();
        case QMetaType::QDateTime:
            return v.toDateTime().isNull();
        case QMetaType::QDate:
            return v.toDate().isNull();
        case QMetaType::QTime:
            return v.toTime().isNull();
        default:
            return false;
    }
}

// The type the embedded driver gives a column of that declared type.
int declaredEmbeddedType(const char* declared) {
    const QByteArray t = QByteArray(declared ? declared : "").toLower();
    if (t == "integer" || t == "int") return QMetaType::Int;
    if (t == "double" || t == "float" || t == "real" || t.startsWith("numeric")) return QMetaType::Double;
    if (t == "blob") return QMetaType::QByteArray;
    if (t == "boolean" || t == "bool") return QMetaType::Bool;
    return QMetaType::QString;
}

// Statements on the embedded file go straight to the engine through the driver's own handle:
// each value is copied once from the engine into the recordset's cells (texts stay UTF-8),
// with no QVariant per cell. Values, their types and NULLs are those the driver itself reads
// (integers as 64-bit, reals as double, texts, blobs as bytes, NULL as a null text), and the
// values are bound as the driver binds them. Writes of many rows bind each row straight into
// one prepared statement.
class EmbeddedStatement {
public:
    explicit EmbeddedStatement(sqlite3* db) : m_db(db) {}
    ~EmbeddedStatement() {
        if (m_stmt) sqlite3_finalize(m_stmt);
    }
    EmbeddedStatement(const EmbeddedStatement&) = delete;
    EmbeddedStatement& operator=(const EmbeddedStatement&) = delete;

    bool run(const QString& sql, const QVariantList& params, const Connection& c, const QString& tableHint,
             Recordset& rs, QString& error) {
        const QByteArray text = sql.toUtf8();
        if (sqlite3_prepare_v2(m_db, text.constData(), static_cast<int>(text.size()), &m_stmt, nullptr) != SQLITE_OK) {
            error = failure(QStringLiteral("Unable to execute statement"));
            return false;
        }
        if (!m_stmt) {  // no statement in the text
            rs.reset({}, {}, {});
            return true;
        }
        const int count = sqlite3_bind_parameter_count(m_stmt);
        for (int i = 0; i < params.size() && i < count; ++i)
            if (!bind(i + 1, c.bindable(params[i]))) {
                error = failure(QStringLiteral("Unable to bind parameters"));
                return false;
            }
        const int fields = sqlite3_column_count(m_stmt);
        QStringList names;
        for (int i = 0; i < fields; ++i) names << QString::fromUtf8(sqlite3_column_name(m_stmt, i));
        RowReader reader(names, tableHint);
        RecordsetBuilder& b = reader.builder();
        int rc;
        while ((rc = sqlite3_step(m_stmt)) == SQLITE_ROW) {
            for (int i = 0; i < fields; ++i) {
                switch (sqlite3_column_type(m_stmt, i)) {
                    case SQLITE_NULL:
                        b.addNull(QMetaType::QString);
                        break;
                    case SQLITE_INTEGER:
                        if (reader.isDate(i))
                            reader.addDateValue(static_cast<qlonglong>(sqlite3_column_int64(m_stmt, i)));
                        else
                            b.addInteger(sqlite3_column_int64(m_stmt, i));
                        break;
                    case SQLITE_FLOAT:
                        if (reader.isDate(i))
                            reader.addDateValue(sqlite3_column_double(m_stmt, i));
                        else
                            b.addReal(sqlite3_column_double(m_stmt, i));
                        break;
                    case SQLITE_BLOB: {
                        const char* p = static_cast<const char*>(sqlite3_column_blob(m_stmt, i));
                        const int n = sqlite3_column_bytes(m_stmt, i);
                        if (reader.isDate(i))
                            reader.addDateValue(QByteArray(p, n));
                        else
                            b.addBytes(p, n);
                        break;
                    }
                    default: {
                        const char* p = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, i));
                        const int n = sqlite3_column_bytes(m_stmt, i);
                        if (reader.isDate(i))
                            reader.addDateText(p, n);
                        else
                            b.addUtf8(p, n);
                        break;
                    }
                }
            }
        }
        if (rc != SQLITE_DONE) {
            error = failure(QStringLiteral("Unable to fetch row"));
            return false;
        }
        reader.finish(rs, names, [this](int i) { return declaredEmbeddedType(sqlite3_column_decltype(m_stmt, i)); });
        return true;
    }

    // Runs one statement once per row of values, as the driver would (its messages, all values
    // bound or none); the rows changed add up in `r`, and a failure leaves those of the rows before.
    bool runEach(const QString& sql, const QList<QVariantList>& rows, const Connection& c, bool requireOne,
                 ExecResult& r) {
        const QByteArray text = sql.toUtf8();
        const char* tail = nullptr;
        if (sqlite3_prepare_v2(m_db, text.constData(), static_cast<int>(text.size()), &m_stmt, &tail) != SQLITE_OK ||
            !m_stmt) {
            r.error = failure(QStringLiteral("Unable to execute statement"));
            return false;
        }
        if (!QByteArray(tail, text.constData() + text.size() - tail).trimmed().isEmpty()) {
            r.error = QStringLiteral("Unable to execute multiple statements at a time");
            return false;
        }
        const int count = sqlite3_bind_parameter_count(m_stmt);
        for (const QVariantList& params : rows) {
            sqlite3_reset(m_stmt);
            if (params.size() != count) {
                r.error = QStringLiteral("Parameter count mismatch");
                return false;
            }
            for (int i = 0; i < params.size(); ++i)
                if (!bind(i + 1, c.bindable(params[i]))) {
                    r.error = failure(QStringLiteral("Unable to bind parameters"));
                    return false;
                }
            const int rc = sqlite3_step(m_stmt);
            if (rc != SQLITE_DONE && rc != SQLITE_ROW) {
                r.error = failure(QStringLiteral("Unable to fetch row"));
                return false;
            }
            if (!addRowsAffected(r, sqlite3_changes(m_db), requireOne)) return false;
        }
        r.ok = true;
        return true;
    }

private:
    QString failure(const QString& what) const { return QString::fromUtf8(sqlite3_errmsg(m_db)) + u' ' + what; }

    bool bind(int at, const QVariant& v) {
        if (isNullValue(v)) return sqlite3_bind_null(m_stmt, at) == SQLITE_OK;
        switch (v.typeId()) {
            case QMetaType::QByteArray: {
                const QByteArray a = v.toByteArray();
                return sqlite3_bind_blob(m_stmt, at, a.constData(), static_cast<int>(a.size()), SQLITE_TRANSIENT) ==
                       SQLITE_OK;
            }
            case QMetaType::Int:
            case QMetaType::Bool:
                return sqlite3_bind_int(m_stmt, at, v.toInt()) == SQLITE_OK;
            case QMetaType::Double:
                return sqlite3_bind_double(m_stmt, at, v.toDouble()) == SQLITE_OK;
            case QMetaType::UInt:
            case QMetaType::LongLong:
                return sqlite3_bind_int64(m_stmt, at, v.toLongLong()) == SQLITE_OK;
            case QMetaType::QDateTime:
                return bindText(at, v.toDateTime().toString(Qt::ISODateWithMs));
            case QMetaType::QTime:
                return bindText(at, v.toTime().toString(QStringLiteral("hh:mm:ss.zzz")));
            default:
                return bindText(at, v.toString());
        }
    }
    bool bindText(int at, const QString& text) {
        const QByteArray u = text.toUtf8();
        return sqlite3_bind_text(m_stmt, at, u.constData(), static_cast<int>(u.size()), SQLITE_TRANSIENT) == SQLITE_OK;
    }

    sqlite3* m_db;
    sqlite3_stmt* m_stmt = nullptr;
};

bool runEmbeddedEach(sqlite3* handle, const QString& sql, const QList<QVariantList>& rows, const Connection& c,
                     bool requireOne, ExecResult& r) {
    EmbeddedStatement statement(handle);
    return statement.runEach(sql, rows, c, requireOne, r);
}

sqlite3* embeddedHandle(const QSqlDatabase& db) {
    const QVariant h = db.driver() ? db.driver()->handle() : QVariant();
    if (!h.isValid() || qstrcmp(h.typeName(), "sqlite3*") != 0) return nullptr;
    return *static_cast<sqlite3* const*>(h.constData());
}

// The type OIDs of the server's built-in types that the server's Qt driver reads as other than
// text.
enum ServerOid : Oid {
    BoolOid = 16,
    ByteaOid = 17,
    Int8Oid = 20,
    Int2Oid = 21,
    Int4Oid = 23,
    RegprocOid = 24,
    XidOid = 28,
    CidOid = 29,
    Float4Oid = 700,
    Float8Oid = 701,
    AbstimeOid = 702,
    ReltimeOid = 703,
    DateOid = 1082,
    TimeOid = 1083,
    TimestampOid = 1114,
    TimestampTzOid = 1184,
    TimeTzOid = 1266,
    NumericOid = 1700,
    VoidOid = 2278,  // the driver's "oid" (it reads the oid type itself as text)
};

// The type the server's Qt driver gives a column of that type.
int serverValueType(Oid oid) {
    switch (oid) {
        case BoolOid:
            return QMetaType::Bool;
        case Int8Oid:
            return QMetaType::LongLong;
        case Int2Oid:
        case Int4Oid:
        case VoidOid:
        case RegprocOid:
        case XidOid:
        case CidOid:
            return QMetaType::Int;
        case NumericOid:
        case Float4Oid:
        case Float8Oid:
            return QMetaType::Double;
        case AbstimeOid:
        case ReltimeOid:
        case DateOid:
            return QMetaType::QDate;
        case TimeOid:
        case TimeTzOid:
            return QMetaType::QTime;
        case TimestampOid:
        case TimestampTzOid:
            return QMetaType::QDateTime;
        case ByteaOid:
            return QMetaType::QByteArray;
        default:
            return QMetaType::QString;
    }
}

// A real as the server writes it; invalid when it is none.
QVariant serverReal(const char* text, int length) {
    bool ok = false;
    const double d = QByteArrayView(text, length).toDouble(&ok);
    if (ok) return d;
    if (qstricmp(text, "NaN") == 0) return qQNaN();
    if (qstricmp(text, "Infinity") == 0) return qInf();
    if (qstricmp(text, "-Infinity") == 0) return -qInf();
    return {};
}

// A date, time or time stamp as the server writes it (ISO date style, set by the driver), read
// as the driver reads it: time stamps in local time.
QVariant serverTemporal(int type, const char* text, int length) {
    const QString s = QString::fromLatin1(text, length);
    // A time stamp without fraction or zone is the stored form: read without the ISO parser,
    // which costs more than the rest of a long list's read (the same local date-time).
    if (type == QMetaType::QDateTime && length == 19) {
        const QDateTime dt = parseDateTimeText(s);
        if (dt.isValid()) return dt;
    }
    if (type == QMetaType::QDate) return QDate::fromString(s, Qt::ISODate);
    if (type == QMetaType::QTime) return QTime::fromString(s, Qt::ISODate);
    return QDateTime::fromString(s, Qt::ISODate).toLocalTime();
}

// A bound value as the text the server reads it from (null for NULL); as the server's Qt
// driver writes it into its statement, but sent apart from the statement.
std::optional<QByteArray> serverParameterText(const QVariant& v) {
    if (isNullValue(v)) return std::nullopt;
    switch (v.typeId()) {
        case QMetaType::Bool:
            return QByteArray(v.toBool() ? "true" : "false");
        case QMetaType::Double: {
            const double d = v.toDouble();
            if (std::isnan(d)) return QByteArray("NaN");
            if (std::isinf(d)) return QByteArray(d > 0 ? "Infinity" : "-Infinity");
            return QByteArray::number(d, 'g', QLocale::FloatingPointShortest);
        }
        case QMetaType::QByteArray:
            return "\\x" + v.toByteArray().toHex();
        case QMetaType::QTime:
            return v.toTime().toString(QStringLiteral("hh:mm:ss.zzz")).toLatin1();
        default:
            return v.toString().toUtf8();
    }
}

struct PgResultDeleter {
    void operator()(PGresult* r) const { PQclear(r); }
};
using PgResult = std::unique_ptr<PGresult, PgResultDeleter>;

// Statements on the server go straight to libpq through the driver's own connection (same
// session, same transaction): the whole result arrives in one round trip, and each value is
// copied once from its text into the recordset's cells. The driver itself asks for one row at a
// time and makes a QVariant of every cell, which costs three times the server's own time on a
// long list. Values, types and NULLs are those the driver reads (the same type table, its
// readings of numbers, dates and bytes); dates and time stamps are read once per distinct text.
// Values are sent as parameters apart from the statement, each as the text the driver would
// have written for it, so the server gives them the same types.
class ServerStatement {
public:
    explicit ServerStatement(PGconn* conn) : m_conn(conn) {}

    bool run(const QString& sql, const QVariantList& params, const Connection& c, const QString& tableHint,
             Recordset& rs, QString& error) {
        PgResult res = execute(sql, params, c);
        const ExecStatusType status = res ? PQresultStatus(res.get()) : PGRES_FATAL_ERROR;
        if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK) {
            error = failure(res.get());
            return false;
        }
        PGresult* r = res.get();
        const int fields = PQnfields(r);
        const int rows = PQntuples(r);
        QStringList names;
        std::vector<int> types;
        for (int i = 0; i < fields; ++i) {
            names << QString::fromUtf8(PQfname(r, i));
            types.push_back(serverValueType(PQftype(r, i)));
        }
        RowReader reader(names, tableHint);
        RecordsetBuilder& b = reader.builder();
        qsizetype textBytes = 0;
        for (int i = 0; i < fields; ++i)
            if (types[i] == QMetaType::QString && !reader.isDate(i))
                for (int row = 0; row < rows; ++row) textBytes += PQgetlength(r, row, i);
        b.reserve(rows, textBytes);
        // One cache of read values per date, time or time stamp field: distinct text → shared index.
        std::vector<QHash<QByteArray, int>> shared(static_cast<size_t>(fields));
        for (int row = 0; row < rows; ++row)
            for (int i = 0; i < fields; ++i) {
                const int type = types[i];
                if (PQgetisnull(r, row, i)) {
                    if (reader.isDate(i))
                        reader.addValue(i, QVariant(QMetaType(type)));
                    else
                        b.addNull(type);
                    continue;
                }
                const char* p = PQgetvalue(r, row, i);
                const int n = PQgetlength(r, row, i);
                switch (type) {
                    case QMetaType::QString:
                        if (reader.isDate(i))
                            reader.addDateText(p, n);
                        else
                            b.addUtf8(p, n);
                        break;
                    case QMetaType::QDate:
                    case QMetaType::QTime:
                    case QMetaType::QDateTime: {
                        QHash<QByteArray, int>& seen = shared[static_cast<size_t>(i)];
                        const QByteArray key = QByteArray::fromRawData(p, n);
                        auto it = seen.constFind(key);
                        if (it == seen.constEnd()) {
                            QVariant v = serverTemporal(type, p, n);
                            if (reader.isDate(i)) {
                                const QDateTime dt = toDateTime(v);
                                if (dt.isValid()) v = dt;
                            }
                            it = seen.insert(QByteArray(p, n), b.share(v));
                        }
                        b.addShared(*it);
                        break;
                    }
                    default:
                        addValue(reader, i, type, p, n);
                        break;
                }
            }
        reader.finish(rs, names, [&types](int i) { return types[static_cast<size_t>(i)]; });
        return true;
    }

private:
    // Sends the statement (the values apart from it) and takes its first result.
    PgResult execute(const QString& sql, const QVariantList& params, const Connection& c) {
        std::vector<std::optional<QByteArray>> texts;
        std::vector<const char*> values;
        texts.reserve(static_cast<size_t>(params.size()));
        for (const QVariant& v : params) texts.push_back(serverParameterText(c.bindable(v)));
        for (const auto& t : texts) values.push_back(t ? t->constData() : nullptr);
        int sent;
        if (params.isEmpty()) {
            sent = PQsendQuery(m_conn, sql.toUtf8().constData());
        } else {
            const QByteArray text = SqlDialect::numberedParameters(sql).toUtf8();
            sent = PQsendQueryParams(m_conn, text.constData(), static_cast<int>(values.size()), nullptr, values.data(),
                                     nullptr, nullptr, 0);
        }
        if (!sent) return nullptr;
        PgResult first(PQgetResult(m_conn));
        while (PGresult* more = PQgetResult(m_conn)) PQclear(more);
        return first;
    }

    // A number, boolean or bytes value.
    static void addValue(RowReader& reader, int field, int type, const char* p, int n) {
        RecordsetBuilder& b = reader.builder();
        const bool date = reader.isDate(field);
        switch (type) {
            case QMetaType::Bool:
                if (date)
                    reader.addDateValue(p[0] == 't');
                else
                    b.addBoolean(p[0] == 't');
                return;
            case QMetaType::Int:
                if (date)
                    reader.addDateValue(std::atoi(p));
                else
                    b.addInteger(std::atoi(p), true);
                return;
            case QMetaType::LongLong: {
                // Negative values as LongLong, the others as ULongLong, as the driver reads them.
                const QByteArrayView text(p, n);
                if (date)
                    reader.addDateValue(p[0] == '-' ? QVariant(text.toLongLong()) : QVariant(text.toULongLong()));
                else if (p[0] == '-')
                    b.addInteger(text.toLongLong());
                else
                    b.addUnsigned(text.toULongLong());
                return;
            }
            case QMetaType::Double: {
                const QVariant v = serverReal(p, n);
                if (date)
                    reader.addDateValue(v);
                else if (v.isValid())
                    b.addReal(v.toDouble());
                else
                    b.addNull(0);
                return;
            }
            case QMetaType::QByteArray: {
                size_t length = 0;
                unsigned char* bytes = PQunescapeBytea(reinterpret_cast<const unsigned char*>(p), &length);
                const QByteArray value(reinterpret_cast<const char*>(bytes), static_cast<qsizetype>(length));
                PQfreemem(bytes);
                if (date)
                    reader.addDateValue(value);
                else
                    b.addBytes(value.constData(), value.size());
                return;
            }
            default:
                b.addUtf8(p, n);
                return;
        }
    }

    QString failure(const PGresult* res) const {
        QString text = QString::fromUtf8(res ? PQresultErrorMessage(res) : PQerrorMessage(m_conn)).trimmed();
        if (res) {
            const char* state = PQresultErrorField(res, PG_DIAG_SQLSTATE);
            if (state) text += QStringLiteral(" (%1)").arg(QString::fromLatin1(state));
        }
        return text + QStringLiteral(" Unable to create query");
    }

    PGconn* m_conn;
};

// The driver's own connection, when it is a libpq one that is free for a statement (no other
// result still being read from it).
PGconn* serverHandle(const QSqlDatabase& db) {
    const QVariant h = db.driver() ? db.driver()->handle() : QVariant();
    // Qt names the type after libpq's struct behind the PGconn typedef.
    if (!h.isValid() || (qstrcmp(h.typeName(), "pg_conn*") != 0 && qstrcmp(h.typeName(), "PGconn*") != 0))
        return nullptr;
    PGconn* conn = *static_cast<PGconn* const*>(h.constData());
    return conn && PQtransactionStatus(conn) != PQTRANS_ACTIVE ? conn : nullptr;
}

}  // namespace

bool Connection::query(Recordset& rs, const QString& sql, const QVariantList& params, const QString& tableHint) {
    rs.close();
    if (!isOpen()) {
        m_lastError = QStringLiteral("connection closed");
        return false;
    }
    const auto runNative = [&](auto&& statement) {
        if (statement.run(sql, params, *this, tableHint, rs, m_lastError)) return true;
        rs.close();
        return false;
    };
    if (engine() == Engine::Embedded) {
        if (sqlite3* handle = embeddedHandle(database())) return runNative(EmbeddedStatement(handle));
    } else if (PGconn* handle = serverHandle(database())) {
        return runNative(ServerStatement(handle));
    }
    QSqlQuery q(database());
    q.setForwardOnly(true);
    if (!runQuery(q, sql, params, *this)) {
        m_lastError = q.lastError().text();
        return false;
    }
    const QSqlRecord rec = q.record();
    const int n = rec.count();
    QStringList names;
    for (int i = 0; i < n; ++i) names << rec.fieldName(i);
    RowReader reader(names, tableHint);
    while (q.next())
        for (int i = 0; i < n; ++i) reader.addValue(i, q.value(i));
    reader.finish(rs, names, [&rec](int i) { return rec.field(i).metaType().id(); });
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

QVariant Connection::scalar(const QString& sql, const QVariantList& params) {
    Recordset rs;
    if (!query(rs, sql, params) || rs.eof()) return {};
    return rs.value(0);
}

bool Connection::beginTransaction() {
    return isOpen() && database().transaction();
}
bool Connection::beginLockedTransaction(const QString& table) {
    if (!isOpen()) return false;
    QSqlQuery q(database());
    if (engine() == Engine::Embedded) {
        // Qt's own BEGIN is deferred; the driver's COMMIT and ROLLBACK end this one as well.
        if (q.exec(QStringLiteral("BEGIN IMMEDIATE"))) return true;
        m_lastError = q.lastError().text();
        return false;
    }
    if (!database().transaction()) {
        m_lastError = database().lastError().text();
        return false;
    }
    if (q.exec(QStringLiteral("LOCK TABLE %1 IN SHARE ROW EXCLUSIVE MODE").arg(SqlDialect::quote(table)))) return true;
    m_lastError = q.lastError().text();
    database().rollback();
    return false;
}
bool Connection::commit() {
    return isOpen() && database().commit();
}
bool Connection::rollback() {
    return isOpen() && database().rollback();
}

bool Connection::serverDatabaseExists(const ConnectionTarget& target, const QString& name, bool& reachable,
                                      QString* error) {
    const QString probeName = nextConnectionName();
    bool exists = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), probeName);
        configureServer(db, target, QStringLiteral("postgres"));
        reachable = db.open();
        if (reachable) {
            {  // gone before the connection closes: its prepared statement is freed on it
                QSqlQuery q(db);
                q.prepare(QStringLiteral("SELECT 1 FROM pg_database WHERE datname = ?"));
                q.bindValue(0, name);
                exists = q.exec() && q.next();
            }
            db.close();
        } else if (error) {
            *error = db.lastError().text();
        }
    }
    QSqlDatabase::removeDatabase(probeName);
    return exists;
}

}  // namespace lumetra
