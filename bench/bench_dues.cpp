// Times the dues desk on 5,000 members with three years of paid months (180,000 detail rows)
// in a fresh database on each engine: the preset rebuild for all 5,000 ticked beside a bare prepared
// insert loop of the same rows in one transaction, and one 60-month payment saved on that table.
// Prints medians and the ratio.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <cstdio>

#include "BenchMedian.h"
#include "BenchScale.h"
#include "BenchSql.h"
#include "dues/DuesPayments.h"
#include "platform/Connection.h"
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
    QList<double> preset, bare, payment;
    for (int run = 0; run < kRuns; ++run) {
        QElapsedTimer t;
        t.start();
        if (!GenerateDuesPresets(c, QStringLiteral("admin"), ticked, period, 12)) {
            std::fprintf(stderr, "preset: %s\n", qPrintable(c.lastError()));
            return 1;
        }
        preset << benchMs(t);

        // The bare loop: emptying the operator's set and the same rows through one prepared insert.
        t.restart();
        {
            TransactionGuard tx(c);
            QSqlQuery del(c.database()), ins(c.database());
            if (!tx.active() ||
                !benchPrepared(
                    del, QStringLiteral("DELETE FROM \"会费预交信息表\" WHERE \"操作员\" = ? OR \"操作员\" IS NULL")) ||
                !benchExec(del, c, {QStringLiteral("admin")}) ||
                !benchPrepared(
                    ins, QStringLiteral(
                             "INSERT INTO \"会费预交信息表\" (\"会员编号\", \"起始年月\", \"截止年月\", "
                             "\"缴费月数\", \"月缴标准\", \"应缴会费\", \"操作员\") VALUES (?, ?, ?, ?, ?, ?, ?)")))
                return 1;
            for (int i = 1; i <= kMembers; ++i) {
                const double dues = 5 + i % 40 * 0.25;
                if (!benchExec(ins, c,
                               {memberNumber(i), period.startText(), period.endText(), 12, dues, dues * 12,
                                QStringLiteral("admin")}))
                    return 1;
            }
            if (!tx.commit()) return 1;
        }
        bare << benchMs(t);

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
    const double presetMs = benchMedian(preset), bareMs = benchMedian(bare);
    std::printf("preset for %d ticked (median):     %8.1f ms  (%.2fx bare)\n", kMembers, presetMs, presetMs / bareMs);
    std::printf("bare prepared insert loop (median): %8.1f ms\n", bareMs);
    std::printf("one 60-month payment (median):      %8.1f ms\n", benchMedian(payment));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    return benchOnBothEngines(run);
}
