#pragma once

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include "core/MemberListFilter.h"
#include "platform/SqlDialect.h"

namespace lumetra {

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
// The same rows in the same order with the caller's columns, in their order: names of
// 会员信息表 and 年龄 (computed) kept, others dropped; 管理人 after them only with `withManager`
// and for an operator who sees every member. The data scope applies either way.
BoundQuery buildMemberListQuery(const MemberListFilter& filter, const SqlDialect& dialect, const QDate& today,
                                const QStringList& columns, bool withManager);

}  // namespace lumetra
