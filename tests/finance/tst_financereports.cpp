/*
 * Checks the calculations behind the finance reports directly on the database, without opening a
 * window: month limits, monthly rows and balances, the unit name and title, the chart scale and
 * the grouped statistics. Each test starts on a finance file newly set up by init() and adds the
 * ledger rows it needs through the fixture's connection. The query functions only build SQL with
 * its parameters; rowsOf() or the test itself runs it, and the rows are compared by column
 * position. Balances are compared as Money in whole cents, raw query columns as doubles.
 */
#include <QtTest>

#include "finance/FinanceMonthlyReport.h"
#include "finance/FinanceStatistics.h"
#include "support/FinanceSeed.h"
#include "support/TestSupport.h"

using namespace lumetra;
using namespace lumetra::test;

namespace {

QList<QList<QVariant>> rowsOf(Connection& c, const BoundQuery& q) {
    Recordset rs;
    if (!c.query(rs, q.sql, q.params, QStringLiteral("财务信息表"))) qWarning("%s", qPrintable(c.lastError()));
    return rs.rows();
}

}  // namespace

class FinanceReportsTest : public QObject {
    Q_OBJECT
    std::unique_ptr<FinanceFolder> m_folder;
    // Valid only between init() and cleanup(), while m_folder holds a folder.
    Connection& db() { return m_folder->db(); }

private slots:
    // Qt Test calls this before each test function and each data row, so the entries and 序号 values
    // of one test never reach another.
    void init() {
        m_folder = std::make_unique<FinanceFolder>();
        QString error;
        QVERIFY2(m_folder->finance.setUp(&error), qPrintable(error));
    }
    void cleanup() { m_folder.reset(); }

    void defaultPeriodIsTheMonth() {
        // 2028 is a leap year and 2027 is not, so February must end on the 29th and the 28th.
        QCOMPARE(firstDayOfMonth(QDate(2028, 2, 15)), QDate(2028, 2, 1));
        QCOMPARE(lastDayOfMonth(QDate(2028, 2, 15)), QDate(2028, 2, 29));
        QCOMPARE(lastDayOfMonth(QDate(2027, 2, 15)), QDate(2027, 2, 28));
        QCOMPARE(lastDayOfMonth(QDate(2016, 12, 1)), QDate(2016, 12, 31));
    }

    void previousMonthEnd_data() {
        QTest::addColumn<QDate>("start");
        QTest::addColumn<QDate>("end");
        QTest::addColumn<QDateTime>("previous");
        // The expected moment is the last second of the day, so a balance up to it takes in the
        // whole closing day.
        const QTime t(23, 59, 59);
        QTest::newRow("january") << QDate(2016, 1, 1) << QDate(2016, 1, 31) << QDateTime(QDate(2015, 12, 31), t);
        QTest::newRow("march") << QDate(2016, 3, 1) << QDate(2016, 3, 31) << QDateTime(QDate(2016, 2, 29), t);
        QTest::newRow("march of a common year")
            << QDate(2017, 3, 1) << QDate(2017, 3, 31) << QDateTime(QDate(2017, 2, 28), t);
        QTest::newRow("december") << QDate(2016, 12, 1) << QDate(2016, 12, 31) << QDateTime(QDate(2016, 11, 30), t);
        // Ends in January without starting there: the end of the year before, never month 0.
        QTest::newRow("december to january")
            << QDate(2016, 12, 15) << QDate(2017, 1, 15) << QDateTime(QDate(2016, 12, 31), t);
        // Here the start decides: a period from January to March follows the end of December 2015,
        // not the end of February. In the row above, the end date in January decides.
        QTest::newRow("starts in january")
            << QDate(2016, 1, 1) << QDate(2016, 3, 31) << QDateTime(QDate(2015, 12, 31), t);
    }
    void previousMonthEnd() {
        QFETCH(QDate, start);
        QFETCH(QDate, end);
        QFETCH(QDateTime, previous);
        QCOMPARE(PreviousMonthEnd(start, end), previous);
    }

