/*
 * Decides whether an operator holds a right by searching the line-separated rights text stored
 * with his user rows. OperatorHoldsRight asks HasRight, which applies RightListGrants to each row.
 */
#include "core/Rights.h"

#include <QRegularExpression>

#include "core/ApplicationContext.h"

namespace lumetra {

bool RightListGrants(const QString& lines, const QString& rightName) {
    static const QRegularExpression breaks(QStringLiteral("[\r\n]+"));
    const QString wanted = rightName.trimmed();
    // A blank name would otherwise match the empty piece after a trailing line break.
    if (wanted.isEmpty()) return false;
    for (const QString& line : lines.split(breaks))
        if (line.trimmed() == wanted) return true;
    return false;
}

int HasRight(const QString& userName, const QString& rightName, Recordset& recordset) {
    Connection* c = appContext().sharedConnection;
    // Without a connection the right is refused.
    if (!c) return 0;
    // Rows are counted, not lines: two rows of the same name that both grant the right give 2.
    int granted = 0;
    if (c->query(recordset, QStringLiteral("SELECT \"操作权限\" FROM \"用户权限信息表\" WHERE \"用户名称\" = ?"),
                 {userName}))
        for (recordset.moveFirst(); !recordset.eof(); recordset.moveNext())
            if (RightListGrants(recordset.text(QStringLiteral("操作权限")), rightName)) ++granted;
    recordset.close();
    return granted;
}

bool OperatorHoldsRight(const QString& rightName, bool globalPasses) {
    ApplicationContext& ctx = appContext();
    if (ctx.currentUserName == QLatin1String("admin")) return true;
    Recordset local;
    // The local recordset stands in when the context has no shared one.
    Recordset& rs = ctx.sharedRecordset ? *ctx.sharedRecordset : local;
    if (globalPasses && HasRight(ctx.currentUserName, QStringLiteral("全局管理"), rs) > 0) return true;
    return HasRight(ctx.currentUserName, rightName, rs) > 0;
}

}  // namespace lumetra
