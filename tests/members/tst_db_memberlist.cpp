/*
 * Checks the member list query against a real database: which members a filter lists, in what
 * order, with which fields and with what age. initTestCase() inserts the seeds once, and the test
 * functions after it only read them. The small builders each start from allMembers() and change
 * one aspect of the filter. run() turns such a filter into SQL and executes it, and column() reads
 * the result in row order. The expected lists are worked out by hand from seeds(), so changing a
 * seed means checking them again.
 */
#include <QtTest>

#include "members/MemberListQuery.h"
#include "members/MemberTable.h"
#include "platform/Recordset.h"
#include "services/TextFormat.h"
#include "support/TestSupport.h"

using namespace lumetra;
using namespace lumetra::test;

// Lets QTest::addColumn and QFETCH carry the filter as a table value. The macro has to stand
// outside any namespace.
Q_DECLARE_METATYPE(lumetra::MemberListFilter)

namespace {

// The scope of the operator of 总工会机关工会: the node and its one child.
const QStringList kBranch{QStringLiteral("总工会机关工会"), QStringLiteral("总工会机关工会一分会")};
// A fixed day keeps the expected ages stable, whatever day the tests run.
const QDate kToday(2024, 6, 1);

QDateTime at(int y, int m, int d, int h = 0, int min = 0, int s = 0) {
    return QDateTime(QDate(y, m, d), QTime(h, min, s));
}

// Path, deletion mark and birth date are QVariant so that a row can hold NULL, which the tests
// tell apart from an empty string or date.
struct Seed {
    const char* number;
    const char* name;
    QVariant path;
    const char* state;
    QVariant deleted;
    const char* identity;
    const char* categories;
    QVariant birth;
    QDateTime joined;
    const char* unit;
};

// M04's path holds the branch further on; M07 is in the recycle bin; M08's 删除状态 is NULL.
const QList<Seed>& seeds() {
    // Work units come in near-miss pairs. If % were a wildcard, 100% would find M02's 1000达标 as
    // well as M01; in the same way _ would let 李_明 find M04, and a lost backslash would confuse
    // M05 with M06. Joining times sit on the edges of March 2010: M04 is one second before it, M02
    // in its last second, M03 at the first moment after it.
    static const QList<Seed> list = {
        {"M01", "张三", QStringLiteral("总工会机关工会"), "在册", QStringLiteral(""), "S01", "女职工", at(1980, 5, 12),
         at(2010, 3, 1, 8), "100%达标"},
        {"M02", "李四", QStringLiteral("总工会机关工会一分会"), "在册", QStringLiteral(""), "S03", "青年女职工",
         at(1899, 12, 30), at(2010, 3, 31, 23, 59, 59), "1000达标"},
        {"M03", "王五", QStringLiteral("总工会教育工会"), "在册", QStringLiteral(""), "S01", "女职工\\劳模",
         at(1975, 1, 1), at(2010, 4, 1), "李_明"},
        {"M04", "赵六", QStringLiteral("区总工会机关工会"), "在册", QStringLiteral(""), "S02", "劳模", QVariant(),
         at(2010, 2, 28, 23, 59, 59), "李小明"},
        {"M05", "孙七", QStringLiteral("总工会机关工会"), "转出", QStringLiteral(""), "S09", "", at(1990, 1, 1),
         at(2011, 1, 1), "C:\\档案"},
        {"M06", "周八", QStringLiteral("总工会机关工会"), "亡故", QStringLiteral(""), "S08", "", at(1950, 6, 30),
         at(2009, 1, 1), "C:档案"},
        {"M07", "吴九", QStringLiteral("总工会机关工会"), "在册", QStringLiteral("已删除"), "S01", "女职工",
         at(1985, 1, 1), at(2010, 3, 15), "O'Brien \"王\""},
        {"M08", "郑十", QStringLiteral("总工会机关工会"), "在册", QVariant(), "S01", "青年女职工\\女职工",
         at(1970, 12, 31), at(2010, 3, 10), "O'Brien \"王\""},
        {"M09", "钱一", QVariant(), "在册", QStringLiteral(""), "S01", "劳模", at(2000, 2, 29), at(2012, 5, 5), "Abc"},
        {"M10", "冯二", QStringLiteral("Abc分会"), "在册", QStringLiteral(""), "S07", "", QVariant(), at(2015, 1, 1),
         ""},
    };
    return list;
}

// Everybody the admin sees with state "全部", sorted by number.
MemberListFilter allMembers() {
    // No sort column is set here, yet the expected lists are in number order, so these tests also
    // rely on the number being the default order.
    MemberListFilter f;
    f.columns = QStringList{QStringLiteral("会员编号"), QStringLiteral("姓名")};
    f.scope.all = true;
    f.organisationFilter = QStringLiteral("所有机构");
    f.state = QStringLiteral("全部");
    f.sortDirection = QStringLiteral("ASC");
    return f;
}

// A branch operator who sees exactly these paths.
MemberListFilter branchOperator(const QStringList& paths) {
    MemberListFilter f = allMembers();
    f.scope = MemberScope{false, paths};
    return f;
}

// The caption is read as an identity name or as a member category, depending on byIdentity.
MemberListFilter tab(const QString& caption, bool byIdentity) {
    MemberListFilter f = allMembers();
    f.tabIndex = 3;
    f.tabCaption = caption;
    f.byIdentity = byIdentity;
    return f;
}

MemberListFilter state(const QString& text) {
    MemberListFilter f = allMembers();
    f.state = text;
    return f;
}

// The hub hands over keywords escaped, as its searches store them.
MemberListFilter keyword(const QString& field, bool contains, const QString& typed) {
    // Equals conditions are escaped too, so their rows pass only if the query compares with the
    // text as it was typed.
    MemberListFilter f = allMembers();
    f.keywords << KeywordCondition{field, contains, EscapeLikeKeyword(typed)};
    return f;
}

// The bounds are handed on unchanged, which lets rows pass odd times of day or an invalid end.
MemberListFilter period(const QString& column, const QDateTime& start, const QDateTime& end) {
    MemberListFilter f = allMembers();
    f.usePeriod = true;
    f.periodColumn = column;
    f.periodStart = start;
    f.periodEnd = end;
    return f;
}

// Takes the filter by value, so one base filter can serve several rows.
MemberListFilter sorted(MemberListFilter f, const QString& column, const QString& direction) {
    f.sortColumn = column;
    f.sortDirection = direction;
    return f;
}

// Skipping empty parts makes an empty text an empty list instead of a list with one empty entry.
QStringList numbers(const char* list) {
    return QString::fromUtf8(list).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

}  // namespace

// QtTest pairs each slot with the _data slot of the same name, so members_data() supplies the rows
// for members(). The database lives as long as the test object and is shared by all of them.
class MemberListTest : public QObject {
    Q_OBJECT
    DatabaseFixture db;

