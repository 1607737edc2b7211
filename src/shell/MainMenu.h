#pragma once

#include <QList>
#include <QString>

#include "core/OpenerTable.h"

namespace lumetra {

// One menu item or picture button of the main window with its guard.
struct MainMenuEntry {
    QString menu;     // menu caption; empty for a picture button
    QString item;     // item caption, or the button's object name
    QString right;    // right asked of operators other than admin; empty: no check
    QString refusal;  // message when the right is missing
};

// The entries in menu-bar order.
const QList<MainMenuEntry>& mainMenuEntries();

// An empty table of every entry key (items and picture buttons); the program fills it.
EntryTable makeEntryTable();
// The items the menu offers that run another entry's handler.
QString entryAlias(const QString& item);

}  // namespace lumetra
