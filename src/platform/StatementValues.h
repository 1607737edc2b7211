#pragma once

#include <QVariant>

#include "platform/Connection.h"

namespace lumetra {

// What both engines' native statement paths share about bound values and changed rows.

// A bound value that the drivers send as NULL.
bool isNullValue(const QVariant& v);

// Adds one row's count of changed rows to `r`; false, with the error, when one was required and
// it changed none or several.
bool addRowsAffected(ExecResult& r, int n, bool requireOne);

}  // namespace lumetra
