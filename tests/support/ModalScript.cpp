#include "support/ModalScript.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QtTest>

#include "platform/ui/Desktop.h"

namespace lumetra::test {

ModalScript::ModalScript() {
    Desktop::setModalHook([this](QDialog& d) {
        opened << d.objectName();
        if (m_steps.isEmpty() || m_steps.first().first != d.objectName()) {
            unexpected = true;
            return int(QDialog::Rejected);
        }
        const Step step = m_steps.takeFirst().second;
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

QString textOf(QWidget& window, const QString& objectName) {
    if (auto* e = window.findChild<QLineEdit*>(objectName)) return e->text();
    if (auto* l = window.findChild<QLabel*>(objectName)) return l->text();
    if (auto* p = window.findChild<QPlainTextEdit*>(objectName)) return p->toPlainText();
    if (auto* c = window.findChild<QComboBox*>(objectName)) return c->currentText();
    if (auto* b = window.findChild<QAbstractButton*>(objectName)) return b->text();
    return QStringLiteral("<no %1>").arg(objectName);
}

}  // namespace lumetra::test
