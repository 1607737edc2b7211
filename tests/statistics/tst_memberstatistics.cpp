/*
 * Checks the chart's axis maximum, the age bands at their edges, and that a statistics query is
 * built for listed names and left empty for others. The first two take their cases from the
 * matching _data slots.
 */
#include <QtTest>

#include "platform/SqlDialect.h"
#include "statistics/MemberStatistics.h"

using namespace lumetra;

class MemberStatisticsTest : public QObject {
    Q_OBJECT
private slots:
    void axisMaximum_data() {
        QTest::addColumn<qint64>("largest");
        QTest::addColumn<qint64>("axis");
        // A tenth above the largest count, rounded at the count's leading place, and never below the count.
        const qint64 cases[][2] = {{0, 5},   {4, 5},    {5, 6},     {9, 10},     {12, 20},    {14, 20},
                                   {37, 40}, {99, 110}, {136, 200}, {999, 1100}, {1234, 2000}};
        // For 136, a tenth more is 149.6, which rounds to 100 and so falls below the count: the
        // axis is 200. For 37, 40.7 rounds to 40 and stays. Counts 0 and 4 both give 5.
        for (const auto& c : cases) QTest::addRow("%lld", c[0]) << c[0] << c[1];
    }
    void axisMaximum() {
        QFETCH(qint64, largest);
        QFETCH(qint64, axis);
        QCOMPARE(memberAxisMaximum(largest), axis);
    }

    void ageBands_data() {
        QTest::addColumn<int>("years");
        QTest::addColumn<QString>("band");
        QTest::newRow("future") << -1 << "无出生日期";
        QTest::newRow("0") << 0 << "30 岁以下";
        QTest::newRow("29") << 29 << "30 岁以下";
        QTest::newRow("30") << 30 << "30-40岁";
        QTest::newRow("49") << 49 << "40-50岁";
        // The last closed band includes its upper end: 60 is still 50-60, whereas 30 already
        // starts 30-40.
        QTest::newRow("60") << 60 << "50-60岁";
        QTest::newRow("61") << 61 << "60岁以上";
    }
    void ageBands() {
        QFETCH(int, years);
        QFETCH(QString, band);
        QCOMPARE(ageBand(years), band);
    }

    // Only the lists' names become identifiers.
    void unknownNamesBuildNoQuery() {
        const SqlDialect dialect(Engine::Embedded);
        AttributeStatisticsRequest r;
        r.organisationFilter = QStringLiteral("所有机构");
        r.today = QDate(2026, 6, 15);
        r.grouping = QStringLiteral("姓名\" FROM x --");
        QVERIFY(buildAttributeStatisticsQuery(r, dialect).isEmpty());
        // A listed grouping builds, so the empty result above comes from the name alone.
        r.grouping = QStringLiteral("民族");
        QVERIFY(!buildAttributeStatisticsQuery(r, dialect).isEmpty());
        r.keywordOn = true;
        r.conditionField = QStringLiteral("会员编号");
        QVERIFY(buildAttributeStatisticsQuery(r, dialect).isEmpty());
        // Offered in the list (it searches 去向工会: tst_db_memberstatistics keywordCondition).
        r.conditionField = QStringLiteral("转到工会");
        QVERIFY(!buildAttributeStatisticsQuery(r, dialect).isEmpty());
    }
};

QTEST_GUILESS_MAIN(MemberStatisticsTest)
#include "tst_memberstatistics.moc"
