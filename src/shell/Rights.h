#pragma once

#include "platform/Recordset.h"

#include <QString>

class QWidget;

namespace lumetra {

// Number of operator rows named `userName` that hold `rightName` as one of the lines of
// 操作权限 (trimmed, exact). 0 means refused.
int HasRight(const QString& userName, const QString& rightName, Recordset& recordset);

// Whether `lines` (操作权限) grants `rightName`.
bool RightListGrants(const QString& lines, const QString& rightName);

// The check in front of every guarded menu item and button: "admin" passes; with
// `globalPasses`, holders of 全局管理 pass next; then the right itself. A refusal shows
// `refusal` and returns false.
bool CheckRight(QWidget* parent, const QString& rightName, const QString& refusal, bool globalPasses = false);

}  // namespace lumetra
