#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include "platform/Connection.h"
#include "platform/ui/Prompter.h"
#include "support/TestSupport.h"

class QWidget;

namespace lumetra::test {

// A database the windows share, with a scripted prompter installed; the clock is set back to the
// system's when it ends.
struct DuesSession {
    DatabaseFixture db;
    ScriptedPrompter prompts;
    Prompter* previous = nullptr;
    bool setUp(QString* error);
    ~DuesSession();
    Connection& c() { return *db.connection; }
    // Deletes every row of those tables; false when one refuses.
    bool empty(const QStringList& tables);
    int count(const QString& table);
};

// Chooses the item of a drop-down of the window as the operator does (an activation).
bool chooseItem(QWidget& window, const QString& comboName, const QString& text);

// Seed rows of the dues tables, written directly (not through the dues code). Each returns
// false with the engine's error in `error`.
bool seedDuesMember(Connection& c, const QString& number, const QString& name, double monthlyDues,
                    const QString& identity = QStringLiteral("S01"), double base = 0, double rate = 0);
// M001 张三 paying 10 a month, managed by 甲, and M002 李四 paying 20, managed by 乙.
bool seedManagedDuesMembers(Connection& c);
// A payment header and one detail row per month (MX01, MX02, …), each month at `monthly`.
bool seedDuesPayment(Connection& c, const QString& number, const QString& member, const QDateTime& at,
                     const QStringList& months, double monthly, const QString& collector = QStringLiteral("admin"));

}  // namespace lumetra::test
