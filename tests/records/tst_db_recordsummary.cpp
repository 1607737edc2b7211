// The record summaries on a small register: statements across modes and identities, and the
// windows' searches, counts, totals, reruns and prints, on the test engine.

#include <QComboBox>
#include <QtTest>

#include "core/ApplicationContext.h"
#include "members/MemberTable.h"
#include "platform/Clock.h"
#include "platform/report/Report.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/Prompter.h"
#include "platform/ui/ReportOutput.h"
#include "records/AssistanceRecords.h"
#include "records/AttendanceRecords.h"
#include "records/CondolenceRecords.h"
#include "records/DisciplineRecords.h"
#include "records/RewardRecords.h"
#include "records/SummaryWindow.h"
#include "services/TextFormat.h"
#include "support/ModalScript.h"
#include "support/PdfText.h"
#include "support/RecordSeed.h"
#include "support/TestSupport.h"

using namespace lumetra;
using namespace lumetra::test;

namespace {
// The value is the day's first moment in local time, so records seeded through it sit exactly on
// the edge that a period's start and end have to include.
QDateTime day(int y, int m, int d) {
    return QDate(y, m, d).startOfDay();
}
// Empty text gives an invalid QDate, which is how the statement rows below say that a search has
// no start or end.
QDate date(const QString& text) {
    return QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
}
// The named fields of every row joined by "|", rows sorted.
QStringList rowsOf(Connection& c, const BoundQuery& q, const QStringList& fields, const QStringList& dayTexts = {}) {
    Recordset rs;
    // A failed statement comes back as one row holding the database error. A case that expects no
    // rows therefore can't pass by failing, and the comparison prints the reason.
    if (!RunSummaryStatement(c, q, dayTexts, rs)) return {QStringLiteral("failed: ") + c.lastError()};
    QStringList out;
    for (rs.moveFirst(); !rs.eof(); rs.moveNext()) {
        QStringList cells;
        for (const QString& f : fields) cells << rs.text(f);
        out << cells.join(QLatin1Char('|'));
    }
    // Sorting takes the statement's own order out of the comparison, so expected lists have to be
    // written in sorted order.
    out.sort();
    return out;
}
}  // namespace

// The register is seeded once in initTestCase() and shared by the test slots, whose expected
// counts and sums are worked out from it by hand. A slot that adds a member or moves one to the
// recycle bin has to put the register back, and a new seed row may change numbers in several
// slots. The statement tests run the builders directly, while the window tests drive the same
// kinds of summary through buttons, boxes and printed output.
class RecordSummaryTest : public QObject {
    Q_OBJECT
    DatabaseFixture db;
    // Its address is registered with setPrompter(), so the object has to stay where it is for the
    // whole run; the window tests read the messages it collected.
    ScriptedPrompter prompts;
    Prompter* previous = nullptr;
    // Valid once initTestCase() has set the fixture up, since it dereferences the fixture's
    // connection.
    Connection& c() { return *db.connection; }

