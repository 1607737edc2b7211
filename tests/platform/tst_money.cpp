/*
 * Checks that money is kept as whole cents whichever way it comes in. Typed text goes through
 * readMoneyField, which yields a value or a refusal message; stored values go through
 * Money::fromValue and doubles through Money::fromAmount. Expected results are cents in a qint64,
 * so they are compared exactly, without a tolerance. The tests share no state and need no order.
 */
#include <QtTest>
#include <limits>

#include "platform/Money.h"

using namespace lumetra;

class TestMoney : public QObject {
    Q_OBJECT

private slots:
    // In rows with read set to false, cents is only a filler: typedTexts compares the refusal text
    // instead.
    void typedTexts_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("signedField");
        QTest::addColumn<bool>("read");
        QTest::addColumn<qint64>("cents");
        QTest::newRow("plain") << QStringLiteral("61.7") << false << true << qint64(6170);
        QTest::newRow("whole") << QStringLiteral(" 1500 ") << false << true << qint64(150000);
        QTest::newRow("leading point") << QStringLiteral(".9") << false << true << qint64(90);
        QTest::newRow("separators") << QStringLiteral("1,234,567.89") << false << true << qint64(123456789);
        // Separators must mark groups of three; here only two digits follow the comma, so the text
        // is refused instead of being read as 1234.5.
        QTest::newRow("misplaced separator") << QStringLiteral("12,34.5") << false << false << qint64(0);
        QTest::newRow("full-width") << QStringLiteral("１，２３４．５０") << false << true << qint64(123450);
        QTest::newRow("yen sign") << QStringLiteral("¥12.30") << false << true << qint64(1230);
        QTest::newRow("full-width yen sign") << QStringLiteral("￥ 8") << false << true << qint64(800);
        QTest::newRow("yuan") << QStringLiteral("12元") << false << true << qint64(1200);
        QTest::newRow("yuan after a blank") << QStringLiteral("12 元") << false << true << qint64(1200);
        // The unit is accepted after the number only, while the yen signs above stand before it.
        QTest::newRow("yuan before") << QStringLiteral("元12") << false << false << qint64(0);
        QTest::newRow("yuan alone") << QStringLiteral("元") << false << false << qint64(0);
        QTest::newRow("half a cent rounds up") << QStringLiteral("0.005") << false << true << qint64(1);
        QTest::newRow("negative refused") << QStringLiteral("-5") << false << false << qint64(0);
        QTest::newRow("negative where signed") << QStringLiteral("-1,000.5") << true << true << qint64(-100050);
        QTest::newRow("largest") << QStringLiteral("999,999,999.99") << false << true << qint64(99999999999);
        // The limit applies after rounding: the extra half cent lifts 99,999,999,999 cents to
        // 100,000,000,000, one too many.
        QTest::newRow("largest plus half a cent") << QStringLiteral("999,999,999.995") << false << false << qint64(0);
        QTest::newRow("a thousand million") << QStringLiteral("1000000000") << false << false << qint64(0);
        QTest::newRow("exponent") << QStringLiteral("1e15") << false << false << qint64(0);
        QTest::newRow("letters") << QStringLiteral("abc") << false << false << qint64(0);
        QTest::newRow("sign only") << QStringLiteral("¥") << false << false << qint64(0);
        QTest::newRow("blanks around") << QStringLiteral("  30 ") << false << true << qint64(3000);
        QTest::newRow("zeros past the cents") << QStringLiteral("12.500") << false << true << qint64(1250);
        // Rounding looks at the whole fraction once. Going digit by digit from the right would
        // turn this into 0.005 and then into a full cent.
        QTest::newRow("below half a cent") << QStringLiteral("0.0049999") << false << true << qint64(0);
        // The carry runs through both decimals into the whole part: 1299.5 cents become 1300.
        QTest::newRow("rounds up a whole") << QStringLiteral("12.995") << false << true << qint64(1300);
        QTest::newRow("leading zeros") << QStringLiteral("00012.30") << false << true << qint64(1230);
        QTest::newRow("plus sign") << QStringLiteral("+10") << false << false << qint64(0);
        // Twenty digits do not fit in a qint64, so this must be refused and not wrap into some
        // other amount.
        QTest::newRow("twenty digits") << QStringLiteral("99999999999999999999") << false << false << qint64(0);
        QTest::newRow("separator in decimals") << QStringLiteral("1.2,5") << false << false << qint64(0);
        QTest::newRow("two points") << QStringLiteral("1.2.3") << false << false << qint64(0);
        QTest::newRow("point alone") << QStringLiteral(".") << false << false << qint64(0);
        // A signed field lifts the ban on the minus sign, but the size is still limited.
        QTest::newRow("signed beyond the largest") << QStringLiteral("-1000000000") << true << false << qint64(0);
        // An empty field counts as zero and is accepted, unlike a lone currency sign or unit.
        QTest::newRow("empty") << QString() << false << true << qint64(0);
    }
    void typedTexts() {
        QFETCH(QString, text);
        QFETCH(bool, signedField);
        QFETCH(bool, read);
        QFETCH(qint64, cents);
        const TypedMoney typed =
            readMoneyField(QStringLiteral("月缴金额"), text, signedField ? MoneySign::Signed : MoneySign::NonNegative);
        QCOMPARE(typed.ok(), read);
        if (read)
            QCOMPARE(typed.value.cents(), cents);
        else
            QCOMPARE(typed.refusal, QStringLiteral("月缴金额应为0至999,999,999.99之间的金额！"));
    }

    // The text column has no separators, while the currency column groups the digits and puts the
    // minus after the currency sign.
    void storedAmounts_data() {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<qint64>("cents");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("currency");
        QTest::newRow("null") << QVariant() << qint64(0) << QStringLiteral("0.00") << QStringLiteral("￥0.00");
        // The double nearest to 1.005 is slightly smaller, so multiplying by 100 and rounding the
        // exact value would give 100. Expecting 101 means that the decimal text decides.
        QTest::newRow("a real just below its half cent")
            << QVariant(1.005) << qint64(101) << QStringLiteral("1.01") << QStringLiteral("￥1.01");
        QTest::newRow("short") << QVariant(0.9) << qint64(90) << QStringLiteral("0.90") << QStringLiteral("￥0.90");
        QTest::newRow("negative") << QVariant(-1234.5) << qint64(-123450) << QStringLiteral("-1234.50")
                                  << QStringLiteral("￥-1,234.50");
        QTest::newRow("integer") << QVariant(qint64(7)) << qint64(700) << QStringLiteral("7.00")
                                 << QStringLiteral("￥7.00");
        QTest::newRow("text") << QVariant(QStringLiteral("17.1")) << qint64(1710) << QStringLiteral("17.10")
                              << QStringLiteral("￥17.10");
        QTest::newRow("largest") << QVariant(999999999.99) << qint64(99999999999) << QStringLiteral("999999999.99")
                                 << QStringLiteral("￥999,999,999.99");
    }
    void storedAmounts() {
        QFETCH(QVariant, value);
        QFETCH(qint64, cents);
        QFETCH(QString, text);
        QFETCH(QString, currency);
        const Money m = Money::fromValue(value);
        QCOMPARE(m.cents(), cents);
        QCOMPARE(m.text(), text);
        QCOMPARE(m.currencyText(), currency);
        // Going out to a double and back must give the same cents. The largest amount has 11
        // significant digits, well within the 15 a double keeps.
        QCOMPARE(Money::fromAmount(m.amount()), m);
    }

    void realAmountsToCents_data() {
        QTest::addColumn<double>("amount");
        QTest::addColumn<qint64>("cents");
        QTest::newRow("exact") << 1234.5 << qint64(123450);
        QTest::newRow("half up on the decimal text") << 1.005 << qint64(101);
        QTest::newRow("below half") << 2.344 << qint64(234);
        // This is far above the largest amount a field accepts, yet it converts in full:
        // fromAmount does not cut to the bounds, which are a separate question for inBounds.
        QTest::newRow("half up on a large amount") << 123456789012.345 << qint64(12345678901235);
        QTest::newRow("large amount below half") << 123456789012.344 << qint64(12345678901234);
        // 0.125 is exact in binary, so this is a true half: -12.5 cents go to -13, not up to -12.
        QTest::newRow("negative half away from zero") << -0.125 << qint64(-13);
        // The sum is slightly above 0.3 as a double; the stray digits must not reach the cents.
        QTest::newRow("sum of tenths") << 0.1 + 0.2 << qint64(30);
        QTest::newRow("zero") << 0.0 << qint64(0);
        QTest::newRow("no fraction") << 99.0 << qint64(9900);
        // Infinity has no cents, so the expected result is a plain zero.
        QTest::newRow("infinite") << std::numeric_limits<double>::infinity() << qint64(0);
    }
    void realAmountsToCents() {
        QFETCH(double, amount);
        QFETCH(qint64, cents);
        QCOMPARE(Money::fromAmount(amount).cents(), cents);
    }

    // The range runs from 0 to kMaxCents with both ends included. A negative Money can exist, as
    // -1 shows, but it is out of bounds.
    void boundsAreExactToTheCent() {
        QVERIFY(Money::fromCents(Money::kMaxCents).inBounds());
        QVERIFY(!Money::fromCents(Money::kMaxCents + 1).inBounds());
        QVERIFY(!Money::fromCents(-1).inBounds());
        // A stored 999,999,999.995 rounds to a thousand million: out of bounds.
        QVERIFY(!Money::fromAmount(999999999.995).inBounds());
        // The amount must stay recognisably too large; turning it into zero, as for infinity,
        // would put it in bounds and fail here.
        QVERIFY(!Money::fromAmount(1e15).inBounds());
        // This line tests the cents and not the bounds: NaN has to become 0.
        QVERIFY(!Money::fromAmount(qQNaN()).cents());
    }

    void sumsOfManyAmountsAreExact() {
        Money total;
        for (int i = 0; i < 100000; ++i) {
            // i % 7 runs from 0 to 6, giving 10 to 16 cents. Each amount passes through a double
            // and is turned back into cents before it is added, so no error can build up over the
            // loop.
            const double stored = Money::fromCents(10 + i % 7).amount();
            total += Money::fromAmount(stored);
        }
        // 100,000 amounts of 0.10 to 0.16: 14,285 full weeks of 0.91 and 0.10 to 0.14 left over.
        QCOMPARE(total.cents(), qint64(14285 * 91 + 10 + 11 + 12 + 13 + 14));
        // 14285 * 91 is 1,299,935, and the 60 cents left over make 1,299,995.
        QCOMPARE(total.text(), QStringLiteral("12999.95"));
        // Multiplying by a count and subtracting also stay in whole cents: 750 - 50 = 700.
        QCOMPARE(Money::fromCents(250) * 3 - Money::fromCents(50), Money::fromCents(700));
    }
};

QTEST_MAIN(TestMoney)
#include "tst_money.moc"
