/*
 * Checks how the dues presets in 会费预交信息表 are rebuilt for the ticked members: the ranges and
 * amounts written, the refusals that must leave the old rows alone, and the separation of the
 * operators' sets. Most tests set appContext().tickedMemberNumbers, open the preset window, click
 * its generate button and compare presets() and the prompts. The test with two workstations starts
 * this executable again as child processes, which main() hands to preparePresets() before an
 * application object exists. Parent and children judge a set by the same text, built by
 * presetsAsRead() and expectedRead().
 */
#include <QApplication>
#include <QComboBox>
#include <QtTest>

#include "core/ApplicationContext.h"
#include "dues/DuesPayments.h"
#include "dues/DuesPresetWindow.h"
#include "dues/DuesStatisticsPrints.h"
#include "dues/DuesStatisticsQuery.h"
#include "dues/DuesStatisticsStore.h"
#include "members/MemberHubStore.h"
#include "platform/Clock.h"
#include "platform/report/Report.h"
#include "platform/report/ReportPages.h"
#include "platform/ui/Prompter.h"
#include "support/ChildRun.h"
#include "support/DuesSeed.h"
#include "support/ModalScript.h"
#include "support/RefusingTable.h"

using namespace lumetra;
using namespace lumetra::test;

namespace {
DuesPeriod halfOf2016(const QString& startMonth, const QString& endMonth) {
    return {QStringLiteral("2016年"), startMonth, QStringLiteral("2016年"), endMonth};
}

// The statistics' unpaid list of the operator for that preset range, as the window shows it.
BoundQuery unpaidStatement(Connection& c, const QString& operatorName, const QString& start, const QString& end) {
    DuesStatisticsRequest r;
    r.tab = DuesStatisticsTab::Unpaid;
    r.operatorName = operatorName;
    r.rangeStart = start;
    r.rangeEnd = end;
    // Given as a fixed date and not read from Clock, because only the parent process pins the
    // clock; a child would work with the real date.
    r.today = QDate(2016, 5, 15);
    return buildDuesStatisticsQuery(r, c.dialect());
}

// What the operator's workstation reads of his presets for the statistics' unpaid list and its
// print: the range the window proposes, the members listed for it, and one member's preset in
// the hub's side panel; "range|members|panel".
QString presetsAsRead(Connection& c, const QString& operatorName, const QString& member) {
    QString start, end;
    // The list below is run for the range found here, so a range picked from another operator's
    // presets would show up in the result.
    if (!DuesStatisticsStore(c).ReadFirstPresetRange(operatorName, start, end)) return QStringLiteral("no presets");
    Recordset rows;
    // A failed read returns the database error as the result. It cannot equal an expected text,
    // and the failing comparison then prints the cause.
    if (!DuesStatisticsStore(c).run(unpaidStatement(c, operatorName, start, end), rows)) return c.lastError();
    QStringList members;
    for (rows.moveFirst(); !rows.eof(); rows.moveNext()) members << rows.text(QStringLiteral("会员编号"));
    Recordset panel;
    // Asked for one member and one operator. If another operator's preset for the same member came
    // along, the panel part would hold two ranges joined by a comma.
    if (!MemberHubStore(c).duesPreset(panel, member, operatorName)) return c.lastError();
    QStringList shown;
    for (panel.moveFirst(); !panel.eof(); panel.moveNext())
        shown << panel.text(QStringLiteral("起始年月")) + QLatin1Char('-') + panel.text(QStringLiteral("截止年月"));
    return QStringList{start + QLatin1Char('-') + end, members.join(QLatin1Char(',')), shown.join(QLatin1Char(','))}
        .join(QLatin1Char('|'));
}

// The range appears twice because the proposed range and the member's panel must both show it. The
// members must be given in the order in which the unpaid list returns them.
QString expectedRead(const DuesPeriod& p, const QStringList& members) {
    const QString range = p.startText() + QLatin1Char('-') + p.endText();
    return QStringList{range, members.join(QLatin1Char(',')), range}.join(QLatin1Char('|'));
}

// Child: an operator's workstation preparing presets (operator, members, first and last month,
// rounds), reading them back as its statistics print does after each run; exit 0 when every read
// found its own set.
int preparePresets(const QStringList& a) {
    Connection c;
    // The exit codes tell the parent where a child stopped: 1 for no connection, 3 for a failed
    // generation, 4 for a set that was read back wrong.
    if (!c.open(engineTarget())) return 1;
    // Waiting after the connection is open keeps the time for connecting out of the race, so the
    // children start generating close together.
    awaitRelease();
    const QString operatorName = a.value(0);
    const QStringList members = a.value(1).split(QLatin1Char(','));
    const DuesPeriod period = halfOf2016(a.value(2), a.value(3));
    int mismatches = 0;
    for (int round = 0; round < a.value(4).toInt(); ++round) {
        const auto r = GenerateDuesPresets(c, operatorName, members, period, CountDuesMonths(period));
        if (!r) {
            // A failed generation ends the child at once, while a wrong reading is only counted,
            // so that the remaining rounds still run and log theirs.
            qWarning("%s: %s", qPrintable(operatorName), qPrintable(r.error));
            return 3;
        }
        // The last member is P5 for admin, whom both operators prepare, and P8 for 甲.
        const QString read = presetsAsRead(c, operatorName, members.last());
        if (read != expectedRead(period, members)) {
            qWarning("%s read %s", qPrintable(operatorName), qPrintable(read));
            ++mismatches;
        }
    }
    return mismatches == 0 ? 0 : 4;
}
}  // namespace

