/*
 * Shows the progress of a running script as a growing read-only log. The script's caller adds each
 * piece with its result, and the text can be read back as a whole.
 */
#include "shell/DatabaseCreationWindow.h"

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace lumetra {

DatabaseCreationWindow::DatabaseCreationWindow(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setObjectName(QStringLiteral("DatabaseCreationWindow"));
    resize(612, 336);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("数据库创建中，请等待...."), this));
    m_status = new QPlainTextEdit(this);
    m_status->setObjectName(QStringLiteral("编辑框_状态"));
    m_status->setReadOnly(true);
    layout->addWidget(m_status);
}

void DatabaseCreationWindow::appendPiece(const QString& piece, bool ok) {
    m_status->appendPlainText(piece + QStringLiteral("\n执行结果：") +
                              (ok ? QStringLiteral("成功") : QStringLiteral("失败")));
    // The script runs on this same thread, so without this call the new lines would not be painted
    // until it ended. User input stays queued meanwhile.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

QString DatabaseCreationWindow::log() const {
    return m_status->toPlainText();
}

}  // namespace lumetra
