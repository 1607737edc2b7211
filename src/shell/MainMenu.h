#pragma once

#include <QList>
#include <QString>
#include <functional>

class QWidget;

namespace lumetra {

class MainWindow;

// One menu item or picture button of the main window with its guard.
struct MainMenuEntry {
    QString menu;     // menu caption; empty for a picture button
    QString item;     // item caption, or the button's object name
    QString right;    // right asked of operators other than admin; empty: no check
    QString refusal;  // message when the right is missing
};

// The entries in menu-bar order.
const QList<MainMenuEntry>& mainMenuEntries();

// What an entry does once its right is granted. A modeless window is returned so the main
// window can bring it forward next time; a modal window runs inside the action and nullptr
// is returned. Entries without an action are shown disabled.
using EntryAction = std::function<QWidget*(MainWindow&)>;
void setEntryAction(const QString& item, EntryAction action);
EntryAction entryAction(const QString& item);
// The items the menu offers that run another entry's handler.
QString entryAlias(const QString& item);

}  // namespace lumetra
