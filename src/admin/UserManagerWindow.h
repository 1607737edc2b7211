#pragma once

#include <QWidget>

class QLineEdit;
class QListWidget;
class QPlainTextEdit;

namespace lumetra {

// The operator list with the chosen operator's details; adds, modifies and deletes operators.
class UserManagerWindow : public QWidget {
    Q_OBJECT
public:
    explicit UserManagerWindow(QWidget* parent = nullptr);

    // Refills the list and shows its last operator.
    // Fills the list; the line of that operator number becomes current, else the last line.
    void RefreshUserList(const QString& current = QString());
    void ShowSelectedUser();

private:
    void openEditor(int mode);
    void deleteUser();

    QListWidget* m_list;
    QLineEdit* m_number;
    QLineEdit* m_name;
    QLineEdit* m_password;
    QLineEdit* m_position;
    QLineEdit* m_department;
    QPlainTextEdit* m_rights;
};

}  // namespace lumetra
