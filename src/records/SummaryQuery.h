#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include "core/ApplicationContext.h"

namespace lumetra {

class Connection;
class Recordset;

// What a summary statement is built from: the mode and the keyword and period taken at the
// last button press, the columns and the identity chosen when it runs.
struct SummaryQueryInput {
    int mode = 0;            // 0 all, 1 keyword, 2 period, 3 keyword and period
    QString keywordPattern;  // already escaped for LIKE
    QString keywordColumn;   // a column of 会员信息表 the window offers
    QString dateColumn;
    QDate periodStart;
    QDate periodEnd;
    QString identityName;  // empty: every identity
    bool usesKeyword() const { return mode == 1 || mode == 3; }
    bool usesPeriod() const { return mode == 2 || mode == 3; }
};

// The conditions of a summary statement joined by AND, with their bound values in order.
class SummaryConditions {
public:
    explicit SummaryConditions(const Connection& connection) : m_connection(connection) {}

    void add(const QString& condition, const QVariantList& params = {});
    // Whether the column's text is compared as stored or with its blanks around it trimmed.
    enum class Blanks { Kept, Trimmed };
    // The column contains the keyword pattern; a column outside `offered` matches nothing.
    void keyword(const QString& tableAlias, const QString& column, const QStringList& offered, const QString& pattern,
                 Blanks blanks);
    // expr lies on a day of the period: from the start day's beginning to before the day after
    // the end day.
    void period(const QString& expr, const QDate& start, const QDate& end);
    // The column lies in the period; a column outside `offered` matches nothing.
    void offeredPeriod(const QString& tableAlias, const QString& column, const QStringList& offered, const QDate& start,
                       const QDate& end);
    // The member is in the register (在册状态 在册) and not in the recycle bin.
    void registered(const QString& tableAlias);
    // The member is not in the recycle bin (删除状态 其他 than 已删除).
    void notInRecycleBin(const QString& tableAlias);
    // The member's 当前身份 is the code of the identity of that name.
    void identity(const QString& tableAlias, const QString& name);

    QString where() const;  // " WHERE ..." or empty
    const QVariantList& params() const { return m_params; }

private:
    const Connection& m_connection;
    QStringList m_conditions;
    QVariantList m_params;
};

// Runs a summary statement. A field named like a date column comes back as a date; those of
// dayTextFields that the statement made day text (yyyy-mm-dd) are given back as that text.
bool RunSummaryStatement(Connection& connection, const BoundQuery& query, const QStringList& dayTextFields,
                         Recordset& rows);
// Gives the fields of those names that were read as dates back as day text (yyyy-mm-dd).
void KeepDayTextFields(Recordset& rows, const QStringList& dayTextFields);

// The columns of 会员信息表 among the items, in their order (an item that names no column is
// left out).
QStringList MemberColumnsAmong(const QStringList& items);

// The member columns a summary's keyword may search (those of 姓名, 身份证号, 性别, 民族, 籍贯,
// 家庭住址, 联系电话, 备用电话, 毕业学校 that 会员信息表 has), and the member date columns a period
// may bound (of 出生日期, 发生日期, 申请入党时间, 成为积极分子时间, 成为发展对象时间, 成为预备党员时间,
// 入党时间, 所属党组织 those that are date columns of 会员信息表).
const QStringList& summaryKeywordColumns();
const QStringList& summaryMemberDateColumns();

// Registered members with their particulars (编号, 姓名, 性别, 出生日期, 年龄 — empty for the
// empty date —, 民族, 工作单位, 当前身份) and the count columns of `counts`, a statement of
// 会员编号 and those columns grouped by member: only members it has a row for. The keyword
// applies to a member column (trimmed), the period to a member date column; both must be among
// the offered ones.
BoundQuery RegisteredMembersWithCounts(const Connection& connection, const SummaryQueryInput& input,
                                       const QStringList& keywordColumns, const QStringList& dateColumns,
                                       const BoundQuery& counts, const QStringList& countColumns);

// A summary statement whose result columns are named by position (c0, c1, …) so that any
// title, however long or quoted, can head a column: the names the grid and the print show the
// columns under, and the titles the grid totals.
struct PositionalSummary {
    BoundQuery query;
    QStringList fieldNames;
    QStringList totals;
};

// Runs a positional statement; its rows come back under the summary's field names.
bool QueryPositionalSummary(Connection& connection, const PositionalSummary& summary, Recordset& rows);

}  // namespace lumetra