    // A failed query is logged with its SQL. members(), fields() and identityShownByName() then
    // check isOpen(), so that a failure is not mistaken for an empty list.
    Recordset run(const MemberListFilter& f) {
        const BoundQuery q = buildMemberListQuery(f, db.connection->dialect(), kToday);
        Recordset rs;
        if (!db.connection->query(rs, q.sql, q.params, QStringLiteral("会员信息表")))
            qWarning("%s\n%s", qPrintable(db.connection->lastError()), qPrintable(q.sql));
        return rs;
    }
    // Moves the cursor of the recordset it is given, but starts from the first row, so it can be
    // called again for another column.
    static QStringList column(Recordset& rs, const QString& name) {
        QStringList out;
        for (rs.moveFirst(); !rs.eof(); rs.moveNext()) out << rs.text(name);
        return out;
    }

private slots:
    // If a check fails in here, QtTest runs none of the test functions.
    void initTestCase() {
        QString error;
        QVERIFY2(db.setUp(&error), qPrintable(error));
        MemberTable table(*db.connection);
        for (const Seed& s : seeds()) {
            QHash<QString, QVariant> v{
                {QStringLiteral("会员编号"), QString::fromUtf8(s.number)},
                {QStringLiteral("姓名"), QString::fromUtf8(s.name)},
                {QStringLiteral("所属工会"), s.path},
                {QStringLiteral("在册状态"), QString::fromUtf8(s.state)},
                {QStringLiteral("删除状态"), s.deleted},
                {QStringLiteral("当前身份"), QString::fromUtf8(s.identity)},
                {QStringLiteral("会员类别"), QString::fromUtf8(s.categories)},
                {QStringLiteral("出生日期"), s.birth},
                {QStringLiteral("入会时间"), s.joined},
                {QStringLiteral("工作单位"), QString::fromUtf8(s.unit)},
                {QStringLiteral("管理人"), QStringLiteral("admin")},
            };
            QVERIFY2(table.insert(v, &error), qPrintable(error));
        }
    }

