/*
 * Checks how the next member number follows from the numbers stored in four tables, and how a
 * numbering rule is loaded into the shared application context. A case writes its stored numbers
 * as one text, which is parsed into places and inserted into the fixture's database. The tables
 * must be empty before the inserts and the clock pinned before a number is asked for, since both
 * decide the result. Rules travel through appContext(), from which the last test passes them on to
 * the numbering call.
 */
#include <QtTest>

#include "core/ApplicationContext.h"
#include "platform/Clock.h"
#include "reference/MemberNumbering.h"
#include "support/TestSupport.h"

using namespace lumetra;
using namespace lumetra::test;

namespace {
// Where a case puts its stored numbers: "表.列=编号" entries separated by ";".
struct Stored {
    QString table;
    QString column;
    QString number;
};
// An empty text gives an empty list, so such a case inserts nothing. In "会员信息表.会员编号=HY20240001"
// the text before the first "=" is split at the dot, and what follows that "=" is the number.
// Trimming drops the blank written after a ";".
QList<Stored> storedFrom(const QString& text) {
    QList<Stored> out;
    for (const QString& entry : text.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString place = entry.section(QLatin1Char('='), 0, 0).trimmed();
        out.append({place.section(QLatin1Char('.'), 0, 0), place.section(QLatin1Char('.'), 1, 1),
                    entry.section(QLatin1Char('='), 1).trimmed()});
    }
    return out;
}
const QStringList kTables = {QStringLiteral("会员信息表"), QStringLiteral("考勤记录表"),
                             QStringLiteral("会员缴费记录表"), QStringLiteral("收费登记表")};
}  // namespace

class NumberingTest : public QObject {
    Q_OBJECT
    DatabaseFixture db;

    // The keys "K1", "K2" keep the rows of one case apart; 会员信息表 gets the number alone. Tables not
    // compared by name fall through to 总账编号, so a further table needs its own branch. A failed
    // QVERIFY2 leaves just this helper, and the test body goes on.
    void store(const Stored& s, int key) {
        const QString keyColumn = s.table == QStringLiteral("会员信息表")       ? QString()
                                  : s.table == QStringLiteral("考勤记录表")     ? QStringLiteral("记录编号")
                                  : s.table == QStringLiteral("会员缴费记录表") ? QStringLiteral("缴费编号")
                                                                                : QStringLiteral("总账编号");
        const ExecResult r =
            keyColumn.isEmpty()
                ? db.connection->execute(
                      QStringLiteral("INSERT INTO \"%1\" (\"%2\") VALUES (?)").arg(s.table, s.column), {s.number})
                : db.connection->execute(QStringLiteral("INSERT INTO \"%1\" (\"%2\", \"%3\") VALUES (?, ?)")
                                             .arg(s.table, keyColumn, s.column),
                                         {QStringLiteral("K%1").arg(key), s.number});
        QVERIFY2(r.ok && r.rowsAffected == 1, qPrintable(r.error));
    }

private slots:
    void initTestCase() {
        QString error;
        QVERIFY2(db.setUp(&error), qPrintable(error));
    }
    // Qt Test runs this before each data row too, so numbers of one case cannot raise the result
    // of the next. The numbering rules are not in these tables and stay.
    void init() {
        for (const QString& t : kTables)
            QVERIFY(db.connection->execute(QStringLiteral("DELETE FROM \"%1\"").arg(t)).ok);
    }
    void cleanupTestCase() { Clock::set({}); }

