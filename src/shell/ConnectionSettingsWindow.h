#pragma once

#include <QPointer>

#include "shell/StartUpDialog.h"

class QLineEdit;
class QPushButton;

namespace lumetra {

class ConnectionHelpWindow;

// Asked before an empty database replaces one that settings on file say was in use; names where.
QString VanishedDatabaseQuestion();

// Server address, login and password: tried, saved enciphered, and the database created
// from the installed script when the engine reports it missing. Accepted after a connection.
class ConnectionSettingsWindow : public StartUpDialog {
    Q_OBJECT
public:
    explicit ConnectionSettingsWindow(QWidget* parent = nullptr);

    void ConnectAndSaveSettings();
    void ToggleHelp();
    bool helpShown() const { return m_helpShown; }

private:
    void LoadStoredConnectionSettings();
    // Creates the database when it is missing; shows the failure and returns false otherwise.
    bool createMissingDatabase();

    QLineEdit* m_server;
    QLineEdit* m_user;
    QLineEdit* m_password;
    QPushButton* m_help;
    bool m_helpShown = false;
    QPointer<ConnectionHelpWindow> m_helpWindow;
};

}  // namespace lumetra
