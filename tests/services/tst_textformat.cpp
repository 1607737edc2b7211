/*
 * Checks the helpers that turn values into text for SQL patterns, serial numbers, dates, plain
 * numbers and capital money amounts, and the one that reads a number back from text. Each helper
 * has a table of inputs with the expected result and a slot that makes one call per row. The
 * helpers are called as plain functions, so no row depends on an earlier one and no database or
 * application object is needed.
 */
#include <QtTest>

#include "services/TextFormat.h"

using namespace lumetra;

class TextFormatTest : public QObject {
    Q_OBJECT
private slots:
    void escapeLikeKeyword_data() {
        QTest::addColumn<QString>("keyword");
        QTest::addColumn<QString>("escaped");
        // The escape character is a backslash, doubled in these C++ literals: the text 100% must
        // come back as 100\%.
        QTest::newRow("plain") << QStringLiteral("张三") << QStringLiteral("张三");
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("percent") << QStringLiteral("100%") << QStringLiteral("100\\%");
        QTest::newRow("every underscore") << QStringLiteral("张_三_丰") << QStringLiteral("张\\_三\\_丰");
        QTest::newRow("every percent") << QStringLiteral("%a%%") << QStringLiteral("\\%a\\%\\%");
        // The backslash itself has to be doubled, or one in the keyword would take away the
        // meaning of the character after it in the pattern.
        QTest::newRow("escape character itself") << QStringLiteral("a\\b\\") << QStringLiteral("a\\\\b\\\\");
        // Brackets and carets must pass through unchanged, since only percent, underscore and
        // backslash are escaped; quotes are left alone as well.
        QTest::newRow("brackets and caret stay") << QStringLiteral("[x]^") << QStringLiteral("[x]^");
        QTest::newRow("quotes stay") << QStringLiteral("O'Neil \"x\"") << QStringLiteral("O'Neil \"x\"");
        QTest::newRow("all together") << QStringLiteral("[%_^\\]") << QStringLiteral("[\\%\\_^\\\\]");
    }
    void escapeLikeKeyword() {
        QFETCH(QString, keyword);
        QFETCH(QString, escaped);
        QCOMPARE(EscapeLikeKeyword(keyword), escaped);
    }

    void makeSerialNumber_data() {
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<int>("width");
        QTest::addColumn<qint64>("last");
        QTest::addColumn<QString>("number");
        // The number is last plus one, filled with zeros to the width and put after the prefix: 12
        // becomes 13, then 0013, then KP20160013.
        QTest::newRow("padded") << QStringLiteral("KP2016") << 4 << qint64(12) << QStringLiteral("KP20160013");
        QTest::newRow("first") << QStringLiteral("YH") << 3 << qint64(0) << QStringLiteral("YH001");
        // The width is a minimum. 999 plus one needs four digits and keeps them, because cutting
        // it to three would give 000 and repeat numbers already used.
        QTest::newRow("never cut") << QStringLiteral("YH") << 3 << qint64(999) << QStringLiteral("YH1000");
        QTest::newRow("width 2 past 99") << QStringLiteral("S") << 2 << qint64(99) << QStringLiteral("S100");
        QTest::newRow("empty prefix") << QString() << 2 << qint64(5) << QStringLiteral("06");
        QTest::newRow("width 0") << QStringLiteral("JF") << 0 << qint64(41) << QStringLiteral("JF42");
        // 5000000000 is above 4294967296, so a helper that went through a 32-bit integer anywhere
        // would fail here.
        QTest::newRow("beyond 32 bits") << QStringLiteral("X") << 3 << qint64(4999999999)
                                        << QStringLiteral("X5000000000");
    }
    void makeSerialNumber() {
        QFETCH(QString, prefix);
        QFETCH(int, width);
        QFETCH(qint64, last);
        QFETCH(QString, number);
        QCOMPARE(MakeSerialNumber(prefix, width, last), number);
    }

