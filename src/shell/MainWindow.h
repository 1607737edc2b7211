#pragma once

#include <QHash>
#include <QMainWindow>
#include <QPointer>

#include "core/OpenerTable.h"
#include "platform/Connection.h"
#include "platform/Recordset.h"

class QLabel;
class QToolButton;

namespace lumetra {

// The main window: background picture, title, three picture buttons, status bar.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(EntryTable& entries, QWidget* parent = nullptr);
    ~MainWindow() override;

    // Connects, has an operator log in and makes the window ready; false when the program ends.
    bool startUp();
    void LayoutMainWindow();
    // Title label, caption and status bar follow the unit name and the operator.
    void showUnitAndOperator();
    // Title label and caption follow a changed unit name; the status bar keeps the name it
    // showed at start-up.
    void showUnitName();

    QToolButton* pictureButton(int i) const { return m_buttons[i]; }

    // Runs a menu item or picture button: the rights check, then its action; an open
    // modeless window is brought forward instead of opening a second one.
    void triggerEntry(const QString& item);
    void ReconnectFromMenu();
    QWidget* openWindow(const QString& item) const { return m_open.value(item); }

protected:
    void resizeEvent(QResizeEvent* event) override;
    // Closes the modeless windows opened from the menus with the main window.
    void closeEvent(QCloseEvent* event) override;

private:
    void makeOwnTopLevel(QWidget& window);
    void buildMenus();

    EntryTable& m_entries;
    Connection m_connection;  // 数据库连接1
    Recordset m_recordset;    // 记录集1
    QWidget* m_picture;
    QLabel* m_title;
    QToolButton* m_buttons[3];
    QLabel* m_userPart;
    QLabel* m_unitPart;
    QHash<QString, QPointer<QWidget>> m_open;
};

}  // namespace lumetra
