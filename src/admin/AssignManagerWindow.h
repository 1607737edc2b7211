#pragma once

#include <QDialog>

class QLineEdit;

namespace lumetra {

class RefillingComboBox;

// Makes one operator the managing operator of every member ticked in the hub.
class AssignManagerWindow : public QDialog {
    Q_OBJECT
public:
    explicit AssignManagerWindow(QWidget* parent = nullptr);

    void FillManagerList();
    void AssignManager();

private:
    RefillingComboBox* m_managers;
    QLineEdit* m_manager;
};

}  // namespace lumetra
