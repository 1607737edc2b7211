/*
 * Builds a small dialog of fixed text: the constructor turns one list of strings into a column of
 * labels, and nothing is kept for later use.
 */
#include "shell/AboutWindow.h"

#include <QLabel>
#include <QVBoxLayout>

namespace lumetra {

AboutWindow::AboutWindow(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("AboutWindow"));
    setWindowTitle(QStringLiteral("关于程序"));
    resize(380, 216);
    auto* layout = new QVBoxLayout(this);
    const QStringList texts = {QStringLiteral("软件名称：Lumetra"), QStringLiteral("版本号：V1.40"),
                               QStringLiteral("工会会员、会费与财务管理系统"),
                               QStringLiteral("由 Lumetra 开发组编写与维护")};
    for (int i = 0; i < texts.size(); ++i) {
        // Object names count from 1, so the text at index 0 becomes 标签1.
        auto* label = new QLabel(texts[i], this);
        label->setObjectName(QStringLiteral("标签%1").arg(i + 1));
        layout->addWidget(label);
    }
}

}  // namespace lumetra
