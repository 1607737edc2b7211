/*
 * Shows a help text read from the program folder, placed beside the window that opened it, and
 * signals when it has closed.
 */
#include "shell/ConnectionHelpWindow.h"

#include <QCloseEvent>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "platform/ProgramFolder.h"

namespace lumetra {

ConnectionHelpWindow::ConnectionHelpWindow(QWidget* settingsWindow)
    : QWidget(settingsWindow, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setObjectName(QStringLiteral("ConnectionHelpWindow"));
    setAttribute(Qt::WA_DeleteOnClose);
    resize(380, 329);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("数据库连接说明"), this));
    m_text = new QPlainTextEdit(this);
    m_text->setObjectName(QStringLiteral("编辑框1"));
    m_text->setReadOnly(true);
    layout->addWidget(m_text);
    QFile f(ProgramFolder::file(QStringLiteral("conhelp.txt")));
    // If the file cannot be opened the box just stays empty.
    if (f.open(QIODevice::ReadOnly)) m_text->setPlainText(QString::fromUtf8(f.readAll()));
    // The frame geometry includes title bar and borders, so the two windows stand side by side
    // without overlapping.
    const QRect s = settingsWindow->frameGeometry();
    move(s.left() + s.width(), s.top());
}

void ConnectionHelpWindow::closeEvent(QCloseEvent* event) {
    QWidget::closeEvent(event);
    // A refused close sends no signal; the window still exists while receivers run, as its
    // deletion follows this event.
    if (event->isAccepted()) emit closed();
}

QString ConnectionHelpWindow::helpText() const {
    return m_text->toPlainText();
}

}  // namespace lumetra
