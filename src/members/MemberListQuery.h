#pragma once

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include "core/ApplicationContext.h"
#include "platform/SqlDialect.h"

namespace lumetra {

// One keyword condition of the hub's searches; the keyword is already escaped for LIKE.
struct KeywordCondition {
    QString field;         // a column of 会员信息表 offered by the field combos
    bool contains = true;  // "包含" (LIKE) or "等于" (=)
    QString keyword;
};

// Everything the hub's member list depends on, read from the window and the context.
struct MemberListFilter {
    QStringList columns;         // the tab's column list (may hold 年龄), already checked
    bool showManager = false;    // admin or holder of 全局管理: 管理人 column, no data scope
    QString departmentScope;     // operator's 所属部门 when the scope applies, else empty
    QString organisationFilter;  // "所有机构": no filter
    int tabIndex = 0;            // 0: all members
    QString tabCaption;
    bool byIdentity = true;                  // 分类方式 "当前身份" (else "会员类别")
    QString state = QStringLiteral("在册");  // "全部": no state condition
    QList<KeywordCondition> keywords;        // modes 1 and 3
    bool usePeriod = false;                  // modes 2 and 3
    QString periodColumn;
    QDateTime periodStart;
    QDateTime periodEnd;
    QString sortColumn = QStringLiteral("会员编号");
    QString sortDirection;  // "ASC", "DESC" or empty
};

// The fourteen columns a tab shows when 表单项目 has nothing for it.
QStringList defaultHubColumns();

// A stored column list made safe: the names of 会员信息表 and 年龄 kept in order, every
// other name dropped, 会员编号 first; empty or unusable text gives the default list.
QStringList hubColumnsFromSetting(const QString& value);

// The items of 组合框_排序字段, of the keyword field combos (first combo's order) and of
// 组合框_日期类型: the only names the statement accepts for sorting, keywords and the period.
const QStringList& hubSortColumns();
const QStringList& hubKeywordFields();
const QStringList& hubPeriodColumns();

// The member-list statement with its bound values; `today` dates the 年龄 column.
BoundQuery buildMemberListQuery(const MemberListFilter& filter, const SqlDialect& dialect, const QDate& today);

}  // namespace lumetra
