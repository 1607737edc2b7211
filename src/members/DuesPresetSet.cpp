/*
 * Builds an SQL condition that matches one operator's rows or rows without an operator; alias p
 * gives (p.操作员 = ? OR p.操作员 IS NULL).
 */
#include "members/DuesPresetSet.h"

#include "platform/SqlDialect.h"

namespace lumetra {

QString duesPresetSetCondition(const QString& alias) {
    const QString owner =
        (alias.isEmpty() ? QString() : alias + QLatin1Char('.')) + SqlDialect::quote(QStringLiteral("操作员"));
    return QStringLiteral("(%1 = ? OR %1 IS NULL)").arg(owner);
}

}  // namespace lumetra
