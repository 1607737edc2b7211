/*
 * Turns the choices of the finance statistics window into one grouped query and works out the
 * scale for charting its result. FinanceStatisticsQuery checks the angle and the amount column
 * against known names before they enter the SQL, while the keyword and the dates are bound as
 * values. After the query has run, FinanceChartScaleFor takes the largest sum and fixes the axis
 * and the unit, which chartValue then applies to the amounts drawn.
 */
#include "finance/FinanceStatistics.h"

#include "finance/FinanceLedger.h"
#include "platform/ChartAxis.h"
#include "platform/SqlDialect.h"
#include "services/TextFormat.h"

namespace lumetra {

const QStringList& financeStatisticsAngles() {
    static const QStringList angles{QStringLiteral("按年月统计"), QStringLiteral("按经费类别统计"),
                                    QStringLiteral("按经手人统计")};
    return angles;
}

const QStringList& financeStatisticsKeywordColumns() {
    static const QStringList columns{QStringLiteral("经费类别"), QStringLiteral("经手人")};
    return columns;
}

QString financeStatisticsGroupName(const QString& angle) {
    // The case numbers are positions in financeStatisticsAngles(), so reordering that list means
    // changing them too. An unknown angle has index -1 and ends in the default.
    switch (financeStatisticsAngles().indexOf(angle)) {
        case 0:
            return QStringLiteral("年月");
        case 1:
            return QStringLiteral("经费类别");
        case 2:
            return QStringLiteral("经手人");
        default:
            return {};
    }
}

QString financeStatisticsFailure(const QString& angle) {
    return angle + QStringLiteral("查询失败！");
}

BoundQuery FinanceStatisticsQuery(const FinanceStatisticsRequest& r) {
    const QString group = financeStatisticsGroupName(r.angle);
    if (group.isEmpty() || (r.amountColumn != QStringLiteral("收入") && r.amountColumn != QStringLiteral("支出")))
        return {};
    const QString groupExpr =
        group == QStringLiteral("年月") ? QStringLiteral("substr(\"发生时间\", 1, 7)") : SqlDialect::quote(group);
    const QString amount = SqlDialect::quote(r.amountColumn);
    BoundQuery query;
    // Entries with nothing in the chosen column are left out, so a handler who only has income
    // forms no group in the expense statistics.
    QStringList where{amount + QStringLiteral(" <> 0")};
    if (r.mode == 1 || r.mode == 3) {
        // An unknown keyword column selects no rows instead of dropping the condition, which would
        // show unfiltered sums as if they were filtered.
        if (financeStatisticsKeywordColumns().contains(r.keywordColumn)) {
            where << SqlDialect::quote(r.keywordColumn) + QStringLiteral(" LIKE ? ESCAPE '\\'");
            query.params << QStringLiteral("%") + EscapeLikeKeyword(r.keyword) + QStringLiteral("%");
        } else {
            where << QStringLiteral("1 = 0");
        }
    }
    if (r.mode == 2 || r.mode == 3) {
        where << QStringLiteral("\"发生时间\" >= ? AND \"发生时间\" <= ?");
        // The placeholders are filled by position: in mode 3 the keyword comes first and the two
        // dates follow, in the order of the conditions above.
        query.params << QDateTime(r.start, QTime(0, 0)) << QDateTime(r.end, QTime(23, 59, 59));
    }
    query.sql = QStringLiteral(
                    "SELECT %1 AS %2, %3 AS %4 FROM \"财务信息表\" WHERE %5 GROUP BY %1 "
                    "ORDER BY %1")
                    .arg(groupExpr, SqlDialect::quote(group), SqlDialect::amountSum(amount), amount,
                         where.join(QStringLiteral(" AND ")));
    return query;
}

QString FinanceChartScale::unit() const {
    return tenThousands ? QStringLiteral("万元") : QStringLiteral("元");
}

QString FinanceChartScale::unitLabel() const {
    return QStringLiteral("当前统计图货币单位：") + unit() + QStringLiteral("（人民币）");
}

// One 万元 is 10,000 yuan or 1,000,000 cents, so 20,000,000 cents are drawn as 20.
double FinanceChartScale::chartValue(Money amount) const {
    return tenThousands ? double(amount.cents()) / 1000000.0 : amount.amount();
}

FinanceChartScale FinanceChartScaleFor(Money largest) {
    const qint64 largestCents = largest.cents();
    FinanceChartScale scale;
    scale.axisMaximum = coveringAxisMaximum(largestCents, wholePartDigits(largestCents), largestCents);
    if (scale.axisMaximum > 99999) {
        // Adding 9999 rounds the division up, so the axis still covers the largest sum: 200000
        // becomes 20, and 200001 would become 21.
        scale.axisMaximum = (scale.axisMaximum + 9999) / 10000;
        scale.tenThousands = true;
    }
    return scale;
}

}  // namespace lumetra
