#pragma once

#include <QObject>
#include <QStringList>

namespace lumetra {

// Tells every open window what changed, after the change is committed, so that windows never
// call each other to refresh.
class ChangeNotifier : public QObject {
    Q_OBJECT
signals:
    void organisationsChanged();
    void membersChanged(const QStringList& numbers);  // empty: any members
    void unitNameChanged();
    // The whole database was replaced (initialisation, restore).
    void databaseReplaced();
};

ChangeNotifier& changeNotifier();

}  // namespace lumetra
