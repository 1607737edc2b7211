#pragma once

#include <QString>
#include <QStringList>

#include "core/MemberListFilter.h"

namespace lumetra {

class Connection;
class Recordset;

// The reads of the dues statistics window besides its statements.
class DuesStatisticsStore {
public:
    explicit DuesStatisticsStore(Connection& connection) : m_c(connection) {}

    // The distinct 年度 values of the paid months, in calendar order.
    QStringList ReadDuesYears();
    // The distinct values of an angle column (one of duesStatisticsAngles()), in calendar order;
    // empty for any other name.
    QStringList ReadStatisticConditions(const QString& angle);
    // The range of the first dues preset of the operator's set in the table's own order; false
    // when there is none.
    bool ReadFirstPresetRange(const QString& operatorName, QString& start, QString& end);
    // Runs a statement of buildDuesStatisticsQuery; a failed run leaves the recordset empty.
    bool run(const BoundQuery& statement, Recordset& rows);

private:
    Connection& m_c;
};

}  // namespace lumetra
