#pragma once

// Times a list load the way a window does it (statement, Connection::query into a recordset,
// grid fill) beside the same statement run bare through QSqlQuery, every value read once, and
// stepped through the engine's own C interface (sqlite3 or libpq) as the program reads it (values
// by type on the file, row by row on the server): the floor; on the server also with the whole
// result collected first, the floor before the program read row by row.

#include <libpq-fe.h>
#include <sqlite3.h>

#include <QElapsedTimer>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <cstdio>
#include <cstdlib>
#include <functional>

#include "BenchMedian.h"
#include "BenchSql.h"
#include "core/ApplicationContext.h"
#include "platform/BulkStatements.h"
#include "platform/Connection.h"
#include "platform/Recordset.h"
#include "platform/StatementValues.h"

struct ListLoadTiming {
    QList<double> raw, whole, bare, query, load;  // whole: the server's floor with its whole result collected
    int rows = 0;
};

// Values as the C interface takes them: each as the program binds it, and its text.
struct RawParams {
    QList<QVariant> values;
    QList<QByteArray> texts;
    QList<const char*> marks;
};

inline RawParams rawParams(const lumetra::Connection& c, const QVariantList& params) {
    RawParams p;
    for (const QVariant& v : params) {
        p.values << c.bindable(v);
        p.texts << lumetra::Recordset::valueText(p.values.last()).toUtf8();
    }
    for (int i = 0; i < p.texts.size(); ++i)
        p.marks << (lumetra::isNullValue(p.values[i]) ? nullptr : p.texts[i].constData());
    return p;
}

inline sqlite3* rawEmbeddedHandle(lumetra::Connection& c) {
    const QVariant handle = c.database().driver()->handle();
    return *static_cast<sqlite3* const*>(handle.constData());
}

inline PGconn* rawServerHandle(lumetra::Connection& c) {
    const QVariant handle = c.database().driver()->handle();
    return *static_cast<PGconn* const*>(handle.constData());
}

// The statement prepared on the embedded file with its values bound; null when it fails.
inline sqlite3_stmt* rawEmbeddedStatement(sqlite3* db, const QString& sql, const RawParams& p) {
    sqlite3_stmt* st = nullptr;
    const QByteArray text = sql.toUtf8();
    if (sqlite3_prepare_v2(db, text.constData(), -1, &st, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "%s\n", sqlite3_errmsg(db));
        return nullptr;
    }
    for (int i = 0; i < p.texts.size(); ++i) {
        const int type = p.values[i].typeId();
        if (!p.marks[i])
            sqlite3_bind_null(st, i + 1);
        else if (type == QMetaType::Int || type == QMetaType::LongLong || type == QMetaType::Bool)
            sqlite3_bind_int64(st, i + 1, p.values[i].toLongLong());
        else if (type == QMetaType::Double)
            sqlite3_bind_double(st, i + 1, p.values[i].toDouble());
        else
            sqlite3_bind_text(st, i + 1, p.texts[i].constData(), static_cast<int>(p.texts[i].size()), SQLITE_STATIC);
    }
    return st;
}

// The current row's values read by their type, as the program's reader takes them (numbers as
// numbers, texts and bytes as they are stored); a sum of what was read, so nothing is skipped.
inline qsizetype rawEmbeddedRow(sqlite3_stmt* st, int fields) {
    qsizetype touched = 0;
    for (int f = 0; f < fields; ++f) {
        switch (sqlite3_column_type(st, f)) {
            case SQLITE_INTEGER:
                touched += sqlite3_column_int64(st, f) & 1;
                break;
            case SQLITE_FLOAT:
                touched += sqlite3_column_double(st, f) > 0;
                break;
            case SQLITE_TEXT:
                touched += (sqlite3_column_text(st, f) != nullptr) + sqlite3_column_bytes(st, f);
                break;
            case SQLITE_BLOB:
                touched += (sqlite3_column_blob(st, f) != nullptr) + sqlite3_column_bytes(st, f);
                break;
            default:
                break;
        }
    }
    return touched;
}

