#pragma once

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

namespace lumetra {

// What a backup file holds, found before a restore replaces anything. Only the system's own
// tables, their columns, keys, indexes, identity sequences and rows pass.
struct BackupInspection {
    bool ok = false;
    QString error;   // for the log and tests
    QString reason;  // for the operator
    int version = 0;
    QSet<QString> tables;                   // the catalogue tables the backup holds
    QHash<QString, QSet<QString>> columns;  // the catalogue columns of each of them
};

// The operator's text for a file that is not a whole backup of this system's database.
const QString& NotABackupReason();

// The operator's text for objects outside the system's data, each named ("触发器“x”").
QString ForeignObjectsReason(const QStringList& objects);

// An embedded backup file, opened read-only: intact, of a known version, and holding nothing in
// sqlite_master but catalogue tables and their indexes, with catalogue columns only.
BackupInspection InspectDatabaseFile(const QString& path);

// One entry of the table of contents of a pg_dump archive (custom format).
struct ArchiveEntry {
    int id = 0;
    QString desc;
    QString tag;
    QString schema;
    QString definition;
    QString dropStatement;
    QString copyStatement;
};

// Reads the table of contents of a pg_dump custom-format archive; false with `error` when the
// file is not one of the formats read here.
bool ReadArchiveEntries(const QString& path, QList<ArchiveEntry>& entries, QString* error);

struct ArchiveInspection : BackupInspection {
    QList<int> restoredIds;  // the entries to restore, in archive order
    int versionDataId = 0;   // the rows of the version table, when the archive has them
    QList<int> dataIds;      // the rows of the other catalogue tables, in archive order
};

// Checks every entry against the forms pg_dump writes for the system's own tables (of whatever
// column types, keys and sequences: only their rows are ever loaded); anything else is named in
// `reason`. `version` is left to the caller when
// the archive holds the version table's rows (versionDataId), else it is recognised from the
// archive's tables, columns and indexes.
ArchiveInspection InspectArchiveEntries(const QList<ArchiveEntry>& entries);

}  // namespace lumetra
