#pragma once

#include <QList>
#include <QStringList>

class QChartView;

namespace lumetra::test {

// The texts a chart view draws (axis labels and titles, legend entries), hidden ones left out.
QStringList drawnChartTexts(const QChartView& view);
// Those of them that are numbers (the value axis's labels), in ascending order.
QList<double> drawnChartNumbers(const QChartView& view);

}  // namespace lumetra::test
