#pragma once

#include <QDialog>
#include <QPoint>

namespace lumetra {

// The connection and login windows: centred on the screen, no close button, a close request from
// the program is refused, and Alt+F4 or a close request from the window manager ends the program.
class StartUpDialog : public QDialog {
    Q_OBJECT
public:
    explicit StartUpDialog(QWidget* parent = nullptr, Qt::WindowFlags extra = {});

    void reject() override {}  // Esc does not close

    // Ends the program; in tests the exit hook returns and the window closes.
    void endProgram();
    // "确定要取消登录么？" answered OK ends the program.
    void askCancel();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool event(QEvent* event) override;

private:
    bool m_placeConfirmed = false;
    QPoint m_askedPlace;  // where the window was asked to open
};

}  // namespace lumetra
