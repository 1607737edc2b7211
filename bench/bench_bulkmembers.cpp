// Times the changes of many members at once on 50,000 members with 10,000 ticked: the batch
// field update, the union reassignment and the death registration, and the purge of 1,000
// deleted members with ten record rows each, each beside the same statements run bare through
// prepared queries in one transaction. On the embedded file, and on the server when
// LUMETRA_PG_HOST names one. Prints medians and the ratio.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <cstdio>
#include <functional>

#include "BenchMedian.h"
#include "BenchSql.h"
#include "members/DeletedMembersStore.h"
#include "members/MemberTable.h"
#include "platform/Clock.h"
#include "platform/ColumnCatalogue.h"
#include "platform/SqlDialect.h"
#include "support/TestSupport.h"

using namespace lumetra;

namespace {

constexpr int kMembers = 50000;
constexpr int kTicked = 10000;
constexpr int kPurged = 1000;
constexpr int kRecordsEach = 10;
constexpr int kRuns = 5;

QString memberNumber(int i) {
    return QStringLiteral("HY%1").arg(i, 6, 10, QLatin1Char('0'));
}

// Members by 500 a statement (one round trip each on the server).
bool seedMembers(Connection& c, int from, int to, const QString& deleted) {
    constexpr int kBatch = 500;
    for (int first = from; first < to; first += kBatch) {
        QStringList marks;
        QVariantList values;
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
    TransactionGuard tx(c);
    if (!tx.active() || !seedMembers(c, from, from + kPurged, QStringLiteral("已删除"))) return false;
    const QStringList tables = DeletedMembersStore::purgedTables().mid(0, kRecordsEach);
    for (const QString& table : tables) {
        QStringList marks;
        QVariantList values;
        for (int i = from; i < from + kPurged; ++i) {
            marks << QStringLiteral("(?, ?)");
            values << QStringLiteral("R%1").arg(i) << memberNumber(i);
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

// The statements one after another through prepared queries, per member, in one transaction.
bool bare(Connection& c, const QStringList& statements, const QStringList& numbers,
          const std::function<QVariantList(int statement, const QString& number)>& values) {
    TransactionGuard tx(c);
    QList<QSqlQuery*> queries;
    std::vector<std::unique_ptr<QSqlQuery>> owned;
    for (const QString& sql : statements) {
        owned.push_back(std::make_unique<QSqlQuery>(c.database()));
        if (!owned.back()->prepare(sql)) {
            std::fprintf(stderr, "prepare: %s\n", qPrintable(owned.back()->lastError().text()));
            return false;
        }
        queries << owned.back().get();
    }
    for (const QString& number : numbers)
        for (int s = 0; s < queries.size(); ++s) {
            const QVariantList v = values(s, number);
            for (int k = 0; k < v.size(); ++k) queries[s]->bindValue(k, c.bindable(v[k]));
            if (!queries[s]->exec()) {
                std::fprintf(stderr, "bare: %s\n", qPrintable(queries[s]->lastError().text()));
                return false;
            }
        }
    return tx.commit();
}

void report(const char* what, const QList<double>& ours, const QList<double>& plain) {
    const double a = benchMedian(ours), b = benchMedian(plain);
    std::printf("  %-34s %9.1f ms   bare %9.1f ms   %.2fx\n", what, a, b, a / b);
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
        TransactionGuard tx(c);
        if (!seedMembers(c, 0, kMembers, QString()) || !tx.commit()) return 1;
    }
    c.execute(c.engine() == Engine::Server ? QStringLiteral("VACUUM ANALYZE") : QStringLiteral("ANALYZE"));
    std::printf("%s: %d members seeded in %.0f ms, %d ticked\n", engine, kMembers, benchMs(t), kTicked);

    QStringList ticked;
    for (int i = 0; i < kMembers; i += kMembers / kTicked) ticked << memberNumber(i);
    MemberTable members(c);
    const QString update = QStringLiteral("UPDATE \"会员信息表\" SET %1 WHERE \"会员编号\" = ?");
    struct Change {
        const char* what;
        QHash<QString, QVariant> values;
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
    for (const Change& change : changes) {
        QList<double> ours, plain;
        // The bare statement binds the values in the order MemberTable puts them (table order).
        QVariantList bound;
        for (const QString& column : ColumnCatalogue::columns(QStringLiteral("会员信息表")))
            if (change.values.contains(column)) bound << change.values.value(column);
        int progressCalls = 0;
        for (int r = 0; r < kRuns; ++r) {
            t.restart();
            if (!members.setColumns(
                    ticked, change.values, [&](int, int) { ++progressCalls; }, &error)) {
                std::fprintf(stderr, "%s: %s\n", change.what, qPrintable(error));
                return 1;
            }
            ours << benchMs(t);
            t.restart();
            if (!bare(c, {update.arg(change.assignments)}, ticked,
                      [&](int, const QString& n) { return QVariantList(bound) << n; }))
                return 1;
            plain << benchMs(t);
        }
        report(change.what, ours, plain);
    }

    QList<double> ours, plain;
    int next = kMembers;
    const QString q = QStringLiteral("\"会员编号\"");
    QStringList statements{QStringLiteral("SELECT \"批文附件\" FROM \"会员任职记录表\" WHERE \"会员编号\" = ?")};
    for (const QString& table : DeletedMembersStore::purgedTables())
        statements << QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(SqlDialect::quote(table), q);
    statements << QStringLiteral("DELETE FROM \"会员信息表\" WHERE \"会员编号\" = ? AND \"删除状态\" = '已删除'")
               << QStringLiteral("DELETE FROM \"已删除会员编号表\" WHERE \"会员编号\" = ?")
               << QStringLiteral(
                      "INSERT INTO \"已删除会员编号表\" (\"会员编号\", \"删除时间\", \"操作员\") VALUES (?, ?, ?)");
    const int last = int(statements.size()) - 1;
    for (int r = 0; r < kRuns; ++r) {
        QStringList bin;
        for (int i = next; i < next + kPurged; ++i) bin << memberNumber(i);
        if (!seedBin(c, next)) return 1;
        next += kPurged;
        t.restart();
        const ExecResult purged = DeletedMembersStore(c).purge(bin, QStringLiteral("admin"), Clock::now());
        ours << benchMs(t);
        if (!purged.ok || purged.rowsAffected != kPurged * (kRecordsEach + 1)) {
            std::fprintf(stderr, "purge: %s (%d rows)\n", qPrintable(purged.error), purged.rowsAffected);
            return 1;
        }
        QStringList bareBin;
        for (int i = next; i < next + kPurged; ++i) bareBin << memberNumber(i);
        if (!seedBin(c, next)) return 1;
        next += kPurged;
        t.restart();
        if (!bare(c, statements, bareBin, [&](int s, const QString& n) {
                return s == last ? QVariantList{n, Clock::now(), QStringLiteral("admin")} : QVariantList{n};
            }))
            return 1;
        plain << benchMs(t);
    }
    report("purge of 1,000 with 10 rows each", ours, plain);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    int rc = run("embedded");
    if (!qEnvironmentVariableIsEmpty("LUMETRA_PG_HOST")) rc |= run("server");
    return rc;
}
