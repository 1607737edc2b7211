/*
 * Runs the reads behind the statistics window over a connection it borrows and which has to
 * outlive it. Failures are not told apart from missing data: the lists come back empty and
 * ReadFirstPresetRange returns false in both cases.
 */
#include "dues/DuesStatisticsStore.h"

#include "dues/DuesStatisticsQuery.h"
#include "members/DuesPresetSet.h"
#include "platform/Connection.h"
#include "platform/Recordset.h"

namespace lumetra {

namespace {
// `angle` is quoted into the SQL as a column name, so callers pass a fixed name or one checked
// against the list. Grouping makes the values distinct while still allowing a sort by expression.
QStringList distinctTexts(Connection& c, const QString& angle) {
    const QString column = SqlDialect::quote(angle);
    Recordset rs;
    if (!c.query(rs,
                 QStringLiteral("SELECT %1 FROM %2 WHERE %1 IS NOT NULL GROUP BY %1 ORDER BY %3")
                     .arg(column, SqlDialect::quote(QStringLiteral("收费明细表")), duesCalendarOrder(angle, column))))
        return {};
    QStringList out;
    for (int row = 0; row < rs.recordCount(); ++row) out << rs.valueAt(row, 0).toString();
    return out;
}
}  // namespace

QStringList DuesStatisticsStore::ReadDuesYears() {
    return distinctTexts(m_c, QStringLiteral("年度"));
}

QStringList DuesStatisticsStore::ReadStatisticConditions(const QString& angle) {
    if (!duesStatisticsAngles().contains(angle)) return {};
    return distinctTexts(m_c, angle);
}

bool DuesStatisticsStore::ReadFirstPresetRange(const QString& operatorName, QString& start, QString& end) {
    Recordset rs;
    if (!m_c.query(
            rs,
            QStringLiteral("SELECT \"起始年月\", \"截止年月\" FROM \"会费预交信息表\" WHERE %1 ORDER BY %2 LIMIT 1")
                .arg(duesPresetSetCondition(), m_c.dialect().rowIdentity()),
            {operatorName}) ||
        rs.recordCount() == 0)
        return false;
    // Reached only with a row; on false the caller's start and end keep their values.
    rs.moveFirst();
    start = rs.text(QStringLiteral("起始年月"));
    end = rs.text(QStringLiteral("截止年月"));
    return true;
}

bool DuesStatisticsStore::run(const BoundQuery& statement, Recordset& rows) {
    if (!statement.isEmpty() && m_c.query(rows, statement.sql, statement.params)) return true;
    rows.close();
    return false;
}

}  // namespace lumetra
