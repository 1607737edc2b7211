#include "platform/ServerStatement.h"

#include <libpq-fe.h>

#include <QHash>
#include <QLocale>
#include <QSqlDriver>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <optional>
#include <vector>

#include "platform/RowReader.h"
#include "platform/SqlDialect.h"
#include "platform/StatementValues.h"

namespace lumetra {

namespace {

// The type OIDs of the server's built-in types that the server's Qt driver reads as other than
// text.
enum ServerOid : Oid {
    BoolOid = 16,
    ByteaOid = 17,
    Int8Oid = 20,
    Int2Oid = 21,
    Int4Oid = 23,
    RegprocOid = 24,
    TextOid = 25,
    XidOid = 28,
    CidOid = 29,
    Float4Oid = 700,
    Float8Oid = 701,
    AbstimeOid = 702,
    ReltimeOid = 703,
    BpcharOid = 1042,
    VarcharOid = 1043,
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

// A real as the server writes it; none when it is no number.
std::optional<double> serverReal(const char* text, int length) {
    // Every text the server writes for a real (decimals, exponents, NaN, Infinity and -Infinity).
    double d = 0;
    const auto [end, ec] = std::from_chars(text, text + length, d);
    if (ec == std::errc() && end == text + length) return d;
    return std::nullopt;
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

// The values of one statement as the texts the server reads them from, alive while it runs.
class ParameterTexts {
public:
    ParameterTexts(const QVariantList& params, const Connection& c) {
        m_texts.reserve(static_cast<size_t>(params.size()));
        for (const QVariant& v : params) m_texts.push_back(serverParameterText(c.bindable(v)));
        for (const auto& t : m_texts) m_values.push_back(t ? t->constData() : nullptr);
    }
    int count() const { return static_cast<int>(m_values.size()); }
    const char* const* values() const { return m_values.data(); }

private:
    std::vector<std::optional<QByteArray>> m_texts;
    std::vector<const char*> m_values;
};

bool succeeded(const PGresult* res) {
    const ExecStatusType status = res ? PQresultStatus(res) : PGRES_FATAL_ERROR;
    return status == PGRES_TUPLES_OK || status == PGRES_COMMAND_OK;
}

// The rows a statement changed, as the server counts them (none for a statement without a count).
int rowsChanged(PGresult* res) {
    return QByteArrayView(PQcmdTuples(res)).toInt();
}

// Sends the statement (the values apart from it) and takes its results: the first that failed,
// else the last. The server refuses a text of several statements, as the embedded file does.
PgResult sendStatement(PGconn* conn, const QString& sql, const QVariantList& params, const Connection& c) {
    const ParameterTexts values(params, c);
    const QByteArray text = SqlDialect::numberedParameters(sql).toUtf8();
    if (!PQsendQueryParams(conn, text.constData(), values.count(), nullptr, values.values(), nullptr, nullptr, 0))
        return nullptr;
    PgResult kept(PQgetResult(conn));
    while (PGresult* more = PQgetResult(conn)) {
        if (succeeded(kept.get()))
            kept.reset(more);
        else
            PQclear(more);
    }
    return kept;
}

// A number, boolean or bytes value.
void addValue(RowReader& reader, int field, int type, const char* p, int n) {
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
            const std::optional<double> v = serverReal(p, n);
            if (date)
                reader.addDateValue(v ? QVariant(*v) : QVariant());
            else if (v)
                b.addReal(*v);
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

// One row of a result into the recordset; `shared` caches each temporal field's read values.
void addRow(RowReader& reader, const std::vector<int>& types, std::vector<QHash<QByteArray, int>>& shared,
            const PGresult* r, int row) {
    RecordsetBuilder& b = reader.builder();
    for (int i = 0; i < static_cast<int>(types.size()); ++i) {
        const int type = types[static_cast<size_t>(i)];
        // A NULL stays one in a date field too, of the column's type.
        if (PQgetisnull(r, row, i)) {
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
}

QString failure(PGconn* conn, const PGresult* res) {
    QString text = QString::fromUtf8(res ? PQresultErrorMessage(res) : PQerrorMessage(conn)).trimmed();
    if (res) {
        const char* state = PQresultErrorField(res, PG_DIAG_SQLSTATE);
        if (state) text += QStringLiteral(" (%1)").arg(QString::fromLatin1(state));
    }
    return text + QStringLiteral(" Unable to create query");
}

// Sends a query whose rows are then taken one at a time with PQgetResult, as text (binary false)
// or as the server holds them; false with the reason in `error` when it could not be sent.
bool sendForRows(PGconn* conn, const QString& sql, const QVariantList& params, const Connection& c, bool binary,
                 QString& error) {
    const QByteArray text = SqlDialect::numberedParameters(sql).toUtf8();
    const ParameterTexts values(params, c);
    if (!PQsendQueryParams(conn, text.constData(), values.count(), nullptr, values.values(), nullptr, nullptr,
                           binary ? 1 : 0)) {
        error = failure(conn, nullptr);
        return false;
    }
    PQsetSingleRowMode(conn);
    return true;
}

}  // namespace

PGconn* ServerStatement::handleOf(const QSqlDatabase& db) {
    const QVariant h = db.driver() ? db.driver()->handle() : QVariant();
    // Qt names the type after libpq's struct behind the PGconn typedef.
    if (!h.isValid() || (qstrcmp(h.typeName(), "pg_conn*") != 0 && qstrcmp(h.typeName(), "PGconn*") != 0))
        return nullptr;
    PGconn* conn = *static_cast<PGconn* const*>(h.constData());
    return conn && PQtransactionStatus(conn) != PQTRANS_ACTIVE ? conn : nullptr;
}

bool ServerStatement::run(const QString& sql, const QVariantList& params, const Connection& c, const QString& tableHint,
                          Recordset& rs, QString& error) {
    // One statement, its rows taken one at a time as they arrive and copied straight into the
    // recordset: the server's whole result is never held beside it.
    if (!sendForRows(m_conn, sql, params, c, false, error)) return false;
    QStringList names;
    std::vector<int> types;
    std::optional<RowReader> reader;
    // One cache of read values per date, time or time stamp field: distinct text → shared index.
    std::vector<QHash<QByteArray, int>> shared;
    PgResult failed;
    while (PGresult* next = PQgetResult(m_conn)) {
        PgResult res(next);
        const ExecStatusType status = PQresultStatus(next);
        if (failed) continue;
        if (status != PGRES_SINGLE_TUPLE && !succeeded(next)) {
            failed = std::move(res);
            continue;
        }
        if (!reader) {
            const int fields = PQnfields(next);
            for (int i = 0; i < fields; ++i) {
                names << QString::fromUtf8(PQfname(next, i));
                types.push_back(serverValueType(PQftype(next, i)));
            }
            reader.emplace(names, tableHint);
            shared.resize(static_cast<size_t>(fields));
        }
        for (int row = 0, rows = PQntuples(next); row < rows; ++row) addRow(*reader, types, shared, next, row);
    }
    if (failed) {
        error = failure(m_conn, failed.get());
        return false;
    }
    if (!reader) reader.emplace(names, tableHint);
    reader->finish(rs, names, [&types](int i) { return types[static_cast<size_t>(i)]; });
    return true;
}

bool ServerStatement::runKeyedBytes(const QString& sql, const QVariantList& params, const Connection& c,
                                    const std::function<void(const QString& key, const QByteArray& bytes)>& each,
                                    QString& error) {
    if (!sendForRows(m_conn, sql, params, c, true, error)) return false;
    PgResult failed;
    QString wrongShape;
    while (PGresult* next = PQgetResult(m_conn)) {
        PgResult res(next);
        if (failed || !wrongShape.isEmpty()) continue;
        if (PQresultStatus(next) != PGRES_SINGLE_TUPLE) {
            if (!succeeded(next)) failed = std::move(res);
            continue;
        }
        // In a binary result a text (text, varchar, char) is its UTF-8 bytes; other types are not.
        const Oid key = PQnfields(next) == 2 ? PQftype(next, 0) : 0;
        if ((key != TextOid && key != BpcharOid && key != VarcharOid) || PQftype(next, 1) != ByteaOid) {
            wrongShape = QStringLiteral("the query does not read a text key and bytes");
            continue;
        }
        each(QString::fromUtf8(PQgetvalue(next, 0, 0), PQgetlength(next, 0, 0)),
             PQgetisnull(next, 0, 1) ? QByteArray() : QByteArray(PQgetvalue(next, 0, 1), PQgetlength(next, 0, 1)));
    }
    if (failed) error = failure(m_conn, failed.get());
    if (!wrongShape.isEmpty()) error = wrongShape;
    return !failed && wrongShape.isEmpty();
}

bool ServerStatement::exec(const QString& sql, const QVariantList& params, const Connection& c, ExecResult& r) {
    PgResult res = sendStatement(m_conn, sql, params, c);
    if (!succeeded(res.get())) {
        r.error = failure(m_conn, res.get());
        return false;
    }
    r.rowsAffected = rowsChanged(res.get());
    r.ok = true;
    return true;
}

bool ServerStatement::execEach(const QString& sql, const QList<QVariantList>& rows, const Connection& c,
                               RowsChanged each, ExecResult& r) {
    // The session's unnamed statement, prepared once for every row.
    const QByteArray text = SqlDialect::numberedParameters(sql).toUtf8();
    const PgResult prepared(PQprepare(m_conn, "", text.constData(), 0, nullptr));
    if (!succeeded(prepared.get())) {
        r.error = failure(m_conn, prepared.get());
        return false;
    }
    for (const QVariantList& params : rows) {
        const ParameterTexts values(params, c);
        const PgResult res(PQexecPrepared(m_conn, "", values.count(), values.values(), nullptr, nullptr, 0));
        if (!succeeded(res.get())) {
            r.error = failure(m_conn, res.get());
            return false;
        }
        if (!addRowsAffected(r, rowsChanged(res.get()), each)) return false;
    }
    r.ok = true;
    return true;
}

}  // namespace lumetra
