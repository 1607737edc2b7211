#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

#include "core/MemberListFilter.h"

namespace lumetra {

class SqlDialect;

// The tabs of the dues statistics, in the tab strip's order.
enum class DuesStatisticsTab { Summary = 0, PerMember = 1, Unpaid = 2, OtherFees = 3 };
enum class DuesQueryMode { All, Keyword, Period, KeywordAndPeriod };

// "年度", "半年", "季度", "缴费年月": the columns of 收费明细表 the statistics group or select by.
const QStringList& duesStatisticsAngles();
// The keyword columns a tab offers (the summary searches 收费明细表, the others 会员信息表).
const QStringList& duesStatisticsFields(DuesStatisticsTab tab);
// The column a tab searches for a kept choice: the choice when the tab offers it, else the tab's
// first column.
QString duesStatisticsField(DuesStatisticsTab tab, const QString& kept);
// The date types of the period condition.
const QStringList& duesStatisticsDateTypes();

// An ORDER BY key that puts an angle column's texts in calendar order ("2016年9月" before
// "2016年10月", 第一季度 … 第四季度).
QString duesCalendarOrder(const QString& angle, const QString& column);

// One run of the statistics window. Keywords are taken as typed; they match literally.
struct DuesStatisticsRequest {
    DuesStatisticsTab tab = DuesStatisticsTab::Summary;
    DuesQueryMode mode = DuesQueryMode::All;
    QString operatorName;  // "admin" sees every member, anyone else the members he manages
    QString angle = QStringLiteral("缴费年月");
    QString condition;  // the angle's value summed on the per-member tab
    QString year;       // 缴费年度, e.g. "2016年"
    QString field1, keyword1;
    int keywordCount = 1;
    QString field2, keyword2;
    QString dateType = QStringLiteral("发生时间");
    QDate periodStart, periodEnd;  // whole days
    QString rangeStart, rangeEnd;  // the unpaid tab's preset range, e.g. "2016年1月"
    QDate today;                   // the unpaid tab's 会龄 counts calendar years up to it
};

// The dues chart's axis maximum for the largest group sum (in cents): the sum rounded to the
// leading place of its whole part, a half going upward, at least 5 (1234.5 gives 1000).
qint64 duesAxisMaximum(qint64 largestCents);

// The tab's statement with its bound values; empty when a name is none of the lists' or a period
// mode lacks a valid date.
BoundQuery buildDuesStatisticsQuery(const DuesStatisticsRequest& request, const SqlDialect& dialect);

}  // namespace lumetra
