#pragma once

#include "shell/StartUpDialog.h"

#include <QComboBox>

class QLineEdit;

namespace lumetra {

// A drop-down that tells when its list is about to open, so the list can be refilled then.
class RefillingComboBox : public QComboBox {
    Q_OBJECT
public:
    using QComboBox::QComboBox;
    void showPopup() override {
        emit aboutToShowPopup();
        QComboBox::showPopup();
    }
signals:
    void aboutToShowPopup();
};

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
