/*
 * Sets up a small frameless notice and puts it on screen at once, without waiting for control to
 * return to the event loop.
 */
#include "shell/ConnectingNoticeWindow.h"

#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>

namespace lumetra {

ConnectingNoticeWindow::ConnectingNoticeWindow(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("ConnectingNoticeWindow"));
    setFixedSize(380, 116);
    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(QStringLiteral("正在努力登录服务器......"), this);
    label->setAlignment(Qt::AlignCenter);
    layout->addWidget(label);
    setStyleSheet(QStringLiteral("ConnectingNoticeWindow { background: #f4f7fb; border: 1px solid #7a93b8; }"));
}

void ConnectingNoticeWindow::showNow() {
    show();
    raise();
    // Handles the pending paint events now; clicks and keys stay queued, so none can start another
    // action from inside this call.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

}  // namespace lumetra
