/*
 * Runs SQL text directly on the SQLite handle behind a Qt connection. Both run() and runEach() let
 * prepare() compile the text into m_stmt and bindAll() check and bind the values before stepping.
 * run() feeds the cells to a RowReader and fills the caller's recordset after the last row, while
 * runEach() resets and rebinds the same statement for the next row and adds up the changes. The
 * handle is borrowed, but the statement belongs to the object, so one object serves one call.
 */
#include "platform/EmbeddedStatement.h"

#include <sqlite3.h>

#include <QSqlDriver>

#include "platform/RowReader.h"
#include "platform/StatementValues.h"

namespace lumetra {

namespace {
// The type the embedded driver gives a column of that declared type.
int declaredEmbeddedType(const char* declared) {
    // An expression column such as COUNT(*) has no declared type: SQLite returns null, which ends
    // as text below.
    const QByteArray t = QByteArray(declared ? declared : "").toLower();
    if (t == "integer" || t == "int") return QMetaType::Int;
    // Whole names are compared except for numeric, so NUMERIC(10,2) is a double while BIGINT or
    // VARCHAR(20) falls through to text.
    if (t == "double" || t == "float" || t == "real" || t.startsWith("numeric")) return QMetaType::Double;
    if (t == "blob") return QMetaType::QByteArray;
    if (t == "boolean" || t == "bool") return QMetaType::Bool;
    return QMetaType::QString;
}
}  // namespace

sqlite3* EmbeddedStatement::handleOf(const QSqlDatabase& db) {
    const QVariant h = db.driver() ? db.driver()->handle() : QVariant();
    if (!h.isValid() || qstrcmp(h.typeName(), "sqlite3*") != 0) return nullptr;
    // The variant holds the pointer itself, so constData() is the address of a sqlite3* and is
    // dereferenced once.
    return *static_cast<sqlite3* const*>(h.constData());
}

EmbeddedStatement::~EmbeddedStatement() {
    // SQLite refuses to close a connection that has an unfinalized statement, so this object has
    // to go before the connection is closed.
    if (m_stmt) sqlite3_finalize(m_stmt);
}

bool EmbeddedStatement::run(const QString& sql, const QVariantList& params, const Connection& c,
                            const QString& tableHint, Recordset& rs, QString& error) {
    if (!prepare(sql, error)) return false;
    if (!m_stmt) {  // no statement in the text
        rs.reset({}, {}, {});
        return true;
    }
    if (!bindAll(params, c, error)) return false;
    const int fields = sqlite3_column_count(m_stmt);
    QStringList names;
    for (int i = 0; i < fields; ++i) names << QString::fromUtf8(sqlite3_column_name(m_stmt, i));
    RowReader reader(names, tableHint);
    RecordsetBuilder& b = reader.builder();
    int rc;
    while ((rc = sqlite3_step(m_stmt)) == SQLITE_ROW) {
        for (int i = 0; i < fields; ++i) {
            // The cell's value taken once; reading it through the value calls skips the statement
            // checks that each column call makes again. The value is unprotected (no mutex taken),
            // which holds because a connection is only ever used by one thread at a time.
            sqlite3_value* v = sqlite3_column_value(m_stmt, i);
            // SQLite types the value, not the column, so one column may give an integer in one row
            // and a text in the next.
            switch (sqlite3_value_type(v)) {
                case SQLITE_NULL:
                    b.addNull(QMetaType::QString);
                    break;
                case SQLITE_INTEGER:
                    if (reader.isDate(i))
                        reader.addDateValue(static_cast<qlonglong>(sqlite3_value_int64(v)));
                    else
                        b.addInteger(sqlite3_value_int64(v));
                    break;
                case SQLITE_FLOAT:
                    if (reader.isDate(i))
                        reader.addDateValue(sqlite3_value_double(v));
                    else
                        b.addReal(sqlite3_value_double(v));
                    break;
                case SQLITE_BLOB: {
                    const char* p = static_cast<const char*>(sqlite3_value_blob(v));
                    const int n = sqlite3_value_bytes(v);
                    if (reader.isDate(i))
                        reader.addDateValue(QByteArray(p, n));
                    else
                        b.addBytes(p, n);
                    break;
                }
                default: {
                    // The text call comes before the byte count because it may convert the value
                    // to UTF-8, and the count is then that of the converted form. The pointer
                    // holds only until the next step.
                    const char* p = reinterpret_cast<const char*>(sqlite3_value_text(v));
                    const int n = sqlite3_value_bytes(v);
                    if (reader.isDate(i))
                        reader.addDateText(p, n);
                    else
                        b.addUtf8(p, n);
                    break;
                }
            }
        }
    }
    // The loop also ends on an error; the rows gathered so far are then dropped and rs stays as it
    // was.
    if (rc != SQLITE_DONE) {
        error = failure(QStringLiteral("Unable to fetch row"));
        return false;
    }
    reader.finish(rs, names, [this](int i) { return declaredEmbeddedType(sqlite3_column_decltype(m_stmt, i)); });
    return true;
}

bool EmbeddedStatement::runEach(const QString& sql, const QList<QVariantList>& rows, const Connection& c,
                                RowsChanged each, ExecResult& r) {
    if (!prepare(sql, r.error)) return false;
    if (!m_stmt) {
        r.error = failure(QStringLiteral("Unable to execute statement"));
        return false;
    }
    for (const QVariantList& params : rows) {
        // SQLite refuses to bind to a statement that was stepped and not reset; on the first pass
        // the reset changes nothing.
        sqlite3_reset(m_stmt);
        if (!bindAll(params, c, r.error)) return false;
        const int rc = sqlite3_step(m_stmt);
        if (rc != SQLITE_DONE && rc != SQLITE_ROW) {
            r.error = failure(QStringLiteral("Unable to fetch row"));
            return false;
        }
        if (!addRowsAffected(r, sqlite3_changes(m_db), each)) return false;
    }
    // Also reached for an empty list of rows, where nothing was executed.
    r.ok = true;
    return true;
}

bool EmbeddedStatement::prepare(const QString& sql, QString& error) {
    const QByteArray text = sql.toUtf8();
    const char* tail = nullptr;
    if (sqlite3_prepare_v2(m_db, text.constData(), static_cast<int>(text.size()), &m_stmt, &tail) != SQLITE_OK) {
        error = failure(QStringLiteral("Unable to execute statement"));
        return false;
    }
    // The engine prepares the first statement only: the rest would be dropped without a word.
    if (!QByteArray(tail, text.constData() + text.size() - tail).trimmed().isEmpty()) {
        // "DELETE FROM a; DELETE FROM b" leaves the second statement as the tail and is refused,
        // while a closing semicolon and line break pass. A comment after the semicolon is refused
        // as well.
        error = QStringLiteral("Unable to execute multiple statements at a time");
        return false;
    }
    return true;
}

bool EmbeddedStatement::bindAll(const QVariantList& params, const Connection& c, QString& error) {
    // The engine would leave a missing value NULL and drop an extra one.
    if (params.size() != sqlite3_bind_parameter_count(m_stmt)) {
        // A named parameter used twice in the text counts once.
        error = QStringLiteral("Parameter count mismatch");
        return false;
    }
    for (int i = 0; i < params.size(); ++i)
        if (!bind(i + 1, c.bindable(params[i]))) {
            error = failure(QStringLiteral("Unable to bind parameters"));
            return false;
        }
    return true;
}

QString EmbeddedStatement::failure(const QString& what) const {
    // The engine's text comes first: engineRefusalReason() ends the column list of a UNIQUE
    // failure at " Unable", the word that starts the phrases passed in after a prepare, step or
    // bind.
    return QString::fromUtf8(sqlite3_errmsg(m_db)) + u' ' + what;
}

bool EmbeddedStatement::bind(int at, const QVariant& v) {
    if (isNullValue(v)) return sqlite3_bind_null(m_stmt, at) == SQLITE_OK;
    switch (v.typeId()) {
        case QMetaType::QByteArray: {
            const QByteArray a = v.toByteArray();
            // SQLITE_TRANSIENT makes SQLite copy the bytes, since the local array is gone before
            // the statement is stepped.
            return sqlite3_bind_blob(m_stmt, at, a.constData(), static_cast<int>(a.size()), SQLITE_TRANSIENT) ==
                   SQLITE_OK;
        }
        case QMetaType::Int:
        case QMetaType::Bool:
            return sqlite3_bind_int(m_stmt, at, v.toInt()) == SQLITE_OK;
        case QMetaType::Double:
            return sqlite3_bind_double(m_stmt, at, v.toDouble()) == SQLITE_OK;
        // Unsigned values above 2147483647 do not fit the 32-bit call, so they take the 64-bit
        // one.
        case QMetaType::UInt:
        case QMetaType::LongLong:
            return sqlite3_bind_int64(m_stmt, at, v.toLongLong()) == SQLITE_OK;
        case QMetaType::QDateTime:
            // A local 14:07:09 on 5 March 2016 becomes "2016-03-05T14:07:09.000"; a date wanted in
            // the stored form, with a space, has to arrive as text.
            return bindText(at, v.toDateTime().toString(Qt::ISODateWithMs));
        case QMetaType::QTime:
            return bindText(at, v.toTime().toString(QStringLiteral("hh:mm:ss.zzz")));
        default:
            return bindText(at, v.toString());
    }
}
bool EmbeddedStatement::bindText(int at, const QString& text) {
    const QByteArray u = text.toUtf8();
    return sqlite3_bind_text(m_stmt, at, u.constData(), static_cast<int>(u.size()), SQLITE_TRANSIENT) == SQLITE_OK;
}

}  // namespace lumetra
