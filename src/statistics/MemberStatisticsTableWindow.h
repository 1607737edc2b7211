#pragma once

#include <QDialog>
#include <QList>

#include "statistics/OrganisationStatisticsStore.h"

class QCheckBox;
class QLineEdit;
class QTreeWidget;
class QTreeWidgetItem;

namespace lumetra {

class DataGrid;
class Recordset;
class Report;

// The statistics table through hytjb.grf, one column per column of `table`; false when the
// template cannot be loaded.
bool BuildOrganisationStatisticsReport(Report& report, const Recordset& table);

// 会员统计表: one row per organisation with member counts per ticked attribute, for the whole
// tree or the branch chosen in the tree; exported to Excel from the grid, or printed.
class MemberStatisticsTableWindow : public QDialog {
    Q_OBJECT
public:
    explicit MemberStatisticsTableWindow(QWidget* parent = nullptr);

    void BuildOrganisationStatistics();
    void ChooseStatisticsBranch(QTreeWidgetItem* item);
    // Counts again what the grid was last built from and previews it through hytjb.grf.
    void PrintOrganisationStatistics();

private:
    void exportToExcel();
    void buildTable(Recordset& table) const;

    QTreeWidget* m_tree = nullptr;
    QLineEdit* m_branch = nullptr;
    QList<QCheckBox*> m_attributes;  // in the order of organisationStatisticsAttributes()
    DataGrid* m_grid = nullptr;
    OrganisationStatisticsRequest m_last;  // what the grid was last built from
};

}  // namespace lumetra
