/*
 * Checks the SQL built for the four dues statistics tabs by running it against a real connection
 * and comparing the returned rows as text. initTestCase seeds one fixture that the later tests
 * only read, so an added payment or member changes the expected rows of many cases. request()
 * makes a plain request, keyword() and period() narrow it, buildDuesStatisticsQuery turns it into
 * a statement with parameters, and rows() runs that and flattens the result. Further tests compare
 * the column titles per tab and the requests for which no statement is built.
 */
#include <QtTest>

#include "dues/DuesStatisticsQuery.h"
#include "platform/Recordset.h"
#include "support/DuesSeed.h"

using namespace lumetra;
using namespace lumetra::test;

// Lets the request travel through QVariant, which is how QtTest stores the "req" column of
// statements_data and hands it back to QFETCH. The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(DuesStatisticsRequest)

// The dues statistics statements on a small fixture: three members (甲 manages M001 and M003,
// 乙 M002; M003 has left), four payments, three presets, two other fees.
class DuesStatisticsQueryTest : public QObject {
    Q_OBJECT
    DuesSession session;
    Connection& c() { return session.c(); }

    bool run(const QString& sql, const QVariantList& params = {}) { return c().execute(sql, params).ok; }

    // Sets the choices of all tabs at once, and each statement picks what it needs: the summary by
    // month is held to year, the per-member sum to condition, the unpaid list to rangeStart and
    // rangeEnd. The fixed today keeps 会龄 independent of the clock: joined 2010-05-01, seen on
    // 2016-06-15, gives 6. mode keeps its default.
    static DuesStatisticsRequest request(DuesStatisticsTab tab, const QString& op, const QString& angle) {
        DuesStatisticsRequest r;
        r.tab = tab;
        r.operatorName = op;
        r.angle = angle;
        r.year = QStringLiteral("2016年");
        r.condition = QStringLiteral("2016年9月");
        r.rangeStart = QStringLiteral("2016年1月");
        r.rangeEnd = QStringLiteral("2016年3月");
        r.today = QDate(2016, 6, 15);
        return r;
    }
    // Works on a copy, so the request passed in stays as it was. It fills only the first keyword;
    // a search on two has to set keywordCount, field2 and keyword2 itself.
    static DuesStatisticsRequest keyword(DuesStatisticsRequest r, const QString& field, const QString& word) {
        r.mode = DuesQueryMode::Keyword;
        r.field1 = field;
        r.keyword1 = word;
        return r;
    }
    // Looks at the mode already set: a keyword request becomes KeywordAndPeriod, another one
    // Period. So period() has to wrap keyword(); the other way round keyword() would set the mode
    // back to Keyword and the dates would no longer be asked for.
    static DuesStatisticsRequest period(DuesStatisticsRequest r, QDate from, QDate to) {
        r.mode = r.mode == DuesQueryMode::Keyword ? DuesQueryMode::KeywordAndPeriod : DuesQueryMode::Period;
        r.periodStart = from;
        r.periodEnd = to;
        return r;
    }

