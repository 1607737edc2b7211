/*
 * Collects the texts a chart view shows, and the numbers among them in ascending order, so tests
 * can compare what is drawn.
 */
#include "ChartText.h"

#include <QChartView>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <algorithm>

namespace lumetra::test {

QStringList drawnChartTexts(const QChartView& view) {
    QStringList drawn;
    for (const QGraphicsItem* item : view.scene()->items())
        if (const auto* text = dynamic_cast<const QGraphicsTextItem*>(item))
            if (text->isVisible()) drawn << text->toPlainText();
    return drawn;
}

QList<double> drawnChartNumbers(const QChartView& view) {
    QList<double> numbers;
    for (const QString& text : drawnChartTexts(view)) {
        bool number = false;
        // The flag is false for texts that aren't plain numbers, such as titles, which would
        // otherwise count as 0.
        const double value = text.trimmed().toDouble(&number);
        if (number) numbers << value;
    }
    std::sort(numbers.begin(), numbers.end());
    return numbers;
}

}  // namespace lumetra::test
