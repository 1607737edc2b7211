/*
 * Works out which organisation paths the logged-in operator may see and turns them into an SQL
 * condition. ReadOperatorScope fetches his department and the organisation rows and hands both to
 * scopePathsOf, which compares full paths built by organisationPaths. memberScopeCondition then
 * renders the resulting scope with bound values. Nodes are addressed by their index in the list,
 * and a parent is reached through a map from its number to an index.
 */
#include "core/MemberScope.h"

#include <QHash>
#include <QSet>

#include "core/ApplicationContext.h"
#include "core/Rights.h"
#include "platform/Connection.h"

namespace lumetra {

QStringList organisationPaths(const QList<OrganisationNode>& nodes) {
    QHash<int, int> first;  // 本ID -> index of its first node
    // Going backwards lets the lowest index overwrite the later ones, so a repeated number
    // resolves to its first node.
    for (int i = nodes.size() - 1; i >= 0; --i) first.insert(nodes[i].id, i);
    QStringList paths;
    paths.reserve(nodes.size());
    for (int i = 0; i < nodes.size(); ++i) {
        QString path;
        QSet<int> seen;
        // Visited indices end a parent cycle: if A and B are each other's parent, A gets the path
        // "BA" and the walk stops.
        for (int at = i; at >= 0 && !seen.contains(at);) {
            seen.insert(at);
            path.prepend(nodes[at].name);
            at = nodes[at].parentId == 0 ? -1 : first.value(nodes[at].parentId, -1);
        }
        paths << path;
    }
    return paths;
}

QStringList scopePathsOf(const QList<OrganisationNode>& nodes, const QString& department) {
    if (department.isEmpty()) return {};
    const QStringList paths = organisationPaths(nodes);
    QHash<int, int> first;
    for (int i = nodes.size() - 1; i >= 0; --i) first.insert(nodes[i].id, i);
    QStringList seen;
    QSet<QString> taken;
    for (int i = 0; i < nodes.size(); ++i) {
        // Inside the scope when the node or one of its ancestors has the department's path.
        bool inside = false;
        QSet<int> walked;
        for (int at = i; at >= 0 && !walked.contains(at) && !inside;) {
            walked.insert(at);
            // With A at the top, B under it and C under B, department "AB" yields "AB" and "ABC":
            // C qualifies when its walk reaches B.
            inside = paths[at] == department;
            at = nodes[at].parentId == 0 ? -1 : first.value(nodes[at].parentId, -1);
        }
        if (inside && !taken.contains(paths[i])) {
            taken.insert(paths[i]);
            seen << paths[i];
        }
    }
    return seen;
}

bool ReadOperatorScope(Connection& connection, MemberScope& scope) {
    // Cleared first, so a failed read leaves a scope that sees nobody.
    scope = MemberScope{};
    if (OperatorHoldsRight(QStringLiteral("全局管理"))) {
        scope.all = true;
        return true;
    }
    // The operator's 所属部门 is read again too: a rename of his node at another workstation
    // rewrote it.
    Recordset rs;
    if (!connection.query(rs,
                          QStringLiteral("SELECT \"所属部门\" FROM \"用户权限信息表\" WHERE \"用户名称\" = ? ORDER BY "
                                         "\"用户编号\""),
                          {appContext().currentUserName}, QStringLiteral("用户权限信息表")))
        return false;
    rs.moveFirst();
    // Without a row for this user the context keeps the department it had.
    if (!rs.eof()) appContext().currentDepartment = rs.text(QStringLiteral("所属部门"));
    if (!connection.query(
            rs, QStringLiteral("SELECT \"本ID\", \"父ID\", \"机构名称\" FROM \"组织机构信息表\" ORDER BY \"ID\""), {},
            QStringLiteral("组织机构信息表")))
        return false;
    QList<OrganisationNode> nodes;
    for (rs.moveFirst(); !rs.eof(); rs.moveNext())
        nodes << OrganisationNode{static_cast<int>(rs.integer(QStringLiteral("本ID"))),
                                  static_cast<int>(rs.integer(QStringLiteral("父ID"))),
                                  rs.text(QStringLiteral("机构名称"))};
    scope.paths = scopePathsOf(nodes, appContext().currentDepartment);
    return true;
}

QString memberScopeCondition(const MemberScope& scope, const QString& pathColumn, QVariantList& params) {
    if (scope.all) return {};
    // An empty string would mean no restriction, so an empty scope needs a condition that is false
    // for every row.
    if (scope.paths.isEmpty()) return QStringLiteral("1 = 0");
    QStringList marks;
    // Two paths give "IN (?, ?)"; values are appended, so params must already hold those of
    // earlier placeholders.
    for (const QString& p : scope.paths) {
        marks << QStringLiteral("?");
        params << p;
    }
    return pathColumn + QStringLiteral(" IN (") + marks.join(QStringLiteral(", ")) + QLatin1Char(')');
}

}  // namespace lumetra