    void members_data() {
        QTest::addColumn<MemberListFilter>("filter");
        QTest::addColumn<QStringList>("expected");

        // M07 is missing because it is marked deleted, while M08 shows that a NULL mark counts as
        // live. M09 has no path at all and is still listed for an operator who sees everything.
        QTest::newRow("admin: every live member") << allMembers() << numbers("M01 M02 M03 M04 M05 M06 M08 M09 M10");
        // M04's path 区总工会机关工会 contains the branch path but is not equal to it. M09's NULL path
        // matches no scope.
        QTest::newRow("branch operator: the paths of the scope, not a path holding one further on")
            << branchOperator(kBranch) << numbers("M01 M02 M05 M06 M08");
        QTest::newRow("operator of the sub-branch")
            << branchOperator({QStringLiteral("总工会机关工会一分会")}) << numbers("M02");
        QTest::newRow("a path is whole, never a prefix")
            << branchOperator({QStringLiteral("总工会机关")}) << QStringList();
        QTest::newRow("paths compare case-sensitively") << branchOperator({QStringLiteral("abc分会")}) << QStringList();
        QTest::newRow("ASCII path as stored") << branchOperator({QStringLiteral("Abc分会")}) << numbers("M10");
        QTest::newRow("an empty scope sees nobody") << branchOperator({}) << QStringList();
        QTest::newRow("LIKE characters are plain text in a path")
            << branchOperator({QStringLiteral("总工会%")}) << QStringList();
        // Unlike the scope, this filter matches anywhere in the path, so M04 is found here.
        MemberListFilter org = allMembers();
        org.organisationFilter = kBranch.first();
        QTest::newRow("organisation path anywhere") << org << numbers("M01 M02 M04 M05 M06 M08");
        MemberListFilter orgCase = allMembers();
        orgCase.organisationFilter = QStringLiteral("aBC");
        QTest::newRow("organisation path ignores ASCII case") << orgCase << numbers("M10");
        MemberListFilter orgLike = allMembers();
        orgLike.organisationFilter = QStringLiteral("总工会_关");
        QTest::newRow("LIKE characters in an organisation path are plain text") << orgLike << QStringList();
        // Both conditions must hold: the scope leaves five members, and only M02's path contains
        // 一分会.
        MemberListFilter orgAndScope = branchOperator(kBranch);
        orgAndScope.organisationFilter = QStringLiteral("一分会");
        QTest::newRow("organisation filter inside the scope") << orgAndScope << numbers("M02");

        QTest::newRow("identity tab") << tab(QStringLiteral("在职会员"), true) << numbers("M01 M03 M08 M09");
        QTest::newRow("identity tab of the deceased") << tab(QStringLiteral("亡故会员"), true) << numbers("M06");
        // M01 has the category alone, M03 first and M08 last in its list. M02's 青年女职工 only
        // contains the word and must stay out.
        QTest::newRow("category: whole name, first, last or alone")
            << tab(QStringLiteral("女职工"), false) << numbers("M01 M03 M08");
        QTest::newRow("category that holds another's name")
            << tab(QStringLiteral("青年女职工"), false) << numbers("M02 M08");
        QTest::newRow("category behind a separator") << tab(QStringLiteral("劳模"), false) << numbers("M03 M04 M09");
        QTest::newRow("part of a category is no category") << tab(QStringLiteral("职工"), false) << QStringList();
        // An unknown identity name must list nobody. Dropping the condition would list all nine
        // live members.
        QTest::newRow("category caption is not an identity name")
            << tab(QStringLiteral("女职工"), true) << QStringList();

        QTest::newRow("state 在册") << state(QStringLiteral("在册")) << numbers("M01 M02 M03 M04 M08 M09 M10");
        QTest::newRow("state 转出") << state(QStringLiteral("转出")) << numbers("M05");
        QTest::newRow("state 亡故") << state(QStringLiteral("亡故")) << numbers("M06");

        const QString unit = QStringLiteral("工作单位");
        QTest::newRow("contains %") << keyword(unit, true, QStringLiteral("100%")) << numbers("M01");
        QTest::newRow("contains _") << keyword(unit, true, QStringLiteral("李_明")) << numbers("M03");
        QTest::newRow("contains backslash") << keyword(unit, true, QStringLiteral("C:\\档案")) << numbers("M05");
        QTest::newRow("contains quotes") << keyword(unit, true, QStringLiteral("O'Brien \"王\"")) << numbers("M08");
        QTest::newRow("contains ignores ASCII case") << keyword(unit, true, QStringLiteral("aBC")) << numbers("M09");
        QTest::newRow("equals the keyword as typed, %")
            << keyword(unit, false, QStringLiteral("100%达标")) << numbers("M01");
        // 100% is only the start of M01's 100%达标, so equality finds nothing where the contains row
        // above finds M01.
        QTest::newRow("equals is not contains") << keyword(unit, false, QStringLiteral("100%")) << QStringList();
        QTest::newRow("equals with backslash") << keyword(unit, false, QStringLiteral("C:\\档案")) << numbers("M05");
        QTest::newRow("equals with _") << keyword(unit, false, QStringLiteral("李_明")) << numbers("M03");
        MemberListFilter two = keyword(QStringLiteral("姓名"), true, QStringLiteral("张"));
        // This keyword is added without escaping, as it holds no LIKE character. 100 alone fits
        // M01 and M02, and the name condition leaves M01.
        two.keywords << KeywordCondition{unit, true, QStringLiteral("100")};
        QTest::newRow("two keywords, both hold") << two << numbers("M01");
        // The condition may not simply be skipped for such a column, or the list would show
        // everybody.
        QTest::newRow("keyword on a column no combo offers finds nobody")
            << keyword(QStringLiteral("删除状态"), false, QStringLiteral("已删除")) << QStringList();
        QTest::newRow("NUL characters of a keyword are dropped")
            << keyword(unit, true, QStringLiteral("李") + QChar(0) + QStringLiteral("_明")) << numbers("M03");
        QTest::newRow("NUL in an equals keyword")
            << keyword(unit, false, QStringLiteral("Abc") + QChar(0)) << numbers("M09");

        const QString joined = QStringLiteral("入会时间");
        // M01 joined at 08:00 on the first day and M02 at 23:59:59 on the last, so both ends
        // count. M07 joined in the period too but is deleted.
        QTest::newRow("period: first day 00:00:00 to last day 23:59:59")
            << period(joined, at(2010, 3, 1), at(2010, 3, 31, 23, 59, 59)) << numbers("M01 M02 M08");
        // Taken literally, a start at 12:00 would lose M01 and an end at 00:00 on the 31st would
        // lose M02.
        QTest::newRow("period: times of day handed over are ignored")
            << period(joined, at(2010, 3, 1, 12), at(2010, 3, 31)) << numbers("M01 M02 M08");
        // An invalid end must not turn into an open period, which would list the later members
        // too.
        QTest::newRow("period: unreadable end lists nobody")
            << period(joined, at(2010, 3, 1), QDateTime()) << QStringList();
        MemberListFilter periodKeyword = period(joined, at(2010, 3, 1), at(2010, 3, 31));
        periodKeyword.keywords << KeywordCondition{QStringLiteral("姓名"), true, QStringLiteral("李")};
        QTest::newRow("period and keyword") << periodKeyword << numbers("M02");

        // The four members of this tab have different birth dates: M08 1970, M03 1975, M01 1980,
        // M09 2000. The date alone therefore settles the order, and it differs from the number
        // order.
        const MemberListFilter identity = tab(QStringLiteral("在职会员"), true);
        QTest::newRow("sort by birth date ascending")
            << sorted(identity, QStringLiteral("出生日期"), QStringLiteral("ASC")) << numbers("M08 M03 M01 M09");
        QTest::newRow("sort by birth date descending")
            << sorted(identity, QStringLiteral("出生日期"), QStringLiteral("DESC")) << numbers("M09 M01 M03 M08");
        QTest::newRow("sort by number descending")
            << sorted(identity, QStringLiteral("会员编号"), QStringLiteral("DESC")) << numbers("M09 M08 M03 M01");
        QTest::newRow("empty direction is ascending")
            << sorted(identity, QStringLiteral("出生日期"), QString()) << numbers("M08 M03 M01 M09");
        // The quote in this name would end a quoted identifier and let the rest run as SQL. The
        // name must match no known column, leaving the order by number.
        QTest::newRow("unknown sort column falls back to the number")
            << sorted(identity, QStringLiteral("出生日期\" DESC; --"), QStringLiteral("ASC"))
            << numbers("M01 M03 M08 M09");

        // The scope leaves M01, M02, M05, M06 and M08, the category keeps M01 and M08, and both
        // are 在册. M03 has the category but lies outside the scope. Tab index 1 is used here, where
        // tab() uses 3.
        MemberListFilter all = branchOperator(kBranch);
        all.tabIndex = 1;
        all.tabCaption = QStringLiteral("女职工");
        all.byIdentity = false;
        all.state = QStringLiteral("在册");
        QTest::newRow("scope, category tab and state together") << all << numbers("M01 M08");
    }
    // The comparison covers the order of the rows as well as their content.
    void members() {
        QFETCH(MemberListFilter, filter);
        QFETCH(QStringList, expected);
        Recordset rs = run(filter);
        QVERIFY(rs.isOpen());
        QCOMPARE(column(rs, QStringLiteral("会员编号")), expected);
    }

