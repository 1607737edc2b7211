/*
 * Puts typed amounts through ReadMoneyCents and checks the largest amount with two bounds
 * functions, using Qt's data-driven tests: a slot ending in _data fills a table, and the slot of
 * the same name runs once per row. The parser returns whole cents or an empty optional, so a
 * refused text stays distinct from a real zero. The workbook column chooses the source passed to
 * the parser. The bounds table tests one limit twice, on a double amount and on the cents made
 * from it.
 */
#include <QtTest>

#include "services/MoneyInput.h"

using namespace lumetra;

// Typed amounts through the money parser, and the bounds the stores check.
class MoneyInputTest : public QObject {
    Q_OBJECT

private slots:
    void reading_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("read");
        QTest::addColumn<qint64>("cents");
        QTest::addColumn<bool>("workbook");  // read as a workbook cell's text, which may carry ¥ and 元
        QTest::newRow("plain") << "17.1" << true << qint64(1710) << false;
        QTest::newRow("separators") << "1,234.50" << true << qint64(123450) << false;
        QTest::newRow("full-width") << QStringLiteral("１２．５") << true << qint64(1250) << false;
        QTest::newRow("full-width separator") << QStringLiteral("１，２３４") << true << qint64(123400) << false;
        QTest::newRow("blanks around") << "  30 " << true << qint64(3000) << false;
        // An empty text counts as zero and is accepted, while a lone point further down is
        // refused.
        QTest::newRow("empty") << "" << true << qint64(0) << false;
        QTest::newRow("leading point") << ".05" << true << qint64(5) << false;
        QTest::newRow("zeros past the cents") << "12.500" << true << qint64(1250) << false;
        // Digits past the second decimal round half up: 0.005 is half a cent and gives 1, while
        // 0.0049999 stays below it and gives 0.
        QTest::newRow("half a cent") << "0.005" << true << qint64(1) << false;
        QTest::newRow("below half a cent") << "0.0049999" << true << qint64(0) << false;
        QTest::newRow("rounds up a whole") << "12.995" << true << qint64(1300) << false;
        QTest::newRow("largest") << "999,999,999.99" << true << qint64(99999999999) << false;
        QTest::newRow("leading zeros") << "00012.30" << true << qint64(1230) << false;
        QTest::newRow("negative") << "-10" << false << qint64(0) << false;
        QTest::newRow("plus sign") << "+10" << false << qint64(0) << false;
        // The limit applies after rounding: this text is under 1,000,000,000, but its half cent
        // rounds up to 100000000000 cents, one more than the largest.
        QTest::newRow("rounds past the largest") << "999999999.995" << false << qint64(0) << false;
        QTest::newRow("one cent past the largest") << "1000000000" << false << qint64(0) << false;
        // About 1e20 does not even fit a qint64, so the parser has to refuse it without first
        // wrapping into a plausible number.
        QTest::newRow("twenty digits") << "99999999999999999999" << false << qint64(0) << false;
        QTest::newRow("letters") << "abc" << false << qint64(0) << false;
        QTest::newRow("unit after") << "12元" << false << qint64(0) << false;
        QTest::newRow("exponent") << "1e3" << false << qint64(0) << false;
        QTest::newRow("misplaced separator") << "12,34" << false << qint64(0) << false;
        QTest::newRow("separator in decimals") << "1.2,5" << false << qint64(0) << false;
        QTest::newRow("two points") << "1.2.3" << false << qint64(0) << false;
        QTest::newRow("point alone") << "." << false << qint64(0) << false;
        // The currency sign may only lead and the unit may only follow, and digits are still
        // required; the typed source refuses both marks.
        QTest::newRow("workbook: yuan sign") << QStringLiteral("¥1,234.50") << true << qint64(123450) << true;
        QTest::newRow("workbook: full-width sign and digits")
            << QStringLiteral("￥１２３４．５") << true << qint64(123450) << true;
        QTest::newRow("workbook: unit after") << QStringLiteral("12 元") << true << qint64(1200) << true;
        QTest::newRow("workbook: letters") << "abc" << false << qint64(0) << true;
        QTest::newRow("workbook: sign alone") << QStringLiteral("¥") << false << qint64(0) << true;
        QTest::newRow("workbook: rounds past the largest") << "999,999,999.995" << false << qint64(0) << true;
        QTest::newRow("workbook: unit before") << QStringLiteral("元12") << false << qint64(0) << true;
        QTest::newRow("typed: no yuan sign") << QStringLiteral("¥12") << false << qint64(0) << false;
    }
    void reading() {
        QFETCH(QString, typed);
        QFETCH(bool, read);
        QFETCH(qint64, cents);
        QFETCH(bool, workbook);
        const std::optional<qint64> got = ReadMoneyCents(typed, workbook ? MoneySource::Workbook : MoneySource::Typed);
        QCOMPARE(got.has_value(), read);
        // A refused text leaves the optional empty, and reading it would be undefined, so the 0 in
        // those rows is never compared.
        if (read) QCOMPARE(*got, cents);
    }

    void bounds_data() {
        QTest::addColumn<double>("amount");
        QTest::addColumn<bool>("inBounds");
        QTest::newRow("zero") << 0.0 << true;
        QTest::newRow("largest") << 999999999.99 << true;
        QTest::newRow("a cent more") << 1000000000.0 << false;
        QTest::newRow("negative") << -0.01 << false;
        QTest::newRow("saturating") << 1e20 << false;
        QTest::newRow("not a number") << qQNaN() << false;
    }
    void bounds() {
        QFETCH(double, amount);
        QFETCH(bool, inBounds);
        QCOMPARE(moneyAmountInBounds(amount), inBounds);
        // The cents check needs a value that llround can represent. Below 1e12 the product stays
        // under 1e14; NaN and 1e20 are kept out because their rounded result would be unspecified.
        // The row of 1000000000.0 becomes 100000000000 cents, just out of bounds.
        if (std::isfinite(amount) && std::abs(amount) < 1e12)
            QCOMPARE(moneyCentsInBounds(qint64(std::llround(amount * 100))), inBounds);
    }
};

QTEST_GUILESS_MAIN(MoneyInputTest)
#include "tst_moneyinput.moc"
