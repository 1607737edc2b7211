/*
 * Builds the one SQL statement behind each tab of the dues statistics, together with its bound
 * values. buildDuesStatisticsQuery checks the request and passes it to the tab's builder, which
 * gathers its WHERE parts in a Conditions and puts them into a statement text. Values travel as
 * placeholders, while column names are quoted into the text and therefore have to come from the
 * fixed lists below. The order of the values has to follow the order of the placeholders in the
 * finished text, select list and joins included.
 */
#include "dues/DuesStatisticsQuery.h"

#include <QDateTime>

#include "members/DuesPresetSet.h"
#include "platform/ChartAxis.h"
#include "platform/SqlDialect.h"
#include "services/TextFormat.h"

namespace lumetra {

namespace {

QStringList names(std::initializer_list<const char*> list) {
    QStringList out;
    for (const char* n : list) out << QString::fromUtf8(n);
    return out;
}

QString q(const QString& name) {
    return SqlDialect::quote(name);
}
QString q(const char* name) {
    return SqlDialect::quote(QString::fromUtf8(name));
}

// Collects the conditions and their values in statement order.
struct Conditions {
    const SqlDialect& dialect;
    QStringList where;
    // One value for each placeholder in `where`, in the same order. Code that adds to `where`
    // directly has to push its value at once, or the later values shift to the wrong placeholders.
    QVariantList params;