    // The rows as "a|b|c" over the named columns (NULL as empty).
    QStringList rows(const BoundQuery& q, const QStringList& columns, QStringList* names = nullptr) {
        Recordset rs;
        // A failed statement comes back as a single row with the database's error text, so the
        // comparison in the test fails and prints the reason.
        if (!c().query(rs, q.sql, q.params)) return {QStringLiteral("failed: ") + c().lastError()};
        // Taken before the rows are walked, so the titles are there even when the result is empty
        // or no columns are asked for, as in shapes().
        if (names) *names = rs.fieldNames();
        QStringList out;
        for (int row = 0; row < rs.recordCount(); ++row) {
            QStringList cells;
            for (const QString& col : columns) {
                // Cells are found by title, so a case can name a few columns in its own order. The
                // unpaid list has 姓名 twice; its cases leave that column out.
                const int f = rs.fieldIndex(col);
                const QVariant v = rs.valueAt(row, f);
                // The recordset reads a column named like a date column as a date.
                cells << (rs.isNullAt(row, f) ? QString()
                          : v.metaType().id() == QMetaType::QDateTime
                              ? v.toDateTime().toString(QStringLiteral("yyyy-MM-dd"))
                              : v.toString());
            }
            out << cells.join(QLatin1Char('|'));
        }
        return out;
    }

private slots:
    void initTestCase() {
        QString error;
        QVERIFY2(session.setUp(&error), qPrintable(error));
        // Clears the tables before seeding, so that the counts and sums expected below rest on the
        // fixture's rows alone.
        QVERIFY(session.empty(
            {"收费明细表", "收费登记表", "会费预交信息表", "会员缴费记录表", "会员缴费项目表", "会员信息表"}));
        QVERIFY(seedDuesMember(c(), QStringLiteral("M001"), QStringLiteral("张三"), 10));
        QVERIFY(seedDuesMember(c(), QStringLiteral("M002"), QStringLiteral("李四"), 20));
        QVERIFY(seedDuesMember(c(), QStringLiteral("M003"), QStringLiteral("王五"), 5));
        // Fills the member columns that seedDuesMember is not given. It updates by 会员编号, so the
        // member must be seeded first.
        const auto member = [&](const char* number, const char* manager, const char* state, const char* id,
                                const QDateTime& joined) {
            // The parameters are bound by position: the list below must keep the order of the
            // question marks, with the number for the WHERE last.
            return run(QStringLiteral("UPDATE \"会员信息表\" SET \"管理人\" = ?, \"在册状态\" = ?, \"身份证号\" = ?, "
                                      "\"入会时间\" = ? WHERE \"会员编号\" = ?"),
                       {QString::fromUtf8(manager), QString::fromUtf8(state), QString::fromUtf8(id), joined,
                        QString::fromUtf8(number)});
        };
        // The id holds the six characters 11%_\9. It is the only one of the three with a percent
        // sign, an underscore or a backslash, which the literal keyword cases rely on.
        QVERIFY(member("M001", "甲", "在册", "11%_\\9", QDateTime(QDate(2010, 5, 1), QTime(0, 0))));
        QVERIFY(member("M002", "乙", "在册", "11ab12", QDateTime(QDate(2001, 1, 1), QTime(0, 0))));
        // M003 is the member who has left: missing from the per-member tab, still present in the
        // unpaid list. The 1899-12-30 date counts as no joining date there, and both 入会时间 and 会龄
        // come out empty.
        QVERIFY(member("M003", "甲", "转出", "11xy12", QDateTime(QDate(1899, 12, 30), QTime(0, 0))));

        const auto at = [](int day, QTime time) { return QDateTime(QDate(2016, 3, day), time); };
        // The amount is per month: two months at 10 give two lines of 10 and 20 in total for M001.
        QVERIFY(seedDuesPayment(c(), QStringLiteral("ZZ201601"), QStringLiteral("M001"), at(5, QTime(10, 0)),
                                {QStringLiteral("2016年9月"), QStringLiteral("2016年10月")}, 10, QStringLiteral("甲")));
        // Paid in the last second of 6 March, to test the end of a one-day period. The three
        // months are exactly the preset range seeded below, which takes M002 off the unpaid list.
        QVERIFY(seedDuesPayment(c(), QStringLiteral("ZZ201602"), QStringLiteral("M002"), at(6, QTime(23, 59, 59)),
                                {QStringLiteral("2016年1月"), QStringLiteral("2016年2月"), QStringLiteral("2016年3月")},
                                20, QStringLiteral("乙")));
        // Paid at midnight, the first instant of 7 March: it must fall outside a period ending on
        // the 6th and inside one starting on the 7th.
        QVERIFY(seedDuesPayment(c(), QStringLiteral("ZZ201603"), QStringLiteral("M003"), at(7, QTime(0, 0)),
                                {QStringLiteral("2017年1月")}, 5, QStringLiteral("甲")));
        // Two months of M003's preset range, paid in a shorter payment: the preset stays unpaid.
        QVERIFY(seedDuesPayment(c(), QStringLiteral("ZZ201604"), QStringLiteral("M003"), at(8, QTime(9, 0)),
                                {QStringLiteral("2015年1月")}, 5, QStringLiteral("甲")));
        // Copies each member's name into the payment lines, matched by 人员编号. It runs after the
        // payments because an UPDATE reaches only rows that already exist.
        QVERIFY(
            run(QStringLiteral("UPDATE \"收费明细表\" SET \"姓名\" = (SELECT m.\"姓名\" FROM \"会员信息表\" m "
                               "WHERE m.\"会员编号\" = \"收费明细表\".\"人员编号\")")));
        // Each member gets the same preset, with the same range as request() asks for, so only the
        // payments decide who is listed as unpaid.
        for (const char* number : {"M001", "M002", "M003"})
            QVERIFY(run(QStringLiteral("INSERT INTO \"会费预交信息表\" (\"会员编号\", \"起始年月\", \"截止年月\", "
                                       "\"缴费月数\", \"应缴会费\") VALUES (?, '2016年1月', '2016年3月', 3, 30)"),
                        {QString::fromUtf8(number)}));
        // The one fee item on file. The record of day 6 below refers to JF009, which has no row
        // here, to show that a fee with an unknown item is still listed, with an empty 项目名称.
        QVERIFY(run(QStringLiteral("INSERT INTO \"会员缴费项目表\" VALUES ('JF001', '工会活动费', '月', 12.5)")));
        for (const auto& [number, member, day] :
             {std::tuple{"JF2016030001", "M001", 5}, std::tuple{"JF2016030002", "M002", 6}})
            QVERIFY(run(QStringLiteral("INSERT INTO \"会员缴费记录表\" (\"缴费编号\", \"缴费会员\", \"缴费时间\", "
                                       "\"交款人\", \"收费员\", \"缴费项目\", \"缴费周期数\", \"周期缴费标准\", "
                                       "\"缴费金额\") VALUES (?, ?, ?, '本人', '甲', ?, 1, 12.5, 12.5)"),
                        {QString::fromUtf8(number), QString::fromUtf8(member), at(day, QTime(12, 0)),
                         QString::fromUtf8(day == 5 ? "JF001" : "JF009")}));
    }

