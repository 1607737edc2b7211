#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

namespace lumetra {

class Connection;

// The members an operator may see: all of them, or those whose 所属工会 is exactly one of
// the paths of the operator's own node and its descendants.
struct MemberScope {
    bool all = false;   // admin or a holder of 全局管理; only they see 管理人
    QStringList paths;  // without `all`: the 所属工会 values seen; empty sees no member
};

// One node of the organisation table as far as paths go.
struct OrganisationNode {
    int id = 0;        // 本ID
    int parentId = 0;  // 父ID; 0 at the top level
    QString name;      // 机构名称
};

// The path of every node (names from the top level down, joined without separator), in the
// order of `nodes`. A parent is the first node of its number; a missing parent ends the path.
QStringList organisationPaths(const QList<OrganisationNode>& nodes);

// The paths of the nodes whose path is `department` and of all their descendants; none for
// an empty department or one that names no node.
QStringList scopePathsOf(const QList<OrganisationNode>& nodes, const QString& department);

// The scope of the logged-in operator, from his 所属部门 as stored now (kept in the context) and
// the organisation table as it is now. False when either table cannot be read.
bool ReadOperatorScope(Connection& connection, MemberScope& scope);

// The condition that keeps a query inside the scope, on the quoted column `pathColumn`
// holding 所属工会; its values are appended to `params`. Empty when the scope is all.
QString memberScopeCondition(const MemberScope& scope, const QString& pathColumn, QVariantList& params);

}  // namespace lumetra
