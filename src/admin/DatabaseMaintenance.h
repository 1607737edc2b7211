#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>

#include "platform/Connection.h"

namespace lumetra {

struct MaintenanceResult {
    bool ok = false;
    QString error;   // for the log and tests
    QString reason;  // for the operator, under the window's message; empty when there is nothing to add
    explicit operator bool() const { return ok; }
};

// `success` (with the result's notice on the next line), or `failure` with the reason on the next
// line; a lost connection, or a failure without a reason, in failureText's form.
QString MaintenanceMessage(const MaintenanceResult& result, const QString& success, const QString& failure);

// "dozadevar" + the long date text of `now` + ".bak".
QString BackupFileName(const QDateTime& now);

// Writes a backup of the main database as `folder`/BackupFileName(now): the catalogue's tables and
// rows only. The embedded file: a file made from the creation script that receives the rows (the
// objects outside the catalogue it leaves out are named in the result's reason); the server:
// pg_dump of the catalogue's tables and their sequences, each named. Refused when a catalogue
// table of the database is not a table of its own; a backup that fails the restore's checks is
// not kept. A file of that name is never overwritten, and a failed backup leaves nothing in the
// folder.
MaintenanceResult BackupMainDatabase(Connection& connection, const QString& folder, const QDateTime& now);

// Replaces the main database by the content of `file` once it proves to be a backup of this
// system's database for the engine of `target`: an intact database file (embedded) or a pg_dump
// archive (server) holding every table and column of the catalogue its version has. Only its rows
// are taken: the tables, keys, indexes and counters are made from the creation script, and every
// value must be one a save could write, else the restore is refused with the row named.
// `connection` is closed for the replacement and left closed; on failure the current database
// stays as it was. The embedded file is replaced only while no other connection or program
// instance has it open; the new file keeps its journal beside it (no -wal/-shm remain).
// The server restore gives up when another session holds a lock it needs for a few seconds.
MaintenanceResult RestoreMainDatabase(Connection& connection, const ConnectionTarget& target, const QString& file);

// Tests: called with the name of each step of a restore as it is reached ("copied", "filling"
// inside its transaction, "replacing", "replaced"; the server's only "filling").
void setRestoreStepHook(std::function<void(const QString& step)> hook);

// The tables the initialisation empties, in its order.
const QStringList& initialisedTables();
// Deletes every row of those tables in one transaction: all or nothing.
ExecResult EmptySystemTables(Connection& connection);

}  // namespace lumetra
