#pragma once

#include <QString>

namespace lumetra {

// An SQL expression for what a person is shown of the 当前身份 code held by `codeColumn` (a
// qualified column of the caller's query): the identity's 身份名称, or the code itself when no
// identity names it. Lists, records, payments and prints show it in place of the stored code.
QString identityShownSql(const QString& codeColumn);

}  // namespace lumetra
