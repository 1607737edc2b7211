#pragma once

#include <QDialog>
#include <QList>
#include <QStringList>
#include <functional>

namespace lumetra {
class ChartPanel;
}

namespace lumetra::test {

// Scripts the modal windows a test opens: each step acts in the next window shown and
// returns; the window's result is what the opener gets. A window with no step left fails.
class ModalScript {
public:
    using Step = std::function<void(QDialog&)>;
    ModalScript();
    ~ModalScript();
    void add(const QString& objectName, Step step);
    QStringList opened;  // object names of the windows in the order they opened
    bool unexpected = false;
    int exitCalls = 0;  // Desktop::exitProgram calls

private:
    QList<QPair<QString, Step>> m_steps;
};

// Finds a child by object name and clicks it when it is a button.
void click(QWidget& window, const QString& objectName);
void setText(QWidget& window, const QString& objectName, const QString& text);
// Clicks the named push button; a missing or disabled one fails the calling test.
void pressEnabled(QWidget& window, const QString& objectName);
// Types the text into the widget key by key (Chinese characters too); unlike setText it is
// refused where the operator's typing would be.
void typeInto(QWidget* widget, const QString& text);
QString textOf(QWidget& window, const QString& objectName);
// The contrast (1 to 21, as reading guidelines count it) of the text drawn inside `child` against
// its background, in `window` as shown: the pixel farthest from the rectangle's most common colour
// (a few pixels in from the edges, past any frame) against that colour.
double drawnTextContrast(QWidget& window, QWidget& child);
// The figures a chart panel's pie legend shows, one per slice: the second line of each entry.
QStringList pieLegendFigures(const ChartPanel& panel);

}  // namespace lumetra::test
