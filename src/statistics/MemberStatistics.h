#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

#include "core/MemberListFilter.h"

namespace lumetra {

class SqlDialect;

// The groupings the member statistics chart offers, "民族" first, "年龄段" last.
const QStringList& statisticsGroupings();
// The condition fields, "现居住地" first, as the operator reads them.
const QStringList& statisticsConditionFields();
// The column a condition field searches ("转到工会" is 去向工会).
QString statisticsConditionColumn(const QString& field);

// The age band of a calendar-year difference: "30 岁以下", "30-40岁", "40-50岁", "50-60岁" (60
// included) or "60岁以上"; "无出生日期" for a negative difference.
QString ageBand(int yearDifference);

// The chart's value axis for the largest count: 1.1 × the count, rounded to the count's leading
// place (a half upward), at least 5.
qint64 memberAxisMaximum(qint64 largestCount);

// One run of the statistics: counts of 会员信息表 grouped by `grouping` (a column of the list, or
// the age band), within the organisation path (contains; "所有机构": everywhere), and while
// `keywordOn` within the condition column containing the keyword as typed ("%" and "_" act as
// wildcards). Every 在册状态 counts; members in the recycle bin (删除状态 已删除) do not.
struct AttributeStatisticsRequest {
    QString grouping;
    QString organisationFilter;
    bool keywordOn = false;
    QString conditionField;
    QString keyword;
    QDate today;
};

// The query: the group's text (named after the grouping) and 人数; empty sql when the grouping or
// the condition field is none of the lists'.
BoundQuery buildAttributeStatisticsQuery(const AttributeStatisticsRequest& request, const SqlDialect& dialect);

}  // namespace lumetra