    // A failing QVERIFY in this helper returns from the helper alone. The failure is still
    // recorded against initTestCase(), and Qt Test then runs none of the test functions.
    void attendance(const char* number, const char* member, const char* type, int count, const QDateTime& when) {
        QVERIFY(seedRecord(c(), QStringLiteral("考勤记录表"), QString::fromLatin1(number), QString::fromLatin1(member),
                           {{QStringLiteral("考勤类型"), QString::fromUtf8(type)},
                            {QStringLiteral("次数"), count},
                            {QStringLiteral("考勤时间"), when}})
                    .ok);
    }
    // Seeds numbers such as A1WJ001 to A1WJ003, dated 1 to 3 January 2016. The day of the month is
    // the loop counter, so rows can't go past 31.
    void discipline(const char* member, int rows) {
        for (int i = 1; i <= rows; ++i)
            QVERIFY(seedRecord(c(), QStringLiteral("违纪记录表"),
                               QString::fromLatin1(member) + QStringLiteral("WJ00%1").arg(i),
                               QString::fromLatin1(member), {{QStringLiteral("违纪时间"), day(2016, 1, i)}})
                        .ok);
    }

private slots:
    void initTestCase() {
        QString error;
        QVERIFY2(db.setUp(&error), qPrintable(error));
        // The context borrows the raw pointer; the fixture keeps ownership of the connection.
        appContext().sharedConnection = db.connection.get();
        previous = setPrompter(&prompts);
        // Ages depend on today, so the clock is held at 1 June 2016: A1, born 1 May 1980, is 36
        // and A4, born 1 January 1990, is 26. Both birthdays have passed by then, so the expected
        // ages equal the difference of the years.
        Clock::set(QDateTime(QDate(2016, 6, 1), QTime(9, 0)));
        // Each member covers a case. A2 and A4 carry the LIKE wildcards % and _ in their names,
        // and A2 has no birth date. A3 (转出) and A6 (亡故) have records but are not 在册. A5 is 在册
        // without a record, so he must not show up in a summary. By the identity cases below, S01
        // is 在职会员, S02 在职非会员 and S03 离退休会员.
        struct {
            const char *number, *name, *identity, *state;
            QDateTime birth;
        } members[] = {
            {"A1", "张三", "S01", "在册", day(1980, 5, 1)}, {"A2", "吴%十", "S03", "在册", {}},
            {"A3", "钱七", "S01", "转出", day(1970, 1, 1)}, {"A4", "王_五", "S02", "在册", day(1990, 1, 1)},
            {"A5", "李四", "S01", "在册", day(1985, 1, 1)}, {"A6", "赵六", "S01", "亡故", day(1950, 1, 1)},
        };
        for (const auto& m : members)
            QVERIFY(seedMember(c(), QString::fromLatin1(m.number), QString::fromUtf8(m.name),
                               QString::fromLatin1(m.identity), QString::fromUtf8(m.state), m.birth)
                        .ok);
        // A1's two 迟到 records, 2 and 1, have to be summed to 3 when no period is set, while a
        // period can separate them.
        attendance("KQ20160001", "A1", "迟到", 2, day(2016, 3, 5));
        attendance("KQ20160002", "A1", "迟到", 1, day(2016, 4, 10));
        attendance("KQ20160003", "A1", "早退", 3, day(2016, 5, 1));
        attendance("KQ20160004", "A2", "事假", 1, day(2016, 3, 5));
        // Midnight on 31 March is the first moment of the last day in the period case below, which
        // has to include it.
        attendance("KQ20160005", "A2", "公假", 4, QDateTime(QDate(2016, 3, 31), QTime(0, 0)));
        // A3's 5 and A6's 1 would stand out in the sums if members who are not 在册 were let in.
        attendance("KQ20160006", "A3", "迟到", 5, day(2016, 3, 5));
        attendance("KQ20160007", "A4", "病假", 2, day(2016, 1, 10));
        attendance("KQ20160008", "A6", "缺旷", 1, day(2016, 3, 5));
        // The 在册 members have 3 + 1 + 1 = 5 records, the total that disciplineWindow() expects;
        // the three of A3 and A6 stay out.
        discipline("A1", 3);
        discipline("A2", 1);
        discipline("A3", 2);
        discipline("A4", 1);
        discipline("A6", 1);
        // A1 gets two records whose numbers have different shapes, and both have to count. With
        // A4's one the total is 3, and A6's is left out.
        for (const auto& [m, number] :
             {std::pair{"A1", "A1BF001"}, {"A1", "BF20160001"}, {"A4", "A4BF001"}, {"A6", "A6BF001"}})
            QVERIFY(
                seedRecord(c(), QStringLiteral("帮扶记录表"), QString::fromLatin1(number), QString::fromLatin1(m)).ok);
        // Visits of registered, transferred and deceased members; one late in its day.
        for (const auto& [number, m, when] :
             {std::tuple{"A1WW001", "A1", day(2016, 3, 5)}, std::tuple{"A1WW002", "A1", day(2016, 4, 10)},
              std::tuple{"A3WW001", "A3", day(2016, 3, 5)}, std::tuple{"A6WW001", "A6", day(2016, 3, 6)},
              std::tuple{"A4WW0001", "A4", QDateTime(QDate(2016, 3, 5), QTime(18, 30))}})
            QVERIFY(seedRecord(c(), QStringLiteral("会员慰问记录表"), QString::fromLatin1(number),
                               QString::fromLatin1(m),
                               {{QStringLiteral("慰问日期"), when},
                                {QStringLiteral("慰问原因"), QStringLiteral("生病住院")},
                                {QStringLiteral("执行慰问人"), QStringLiteral("工会主席")},
                                {QStringLiteral("慰问礼品"), QStringLiteral("水果")}})
                        .ok);
        // Runs on across members, giving JC20160001 to JC20160006, so the record numbers stay
        // distinct.
        int n = 0;
        // A4's single 表扬 is neither 奖励 nor 惩罚, so he is listed with 0 and 0. A3's 奖励 belongs to a
        // member who is not 在册.
        for (const auto& [m, type] :
             {std::pair{"A1", "奖励"}, {"A1", "奖励"}, {"A1", "惩罚"}, {"A2", "惩罚"}, {"A4", "表扬"}, {"A3", "奖励"}})
            QVERIFY(seedRecord(c(), QStringLiteral("会员奖惩记录表"),
                               QStringLiteral("JC2016%1").arg(++n, 4, 10, QLatin1Char('0')), QString::fromLatin1(m),
                               {{QStringLiteral("类型"), QString::fromUtf8(type)}})
                        .ok);
    }
    // Puts the earlier prompter back so that the registered pointer does not outlive the prompts
    // member.
    void cleanupTestCase() {
        setPrompter(previous);
        Clock::set({});
    }
    // Assigns a fresh state to the same object, so the registered address stays good and no slot
    // sees messages from the one before.
    void init() { prompts = ScriptedPrompter(); }

