#pragma once

#include <QDialog>

class QComboBox;
class QLineEdit;
class QTreeWidget;
class QTreeWidgetItem;

namespace lumetra {

class ChartPanel;
class DataGrid;

// 会员信息统计图: member counts by attribute or age band within an organisation, as a grid and a
// pie, bar or line chart. The organisation chosen here is the hub's organisation filter too.
class MemberStatisticsChartWindow : public QDialog {
    Q_OBJECT
public:
    explicit MemberStatisticsChartWindow(QWidget* parent = nullptr);

    void FillStatisticsOrgTree();
    void ChooseStatisticsOrganisation(QTreeWidgetItem* item);
    void ComputeAttributeStatistics();

    ChartPanel& chartPanel() const { return *m_charts; }
    qint64 axisMaximum() const { return m_axisMaximum; }

private:
    void searchByKeyword();

    QTreeWidget* m_tree = nullptr;
    QComboBox* m_grouping = nullptr;
    QComboBox* m_output = nullptr;
    QComboBox* m_conditionField = nullptr;
    QLineEdit* m_keyword = nullptr;
    QComboBox* m_chartMode = nullptr;
    DataGrid* m_grid = nullptr;
    ChartPanel* m_charts = nullptr;
    bool m_keywordOn = false;
    qint64 m_axisMaximum = 5;
};

}  // namespace lumetra