    void equals(const QString& column, const QVariant& value) {
        where << column + QStringLiteral(" = ?");
        params << value;
    }
    // The keyword is escaped before the wildcards go round it, and the escape clause belongs to
    // that escaping: 50% finds texts holding "50%", not every text holding "50".
    void contains(const QString& column, const QString& keyword) {
        where << column + QLatin1Char(' ') + dialect.likeOperator() + QStringLiteral(" ?") + dialect.likeEscapeClause();
        params << QStringLiteral("%") + EscapeLikeKeyword(keyword) + QStringLiteral("%");
    }
    // Both ends are included as whole days: 2016-03-05 to 2016-03-05 runs from 00:00:00 to
    // 23:59:59 of that day. A `from` after `to` matches nothing.
    void between(const QString& column, const QDate& from, const QDate& to) {
        where << column + QStringLiteral(" BETWEEN ? AND ?");
        params << QDateTime(from, QTime(0, 0, 0)) << QDateTime(to, QTime(23, 59, 59));
    }
    // `keyword` brings its own spaces. perMember passes " AND " to extend a WHERE that already
    // stands; without conditions nothing is added.
    QString clause(const char* keyword = " WHERE ") const {
        return where.isEmpty() ? QString() : QString::fromUtf8(keyword) + where.join(QStringLiteral(" AND "));
    }
};

bool usesKeyword(DuesQueryMode m) {
    return m == DuesQueryMode::Keyword || m == DuesQueryMode::KeywordAndPeriod;
}
bool usesPeriod(DuesQueryMode m) {
    return m == DuesQueryMode::Period || m == DuesQueryMode::KeywordAndPeriod;
}
// The comparison is exact and case-sensitive; any other name, even an empty one, is limited to its
// own members.
bool scoped(const DuesStatisticsRequest& r) {
    return r.operatorName != QStringLiteral("admin");
}

// The keyword conditions of the mode on columns of `prefix`.
void addKeywords(Conditions& c, const DuesStatisticsRequest& r, const QString& prefix) {
    if (!usesKeyword(r.mode)) return;
    c.contains(prefix + q(duesStatisticsField(r.tab, r.field1)), r.keyword1);
    // The window's request can still hold keywordCount 2 from a double search when a
    // keyword-and-period search follows; the mode test keeps the old second keyword out of it.
    if (r.mode == DuesQueryMode::Keyword && r.keywordCount == 2)
        c.contains(prefix + q(duesStatisticsField(r.tab, r.field2)), r.keyword2);
}

BoundQuery summary(const DuesStatisticsRequest& r, const SqlDialect& d) {
    Conditions c{d, {}, {}};
    if (scoped(r)) {
        c.where << QStringLiteral("%1 IN (SELECT %2 FROM %3 WHERE %4 = ?)")
                       .arg(q("人员编号"), q("会员编号"), q("会员信息表"), q("管理人"));
        c.params << r.operatorName;
    }
    // With 年度 as the angle the groups are the years themselves, so a year condition would leave a
    // single group.
    if (r.angle != QStringLiteral("年度")) c.equals(q("年度"), r.year);
    addKeywords(c, r, QString());
    if (usesPeriod(r.mode)) c.between(q(r.dateType), r.periodStart, r.periodEnd);
    const QString angle = q(r.angle);
    return {QStringLiteral("SELECT %1 AS %1, COUNT(%2) AS %3, %4 AS %5 FROM %6%7 GROUP BY %1 ORDER BY %8")
                .arg(angle, q("明细编号"), q("总笔数"), SqlDialect::amountSum(q("实缴金额")), q("缴费合计"),
                     q("收费明细表"), c.clause(), duesCalendarOrder(r.angle, angle)),
            c.params};
}

BoundQuery perMember(const DuesStatisticsRequest& r, const SqlDialect& d) {
    // The summed payments: the member's, of the year (unless by year), of the chosen angle value,
    // and in a period mode within the period.
    Conditions paid{d, {}, {}};
    // By 季度 both the year and a value such as 2016年第一季度 are bound; by 年度 the condition is itself
    // the year.
    if (r.angle != QStringLiteral("年度")) paid.equals(QStringLiteral("p.") + q("年度"), r.year);
    paid.equals(QStringLiteral("p.") + q(r.angle), r.condition);
    if (usesPeriod(r.mode)) paid.between(QStringLiteral("p.") + q(r.dateType), r.periodStart, r.periodEnd);

    // Starts with the payment values, because both forms of paidSum stand ahead of the WHERE on
    // the members. By 季度 the order is year, quarter, period if any, then 在册 and the operator.
    Conditions c{d, {}, paid.params};
    c.equals(QStringLiteral("m.") + q("在册状态"), QStringLiteral("在册"));
    if (scoped(r)) c.equals(QStringLiteral("m.") + q("管理人"), r.operatorName);
    addKeywords(c, r, QStringLiteral("m."));
    const QString sum = SqlDialect::amountSum(QStringLiteral("p.") + q("实缴金额"));
    // The server's planner sums every member's payments best in one grouped pass joined to the
    // members; the embedded engine is faster summing each member's own through the index.
    const QString paidSum =
        d.engine() == Engine::Server
            ? QStringLiteral(
                  "s.%1 AS %2 FROM %3 m LEFT JOIN (SELECT p.%4 AS %5, %6 AS %1 FROM %7 p%8 GROUP BY p.%4) s "
                  "ON s.%5 = m.%9")
                  .arg(QStringLiteral("t"), q("缴费总计"), q("会员信息表"), q("人员编号"), QStringLiteral("k"), sum,
                       q("收费明细表"), paid.clause(), q("会员编号"))
            : QStringLiteral("(SELECT %1 FROM %2 p WHERE p.%3 = m.%4%5) AS %6 FROM %7 m")
                  .arg(sum, q("收费明细表"), q("人员编号"), q("会员编号"), paid.clause(" AND "), q("缴费总计"),
                       q("会员信息表"));
    // Members without a matching payment stay in the list in both forms. paidSum also brings the
    // FROM and the alias m, so this text has none of its own.
    return {QStringLiteral("SELECT m.%1 AS %1, m.%2 AS %2, m.%3 AS %3, m.%4 AS %4, m.%5 AS %5, m.%6 AS %6, "
                           "m.%7 AS %8, %9%10 ORDER BY m.%1")
                .arg(q("会员编号"), q("姓名"), q("性别"), q("出生日期"), q("入会时间"), q("月固定收入"),
                     q("每月应缴会费"), q("月缴会费"), paidSum)
                .arg(c.clause()),
            c.params};
}

BoundQuery unpaid(const DuesStatisticsRequest& r, const SqlDialect& d) {
    // A payment of exactly the preset's range.
    const QString samePayment = QStringLiteral("FROM %1 h WHERE h.%2 = A.%3 AND h.%4 = B.%4 AND h.%5 = B.%5")
                                    .arg(q("收费登记表"), q("人员编号"), q("会员编号"), q("起始年月"), q("截止年月"));
    // The empty date (1899 or earlier) shows no date and no age.
    const QDateTime firstRealDate(QDate(1900, 1, 1), QTime(0, 0));
    const QString joined = QStringLiteral("A.") + q("入会时间");
    const QString realDate = QStringLiteral("%1 IS NOT NULL AND %1 >= ?").arg(joined);
    // Values of the select list, which comes before the WHERE: the date test stands in both CASE
    // expressions and takes firstRealDate twice, then yearsBetween takes today.
    Conditions c{d, {}, {firstRealDate, firstRealDate, r.today.toString(QStringLiteral("yyyy-MM-dd 00:00:00"))}};
    if (scoped(r)) c.equals(QStringLiteral("A.") + q("管理人"), r.operatorName);
    // The operator's own set of presets.
    c.where << duesPresetSetCondition(QStringLiteral("B"));
    // The set condition brings a placeholder of its own, so its value is pushed by hand. It
    // applies to admin too, who gets every member but the presets of his own set.
    c.params << r.operatorName;
    c.equals(QStringLiteral("B.") + q("起始年月"), r.rangeStart);
    c.equals(QStringLiteral("B.") + q("截止年月"), r.rangeEnd);
    c.where << QStringLiteral("NOT EXISTS (SELECT 1 ") + samePayment + QLatin1Char(')');
    // The three arg() calls fill %1 to %9, %10 to %18 and %19 to %21 in turn, each taking the
    // lowest markers left. A marker added in the middle shifts all later ones.
    return {QStringLiteral("SELECT A.%1 AS %1, A.%2 AS %2, A.%2 AS %2, CASE WHEN %3 THEN %4 END AS %5, "
                           "CASE WHEN %3 THEN %6 END AS %7, A.%8 AS %8, A.%9 AS %10, B.%11 AS %11, B.%12 AS %12, "
                           "B.%13 AS %13, B.%14 AS %14, (SELECT h.%15 %16%17) AS %18 "
                           "FROM %19 A JOIN %20 B ON B.%1 = A.%1%21 ORDER BY A.%1")
                .arg(q("会员编号"), q("姓名"), realDate, d.dateText(joined), q("入会时间"),
                     d.yearsBetween(joined, QStringLiteral("?")), q("会龄"), q("月固定收入"), q("每月应缴会费"))
                .arg(q("月缴标准"), q("起始年月"), q("截止年月"), q("缴费月数"), q("应缴会费"), q("合计金额"),
                     samePayment, d.limitClause(1), q("已缴会费"))
                .arg(q("会员信息表"), q("会费预交信息表"), c.clause()),
            c.params};
}

BoundQuery otherFees(const DuesStatisticsRequest& r, const SqlDialect& d) {
    Conditions c{d, {}, {}};
    // This and the keyword conditions test the left-joined member, so they drop fees whose member
    // is gone; without them such fees are listed with no name.
    if (scoped(r)) c.equals(QStringLiteral("m.") + q("管理人"), r.operatorName);
    addKeywords(c, r, QStringLiteral("m."));
    // The period goes by the fee's own payment time; the request's date type names a column of the
    // payments table.
    if (usesPeriod(r.mode)) c.between(QStringLiteral("f.") + q("缴费时间"), r.periodStart, r.periodEnd);
    return {QStringLiteral("SELECT f.%1 AS %1, f.%2 AS %3, m.%4 AS %4, f.%5 AS %5, f.%6 AS %6, f.%7 AS %7, "
                           "f.%8 AS %8, i.%9 AS %9, f.%10 AS %10, f.%11 AS %11, f.%12 AS %12 FROM %13 f "
                           "LEFT JOIN %14 m ON m.%3 = f.%2 LEFT JOIN %15 i ON i.%16 = f.%8%17 ORDER BY f.%5, f.%1")
                .arg(q("缴费编号"), q("缴费会员"), q("会员编号"), q("姓名"), q("缴费时间"), q("交款人"), q("收费员"),
                     q("缴费项目"), q("项目名称"))
                .arg(q("缴费周期数"), q("周期缴费标准"), q("缴费金额"), q("会员缴费记录表"), q("会员信息表"),
                     q("会员缴费项目表"), q("项目编号"), c.clause()),
            c.params};
}

}  // namespace

QString duesCalendarOrder(const QString& angle, const QString& column) {
    // In "2016年第三季度" characters 1 to 4 are the year and character 7 is the numeral, ranked 3 here;
    // ELSE takes the fourth quarter.
    if (angle == QStringLiteral("季度"))
        return QStringLiteral(
                   "substr(%1,1,4), CASE substr(%1,7,1) WHEN '一' THEN 1 WHEN '二' THEN 2 WHEN '三' THEN 3 ELSE 4 END")
            .arg(column);
    // "2016年9月" has 7 characters and "2016年10月" has 8, so within a year the length puts September
    // first before the text itself decides.
    if (angle == QStringLiteral("缴费年月")) return QStringLiteral("substr(%1,1,4), length(%1), %1").arg(column);
    return column;
}

qint64 duesAxisMaximum(qint64 largestCents) {
    const qint64 cents = qMax<qint64>(0, largestCents);
    return qMax<qint64>(5, coveringAxisMaximum(cents, wholePartDigits(cents), cents));
}

const QStringList& duesStatisticsAngles() {
    static const QStringList list = names({"年度", "半年", "季度", "缴费年月"});
    return list;
}

const QStringList& duesStatisticsFields(DuesStatisticsTab tab) {
    static const QStringList payments = names({"人员编号", "姓名", "收款人"});
    static const QStringList members = names({"会员编号", "姓名", "身份证号", "现居住地", "所属工会"});
    return tab == DuesStatisticsTab::Summary ? payments : members;
}

QString duesStatisticsField(DuesStatisticsTab tab, const QString& kept) {
    const QStringList& list = duesStatisticsFields(tab);
    return list.contains(kept) ? kept : list.first();
}

const QStringList& duesStatisticsDateTypes() {
    static const QStringList list = names({"发生时间"});
    return list;
}

BoundQuery buildDuesStatisticsQuery(const DuesStatisticsRequest& request, const SqlDialect& dialect) {
    // Both are used as column names, where a bound value cannot stand, so only listed names pass.
    // The test runs for every tab, even one whose statement uses neither.
    if (!duesStatisticsAngles().contains(request.angle) || !duesStatisticsDateTypes().contains(request.dateType))
        return {};
    if (usesPeriod(request.mode) && (!request.periodStart.isValid() || !request.periodEnd.isValid())) return {};
    switch (request.tab) {
        case DuesStatisticsTab::Summary:
            return summary(request, dialect);
        case DuesStatisticsTab::PerMember:
            return perMember(request, dialect);
        case DuesStatisticsTab::Unpaid:
            return unpaid(request, dialect);
        case DuesStatisticsTab::OtherFees:
            return otherFees(request, dialect);
    }
    return {};
}

}  // namespace lumetra
