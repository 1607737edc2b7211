#pragma once

#include <QGroupBox>
#include <optional>

#include "platform/ui/ChartPanel.h"

class QLabel;
class QRadioButton;

namespace lumetra {

class DataGrid;

// The chart area of the statistics windows ("分组框3"): a strip "分组框4" with the radio buttons
// 单选框_柱状图, 单选框_饼形图 and 单选框_曲线图 ("柱状图" chosen) and the unit label 标签_货币单位,
// above the frame "分组框5" holding the chart panel.
class ChartArea : public QGroupBox {
    Q_OBJECT
public:
    explicit ChartArea(QWidget* parent = nullptr, const QString& unitText = {});

    ChartPanel* charts() const { return m_charts; }
    QLabel* unitLabel() const { return m_unit; }
    // The chart whose radio button is chosen; none when none is.
    std::optional<ChartKind> chosenKind() const;

signals:
    // A radio button was clicked.
    void kindClicked();

private:
    QRadioButton* m_bar;
    QRadioButton* m_pie;
    QRadioButton* m_line;
    QLabel* m_unit;
    ChartPanel* m_charts;
};

// The list beside a chart area once filled: white and silver rows in turn, the last (合计) row
// olive, the cursor on the first row.
void paintStatisticsRows(DataGrid& grid);

}  // namespace lumetra
