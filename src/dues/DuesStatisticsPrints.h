#pragma once

#include <QString>

#include "core/MemberListFilter.h"
#include "dues/DuesStatisticsQuery.h"

class QWidget;

namespace lumetra {

class Connection;
class Report;

// What the dues statistics window last showed: its tab, statement and the texts the prints name.
struct DuesStatisticsShown {
    DuesStatisticsTab tab = DuesStatisticsTab::Summary;
    BoundQuery statement;
    QString angle;      // 组合框_统计角度
    QString condition;  // 组合框_统计条件
};

// Loads the tab's template into the report and gives it the statement's rows; false (with the
// report's error) when the tab has no template, the template fails to load or the rows fail.
bool BuildDuesStatisticsReport(Report& report, const DuesStatisticsShown& shown, const QString& unitName,
                               Connection& connection);
// The same for the per-member statement through grsdtj.
bool BuildMemberDuesReport(Report& report, const DuesStatisticsShown& shown, const QString& unitName,
                           Connection& connection);

// Previews the shown tab: tjbb, tjmx or wjfmx; the other fees print as a list.
void PrintDuesStatistics(const DuesStatisticsShown& shown, QWidget* parent = nullptr);
// Previews the per-member tab through grsdtj; on any other tab it does nothing.
void PrintMemberDuesReport(const DuesStatisticsShown& shown, QWidget* parent = nullptr);

}  // namespace lumetra