// The preset rebuild through its window.
class DuesPresetTest : public QObject {
    Q_OBJECT
    DuesSession session;
    // Initialised from session, so it has to be declared after it.
    ScriptedPrompter& prompts = session.prompts;

    Connection& c() { return session.c(); }
    // Gives the whole table in member order, one text per row, such as
    // M002|2016年1月|2016年12月|12|20|240. Fifteen significant digits show 999999999.99 in full, where
    // the default of six would round it.
    QStringList presets() {
        Recordset rs;
        QStringList out;
        if (c().query(rs, QStringLiteral("SELECT * FROM \"会费预交信息表\" ORDER BY \"会员编号\""), {},
                      QStringLiteral("会费预交信息表")))
            for (rs.moveFirst(); !rs.eof(); rs.moveNext())
                out << QStringList{rs.text(QStringLiteral("会员编号")),
                                   rs.text(QStringLiteral("起始年月")),
                                   rs.text(QStringLiteral("截止年月")),
                                   QString::number(rs.integer(QStringLiteral("缴费月数"))),
                                   QString::number(rs.real(QStringLiteral("月缴标准")), 'g', 15),
                                   QString::number(rs.real(QStringLiteral("应缴会费")), 'g', 15)}
                           .join(QLatin1Char('|'));
        return out;
    }

    // The member numbers on the pages of the unpaid list's print for the operator's preset range.
    QStringList printedMembers(const QString& operatorName, const DuesPeriod& period) {
        DuesStatisticsShown shown;
        shown.tab = DuesStatisticsTab::Unpaid;
        shown.statement = unpaidStatement(c(), operatorName, period.startText(), period.endText());
        Report report;
        // The report's error becomes the only entry, so a failed build shows its reason in the
        // comparison with the expected members.
        if (!BuildDuesStatisticsReport(report, shown, QString(), c())) return {report.errorText()};
        QStringList members;
        // Matches a P with exactly one digit, which covers the P1 to P8 of the test below and
        // leaves out headings, names and amounts.
        const QRegularExpression memberNumber(QStringLiteral("^P\\d$"));
        for (const ReportPage& page : report.layout().pages)
            for (const ReportItem& item : page.items)
                if (item.kind == ReportItem::Kind::Text && memberNumber.match(item.text.trimmed()).hasMatch())
                    members << item.text.trimmed();
        return members;
    }

private slots:
    void initTestCase() {
        QString error;
        QVERIFY2(session.setUp(&error), qPrintable(error));
    }
    void init() {
        QVERIFY(session.empty({"会费预交信息表", "会员信息表"}));
        QVERIFY(seedDuesMember(c(), QStringLiteral("M001"), QStringLiteral("张三"), 11.73));
        QVERIFY(seedDuesMember(c(), QStringLiteral("M002"), QStringLiteral("李四"), 20));
        QVERIFY(seedDuesMember(c(), QStringLiteral("M003"), QStringLiteral("王五"), 0));
        QVERIFY(seedDuesMember(c(), QStringLiteral("M004"), QStringLiteral("赵六"), 8));
        // M004 is never ticked in these tests, so its row from 2015 tells the outcomes apart: a
        // successful run replaces it, a refused one must leave it as it is.
        QVERIFY(c().execute(QStringLiteral("INSERT INTO \"会费预交信息表\" (\"会员编号\", \"起始年月\", \"截止年月\", "
                                           "\"缴费月数\", \"月缴标准\", \"应缴会费\") VALUES ('M004', '2015年1月', "
                                           "'2015年12月', 12, 8, 96)"))
                    .ok);
        prompts = ScriptedPrompter();
        // Deliberately not in number order, with M003 last; the refusal test makes the write of
        // that last member fail.
        appContext().tickedMemberNumbers = {QStringLiteral("M002"), QStringLiteral("M001"), QStringLiteral("M003")};
        Clock::set(QDateTime(QDate(2016, 5, 15), QTime(10, 0)));
    }

