#pragma once

#include <QWidget>

class QPlainTextEdit;

namespace lumetra {

// The help text of conhelp.txt, standing at the right edge of the settings window.
class ConnectionHelpWindow : public QWidget {
    Q_OBJECT
public:
    explicit ConnectionHelpWindow(QWidget* settingsWindow);
    QString helpText() const;

private:
    QPlainTextEdit* m_text;
};

}  // namespace lumetra
