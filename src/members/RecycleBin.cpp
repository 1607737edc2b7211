/*
 * Keeps rows whose state is NULL, which a bare <> would drop.
 */
#include "members/RecycleBin.h"

namespace lumetra {

BoundQuery notInRecycleBinCondition(const QString& deletedColumn) {
    return {QStringLiteral("(%1 IS NULL OR %1 <> ?)").arg(deletedColumn), {QStringLiteral("已删除")}};
}

}  // namespace lumetra