// Hands each row of the statement to `row` (the embedded file's statement, or the server's result
// of that one row), read through the engine's C interface as the program reads: on the embedded
// file stepped, on the server in single-row mode, row by row as the rows arrive (or, with
// `wholeResult`, collected in one result first). The row count, or -1 when it fails.
inline int rawRows(lumetra::Connection& c, const lumetra::BoundQuery& q, bool wholeResult,
                   const std::function<void(sqlite3_stmt*, const PGresult*, int row)>& row) {
    const RawParams p = rawParams(c, q.params);
    int rows = 0;
    if (c.engine() == lumetra::Engine::Embedded) {
        sqlite3_stmt* st = rawEmbeddedStatement(rawEmbeddedHandle(c), q.sql, p);
        if (!st) return -1;
        int step = SQLITE_ROW;
        while ((step = sqlite3_step(st)) == SQLITE_ROW) row(st, nullptr, rows++);
        sqlite3_finalize(st);
        return step == SQLITE_DONE ? rows : -1;
    }
    PGconn* pg = rawServerHandle(c);
    const QByteArray sql = lumetra::SqlDialect::numberedParameters(q.sql).toUtf8();
    if (wholeResult) {
        PGresult* res = PQexecParams(pg, sql.constData(), static_cast<int>(p.marks.size()), nullptr,
                                     p.marks.constData(), nullptr, nullptr, 0);
        const bool ok = PQresultStatus(res) == PGRES_TUPLES_OK;
        if (!ok) std::fprintf(stderr, "%s\n", PQresultErrorMessage(res));
        for (int r = 0; ok && r < PQntuples(res); ++r) row(nullptr, res, r);
        rows = ok ? PQntuples(res) : -1;
        PQclear(res);
        return rows;
    }
    if (!PQsendQueryParams(pg, sql.constData(), static_cast<int>(p.marks.size()), nullptr, p.marks.constData(), nullptr,
                           nullptr, 0) ||
        !PQsetSingleRowMode(pg)) {
        std::fprintf(stderr, "%s\n", PQerrorMessage(pg));
        return -1;
    }
    bool ok = true;
    while (PGresult* res = PQgetResult(pg)) {
        const ExecStatusType status = PQresultStatus(res);
        if (status == PGRES_SINGLE_TUPLE)
            row(nullptr, res, rows++);
        else if (status != PGRES_TUPLES_OK) {
            std::fprintf(stderr, "%s\n", PQresultErrorMessage(res));
            ok = false;
        }
        PQclear(res);
    }
    return ok ? rows : -1;
}

// The statement through the engine's C interface, every value read once as the program reads it
// (see rawRows): the floor of a list. The row count, or -1 when it fails.
inline int rawListRun(lumetra::Connection& c, const lumetra::BoundQuery& q, bool wholeResult = false) {
    qsizetype touched = 0;
    const int rows = rawRows(c, q, wholeResult, [&touched](sqlite3_stmt* st, const PGresult* res, int r) {
        if (st) {
            touched += rawEmbeddedRow(st, sqlite3_column_count(st));
            return;
        }
        const int at = PQntuples(res) == 1 ? 0 : r;
        for (int f = 0; f < PQnfields(res); ++f) touched += PQgetlength(res, at, f) + (*PQgetvalue(res, at, f) ? 0 : 1);
    });
    return touched >= 0 ? rows : -1;
}

// The member rows held as the write unit holds them before a write: on the server locked as
// they are read, in byte order, with `lock` (the unit's FOR SHARE for a write that keeps them,
// FOR NO KEY UPDATE for one that changes them, FOR UPDATE for one that removes them); on the
// embedded file read, its transaction's write lock holding them.
inline lumetra::BoundQuery benchMemberHold(const lumetra::Connection& c, const QStringList& members,
                                           const QString& lock = QStringLiteral("FOR SHARE")) {
    const lumetra::BulkStatements::Statement named =
        lumetra::BulkStatements::oneOf(c.engine(), QStringLiteral("\"会员编号\""), members);
    QString sql = QStringLiteral("SELECT \"会员编号\" FROM \"会员信息表\" WHERE ") + named.sql;
    if (c.engine() == lumetra::Engine::Server)
        sql += QStringLiteral(" ORDER BY ") + c.dialect().inByteOrder(QStringLiteral("\"会员编号\"")) +
               QLatin1Char(' ') + lock;
    return {sql, named.params};
}

// Statements in one transaction of their own (on the embedded file BEGIN IMMEDIATE, as the
// program's writes begin), through the engine's C interface, every row a query gives read; the
// rows the writes changed, or -1 when one fails (then all rolled back).
inline int rawWriteRun(lumetra::Connection& c, const QList<lumetra::BoundQuery>& statements) {
    int changed = 0;
    if (c.engine() == lumetra::Engine::Embedded) {
        sqlite3* db = rawEmbeddedHandle(c);
        if (sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) return -1;
        bool done = true;
        for (const lumetra::BoundQuery& q : statements) {
            const RawParams p = rawParams(c, q.params);  // bound as is: alive until the step
            sqlite3_stmt* st = rawEmbeddedStatement(db, q.sql, p);
            const bool query = st && sqlite3_column_count(st) > 0;
            int step = SQLITE_ERROR;
            if (st)
                while ((step = sqlite3_step(st)) == SQLITE_ROW) (void)sqlite3_column_text(st, 0);
            if (st) sqlite3_finalize(st);
            done = step == SQLITE_DONE;
            if (!done) {
                std::fprintf(stderr, "%s\n", sqlite3_errmsg(db));
                break;
            }
            if (!query) changed += sqlite3_changes(db);
        }
        if (sqlite3_exec(db, done ? "COMMIT" : "ROLLBACK", nullptr, nullptr, nullptr) != SQLITE_OK || !done) return -1;
        return changed;
    }
    PGconn* pg = rawServerHandle(c);
    const auto command = [pg](const char* text) {
        PGresult* r = PQexec(pg, text);
        const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
        PQclear(r);
        return ok;
    };
    if (!command("BEGIN")) return -1;
    bool done = true;
    for (const lumetra::BoundQuery& q : statements) {
        const RawParams p = rawParams(c, q.params);
        PGresult* res =
            PQexecParams(pg, lumetra::SqlDialect::numberedParameters(q.sql).toUtf8().constData(),
                         static_cast<int>(p.marks.size()), nullptr, p.marks.constData(), nullptr, nullptr, 0);
        const ExecStatusType status = PQresultStatus(res);
        done = status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
        if (!done) std::fprintf(stderr, "%s\n", PQresultErrorMessage(res));
        if (status == PGRES_TUPLES_OK)
            for (int r = 0; r < PQntuples(res); ++r) (void)PQgetvalue(res, r, 0);
        else if (done)
            changed += std::atoi(PQcmdTuples(res));
        PQclear(res);
        if (!done) break;
    }
    if (!command(done ? "COMMIT" : "ROLLBACK") || !done) return -1;
    return changed;
}

