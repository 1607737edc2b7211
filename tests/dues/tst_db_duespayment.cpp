/*
 * Drives the dues payment window through its named controls and compares the prompts it raises,
 * the state of its buttons and the rows it leaves in the header table 收费登记表 and the detail table
 * 收费明细表. The init() slot empties the tables, seeds two members and pins the clock before a test
 * runs, which makes payment numbers and times predictable. The member, the cashier and the time
 * reach the window through appContext() and Clock, so they are set before a window is built. The
 * save() test runs the scenarios of save_data(); later tests cover failing saves, and some call
 * SaveDuesPayment directly to check the store without the window.
 */
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include "core/ApplicationContext.h"
#include "dues/DuesPaymentWindow.h"
#include "dues/DuesPayments.h"
#include "platform/Clock.h"
#include "platform/ui/Prompter.h"
#include "support/ConnectionRace.h"
#include "support/DuesSeed.h"
#include "support/ModalScript.h"

using namespace lumetra;
using namespace lumetra::test;

namespace {
// A payment that is already stored when the window opens. The months are texts such as 2016年7月,
// the same form the window writes.
struct SeedPayment {
    QString number;
    QString member;
    QStringList months;
};
using SeedPayments = QList<SeedPayment>;

// Both ends are included and the months are not zero-padded. It stays within one year, so a period
// over the year end is joined from two calls: (2016, 11, 12) and (2017, 1, 2) together give four
// months.
QStringList monthsOf(int year, int from, int to) {
    QStringList m;
    for (int i = from; i <= to; ++i) m << QStringLiteral("%1年%2月").arg(year).arg(i);
    return m;
}
}  // namespace

// Lets a QVariant carry the list, which addColumn and QFETCH rely on. The macro specialises a Qt
// template, so it stands outside the anonymous namespace.
Q_DECLARE_METATYPE(SeedPayments)

// The payment window's save, through its controls, on the tables it writes.
class DuesPaymentTest : public QObject {
    Q_OBJECT
    DuesSession session;
    // A reference to the session's own prompter: assigning a new ScriptedPrompter through it
    // resets that object in place, so the session keeps using the one the tests read.
    ScriptedPrompter& prompts = session.prompts;

    Connection& c() { return session.c(); }
    QVariant scalar(const QString& sql, const QVariantList& params = {}) { return c().scalar(sql, params); }
    // Returns the first column of the result as text, in the order of the query. A failed query
    // gives an empty list, which then fails the comparison with the expected rows.
    QStringList column(const QString& sql, const QVariantList& params) {
        Recordset rs;
        QStringList out;
        if (c().query(rs, sql, params))
            for (rs.moveFirst(); !rs.eof(); rs.moveNext()) out << Recordset::valueText(rs.value(0));
        return out;
    }

private slots:
    void initTestCase() {
        QString error;
        QVERIFY2(session.setUp(&error), qPrintable(error));
    }
    // Qt Test calls this before each test function and also before each data row, so the rows of
    // save_data() do not see each other's payments.
    void init() {
        // Tests count whole tables and expect numbering to start at 01, so no payment may survive
        // from the test before.
        QVERIFY(session.empty({"收费明细表", "收费登记表", "会员信息表"}));
        // 11.73 has no exact binary form, so its multiples show whether totals are computed on
        // cents. M002 is the other member, whose payments must not block those of M001.
        QVERIFY(seedDuesMember(c(), QStringLiteral("M001"), QStringLiteral("张三"), 11.73));
        QVERIFY(seedDuesMember(c(), QStringLiteral("M002"), QStringLiteral("李四"), 20));
        prompts = ScriptedPrompter();
        appContext().currentMemberNumber = QStringLiteral("M001");
        appContext().currentUserName = QStringLiteral("收款员甲");
        // The year shows up in payment numbers, May becomes the proposed end month, and the odd
        // seconds prove that the full time is stored.
        Clock::set(QDateTime(QDate(2016, 5, 15), QTime(9, 30, 5)));
    }

