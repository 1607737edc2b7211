#include "platform/ui/Prompter.h"

#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

#include "platform/ui/WindowPlacement.h"

namespace lumetra {

namespace {
// A blank title: with an empty one the window system shows the program's name instead.
const QString kNoTitle = QStringLiteral(" ");

// The box centres on the window that asks; one not yet shown (a message while it is being built)
// has no place yet, so the box goes over the active window or the screen's centre. A message box
// takes its size for its text only as it is shown, so it is placed then, before it is mapped.
class PlacedBox : public QMessageBox {
public:
    PlacedBox(QWidget* asking, const QString& text, StandardButtons buttons)
        : QMessageBox(QMessageBox::NoIcon, kNoTitle, text, buttons, shownWindowOf(asking)), m_asking(asking) {}

protected:
    void showEvent(QShowEvent* event) override {
        QMessageBox::showEvent(event);
        if (!m_placed) centreOnScreen(*this, m_asking);
        m_placed = true;
    }

private:
    QPointer<QWidget> m_asking;
    bool m_placed = false;
};

class BoxPrompter : public Prompter {
public:
    void information(QWidget* parent, const QString& text) override {
        PlacedBox box(parent, text, QMessageBox::Ok);
        box.button(QMessageBox::Ok)->setText(QStringLiteral("确定"));
        box.exec();
    }
    bool question(QWidget* parent, const QString& text) override {
        PlacedBox box(parent, text, QMessageBox::Ok | QMessageBox::Cancel);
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