    // QtTest calls this before statements() and runs that once per row. The column titles and
    // types must agree with the QFETCH lines there.
    void statements_data() {
        QTest::addColumn<DuesStatisticsRequest>("req");
        QTest::addColumn<QStringList>("columns");
        QTest::addColumn<QStringList>("expected");
        const auto T0 = DuesStatisticsTab::Summary;
        const auto T1 = DuesStatisticsTab::PerMember;
        const QString admin = QStringLiteral("admin");
        const QString jia = QStringLiteral("甲");
        const QStringList sum{QStringLiteral("缴费年月"), QStringLiteral("总笔数"), QStringLiteral("缴费合计")};
        const QStringList sumYear{QStringLiteral("年度"), QStringLiteral("总笔数"), QStringLiteral("缴费合计")};
        const QStringList perMember{QStringLiteral("会员编号"), QStringLiteral("缴费总计")};
        const QDate d5(2016, 3, 5), d6(2016, 3, 6), d7(2016, 3, 7);

        // Text order would put 2016年10月 before 2016年1月, since the digit 0 sorts before 月; the
        // expected list has October last. M003's months in 2015 and 2017 are left out by the year.
        QTest::newRow("summary, admin, all, by month in calendar order")
            << request(T0, admin, QStringLiteral("缴费年月")) << sum
            << QStringList{"2016年1月|1|20", "2016年2月|1|20", "2016年3月|1|20", "2016年9月|1|10", "2016年10月|1|10"};
        // The request still says 2016年, yet 2015 and 2017 appear. The 2016 row is M001's two lines
        // and M002's three: 2 × 10 + 3 × 20 = 80.
        QTest::newRow("summary, admin, by year: no year condition")
            << request(T0, admin, QStringLiteral("年度")) << sumYear
            << QStringList{"2015年|1|5", "2016年|5|80", "2017年|1|5"};
        QTest::newRow("summary, manager sees his members only")
            << request(T0, jia, QStringLiteral("年度")) << sumYear
            << QStringList{"2015年|1|5", "2016年|2|20", "2017年|1|5"};
        // January to March fall in the first quarter, September in the third and October in the
        // fourth. The second quarter has no payments and gets no row, not a zero.
        QTest::newRow("summary, quarters in calendar order")
            << request(T0, admin, QStringLiteral("季度"))
            << QStringList{QStringLiteral("季度"), QStringLiteral("总笔数")}
            << QStringList{"2016年第一季度|3", "2016年第三季度|1", "2016年第四季度|1"};
        QTest::newRow("summary, halves") << request(T0, jia, QStringLiteral("半年"))
                                         << QStringList{QStringLiteral("半年"), QStringLiteral("缴费合计")}
                                         << QStringList{"2016年下半年|20"};
        QTest::newRow("summary, keyword on 收款人")
            << keyword(request(T0, admin, QStringLiteral("年度")), QStringLiteral("收款人"), QStringLiteral("乙"))
            << sumYear << QStringList{"2016年|3|60"};
        // The lower-case m00 finds M001 and M003, so the match ignores case. M002 would match as
        // well but belongs to 乙, so the manager's limit holds alongside the keyword.
        QTest::newRow("summary, manager and keyword")
            << keyword(request(T0, jia, QStringLiteral("年度")), QStringLiteral("人员编号"), QStringLiteral("m00"))
            << sumYear << QStringList{"2015年|1|5", "2016年|2|20", "2017年|1|5"};
        // Both keywords must hold: M00 fits all three members and 王 only M003, leaving his two
        // payments of 5. Joined by "or", the 2016 row would appear too.
        auto two =
            keyword(request(T0, admin, QStringLiteral("年度")), QStringLiteral("人员编号"), QStringLiteral("M00"));
        two.keywordCount = 2;
        two.field2 = QStringLiteral("姓名");
        two.keyword2 = QStringLiteral("王");
        QTest::newRow("summary, two keywords") << two << sumYear << QStringList{"2015年|1|5", "2017年|1|5"};
        // Takes in M002's payment at 23:59:59 and leaves out M003's, made one second later at
        // midnight of the next day.
        QTest::newRow("summary, one-day period takes 00:00:00 to 23:59:59")
            << period(request(T0, admin, QStringLiteral("年度")), d6, d6) << sumYear << QStringList{"2016年|3|60"};
        // 王 alone would also find M003's payment of 8 March for 2015; the period of 7 March leaves
        // the one for 2017.
        QTest::newRow("summary, keyword and period")
            << period(keyword(request(T0, admin, QStringLiteral("年度")), QStringLiteral("姓名"), QStringLiteral("王")),
                      d7, d7)
            << sumYear << QStringList{"2017年|1|5"};
        // The summary does not offer 身份证号, so M001 is looked up in 人员编号, and the search finds his
        // two months.
        QTest::newRow("summary, a column the tab lacks falls back to its first")
            << keyword(request(T0, admin, QStringLiteral("年度")), QStringLiteral("身份证号"), QStringLiteral("M001"))
            << sumYear << QStringList{"2016年|2|20"};
        QTest::newRow("summary, no match")
            << keyword(request(T0, admin, QStringLiteral("年度")), QStringLiteral("姓名"), QStringLiteral("赵"))
            << sumYear << QStringList{};

        // M002 paid nothing for 2016年9月 but keeps a row with an empty sum. M003 is missing because
        // his state is 转出.
        QTest::newRow("per member, admin: registered members, the chosen month")
            << request(T1, admin, QStringLiteral("缴费年月")) << perMember << QStringList{"M001|10", "M002|"};
        QTest::newRow("per member, manager")
            << request(T1, jia, QStringLiteral("缴费年月")) << perMember << QStringList{"M001|10"};
        // For this angle the condition is a year, and the sum takes each of its months: 2 × 10 for
        // M001, 3 × 20 for M002.
        auto byYear = request(T1, admin, QStringLiteral("年度"));
        byYear.condition = QStringLiteral("2016年");
        QTest::newRow("per member, by year") << byYear << perMember << QStringList{"M001|20", "M002|60"};
        auto january = request(T1, admin, QStringLiteral("缴费年月"));
        january.condition = QStringLiteral("2016年1月");
        // The dates limit which payments are added up, not which members are listed: M001 stays
        // with an empty sum, and in the next case both do.
        QTest::newRow("per member, period restricts the sum, inside")
            << period(january, d6, d6) << perMember << QStringList{"M001|", "M002|20"};
        QTest::newRow("per member, period restricts the sum, outside")
            << period(january, d7, d7) << perMember << QStringList{"M001|", "M002|"};
        // These characters have a meaning in a LIKE pattern. Taken as a wildcard, the percent sign
        // or the underscore would bring in M002 as well; taken literally, each is found in M001's
        // id alone.
        for (const char* word : {"%", "_", "\\"})
            QTest::newRow(qPrintable(QStringLiteral("per member, keyword %1 literally").arg(QString::fromUtf8(word))))
                << keyword(request(T1, admin, QStringLiteral("缴费年月")), QStringLiteral("身份证号"),
                           QString::fromUtf8(word))
                << perMember << QStringList{"M001|10"};
        QTest::newRow("per member, a column the tab lacks falls back to 会员编号")
            << keyword(request(T1, admin, QStringLiteral("缴费年月")), QStringLiteral("收款人"), QStringLiteral("M002"))
            << perMember << QStringList{"M002|"};

        const QStringList unpaid{QStringLiteral("会员编号"), QStringLiteral("入会时间"), QStringLiteral("会龄"),
                                 QStringLiteral("已缴会费")};
        // M002 drops out because his payment covers January to March, the preset's own range. M001
        // paid for September and October, so his preset remains.
        QTest::newRow("unpaid, admin: every state, exact-range payment removes")
            << request(DuesStatisticsTab::Unpaid, admin, QStringLiteral("缴费年月")) << unpaid
            << QStringList{"M001|2010-05-01|6|", "M003|||"};
        // The keyword has no effect on this tab: 张 fits only M001, yet M003, named 王五, is still
        // listed.
        QTest::newRow("unpaid, the same in keyword mode")
            << keyword(request(DuesStatisticsTab::Unpaid, admin, QStringLiteral("缴费年月")), QStringLiteral("姓名"),
                       QStringLiteral("张"))
            << unpaid << QStringList{"M001|2010-05-01|6|", "M003|||"};
        QTest::newRow("unpaid, manager without unpaid presets")
            << request(DuesStatisticsTab::Unpaid, QStringLiteral("乙"), QStringLiteral("缴费年月")) << unpaid
            << QStringList{};
        // No preset ends in 2016年4月, so moving the end by one month empties the list: a preset
        // must match both ends of the range.
        auto otherRange = request(DuesStatisticsTab::Unpaid, admin, QStringLiteral("缴费年月"));
        otherRange.rangeEnd = QStringLiteral("2016年4月");
        QTest::newRow("unpaid, another range") << otherRange << unpaid << QStringList{};

        const QStringList fees{QStringLiteral("缴费编号"), QStringLiteral("姓名"), QStringLiteral("项目名称")};
        const auto T3 = DuesStatisticsTab::OtherFees;
        QTest::newRow("other fees, admin") << request(T3, admin, QStringLiteral("缴费年月")) << fees
                                           << QStringList{"JF2016030001|张三|工会活动费", "JF2016030002|李四|"};
        QTest::newRow("other fees, manager") << request(T3, QStringLiteral("乙"), QStringLiteral("缴费年月")) << fees
                                             << QStringList{"JF2016030002|李四|"};
        QTest::newRow("other fees, period on 缴费时间")
            << period(request(T3, admin, QStringLiteral("缴费年月")), d5, d5) << fees
            << QStringList{"JF2016030001|张三|工会活动费"};
        QTest::newRow("other fees, keyword")
            << keyword(request(T3, admin, QStringLiteral("缴费年月")), QStringLiteral("姓名"), QStringLiteral("李"))
            << fees << QStringList{"JF2016030002|李四|"};
    }
    // The statement is built for the dialect of the connection it then runs on. The isEmpty check
    // comes first because a refused request yields an empty query, which would otherwise show up
    // as a database error.
    void statements() {
        QFETCH(DuesStatisticsRequest, req);
        QFETCH(QStringList, columns);
        QFETCH(QStringList, expected);
        const BoundQuery q = buildDuesStatisticsQuery(req, c().dialect());
        QVERIFY(!q.isEmpty());
        QCOMPARE(rows(q, columns), expected);
    }

