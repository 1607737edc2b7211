// Times the dues desk on 5,000 members with three years of paid months (180,000 detail rows)
// in a fresh database on each engine: the preset rebuild for all 5,000 ticked beside the set-based
// statements that write the same rows (the operator's set deleted, one INSERT … SELECT of the
// ticked members' dues), through the engine's C interface in one transaction; and one 60-month
// payment saved on that table. Prints medians and the ratio.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSqlQuery>
#include <cstdio>

#include "BenchListLoad.h"
#include "BenchMedian.h"
#include "BenchScale.h"
#include "BenchSql.h"
#include "dues/DuesPayments.h"
#include "members/DuesPresetSet.h"
#include "platform/Connection.h"
#include "platform/Recordset.h"
#include "support/TestSupport.h"

using namespace lumetra;

namespace {

const int kMembers = benchScaled(5000);
constexpr int kYears = 3;
constexpr int kRuns = 7;

QString memberNumber(int i) {
    return QStringLiteral("HY%1").arg(i, 6, 10, QLatin1Char('0'));
}

// Members, one payment per member and year, and its twelve months.
bool seed(Connection& c) {
    TransactionGuard tx(c);
    QSqlQuery member(c.database()), header(c.database()), detail(c.database());
    if (!tx.active() ||
        !benchPrepared(
            member,
            QStringLiteral("INSERT INTO \"会员信息表\" (\"会员编号\", \"姓名\", \"每月应缴会费\") VALUES (?, ?, ?)")) ||
        !benchPrepared(
            header,
            QStringLiteral("INSERT INTO \"收费登记表\" (\"总账编号\", \"人员编号\", \"发生时间\", \"起始年月\", "
                           "\"截止年月\", \"缴费月数\", \"月缴金额\", \"合计金额\", \"收款人\") VALUES (?, ?, ?, ?, "
                           "?, 12, ?, ?, 'admin')")) ||
        !benchPrepared(
            detail,
            QStringLiteral("INSERT INTO \"收费明细表\" (\"明细编号\", \"总账编号\", \"人员编号\", \"发生时间\", "
                           "\"姓名\", \"年度\", \"缴费年月\", \"应缴金额\", \"实缴金额\", \"收款人\") VALUES (?, ?, "
                           "?, ?, ?, ?, ?, ?, ?, 'admin')")))
        return false;
    int sequence = 0;
    for (int i = 1; i <= kMembers; ++i) {
        const double dues = 5 + i % 40 * 0.25;
        if (!benchExec(member, c, {memberNumber(i), QStringLiteral("会员%1").arg(i), dues})) return false;
        for (int y = 0; y < kYears; ++y) {
            const int year = 2020 + y;
            const QString number = QStringLiteral("ZZ%1%2").arg(year).arg(++sequence, 5, 10, QLatin1Char('0'));
            const QDateTime at(QDate(year, 1, 1 + i % 28), QTime(9, 0));
            const QString yearText = QString::number(year) + QStringLiteral("年");
            if (!benchExec(header, c,
                           {number, memberNumber(i), at, yearText + QStringLiteral("1月"),
                            yearText + QStringLiteral("12月"), dues, dues * 12}))
                return false;
            for (int m = 1; m <= 12; ++m)
                if (!benchExec(detail, c,
                               {number + QStringLiteral("MX%1").arg(m, 2, 10, QLatin1Char('0')), number,
                                memberNumber(i), at, QStringLiteral("会员%1").arg(i), yearText,
                                yearText + QString::number(m) + QStringLiteral("月"), dues, dues}))
                    return false;
        }
    }
    return tx.commit();
}

// The floor: the operator's set deleted, then one INSERT … SELECT of the ticked members' rows in
// list order, the list bound as one value (a JSON array read by json_each on the embedded file, a
// text array unnested with its positions on the server).
QList<BoundQuery> setBasedPresets(Engine engine, const QString& operatorName, const QStringList& ticked,
                                  const DuesPeriod& period, int monthCount) {
    const QString columns = QStringLiteral(
        "INSERT INTO \"会费预交信息表\" (\"会员编号\", \"起始年月\", \"截止年月\", \"缴费月数\", \"月缴标准\", "
        "\"应缴会费\", \"操作员\") SELECT m.\"会员编号\", ?, ?, ?, m.\"每月应缴会费\", m.\"每月应缴会费\" * ?, ? ");
    QString insert;
    QVariant list;
    if (engine == Engine::Server) {
        insert = columns + QStringLiteral(
                               "FROM unnest(?::text[]) WITH ORDINALITY AS k(n, i) JOIN \"会员信息表\" m ON "
                               "m.\"会员编号\" = k.n ORDER BY k.i");
        list = QStringLiteral("{%1}").arg(ticked.join(QLatin1Char(',')));  // the bench's numbers need no quotes
    } else {
        insert = columns + QStringLiteral(
                               "FROM json_each(?) AS k JOIN \"会员信息表\" m ON m.\"会员编号\" = k.value ORDER BY "
                               "k.key");
        list = QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(ticked)).toJson(QJsonDocument::Compact));
    }
    return {{QStringLiteral("DELETE FROM \"会费预交信息表\" WHERE %1").arg(duesPresetSetCondition()), {operatorName}},
            {insert, {period.startText(), period.endText(), monthCount, monthCount, operatorName, list}}};
}

