/*
 * Checks two steps on the way to the member list: a comma-separated setting becomes a list of
 * known columns, and a filter becomes a statement with bound values. The filter rows start from
 * base() and change one part at a time. Each finished filter is built for both engines, then
 * searched for text that must not be in the SQL and for the value that must be among the
 * parameters.
 */
#include <QtTest>

#include "members/MemberListQuery.h"

using namespace lumetra;

Q_DECLARE_METATYPE(lumetra::MemberListFilter)

namespace {

// Starting filter with scope, organisation and state all set to the wide choice, so a bound value
// can be traced to the one part a row changes.
MemberListFilter base() {
    MemberListFilter f;
    f.columns = QStringList{QStringLiteral("会员编号"), QStringLiteral("姓名")};
    f.scope.all = true;
    f.organisationFilter = QStringLiteral("所有机构");
    f.state = QStringLiteral("全部");
    return f;
}

}  // namespace

class MemberColumnsTest : public QObject {
    Q_OBJECT

private slots:
    void columnsFromSetting_data() {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QStringList>("expected");
        const QStringList fallback = defaultHubColumns();
        QTest::newRow("missing or empty value") << "" << fallback;
        QTest::newRow("kept as stored") << "会员编号,姓名,年龄,所属工会"
                                        << QStringList{"会员编号", "姓名", "年龄", "所属工会"};
        QTest::newRow("number added first") << "姓名,性别" << QStringList{"会员编号", "姓名", "性别"};
        QTest::newRow("number moved first") << "姓名,会员编号,性别" << QStringList{"会员编号", "姓名", "性别"};
        QTest::newRow("unknown names dropped") << "会员编号,家庭住址,姓名" << QStringList{"会员编号", "姓名"};
        // The whole piece between two commas has to be a known name. This one only begins with 姓名,
        // so that column is dropped as well.
        QTest::newRow("statement text dropped")
            << "会员编号,姓名\" FROM \"用户权限信息表\" --,性别" << QStringList{"会员编号", "性别"};
        QTest::newRow("repeated name once") << "会员编号,姓名,姓名" << QStringList{"会员编号", "姓名"};
        QTest::newRow("blanks around names") << " 会员编号 , 姓名" << QStringList{"会员编号", "姓名"};
        // With no known name left the default list comes back, not a list of 会员编号 alone.
        QTest::newRow("nothing usable") << "家庭住址,学籍号" << fallback;
        QTest::newRow("only separators") << ",,," << fallback;
    }
    void columnsFromSetting() {
        QFETCH(QString, value);
        QFETCH(QStringList, expected);
        QCOMPARE(hubColumnsFromSetting(value), expected);
    }

    void defaultList() {
        // Joined into one string, the comparison holds the order as well as the names.
        QCOMPARE(defaultHubColumns().join(QLatin1Char(',')),
                 QStringLiteral(
                     "会员编号,姓名,性别,民族,籍贯,政治面貌,健康状况,最后学历,教育类别,参加工作时间,工会职务,行政职务,"
                     "党内职务,所属工会"));
    }

    // Every typed value reaches the statement as a bound value, never as text.
    void valuesAreBound_data() {
        QTest::addColumn<MemberListFilter>("filter");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QVariant>("bound");

        MemberListFilter org = base();
        org.organisationFilter = QStringLiteral("机关'工会");
        // The organisation is bound as a pattern with % at both ends. The quote stays single,
        // since a bound value needs no doubling.
        QTest::newRow("organisation path") << org << org.organisationFilter << QVariant(QStringLiteral("%机关'工会%"));
        MemberListFilter scope = base();
        scope.scope = MemberScope{false, {QStringLiteral("一分会' OR 1=1")}};
        QTest::newRow("scope path") << scope << scope.scope.paths.first() << QVariant(scope.scope.paths.first());
        MemberListFilter identity = base();
        identity.tabIndex = 2;
        identity.tabCaption = QStringLiteral("在职'会员");
        QTest::newRow("identity caption") << identity << identity.tabCaption << QVariant(identity.tabCaption);
        // The copy keeps tab 2. The bound text is %\\女\_职工\\% once C++ has read the literal: each
        // doubled backslash is one escaped separator, and \_ is a plain underscore, not a
        // wildcard.
        MemberListFilter category = identity;
        category.byIdentity = false;
        category.tabCaption = QStringLiteral("女_职工");
        QTest::newRow("category between separators")
            << category << category.tabCaption << QVariant(QStringLiteral("%\\\\女\\_职工\\\\%"));
        MemberListFilter state = base();
        state.state = QStringLiteral("在册' OR 1=1");
        QTest::newRow("state") << state << state.state << QVariant(state.state);
        MemberListFilter contains = base();
        // A contains search keeps the escape as typed, so \% stays \% between the added wildcards.
        contains.keywords << KeywordCondition{QStringLiteral("姓名"), true, QStringLiteral("O'Bri\\%")};
        QTest::newRow("contains keyword")
            << contains << QStringLiteral("O'Bri") << QVariant(QStringLiteral("%O'Bri\\%%"));
        MemberListFilter equals = base();
        // An equals search has no pattern, so the typed escapes are resolved: 50\%\\x is bound as
        // 50%\x.
        equals.keywords << KeywordCondition{QStringLiteral("姓名"), false, QStringLiteral("50\\%\\\\x")};
        QTest::newRow("equals keyword as typed")
            << equals << QStringLiteral("50") << QVariant(QStringLiteral("50%\\x"));
        MemberListFilter period = base();
        period.usePeriod = true;
        period.periodColumn = QStringLiteral("入会时间");
        period.periodStart = QDateTime(QDate(2021, 7, 9), QTime(10, 0));
        // The end is given at midnight but bound as 23:59:59, so that records from during 19 July
        // still count.
        period.periodEnd = QDateTime(QDate(2021, 7, 19), QTime(0, 0));
        QTest::newRow("period end at the last second")
            << period << QStringLiteral("2021") << QVariant(QDateTime(QDate(2021, 7, 19), QTime(23, 59, 59)));
    }
    void valuesAreBound() {
        QFETCH(MemberListFilter, filter);
        QFETCH(QString, typed);
        QFETCH(QVariant, bound);
        for (Engine e : {Engine::Embedded, Engine::Server}) {
            const BoundQuery q = buildMemberListQuery(filter, SqlDialect(e), QDate(2024, 6, 1));
            // This is a plain substring search, so the typed text must be something the statement
            // would not hold by itself.
            QVERIFY2(!q.sql.contains(typed), qPrintable(q.sql));
            QVERIFY2(q.params.contains(bound), qPrintable(q.sql));
            // Every question mark is counted, so one inside a name or literal would upset the
            // match with the parameters.
            QCOMPARE(q.sql.count(QLatin1Char('?')), q.params.size());
        }
    }
};

QTEST_MAIN(MemberColumnsTest)
#include "tst_membercolumns.moc"
