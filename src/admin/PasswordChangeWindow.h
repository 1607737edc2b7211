#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace lumetra {

// The logged-in operator changes his own password; the old one unlocks the new boxes.
class PasswordChangeWindow : public QDialog {
    Q_OBJECT
public:
    explicit PasswordChangeWindow(QWidget* parent = nullptr);

    void VerifyOldPassword();
    void ChangePassword();

private:
    void LoadCurrentPassword();
    void setUnlocked(bool unlocked);

    QString m_storedHash;  // as read when the window opened
    QLineEdit* m_old;
    QLineEdit* m_new;
    QLineEdit* m_confirm;
    QPushButton* m_ok;
};

}  // namespace lumetra