    void monthlyRowsAndBalances() {
        QVERIFY(addLedgerRow(db(), "CW20160001", "2016-02-10", 500, 0, "会费", "上月"));
        QVERIFY(addLedgerRow(db(), "CW20160002", "2016-03-31", 0, 20.5, "会费", "月末"));
        QVERIFY(addLedgerRow(db(), "CW20160003", "2016-04-01", 0, 100, "会费", "次日"));
        QVERIFY(addLedgerRow(db(), "CW20160004", "2016-03-01", 30, 0, "会费", "月初"));  // entered last
        // An entry without a date is in no month but counts before every dated one, in the running
        // balance as in the balance up to a date: the month's last row shows the balance at its end.
        QVERIFY(addLedgerRow(db(), "CW20160005", QString(), 1000, 0, "会费", "无日期"));
        const QDate start(2016, 3, 1), end(2016, 3, 31);
        const QList<QList<QVariant>> rows = rowsOf(db(), MonthlyReportQuery(start, end));
        QCOMPARE(rows.size(), 2);  // the end date in, the day after out
        // 序号 follows the order of entry over the whole table.
        QCOMPARE(rows[0].value(0).toInt(), 4);
        QCOMPARE(rows[0].value(1).toString(), QStringLiteral("CW20160004"));
        QCOMPARE(rows[0].value(2).toString(), QStringLiteral("2016-03-01"));
        QCOMPARE(rows[0].value(3).toString(), QStringLiteral("月初"));
        // 1000 without a date, 500 from February and 30 on this day make 1530. The row entered
        // last still comes first, because the balance runs by date.
        QCOMPARE(rows[0].value(6).toDouble(), 1530.0);
        QCOMPARE(rows[1].value(0).toInt(), 2);
        QCOMPARE(rows[1].value(5).toDouble(), 20.5);
        // 1530 less the 20.5 paid on the 31st.
        QCOMPARE(rows[1].value(6).toDouble(), 1509.5);

        // 1000 + 500 = 1500.00, or 150000 cents. The fallback of -1 cent keeps a missing result
        // from passing as a real balance.
        QCOMPARE(FinanceBalanceUpTo(db(), PreviousMonthEnd(start, end)).value_or(Money::fromCents(-1)),
                 Money::fromCents(150000));
        // The balance up to the last second of the end date equals the balance in the month's last
        // row.
        QCOMPARE(FinanceBalanceUpTo(db(), QDateTime(end, QTime(23, 59, 59))).value_or(Money::fromCents(-1)),
                 Money::fromCents(150950));
        // At the end of January none of the dated entries counts yet, which leaves the undated
        // 1000.
        QCOMPARE(
            FinanceBalanceUpTo(db(), QDateTime(QDate(2016, 1, 31), QTime(23, 59, 59))).value_or(Money::fromCents(-1)),
            Money::fromCents(100000));
    }

    // The name stored in the finance file wins over the one from the settings; the settings are
    // the fallback both when the stored name is empty and when the row is gone.
    void unitNameAndTitle() {
        const QString settings = QStringLiteral("设置中的工会");
        // The installed row is empty: the unit name of the settings.
        QCOMPARE(FinanceUnitName(db(), settings), settings);
        QCOMPARE(FinanceUnitName(db(), QString()), QString());
        QVERIFY(db().execute(QStringLiteral("UPDATE \"用户单位信息\" SET \"单位名称\" = '示范工会'")).ok);
        QCOMPARE(FinanceUnitName(db(), settings), QStringLiteral("示范工会"));
        // Year and month come from the date passed in, and the month is written without a leading
        // zero.
        QCOMPARE(MonthlyReportTitle(QStringLiteral("示范工会"), QDate(2016, 3, 31)),
                 QStringLiteral("示范工会2016年3月财务报表"));
        QVERIFY(db().execute(QStringLiteral("DELETE FROM \"用户单位信息\"")).ok);
        QCOMPARE(FinanceUnitName(db(), settings), settings);
    }

    void scale_data() {
        QTest::addColumn<double>("largest");
        QTest::addColumn<qint64>("axis");
        QTest::addColumn<QString>("unit");
        QTest::newRow("none") << 0.0 << qint64(0) << "元";
        // The first multiple of the leading place at or above the largest value: no bar is cut.
        QTest::newRow("132.87") << 132.87 << qint64(200) << "元";
        QTest::newRow("1234.56") << 1234.56 << qint64(2000) << "元";
        QTest::newRow("1427.56") << 1427.56 << qint64(2000) << "元";
        QTest::newRow("8765.40") << 8765.40 << qint64(9000) << "元";
        QTest::newRow("12345.67") << 12345.67 << qint64(20000) << "元";
        // Already a multiple of its leading place, so it is its own axis end and stays in 元.
        QTest::newRow("90000") << 90000.0 << qint64(90000) << "元";
        // The next multiple of 10000 is 100000, which has six digits, so the unit changes to 万元:
        // the axis ends at 10 and the bar stands at 9.4999.
        QTest::newRow("94999") << 94999.0 << qint64(10) << "万元";
        QTest::newRow("150000") << 150000.0 << qint64(20) << "万元";
        QTest::newRow("1234567") << 1234567.0 << qint64(200) << "万元";
    }
    void scale() {
        QFETCH(double, largest);
        QFETCH(qint64, axis);
        QFETCH(QString, unit);
        const FinanceChartScale s = FinanceChartScaleFor(Money::fromAmount(largest));
        QCOMPARE(s.axisMaximum, axis);
        // chartValue() converts the amount into the unit of the axis, so the two can be compared
        // directly.
        QVERIFY(s.chartValue(Money::fromAmount(largest)) <= double(s.axisMaximum));
        QCOMPARE(s.unit(), unit);
        QCOMPARE(s.unitLabel(), QStringLiteral("当前统计图货币单位：%1（人民币）").arg(unit));
    }

