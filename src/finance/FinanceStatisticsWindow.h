#pragma once

#include <QDialog>
#include <QList>

#include "finance/FinanceStatistics.h"
#include "platform/Money.h"
#include "platform/ui/ChartPanel.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;

namespace lumetra {

class ChartArea;
class DataGrid;
class DateField;
class PeriodStrip;

// "党建财务统计分析": income or expenses of the ledger summed by month, fund category or handler,
// as a grid with a 合计 row and as a bar, pie or line chart that can be saved or printed.
class FinanceStatisticsWindow : public QDialog {
    Q_OBJECT
public:
    explicit FinanceStatisticsWindow(QWidget* parent = nullptr);

    void RunFinanceStatistics();
    void ExportFinanceChart();
    void PrintFinanceChart();
    void ShowAmountInCapitals();

    ChartPanel* chartPanel() const { return m_charts; }
    const FinanceChartScale& scale() const { return m_scale; }

private:
    void keywordQuery();
    void periodQuery();
    void combinedQuery();
    bool takePeriod();
    void FillFinanceStatisticsGrid(const Recordset& rows);
    void ShowFinanceChart(const Recordset& rows);
    ChartKind chosenKind() const;

    int m_mode = 0;
    QDate m_start;
    QDate m_end;
    FinanceChartScale m_scale;
    QList<Money> m_rowAmounts;  // the grid's amounts, data rows then 合计

    QComboBox* m_angle;
    QComboBox* m_amountKind;
    QComboBox* m_keywordColumn;
    QLineEdit* m_keyword;
    PeriodStrip* m_period;
    DataGrid* m_grid;
    ChartArea* m_chartArea;
    QLabel* m_unitLabel;
    ChartPanel* m_charts;
    QMenu* m_menu;
};

}  // namespace lumetra