    // The row counts repeat results from members_data(): nine live members for everybody, five for
    // the branch scope. They show that choosing columns does not change who is listed.
    void fields_data() {
        QTest::addColumn<QStringList>("columns");
        QTest::addColumn<bool>("seesAll");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<int>("rows");
        QTest::newRow("manager column last for admin") << QStringList{"会员编号", "姓名", "年龄"} << true
                                                       << QStringList{"会员编号", "姓名", "年龄", "管理人"} << 9;
        QTest::newRow("no manager column for a branch operator")
            << QStringList{"会员编号", "姓名", "年龄"} << false << QStringList{"会员编号", "姓名", "年龄"} << 5;
        QTest::newRow("manager in the list moves last once")
            << QStringList{"会员编号", "管理人", "姓名"} << true << QStringList{"会员编号", "姓名", "管理人"} << 9;
        QTest::newRow("manager named by the setting stays hidden from a branch operator")
            << QStringList{"会员编号", "管理人", "姓名"} << false << QStringList{"会员编号", "姓名"} << 5;
        // Names that are not columns are left out one by one, and the usable ones keep their
        // place. The second name carries a quote and a FROM clause that must not reach the SQL.
        QTest::newRow("unsafe and unknown names dropped")
            << QStringList{"会员编号", "姓名\" FROM \"用户权限信息表\" --", "不存在", "性别"} << false
            << QStringList{"会员编号", "性别"} << 5;
        // The number moves to the front even when the setting lists it later.
        QTest::newRow("number first") << QStringList{"姓名", "会员编号"} << false << QStringList{"会员编号", "姓名"}
                                      << 5;
        QTest::newRow("nothing usable gives the default list")
            << QStringList{"不存在"} << false << defaultHubColumns() << 5;
    }
    void fields() {
        QFETCH(QStringList, columns);
        QFETCH(bool, seesAll);
        QFETCH(QStringList, expected);
        QFETCH(int, rows);
        // The branch paths stay in the filter even when seesAll is true, so the nine rows expected
        // there also prove that scope.all overrides the paths.
        MemberListFilter f = branchOperator(kBranch);
        f.scope.all = seesAll;
        f.columns = columns;
        Recordset rs = run(f);
        QVERIFY(rs.isOpen());
        QCOMPARE(rs.fieldNames(), expected);
        QCOMPARE(rs.recordCount(), rows);
    }

