// Times the changes of many members at once on 50,000 members with 10,000 ticked: the batch
// field update, the union reassignment and the death registration, and the purge of 1,000
// deleted members with ten record rows each, each beside the same statements run bare, one
// set-based statement per table through the engine's C interface, in one transaction. On the
// embedded file, then on the server. Prints medians and the ratio.
#include <libpq-fe.h>
#include <sqlite3.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <cstdio>
#include <functional>

#include "BenchListLoad.h"
#include "BenchMedian.h"
#include "BenchScale.h"
#include "BenchSql.h"
#include "BenchWriter.h"
#include "members/DeletedMembersStore.h"
#include "members/MemberTable.h"
#include "platform/Clock.h"
#include "platform/ColumnCatalogue.h"
#include "platform/EmbeddedStatement.h"
#include "platform/ServerStatement.h"
#include "platform/SqlDialect.h"
#include "support/TestSupport.h"

using namespace lumetra;

namespace {

// The three sizes share one scale factor, so kMembers / kTicked stays 5 whatever
// LUMETRA_BENCH_SCALE is: 50,000 over 10,000, or 500,000 over 100,000.
const int kMembers = benchScaled(50000);
const int kTicked = benchScaled(10000);
const int kPurged = benchScaled(1000);
// Not scaled, as it counts rows per member. A purge then takes eleven rows a member, its ten
// record rows and the member row, which the check after the purge relies on.
constexpr int kRecordsEach = 10;
constexpr int kRuns = 5;

// Pads to six digits, so 42 gives HY000042. The result holds just letters and digits, which lets
// bareSet join numbers into an array text without escaping them.
QString memberNumber(int i) {
    return QStringLiteral("HY%1").arg(i, 6, 10, QLatin1Char('0'));
}

// Members by 500 a statement (one round trip each on the server).
bool seedMembers(Connection& c, int from, int to, const QString& deleted) {
    // Five values a row make 2,500 bound values a full statement; both engines cap how many one
    // statement may take, so the batch cannot simply grow with the range.
    constexpr int kBatch = 500;
    for (int first = from; first < to; first += kBatch) {
        QStringList marks;
        QVariantList values;
        // The last batch stops at `to`, which is not included: 0 to 1,200 would give batches of
        // 500, 500 and 200. An empty range inserts nothing and succeeds.
        for (int i = first; i < qMin(first + kBatch, to); ++i) {
            marks << QStringLiteral("(?, ?, ?, ?, ?)");
            values << memberNumber(i) << QStringLiteral("会员%1").arg(i) << QStringLiteral("总工会一分会")
                   << QStringLiteral("在册") << deleted;
        }
        const ExecResult r =
            c.execute(QStringLiteral("INSERT INTO \"会员信息表\" (\"会员编号\", \"姓名\", \"所属工会\", "
                                     "\"在册状态\", \"删除状态\") VALUES ") +
                          marks.join(QLatin1Char(',')),
                      values);
        if (!r.ok) {
            std::fprintf(stderr, "members: %s\n", qPrintable(r.error));
            return false;
        }
    }
    return true;
}

// Deleted members with one row in each of ten record tables.
bool seedBin(Connection& c, int from) {
    // The members and their record rows are committed together, so a batch is ready to purge only
    // once every insert has gone through.
    TransactionGuard tx(c);
    if (!tx.active() || !seedMembers(c, from, from + kPurged, QStringLiteral("已删除"))) return false;
    // Takes the first ten of the tables the program's purge empties, so each seeded row is one
    // that the purge has to find and delete.
    const QStringList tables = DeletedMembersStore::purgedTables().mid(0, kRecordsEach);
    for (const QString& table : tables) {
        QStringList marks;
        QVariantList values;
        for (int i = from; i < from + kPurged; ++i) {
            marks << QStringLiteral("(?, ?)");
            // The same record number is used in each table, and stays unique within one because
            // callers never seed the same range twice.
            values << QStringLiteral("R%1").arg(i) << memberNumber(i);
            // Flushes at 500 rows and again at the last member, so a remainder is not lost: 1,000
            // members go as two inserts, 1,200 would go as 500, 500 and 200.
            if (marks.size() == 500 || i == from + kPurged - 1) {
                const ExecResult r = c.execute(QStringLiteral("INSERT INTO %1 (\"记录编号\", \"会员编号\") VALUES ")
                                                       .arg(SqlDialect::quote(table)) +
                                                   marks.join(QLatin1Char(',')),
                                               values);
                if (!r.ok) {
                    std::fprintf(stderr, "%s: %s\n", qPrintable(table), qPrintable(r.error));
                    return false;
                }
                marks.clear();
                values.clear();
            }
        }
    }
    return tx.commit();
}

// One statement bare through the engine's C interface, every value bound as text or number.
bool bareStatement(Connection& c, const QString& sql, const QVariantList& values) {
    if (c.engine() == Engine::Server) {
        std::vector<QByteArray> texts;
        std::vector<const char*> pointers;
        // The pointers handed to libpq borrow from these byte arrays, so `texts` is filled
        // completely first and has to live until PQexecParams returns.
        for (const QVariant& v : values) texts.push_back(c.bindable(v).toString().toUtf8());
        for (const QByteArray& t : texts) pointers.push_back(t.constData());
        const QByteArray text = SqlDialect::numberedParameters(sql).toUtf8();
        // No parameter types are given, so the server infers each from its place in the statement.
        // The call returns with the whole result collected, so a select's rows are paid for within
        // the timing although nothing reads them.
        PGresult* r = PQexecParams(ServerStatement::handleOf(c.database()), text.constData(), int(pointers.size()),
                                   nullptr, pointers.data(), nullptr, nullptr, 0);
        const ExecStatusType status = PQresultStatus(r);
        const bool ok = status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
        if (!ok) std::fprintf(stderr, "bare: %s\n", PQresultErrorMessage(r));
        PQclear(r);
        return ok;
    }
    sqlite3* db = EmbeddedStatement::handleOf(c.database());
    sqlite3_stmt* st = nullptr;
    const QByteArray text = sql.toUtf8();
    // From here `ok` carries the first failure forward: a failed prepare skips the binding and the
    // stepping, and leaves `st` null, which sqlite3_finalize accepts.
    bool ok = sqlite3_prepare_v2(db, text.constData(), int(text.size()), &st, nullptr) == SQLITE_OK;
    for (int k = 0; ok && k < values.size(); ++k) {
        const QVariant v = c.bindable(values[k]);
        // SQLite counts parameters from 1, hence k + 1. The UTF-8 text is a temporary that dies
        // with the statement, so SQLITE_TRANSIENT makes SQLite take its own copy; SQLITE_STATIC
        // would leave it a dangling pointer.
        if (v.typeId() == QMetaType::Int)
            ok = sqlite3_bind_int(st, k + 1, v.toInt()) == SQLITE_OK;
        else
            ok = sqlite3_bind_text(st, k + 1, v.toString().toUtf8().constData(), -1, SQLITE_TRANSIENT) == SQLITE_OK;
    }
    // Starts as SQLITE_ROW so that the loop is entered. A select is stepped through to its end and
    // its rows dropped; a write normally finishes on the first step.
    int rc = SQLITE_ROW;
    while (ok && rc == SQLITE_ROW) rc = sqlite3_step(st);
    ok = ok && rc == SQLITE_DONE;
    // The message is read before the statement is finalized, while it still belongs to this
    // failure.
    if (!ok) std::fprintf(stderr, "bare: %s\n", sqlite3_errmsg(db));
    sqlite3_finalize(st);
    return ok;
}

// "<column> is one of the numbers" as one bare statement takes it: one array value bound (on the
// embedded file a JSON array read by json_each). The values go to `bound`.
QString bareSet(const Connection& c, const QString& column, const QStringList& numbers, QVariantList& bound) {
    // For HY000000 and HY000005 the server gets {HY000000,HY000005} and the embedded file
    // ["HY000000","HY000005"]. Either way the set is a single parameter, so the statement text is
    // the same for two members as for 10,000.
    if (c.engine() == Engine::Server) {
        bound << QStringLiteral("{%1}").arg(numbers.join(QLatin1Char(',')));
        return column + QStringLiteral(" = ANY(?)");
    }
    bound << QStringLiteral("[\"%1\"]").arg(numbers.join(QStringLiteral("\",\"")));
    return column + QStringLiteral(" IN (SELECT value FROM json_each(?))");
}

// The statements bare, one after another, in one transaction: each is (sql with "%1" for the set,
// values before the set, values after it); a statement without "%1" takes its values as they are.
struct BareStatement {
    QString sql;
    // Values are bound by position, so these lists have to follow the order of the question marks
    // on either side of the set.
    QVariantList before, after;
};
bool bare(Connection& c, const QList<BareStatement>& statements, const QStringList& numbers) {
    TransactionGuard tx(c);
    for (const BareStatement& s : statements) {
        QVariantList values = s.before;
        // bareSet appends the array to `values` while the text is being built, which places it
        // after `before` and ahead of `after`, just as the marks stand in the statement.
        const QString sql = s.sql.contains(QLatin1String("%1"))
                                ? s.sql.arg(bareSet(c, QStringLiteral("\"会员编号\""), numbers, values))
                                : s.sql;
        values += s.after;
        if (!bareStatement(c, sql, values)) return false;
    }
    return tx.commit();
}

// One operation's medians: through the program, bare, and bare after the same hold as the
// program's write unit takes.
struct Figures {
    QString what;
    double ours = 0, plain = 0, held = 0;
};

// The ratios divide the program's time by the bare one, so above 1 the program is slower: 120 ms
// against 80 ms prints 1.50x.
Figures report(const QString& what, const QList<double>& ours, const QList<double>& plain, const QList<double>& held) {
    const Figures f{what, benchMedian(ours), benchMedian(plain), benchMedian(held)};
    std::printf("  %-34s %9.1f ms   bare %9.1f ms   %.2fx   held %9.1f ms   %.2fx\n", qPrintable(what), f.ours, f.plain,
                f.ours / f.plain, f.held, f.ours / f.held);
    return f;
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
    {
        // The block ends the seeding transaction before the statistics are gathered, since the
        // server refuses VACUUM inside a transaction.
        TransactionGuard tx(c);
        if (!seedMembers(c, 0, kMembers, QString()) || !tx.commit()) return 1;
    }
    c.execute(c.engine() == Engine::Server ? QStringLiteral("VACUUM ANALYZE") : QStringLiteral("ANALYZE"));
    std::printf("%s: %d members seeded in %.0f ms, %d ticked\n", engine, kMembers, benchMs(t), kTicked);

    QStringList ticked;
    // Ticks every fifth member, HY000000, HY000005 and so on to HY049995 at scale 1, which spreads
    // the 10,000 over the whole register instead of one run of neighbouring rows.
    for (int i = 0; i < kMembers; i += kMembers / kTicked) ticked << memberNumber(i);
    MemberTable members(c);
    // Filled in two stages: the assignments replace %1 and a literal "%1" replaces %2, giving SET
    // "工作单位" = ? WHERE %1, whose mark `bare` later replaces with the set. Both go in with one
    // two-argument arg() call, which does not scan inserted text again.
    const QString update = QStringLiteral("UPDATE \"会员信息表\" SET %1 WHERE %2");
    struct Change {
        const char* what;
        QHash<QString, QVariant> values;
        // The columns must stand in table order here, because the values bound to these marks are
        // collected in that order.
        QString assignments;
    };
    const QDateTime died(QDate(2026, 12, 19), QTime(0, 0));
    const QList<Change> changes{
        {"batch field update (工作单位)", {{QStringLiteral("工作单位"), QStringLiteral("新单位")}}, "\"工作单位\" = ?"},
        {"union reassignment", {{QStringLiteral("所属工会"), QStringLiteral("总工会二分会")}}, "\"所属工会\" = ?"},
        {"death registration",
         {{QStringLiteral("亡故时间"), died},
          {QStringLiteral("亡故原因"), QStringLiteral("病故")},
          {QStringLiteral("在册状态"), QStringLiteral("亡故")}},
         "\"在册状态\" = ?, \"亡故时间\" = ?, \"亡故原因\" = ?"},
    };
    // The rows the unit holds, held the same way before the bare statements.
    const BoundQuery changeHold = benchMemberHold(c, ticked, QStringLiteral("FOR NO KEY UPDATE"));
    // The first member number not yet used. It only grows, by three batches a run, so at scale 1
    // the five runs take 50,000 up to 65,000 and a second measurement goes on from there.
    int next = kMembers;
    // Appends the figures in a fixed order, the three changes and then the purge, so that two
    // measurements can be compared index by index. A failure stops it at once and may leave
    // `figures` short.
    const auto measure = [&](QList<Figures>& figures) -> bool {
        for (const Change& change : changes) {
            QList<double> ours, plain, held;
            // The bare statement binds the values in the order MemberTable puts them (table order).
            QVariantList bound;
            // The hash has no order of its own, so the catalogue's column list gives one; for the
            // death registration that is 在册状态, 亡故时间, 亡故原因.
            for (const QString& column : ColumnCatalogue::columns(QStringLiteral("会员信息表")))
                if (change.values.contains(column)) bound << change.values.value(column);
            int progressCalls = 0;
            for (int r = 0; r < kRuns; ++r) {
                t.restart();
                if (!members.setColumns(
                        ticked, change.values, [&](int, int) { ++progressCalls; }, &error)) {
                    std::fprintf(stderr, "%s: %s\n", change.what, qPrintable(error));
                    return false;
                }
                ours << benchMs(t);
                t.restart();
                // `bare` opens and commits its own transaction, so the commit is part of the time
                // measured.
                if (!bare(c, {{update.arg(change.assignments, QStringLiteral("%1")), bound, {}}}, ticked)) return false;
                plain << benchMs(t);
                t.restart();
                // The hold and the update share one transaction, because the server's row locks
                // last only until it ends.
                if (!bare(c,
                          {{changeHold.sql, changeHold.params, {}},
                           {update.arg(change.assignments, QStringLiteral("%1")), bound, {}}},
                          ticked))
                    return false;
                held << benchMs(t);
            }
            figures << report(QString::fromUtf8(change.what), ours, plain, held);
        }

        QList<double> ours, plain, held;
        // The select runs ahead of the deletes, so it reads the attachments before any row is
        // removed.
        QList<BareStatement> statements{
            {QStringLiteral("SELECT \"批文附件\" FROM \"会员任职记录表\" WHERE %1"), {}, {}}};
        for (const QString& table : DeletedMembersStore::purgedTables())
            statements << BareStatement{
                QStringLiteral("DELETE FROM %1 WHERE %2").arg(SqlDialect::quote(table), "%1"), {}, {}};
        // seedBin gives its members the status 已删除, so this condition matches them. Earlier
        // entries for the same numbers are then cleared from the number table before the new log
        // rows go in as the last statement.
        statements << BareStatement{QStringLiteral("DELETE FROM \"会员信息表\" WHERE %1 AND \"删除状态\" = '已删除'"),
                                    {},
                                    {}}
                   << BareStatement{QStringLiteral("DELETE FROM \"已删除会员编号表\" WHERE %1"), {}, {}};
        for (int r = 0; r < kRuns; ++r) {
            // A purge uses up its members, so the plain and the held way each get a freshly seeded
            // batch; sharing one would leave the second nothing to delete.
            for (const bool hold : {false, true}) {
                QStringList bareBin;
                for (int i = next; i < next + kPurged; ++i) bareBin << memberNumber(i);
                if (!seedBin(c, next)) return false;
                next += kPurged;
                // The log rows in one multi-row insert.
                QList<BareStatement> all;
                if (hold) {
                    const BoundQuery purgeHold = benchMemberHold(c, bareBin, QStringLiteral("FOR UPDATE"));
                    all << BareStatement{purgeHold.sql, purgeHold.params, {}};
                }
                all << statements;
                // Repeats the group once a member and chops the last comma and space, so two
                // members give (?, ?, ?), (?, ?, ?). The text has no "%1", so its values all go in
                // `before`.
                BareStatement log{
                    QStringLiteral(
                        "INSERT INTO \"已删除会员编号表\" (\"会员编号\", \"删除时间\", \"操作员\") VALUES ") +
                        QStringLiteral("(?, ?, ?), ").repeated(bareBin.size()).chopped(2),
                    {},
                    {}};
                for (const QString& n : bareBin) log.before << n << Clock::now() << QStringLiteral("admin");
                all << log;
                // The clock starts only now, leaving the seeding and the building of the log
                // insert out of the figure.
                t.restart();
                if (!bare(c, all, bareBin)) return false;
                (hold ? held : plain) << benchMs(t);
            }
            QStringList bin;
            for (int i = next; i < next + kPurged; ++i) bin << memberNumber(i);
            if (!seedBin(c, next)) return false;
            next += kPurged;
            t.restart();
            const ExecResult purged = DeletedMembersStore(c).purge(bin, QStringLiteral("admin"), Clock::now());
            ours << benchMs(t);
            // At scale 1 this expects 1,000 × 11 = 11,000 rows, the record rows and the member
            // rows; log rows are not part of the count. A purge that missed a table fails here
            // instead of passing for a fast one.
            if (!purged.ok || purged.rowsAffected != kPurged * (kRecordsEach + 1)) {
                std::fprintf(stderr, "purge: %s (%d rows)\n", qPrintable(purged.error), purged.rowsAffected);
                return false;
            }
        }
        figures << report(QStringLiteral("purge of %1 with 10 rows each").arg(kPurged), ours, plain, held);
        return true;
    };
    QList<Figures> quiet;
    if (!measure(quiet)) return 1;
    // The same while a second workstation saves payments and records for members of the register
    // (the changes' ticked members among them).
    if (benchWriterMode()) {
        // Lives in this block so that its destructor stops the child process on an early return as
        // well.
        BenchSecondWriter writer;
        QList<Figures> written;
        // These are the first 200 ticked members, HY000000 to HY000995, so the writer saves for
        // members whose rows the measured changes are updating.
        if (!writer.start(c, ticked.mid(0, 200))) return 1;
        std::printf("with a second writer:\n");
        const bool measured = measure(written);
        // stop() is called first, so the writer is ended and its summary printed even when the
        // measurement failed.
        if (!writer.stop() || !measured) return 1;
        for (qsizetype k = 0; k < quiet.size(); ++k)
            printWriterRatio(qPrintable(quiet[k].what), quiet[k].ours, written[k].ours);
    }
    return 0;
}

}  // namespace

// The application object has to exist before benchOnBothEngines, which takes the executable's path
// and arguments from it to start one child an engine. Each child comes through here again and,
// with its engine set, goes straight to `run`.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    return benchOnBothEngines(run);
}
