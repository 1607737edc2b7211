#pragma once

#include <QString>

#include "platform/Connection.h"

namespace lumetra::test {

// Makes the table refuse every insert or update of a row whose column holds that value (a
// trigger on either engine), so a test can let one write of several fail; with `deletes` the
// deletion of such a row too. Dropped again by allowWrites.
bool refuseWrites(Connection& c, const QString& table, const QString& column, const QString& value,
                  QString* error = nullptr, bool deletes = false);
// Makes the table leave out, without an error, every insert of a row whose column holds that
// value (the statement goes on with the other rows); dropped again by allowWrites.
bool skipInserts(Connection& c, const QString& table, const QString& column, const QString& value,
                 QString* error = nullptr);
bool allowWrites(Connection& c, const QString& table);

}  // namespace lumetra::test