// The rows of a statement, each as one text of its values; empty when it fails. To check that two
// statements give the same rows, untimed.
inline QStringList benchRowTexts(lumetra::Connection& c, const QString& sql, const QString& tableHint) {
    QStringList out;
    lumetra::Recordset rs;
    if (!c.query(rs, sql, {}, tableHint)) return out;
    for (rs.moveFirst(); !rs.eof(); rs.moveNext()) {
        QStringList fields;
        for (int f = 0; f < rs.fieldCount(); ++f) fields << lumetra::Recordset::valueText(rs.value(f));
        out << fields.join(QLatin1Char('|'));
    }
    return out;
}

// `build` makes the statement, `fill` fills the grid from the recordset and says whether the
// grid came out as expected for that many rows.
inline bool timeListLoad(lumetra::Connection& c, int runs, const std::function<lumetra::BoundQuery()>& build,
                         const QString& tableHint, const std::function<bool(lumetra::Recordset&, int rows)>& fill,
                         ListLoadTiming& out) {
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer t;
        t.start();
        const int rawRows = rawListRun(c, build());
        out.raw << benchMs(t);
        if (c.engine() == lumetra::Engine::Server) {
            t.restart();
            if (rawListRun(c, build(), true) != rawRows) return false;
            out.whole << benchMs(t);
        }

        t.restart();
        int rows = 0;
        qsizetype touched = 0;
        {
            const lumetra::BoundQuery bq = build();
            QSqlQuery bare(c.database());
            bare.setForwardOnly(true);
            bare.prepare(bq.sql);
            for (int k = 0; k < bq.params.size(); ++k) bare.bindValue(k, c.bindable(bq.params[k]));
            if (!bare.exec()) {
                std::fprintf(stderr, "%s\n", qPrintable(bare.lastError().text()));
                return false;
            }
            const int fields = bare.record().count();
            while (bare.next()) {
                for (int f = 0; f < fields; ++f) touched += bare.value(f).isNull() ? 0 : 1;
                ++rows;
            }
            out.bare << benchMs(t);
            // Gone before the next statement: the server's driver keeps its statement open until then,
            // and Connection::query is refused while it is.
        }

        t.restart();
        const lumetra::BoundQuery q = build();
        lumetra::Recordset rs;
        if (!c.query(rs, q.sql, q.params, tableHint)) {
            std::fprintf(stderr, "%s\n", qPrintable(c.lastError()));
            return false;
        }
        out.query << benchMs(t);
        rs.moveFirst();
        const bool filled = fill(rs, rows);
        out.load << benchMs(t);
        if (rs.recordCount() != rows || rawRows != rows || !filled || touched == 0) {
            std::fprintf(stderr, "rows differ: raw %d, bare %d, recordset %d\n", rawRows, rows, rs.recordCount());
            return false;
        }
        out.rows = rows;
    }
    return true;
}

inline void printListLoadTiming(const char* name, const ListLoadTiming& t) {
    const double raw = benchMedian(t.raw), bare = benchMedian(t.bare), query = benchMedian(t.query),
                 load = benchMedian(t.load);
    std::printf("%s: %d rows\n", name, t.rows);
    std::printf("  engine C interface (median):      %8.1f ms\n", raw);
    if (!t.whole.isEmpty()) {
        const double whole = benchMedian(t.whole);
        std::printf("  the same, whole result (median):  %8.1f ms  (load %.2fx it)\n", whole, load / whole);
    }
    std::printf("  bare QSqlQuery (median):          %8.1f ms  (%.2fx raw)\n", bare, bare / raw);
    std::printf("  Connection::query (median):       %8.1f ms  (%.2fx raw, %.2fx bare)\n", query, query / raw,
                query / bare);
    std::printf("  query + grid fill (median):       %8.1f ms  (%.2fx raw, %.2fx bare)\n", load, load / raw,
                load / bare);
    QStringList perRun;
    for (qsizetype r = 0; r < t.load.size() && r < t.raw.size(); ++r)
        perRun << QString::number(t.load[r] / t.raw[r], 'f', 2);
    std::printf("  query + grid fill / raw, each run: %s\n", qPrintable(perRun.join(QStringLiteral(", "))));
}
