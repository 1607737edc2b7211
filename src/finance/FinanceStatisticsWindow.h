#pragma once

#include <QList>

#include "finance/FinanceStatistics.h"
#include "platform/Money.h"
#include "platform/ui/StatisticsChartWindow.h"

class QComboBox;
class QMenu;

namespace lumetra {

// "党建财务统计分析": income or expenses of the ledger summed by month, fund category or handler,
// as a grid with a 合计 row and as a bar, pie or line chart that can be saved or printed.
class FinanceStatisticsWindow : public StatisticsChartWindow {
    Q_OBJECT
public:
    explicit FinanceStatisticsWindow(QWidget* parent = nullptr);

    void RunFinanceStatistics();
    void ExportFinanceChart();
    void PrintFinanceChart();
    void ShowAmountInCapitals();

    ChartPanel* chartPanel() const { return &charts(); }
    const FinanceChartScale& scale() const { return m_scale; }

protected:
    void rerun() override { RunFinanceStatistics(); }

private:
    void FillFinanceStatisticsGrid(const Recordset& rows);
    void ShowFinanceChart(const Recordset& rows);

    FinanceChartScale m_scale;
    QList<Money> m_rowAmounts;  // the grid's amounts, data rows then 合计

    QComboBox* m_angle;
    QComboBox* m_amountKind;
    QMenu* m_menu;
};

}  // namespace lumetra
