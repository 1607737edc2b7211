#pragma once

#include <QString>

#include "platform/Recordset.h"

namespace lumetra {

// Number of operator rows named `userName` that hold `rightName` as one of the lines of
// 操作权限 (trimmed, exact). 0 means refused.
int HasRight(const QString& userName, const QString& rightName, Recordset& recordset);

// Whether `lines` (操作权限) grants `rightName`.
bool RightListGrants(const QString& lines, const QString& rightName);

// Whether the logged-in operator passes a rights check: "admin" passes; with `globalPasses`,
// holders of 全局管理 pass next; then the right itself.
bool OperatorHoldsRight(const QString& rightName, bool globalPasses = false);

}  // namespace lumetra
