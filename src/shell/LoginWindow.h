#pragma once

#include "platform/ui/RefillingComboBox.h"
#include "shell/StartUpDialog.h"

class QLineEdit;

namespace lumetra {

// Operator login. Accepted after a successful login; done(SwitchToSettings) when the
// operator asks for the connection settings.
class LoginWindow : public StartUpDialog {
    Q_OBJECT
public:
    enum Result { SwitchToSettings = 2 };
    explicit LoginWindow(QWidget* parent = nullptr);

    void FillLoginUserList();
    void LogIn();

private:
    void PrepareLoginWindow();
    bool logInOperator(const QString& name, const QString& password);
    bool logInAdmin(const QString& password);
    void paintEvent(QPaintEvent* event) override;

    RefillingComboBox* m_userList;
    QLineEdit* m_userName;
    QLineEdit* m_password;
    QPixmap m_picture;
};

}  // namespace lumetra
