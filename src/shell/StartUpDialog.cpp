#include "shell/StartUpDialog.h"

#include <QCloseEvent>
#include <QLabel>
#include <QShortcut>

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
}

void StartUpDialog::endProgram() {
    Desktop::exitProgram(0);
    done(QDialog::Rejected);
}

void StartUpDialog::askCancel() {
    if (prompter().question(this, QStringLiteral("确定要取消登录么？"))) endProgram();
}

}  // namespace lumetra