    void generate_data() {
        QTest::addColumn<QString>("typedMonths");
        QTest::addColumn<QStringList>("rows");
        QTest::newRow("three ticked, the whole year")
            << ""
            << QStringList{"M001|2016年1月|2016年12月|12|11.73|140.76", "M002|2016年1月|2016年12月|12|20|240",
                           "M003|2016年1月|2016年12月|12|0|0"};
        // The typed count changes only the multiplier: 6 × 11.73 gives 70.38, while the range
        // stays January to December. The payment window refuses such a difference; this one
        // accepts it.
        QTest::newRow("typed 6 over twelve months")
            << "6"
            << QStringList{"M001|2016年1月|2016年12月|6|11.73|70.38", "M002|2016年1月|2016年12月|6|20|120",
                           "M003|2016年1月|2016年12月|6|0|0"};
    }
    // M003 has dues of 0 and still gets a row, with a total of 0.
    void generate() {
        QFETCH(QString, typedMonths);
        QFETCH(QStringList, rows);
        DuesPresetWindow w;
        QCOMPARE(w.windowTitle(), QStringLiteral("会费预置管理"));
        QCOMPARE(textOf(w, QStringLiteral("编辑框_缴费月数")), QStringLiteral("5"));
        QVERIFY(chooseItem(w, QStringLiteral("组合框_截止月份"), QStringLiteral("12月")));
        QCOMPARE(textOf(w, QStringLiteral("编辑框_缴费月数")), QStringLiteral("12"));
        // Typed after the end month was chosen, because choosing it recomputes the count, here
        // from 5 to 12.
        if (!typedMonths.isEmpty()) setText(w, QStringLiteral("编辑框_缴费月数"), typedMonths);
        // Shown first because the last check expects the window to close itself; a window never
        // shown would be invisible anyway.
        w.show();
        click(w, QStringLiteral("按钮_批量生成会费预交"));
        QCOMPARE(prompts.messages, QStringList{"会费预交表生成完成。"});
        QCOMPARE(presets(), rows);
        QVERIFY(!w.isVisible());
    }

