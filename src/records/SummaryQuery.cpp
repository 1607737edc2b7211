/*
 * Builds and runs the SQL behind summary lists of members. SummaryConditions collects conditions
 * and their bound values side by side, and RegisteredMembersWithCounts sets them into a statement
 * that joins 会员信息表 to a statement of counts. Values travel through ? marks, so the list of bound
 * values must follow the order of the marks in the finished text. A column name cannot be bound,
 * so the keyword and date columns are checked against the offered lists before they enter the SQL.
 * The run functions adjust the result's fields only after the query has succeeded.
 */
#include "records/SummaryQuery.h"

#include <QDateTime>

#include "members/IdentityShown.h"
#include "members/RecycleBin.h"
#include "platform/Clock.h"
#include "platform/ColumnCatalogue.h"
#include "platform/Connection.h"
#include "platform/Recordset.h"
#include "platform/SqlDialect.h"

namespace lumetra {

// The params must match the ? marks of the condition in number and order. A condition with OR at
// its top level needs its own parentheses, because where() joins with AND, which binds tighter.
void SummaryConditions::add(const QString& condition, const QVariantList& params) {
    m_conditions << condition;
    m_params << params;
}

void SummaryConditions::keyword(const QString& tableAlias, const QString& column, const QStringList& offered,
                                const QString& pattern, Blanks blanks) {
    // The column becomes part of the SQL text, so it must be both offered and known to the
    // catalogue. The false condition keeps the statement valid and yields no rows, where leaving
    // the condition out would list every member.
    if (!offered.contains(column) || !ColumnCatalogue::hasColumn(QStringLiteral("会员信息表"), column)) {
        add(QStringLiteral("1 = 0"));
        return;
    }
    QString expr = tableAlias + QLatin1Char('.') + SqlDialect::quote(column);
    if (blanks == Blanks::Trimmed) expr = QStringLiteral("TRIM(%1)").arg(expr);
    const SqlDialect& d = m_connection.dialect();
    // The pattern must arrive escaped, since the escape clause tells the database how to read it.
    // A keyword 张 is bound as %张% and so matches anywhere in the text.
    add(QStringLiteral("%1 %2 ?%3").arg(expr, d.likeOperator(), d.likeEscapeClause()),
        {QStringLiteral("%") + pattern + QStringLiteral("%")});
}

// The half-open range covers the whole end day whatever the time stored: an end on the 31st binds
// midnight of the 1st, so 23:59 on the 31st still counts. A start later than the end matches
// nothing.
void SummaryConditions::period(const QString& expr, const QDate& start, const QDate& end) {
    add(QStringLiteral("%1 >= ? AND %1 < ?").arg(expr),
        {m_connection.bindable(start.startOfDay()), m_connection.bindable(end.addDays(1).startOfDay())});
}

void SummaryConditions::offeredPeriod(const QString& tableAlias, const QString& column, const QStringList& offered,
                                      const QDate& start, const QDate& end) {
    if (!offered.contains(column)) {
        add(QStringLiteral("1 = 0"));
        return;
    }
    period(tableAlias + QLatin1Char('.') + SqlDialect::quote(column), start, end);
}

void SummaryConditions::registered(const QString& tableAlias) {
    add(QStringLiteral("%1.\"在册状态\" = ?").arg(tableAlias), {QStringLiteral("在册")});
    notInRecycleBin(tableAlias);
}

void SummaryConditions::notInRecycleBin(const QString& tableAlias) {
    const BoundQuery listed = notInRecycleBinCondition(tableAlias + QStringLiteral(".\"删除状态\""));
    add(listed.sql, listed.params);
}

void SummaryConditions::identity(const QString& tableAlias, const QString& name) {
    // No condition means every identity. A name that 会员身份选项表 lacks makes the subquery empty, and
    // then no member matches.
    if (name.isEmpty()) return;
    add(QStringLiteral("%1.\"当前身份\" IN (SELECT \"身份编号\" FROM \"会员身份选项表\" WHERE \"身份名称\" = ?)")
            .arg(tableAlias),
        {name});
}

QString SummaryConditions::where() const {
    if (m_conditions.isEmpty()) return {};
    return QStringLiteral(" WHERE ") + m_conditions.join(QStringLiteral(" AND "));
}

bool RunSummaryStatement(Connection& connection, const BoundQuery& query, const QStringList& dayTextFields,
                         Recordset& rows) {
    if (!connection.query(rows, query.sql, query.params)) return false;
    KeepDayTextFields(rows, dayTextFields);
    return true;
}

void KeepDayTextFields(Recordset& rows, const QStringList& dayTextFields) {
    QList<int> days;
    for (const QString& name : dayTextFields) {
        const int k = rows.fieldIndex(name);
        // A field the result lacks has a negative index and is passed over, as is one that was not
        // read as a date.
        if (k >= 0 && rows.fieldKind(k) == FieldKind::DateTime) days << k;
    }
    // A day text was read as that day at midnight; any other text was kept as it came.
    rows.convertFields(days, FieldKind::Text, [](const QVariant& v) {
        return v.typeId() == QMetaType::QDateTime ? QVariant(v.toDateTime().toString(QStringLiteral("yyyy-MM-dd"))) : v;
    });
}

QStringList MemberColumnsAmong(const QStringList& items) {
    QStringList out;
    for (const QString& item : items)
        if (ColumnCatalogue::hasColumn(QStringLiteral("会员信息表"), item)) out << item;
    return out;
}

const QStringList& summaryKeywordColumns() {
    static const QStringList columns =
        MemberColumnsAmong({QStringLiteral("姓名"), QStringLiteral("身份证号"), QStringLiteral("性别"),
                            QStringLiteral("民族"), QStringLiteral("籍贯"), QStringLiteral("家庭住址"),
                            QStringLiteral("联系电话"), QStringLiteral("备用电话"), QStringLiteral("毕业学校")});
    return columns;
}

const QStringList& summaryMemberDateColumns() {
    static const QStringList columns = [] {
        QStringList out;
        // MemberColumnsAmong drops the names the table lacks, so the kind is asked only of
        // existing columns. A listed column that is not a date falls out here.
        for (const QString& c : MemberColumnsAmong(
                 {QStringLiteral("出生日期"), QStringLiteral("发生日期"), QStringLiteral("申请入党时间"),
                  QStringLiteral("成为积极分子时间"), QStringLiteral("成为发展对象时间"),
                  QStringLiteral("成为预备党员时间"), QStringLiteral("入党时间"), QStringLiteral("所属党组织")}))
            if (ColumnCatalogue::kindOf(QStringLiteral("会员信息表"), c) == FieldKind::DateTime) out << c;
        return out;
    }();
    return columns;
}

BoundQuery RegisteredMembersWithCounts(const Connection& connection, const SummaryQueryInput& input,
                                       const QStringList& keywordColumns, const QStringList& dateColumns,
                                       const BoundQuery& counts, const QStringList& countColumns) {
    BoundQuery out;
    const QString age =
        QStringLiteral("CASE WHEN m.\"出生日期\" < ? THEN NULL ELSE %1 END AS \"年龄\"")
            .arg(connection.dialect().yearsBetween(QStringLiteral("m.\"出生日期\""), QStringLiteral("?")));
    // Three groups of values follow the marks in the final SQL: the limit and the current time for
    // the age, then those of the counts subquery, then those of the WHERE. Moving a part of the
    // SELECT that holds marks means moving its values too.
    out.params << connection.bindable(QDate(1900, 1, 1).startOfDay()) << connection.bindable(Clock::now());
    out.params << counts.params;

    SummaryConditions members(connection);
    if (input.usesKeyword())
        members.keyword(QStringLiteral("m"), input.keywordColumn, keywordColumns, input.keywordPattern,
                        SummaryConditions::Blanks::Trimmed);
    if (input.usesPeriod())
        members.offeredPeriod(QStringLiteral("m"), input.dateColumn, dateColumns, input.periodStart, input.periodEnd);
    members.registered(QStringLiteral("m"));
    members.identity(QStringLiteral("m"), input.identityName);
    out.params << members.params();

    QStringList countSelect;
    for (const QString& c : countColumns) countSelect << QStringLiteral("d.") + SqlDialect::quote(c);
    // The five texts are replaced in one pass, so a percent sign and digit inside counts.sql stays
    // as it is. The counts statement must return 会员编号 for the join, and countColumns needs at
    // least one name because the comma before it is fixed.
    out.sql = QStringLiteral(
                  "SELECT m.\"会员编号\" AS \"编号\", m.\"姓名\", m.\"性别\", m.\"出生日期\", %1, m.\"民族\", "
                  "m.\"工作单位\", %5 AS \"当前身份\", %2 FROM \"会员信息表\" m JOIN (%3) d ON d.\"会员编号\" = "
                  "m.\"会员编号\"%4")
                  .arg(age, countSelect.join(QStringLiteral(", ")), counts.sql, members.where(),
                       identityShownSql(QStringLiteral("m.\"当前身份\"")));
    return out;
}

bool QueryPositionalSummary(Connection& connection, const PositionalSummary& summary, Recordset& rows) {
    if (!connection.query(rows, summary.query.sql, summary.query.params)) return false;
    // The names are given by position, so fieldNames must follow the order of the selected
    // columns.
    rows.renameFields(summary.fieldNames);
    return true;
}

}  // namespace lumetra
