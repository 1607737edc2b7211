/*
 * Supplies the figures and texts of the monthly finance report: the default dates, the balance at
 * a given moment, the unit name, the title and the query for the rows. The functions keep no
 * state, and those that read get their connection from the caller. The balance carried over and
 * the closing balance come from the same sum, cut at different moments, with PreviousMonthEnd
 * giving the earlier one.
 */
#include "finance/FinanceMonthlyReport.h"

#include "finance/FinanceLedger.h"

namespace lumetra {

QDate firstDayOfMonth(const QDate& today) {
    return QDate(today.year(), today.month(), 1);
}

QDate lastDayOfMonth(const QDate& today) {
    return QDate(today.year(), today.month(), today.daysInMonth());
}

QDateTime PreviousMonthEnd(const QDate& start, const QDate& end) {
    const QTime endOfDay(23, 59, 59);
    // An end in January has no month before it in its own year.
    if (start.month() == 1 || end.month() == 1) return QDateTime(QDate(end.year() - 1, 12, 31), endOfDay);
    // Built on day 1 because the end date's own day may not exist in the month before: 31 March
    // 2016 leads to 1 February and from there to 29 February.
    const QDate month(end.year(), end.month() - 1, 1);
    return QDateTime(QDate(month.year(), month.month(), month.daysInMonth()), endOfDay);
}

std::optional<Money> FinanceBalanceUpTo(Connection& connection, const QDateTime& until) {
    const QVariant v = connection.scalar(
        QStringLiteral(
            "SELECT COALESCE(SUM(%1 - %2), 0) FROM \"财务信息表\" WHERE \"发生时间\" IS NULL OR \"发生时间\" <= ?")
            .arg(columnCents(QStringLiteral("收入")), columnCents(QStringLiteral("支出"))),
        {until});
    // COALESCE turns a sum over no rows into 0, so an invalid value means a failed read and not an
    // empty ledger.
    if (!v.isValid()) return std::nullopt;
    return Money::fromCents(v.toLongLong());
}

QString FinanceUnitName(Connection& connection, const QString& settingsUnitName) {
    Recordset rs;
    if (!connection.query(rs, QStringLiteral("SELECT \"单位名称\" FROM \"用户单位信息\""), {},
                          QStringLiteral("用户单位信息")))
        return settingsUnitName;
    rs.moveFirst();
    const QString own = rs.eof() ? QString() : rs.text(QStringLiteral("单位名称")).trimmed();
    return own.isEmpty() ? settingsUnitName : own;
}

QString MonthlyReportTitle(const QString& unitName, const QDate& end) {
    return unitName + QString::number(end.year()) + QStringLiteral("年") + QString::number(end.month()) +
           QStringLiteral("月财务报表");
}

BoundQuery MonthlyReportQuery(const QDate& start, const QDate& end) {
    BoundQuery query;
    // 序号 is numbered in the inner select, before the period filter. With ten earlier entries made
    // in date order, the period's first row therefore shows 11, not 1.
    query.sql = QStringLiteral(
                    "SELECT \"序号\", \"财务编号\", \"日期\", \"摘要\", \"收入\", \"支出\", \"余额\" FROM ("
                    "SELECT ROW_NUMBER() OVER (ORDER BY \"ID\") AS \"序号\", \"ID\", \"财务编号\", "
                    "substr(\"发生时间\", 1, 10) AS \"日期\", \"收支摘要\" AS \"摘要\", \"收入\", \"支出\", "
                    "%1, \"发生时间\" "
                    "FROM \"财务信息表\") AS \"A\" WHERE \"发生时间\" >= ? AND \"发生时间\" <= ? "
                    "ORDER BY \"发生时间\", \"ID\"")
                    .arg(runningBalanceColumn());
    query.params << QDateTime(start, QTime(0, 0)) << QDateTime(end, QTime(23, 59, 59));
    return query;
}

}  // namespace lumetra
