// Times NextMemberNumber on 50,000 members and one row per member in every other table that
// carries a member number, numbered by month of entry as the default rule does. Beside it, the
// earlier form: one union of every number of the stem over all those tables. Runs on the
// embedded file, then on the server. Prints medians.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>

#include "BenchMedian.h"
#include "BenchScale.h"
#include "BenchSql.h"
#include "platform/Clock.h"
#include "platform/ColumnCatalogue.h"
#include "platform/Connection.h"
#include "reference/MemberNumbering.h"
#include "services/TextFormat.h"
#include "support/TestSupport.h"

using namespace lumetra;

namespace {

const int kMembers = benchScaled(50000);
constexpr int kRuns = 21;
const QDate kToday(2026, 12, 19);

struct NumberColumn {
    QString table, column, key;
};

QList<NumberColumn> numberColumns() {
    QList<NumberColumn> out;
    for (const CatalogueTable& t : ColumnCatalogue::mainTables()) {
        const QString table = QString::fromUtf8(t.name);
        for (const QString& column :
             {QStringLiteral("会员编号"), QStringLiteral("人员编号"), QStringLiteral("缴费会员")}) {
            if (!ColumnCatalogue::hasColumn(table, column)) continue;
            QString key;
            for (const QString& k : {QStringLiteral("记录编号"), QStringLiteral("明细编号"), QStringLiteral("缴费编号"),
                                     QStringLiteral("总账编号")})
                if (key.isEmpty() && k != column && ColumnCatalogue::hasColumn(table, k)) key = k;
            out.append({table, column, key});
        }
    }
    return out;
}

// Member i entered in one of the 60 months up to today, numbered within its month.
QString memberNumber(int i) {
    const QDate month = kToday.addMonths(-(i % 60));
    return QStringLiteral("HY%1%2").arg(month.toString(QStringLiteral("yyyyMM"))).arg(i / 60 + 1, 4, 10, QChar('0'));
}

// Rows go in by 500 a statement (one round trip each on the server).
bool seed(Connection& c) {
    constexpr int kBatch = 500;
    TransactionGuard tx(c);
    for (const NumberColumn& nc : numberColumns()) {
        const bool keyed = !nc.key.isEmpty();
        const QString columns = keyed ? SqlDialect::quote(nc.column) + QLatin1Char(',') + SqlDialect::quote(nc.key)
                                      : SqlDialect::quote(nc.column);
        const QString row = keyed ? QStringLiteral("(?,?)") : QStringLiteral("(?)");
        for (int from = 0; from < kMembers; from += kBatch) {
            QStringList marks;
            QVariantList values;
            for (int i = from; i < qMin(from + kBatch, kMembers); ++i) {
                marks << row;
                values << memberNumber(i);
                if (keyed) values << QStringLiteral("K%1").arg(i);
            }
            const ExecResult r = c.execute(QStringLiteral("INSERT INTO %1 (%2) VALUES %3")
                                               .arg(SqlDialect::quote(nc.table), columns, marks.join(',')),
                                           values);
            if (!r.ok) {
                std::fprintf(stderr, "%s: %s\n", qPrintable(nc.table), qPrintable(r.error));
                return false;
            }
        }
    }
    return tx.commit();
}

// The earlier statement: every number of the stem from every table, compared in the program.
QString unionOfStem(Connection& c, const QString& stem) {
    QStringList parts;
    QVariantList params;
    for (const NumberColumn& nc : numberColumns()) {
        const QString col = SqlDialect::quote(nc.column);
        parts << QStringLiteral("SELECT %1 AS n FROM %2 WHERE %1 IS NOT NULL AND substr(%1, 1, %3) = ?")
                     .arg(col, SqlDialect::quote(nc.table))
                     .arg(stem.size());
        params << stem;
    }
    Recordset rs;
    qint64 highest = 0;
    if (c.query(rs, parts.join(QStringLiteral(" UNION ")), params))
        for (rs.moveFirst(); !rs.eof(); rs.moveNext()) {
            const QString rest = rs.value(0).toString().mid(stem.size());
            bool digits = rest.size() >= 4;
            for (const QChar ch : rest) digits = digits && ch.isDigit() && ch.unicode() < 128;
            if (digits) highest = qMax(highest, rest.toLongLong());
        }
    return MakeSerialNumber(stem, 4, highest);
}

int run(const char* engine) {
    qputenv("LUMETRA_TEST_ENGINE", engine);
    test::TestProgramFolder folder;
    QString error;
    Connection c;
    if (!folder.createDatabase(&error) || !folder.open(c)) {
        std::fprintf(stderr, "%s database: %s\n", engine, qPrintable(error));
        return 1;
    }
    QElapsedTimer t;
    t.start();
    if (!seed(c)) return 1;
    // The server's steady state: statistics taken and the visibility map set (autovacuum's work).
    c.execute(c.engine() == Engine::Server ? QStringLiteral("VACUUM ANALYZE") : QStringLiteral("ANALYZE"));
    std::printf("%s: %d members and %lld numbered tables seeded in %.0f ms\n", engine, kMembers,
                static_cast<long long>(numberColumns().size()), t.nsecsElapsed() / 1e6);
    const QString stem = NumberingStem(QStringLiteral("HY"), QStringLiteral("年月"), kToday);
    const QString expected = MakeSerialNumber(stem, 4, (kMembers - 1) / 60 + 1);
    QList<double> next, old;
    for (int i = 0; i < kRuns; ++i) {
        t.restart();
        const QString n = NextMemberNumber(c, QStringLiteral("HY"), QStringLiteral("年月"), 4);
        next << t.nsecsElapsed() / 1e6;
        t.restart();
        const QString u = unionOfStem(c, stem);
        old << t.nsecsElapsed() / 1e6;
        if (n != expected || u != expected) {
            std::fprintf(stderr, "wrong number: %s / %s, expected %s\n", qPrintable(n), qPrintable(u),
                         qPrintable(expected));
            return 1;
        }
    }
    std::printf("  NextMemberNumber (median of %d):      %8.2f ms  -> %s\n", kRuns, benchMedian(next),
                qPrintable(expected));
    std::printf("  union of every number of the stem:   %8.2f ms\n", benchMedian(old));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    Clock::set(QDateTime(kToday, QTime(10, 0)));
    return benchOnBothEngines(run);
}
