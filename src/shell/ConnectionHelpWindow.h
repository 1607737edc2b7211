#pragma once

#include <QWidget>

class QCloseEvent;
class QPlainTextEdit;

namespace lumetra {

// The help text of conhelp.txt, standing at the right edge of the settings window.
class ConnectionHelpWindow : public QWidget {
    Q_OBJECT
public:
    explicit ConnectionHelpWindow(QWidget* settingsWindow);
    QString helpText() const;

signals:
    // However the window was closed: its own caller or the window manager's close box.
    void closed();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QPlainTextEdit* m_text;
};

}  // namespace lumetra
