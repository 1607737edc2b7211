// Times the attendance, discipline, reward, condolence and assistance summaries on 50,000 members
// with four attendance, two discipline, two reward, two condolence and one assistance row each,
// and the evaluation pivot over ten items with three evaluations each, in a fresh database on
// each engine: the statement run bare through QSqlQuery beside the window's road (builder,
// Connection::query, fields renamed for the pivot or day texts kept, grid fill); and a batch
// save for 5,000 ticked members beside its set-based statement through the engine's C interface.
// Prints medians and ratios.
#include <QApplication>
#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <cstdio>

#include "BenchListLoad.h"
#include "BenchMain.h"
#include "BenchScale.h"
#include "BenchSql.h"
#include "platform/BulkStatements.h"
#include "platform/Clock.h"
#include "platform/Connection.h"
#include "platform/Recordset.h"
#include "platform/ui/DataGrid.h"
#include "records/AssistanceRecords.h"
#include "records/AttendanceRecords.h"
#include "records/CondolenceRecords.h"
#include "records/DisciplineRecords.h"
#include "records/EvaluationRecords.h"
#include "records/RecordNumberer.h"
#include "records/RecordStore.h"
#include "records/RewardRecords.h"
#include "records/SummaryQuery.h"
#include "services/GridFill.h"
#include "support/TestSupport.h"

using namespace lumetra;