    // search: mode;column;keyword;start;end;identity. rows: attendance 编号 and the six sums,
    // discipline 编号|年龄|违纪次数.
    void statements_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("search");
        QTest::addColumn<QStringList>("rows");
        // The cells follow the field list in statements(): 编号, 缺旷, 早退, 迟到, 事假, 病假, 公假. A type
        // without records is an empty cell, not 0, so A1 with 早退 3 and 迟到 2 + 1 reads A1||3|3|||.
        const QStringList attendance{"A1||3|3|||", "A2||||1||4", "A4|||||2|"};
        QTest::newRow("attendance: registered with rows") << "attendance"
                                                          << "0;姓名;;;;" << attendance;
        // The identity is given by its name, while the members store the code S01, so the
        // statement has to match through the name.
        QTest::newRow("attendance: identity by name") << "attendance"
                                                      << "0;姓名;;;;在职会员" << QStringList{"A1||3|3|||"};
        QTest::newRow("attendance: retired") << "attendance"
                                             << "0;姓名;;;;离退休会员" << QStringList{"A2||||1||4"};
        // As a wildcard, % would match A1, A2 and A4; taken literally it is found in 吴%十 alone.
        QTest::newRow("attendance: % is itself") << "attendance"
                                                 << "1;姓名;%;;;" << QStringList{"A2||||1||4"};
        QTest::newRow("attendance: _ is itself") << "attendance"
                                                 << "1;姓名;_;;;" << QStringList{"A4|||||2|"};
        // The seed list above sets no 性别, so this case relies on seedMember() giving the members
        // 男.
        QTest::newRow("attendance: another column") << "attendance"
                                                    << "1;性别;男;;;" << attendance;
        // The period cuts A1 to the 迟到 of 5 March, 2 instead of 3. A4, whose one record is from
        // January, drops out entirely instead of staying with empty sums.
        QTest::newRow("attendance: period limits rows and members")
            << "attendance"
            << "2;姓名;;2016-03-05;2016-03-31;" << QStringList{"A1|||2|||", "A2||||1||4"};
        // The same day as start and end is a valid period of one day. A2 keeps the 事假 of the 5th
        // and loses the 公假 of the 31st.
        QTest::newRow("attendance: one day")
            << "attendance"
            << "2;姓名;;2016-03-05;2016-03-05;" << QStringList{"A1|||2|||", "A2||||1||"};
        // A reversed period has to run and find nothing; an error would appear as a "failed:" row.
        QTest::newRow("attendance: end before start") << "attendance"
                                                      << "2;姓名;;2016-04-01;2016-03-01;" << QStringList{};
        // From April to May A1 has 迟到 1 and 早退 3; the 迟到 2 of March is outside.
        QTest::newRow("attendance: keyword and period")
            << "attendance"
            << "3;姓名;张;2016-04-01;2016-05-31;" << QStringList{"A1||3|1|||"};
        QTest::newRow("attendance: keyword, period, identity")
            << "attendance"
            << "3;姓名;张;2016-04-01;2016-05-31;在职非会员" << QStringList{};
        // Every member number contains A, so a statement that accepted this column would return
        // rows. The expected result is an empty list without a database error.
        QTest::newRow("attendance: column not offered") << "attendance"
                                                        << "1;会员编号;A;;;" << QStringList{};
        // A2's empty birth date gives no age.
        const QStringList discipline{"A1|36|3", "A2||1", "A4|26|1"};
        QTest::newRow("discipline: registered with rows") << "discipline"
                                                          << "0;姓名;;;;" << discipline;
        // The period here applies to the birth date, not to the records. A1's three records are
        // from 2016, yet they count in full because he was born in 1980.
        QTest::newRow("discipline: born in the period, all records")
            << "discipline"
            << "2;姓名;;1980-01-01;1980-12-31;" << QStringList{"A1|36|3"};
        QTest::newRow("discipline: trimmed column") << "discipline"
                                                    << "1;性别;男;;;" << discipline;
        QTest::newRow("discipline: identity") << "discipline"
                                              << "0;姓名;;;;在职非会员" << QStringList{"A4|26|1"};
        // Rows of another type count for neither column; the reward column is titled 获奖次数 in
        // the search modes.
        QTest::newRow("reward: registered with rows")
            << "reward"
            << "0;姓名;;;;" << QStringList{"A1|36|2|1", "A2||0|1", "A4|26|0|0"};
        QTest::newRow("reward: keyword keeps the other title") << "reward"
                                                               << "1;姓名;张;;;" << QStringList{"A1|36|2|1"};
        // Start, end and A4's birth date are the same day, so both ends of the period have to be
        // inclusive.
        QTest::newRow("reward: birth period") << "reward"
                                              << "2;姓名;;1990-01-01;1990-01-01;" << QStringList{"A4|26|0|0"};
        QTest::newRow("reward: identity") << "reward"
                                          << "0;姓名;;;;离退休会员" << QStringList{"A2||0|1"};
        // A2 has no 帮扶 record and is missing, unlike A4 in the reward summary, who has a record of
        // another type and is shown with zeros.
        QTest::newRow("assistance: registered with rows") << "assistance"
                                                          << "0;姓名;;;;" << QStringList{"A1|36|2", "A4|26|1"};
        QTest::newRow("assistance: identity") << "assistance"
                                              << "0;姓名;;;;在职非会员" << QStringList{"A4|26|1"};
        // One row per visit, members of every state; the visit day as yyyy-mm-dd text.
        QTest::newRow("condolence: every visit")
            << "condolence"
            << "0;姓名;;;;"
            << QStringList{"A1|2016-03-05", "A1|2016-04-10", "A3|2016-03-05", "A4|2016-03-05", "A6|2016-03-06"};
        // A4's visit was at 18:30, so the period has to reach to the end of its last day and not
        // stop at midnight. A6's visit on the 6th stays out.
        QTest::newRow("condolence: one day")
            << "condolence"
            << "2;姓名;;2016-03-05;2016-03-05;" << QStringList{"A1|2016-03-05", "A3|2016-03-05", "A4|2016-03-05"};
        // A3 is 转出 and still found, because this summary does not limit itself to 在册 members.
        QTest::newRow("condolence: keyword") << "condolence"
                                             << "1;姓名;钱;;;" << QStringList{"A3|2016-03-05"};
        QTest::newRow("condolence: _ is itself") << "condolence"
                                                 << "1;姓名;_;;;" << QStringList{"A4|2016-03-05"};
        QTest::newRow("condolence: identity") << "condolence"
                                              << "0;姓名;;;;在职非会员" << QStringList{"A4|2016-03-05"};
        QTest::newRow("condolence: keyword, period, identity")
            << "condolence"
            << "3;姓名;张;2016-04-01;2016-04-30;在职会员" << QStringList{"A1|2016-04-10"};
        // Each condition alone finds a visit: 钱 finds A3's in March and April finds A1's. Joined
        // they must find none, which tells AND from OR.
        QTest::newRow("condolence: keyword and period apart") << "condolence"
                                                              << "3;姓名;钱;2016-04-01;2016-04-30;" << QStringList{};
        // 王 matches A4, born in 1990, and the period matches A1, born in 1980, so the two
        // conditions together leave no one.
        QTest::newRow("discipline: keyword and period") << "discipline"
                                                        << "3;姓名;王;1980-01-01;1980-12-31;" << QStringList{};
    }
    void statements() {
        QFETCH(QString, kind);
        QFETCH(QString, search);
        QFETCH(QStringList, rows);
        // Empty parts are kept by split(), so a search text needs its five semicolons even when
        // the trailing parts are empty; otherwise p[5] would be out of range.
        const QStringList p = search.split(QLatin1Char(';'));
        const bool attendance = kind == QStringLiteral("attendance");
        // What a period filters depends on the kind: attendance and condolence use the record's
        // own date, the other three the member's birth date.
        const QString dateColumn = attendance                             ? QStringLiteral("考勤时间")
                                   : kind == QStringLiteral("condolence") ? QStringLiteral("慰问日期")
                                                                          : QStringLiteral("出生日期");
        // The keyword is escaped here, before it reaches the builders, which is what the % and _
        // cases rest on. The order differs from the search text: keyword p[2] comes before column
        // p[1].
        const SummaryQueryInput in{p[0].toInt(), EscapeLikeKeyword(p[2]), p[1], dateColumn, date(p[3]), date(p[4]),
                                   p[5]};
        // The condolence branch passes its day text fields so that 慰问日期 is read as text without a
        // time. The reward branch has to ask for a different title by mode, since mode 0 names the
        // column 奖励次数 and the others 获奖次数.
        if (attendance)
            QCOMPARE(rowsOf(c(), BuildAttendanceSummaryQuery(c(), in),
                            {"编号", "缺旷次数", "早退次数", "迟到次数", "事假次数", "病假次数", "公假次数"}),
                     rows);
        else if (kind == QStringLiteral("condolence"))
            QCOMPARE(
                rowsOf(c(), QueryCondolenceSummary(c(), in), {"编号", "慰问日期"}, condolenceSummary().dayTextFields),
                rows);
        else if (kind == QStringLiteral("assistance"))
            QCOMPARE(rowsOf(c(), QueryAssistanceSummary(c(), in), {"编号", "年龄", "帮扶次数"}), rows);
        else if (kind == QStringLiteral("reward"))
            QCOMPARE(rowsOf(c(), QueryRewardSummary(c(), in),
                            {"编号", "年龄", in.mode == 0 ? "奖励次数" : "获奖次数", "受罚次数"}),
                     rows);
        else
            QCOMPARE(rowsOf(c(), BuildDisciplineSummaryQuery(c(), in), {"编号", "年龄", "违纪次数"}), rows);
    }

    // The buttons take the keyword and period; an identity choice reruns the current mode.
    void attendanceWindow() {
        SummaryWindow w(attendanceSummary(), c());
        QCOMPARE(w.windowTitle(), QStringLiteral("考勤汇总管理"));
        // A1, A2 and A4 are the 在册 members with attendance records.
        QCOMPARE(textOf(w, QStringLiteral("透明标签1")), QStringLiteral("当前显示记录数：3"));
        QCOMPARE(w.grid().text(0, 0), QStringLiteral("序号"));
        // Row 0 holds the titles. The six sums start at column 6 in the statement's order, which
        // puts 事假次数 at 9 and 公假次数 at 11, as used further down.
        QCOMPARE(w.grid().text(0, 6), QStringLiteral("缺旷次数"));
        auto* fields = w.findChild<QComboBox*>(QStringLiteral("组合框_查询字段"));
        QVERIFY(fields && fields->findText(QStringLiteral("家庭住址")) < 0 &&
                fields->currentText() == QStringLiteral("姓名"));

        // With an empty box the button asks for a keyword and runs nothing, so the mode stays 0.
        // Comparing the whole message list also shows that opening the window prompted nothing.
        click(w, QStringLiteral("按钮_关键词查询"));
        QCOMPARE(prompts.messages, QStringList{QStringLiteral("请输入关键词")});
        QCOMPARE(w.queryMode(), 0);
        setText(w, QStringLiteral("编辑框_关键词"), QStringLiteral("张"));
        // The keyword is there but the dates are not, so the combined search is refused and must
        // leave the mode unchanged as well.
        click(w, QStringLiteral("按钮_时段和关键词组合查询"));
        QCOMPARE(prompts.messages.last(), QStringLiteral("请选择起始日期和终止日期！"));
        QCOMPARE(w.queryMode(), 0);
        click(w, QStringLiteral("按钮_关键词查询"));
        QCOMPARE(w.queryMode(), 1);
        QCOMPARE(gridColumnTexts(w.grid(), 1), QStringList{QStringLiteral("A1")});

        // The keyword taken stays when the box changes; the identity narrows it.
        setText(w, QStringLiteral("编辑框_关键词"), QStringLiteral("吴"));
        auto* identity = w.findChild<QComboBox*>(QStringLiteral("组合框_显示条件"));
        identity->setCurrentIndex(identity->findText(QStringLiteral("离退休会员")));
        // setCurrentIndex() does not emit activated(), which QComboBox keeps for a choice by the
        // user, so the test emits it to make the window react.
        emit identity->activated(identity->currentIndex());
        QCOMPARE(w.queryMode(), 1);
        // The rerun still uses 张, and A1 is not 离退休会员, hence 0. Had it read the box again, 吴 would
        // have found A2.
        QCOMPARE(textOf(w, QStringLiteral("透明标签1")), QStringLiteral("当前显示记录数：0"));
        click(w, QStringLiteral("按钮_清除查询"));
        // Clearing drops the keyword but keeps the identity choice; without that choice A1 and A4
        // would be listed too.
        QCOMPARE(gridColumnTexts(w.grid(), 1), QStringList{QStringLiteral("A2")});

        // The start date is written in the Chinese form and the valid end date below as 2016-3-5,
        // so both spellings have to be accepted. The message for abc names the end date, which
        // shows that the start had passed.
        setText(w, QStringLiteral("编辑框_起始日期"), QStringLiteral("2016年3月5日"));
        setText(w, QStringLiteral("编辑框_终止日期"), QStringLiteral("abc"));
        click(w, QStringLiteral("按钮_时段查询"));
        QCOMPARE(prompts.messages.last(), QStringLiteral("终止日期不是有效的日期，请重新录入！"));
        setText(w, QStringLiteral("编辑框_终止日期"), QStringLiteral("2016-3-5"));
        click(w, QStringLiteral("按钮_时段查询"));
        QCOMPARE(w.queryMode(), 2);
        // Row 1 is A2, since the identity choice still applies; A1 would have an empty 事假次数.
        QCOMPARE(w.grid().text(1, 9), QStringLiteral("1"));  // 事假次数
        QCOMPARE(w.grid().text(1, 11), QString());           // 公假 on the 31st is outside
    }

    // A resize runs the query again once, after the resizing pauses.
    void resizeReruns() {
        SummaryWindow w(attendanceSummary(), c());
        w.show();
        // Waits until the window is really on screen, so that the resizes below act on a shown
        // window.
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // One title row and three members; this summary has no totals row.
        QCOMPARE(w.grid().rowCount(), 4);
        // A9 is added behind the window's back, so a fourth member in the grid can come only from
        // running the query again.
        QVERIFY(seedMember(c(), QStringLiteral("A9"), QStringLiteral("新人")).ok);
        QVERIFY(seedRecord(c(), QStringLiteral("考勤记录表"), QStringLiteral("KQ20160099"), QStringLiteral("A9"),
                           {{QStringLiteral("考勤类型"), QStringLiteral("迟到")}, {QStringLiteral("次数"), 1}})
                    .ok);
        // Three resizes in a row, to 1300, 1320 and 1340. The check straight after them still sees
        // the old rows, because the rerun is put off and the event loop has not run in between.
        for (int width = 1300; width < 1360; width += 20) w.resize(width, 700);
        QCOMPARE(w.grid().rowCount(), 4);
        // QTRY_COMPARE keeps the event loop going until the delayed rerun has filled the grid or
        // the wait times out.
        QTRY_COMPARE(w.grid().rowCount(), 5);
        // The other slots expect three attendance rows, so A9 and his record are removed again.
        c().execute(QStringLiteral("DELETE FROM \"考勤记录表\" WHERE \"会员编号\" = 'A9'"));
        c().execute(QStringLiteral("DELETE FROM \"会员信息表\" WHERE \"会员编号\" = 'A9'"));
    }

    // A member another workstation moved to the recycle bin is left out of every summary, as the
    // hub leaves him out, until 恢复数据 brings him back.
    void recycleBinIsLeftOut_data() {
        // The rows hold addresses of what the summary functions return, so those objects have to
        // outlive this data function.
        QTest::addColumn<const SummaryKindSpec*>("spec");
        QTest::newRow("奖惩汇总") << &rewardSummary();
        QTest::newRow("违纪汇总") << &disciplineSummary();
        QTest::newRow("考勤汇总") << &attendanceSummary();
        QTest::newRow("帮扶汇总") << &assistanceSummary();
        QTest::newRow("慰问汇总") << &condolenceSummary();
    }
    void recycleBinIsLeftOut() {
        QFETCH(const SummaryKindSpec*, spec);
        SummaryWindow w(*spec, c());
        // A1 has records in all five kinds, so his absence later is due to the recycle bin alone.
        // A4 has them too and shows that the other members stay.
        QVERIFY(gridColumnTexts(w.grid(), 1).contains(QStringLiteral("A1")));
        // A second connection to the same folder plays the other workstation; the window keeps its
        // own and learns of the change when 按钮_清除查询 runs the query again.
        Connection other;
        QVERIFY(db.folder->open(other));
        QVERIFY(MemberTable(other).softDelete({QStringLiteral("A1")}));
        click(w, QStringLiteral("按钮_清除查询"));
        const QStringList without = gridColumnTexts(w.grid(), 1);
        QVERIFY2(!without.contains(QStringLiteral("A1")), qPrintable(without.join(QLatin1Char(','))));
        QVERIFY(without.contains(QStringLiteral("A4")));
        // Besides checking the way back, this restores A1 for the slots that follow on the shared
        // register.
        QVERIFY(MemberTable(other).undelete({QStringLiteral("A1")}));
        click(w, QStringLiteral("按钮_清除查询"));
        QVERIFY(gridColumnTexts(w.grid(), 1).contains(QStringLiteral("A1")));
    }

    // 帮扶次数 with its 合计 over the rows shown.
    void assistanceWindow() {
        SummaryWindow w(assistanceSummary(), c());
        QCOMPARE(w.windowTitle(), QStringLiteral("会员帮扶汇总管理"));
        // Row 0 is the titles, rows 1 and 2 are A1 and A4, and the total in row 3 is 2 + 1 = 3.
        // The keyword 王 leaves A4 alone, so the total moves up to row 2 and becomes 1.
        QCOMPARE(w.grid().text(3, 0), QStringLiteral("合计"));
        QCOMPARE(w.grid().text(3, 9), QStringLiteral("3"));
        setText(w, QStringLiteral("编辑框_关键词"), QStringLiteral("王"));
        click(w, QStringLiteral("按钮_关键词查询"));
        QCOMPARE(w.grid().text(2, 0), QStringLiteral("合计"));
        QCOMPARE(w.grid().text(2, 9), QStringLiteral("1"));
    }

    // 违纪次数 with its totals row; none when no row is shown.
    void disciplineWindow() {
        SummaryWindow w(disciplineSummary(), c());
        QCOMPARE(textOf(w, QStringLiteral("组合框_日期类别")), QStringLiteral("出生日期"));
        // The reference is used again after the search, so it relies on the window refilling the
        // same grid.
        const DataGrid& g = w.grid();
        // Titles, three members and the totals row. The label below still says 3, as the totals
        // row is not a record.
        QCOMPARE(g.rowCount(), 5);
        QCOMPARE(g.text(4, 0), QStringLiteral("合计"));
        QCOMPARE(g.text(4, 9), QStringLiteral("5"));
        QCOMPARE(textOf(w, QStringLiteral("透明标签1")), QStringLiteral("当前显示记录数：3"));
        setText(w, QStringLiteral("编辑框_关键词"), QStringLiteral("没有这个人"));
        click(w, QStringLiteral("按钮_关键词查询"));
        QVERIFY(!gridColumnTexts(g, 0).contains(QStringLiteral("合计")));
        // Joining the cells accepts both a grid without rows and one that keeps a blank row.
        QCOMPARE(gridColumnTexts(g, 1).join(QString()), QString());
        QCOMPARE(textOf(w, QStringLiteral("透明标签1")), QStringLiteral("当前显示记录数：0"));
    }

    // The condolence summary's window: its date kind, every visit counted, a one-day search.
    void condolenceWindow() {
        SummaryWindow w(condolenceSummary(), c());
        QCOMPARE(w.windowTitle(), QStringLiteral("慰问情况汇总管理"));
        QCOMPARE(textOf(w, QStringLiteral("组合框_日期类别")), QStringLiteral("慰问日期"));
        // Counts visits, not members: A1's two make it 5 for four people.
        QCOMPARE(textOf(w, QStringLiteral("透明标签1")), QStringLiteral("当前显示记录数：5"));
        setText(w, QStringLiteral("编辑框_起始日期"), QStringLiteral("2016-3-6"));
        setText(w, QStringLiteral("编辑框_终止日期"), QStringLiteral("2016-3-6"));
        click(w, QStringLiteral("按钮_时段查询"));
        QCOMPARE(textOf(w, QStringLiteral("透明标签1")), QStringLiteral("当前显示记录数：1"));
        QCOMPARE(gridColumnTexts(w.grid(), 1), QStringList{QStringLiteral("A6")});
        QCOMPARE(w.grid().text(0, 6), QStringLiteral("慰问日期"));
        QCOMPARE(gridColumnTexts(w.grid(), 6), QStringList{QStringLiteral("2016-03-06")});
    }

    // hzmxb: the title and one centred column per field of the statement, in its order, the
    // three long texts wider and wrapping; the PDF shows the titles in that order.
    void condolencePrint() {
        const BoundQuery query = QueryCondolenceSummary(c(), SummaryQueryInput{});
        Report report;
        QVERIFY2(report.load(QStringLiteral("hzmxb.grf")), qPrintable(report.errorText()));
        Recordset rows;
        // The day fields are passed as in the statement tests; the field check further down
        // expects 慰问日期 to be of kind Text.
        QVERIFY(RunSummaryStatement(c(), query, condolenceSummary().dayTextFields, rows));
        BuildCondolenceSummaryReport(report, rows);
        QCOMPARE(report.boxText(QStringLiteral("报表标题")), QStringLiteral("慰问汇总明细表"));
        const QStringList titles{"编号",     "姓名",     "性别",       "工作单位", "当前身份",
                                 "慰问日期", "慰问原因", "执行慰问人", "慰问礼品", "备注"};
        QStringList names, wide;
        for (const ReportColumn& col : report.columns()) {
            names << col.title;
            QCOMPARE(col.contentAlignment, Qt::AlignHCenter | Qt::AlignVCenter);
            QCOMPARE(col.titleAlignment, Qt::AlignHCenter | Qt::AlignVCenter);
            // Ties wrapping to width: a column wraps exactly when it is wider than 4, and the
            // widths allowed are 4 and 5.2.
            QCOMPARE(col.wrap, col.width > 4);
            if (col.width > 4) wide << col.name;
            QVERIFY(col.width == 4 || col.width == 5.2);
        }
        QCOMPARE(names, titles);
        QCOMPARE(wide, (QStringList{"慰问原因", "慰问礼品", "备注"}));
        QCOMPARE(report.field(QStringLiteral("编号"))->kind, FieldKind::Text);
        QCOMPARE(report.field(QStringLiteral("慰问日期"))->kind, FieldKind::Text);

        // The directory is deleted at the end of the slot, so the output folder is reset once the
        // PDF text has been read.
        QTemporaryDir pdfs;
        ReportOutput::setPdfFolder(pdfs.path());
        SummaryWindow w(condolenceSummary(), c());
        // Narrows the window to A3, so that 张三 missing from the PDF shows the print following the
        // last search instead of the full list.
        setText(w, QStringLiteral("编辑框_关键词"), QStringLiteral("钱"));
        click(w, QStringLiteral("按钮_关键词查询"));
        click(w, QStringLiteral("按钮_打印当前表单"));
        const QString text = pdfText(ReportOutput::lastPdf());
        ReportOutput::setPdfFolder({});
        QVERIFY2(text.contains(QStringLiteral("慰问汇总明细表")), qPrintable(text));
        // Each title is looked for after the end of the one before, so a title printed too early
        // counts as missing. With 编号 found at position 10, for example, the search for 姓名 starts
        // at 12.
        qsizetype at = 0;
        for (const QString& t : titles) {
            const qsizetype found = text.indexOf(t, at);
            QVERIFY2(found >= 0, qPrintable(t + QStringLiteral(" missing or out of order in ") + text));
            at = found + t.size();
        }
        QVERIFY(text.contains(QStringLiteral("钱七")));
        QVERIFY(text.contains(QStringLiteral("在职会员")));  // 当前身份 by name, not S01
        QVERIFY(!text.contains(QStringLiteral("S01")));
        QVERIFY(text.contains(QStringLiteral("2016-03-05")));
        QVERIFY(!text.contains(QStringLiteral("张三")));
    }

    // The prints show the statement last run: kqhzb with its title, the discipline list report.
    void prints() {
        QTemporaryDir pdfs;
        ReportOutput::setPdfFolder(pdfs.path());
        {
            SummaryWindow w(attendanceSummary(), c());
            setText(w, QStringLiteral("编辑框_关键词"), QStringLiteral("张"));
            // Only A1 matches, so 王_五 in the PDF would mean that the print had gone back to the
            // unfiltered statement.
            click(w, QStringLiteral("按钮_关键词查询"));
            click(w, QStringLiteral("按钮_打印当前表单"));
            const QString text = pdfText(ReportOutput::lastPdf());
            QVERIFY2(text.contains(QStringLiteral("考勤汇总明细表")), qPrintable(text));
            QVERIFY(text.contains(QStringLiteral("张三")));
            QVERIFY(text.contains(QStringLiteral("迟到次数")));
            QVERIFY(!text.contains(QStringLiteral("王_五")));
        }
        {
            // The list carries the summary's title and, with no issuing unit for receipts set,
            // the unit name of the settings.
            ApplicationContext& ctx = appContext();
            // These settings belong to the whole process, so they are saved here and put back
            // right after the print. That has to come before the checks, because a failing QVERIFY
            // leaves the function at once.
            const QString issuer = ctx.receiptIssuer, unit = ctx.unitName;
            ctx.receiptIssuer.clear();
            ctx.unitName = QStringLiteral("第一机械厂工会");
            SummaryWindow w(disciplineSummary(), c());
            // The period is on the birth date here and A4 was born on that day, so the PDF must
            // name 王_五 and not 张三.
            setText(w, QStringLiteral("编辑框_起始日期"), QStringLiteral("1990-1-1"));
            setText(w, QStringLiteral("编辑框_终止日期"), QStringLiteral("1990-1-1"));
            click(w, QStringLiteral("按钮_时段查询"));
            click(w, QStringLiteral("按钮_打印当前表单"));
            ctx.receiptIssuer = issuer;
            ctx.unitName = unit;
            const QString text = pdfText(ReportOutput::lastPdf());
            // The list is titled 会员违纪汇总; the 汇总管理 wording, which window titles use, must not get
            // into print.
            QVERIFY2(text.contains(QStringLiteral("会员违纪汇总")) && !text.contains(QStringLiteral("汇总管理")),
                     qPrintable(text));
            QVERIFY2(text.contains(QStringLiteral("第一机械厂工会")), qPrintable(text));
            QVERIFY2(text.contains(QStringLiteral("违纪次数")), qPrintable(text));
            QVERIFY(text.contains(QStringLiteral("王_五")));
            QVERIFY(!text.contains(QStringLiteral("张三")));
        }
        ReportOutput::setPdfFolder({});
    }
};

// Supplies main() with the application object that the widgets need. The moc file is included
// below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(RecordSummaryTest)
#include "tst_db_recordsummary.moc"
