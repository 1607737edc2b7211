#pragma once

#include <QVariant>

#include "platform/Connection.h"

namespace lumetra {

// What both engines' native statement paths share about bound values and changed rows.

// A bound value that the drivers send as NULL.
bool isNullValue(const QVariant& v);

// Adds one row's count of changed rows to `r`; false, with the error, when it is not the count
// `each` asks for.
bool addRowsAffected(ExecResult& r, int n, RowsChanged each);

}  // namespace lumetra
