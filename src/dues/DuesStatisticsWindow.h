#pragma once

#include <QWidget>

#include "core/MemberListFilter.h"
#include "dues/DuesStatisticsPrints.h"
#include "dues/DuesStatisticsQuery.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QTabBar;

namespace lumetra {

class DataGrid;
class DateField;

// Totals and lists the dues: paid months by period unit, per member, unpaid presets and other
// fees, filtered by keywords and a period. A modeless window owned by the main window.
class DuesStatisticsWindow : public QWidget {
    Q_OBJECT
public:
    explicit DuesStatisticsWindow(QWidget* owner = nullptr);

    // The statement that last filled the grid (the export runs it again).
    const BoundQuery& lastStatement() const { return m_last; }
    // The last statement with its tab and the angle and condition shown (the prints).
    DuesStatisticsShown shown() const;

    void LoadPresetPeriod();
    void FillDuesYears();
    void FillStatisticConditions();
    void RunDuesStatistics(int tab);

private:
    void keywordQuery();
    void doubleKeywordQuery();
    void periodQuery();
    void combinedQuery();
    bool takePeriod();
    void exportRows();
    void rerun();

    QComboBox* m_angle = nullptr;
    QComboBox* m_condition = nullptr;
    QComboBox* m_year = nullptr;
    QComboBox* m_startYear = nullptr;
    QComboBox* m_startMonth = nullptr;
    QComboBox* m_endYear = nullptr;
    QComboBox* m_endMonth = nullptr;
    QComboBox* m_field1 = nullptr;
    QComboBox* m_field2 = nullptr;
    QComboBox* m_dateType = nullptr;
    QLineEdit* m_keyword1 = nullptr;
    QLineEdit* m_keyword2 = nullptr;
    DateField* m_from = nullptr;
    DateField* m_to = nullptr;
    QTabBar* m_tabs = nullptr;
    DataGrid* m_grid = nullptr;
    QLabel* m_count = nullptr;

    DuesStatisticsRequest m_request;  // mode, kept keywords and the last period
    BoundQuery m_last;
    DuesStatisticsTab m_lastTab = DuesStatisticsTab::Summary;
    bool m_filling = false;
};

}  // namespace lumetra
