#pragma once

#include <QList>
#include <QString>

#include "platform/SchemaVersion.h"

namespace lumetra {

class Connection;

// The operator's notice of keys left out because rows written before the rule break them: each
// such group of rows (member number, month and payment numbers; node names and paths) and the
// window that mends it. Empty when none is pending.
QString PendingKeysNotice(Connection& connection, const QList<SchemaVersion::PendingKey>& pending);

}  // namespace lumetra
