// The per-capita income as the family status window computes it.

#include <QtTest>

#include "records/PerCapitaIncome.h"

using namespace lumetra;

// Inputs and result are all compared as text. An empty expected value stands for no result, which
// is kept apart from a computed "0".
class PerCapitaIncomeTest : public QObject {
    Q_OBJECT
private slots:
    void quotient_data() {
        QTest::addColumn<QString>("total");
        QTest::addColumn<QString>("persons");
        QTest::addColumn<QString>("expected");
        QTest::newRow("900/3") << "900"
                               << "3"
                               << "300";
        QTest::newRow("600/4") << "600"
                               << "4"
                               << "150";
        // These digits pin the full precision of a double, where rounding to cents would give
        // 33.33. There are 17 significant digits here and 16 in the next row, as in the shortest
        // text that reads back to the same double.
        QTest::newRow("100/3 keeps its decimals") << "100"
                                                  << "3"
                                                  << "33.333333333333336";
        QTest::newRow("200/3 keeps its decimals") << "200"
                                                  << "3"
                                                  << "66.66666666666667";
        QTest::newRow("1/8 not cut to cents") << "1"
                                              << "8"
                                              << "0.125";
        QTest::newRow("decimal total") << "1000.5"
                                       << "2"
                                       << "500.25";
        QTest::newRow("persons 0") << "900"
                                   << "0"
                                   << "";
        QTest::newRow("persons empty") << "900"
                                       << ""
                                       << "";
        QTest::newRow("persons abc") << "900"
                                     << "abc"
                                     << "";
        // 900 / 2.5 would be 360, but a head count that is not whole gives no result.
        QTest::newRow("persons not whole") << "900"
                                           << "2.5"
                                           << "";
        QTest::newRow("persons negative") << "900"
                                          << "-3"
                                          << "";
        // An empty total counts as zero, so 0 / 3 gives "0", while an empty head count gives no
        // result.
        QTest::newRow("total empty") << ""
                                     << "3"
                                     << "0";
        QTest::newRow("total with separators") << "1,200"
                                               << "4"
                                               << "300";
        // The total is rounded to two decimals before the division: 100.005 becomes 100.01, and
        // dividing by 1 leaves that visible. The quotient is not rounded, as 0.125 above shows.
        QTest::newRow("total to the cent first") << "100.005"
                                                 << "1"
                                                 << "100.01";
        // The division alone would give 500000000; the size of the total is what rules the result
        // out.
        QTest::newRow("total past the bounds") << "1000000000"
                                               << "2"
                                               << "";
        // A lone point is not empty, so it is not read as zero the way an empty total is.
        QTest::newRow("total no amount") << "."
                                         << "2"
                                         << "";
    }
    void quotient() {
        QFETCH(QString, total);
        QFETCH(QString, persons);
        QFETCH(QString, expected);
        QCOMPARE(ComputePerCapitaIncome(total, persons), expected);
    }
};

QTEST_MAIN(PerCapitaIncomeTest)
#include "tst_percapitaincome.moc"