    // Each ticked member's stored dues to the cent, times the month count on cents: fractions of
    // a cent, a sum that is not exact in binary, the smallest and largest amounts, no amount.
    void storedAmounts_data() {
        QTest::addColumn<QVariant>("dues");
        QTest::addColumn<int>("months");
        QTest::addColumn<QString>("row");
        // The monthly amount is rounded before it is multiplied: 12.345 becomes 12.35, and 3 ×
        // 12.35 is 37.05. Multiplying first would give 37.035 and so 37.04.
        QTest::newRow("half a cent rounds up") << QVariant(12.345) << 3 << "X1|2016年1月|2016年3月|3|12.35|37.05";
        // 12.3449 becomes 12.34 and three months 37.02; multiplying first would give 37.03.
        QTest::newRow("below half a cent") << QVariant(12.3449) << 3 << "X1|2016年1月|2016年3月|3|12.34|37.02";
        QTest::newRow("0.1 + 0.2") << QVariant(0.1 + 0.2) << 12 << "X1|2016年1月|2016年12月|12|0.3|3.6";
        QTest::newRow("a billionth") << QVariant(1e-9) << 12 << "X1|2016年1月|2016年12月|12|0|0";
        // One month only, so the total equals the largest amount and does not pass it.
        QTest::newRow("the largest amount, one month")
            << QVariant(999999999.99) << 1 << "X1|2016年1月|2016年1月|1|999999999.99|999999999.99";
        // A value bound as an integer must be read like one bound as a real number.
        QTest::newRow("a whole number") << QVariant(qint64(15)) << 2 << "X1|2016年1月|2016年2月|2|15|30";
        // A null amount counts as 0, and the member still gets a row.
        QTest::newRow("no amount") << QVariant() << 12 << "X1|2016年1月|2016年12月|12|0|0";
    }
    void storedAmounts() {
        QFETCH(QVariant, dues);
        QFETCH(int, months);
        QFETCH(QString, row);
        // Inserted directly so that the QVariant is bound as it is, including the null and the
        // integer.
        QVERIFY(c().execute(QStringLiteral("INSERT INTO \"会员信息表\" (\"会员编号\", \"姓名\", \"每月应缴会费\", "
                                           "\"在册状态\") VALUES ('X1', '成员', ?, '在册')"),
                            {dues})
                    .ok);
        appContext().tickedMemberNumbers = {QStringLiteral("X1")};
        DuesPresetWindow w;
        // The period starts in January, so the number of the end month is also the month count: 3
        // selects 3月.
        QVERIFY(chooseItem(w, QStringLiteral("组合框_截止月份"), QStringLiteral("%1月").arg(months)));
        click(w, QStringLiteral("按钮_批量生成会费预交"));
        QCOMPARE(prompts.messages, QStringList{"会费预交表生成完成。"});
        QCOMPARE(presets(), QStringList{row});
    }

    // A member whose stored dues is not a finite number (the server's NaN and infinities; the
    // embedded file's infinities and a text, as its REAL column reads a stored NaN as NULL) or is
    // out of bounds refuses the run, naming that member; nothing is written.
    void undueAmountsRefused_data() {
        QTest::addColumn<QString>("embedded");
        QTest::addColumn<QString>("server");
        // The value is written into the SQL text, and the two engines spell it differently: the
        // server needs a cast to float8, while the embedded file takes a number too large for a
        // double, such as 9e999, as infinity.
        QTest::newRow("not a number") << "'NaN'"
                                      << "'NaN'::float8";
        QTest::newRow("infinity") << "9e999"
                                  << "'Infinity'::float8";
        QTest::newRow("minus infinity") << "-9e999"
                                        << "'-Infinity'::float8";
        QTest::newRow("negative") << "-1"
                                  << "-1";
        // One cent more than the largest amount allowed, 999,999,999.99.
        QTest::newRow("over the bound") << "1000000000"
                                        << "1000000000";
    }
    void undueAmountsRefused() {
        QFETCH(QString, embedded);
        QFETCH(QString, server);
        const QString value = c().engine() == Engine::Server ? server : embedded;
        QVERIFY(
            c().execute(QStringLiteral("UPDATE \"会员信息表\" SET \"每月应缴会费\" = %1 WHERE \"会员编号\" = 'M001'")
                            .arg(value))
                .ok);
        DuesPresetWindow w;
        click(w, QStringLiteral("按钮_批量生成会费预交"));
        QCOMPARE(prompts.messages, QStringList{"会员“M001”的每月应缴会费应为0至999,999,999.99之间的金额！"});
        // M002 is ticked before M001 and has valid dues, so finding only the old row also shows
        // that no part of the new set was written.
        QCOMPARE(presets(), QStringList{"M004|2015年1月|2015年12月|12|8|96"});
    }

