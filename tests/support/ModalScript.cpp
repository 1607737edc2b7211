/*
 * Stands in for the operator in window tests: ModalScript answers modal windows from a queue of
 * steps, and the free functions press, type into and read widgets found by object name. The script
 * works through hooks in Desktop, installed by its constructor and cleared by its destructor.
 * Other functions measure text contrast in a picture of the window and read a pie chart's legend.
 */
#include "support/ModalScript.h"

#include <QAbstractButton>
#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QHash>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLegend>
#include <QLegendMarker>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QtTest>
#include <cmath>

#include "platform/ui/ChartPanel.h"
#include "platform/ui/Desktop.h"

namespace lumetra::test {

ModalScript::ModalScript() {
    // The hooks capture this object's address, so it has to stay where it was built until its
    // destructor clears them.
    Desktop::setModalHook([this](QDialog& d) {
        opened << d.objectName();
        // Steps are matched strictly in order. A window that is not the next one expected is
        // rejected, and the waiting step stays in the queue.
        if (m_steps.isEmpty() || m_steps.first().first != d.objectName()) {
            unexpected = true;
            return int(QDialog::Rejected);
        }
        // Taken off before it runs, so a second window opened from inside this step meets the step
        // after it.
        const Step step = m_steps.takeFirst().second;
        // A step that neither accepts nor finishes the window leaves this result, as if the
        // operator had cancelled.
        d.setResult(QDialog::Rejected);
        d.show();
        step(d);
        d.hide();
        return d.result();
    });
    Desktop::setExitHook([this](int) { ++exitCalls; });
}

ModalScript::~ModalScript() {
    Desktop::setModalHook({});
    Desktop::setExitHook({});
}

void ModalScript::add(const QString& objectName, Step step) {
    m_steps.append({objectName, std::move(step)});
}

// The check returns from this helper only, so the calling test carries on after a failure. A
// disabled button ignores the click silently; pressEnabled reports it.
void click(QWidget& window, const QString& objectName) {
    auto* b = window.findChild<QAbstractButton*>(objectName);
    QVERIFY2(b, qPrintable(objectName));
    b->click();
}

void pressEnabled(QWidget& window, const QString& objectName) {
    auto* b = window.findChild<QAbstractButton*>(objectName);
    QVERIFY2(b, qPrintable(objectName));
    QVERIFY2(b->isEnabled(), qPrintable(objectName + QStringLiteral(" disabled")));
    b->click();
}

void setText(QWidget& window, const QString& objectName, const QString& text) {
    auto* e = window.findChild<QLineEdit*>(objectName);
    QVERIFY2(e, qPrintable(objectName));
    e->setText(text);
}

void typeInto(QWidget* widget, const QString& text) {
    QVERIFY(widget);
    // One key press per character, carrying its text, as a keyboard or an input method sends
    // it; a read-only or disabled box ignores it.
    for (const QChar ch : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(widget, &press);
        QApplication::sendEvent(widget, &release);
    }
}

namespace {
// Relative luminance: each channel is made linear, then weighted by how bright the eye finds it.
// Black gives 0 and white 1, so their contrast is 1.05 / 0.05 = 21.
double luminance(QRgb c) {
    const auto channel = [](int v) {
        const double s = v / 255.0;
        return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(c)) + 0.7152 * channel(qGreen(c)) + 0.0722 * channel(qBlue(c));
}
double contrast(QRgb a, QRgb b) {
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}
}  // namespace

double drawnTextContrast(QWidget& window, QWidget& child) {
    const QImage image = window.grab().toImage();
    // The margin of 4 on each side turns a child of 100 by 30 into an area of 92 by 22.
    const QRect inside = QRect(child.mapTo(&window, QPoint(0, 0)), child.size()).adjusted(4, 4, -4, -4);
    QHash<QRgb, int> counts;
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x) ++counts[image.pixel(x, y)];
    QRgb background = 0;
    int most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > most) most = it.value(), background = it.key();
    // 1 is the contrast of a colour with itself, so an area of one colour, or an empty one, gives
    // 1.
    double best = 1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) best = std::max(best, contrast(it.key(), background));
    return best;
}

QString textOf(QWidget& window, const QString& objectName) {
    if (auto* e = window.findChild<QLineEdit*>(objectName)) return e->text();
    if (auto* l = window.findChild<QLabel*>(objectName)) return l->text();
    if (auto* p = window.findChild<QPlainTextEdit*>(objectName)) return p->toPlainText();
    if (auto* c = window.findChild<QComboBox*>(objectName)) return c->currentText();
    if (auto* b = window.findChild<QAbstractButton*>(objectName)) return b->text();
    // Names the absent widget, so a failed comparison shows what was looked for instead of an
    // empty text.
    return QStringLiteral("<no %1>").arg(objectName);
}

QStringList pieLegendFigures(const ChartPanel& panel) {
    QStringList figures;
    // Takes all that follows the first line break: "A<br>5" gives "5", and a label without a break
    // gives an empty text.
    for (const QLegendMarker* marker : panel.view(ChartKind::Pie)->chart()->legend()->markers())
        figures << marker->label().section(QStringLiteral("<br>"), 1);
    return figures;
}

}  // namespace lumetra::test