// The stored presets, one text per row, by member.
QStringList presetRows(Connection& c) {
    return benchRowTexts(c,
                         QStringLiteral("SELECT \"会员编号\", \"起始年月\", \"截止年月\", \"缴费月数\", \"月缴标准\", "
                                        "\"应缴会费\", \"操作员\" FROM \"会费预交信息表\" ORDER BY \"会员编号\""),
                         QStringLiteral("会费预交信息表"));
}

int run(const char* engine) {
    test::TestProgramFolder folder;
    Connection c;
    if (!openBenchDatabase(folder, c)) return 1;
    QElapsedTimer seeding;
    seeding.start();
    if (!seed(c)) return 1;
    const int details = c.scalar(QStringLiteral("SELECT COUNT(*) FROM \"收费明细表\"")).toInt();
    std::printf("bench_dues, %s: seeded %d members, %d paid months in %.0f ms\n", engine, kMembers, details,
                benchMs(seeding));

    QStringList ticked;
    for (int i = 1; i <= kMembers; ++i) ticked << memberNumber(i);
    const DuesPeriod period{QStringLiteral("2023年"), QStringLiteral("1月"), QStringLiteral("2023年"),
                            QStringLiteral("12月")};
    const QList<BoundQuery> floor = setBasedPresets(c.engine(), QStringLiteral("admin"), ticked, period, 12);
    // The same after the holds the write unit takes: the ticked members' rows, then the table.
    QList<BoundQuery> heldFloor{benchMemberHold(c, ticked)};
    if (c.engine() == Engine::Server)
        heldFloor << BoundQuery{QStringLiteral("LOCK TABLE \"会费预交信息表\" IN SHARE ROW EXCLUSIVE MODE"), {}};
    heldFloor << floor;
    QList<double> preset, setBased, held, payment;
    for (int run = 0; run < kRuns; ++run) {
        QElapsedTimer t;
        t.start();
        if (!GenerateDuesPresets(c, QStringLiteral("admin"), ticked, period, 12)) {
            std::fprintf(stderr, "preset: %s\n", qPrintable(c.lastError()));
            return 1;
        }
        preset << benchMs(t);
        const QStringList written = run == 0 ? presetRows(c) : QStringList();

        t.restart();
        const int floorRows = rawWriteRun(c, floor);
        setBased << benchMs(t);
        if (floorRows != 2 * kMembers || (run == 0 && (written.size() != kMembers || presetRows(c) != written))) {
            std::fprintf(stderr, "the set-based statements wrote other rows than the rebuild\n");
            return 1;
        }
        t.restart();
        const int heldRows = rawWriteRun(c, heldFloor);
        held << benchMs(t);
        if (heldRows != 2 * kMembers || (run == 0 && presetRows(c) != written)) {
            std::fprintf(stderr, "the held set-based statements wrote other rows than the rebuild\n");
            return 1;
        }

        // One payment of five years for a member with three years paid.
        DuesPaymentInput p;
        p.memberNumber = memberNumber(1 + run);
        p.occurredAt = QDateTime(QDate(2024, 5, 15), QTime(10, 0));
        p.period = {QStringLiteral("2024年"), QStringLiteral("1月"), QStringLiteral("2028年"), QStringLiteral("12月")};
        p.monthCount = 60;
        p.monthly = Money::fromCents(1000);
        p.total = Money::fromCents(60000);
        p.collector = QStringLiteral("admin");
        const QStringList months = DuesMonthList(p.period);
        t.restart();
        const PaymentSaveResult saved = SaveDuesPayment(c, p, months, 2024);
        payment << benchMs(t);
        if (saved.outcome != PaymentSaveOutcome::Saved || months.size() != 60) {
            std::fprintf(stderr, "payment: %s\n", qPrintable(saved.error));
            return 1;
        }
    }
    const int presets = c.scalar(QStringLiteral("SELECT COUNT(*) FROM \"会费预交信息表\"")).toInt();
    if (presets != kMembers) {
        std::fprintf(stderr, "presets: %d rows\n", presets);
        return 1;
    }
    const double presetMs = benchMedian(preset), floorMs = benchMedian(setBased), heldMs = benchMedian(held);
    std::printf("preset for %d ticked\n", kMembers);
    std::printf("  set-based statements, C interface (median): %8.1f ms\n", floorMs);
    std::printf("  the same after the unit's holds (median):   %8.1f ms\n", heldMs);
    std::printf("  GenerateDuesPresets (median):               %8.1f ms  (%.2fx the statements, %.2fx held)\n",
                presetMs, presetMs / floorMs, presetMs / heldMs);
    std::printf("one 60-month payment (median):                %8.1f ms\n", benchMedian(payment));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    return benchOnBothEngines(run);
}
