#include "shell/StartUpDialog.h"

#include <QCloseEvent>
#include <QLabel>
#include <QScreen>
#include <QShortcut>
#include <QShowEvent>
#include <QWindow>

#include "platform/ui/Desktop.h"
#include "platform/ui/Prompter.h"

namespace lumetra {

StartUpDialog::StartUpDialog(QWidget* parent, Qt::WindowFlags extra)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | extra) {
    auto* hotKey = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_F4), this);
    hotKey->setContext(Qt::ApplicationShortcut);
    connect(hotKey, &QShortcut::activated, this, &StartUpDialog::endProgram);
    auto* label = new QLabel(this);  // receives the hot key in the original design; kept for its name
    label->setObjectName(QStringLiteral("标签1"));
    label->hide();
}

void StartUpDialog::closeEvent(QCloseEvent* event) {
    event->ignore();
    // A close request from the window manager (its close button or its Alt+F4) ends the
    // program; one from the program itself is refused.
    if (event->spontaneous()) endProgram();
}

void StartUpDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (event->spontaneous()) return;
    if (const QScreen* shown = screen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(shown->availableGeometry().center());
        m_placeConfirmed = false;
        m_askedPlace = frame.topLeft();
        move(m_askedPlace);
    }
}

bool StartUpDialog::event(QEvent* event) {
    // A window without a frame of its own can be left believing it lies at the screen's corner
    // once mapped (the window manager put it where it was asked to, but reported the place inside
    // its own frame), and its pop-up lists would open there: when it is first activated and
    // believes itself elsewhere than where it was asked to open, that place is asked for again,
    // which makes the window system report where the window lies.
    if (event->type() == QEvent::WindowActivate && !m_placeConfirmed) {
        m_placeConfirmed = true;
        QWindow* native = windowHandle();
        if (native && (windowFlags() & Qt::FramelessWindowHint) &&
            (pos() != m_askedPlace || mapToGlobal(QPoint(0, 0)) != m_askedPlace))
            native->setPosition(m_askedPlace);
    }
    return QDialog::event(event);
}

void StartUpDialog::endProgram() {
    Desktop::exitProgram(0);
    done(QDialog::Rejected);
}

void StartUpDialog::askCancel() {
    if (prompter().question(this, QStringLiteral("确定要取消登录么？"))) endProgram();
}

}  // namespace lumetra