    void tenThousandsKeepTheFraction() {
        // 123456.00 元 divided by 10000 is 12.3456; whole-number division would leave 12.
        QCOMPARE(FinanceChartScaleFor(Money::fromCents(12345600)).chartValue(Money::fromCents(12345600)), 12.3456);
        QCOMPARE(FinanceChartScaleFor(Money::fromCents(1234550)).chartValue(Money::fromCents(1234550)), 12345.5);
    }

    void statisticsQuery() {
        QVERIFY(addLedgerRow(db(), "CW20160001", "2016-03-01", 100, 0, "会费", "", "张三"));
        QVERIFY(addLedgerRow(db(), "CW20160002", "2016-03-31", 0.1, 0, "会费", "", "李四"));
        QVERIFY(addLedgerRow(db(), "CW20160003", "2016-04-01", 0.2, 0, "拨款", "", "张三"));
        QVERIFY(addLedgerRow(db(), "CW20160004", "2016-04-02", 0, 50, "会费", "", "张三"));
        // Mode 0 filters nothing, 1 filters by keyword, 2 by period and 3 by both.
        FinanceStatisticsRequest r{QStringLiteral("按年月统计"), QStringLiteral("收入"), 0, {}, {}, {}, {}};
        const BoundQuery q = FinanceStatisticsQuery(r);
        Recordset rs;
        QVERIFY2(db().query(rs, q.sql, q.params, QStringLiteral("财务信息表")), qPrintable(db().lastError()));
        QCOMPARE(rs.fieldNames(), (QStringList{"年月", "收入"}));
        // March adds 100 and 0.1. The expense of 50 in April does not touch the income sum of 0.2.
        QCOMPARE(rs.rows(), (QList<QList<QVariant>>{{"2016-03", 100.1}, {"2016-04", 0.2}}));

        r.angle = QStringLiteral("按经手人统计");
        r.amountColumn = QStringLiteral("支出");
        // 李四 has no expense and therefore gets no row, not a row with zero.
        QCOMPARE(rowsOf(db(), FinanceStatisticsQuery(r)), (QList<QList<QVariant>>{{"张三", 50.0}}));

        // The keyword matches as typed: "_" and "%" are no wildcards.
        r = {QStringLiteral("按经费类别统计"),
             QStringLiteral("收入"),
             1,
             QStringLiteral("经手人"),
             QStringLiteral("张_"),
             {},
             {}};
        QVERIFY(rowsOf(db(), FinanceStatisticsQuery(r)).isEmpty());
        r.keyword = QStringLiteral("张");
        // 张 matches 张三 by part of the name, so the 0.1 of 李四 is missing from 会费.
        QCOMPARE(rowsOf(db(), FinanceStatisticsQuery(r)), (QList<QList<QVariant>>{{"会费", 100.0}, {"拨款", 0.2}}));
        r.mode = 3;
        r.start = QDate(2016, 3, 1);
        r.end = QDate(2016, 3, 31);
        // Both conditions apply: the period drops the 0.2 of April and the keyword drops 李四.
        QCOMPARE(rowsOf(db(), FinanceStatisticsQuery(r)), (QList<QList<QVariant>>{{"会费", 100.0}}));
        r.mode = 2;
        // The keyword is still set but mode 2 ignores it, so the 0.1 of 李四 counts again.
        QCOMPARE(rowsOf(db(), FinanceStatisticsQuery(r)), (QList<QList<QVariant>>{{"会费", 100.1}}));
        r.mode = 1;
        r.keyword = QStringLiteral("%");
        QVERIFY(rowsOf(db(), FinanceStatisticsQuery(r)).isEmpty());

        r.keywordColumn = QStringLiteral("收支摘要");  // not offered: nothing
        QVERIFY(rowsOf(db(), FinanceStatisticsQuery(r)).isEmpty());
        r.angle = QStringLiteral("按日统计");
        // An unknown angle gives an empty query, so there is no SQL to run.
        QVERIFY(FinanceStatisticsQuery(r).isEmpty());
        QCOMPARE(financeStatisticsFailure(QStringLiteral("按经手人统计")), QStringLiteral("按经手人统计查询失败！"));
    }
};

QTEST_MAIN(FinanceReportsTest)
#include "tst_financereports.moc"
