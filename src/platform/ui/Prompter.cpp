#include "platform/ui/Prompter.h"

#include <QMessageBox>
#include <QPushButton>

#include "platform/ui/WindowPlacement.h"

namespace lumetra {

namespace {
// A blank title: with an empty one the window system shows the program's name instead.
const QString kNoTitle = QStringLiteral(" ");

// The box centres on the window that asks; one not yet shown (a message while it is being built)
// has no place yet, so the box goes over the active window or the screen's centre.
int runBox(QMessageBox& box, QWidget* asking) {
    placeOverParent(box, asking);
    return box.exec();
}

class BoxPrompter : public Prompter {
public:
    void information(QWidget* parent, const QString& text) override {
        QMessageBox box(QMessageBox::NoIcon, kNoTitle, text, QMessageBox::Ok, shownWindowOf(parent));
        box.button(QMessageBox::Ok)->setText(QStringLiteral("确定"));
        runBox(box, parent);
    }
    bool question(QWidget* parent, const QString& text) override {
        QMessageBox box(QMessageBox::NoIcon, kNoTitle, text, QMessageBox::Ok | QMessageBox::Cancel,
                        shownWindowOf(parent));
        box.button(QMessageBox::Ok)->setText(QStringLiteral("确定"));
        box.button(QMessageBox::Cancel)->setText(QStringLiteral("取消"));
        return runBox(box, parent) == QMessageBox::Ok;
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
