/*
 * Builds an SQL expression that turns an identity code into its display name.
 */
#include "members/IdentityShown.h"

#include "platform/SqlDialect.h"

namespace lumetra {

QString identityShownSql(const QString& codeColumn) {
    // MIN keeps the subquery to one value when several options share a code; NULLIF turns a blank
    // name into NULL, so COALESCE falls back to the code.
    return QStringLiteral(
               "COALESCE((SELECT MIN(NULLIF(\"身份选项\".%1, '')) FROM %2 \"身份选项\" WHERE "
               "\"身份选项\".%3 = %4), %4)")
        .arg(SqlDialect::quote(QStringLiteral("身份名称")), SqlDialect::quote(QStringLiteral("会员身份选项表")),
             SqlDialect::quote(QStringLiteral("身份编号")), codeColumn);
}

}  // namespace lumetra