    void formatDateText_data() {
        QTest::addColumn<QDateTime>("value");
        QTest::addColumn<bool>("dateOnly");
        QTest::addColumn<QString>("text");
        const QDateTime afternoon(QDate(2016, 3, 5), QTime(14, 7, 9));
        const QDateTime midnight(QDate(2016, 3, 5), QTime(0, 0, 0));
        QTest::newRow("date only") << afternoon << true << QStringLiteral("2016-3-5");
        // Month, day, hour, minute and second carry no leading zeros, so 14:07:09 is written
        // 14:7:9.
        QTest::newRow("with time") << afternoon << false << QStringLiteral("2016-3-5 14:7:9");
        // A midnight time is still written out when the time is asked for; LongDateText below
        // drops it instead.
        QTest::newRow("midnight") << midnight << false << QStringLiteral("2016-3-5 0:0:0");
        QTest::newRow("seconds only") << QDateTime(QDate(2016, 3, 5), QTime(0, 0, 7)) << false
                                      << QStringLiteral("2016-3-5 0:0:7");
        QTest::newRow("two-digit parts") << QDateTime(QDate(2023, 12, 31), QTime(23, 59, 58)) << false
                                         << QStringLiteral("2023-12-31 23:59:58");
        QTest::newRow("a year before 1000")
            << QDateTime(QDate(999, 1, 2), QTime(3, 4, 5)) << false << QStringLiteral("999-1-2 3:4:5");
    }
    void formatDateText() {
        QFETCH(QDateTime, value);
        QFETCH(bool, dateOnly);
        QFETCH(QString, text);
        QCOMPARE(FormatDateText(value, dateOnly), text);
    }

    void longDateText_data() {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("midnight") << QVariant(QDateTime(QDate(2016, 3, 5), QTime(0, 0)))
                                  << QStringLiteral("2016年3月5日");
        QTest::newRow("with time") << QVariant(QDateTime(QDate(2016, 3, 5), QTime(8, 5, 0)))
                                   << QStringLiteral("2016年3月5日8时5分0秒");
        // The time is dropped only when all of it is zero. A single second brings back hours and
        // minutes too, as 0时0分1秒.
        QTest::newRow("one second past midnight")
            << QVariant(QDateTime(QDate(2016, 12, 25), QTime(0, 0, 1))) << QStringLiteral("2016年12月25日0时0分1秒");
        // A date may also arrive as text in year-month-day form and must give the same result as a
        // QDateTime.
        QTest::newRow("stored text") << QVariant(QStringLiteral("2016-03-05 14:07:09"))
                                     << QStringLiteral("2016年3月5日14时7分9秒");
        QTest::newRow("1900-01-01") << QVariant(QDateTime(QDate(1900, 1, 1), QTime(0, 0)))
                                    << QStringLiteral("1900年1月1日");
        // Dates in 1899 or earlier give an empty text, with or without a time, while 1900-01-01
        // above is still shown. Null and unreadable values end the same way, so a caller cannot
        // tell these cases apart by the result.
        QTest::newRow("empty date") << QVariant(QDateTime(QDate(1899, 12, 30), QTime(0, 0))) << QString();
        QTest::newRow("year 1899") << QVariant(QDateTime(QDate(1899, 1, 1), QTime(9, 0))) << QString();
        QTest::newRow("text 100") << QVariant(QStringLiteral("100-01-01")) << QString();
        QTest::newRow("null") << QVariant() << QString();
        QTest::newRow("unreadable") << QVariant(QStringLiteral("明天")) << QString();
    }
    void longDateText() {
        QFETCH(QVariant, value);
        QFETCH(QString, text);
        QCOMPARE(LongDateText(value), text);
    }