    // A long ticked list: the members are checked and their dues read past one statement's
    // worth of values; one member gone from the register (the last ticked) refuses the whole
    // generation, naming that member, and the presets stay as they were.
    void longTickedList() {
        QStringList ticked;
        {
            // One transaction for the 600 inserts avoids a commit for each. The block ends it
            // before the window starts its own work on the same connection.
            TransactionGuard tx(c());
            for (int i = 0; i < 600; ++i) {
                // Padded to three digits, X000 to X599. The dues repeat from 0 to 6, so a lookup
                // that mixes up members gives a wrong amount.
                ticked << QStringLiteral("X%1").arg(i, 3, 10, QLatin1Char('0'));
                QVERIFY(seedDuesMember(c(), ticked.last(), QStringLiteral("成员%1").arg(i), i % 7));
            }
            QVERIFY(tx.commit());
        }
        // Put in the middle of the list, so its dues must be matched by member number and not by
        // position.
        ticked.insert(300, QStringLiteral("M002"));
        appContext().tickedMemberNumbers = ticked;
        DuesPresetWindow w;
        click(w, QStringLiteral("按钮_批量生成会费预交"));
        QCOMPARE(prompts.messages, QStringList{"会费预交表生成完成。"});
        const QStringList rows = presets();
        // 600 members and M002; the old row of M004 has been replaced.
        QCOMPARE(rows.size(), 601);
        QVERIFY(rows.contains(QStringLiteral("M002|2016年1月|2016年5月|5|20|100")));
        // 599 % 7 is 4, and 5 months at 4 make 20.
        QVERIFY(rows.contains(QStringLiteral("X599|2016年1月|2016年5月|5|4|20")));
        // M001 is in the register but was not ticked, so it gets no preset.
        QVERIFY(!rows.join(QLatin1Char(',')).contains(QStringLiteral("M001")));

        prompts = ScriptedPrompter();
        // The missing number stands behind 601 valid ones, so a check that stops after the first
        // batch of values would not find it.
        appContext().tickedMemberNumbers = ticked + QStringList{QStringLiteral("X999")};
        DuesPresetWindow again;
        click(again, QStringLiteral("按钮_批量生成会费预交"));
        QCOMPARE(prompts.messages, QStringList{"会员“X999”已不存在（可能已被其他工作站删除），数据未保存！"});
        QCOMPARE(presets(), rows);
    }

    // Two workstations of two operators preparing presets at once (members in common): each
    // reads back, for the statistics print and the hub, its own set after every run, and both
    // sets are kept.
    void twoWorkstationsEachKeepTheirOwnSet() {
        QStringList all;
        for (int i = 1; i <= 8; ++i) {
            all << QStringLiteral("P%1").arg(i);
            QVERIFY(seedDuesMember(c(), all.last(), QStringLiteral("成员"), 10 + i));
        }
        // Both operators see every member: admin all of them, 甲 those he manages.
        QVERIFY(c().execute(QStringLiteral("UPDATE \"会员信息表\" SET \"管理人\" = '甲'")).ok);
        // admin prepares P1 to P5 and 甲 P4 to P8, so P4 and P5 belong to both sets.
        const QStringList adminMembers = all.mid(0, 5), managerMembers = all.mid(3);
        // Different halves of the year make a row taken from the other operator's set visible by
        // its range.
        const DuesPeriod first = halfOf2016(QStringLiteral("1月"), QStringLiteral("6月"));
        const DuesPeriod second = halfOf2016(QStringLiteral("7月"), QStringLiteral("12月"));
        constexpr int kRounds = 8;
        // Must come before the children start: they wait in awaitRelease() until releaseChildren()
        // lets both go.
        holdChildren();
        const std::unique_ptr<QProcess> a =
            startChild(QStringLiteral("prepare"), {QStringLiteral("admin"), adminMembers.join(QLatin1Char(',')),
                                                   first.startMonth, first.endMonth, QString::number(kRounds)});
        const std::unique_ptr<QProcess> b =
            startChild(QStringLiteral("prepare"), {QStringLiteral("甲"), managerMembers.join(QLatin1Char(',')),
                                                   second.startMonth, second.endMonth, QString::number(kRounds)});
        releaseChildren();
        for (QProcess* child : {a.get(), b.get()}) {
            // The exit code is read only after the process has ended; the wait gives up after 60
            // seconds.
            QVERIFY(child->waitForFinished(60000));
            QCOMPARE(child->exitStatus(), QProcess::NormalExit);
            QCOMPARE(child->exitCode(), 0);
        }
        // P4 is in both sets, so its panel has to show a different half of the year for each
        // operator.
        QCOMPARE(presetsAsRead(c(), QStringLiteral("admin"), QStringLiteral("P4")), expectedRead(first, adminMembers));
        QCOMPARE(presetsAsRead(c(), QStringLiteral("甲"), QStringLiteral("P4")), expectedRead(second, managerMembers));
        // 5 + 5 rows: P4 and P5 are stored once per operator, and neither run removes the other
        // operator's rows.
        QCOMPARE(session.count(QStringLiteral("会费预交信息表")), int(adminMembers.size() + managerMembers.size()));
        // The unpaid list's print of each lists that operator's members.
        QCOMPARE(printedMembers(QStringLiteral("admin"), first), adminMembers);
        QCOMPARE(printedMembers(QStringLiteral("甲"), second), managerMembers);
    }

