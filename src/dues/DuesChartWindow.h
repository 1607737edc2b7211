#pragma once

#include "dues/DuesStatisticsQuery.h"
#include "platform/ui/StatisticsChartWindow.h"

class QComboBox;

namespace lumetra {

class DataGrid;
class Recordset;

// The paid dues grouped by a period unit as a bar, pie or curve chart beside a grid of the groups
// with their totals. Its filters are its own; it only reads.
class DuesChartWindow : public StatisticsChartWindow {
    Q_OBJECT
public:
    explicit DuesChartWindow(QWidget* parent = nullptr);

    void FillChartYears();
    void RunDuesChart();
    // The groups of the result under their column titles, then a 合计 row summing 缴费合计 and 总笔数.
    static void FillChartGrid(DataGrid& grid, const Recordset& rows);
    void DrawDuesChart(const Recordset& rows);

    qint64 axisMaximum() const { return m_axisMaximum; }
    const QString& seriesName() const { return m_seriesName; }

protected:
    void rerun() override { RunDuesChart(); }

private:
    void exportGrid();

    QComboBox* m_year = nullptr;
    QComboBox* m_angle = nullptr;

    qint64 m_axisMaximum = 5;
    QString m_seriesName;
};

}  // namespace lumetra
