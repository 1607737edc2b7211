/*
 * Builds the operator's text about duplicate rows: one line for each group, followed by a hint
 * naming the window to use. PendingKeysNotice picks the wording by the key's table, and its two
 * helpers look up in the database what the groups themselves do not carry.
 */
#include "reference/PendingKeysNotice.h"

#include "platform/Connection.h"
#include "reference/OrganisationStore.h"
#include "reference/OrganisationTree.h"

namespace lumetra {

namespace {
const QString kList = QStringLiteral("、");

QString paymentLines(Connection& c, const QList<QStringList>& groups) {
    QStringList lines;
    for (const QStringList& g : groups) {
        QStringList numbers;
        Recordset rs;
        // A group holds the member number first and the month second. Payments 7 and 9 appear as
        // 7、9; when the query fails the line is still written, with no numbers after 总账编号.
        if (c.query(rs,
                    QStringLiteral("SELECT DISTINCT \"总账编号\" FROM \"收费明细表\" WHERE \"人员编号\" = ? AND "
                                   "\"缴费年月\" = ? ORDER BY \"总账编号\""),
                    {g.value(0), g.value(1)}))
            for (rs.moveFirst(); !rs.eof(); rs.moveNext()) numbers << rs.text(QStringLiteral("总账编号"));
        lines << QStringLiteral("会员编号 %1 的 %2 缴费多次（总账编号 %3）")
                     .arg(g.value(0), g.value(1), numbers.join(kList));
    }
    return lines.join(QLatin1Char('\n')) + QStringLiteral("\n请在“缴费历史”中删除多余的缴费。");
}

QString nodeLines(Connection& c, const QList<QStringList>& groups) {
    QList<Organisation> rows;
    Recordset rs;
    ReadOrganisations(c, rs, rows);
    QStringList lines;
    for (const QStringList& g : groups) {
        QStringList nodes;
        // Group values are text, so 本ID 12 is compared as "12". The path is asked for by row index
        // because a search by number would give every duplicate the path of the first node.
        for (int i = 0; i < rows.size(); ++i)
            if (QString::number(rows[i].id) == g.value(0))
                nodes << QStringLiteral("“%1”（%2）").arg(rows[i].name, OrganisationPathOfRow(rows, i));
        lines << QStringLiteral("机构编号 %1 被多个机构使用：%2").arg(g.value(0), nodes.join(kList));
    }
    return lines.join(QLatin1Char('\n')) + QStringLiteral("\n请在“工会机构设置”中为这些机构改用不同的编号。");
}
}  // namespace

QString PendingKeysNotice(Connection& c, const QList<SchemaVersion::PendingKey>& pending) {
    QStringList parts;
    // Any table other than 收费明细表 is treated as a key on organisation numbers, so a key on a
    // further table needs a branch of its own here.
    for (const SchemaVersion::PendingKey& p : pending)
        parts << (p.key.table == QStringLiteral("收费明细表") ? paymentLines(c, p.duplicates)
                                                              : nodeLines(c, p.duplicates));
    if (parts.isEmpty()) return {};
    return QStringLiteral(
               "数据库中有以下早先写入的数据不符合本系统的规则，数据都已保留；改正之前，新的保存仍按规则检查：\n") +
           parts.join(QLatin1Char('\n'));
}

}  // namespace lumetra
