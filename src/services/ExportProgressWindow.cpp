/*
 * Builds a frameless dialog-style window with a message above two progress bars; it never moves
 * the bars itself, leaving that to whoever gets them through the accessors, and as their parent it
 * deletes the label and bars with itself.
 */
#include "services/ExportProgressWindow.h"

#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

namespace lumetra {

ExportProgressWindow::ExportProgressWindow(QWidget* parent)
    : QWidget(parent, Qt::Dialog | Qt::FramelessWindowHint),
      m_label(new QLabel(QStringLiteral("正在努力导出数据，请稍候哈...."), this)),
      m_columnBar(new QProgressBar(this)),
      m_rowBar(new QProgressBar(this)) {
    setObjectName(QStringLiteral("ExportProgressWindow"));
    m_label->setObjectName(QStringLiteral("透明标签1"));
    m_columnBar->setObjectName(QStringLiteral("进度条1"));
    m_rowBar->setObjectName(QStringLiteral("进度条2"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_label);
    layout->addWidget(m_columnBar);
    layout->addWidget(m_rowBar);
    resize(600, 123);
}

}  // namespace lumetra
