#pragma once

// Times a list load the way a window does it (statement, Connection::query into a recordset,
// grid fill) beside the same statement run bare through QSqlQuery, every value read once.

#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <cstdio>
#include <functional>

#include "BenchMedian.h"
#include "core/ApplicationContext.h"
#include "platform/Connection.h"
#include "platform/Recordset.h"

struct ListLoadTiming {
    QList<double> bare, query, load;
    int rows = 0;
};

// `build` makes the statement, `fill` fills the grid from the recordset and says whether the
// grid came out as expected for that many rows.
inline bool timeListLoad(lumetra::Connection& c, int runs, const std::function<lumetra::BoundQuery()>& build,
                         const QString& tableHint, const std::function<bool(const lumetra::Recordset&, int rows)>& fill,
                         ListLoadTiming& out) {
    const auto ms = [](const QElapsedTimer& t) { return t.nsecsElapsed() / 1e6; };
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer t;
        t.start();
        const lumetra::BoundQuery bq = build();
        QSqlQuery bare(c.database());
        bare.setForwardOnly(true);
        bare.prepare(bq.sql);
        for (int k = 0; k < bq.params.size(); ++k) bare.bindValue(k, c.bindable(bq.params[k]));
        if (!bare.exec()) {
            std::fprintf(stderr, "%s\n", qPrintable(bare.lastError().text()));
            return false;
        }
        int rows = 0;
        const int fields = bare.record().count();
        qsizetype touched = 0;
        while (bare.next()) {
            for (int f = 0; f < fields; ++f) touched += bare.value(f).isNull() ? 0 : 1;
            ++rows;
        }
        out.bare << ms(t);
        bare.finish();

        t.restart();
        const lumetra::BoundQuery q = build();
        lumetra::Recordset rs;
        if (!c.query(rs, q.sql, q.params, tableHint)) {
            std::fprintf(stderr, "%s\n", qPrintable(c.lastError()));
            return false;
        }
        out.query << ms(t);
        rs.moveFirst();
        const bool filled = fill(rs, rows);
        out.load << ms(t);
        if (rs.recordCount() != rows || !filled || touched == 0) {
            std::fprintf(stderr, "rows differ: bare %d, recordset %d\n", rows, rs.recordCount());
            return false;
        }
        out.rows = rows;
    }
    return true;
}

inline void printListLoadTiming(const char* name, const ListLoadTiming& t) {
    const double bare = benchMedian(t.bare), query = benchMedian(t.query), load = benchMedian(t.load);
    std::printf("%s: %d rows\n", name, t.rows);
    std::printf("  bare QSqlQuery (median):          %8.1f ms\n", bare);
    std::printf("  Connection::query (median):       %8.1f ms  (%.2fx bare)\n", query, query / bare);
    std::printf("  query + grid fill (median):       %8.1f ms  (%.2fx bare)\n", load, load / bare);
}