    // The expected number is prefix, date part and sequence, the sequence being the highest one
    // stored under the same prefix and date plus 1, or 1 if there is none, padded with zeros to
    // the given digits.
    void nextNumber_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QString>("datePart");
        QTest::addColumn<int>("digits");
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QString>("next");
        const QDate march5(2024, 3, 5);
        QTest::newRow("empty table, year") << ""
                                           << "HY"
                                           << "年度" << 4 << march5 << "HY20240001";
        QTest::newRow("bare sequence") << ""
                                       << ""
                                       << "无" << 4 << march5 << "0001";
        QTest::newRow("bare sequence continues") << "会员信息表.会员编号=0001"
                                                 << ""
                                                 << "无" << 4 << march5 << "0002";
        // 17 and 3 are stored, the higher one first, so the result 18 cannot come from the last
        // row inserted.
        QTest::newRow("same month continues") << "会员信息表.会员编号=HY2024030017; 会员信息表.会员编号=HY2024030003"
                                              << "HY"
                                              << "年月" << 4 << march5 << "HY2024030018";
        QTest::newRow("new month starts again") << "会员信息表.会员编号=HY2024020231"
                                                << "HY"
                                                << "年月" << 4 << march5 << "HY2024030001";
        QTest::newRow("new year starts again") << "会员信息表.会员编号=HY20231234"
                                               << "HY"
                                               << "年度" << 4 << march5 << "HY20240001";
        // 099 belongs to 8 December and does not count on the 9th, where 007 leads to 008.
        QTest::newRow("day part, padded month and day")
            << "会员信息表.会员编号=HY20241209007; 会员信息表.会员编号=HY20241208099"
            << "HY"
            << "年月日" << 3 << QDate(2024, 12, 9) << "HY20241209008";
        // 9999 + 1 needs five digits, so the width is a minimum and the number grows to HY2024
        // followed by 10000.
        QTest::newRow("width overflow is never cut") << "会员信息表.会员编号=HY20249999"
                                                     << "HY"
                                                     << "年度" << 4 << march5 << "HY202410000";
        // As text HY20249999 sorts above HY202410000; a text maximum would propose 10000 a second
        // time.
        QTest::newRow("past the width the numeric maximum counts")
            << "会员信息表.会员编号=HY20249999; 会员信息表.会员编号=HY202410000"
            << "HY"
            << "年度" << 4 << march5 << "HY202410001";
        QTest::newRow("purged highest number still on records")
            << "会员信息表.会员编号=HY20240001; 考勤记录表.会员编号=HY20240002"
            << "HY"
            << "年度" << 4 << march5 << "HY20240003";
        QTest::newRow("purged number still on payments")
            << "会员缴费记录表.缴费会员=HY20240005; 收费登记表.人员编号=HY20240007"
            << "HY"
            << "年度" << 4 << march5 << "HY20240008";
        // ZZZZ and 001x are not made of digits alone, so 0004 stays the highest.
        QTest::newRow("foreign forms sorting above are ignored")
            << "会员信息表.会员编号=HY20240004; 会员信息表.会员编号=HY2024ZZZZ; 会员信息表.会员编号=HY2024001x"
            << "HY"
            << "年度" << 4 << march5 << "HY20240005";
        // 00012 is longer than 0099 but means 12, so the result is 99 + 1 and not 13.
        QTest::newRow("a longer number with leading zeros counts by its value")
            << "会员信息表.会员编号=HY202400012; 会员信息表.会员编号=HY20240099"
            << "HY"
            << "年度" << 4 << march5 << "HY20240100";
        QTest::newRow("a longest number of another form does not hide the highest")
            << "会员信息表.会员编号=HY2024001234567x; 会员信息表.会员编号=HY20240050; 考勤记录表.会员编号=HY20240049"
            << "HY"
            << "年度" << 4 << march5 << "HY20240051";
        // 999 has three digits where four are the least; counted, it would have led to 1000 and
        // not 0004.
        QTest::newRow("numbers shorter than the width are not sequences")
            << "会员信息表.会员编号=HY2024999; 会员信息表.会员编号=HY20240003"
            << "HY"
            << "年度" << 4 << march5 << "HY20240004";
        QTest::newRow("changed prefix starts again") << "会员信息表.会员编号=HY20240044"
                                                     << "GH"
                                                     << "年度" << 4 << march5 << "GH20240001";
        // In LIKE an underscore matches any one character, so an unescaped H_ would also find
        // HX20240009 and give 0010.
        QTest::newRow("LIKE characters in the prefix are plain text") << "会员信息表.会员编号=HX20240009"
                                                                      << "H_"
                                                                      << "年度" << 4 << march5 << "H_20240001";
        // Both prefix and date are dropped here, so HY20240009 is no match and 0007 leads to 0008.
        QTest::newRow("unknown date part gives the bare sequence")
            << "会员信息表.会员编号=0007; 会员信息表.会员编号=HY20240009"
            << "HY"
            << "季度" << 4 << march5 << "0008";
    }
    void nextNumber() {
        QFETCH(QString, stored);
        QFETCH(QString, prefix);
        QFETCH(QString, datePart);
        QFETCH(int, digits);
        QFETCH(QDate, today);
        QFETCH(QString, next);
        int key = 0;
        for (const Stored& s : storedFrom(stored)) store(s, ++key);
        // The last second of the day must still count as that day.
        Clock::set(QDateTime(today, QTime(23, 59, 59)));
        QCOMPARE(NextMemberNumber(*db.connection, prefix, datePart, digits), next);
        // Nothing is reserved: asking again gives the same number.
        QCOMPARE(NextMemberNumber(*db.connection, prefix, datePart, digits), next);
    }

    void loadRule_data() {
        QTest::addColumn<QString>("rule");
        QTest::addColumn<bool>("found");
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QString>("datePart");
        QTest::addColumn<int>("digits");
        QTest::newRow("member numbers") << "会员编号" << true << "HY"
                                        << "年月" << 4;
        QTest::newRow("fee numbers") << "缴费编号" << true << "JF"
                                     << "年月" << 4;
        // The trailing blank makes this a different name, which must not match 会员编号.
        QTest::newRow("no such rule") << "会员编号 " << false << ""
                                      << "" << 0;
    }
    void loadRule() {
        QFETCH(QString, rule);
        QFETCH(bool, found);
        QFETCH(QString, prefix);
        QFETCH(QString, datePart);
        QFETCH(int, digits);
        ApplicationContext& ctx = appContext();
        // Stale values show that a hit overwrites all three fields and that a miss resets them to
        // empty and 0.
        ctx.numberingPrefix = QStringLiteral("旧");
        ctx.numberingDatePart = QStringLiteral("旧");
        ctx.numberingDigits = 9;
        QCOMPARE(LoadNumberingRule(*db.connection, rule), found);
        QCOMPARE(ctx.numberingPrefix, prefix);
        QCOMPARE(ctx.numberingDatePart, datePart);
        QCOMPARE(ctx.numberingDigits, digits);
    }

    // The tables are empty, so HY, the month 202501 and four digits give sequence 0001.
    void loadedRuleNumbersTheFirstMember() {
        Clock::set(QDateTime(QDate(2025, 1, 31), QTime(8, 0)));
        QVERIFY(LoadNumberingRule(*db.connection, QStringLiteral("会员编号")));
        const ApplicationContext& ctx = appContext();
        QCOMPARE(NextMemberNumber(*db.connection, ctx.numberingPrefix, ctx.numberingDatePart, ctx.numberingDigits),
                 QStringLiteral("HY2025010001"));
    }
};

// The .moc include below is needed because a class with Q_OBJECT is defined in a .cpp file.
QTEST_MAIN(NumberingTest)
#include "tst_db_numbering.moc"
