#include "records/SummaryQuery.h"

#include <QDateTime>

#include "platform/ColumnCatalogue.h"
#include "platform/Connection.h"
#include "platform/SqlDialect.h"

namespace lumetra {

void SummaryConditions::add(const QString& condition, const QVariantList& params) {
    m_conditions << condition;
    m_params << params;
}

void SummaryConditions::keyword(const QString& tableAlias, const QString& column, const QStringList& offered,
                                const QString& pattern, bool trimmed) {
    if (!offered.contains(column) || !ColumnCatalogue::hasColumn(QStringLiteral("会员信息表"), column)) {
        add(QStringLiteral("1 = 0"));
        return;
    }
    QString expr = tableAlias + QLatin1Char('.') + SqlDialect::quote(column);
    if (trimmed) expr = QStringLiteral("TRIM(%1)").arg(expr);
    const SqlDialect& d = m_connection.dialect();
    add(QStringLiteral("%1 %2 ?%3").arg(expr, d.likeOperator(), d.likeEscapeClause()),
        {QStringLiteral("%") + pattern + QStringLiteral("%")});
}

void SummaryConditions::period(const QString& expr, const QDate& start, const QDate& end) {
    add(QStringLiteral("%1 >= ? AND %1 < ?").arg(expr),
        {m_connection.bindable(start.startOfDay()), m_connection.bindable(end.addDays(1).startOfDay())});
}

void SummaryConditions::identity(const QString& tableAlias, const QString& name) {
    if (name.isEmpty()) return;
    add(QStringLiteral("%1.\"当前身份\" IN (SELECT \"身份编号\" FROM \"会员身份选项表\" WHERE \"身份名称\" = ?)")
            .arg(tableAlias),
        {name});
}

QString SummaryConditions::where() const {
    if (m_conditions.isEmpty()) return {};
    return QStringLiteral(" WHERE ") + m_conditions.join(QStringLiteral(" AND "));
}

QStringList MemberColumnsAmong(const QStringList& items) {
    QStringList out;
    for (const QString& item : items)
        if (ColumnCatalogue::hasColumn(QStringLiteral("会员信息表"), item)) out << item;
    return out;
}

}  // namespace lumetra
