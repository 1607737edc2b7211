#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>

#include "admin/DatabaseMaintenance.h"
#include "platform/SchemaVersion.h"

// The steps of a restore on either engine: the backup's private copy, and a database made from
// the creation script filled with the backup's rows only, checked as a save would check them.
namespace lumetra::maintenance {

inline MaintenanceResult failed(const QString& error, const QString& reason = {}) {
    return {false, error, reason};
}

// A copy of `from` at `to`, readable and writable by its owner only.
MaintenanceResult privateCopy(const QString& from, const QString& to);

// What a backup gives: its version and, for each catalogue table it holds, its columns.
struct BackupRows {
    int version = 0;
    QHash<QString, QSet<QString>> columns;
};

// A backup holds every table and column a database of its version holds: only tables a later
// step makes may be missing, or lack columns, and only columns a later step adds.
MaintenanceResult requireWhole(const BackupRows& backup, const QList<SchemaVersion::Step>& steps);

// Loads the backup's rows of `table` into it; `columns` are the catalogue columns the backup has.
using RowLoader = std::function<MaintenanceResult(const QString& table, const QStringList& columns)>;

// Fills a database just made from the creation script, inside the caller's transaction, with the
// rows of a backup, and nothing else of it: the checks a save makes, the keys, the counters and
// this program's version follow.
MaintenanceResult fillRestored(Connection& c, const BackupRows& backup, const RowLoader& load);

// Whose rows a check reads, in the words of its refusal: a backup's being restored, or the live
// database's about to be backed up.
struct RowsChecked {
    QString where;    // what the refusal starts with
    QString outcome;  // what the refusal ends with
    static RowsChecked backup() { return {QStringLiteral("备份文件中"), QStringLiteral("不能恢复该备份。")}; }
    static RowsChecked live() {
        return {QStringLiteral("数据库中"), QStringLiteral("这样的备份不能恢复，未写入备份。")};
    }
};

// Every value of the catalogue's rows is one a save could write, and no two organisation nodes
// share a path: what a restore requires of a backup's rows. The first that is not, named.
MaintenanceResult checkRows(Connection& c, const RowsChecked& of);

// The database `c` is open on holds every catalogue table as a table of its own (not a view in
// its place, not missing); otherwise refused naming it. Backup and restore ask it first.
MaintenanceResult requireLiveCatalogue(Connection& c);

// Tells the test hook (setRestoreStepHook) that a restore reached `step`.
void restoreStep(const QString& step);

// The operator's words for rows of `table` the database refused (a lost connection named as one).
MaintenanceResult refusedRows(const QString& table, const QString& error);

}  // namespace lumetra::maintenance