    // Fixes the titles and their order for each tab. The tab is held as a number and cast, so the
    // rows depend on the order of the DuesStatisticsTab values. For the summary the first title is
    // the chosen angle itself.
    void shapes_data() {
        QTest::addColumn<int>("tab");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("summary") << 0 << QStringList{"季度", "总笔数", "缴费合计"};
        QTest::newRow("per member") << 1 << QStringList{"会员编号", "姓名",       "性别",     "出生日期",
                                                        "入会时间", "月固定收入", "月缴会费", "缴费总计"};
        QTest::newRow("unpaid") << 2
                                << QStringList{"会员编号", "姓名",     "姓名",     "入会时间", "会龄",     "月固定收入",
                                               "月缴标准", "起始年月", "截止年月", "缴费月数", "应缴会费", "已缴会费"};
        QTest::newRow("other fees") << 3 << QStringList{"缴费编号",   "会员编号",     "姓名",     "缴费时间",
                                                        "交款人",     "收费员",       "缴费项目", "项目名称",
                                                        "缴费周期数", "周期缴费标准", "缴费金额"};
    }
    void shapes() {
        QFETCH(int, tab);
        QFETCH(QStringList, names);
        QStringList got;
        // Asks for no cells and drops the returned rows. If the statement fails, the titles stay
        // empty and the comparison below fails.
        rows(buildDuesStatisticsQuery(request(DuesStatisticsTab(tab), QStringLiteral("admin"), QStringLiteral("季度")),
                                      c().dialect()),
             {}, &got);
        QCOMPARE(got, names);
    }

