#include "platform/ui/Prompter.h"

#include <QMessageBox>
#include <QPushButton>

namespace lumetra {

namespace {
// A blank title: with an empty one the window system shows the program's name instead.
const QString kNoTitle = QStringLiteral(" ");

class BoxPrompter : public Prompter {
public:
    void information(QWidget* parent, const QString& text) override {
        QMessageBox box(QMessageBox::NoIcon, kNoTitle, text, QMessageBox::Ok, parent);
        box.button(QMessageBox::Ok)->setText(QStringLiteral("确定"));
        box.exec();
    }
    bool question(QWidget* parent, const QString& text) override {
        QMessageBox box(QMessageBox::NoIcon, kNoTitle, text, QMessageBox::Ok | QMessageBox::Cancel, parent);
        box.button(QMessageBox::Ok)->setText(QStringLiteral("确定"));
        box.button(QMessageBox::Cancel)->setText(QStringLiteral("取消"));
        return box.exec() == QMessageBox::Ok;
    }
};

Prompter*& current() {
    static BoxPrompter boxes;
    static Prompter* p = &boxes;
    return p;
}
}  // namespace

Prompter& prompter() {
    return *current();
}

Prompter* setPrompter(Prompter* p) {
    Prompter* old = current();
    current() = p;
    return old;
}

void ScriptedPrompter::information(QWidget*, const QString& text) {
    messages << text;
    if (onMessage) onMessage(text);
}

bool ScriptedPrompter::question(QWidget*, const QString& text) {
    questions << text;
    return answers.isEmpty() ? true : answers.takeFirst();
}

}  // namespace lumetra
