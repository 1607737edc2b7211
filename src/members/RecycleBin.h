#pragma once

#include <QString>

#include "core/MemberListFilter.h"

namespace lumetra {

// The condition that a member is not in the recycle bin: his 删除状态, `deletedColumn` (a quoted
// and, where needed, qualified column of the caller's query), is empty or other than 已删除. The
// state is a bound value of the condition.
BoundQuery notInRecycleBinCondition(const QString& deletedColumn);

}  // namespace lumetra
