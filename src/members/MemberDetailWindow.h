#pragma once

#include <QDialog>

namespace lumetra {

// Every recorded particular of the hub's current member, read once when the window opens and
// shown in boxes nobody can type into; nothing is written.
class MemberDetailWindow : public QDialog {
    Q_OBJECT
public:
    explicit MemberDetailWindow(QWidget* parent = nullptr);
};

}  // namespace lumetra