namespace {

const int kMembers = benchScaled(50000);
const int kBatch = benchScaled(5000);
constexpr int kRuns = 7;
constexpr int kItems = 10;
constexpr int kEvaluations = 3;

QString member(int i) {
    return QStringLiteral("HY%1").arg(i, 6, 10, QLatin1Char('0'));
}

bool insertAll(Connection& c, const QString& sql, int count, const std::function<QVariantList(int)>& values) {
    QSqlQuery q(c.database());
    if (!q.prepare(sql)) {
        std::fprintf(stderr, "prepare: %s\n", qPrintable(q.lastError().text()));
        return false;
    }
    for (int i = 1; i <= count; ++i) {
        const QVariantList v = values(i);
        for (int k = 0; k < v.size(); ++k) q.bindValue(k, c.bindable(v[k]));
        if (!q.exec()) {
            std::fprintf(stderr, "insert: %s\n", qPrintable(q.lastError().text()));
            return false;
        }
    }
    return true;
}

bool seed(Connection& c) {
    TransactionGuard tx(c);
    const QStringList states = {"在册", "在册", "在册", "在册", "在册", "在册", "在册", "转出", "亡故"};
    const QStringList types = {"迟到", "早退", "缺旷", "病假", "公假", "事假"};
    const bool ok =
        insertAll(
            c,
            QStringLiteral("INSERT INTO \"会员信息表\" (\"会员编号\", \"姓名\", \"性别\", \"工作单位\", \"当前身份\", "
                           "\"在册状态\", \"出生日期\", \"民族\") VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
            kMembers,
            [&](int i) {
                return QVariantList{member(i),
                                    QStringLiteral("会员%1").arg(i),
                                    i % 2 ? QStringLiteral("男") : QStringLiteral("女"),
                                    QStringLiteral("单位%1").arg(i % 200),
                                    QStringLiteral("S0%1").arg(1 + i % 4),
                                    states[i % states.size()],
                                    QDateTime(QDate(1960, 1, 1).addDays(i % 20000), QTime(0, 0)),
                                    QStringLiteral("汉族")};
            }) &&
        insertAll(c,
                  QStringLiteral("INSERT INTO \"考勤记录表\" (\"记录编号\", \"会员编号\", \"考勤时间\", \"考勤类型\", "
                                 "\"次数\", \"备注\") VALUES (?, ?, ?, ?, ?, ?)"),
                  kMembers * 4,
                  [&](int i) {
                      return QVariantList{QStringLiteral("KQ%1%2").arg(2015 + i % 2).arg(i, 6, 10, QLatin1Char('0')),
                                          member(1 + (i - 1) / 4),
                                          QDateTime(QDate(2015, 1, 1).addDays(i % 700), QTime(0, 0)),
                                          types[i % types.size()],
                                          1 + i % 3,
                                          QString()};
                  }) &&
        insertAll(
            c,
            QStringLiteral("INSERT INTO \"违纪记录表\" (\"记录编号\", \"会员编号\", \"违纪时间\", \"违纪内容\") VALUES "
                           "(?, ?, ?, ?)"),
            kMembers * 2,
            [&](int i) {
                const QString m = member(1 + (i - 1) / 2);
                return QVariantList{m + QStringLiteral("WJ00%1").arg(1 + (i - 1) % 2), m,
                                    QDateTime(QDate(2015, 1, 1).addDays(i % 700), QTime(0, 0)), QStringLiteral("迟到")};
            }) &&
        insertAll(c,
                  QStringLiteral("INSERT INTO \"会员奖惩记录表\" (\"记录编号\", \"会员编号\", \"时间\", \"类型\", "
                                 "\"实施单位\") VALUES (?, ?, ?, ?, ?)"),
                  kMembers * 2,
                  [&](int i) {
                      return QVariantList{
                          QStringLiteral("JC2016%1").arg(i, 6, 10, QLatin1Char('0')), member(1 + (i - 1) / 2),
                          QDateTime(QDate(2015, 1, 1).addDays(i % 700), QTime(0, 0)),
                          i % 3 ? QStringLiteral("奖励") : QStringLiteral("惩罚"), QStringLiteral("厂部")};
                  }) &&
        insertAll(c,
                  QStringLiteral("INSERT INTO \"会员慰问记录表\" (\"记录编号\", \"会员编号\", \"慰问日期\", "
                                 "\"慰问原因\", \"执行慰问人\", \"慰问礼品\", \"备注\") VALUES (?, ?, ?, ?, ?, ?, ?)"),
                  kMembers * 2,
                  [&](int i) {
                      const QString m = member(1 + (i - 1) / 2);
                      return QVariantList{m + QStringLiteral("WW00%1").arg(1 + (i - 1) % 2),
                                          m,
                                          QDateTime(QDate(2015, 1, 1).addDays(i % 700), QTime(0, 0)),
                                          QStringLiteral("生病住院"),
                                          QStringLiteral("工会主席"),
                                          QStringLiteral("水果"),
                                          QString()};
                  }) &&
        insertAll(c,
                  QStringLiteral("INSERT INTO \"帮扶记录表\" (\"记录编号\", \"会员编号\", \"起始时间\", "
                                 "\"帮扶内容\") VALUES (?, ?, ?, ?)"),
                  kMembers, [&](int i) {
                      return QVariantList{member(i) + QStringLiteral("BF001"), member(i),
                                          QDateTime(QDate(2015, 1, 1).addDays(i % 700), QTime(0, 0)),
                                          QStringLiteral("助学")};
                  });
    return ok && tx.commit();
}

// Ten items; each member evaluated three times on one day, on items in turn.
bool seedEvaluations(Connection& c) {
    TransactionGuard tx(c);
    const bool ok =
        insertAll(c, QStringLiteral("INSERT INTO \"会员考评项目表\" (\"考评项目\") VALUES (?)"), kItems,
                  [](int i) { return QVariantList{QStringLiteral("考评项目%1").arg(i)}; }) &&
        insertAll(c,
                  QStringLiteral("INSERT INTO \"会员考评记录表\" (\"记录编号\", \"会员编号\", \"考评执行日期\", "
                                 "\"考评起始日期\", \"考评截止日期\", \"考评项目\", \"考评得分\") VALUES "
                                 "(?, ?, ?, ?, ?, ?, ?)"),
                  kMembers * kEvaluations, [](int i) {
                      const int m = 1 + (i - 1) / kEvaluations;
                      return QVariantList{QStringLiteral("KP2016%1").arg(i, 6, 10, QLatin1Char('0')),
                                          member(m),
                                          QDateTime(QDate(2016, 1, 1).addDays(m % 300), QTime(0, 0)),
                                          QDate(2015, 1, 1).startOfDay(),
                                          QDate(2015, 12, 31).startOfDay(),
                                          QStringLiteral("考评项目%1").arg(1 + i % kItems),
                                          60.0 + i % 40 + 0.5};
                  });
    return ok && tx.commit();
}

bool time(Connection& c, DataGrid& grid, const SummaryKindSpec& spec, const SummaryQueryInput& input,
          ListLoadTiming& out) {
    return timeListLoad(
        c, kRuns, [&] { return spec.build(c, input); }, {},
        [&](Recordset& read, int rows) {
            Recordset rs = read;
            KeepDayTextFields(rs, spec.dayTextFields);
            FillGridFromRecordset(grid, spec.totals, rs, false);
            return grid.rowCount() == rows + 1 + (spec.totals.isEmpty() ? 0 : 1);
        },
        out);
}

// A batch for the first kBatch members: RecordStore::addBatch (numbers from one read, member
// rows held, the table locked, one statement) beside its one set-based statement with the
// numbers the save gives, run bare through the engine's C interface in a transaction, and beside the same with
// the members' rows held first by one hand-written statement (on the server FOR SHARE, as the
// program holds them); the rows are removed after each run.
bool timeBatch(Connection& c) {
    QStringList members;
    for (int i = 1; i <= kBatch; ++i) members << member(i);
    // The numbers the save gives (read here, untimed; each run's rows are removed after it, so
    // every save gives them again): the floor's rows take the same places in the index.
    const std::optional<QStringList> given =
        RecordNumberer(c, attendanceKind().table).nextForMembers(attendanceKind().batchNumbering, members);
    if (!given) {
        std::fprintf(stderr, "batch numbers: %s\n", qPrintable(c.lastError()));
        return false;
    }
    const QStringList numbers = *given;
    const QStringList columns{QStringLiteral("考勤时间"), QStringLiteral("考勤类型"), QStringLiteral("次数"),
                              QStringLiteral("备注")};
    const RecordValues values{{columns[0], QDate(2016, 3, 5).startOfDay()},
                              {columns[1], QStringLiteral("迟到")},
                              {columns[2], 2},
                              {columns[3], QString()}};
    QVariantList columnValues;
    for (const QString& column : columns) columnValues << values.value(column);
    const BulkStatements::Statement insert = BulkStatements::insertEachStatement(
        c.engine(), QStringLiteral("考勤记录表"), {QStringLiteral("记录编号"), QStringLiteral("会员编号")},
        {numbers, members}, columns, columnValues);
    // The members held as the program holds them: in byte order, for share, on the server.
    const BoundQuery hold = benchMemberHold(c, members);
    // Then the table, as the unit locks it on the server (the file's write lock holds it there).
    const BoundQuery lockTable{c.engine() == Engine::Server
                                   ? QStringLiteral("LOCK TABLE \"考勤记录表\" IN SHARE ROW EXCLUSIVE MODE")
                                   : QStringLiteral("SELECT 1"),
                               {}};
    const BoundQuery write{insert.sql, insert.params};
    const RecordStore store(c, attendanceKind());
    QList<double> bare, held, batch;
    // On the server the removed rows' index entries are cleared as the engine's own upkeep would
    // clear them, so that no run reads past the last run's dead rows.
    const BulkStatements::Statement batchRows =
        BulkStatements::oneOf(c.engine(), QStringLiteral("\"记录编号\""), numbers);
    const auto removeRun = [&c, &batchRows] {
        c.execute(QStringLiteral("DELETE FROM \"考勤记录表\" WHERE ") + batchRows.sql, batchRows.params);
        if (c.engine() == Engine::Server) c.execute(QStringLiteral("VACUUM \"考勤记录表\""));
    };
    for (int run = 0; run < kRuns; ++run) {
        QElapsedTimer t;
        t.start();
        int written = rawWriteRun(c, {write});
        bare << benchMs(t);
        removeRun();
        t.restart();
        if (written == kBatch) written = rawWriteRun(c, {hold, lockTable, write});
        held << benchMs(t);
        removeRun();
        if (written != kBatch) {
            std::fprintf(stderr, "bare batch: %d rows\n", written);
            return false;
        }
        t.restart();
        QStringList saved;
        const ExecResult r = store.addBatch(members, values, &saved);
        batch << benchMs(t);
        if (!r || r.rowsAffected != kBatch || saved != numbers) {
            std::fprintf(stderr, "batch: %s (numbers %s)\n", qPrintable(r.error),
                         saved == numbers ? "the floor's" : "other than the floor's");
            return false;
        }
        removeRun();
    }
    const double b = benchMedian(bare), h = benchMedian(held), s = benchMedian(batch);
    std::printf("batch save, %d members\n", kBatch);
    std::printf("  set-based statement, C interface (median):     %8.1f ms\n", b);
    std::printf("  members held, then it, C interface (median):   %8.1f ms  (%.2fx the statement)\n", h, h / b);
    std::printf("  RecordStore::addBatch (median):                %8.1f ms  (%.2fx the statement, %.2fx held)\n", s,
                s / b, s / h);
    return true;
}

int run(const char* engine) {
    test::TestProgramFolder folder;
    Connection c;
    if (!openBenchDatabase(folder, c)) return 1;
    QElapsedTimer seedTime;
    seedTime.start();
    if (!seed(c) || !benchAnalyze(c)) return 1;
    std::printf(
        "bench_recordsummary, %s: %d members; %d attendance, %d discipline, %d reward, %d condolence and %d assistance "
        "rows seeded in %.0f ms, %d runs\n",
        engine, kMembers, kMembers * 4, kMembers * 2, kMembers * 2, kMembers * 2, kMembers,
        seedTime.nsecsElapsed() / 1e6, kRuns);

    DataGrid grid;
    grid.resize(1200, 700);
    grid.show();
    QApplication::processEvents();

    SummaryQueryInput all;
    SummaryQueryInput both;
    both.mode = 3;
    both.keywordColumn = QStringLiteral("姓名");
    both.keywordPattern = QStringLiteral("会员1");
    both.periodStart = QDate(2015, 3, 1);
    both.periodEnd = QDate(2015, 12, 31);
    SummaryQueryInput visits;
    visits.mode = 2;
    visits.dateColumn = QStringLiteral("慰问日期");
    visits.periodStart = QDate(2015, 3, 1);
    visits.periodEnd = QDate(2015, 5, 31);
    // The batch save alone (the seed as always), for its figures at a larger scale.
    if (qEnvironmentVariableIntValue("LUMETRA_BENCH_BATCH_ONLY") == 1) return timeBatch(c) ? 0 : 1;
    ListLoadTiming a0, a3, d0, r0, c0, c2, h0;
    if (!time(c, grid, attendanceSummary(), all, a0) || !time(c, grid, attendanceSummary(), both, a3) ||
        !time(c, grid, disciplineSummary(), all, d0) || !time(c, grid, rewardSummary(), all, r0) ||
        !time(c, grid, condolenceSummary(), all, c0) || !time(c, grid, condolenceSummary(), visits, c2) ||
        !time(c, grid, assistanceSummary(), all, h0))
        return 1;
    printListLoadTiming("attendance summary, mode 0", a0);
    printListLoadTiming("attendance summary, mode 3 (keyword and period)", a3);
    printListLoadTiming("discipline summary, mode 0", d0);
    printListLoadTiming("reward summary, mode 0", r0);
    printListLoadTiming("condolence summary, mode 0", c0);
    printListLoadTiming("condolence summary, mode 2 (visit period)", c2);
    printListLoadTiming("assistance summary, mode 0", h0);

    if (!seedEvaluations(c)) return 1;
    ListLoadTiming e0;
    const PositionalSummary pivot = BuildEvaluationSummaryQuery(c, all);
    if (!timeListLoad(
            c, kRuns, [&] { return BuildEvaluationSummaryQuery(c, all).query; }, {},
            [&](Recordset& rs, int rows) {
                // The window's road: the fields renamed to the items, then the grid with 合计.
                rs.renameFields(pivot.fieldNames);
                rs.moveFirst();
                FillGridFromRecordset(grid, pivot.totals, rs, false);
                return grid.rowCount() == rows + 2 && grid.text(0, 3) == QStringLiteral("考评项目1");
            },
            e0))
        return 1;
    printListLoadTiming("evaluation pivot, mode 0 (ten items)", e0);
    return timeBatch(c) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    return benchWidgetsMain(argc, argv, run, QDateTime(QDate(2016, 6, 1), QTime(9, 0)));
}
