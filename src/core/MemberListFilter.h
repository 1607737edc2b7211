#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include "core/MemberScope.h"

namespace lumetra {

// A statement with its bound values.
struct BoundQuery {
    QString sql;
    QVariantList params;
    bool isEmpty() const { return sql.isEmpty(); }
};

// One keyword condition of the hub's searches; the keyword is already escaped for LIKE.
struct KeywordCondition {
    QString field;         // a column of 会员信息表 offered by the field combos
    bool contains = true;  // "包含" (LIKE) or "等于" (=)
    QString keyword;
};

// Everything the hub's member list depends on. The hub keeps the filter of its last load, so
// prints and exports build the same list with columns of their own.
struct MemberListFilter {
    QStringList columns;         // the tab's column list (may hold 年龄), already checked
    MemberScope scope;           // the operator's data scope, read at the load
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

    // No list was loaded yet.
    bool isEmpty() const { return columns.isEmpty(); }
};

}  // namespace lumetra