    // The list shows each member's identity by its name; the tab of an identity still finds its
    // members by the stored code.
    void identityShownByName() {
        MemberListFilter f = allMembers();
        f.columns = QStringList{QStringLiteral("会员编号"), QStringLiteral("当前身份")};
        Recordset rs = run(f);
        QVERIFY(rs.isOpen());
        // Both columns are read from the same recordset in the same order, so an index in one list
        // belongs to the same member in the other.
        const QStringList numbers = column(rs, QStringLiteral("会员编号"));
        const QStringList shown = column(rs, QStringLiteral("当前身份"));
        QCOMPARE(shown.size(), numbers.size());
        const QHash<QString, QString> expected{{"M01", "在职会员"},
                                               {"M02", "离退休会员"},
                                               {"M04", "在职非会员"},
                                               {"M05", "转出会员"},
                                               {"M06", "亡故会员"}};
        // A number missing from the list gives index -1, for which value() returns an empty
        // string, so the comparison fails instead of reading out of range.
        for (auto it = expected.cbegin(); it != expected.cend(); ++it)
            QCOMPARE(shown.value(numbers.indexOf(it.key())), it.value());
        // Only M04 has the code S02. Finding it by name here shows that replacing the code in the
        // output does not disturb the filter.
        f = tab(QStringLiteral("在职非会员"), true);
        f.columns = QStringList{QStringLiteral("会员编号"), QStringLiteral("当前身份")};
        rs = run(f);
        QCOMPARE(column(rs, QStringLiteral("当前身份")), QStringList{QStringLiteral("在职非会员")});
    }

