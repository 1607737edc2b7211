#pragma once

#include <QString>

#include "platform/Connection.h"

namespace lumetra {

// 使用单位 of the first row of 使用单位; empty when the table has no row.
QString ReadUnitName(Connection& connection);
// Writes the name into the first row, or adds the row when the table is empty; the other
// rows keep their place and text.
ExecResult WriteUnitName(Connection& connection, const QString& name);

}  // namespace lumetra