    // One request is changed step by step, so each refusal has its own cause: first an angle that
    // is no grouping, then an unknown date column, then a period whose dates were not filled in.
    void refusals() {
        auto r = request(DuesStatisticsTab::Summary, QStringLiteral("admin"), QStringLiteral("姓名"));
        QVERIFY(buildDuesStatisticsQuery(r, c().dialect()).isEmpty());
        r.angle = QStringLiteral("年度");
        r.dateType = QStringLiteral("发生日期");
        QVERIFY(buildDuesStatisticsQuery(r, c().dialect()).isEmpty());
        r.dateType = QStringLiteral("发生时间");
        r.mode = DuesQueryMode::Period;
        QVERIFY(buildDuesStatisticsQuery(r, c().dialect()).isEmpty());
        // A field the tab offers comes back unchanged; another one becomes the tab's first, 人员编号
        // on the summary and 会员编号 per member.
        QCOMPARE(duesStatisticsField(DuesStatisticsTab::Summary, QStringLiteral("所属工会")),
                 QStringLiteral("人员编号"));
        QCOMPARE(duesStatisticsField(DuesStatisticsTab::Unpaid, QStringLiteral("姓名")), QStringLiteral("姓名"));
        QCOMPARE(duesStatisticsField(DuesStatisticsTab::PerMember, QStringLiteral("收款人")),
                 QStringLiteral("会员编号"));
    }
};

// A QCoreApplication is enough, since no widget is created. The moc output is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(DuesStatisticsQueryTest)
#include "tst_db_duesstatisticsquery.moc"
