#pragma once

#include <QString>

#include "admin/DatabaseMaintenance.h"
#include "platform/Connection.h"

// Backup and restore on the server, through its client programs pg_dump and pg_restore.
namespace lumetra::maintenance {

// The whole database of `target` into a pg_dump archive (custom format) at `file`.
MaintenanceResult dumpDatabase(const ConnectionTarget& target, const QString& file);

// A restore of a pg_dump archive. The archive is checked entry by entry from a private copy that
// cannot change meanwhile; then, in one transaction, the catalogue tables are made anew from the
// creation script and only the rows of the archive's catalogue tables are loaded into them.
// `connection` is closed for the restore and left closed.
MaintenanceResult restoreArchive(Connection& connection, const ConnectionTarget& target, const QString& chosen);

}  // namespace lumetra::maintenance