    void yearList() {
        DuesPresetWindow w;
        auto* year = w.findChild<QComboBox*>(QStringLiteral("组合框_起始年"));
        year->showPopup();
        year->hidePopup();
        // Ten years, from four before the current year to five after it, with the current year
        // still selected once the popup has closed.
        QCOMPARE(year->count(), 10);
        QCOMPARE(year->itemText(0), QStringLiteral("2012年"));
        QCOMPARE(year->itemText(9), QStringLiteral("2021年"));
        QCOMPARE(year->currentText(), QStringLiteral("2016年"));
    }

    void refusals() {
        DuesPresetWindow w;
        QVERIFY(chooseItem(w, QStringLiteral("组合框_起始月份"), QStringLiteral("6月")));
        QVERIFY(chooseItem(w, QStringLiteral("组合框_截止月份"), QStringLiteral("3月")));
        // 3 − 6 + 1 = −2: the count is shown as computed, without a lower limit, and is refused
        // only when the button is clicked.
        QCOMPARE(textOf(w, QStringLiteral("编辑框_缴费月数")), QStringLiteral("-2"));
        click(w, QStringLiteral("按钮_批量生成会费预交"));
        QCOMPARE(prompts.messages, QStringList{"缴费月数必须大于0"});
        QCOMPARE(presets(), QStringList{"M004|2015年1月|2015年12月|12|8|96"});

        // The last ticked member's insert fails: the old generation stays whole, no success message.
        prompts = ScriptedPrompter();
        // June to December is a valid period of 7 months, so this attempt gets past the window's
        // check and reaches the table.
        QVERIFY(chooseItem(w, QStringLiteral("组合框_截止月份"), QStringLiteral("12月")));
        {
            QVERIFY(refuseWrites(c(), QStringLiteral("会费预交信息表"), QStringLiteral("会员编号"),
                                 QStringLiteral("M003")));
            click(w, QStringLiteral("按钮_批量生成会费预交"));
            // Writing is allowed again right after the click, so that the tests that follow can
            // store presets for M003.
            QVERIFY(allowWrites(c(), QStringLiteral("会费预交信息表")));
        }
        QCOMPARE(prompts.messages.size(), 1);
        // The technical line varies with the engine's error text, so it is cut off for the
        // comparison and its presence is checked separately.
        QCOMPARE(withoutTechnicalLine(prompts.messages.first()), QStringLiteral("会费预交信息表初始化失败！"));
        QVERIFY(hasTechnicalLine(prompts.messages.first()));
        QCOMPARE(presets(), QStringList{"M004|2015年1月|2015年12月|12|8|96"});
    }
};

int main(int argc, char** argv) {
    // Comes first because a child has been started with this same executable: without the early
    // return it would run the whole test class instead of its task. A value means that this
    // process was a child, and the value is its exit code.
    if (const std::optional<int> code = runAsChild(argc, argv, {{QStringLiteral("prepare"), preparePresets}}))
        return *code;
    QApplication app(argc, argv);
    DuesPresetTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_db_duespreset.moc"