    // The proposed period runs from January to the current month: 1月 to 5月 is 5 months, and 5 ×
    // 11.73 gives 58.65.
    void opening() {
        DuesPaymentWindow w;
        QCOMPARE(w.windowTitle(), QStringLiteral("缴费登记"));
        QCOMPARE(textOf(w, QStringLiteral("编辑框_会员编号")), QStringLiteral("M001"));
        QCOMPARE(textOf(w, QStringLiteral("编辑框_姓名")), QStringLiteral("张三"));
        QCOMPARE(textOf(w, QStringLiteral("编辑框_当前身份")), QStringLiteral("在职会员"));
        // Parts of the time are not zero-padded, so five seconds read 5秒.
        QCOMPARE(textOf(w, QStringLiteral("编辑框_发生时间")), QStringLiteral("2016年5月15日9时30分5秒"));
        QCOMPARE(w.findChild<QComboBox*>(QStringLiteral("组合框_起始年"))->currentText(), QStringLiteral("2016年"));
        QCOMPARE(w.findChild<QComboBox*>(QStringLiteral("组合框_起始月份"))->currentText(), QStringLiteral("1月"));
        QCOMPARE(w.findChild<QComboBox*>(QStringLiteral("组合框_截止月份"))->currentText(), QStringLiteral("5月"));
        QCOMPARE(textOf(w, QStringLiteral("编辑框_缴费月数")), QStringLiteral("5"));
        QCOMPARE(textOf(w, QStringLiteral("编辑框_月缴金额")), QStringLiteral("11.73"));
        QCOMPARE(textOf(w, QStringLiteral("编辑框_缴费合计")), QStringLiteral("58.65"));  // on cents
        QVERIFY(!w.findChild<QPushButton*>(QStringLiteral("按钮_打印收据"))->isEnabled());
        // The year list is refilled around the current year as it opens.
        auto* year = w.findChild<QComboBox*>(QStringLiteral("组合框_截止年"));
        // Opening the popup triggers the refill, so the items are collected after it: two years
        // before 2016 up to two years after.
        year->showPopup();
        QStringList items;
        for (int i = 0; i < year->count(); ++i) items << year->itemText(i);
        year->hidePopup();
        QCOMPARE(items, (QStringList{"2014年", "2015年", "2016年", "2017年", "2018年"}));
        // Refilling the list must not lose the year that was selected.
        QCOMPARE(year->currentText(), QStringLiteral("2016年"));

        // No current member: empty boxes and no dues.
        appContext().currentMemberNumber.clear();
        // A second window is built because the member is taken up when a window opens; the first
        // one already shows M001.
        DuesPaymentWindow none;
        QCOMPARE(textOf(none, QStringLiteral("编辑框_姓名")), QString());
        QCOMPARE(textOf(none, QStringLiteral("编辑框_月缴金额")), QStringLiteral("0.00"));
    }

