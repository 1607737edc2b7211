/*
 * Builds and runs the queries for the hub's tabs, its side panel and the export from the database.
 * Values such as the member number are bound as parameters, while column names and conditions from
 * helpers are put into the text. Apart from the tab names, which are copied out and the recordset
 * closed, the rows stay in the caller's recordset.
 */
#include "members/MemberHubStore.h"

#include "members/DuesPresetSet.h"
#include "platform/SqlDialect.h"

namespace lumetra {

std::optional<QStringList> MemberHubStore::categoryTabNames(Recordset& rs, bool byIdentity) {
    // The option tables' identity columns keep the tab positions stable on both engines.
    const QString sql =
        byIdentity ? QStringLiteral("SELECT \"身份编号\", \"身份名称\" FROM \"会员身份选项表\" ORDER BY \"身份ID\"")
                   : QStringLiteral("SELECT \"类别编号\", \"类别名称\" FROM \"会员类别表\" ORDER BY \"类别ID\"");
    if (!m_c.query(rs, sql)) return std::nullopt;
    QStringList names;
    // An empty table gives an empty list, which differs from the nullopt of a failed query.
    for (rs.moveFirst(); !rs.eof(); rs.moveNext()) names << Recordset::valueText(rs.value(1));
    rs.close();
    return names;
}

bool MemberHubStore::memberBasics(Recordset& rs, const QString& memberNumber) {
    return m_c.query(rs,
                     QStringLiteral("SELECT \"联系电话\", \"政治面貌\", \"身份证号\", \"现居住地\", \"照片\" FROM "
                                    "\"会员信息表\" WHERE \"会员编号\" = ?"),
                     {memberNumber}, QStringLiteral("会员信息表"));
}

bool MemberHubStore::duesPreset(Recordset& rs, const QString& memberNumber, const QString& operatorName) {
    // The parameters go by position: the member number fills the first mark, and the operator name
    // serves the condition added after it.
    return m_c.query(rs,
                     QStringLiteral("SELECT \"起始年月\", \"截止年月\", \"缴费月数\", \"月缴标准\", \"应缴会费\" "
                                    "FROM \"会费预交信息表\" WHERE \"会员编号\" = ? AND %1")
                         .arg(duesPresetSetCondition()),
                     {memberNumber, operatorName}, QStringLiteral("会费预交信息表"));
}

bool MemberHubStore::paymentHistory(Recordset& rs, const QString& memberNumber, int latest) {
    // Payments with the same 发生时间 are put in order by 明细编号.
    QString sql = QStringLiteral(
                      "SELECT \"缴费年月\", \"应缴金额\" AS \"应缴\", \"实缴金额\" AS \"实缴\" FROM \"收费明细表\" "
                      "WHERE \"人员编号\" = ? ORDER BY \"发生时间\" DESC, %1")
                      .arg(SqlDialect::sequenceOrder(QStringLiteral("\"明细编号\""), true));
    // The limit comes after ORDER BY, so the rows kept are the newest; 0 leaves it out.
    if (latest > 0) sql += m_c.dialect().limitClause(latest);
    return m_c.query(rs, sql, {memberNumber}, QStringLiteral("收费明细表"));
}

const QStringList& MemberHubStore::exportColumns() {
    // The register's 34 columns, then the contact and post columns the member editor keeps.
    static const QStringList columns =
        QStringLiteral(
            "会员编号,姓名,身份证号,性别,出生日期,民族,籍贯,现居住地,政治面貌,联系电话,备用电话,"
            "QQ号码,微信账号,微博账号,电子邮箱,最后学历,最后学位,毕业学校,入学时间,毕业时间,"
            "教育类别,参加工作时间,到当前单位时间,工作单位,工作岗位,职务,职称,工会职务,"
            "任工会职务时间,工会工作内容,申请入会时间,入会时间,所属工会,当前身份,"
            "移动电话,单位电话,住宅电话,工作部门,行政职务,技术职称")
            .split(QLatin1Char(','));
    return columns;
}

bool MemberHubStore::exportMembers(Recordset& rs, const MemberScope& scope) {
    QStringList quoted;
    for (const QString& c : exportColumns()) quoted << SqlDialect::quote(c);
    QVariantList params;
    // The scope's values are added to params together with its condition, so both must go into the
    // same query. An empty condition drops WHERE.
    const QString condition = memberScopeCondition(scope, SqlDialect::quote(QStringLiteral("所属工会")), params);
    // Both parts go into one arg call, which fills the markers in a single pass; a percent sign
    // inside the first part is not taken for a marker.
    const QString sql = QStringLiteral("SELECT %1 FROM \"会员信息表\"%2 ORDER BY \"会员编号\"")
                            .arg(quoted.join(QStringLiteral(", ")),
                                 condition.isEmpty() ? QString() : QStringLiteral(" WHERE ") + condition);
    return m_c.query(rs, sql, params, QStringLiteral("会员信息表"));
}

}  // namespace lumetra
