/*
 * Supplies the choices, age bands, axis limit and SQL behind the member statistics. The request's
 * grouping and condition field are matched against fixed lists before they become column names,
 * while dates, labels and search texts travel as bound parameters. The parameters are positional,
 * so they are appended in the order in which their markers stand in the finished statement.
 */
#include "statistics/MemberStatistics.h"

#include <QDateTime>

#include "members/RecycleBin.h"
#include "platform/ChartAxis.h"
#include "platform/SqlDialect.h"
#include "services/TextFormat.h"

namespace lumetra {

namespace {

const QString kAgeBand = QStringLiteral("年龄段");
const QString kMemberTable = QStringLiteral("会员信息表");

QStringList names(std::initializer_list<const char*> list) {
    QStringList out;
    for (const char* n : list) out << QString::fromUtf8(n);
    return out;
}

}  // namespace

const QStringList& statisticsGroupings() {
    static const QStringList list = names({"民族", "性别", "最后学历", "最后学位", "教育类别", "技术职称", "会员类别",
                                           "经济状况", "毕业专业", "政治面貌", "籍贯", "健康状况", "年龄段"});
    return list;
}

const QStringList& statisticsConditionFields() {
    static const QStringList list =
        names({"现居住地", "出生地", "政治面貌", "教育类别", "工作单位", "工作部门", "技术职称", "行政职务", "党内职务",
               "工会职务", "来源工会", "转到工会", "当前身份", "亡故原因", "经济状况", "致困原因", "档案所在"});
    return list;
}

// Maps the one field whose label differs from its column; other names pass through unchanged.
QString statisticsConditionColumn(const QString& field) {
    if (field == QStringLiteral("转到工会")) return QStringLiteral("去向工会");
    return field;
}

// Lower bounds belong to the higher band, except at the top: 39 gives 30-40岁, 40 gives 40-50岁, 60
// still gives 50-60岁 and 61 gives 60岁以上.
QString ageBand(int yearDifference) {
    if (yearDifference < 0) return QStringLiteral("无出生日期");
    if (yearDifference < 30) return QStringLiteral("30 岁以下");
    if (yearDifference < 40) return QStringLiteral("30-40岁");
    if (yearDifference < 50) return QStringLiteral("40-50岁");
    if (yearDifference <= 60) return QStringLiteral("50-60岁");
    return QStringLiteral("60岁以上");
}

// Works in hundredths to stay in whole numbers: a count of 37 passes 4070 as the value to cover
// and 3700 as the count. The floor of 5 also applies when there are no members.
qint64 memberAxisMaximum(qint64 largestCount) {
    // 1.1 × the count in hundredths is the count × 110.
    const qint64 axis =
        coveringAxisMaximum(largestCount * 110, wholePartDigits(largestCount * 100), largestCount * 100);
    return qMax<qint64>(axis, 5);
}

BoundQuery buildAttributeStatisticsQuery(const AttributeStatisticsRequest& request, const SqlDialect& dialect) {
    BoundQuery q;
    // The names below are written into the SQL text, where they cannot be bound, so one outside
    // the lists ends in an empty query. Callers must test for that before running it.
    if (!statisticsGroupings().contains(request.grouping)) return q;
    if (request.keywordOn && !statisticsConditionFields().contains(request.conditionField)) return q;

    QString group;
    if (request.grouping == kAgeBand) {
        // The band of the calendar-year difference; no date, the empty date (1899 or earlier) or
        // a year after today's has none.
        const QString birth = SqlDialect::quote(QStringLiteral("出生日期"));
        const QString years = dialect.yearsBetween(birth, QStringLiteral("?"));
        // The limits here repeat those of ageBand and must be changed together with them.
        group = QStringLiteral(
                    "CASE WHEN %1 IS NULL OR %1 < ? OR %2 < 0 THEN ? WHEN %2 < 30 THEN ? WHEN %2 < 40 THEN ? "
                    "WHEN %2 < 50 THEN ? WHEN %2 <= 60 THEN ? ELSE ? END")
                    .arg(birth, years);
        const QDateTime firstRealDate(QDate(1900, 1, 1), QTime(0, 0));
        const QString today = request.today.toString(QStringLiteral("yyyy-MM-dd 00:00:00"));
        // The year expression occurs five times, so today is bound five times, each time before
        // the label of its branch. The labels come from ageBand with a sample difference for each
        // band, such as 30 for 30-40岁 and 61 for the ELSE branch.
        q.params << firstRealDate << today << ageBand(-1) << today << ageBand(0) << today << ageBand(30) << today
                 << ageBand(40) << today << ageBand(50) << ageBand(61);
    } else {
        group = SqlDialect::quote(request.grouping);
    }

    // Members in the recycle bin are left out.
    const BoundQuery listed = notInRecycleBinCondition(SqlDialect::quote(QStringLiteral("删除状态")));
    QStringList where{SqlDialect::quote(QStringLiteral("会员ID")) + QStringLiteral(" > 0"), listed.sql};
    q.params << listed.params;
    const QString like = QLatin1Char(' ') + dialect.likeOperator() + QStringLiteral(" ?");
    // The organisation path is escaped, unlike the keyword, so a % or _ in it matches only itself.
    if (request.organisationFilter != QStringLiteral("所有机构")) {
        where << SqlDialect::quote(QStringLiteral("所属工会")) + like + dialect.likeEscapeClause();
        q.params << QStringLiteral("%") + EscapeLikeKeyword(request.organisationFilter) + QStringLiteral("%");
    }
    if (request.keywordOn) {
        // The keyword goes in as typed: its "%" and "_" are wildcards.
        where << SqlDialect::quote(statisticsConditionColumn(request.conditionField)) + like;
        q.params << QStringLiteral("%") + request.keyword + QStringLiteral("%");
    }
    // Grouped by position: the band's expression holds parameters.
    const QString name = SqlDialect::quote(request.grouping);
    // The markers run from the group expression through the recycle bin, organisation and keyword
    // conditions, the order in which the parameters were added. A new condition must add its text
    // and its parameters at the same point.
    q.sql = QStringLiteral("SELECT %1 AS %2, COUNT(*) AS %3 FROM %4 WHERE %5 GROUP BY 1")
                .arg(group, name, SqlDialect::quote(QStringLiteral("人数")), SqlDialect::quote(kMemberTable),
                     where.join(QStringLiteral(" AND ")));
    return q;
}

}  // namespace lumetra