    // An empty typed value leaves the box as the window computed it, which differs from typing
    // "0". An empty message means that no prompt may appear. An empty number means the save is
    // refused, and then months and total are not looked at.
    void save_data() {
        QTest::addColumn<QStringList>("period");  // start year, month, end year, month; empty: as opened
        QTest::addColumn<QString>("typedMonths");
        QTest::addColumn<QString>("typedMonthly");
        QTest::addColumn<QString>("typedTotal");
        QTest::addColumn<SeedPayments>("existing");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("number");
        QTest::addColumn<QStringList>("months");
        QTest::addColumn<double>("total");

        const QString duplicate =
            QStringLiteral("当前设置的年月已有部分存在缴费记录，请勿重复收费！请重新设置起迄年月！");
        const QStringList none;
        QTest::newRow("15 May, as opened") << none << ""
                                           << ""
                                           << "" << SeedPayments{} << ""
                                           << "ZZ201601" << monthsOf(2016, 1, 5) << 58.65;
        // November to February is 4 months, and 4 × 11.73 gives 46.92. The payment number keeps
        // the clock's year 2016, although the period ends in 2017.
        QTest::newRow("over the year end") << QStringList{"2016年", "11月", "2017年", "2月"} << ""
                                           << ""
                                           << "" << SeedPayments{} << ""
                                           << "ZZ201601" << (monthsOf(2016, 11, 12) + monthsOf(2017, 1, 2)) << 46.92;
        // 10 months of 2015, 12 of 2016 and 2 of 2017 make 24; at the typed 10 a month the
        // computed total is 240.
        QTest::newRow("three calendar years")
            << QStringList{"2015年", "3月", "2017年", "2月"} << ""
            << "10"
            << "" << SeedPayments{} << ""
            << "ZZ201601" << (monthsOf(2015, 3, 12) + monthsOf(2016, 1, 12) + monthsOf(2017, 1, 2)) << 240.0;
        QTest::newRow("end before start") << QStringList{"2016年", "5月", "2016年", "3月"} << ""
                                          << ""
                                          << "" << SeedPayments{} << "缴费起始和截止年月不正确"
                                          << "" << none << 0.0;
        // The period stays at January to May, five months, so a typed count of 4 contradicts it.
        QTest::newRow("typed count differs")
            << none << "4"
            << ""
            << "" << SeedPayments{} << "所填写的缴费月数  与 缴费起迄年月间隔月数 不匹配"
            << "" << none << 0.0;
        QTest::newRow("no total") << none << ""
                                  << ""
                                  << "0" << SeedPayments{} << "缴费合计值必须大于0"
                                  << "" << none << 0.0;
        // The total is typed as 50 to keep it positive; the refusal can then come only from the
        // monthly amount.
        QTest::newRow("no monthly amount, total typed") << none << ""
                                                        << "0"
                                                        << "50" << SeedPayments{} << "月缴金额必须大于0"
                                                        << "" << none << 0.0;
        // One stored month, July, among the twelve asked for is enough to refuse the whole
        // payment.
        QTest::newRow("one month already paid")
            << QStringList{"2016年", "1月", "2016年", "12月"} << ""
            << ""
            << "" << SeedPayments{{"ZZ201501", "M001", {"2016年7月"}}} << duplicate << "" << none << 0.0;
        // The duplicate check goes by member: M002 holding the same five months does not stop
        // M001. The number ZZ201601 is taken, though, so the new payment becomes ZZ201602.
        QTest::newRow("another member's months") << none << ""
                                                 << ""
                                                 << "" << SeedPayments{{"ZZ201601", "M002", monthsOf(2016, 1, 5)}} << ""
                                                 << "ZZ201602" << monthsOf(2016, 1, 5) << 58.65;
        // The sequence belongs to the year: ZZ201507 does not count for 2016, which starts at 01.
        QTest::newRow("first of a new year") << none << ""
                                             << ""
                                             << "" << SeedPayments{{"ZZ201507", "M002", {"2015年1月"}}} << ""
                                             << "ZZ201601" << monthsOf(2016, 1, 5) << 58.65;
        // Two digits are a minimum width, not a limit: after ZZ201699 the sequence goes on as 100.
        // Compared as text, ZZ2016100 would sort before ZZ201699.
        QTest::newRow("past the 99th of a year") << none << ""
                                                 << ""
                                                 << "" << SeedPayments{{"ZZ201699", "M002", {"2015年1月"}}} << ""
                                                 << "ZZ2016100" << monthsOf(2016, 1, 5) << 58.65;
        // The computed total would be 58.65; a total typed by the cashier is stored in its place.
        QTest::newRow("typed total kept") << none << ""
                                          << ""
                                          << "50.5" << SeedPayments{} << ""
                                          << "ZZ201601" << monthsOf(2016, 1, 5) << 50.5;
        QTest::newRow("total with separators") << none << ""
                                               << ""
                                               << "1,234.50" << SeedPayments{} << ""
                                               << "ZZ201601" << monthsOf(2016, 1, 5) << 1234.5;
        // Digits and decimal point typed with a Chinese input method count as ordinary ones.
        QTest::newRow("full-width digits") << none << ""
                                           << ""
                                           << "１２３．４５" << SeedPayments{} << ""
                                           << "ZZ201601" << monthsOf(2016, 1, 5) << 123.45;
        const QString badTotal = QStringLiteral("缴费合计应为0至999,999,999.99之间的金额！");
        const QString badMonthly = QStringLiteral("月缴金额应为0至999,999,999.99之间的金额！");
        // A negative amount gets the message about the range, while a plain 0 gets the one that
        // asks for more than 0. The typed total of 50 is valid and cannot cause the refusal.
        QTest::newRow("negative monthly amount") << none << ""
                                                 << "-10"
                                                 << "50" << SeedPayments{} << badMonthly << "" << none << 0.0;
        // Twenty digits do not fit a 64-bit integer, so the text must be refused rather than wrap
        // round to some other amount.
        QTest::newRow("twenty-digit total")
            << none << ""
            << ""
            << "99999999999999999999" << SeedPayments{} << badTotal << "" << none << 0.0;
        // The half cent rounds up to 1,000,000,000.00, so the bound has to hold for the rounded
        // amount as well.
        QTest::newRow("total rounding past the bound")
            << none << ""
            << ""
            << "999,999,999.995" << SeedPayments{} << badTotal << "" << none << 0.0;
        // The typed monthly amount is refused before the total computed from it.
        QTest::newRow("monthly amount of a thousand million")
            << none << ""
            << "1000000000"
            << "" << SeedPayments{} << badMonthly << "" << none << 0.0;
        // Letters are refused as an invalid amount and are not read as 0, which would bring up the
        // other message.
        QTest::newRow("monthly amount of letters") << none << ""
                                                   << "abc"
                                                   << "" << SeedPayments{} << badMonthly << "" << none << 0.0;
        QTest::newRow("total of letters") << none << ""
                                          << ""
                                          << "abc" << SeedPayments{} << badTotal << "" << none << 0.0;
    }
    void save() {
        QFETCH(QStringList, period);
        QFETCH(QString, typedMonths);
        QFETCH(QString, typedMonthly);
        QFETCH(QString, typedTotal);
        QFETCH(SeedPayments, existing);
        QFETCH(QString, message);
        QFETCH(QString, number);
        QFETCH(QStringList, months);
        QFETCH(double, total);
        // All seeded payments get the same date in 2016, even ZZ201507. The row "first of a new
        // year" therefore also shows that the sequence follows the year in the number, not the
        // stored time.
        for (const SeedPayment& p : existing)
            QVERIFY(seedDuesPayment(c(), p.number, p.member, QDateTime(QDate(2016, 1, 2), QTime(8, 0)), p.months, 5));
        // Counted after seeding, because a refused save is compared with these counts and not with
        // zero.
        const int headersBefore = scalar(QStringLiteral("SELECT COUNT(*) FROM \"收费登记表\"")).toInt();
        const int detailsBefore = scalar(QStringLiteral("SELECT COUNT(*) FROM \"收费明细表\"")).toInt();

        DuesPaymentWindow w;
        if (!period.isEmpty()) {
            QVERIFY(chooseItem(w, QStringLiteral("组合框_起始年"), period[0]));
            QVERIFY(chooseItem(w, QStringLiteral("组合框_起始月份"), period[1]));
            QVERIFY(chooseItem(w, QStringLiteral("组合框_截止年"), period[2]));
            QVERIFY(chooseItem(w, QStringLiteral("组合框_截止月份"), period[3]));
        }
        // Typing comes after the period because choosing a month recomputes the count. The total
        // is typed last, since a new monthly amount recomputes it: 24 months at 10 become 240.
        if (!typedMonths.isEmpty()) setText(w, QStringLiteral("编辑框_缴费月数"), typedMonths);
        if (!typedMonthly.isEmpty()) setText(w, QStringLiteral("编辑框_月缴金额"), typedMonthly);
        if (!typedTotal.isEmpty()) setText(w, QStringLiteral("编辑框_缴费合计"), typedTotal);
        click(w, QStringLiteral("按钮_保存缴费记录"));

        // The whole list is compared, so a second, unexpected prompt fails the test too.
        QCOMPARE(prompts.messages, message.isEmpty() ? QStringList() : QStringList{message});
        auto* group = w.findChild<QGroupBox*>(QStringLiteral("分组框2"));
        auto* print = w.findChild<QPushButton*>(QStringLiteral("按钮_打印收据"));
        if (number.isEmpty()) {
            // Refused: the entry state stays and nothing was written.
            QVERIFY(group->isEnabled());
            QVERIFY(!print->isEnabled());
            QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM \"收费登记表\"")).toInt(), headersBefore);
            QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM \"收费明细表\"")).toInt(), detailsBefore);
            return;
        }
        // A successful save ends the entry: the boxes and the save button are locked, so the same
        // payment cannot be saved twice, and the receipt can be printed.
        QVERIFY(!group->isEnabled());
        QVERIFY(!w.findChild<QPushButton*>(QStringLiteral("按钮_保存缴费记录"))->isEnabled());
        QVERIFY(print->isEnabled());
        QCOMPARE(w.newPaymentNumber(), number);

        Recordset h;
        QVERIFY(c().query(h, QStringLiteral("SELECT * FROM \"收费登记表\" WHERE \"总账编号\" = ?"), {number},
                          QStringLiteral("收费登记表")));
        QCOMPARE(h.recordCount(), 1);
        QCOMPARE(h.text(QStringLiteral("人员编号")), QStringLiteral("M001"));
        QCOMPARE(h.dateTime(QStringLiteral("发生时间")), QDateTime(QDate(2016, 5, 15), QTime(9, 30, 5)));
        // The header's two ends must agree with the first and last month of the detail rows.
        QCOMPARE(h.text(QStringLiteral("起始年月")), months.first());
        QCOMPARE(h.text(QStringLiteral("截止年月")), months.last());
        QCOMPARE(h.integer(QStringLiteral("缴费月数")), qint64(months.size()));
        const double monthly = typedMonthly.isEmpty() ? 11.73 : typedMonthly.toDouble();
        QCOMPARE(h.real(QStringLiteral("月缴金额")), monthly);
        QCOMPARE(h.real(QStringLiteral("合计金额")), total);
        QCOMPARE(h.text(QStringLiteral("收款人")), QStringLiteral("收款员甲"));

        // Ordering by the detail number gives the months in calendar order, because its last part
        // is zero-padded: MX09 comes before MX10.
        QCOMPARE(column(QStringLiteral("SELECT \"缴费年月\" FROM \"收费明细表\" WHERE \"总账编号\" = ? ORDER BY "
                                       "\"明细编号\""),
                        {number}),
                 months);
        QStringList numbers;
        // Detail numbers extend the payment number and count from 1, as in ZZ201601MX01 to
        // ZZ201601MX05 for five months.
        for (int i = 1; i <= months.size(); ++i)
            numbers << number + QStringLiteral("MX%1").arg(i, 2, 10, QLatin1Char('0'));
        QCOMPARE(column(QStringLiteral("SELECT \"明细编号\" FROM \"收费明细表\" WHERE \"总账编号\" = ? ORDER BY "
                                       "\"明细编号\""),
                        {number}),
                 numbers);
        // The paid amount is the monthly amount of this payment, while the due amount stays the
        // member's stored 11.73, also when 10 was typed. A typed total such as 50.5 is not spread
        // over the months, which keep 11.73.
        QCOMPARE(
            scalar(QStringLiteral("SELECT COUNT(*) FROM \"收费明细表\" WHERE \"总账编号\" = ? AND \"实缴金额\" = ? "
                                  "AND \"应缴金额\" = 11.73 AND \"人员编号\" = 'M001' AND \"姓名\" = '张三'"),
                   {number, monthly})
                .toInt(),
            int(months.size()));
    }

    // Year, half-year and quarter follow the month of the detail row, not the start of the period:
    // November 2016 falls in the fourth quarter, February 2017 in the first quarter of the next
    // year.
    void periodColumnsOverTheYearEnd() {
        DuesPaymentWindow w;
        QVERIFY(chooseItem(w, QStringLiteral("组合框_起始月份"), QStringLiteral("11月")));
        QVERIFY(chooseItem(w, QStringLiteral("组合框_截止年"), QStringLiteral("2017年")));
        QVERIFY(chooseItem(w, QStringLiteral("组合框_截止月份"), QStringLiteral("2月")));
        // Both ends count: (2017 − 2016) × 12 + 2 − 11 + 1 = 4. The start year was left at the
        // proposed 2016.
        QCOMPARE(textOf(w, QStringLiteral("编辑框_缴费月数")), QStringLiteral("4"));
        click(w, QStringLiteral("按钮_保存缴费记录"));
        QCOMPARE(prompts.messages, QStringList());
        Recordset rs;
        QVERIFY(c().query(
            rs, QStringLiteral("SELECT \"年度\", \"半年\", \"季度\" FROM \"收费明细表\" ORDER BY \"明细编号\"")));
        QStringList rows;
        for (rs.moveFirst(); !rs.eof(); rs.moveNext())
            rows << rs.text(QStringLiteral("年度")) + QLatin1Char('|') + rs.text(QStringLiteral("半年")) +
                        QLatin1Char('|') + rs.text(QStringLiteral("季度"));
        QCOMPARE(rows, (QStringList{"2016年|2016年下半年|2016年第四季度", "2016年|2016年下半年|2016年第四季度",
                                    "2017年|2017年上半年|2017年第一季度", "2017年|2017年上半年|2017年第一季度"}));
    }

    // The blocking row belongs to M002 and to 2010, so the check for paid months passes and the
    // save fails only while writing. January to May needs MX01 to MX05, and MX03 is taken.
    void failedMonthsLeaveNothing() {
        // Another row already holds the next detail number: the months fail, the header goes too.
        QVERIFY(c().execute(QStringLiteral("INSERT INTO \"收费明细表\" (\"明细编号\", \"总账编号\", \"人员编号\", "
                                           "\"缴费年月\") VALUES ('ZZ201601MX03', 'ZZ201601', 'M002', '2010年1月')"))
                    .ok);
        DuesPaymentWindow w;
        click(w, QStringLiteral("按钮_保存缴费记录"));
        QCOMPARE(prompts.messages, QStringList{"信息保存失败！"});
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM \"收费登记表\"")).toInt(), 0);
        // The one row left is the blocking row itself.
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM \"收费明细表\"")).toInt(), 1);
        QVERIFY(w.findChild<QGroupBox*>(QStringLiteral("分组框2"))->isEnabled());
        QVERIFY(w.newPaymentNumber().isEmpty());
        // The stray row gone, the same window saves.
        QVERIFY(c().execute(QStringLiteral("DELETE FROM \"收费明细表\"")).ok);
        // Since the failed attempt stored no header, ZZ201601 is still free and is given out now.
        click(w, QStringLiteral("按钮_保存缴费记录"));
        QCOMPARE(w.newPaymentNumber(), QStringLiteral("ZZ201601"));
    }

    // The store refuses the amounts the window refuses, whoever calls it.
    void storeRefusesAmountsOutOfBounds_data() {
        // Both columns are in cents.
        QTest::addColumn<qint64>("monthly");
        QTest::addColumn<qint64>("total");
        QTest::newRow("negative monthly") << qint64(-1000) << qint64(5000);
        // 100000000000 cents are 1,000,000,000.00, one cent more than the largest amount allowed.
        QTest::newRow("total past the bound") << qint64(1000) << qint64(100000000000);
        // The largest 64-bit value is what a clamped conversion of a huge amount would deliver; it
        // must not pass as money.
        QTest::newRow("saturated total") << qint64(1000) << std::numeric_limits<qint64>::max();
    }
    // Member, period, count and month list are valid and agree with each other, so the amounts are
    // the only reason left to refuse.
    void storeRefusesAmountsOutOfBounds() {
        QFETCH(qint64, monthly);
        QFETCH(qint64, total);
        DuesPaymentInput p;
        p.memberNumber = QStringLiteral("M001");
        p.occurredAt = Clock::now();
        p.period = DuesPeriod{QStringLiteral("2016年"), QStringLiteral("1月"), QStringLiteral("2016年"),
                              QStringLiteral("1月")};
        p.monthCount = 1;
        p.monthly = Money::fromCents(monthly);
        p.total = Money::fromCents(total);
        const PaymentSaveResult r = SaveDuesPayment(c(), p, {QStringLiteral("2016年1月")}, 2016);
        QCOMPARE(int(r.outcome), int(PaymentSaveOutcome::Failed));
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM \"收费登记表\"")).toInt(), 0);
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM \"收费明细表\"")).toInt(), 0);
    }

    // The member leaves the register (another workstation initialised the database) while the
    // window is open: 保存 stores nothing and says so, and the window can still save.
    void saveForAVanishedMember() {
        DuesPaymentWindow w;
        // Deleted after the window was built, so the window still shows M001 and only the save can
        // notice that the member is gone.
        QVERIFY(c().execute(QStringLiteral("DELETE FROM \"会员信息表\" WHERE \"会员编号\" = 'M001'")).ok);
        click(w, QStringLiteral("按钮_保存缴费记录"));
        QCOMPARE(prompts.messages, QStringList{"会员“M001”已不存在（可能已被其他工作站删除），数据未保存！"});
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM \"收费登记表\"")).toInt(), 0);
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM \"收费明细表\"")).toInt(), 0);
        QVERIFY(w.newPaymentNumber().isEmpty());
        QVERIFY(w.findChild<QPushButton*>(QStringLiteral("按钮_保存缴费记录"))->isEnabled());
        QVERIFY(!w.findChild<QPushButton*>(QStringLiteral("按钮_打印收据"))->isEnabled());
    }

    // Three workstations taking payments at once, each for a member of its own: every payment
    // is stored, under a number of its own, the one it reports; none fails on a locked file.
    void threeWorkstationsPayAtOnce() {
        // init() seeds only M001 and M002, and the third side needs a member of its own.
        QVERIFY(seedDuesMember(c(), QStringLiteral("M003"), QStringLiteral("王五"), 30));
        const QList<RaceSide> sides = raceOnConnections(
            3, [this](Connection& mine) { return session.db.folder->open(mine); },
            [](Connection& mine, RaceSide& side) {
                // A side is not told its position, so it draws one from a shared counter: 0, 1 and
                // 2 give M001, M002 and M003. The counter is atomic because sides may draw at the
                // same time, and the modulo keeps it in range if the test is run again in one
                // process.
                static QAtomicInt nextSide;
                const QString member = QStringLiteral("M00%1").arg(nextSide.fetchAndAddRelaxed(1) % 3 + 1);
                // Twelve payments of one month each, for different months, so the check for paid
                // months never refuses one; the sides compete only for payment numbers and for
                // access to the database.
                for (int month = 1; month <= 12; ++month) {
                    DuesPaymentInput p;
                    p.memberNumber = member;
                    p.occurredAt = QDateTime(QDate(2016, 5, 15), QTime(9, 0));
                    p.period = {QStringLiteral("2015年"), QStringLiteral("%1月").arg(month), QStringLiteral("2015年"),
                                QStringLiteral("%1月").arg(month)};
                    p.monthCount = 1;
                    p.monthly = p.total = Money::fromCents(1000);
                    const PaymentSaveResult r = SaveDuesPayment(mine, p, DuesMonthList(p.period), 2016);
                    if (r.outcome == PaymentSaveOutcome::Saved)
                        side.saved << r.number;
                    else
                        side.failures << member + QStringLiteral(": ") + r.error;
                }
            });
        QCOMPARE(raceFailures(sides), QStringList());
        // The sides finish in no fixed order, so both lists are compared sorted. A number reported
        // twice, or reported without being stored, makes them differ.
        QStringList reported = raceSaved(sides);
        reported.sort();
        QStringList stored =
            column(QStringLiteral("SELECT \"总账编号\" FROM \"收费登记表\" ORDER BY \"总账编号\""), {});
        QCOMPARE(reported, stored);
        // 3 sides × 12 months, with one header and one detail row for each payment.
        QCOMPARE(stored.size(), 36);
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM \"收费明细表\"")).toInt(), 36);
    }

    void oneRowPerMemberAndMonth() {
        QVERIFY(seedDuesPayment(c(), QStringLiteral("ZZ201601"), QStringLiteral("M001"), Clock::now(),
                                {QStringLiteral("2016年2月")}, 10));
        // Detail number and payment number are both new, so only the pair of member and month can
        // cause the refusal. The table thus keeps the rule even for rows that bypass the window's
        // check.
        const ExecResult twice = c().execute(
            QStringLiteral("INSERT INTO \"收费明细表\" (\"明细编号\", \"总账编号\", \"人员编号\", \"缴费年月\") VALUES "
                           "('ZZ201602MX01', 'ZZ201602', 'M001', '2016年2月')"));
        QVERIFY(!twice.ok);
        // The same detail number is accepted for M002, which shows that the number was not what
        // the table refused before.
        QVERIFY(c().execute(QStringLiteral("INSERT INTO \"收费明细表\" (\"明细编号\", \"总账编号\", \"人员编号\", "
                                           "\"缴费年月\") VALUES ('ZZ201602MX01', 'ZZ201602', 'M002', '2016年2月')"))
                    .ok);
    }
};

// Supplies main() with the application object that widgets need. The moc include follows because
// the Q_OBJECT class is defined in a source file, not in a header.
QTEST_MAIN(DuesPaymentTest)
#include "tst_db_duespayment.moc"