    void numberText_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("half") << 0.5 << QStringLiteral("0.5");
        QTest::newRow("whole") << 1500.0 << QStringLiteral("1500");
        QTest::newRow("no separators") << 1234567.25 << QStringLiteral("1234567.25");
        QTest::newRow("negative") << -12.0 << QStringLiteral("-12");
        // Negative zero equals zero but keeps its sign bit, which ordinary formatting would show
        // as -0.
        QTest::newRow("negative zero") << -0.0 << QStringLiteral("0");
        // The text uses the fewest digits that read back as the same double, so the binary error
        // of 0.1 does not show.
        QTest::newRow("shortest of 0.1") << 0.1 << QStringLiteral("0.1");
        // Large and small values are written out in full; the shortest form would otherwise switch
        // to an exponent at sizes like these.
        QTest::newRow("no exponent large") << 1e16 << QStringLiteral("10000000000000000");
        QTest::newRow("no exponent small") << 0.000001 << QStringLiteral("0.000001");
    }
    void numberText() {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(NumberText(value), text);
    }

    void plainNumber_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("number");
        QTest::newRow("integer") << QStringLiteral("42") << 42.0;
        QTest::newRow("decimal") << QStringLiteral("-12.5") << -12.5;
        QTest::newRow("leading point") << QStringLiteral(".25") << 0.25;
        // Blanks are dropped even between digits, so 1 2 3 reads as 123 and not as 1.
        QTest::newRow("blanks ignored") << QStringLiteral(" 1 2 3 ") << 123.0;
        QTest::newRow("trailing text") << QStringLiteral("12元") << 12.0;
        // Reading stops at the first character that cannot continue the number and keeps what came
        // before: 1.2.3 gives 1.2.
        QTest::newRow("second point ends") << QStringLiteral("1.2.3") << 1.2;
        QTest::newRow("exponent") << QStringLiteral("1.5e3") << 1500.0;
        // An e without digits after it is not an exponent, so only the 7 counts.
        QTest::newRow("bare e") << QStringLiteral("7e") << 7.0;
        // Commas are not separators here, so 1,234 gives 1; the money parser, in contrast, accepts
        // them.
        QTest::newRow("comma ends") << QStringLiteral("1,234") << 1.0;
        // Text without a number gives 0, the same as a written zero, so callers that must tell
        // them apart need another check.
        QTest::newRow("no number") << QStringLiteral("合计") << 0.0;
        QTest::newRow("sign only") << QStringLiteral("-") << 0.0;
        QTest::newRow("empty") << QString() << 0.0;
    }
    void plainNumber() {
        QFETCH(QString, text);
        QFETCH(double, number);
        // QCOMPARE allows a tiny relative difference between doubles, but where 0 is expected the
        // result has to be exactly zero.
        QCOMPARE(PlainNumber(text), number);
    }

    void capitalMoneyText_data() {
        QTest::addColumn<qint64>("cents");
        QTest::addColumn<QString>("text");
        // Below one yuan the 元 part is left out entirely, so 50 cents is 伍角 with no leading zero.
        QTest::newRow("half a yuan") << qint64(50) << QStringLiteral("伍角");
        QTest::newRow("ten, unabbreviated") << qint64(1000) << QStringLiteral("壹拾元整");
        QTest::newRow("fifty") << qint64(5000) << QStringLiteral("伍拾元整");
        // A run of zeros inside a section is written once: 1005 yuan has two of them and one 零.
        QTest::newRow("inner zeros as one") << qint64(100500) << QStringLiteral("壹仟零伍元整");
        // 105 cents has no jiao, and the gap before the fen is marked with 零. 整 closes an amount
        // only when both jiao and fen are missing.
        QTest::newRow("no jiao before fen") << qint64(105) << QStringLiteral("壹元零伍分");
        QTest::newRow("jiao without fen") << qint64(123450) << QStringLiteral("壹仟贰佰叁拾肆元伍角");
        QTest::newRow("jiao and fen") << qint64(1173) << QStringLiteral("壹拾壹元柒角叁分");
        QTest::newRow("fen alone") << qint64(5) << QStringLiteral("伍分");
        QTest::newRow("wan") << qint64(10000000) << QStringLiteral("壹拾万元整");
        // 100500 yuan splits into the four-digit sections 10 and 0500; the leading zero of the
        // lower section gives the 零 after 万.
        QTest::newRow("zero after wan") << qint64(10050000) << QStringLiteral("壹拾万零伍佰元整");
        QTest::newRow("trailing zeros of a section") << qint64(2000000) << QStringLiteral("贰万元整");
        QTest::newRow("wan with full lower section")
            << qint64(123456700) << QStringLiteral("壹佰贰拾叁万肆仟伍佰陆拾柒元整");
        QTest::newRow("yi") << qint64(10000000500) << QStringLiteral("壹亿零伍元整");
        // 300200000 yuan is 3 yi, a wan section of 0020 and an empty lowest section, which adds
        // nothing.
        QTest::newRow("yi and wan") << qint64(30020000000) << QStringLiteral("叁亿零贰拾万元整");
        QTest::newRow("zero") << qint64(0) << QStringLiteral("零元整");
        QTest::newRow("negative") << qint64(-5050) << QStringLiteral("负伍拾元伍角");
        // The magnitude of this value does not fit a qint64, so plain negation would overflow. The
        // amount is 92233720368547758.08 yuan; its sections are 9, 2233, 7203, 6854 and 7758,
        // which is why 亿 appears twice.
        QTest::newRow("most negative")
            << std::numeric_limits<qint64>::min()
            << QStringLiteral("负玖亿贰仟贰佰叁拾叁万柒仟贰佰零叁亿陆仟捌佰伍拾肆万柒仟柒佰伍拾捌元零捌分");
    }
    void capitalMoneyText() {
        QFETCH(qint64, cents);
        QFETCH(QString, text);
        QCOMPARE(CapitalMoneyText(Money::fromCents(cents)), text);
    }
};

QTEST_APPLESS_MAIN(TextFormatTest)
#include "tst_textformat.moc"
