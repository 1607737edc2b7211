#pragma once

#include <QDialog>
#include <QList>

class QCheckBox;
class QLineEdit;
class QTreeWidget;
class QTreeWidgetItem;

namespace lumetra {

class DataGrid;

// 会员统计表: one row per organisation with member counts per ticked attribute, for the whole
// tree or the branch chosen in the tree; exported to Excel from the grid.
class MemberStatisticsTableWindow : public QDialog {
    Q_OBJECT
public:
    explicit MemberStatisticsTableWindow(QWidget* parent = nullptr);

    void BuildOrganisationStatistics();
    void ChooseStatisticsBranch(QTreeWidgetItem* item);

private:
    void exportToExcel();

    QTreeWidget* m_tree = nullptr;
    QLineEdit* m_branch = nullptr;
    QList<QCheckBox*> m_attributes;  // in the order of organisationStatisticsAttributes()
    DataGrid* m_grid = nullptr;
};

}  // namespace lumetra
