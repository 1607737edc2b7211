#pragma once

#include <QDialog>

#include "dues/DuesStatisticsQuery.h"

class QComboBox;
class QLineEdit;

namespace lumetra {

class ChartArea;
class ChartPanel;
class DataGrid;
class PeriodStrip;
class Recordset;

// The paid dues grouped by a period unit as a bar, pie or curve chart beside a grid of the groups
// with their totals. Its filters are its own; it only reads.
class DuesChartWindow : public QDialog {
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
    ChartPanel& charts() const { return *m_charts; }

private:
    void keywordQuery();
    void periodQuery();
    void combinedQuery();
    bool takePeriod();
    void exportGrid();

    QComboBox* m_year = nullptr;
    QComboBox* m_angle = nullptr;
    QComboBox* m_field = nullptr;
    QLineEdit* m_keyword = nullptr;
    PeriodStrip* m_period = nullptr;
    ChartArea* m_chartArea = nullptr;
    DataGrid* m_grid = nullptr;
    ChartPanel* m_charts = nullptr;

    DuesStatisticsRequest m_request;  // mode, kept keyword and the last period
    qint64 m_axisMaximum = 5;
    QString m_seriesName;
};

}  // namespace lumetra