    void age_data() {
        QTest::addColumn<QString>("number");
        QTest::addColumn<QVariant>("age");
        QTest::newRow("calendar years") << "M01" << QVariant(44);
        // Age is the difference of the calendar years, with no look at the birthday: 2024 - 1970
        // gives 54, although on 1 June the member is still 53.
        QTest::newRow("born on the last day of a year") << "M08" << QVariant(54);
        QTest::newRow("leap day") << "M09" << QVariant(24);
        // This date stands for "no date". Plain subtraction would give 2024 - 1899 = 125, so the
        // query has to return NULL instead.
        QTest::newRow("empty date 1899-12-30") << "M02" << QVariant();
        QTest::newRow("NULL birth date") << "M04" << QVariant();
    }
    void age() {
        QFETCH(QString, number);
        QFETCH(QVariant, age);
        MemberListFilter f = allMembers();
        f.columns = QStringList{QStringLiteral("会员编号"), QStringLiteral("年龄")};
        // An equals condition on the number narrows the list to one member, which the record count
        // confirms before the row is read.
        f.keywords << KeywordCondition{QStringLiteral("会员编号"), false, number};
        Recordset rs = run(f);
        QCOMPARE(rs.recordCount(), 1);
        rs.moveFirst();
        // NULL is compared first, so that an unknown age cannot pass as a number such as 0.
        QCOMPARE(rs.isNull(QStringLiteral("年龄")), age.isNull());
        if (!age.isNull()) QCOMPARE(rs.integer(QStringLiteral("年龄")), age.toLongLong());
    }
};

// Supplies main() for this test program. The moc include after it is needed because the Q_OBJECT
// class is defined in a source file, not in a header.
QTEST_MAIN(MemberListTest)
#include "tst_db_memberlist.moc"
