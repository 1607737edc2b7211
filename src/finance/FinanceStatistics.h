#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

#include "core/ApplicationContext.h"  // BoundQuery
#include "platform/Money.h"

namespace lumetra {

// The angles "按年月统计", "按经费类别统计", "按经手人统计" and the keyword columns, in the
// order the drop-downs show them.
const QStringList& financeStatisticsAngles();
const QStringList& financeStatisticsKeywordColumns();

struct FinanceStatisticsRequest {
    QString angle;         // one of financeStatisticsAngles()
    QString amountColumn;  // "收入" or "支出"
    int mode = 0;          // 0 none, 1 keyword, 2 period, 3 keyword and period
    QString keywordColumn;
    QString keyword;  // as typed; matched literally
    QDate start;
    QDate end;
};

// The name of the grouping column of the angle (年月, 经费类别, 经手人); empty for another text.
QString financeStatisticsGroupName(const QString& angle);
// The sums of the amount column per group; empty sql when the request names no known angle or
// column.
BoundQuery FinanceStatisticsQuery(const FinanceStatisticsRequest& request);
// "按年月统计查询失败！" and the like.
QString financeStatisticsFailure(const QString& angle);

// The value axis and unit of a run, from its largest sum: the axis maximum rounded to
// its leading place, in 万元 (cut to a whole number) once it has more than five digits.
struct FinanceChartScale {
    qint64 axisMaximum = 0;
    bool tenThousands = false;
    QString unit() const;       // "元" or "万元"
    QString unitLabel() const;  // "当前统计图货币单位：元（人民币）"
    double chartValue(Money amount) const;
};
FinanceChartScale FinanceChartScaleFor(Money largest);

}  // namespace lumetra
