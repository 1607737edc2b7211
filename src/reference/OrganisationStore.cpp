/*
 * Reads, saves and deletes organisation nodes and keeps three things in step: the 父ID links, the
 * chain of numbers in TreeCode, and the path texts held by members and operators.
 * SaveOrganisationNode does this in one write unit: it reads the rows, builds the changed tree in
 * memory, refuses what does not fit, and only then writes the node, its branch and the paths. The
 * code allows for a 本ID shared by several rows, so rows are told apart by list index in memory and
 * by ID in the updates.
 */
#include "reference/OrganisationStore.h"

#include <QPair>
#include <QSet>

#include "core/WriteUnit.h"
#include "platform/Connection.h"
#include "platform/SqlDialect.h"

namespace lumetra {

namespace {
const QString kTableName = QStringLiteral("组织机构信息表");
const QString kTable = SqlDialect::quote(kTableName);

// A number held twice gives the first row in list order. The -1 for an unknown number makes
// pathOfRow return an empty path.
int indexOfId(const QList<Organisation>& rows, int id) {
    for (int i = 0; i < rows.size(); ++i)
        if (rows[i].id == id) return i;
    return -1;
}

// Names from the top level down to rows[index]; a parent is the first node of its number.
QString pathOfRow(const QList<Organisation>& rows, int index) {
    QString path;
    // Rows already visited end the walk, so parents that form a loop cannot keep it running. A
    // parent number without a row ends it too, and the path then starts at that node.
    QSet<int> seen;
    while (index >= 0 && !seen.contains(index)) {
        seen.insert(index);
        path.prepend(rows[index].name);
        index = rows[index].parentId == 0 ? -1 : indexOfId(rows, rows[index].parentId);
    }
    return path;
}

// The node's number as it stands at the end of its TreeCode.
QString ownNumber(const Organisation& o) {
    // "0>1>007" gives "007" with its zeros kept. A code without '>' or with nothing after it falls
    // back to the 本ID.
    const qsizetype sep = o.treeCode.lastIndexOf(QLatin1Char('>'));
    const QString number = sep >= 0 ? o.treeCode.mid(sep + 1) : QString();
    return number.isEmpty() ? QString::number(o.id) : number;
}

// The branch below rows[node] by 父ID, parents before children: (row, its parent's row).
QList<QPair<int, int>> branchBelow(const QList<Organisation>& rows, int node) {
    QList<QPair<int, int>> branch;
    // The node counts as taken from the start, so a loop in 父ID cannot bring it into its own
    // branch, and a row is added once at most. Going level by level gives the order that the
    // TreeCode rebuild depends on.
    QSet<int> taken{node};
    QList<int> level{node};
    while (!level.isEmpty()) {
        QList<int> next;
        for (const int parent : level)
            for (int i = 0; i < rows.size(); ++i)
                if (!taken.contains(i) && rows[i].parentId == rows[parent].id) {
                    taken.insert(i);
                    branch.append({i, parent});
                    next << i;
                }
        level = next;
    }
    return branch;
}

// One statement: every path of `changes` (old, new) in the column becomes its new text.
ExecResult rewritePaths(Connection& c, const WriteUnit::Held&, const QString& table, const QString& column,
                        const QList<QPair<QString, QString>>& changes) {
    // A single CASE matters because a new path can equal another old one. Renaming "A" with child
    // "B" to "AB" changes A to AB and AB to ABB; separate updates could carry a member of A on to
    // ABB. The WHERE keeps other rows from becoming NULL, as the CASE has no ELSE. The list must
    // not be empty, or the SQL would be invalid.
    const QString col = SqlDialect::quote(column);
    QString cases;
    QStringList marks;
    QVariantList caseValues;
    QVariantList inValues;
    for (const auto& [from, to] : changes) {
        cases += QStringLiteral(" WHEN ? THEN ?");
        caseValues << from << to;
        marks << QStringLiteral("?");
        inValues << from;
    }
    // The placeholders of the CASE stand before those of the IN list, so their values are bound
    // first.
    return c.execute(QStringLiteral("UPDATE %1 SET %2 = CASE %2%3 END WHERE %2 IN (%4)")
                         .arg(SqlDialect::quote(table), col, cases, marks.join(QStringLiteral(", "))),
                     caseValues + inValues);
}

bool oneRow(const ExecResult& r, QString& error) {
    const ExecResult checked = requireRows(r);
    if (!checked.ok) error = checked.error;
    return checked.ok;
}
}  // namespace

std::optional<int> NextOrganisationId(Connection& connection) {
    Recordset rs;
    if (!connection.query(rs, QStringLiteral("SELECT MAX(\"本ID\") FROM ") + kTable)) return std::nullopt;
    // MAX over an empty table still returns one row, holding NULL, which reads as 0 and gives 1 as
    // the first number. A highest number of 12 gives 13.
    rs.moveFirst();
    return (rs.eof() ? 0 : rs.value(0).toInt()) + 1;
}

bool ReadOrganisation(Connection& connection, int id, Organisation& row) {
    Recordset rs;
    // Of several rows with this number, the order by ID puts the oldest first. The caller's row
    // stays untouched on false, which covers both a failed read and an unknown number.
    if (!connection.query(rs, QStringLiteral("SELECT * FROM %1 WHERE \"本ID\" = ? ORDER BY \"ID\"").arg(kTable), {id},
                          QStringLiteral("组织机构信息表")) ||
        rs.eof())
        return false;
    row = OrganisationFromRecord(rs);
    return true;
}

QString OrganisationPathOfRow(const QList<Organisation>& rows, int index) {
    return pathOfRow(rows, index);
}

QString OrganisationPath(const QList<Organisation>& rows, int id) {
    return pathOfRow(rows, indexOfId(rows, id));
}

OrganisationSaveOutcome SaveOrganisationNode(Connection& connection, const OrganisationEdit& edit) {
    OrganisationSaveOutcome out;
    Organisation node;
    WriteUnit unit(connection);
    // Members' paths rewritten: every member row, before the table, as every write holds them.
    if (edit.renameMemberPaths) unit.allMembers();
    // An empty WriteResult ends the unit as failed, and the lambda leaves the reason in out.result
    // or out.error.
    const WriteResult written = unit.tables({kTableName}).run([&](const WriteUnit::Held& held) -> WriteResult {
        QList<Organisation> rows;
        Recordset rs;
        // Read inside the unit, so the checks and the writes rest on the same rows.
        if (!ReadOrganisations(connection, rs, rows)) {
            out.error = connection.lastError();
            return WriteResult{};
        }
        int self = -1;
        if (!edit.add) {
            // Looked up by ID, since the number may be shared or about to change.
            for (int i = 0; i < rows.size() && self < 0; ++i)
                if (rows[i].rowId == edit.rowId) self = i;
            if (self < 0) {
                out.error = QStringLiteral("the node's row is gone");
                return WriteResult{};
            }
        }
        // A new or changed number must be free. An unchanged one passes even if another row shares
        // it, so such a node can still be edited. When adding, self is -1 and every row is
        // compared.
        for (int i = 0; i < rows.size(); ++i)
            if (i != self && rows[i].id == edit.id && (edit.add || edit.id != edit.originalId)) {
                out.result = OrganisationSaveOutcome::IdTaken;
                return WriteResult{};
            }
        const QList<QPair<int, int>> branch = self >= 0 ? branchBelow(rows, self) : QList<QPair<int, int>>();
        // Top nodes hang from "0": node 5 gets "0>5", and its child 12 gets "0>5>12".
        QString parentCode = QStringLiteral("0");
        if (edit.parentId != 0) {
            // A node placed under itself or its own branch would form a loop that no longer
            // reaches the top.
            bool inside = self >= 0 && edit.parentId == rows[self].id;
            for (const auto& member : branch) inside = inside || rows[member.first].id == edit.parentId;
            if (inside) {
                out.result = OrganisationSaveOutcome::ParentInsideNode;
                return WriteResult{};
            }
            const int parent = indexOfId(rows, edit.parentId);
            if (parent < 0) {
                out.result = OrganisationSaveOutcome::ParentMissing;
                return WriteResult{};
            }
            parentCode = rows[parent].treeCode;
        }

        node.id = edit.id;
        node.parentId = edit.parentId;
        node.name = edit.name;
        node.person = edit.person;
        node.phone = edit.phone;
        node.fax = edit.fax;
        node.postcode = edit.postcode;
        node.address = edit.address;
        node.treeCode = parentCode + QLatin1Char('>') + edit.number;

        // The tree as it will stand: the branch follows the node, children name its new number,
        // codes its new TreeCode.
        QList<Organisation> after = rows;
        const int at = self >= 0 ? self : int(after.size());
        if (self >= 0) {
            node.rowId = edit.rowId;
            after[self] = node;
        } else {
            after << node;
        }
        // Parents come first in the branch, so the parent's code is already the new one. Moving
        // node 5 under node 1 turns "0>5>12" into "0>1>5>12". Only direct children take the node's
        // number as 父ID; deeper rows have parents whose numbers stay.
        for (const auto& [row, parent] : branch) {
            Organisation& d = after[row];
            if (parent == self) d.parentId = node.id;
            d.treeCode = after[parent].treeCode + QLatin1Char('>') + ownNumber(rows[row]);
        }
        // Paths are names joined without a separator: two nodes of one path would merge their members.
        QList<int> moved{at};
        for (const auto& m : branch) moved << m.first;
        QStringList paths;
        for (int i = 0; i < after.size(); ++i) paths << pathOfRow(after, i);
        for (const int i : moved) {
            const QString& path = paths[i];
            // For example, "总工会" with "一部" and "总工" with "会一部" both join to "总工会一部".
            for (int j = 0; j < after.size(); ++j)
                if (!moved.contains(j) && paths[j] == path) {
                    out.result = OrganisationSaveOutcome::PathTaken;
                    out.takenPath = path;
                    return WriteResult{};
                }
        }

        // Paths that named the branch name it as it now stands.
        QList<QPair<QString, QString>> changes;
        // An added node has no old path. For a changed one, renaming "一部" under "总工会" to "二部"
        // gives the pair "总工会一部", "总工会二部", and one more for each node below whose path changes. A
        // new phone number alone gives no pairs.
        if (self >= 0)
            for (const int i : moved) {
                const QString from = pathOfRow(rows, i);
                if (!from.isEmpty() && from != paths[i]) changes.append({from, paths[i]});
            }
        if (!changes.isEmpty() && !edit.renameMemberPaths) {
            QStringList marks;
            QVariantList froms;
            for (const auto& change : changes) {
                marks << QStringLiteral("?");
                froms << change.first;
            }
            const QVariant held =
                connection.scalar(QStringLiteral("SELECT COUNT(*) FROM \"会员信息表\" WHERE \"所属工会\" IN (%1)")
                                      .arg(marks.join(QStringLiteral(", "))),
                                  froms);
            // An invalid value means the count could not be read, which must not pass for zero
            // members.
            if (!held.isValid()) {
                out.error = connection.lastError();
                return WriteResult{};
            }
            if (held.toInt() > 0) {
                out.result = OrganisationSaveOutcome::MembersKeepOldPath;
                out.membersOnOldPath = held.toInt();
                out.oldPath = changes.first().first;
                return WriteResult{};  // before anything is written
            }
        }
        // Bound by position in both statements, so the order must match the column list below.
        const QVariantList values{node.id,  node.parentId, node.name,    node.person,  node.phone,
                                  node.fax, node.postcode, node.address, node.treeCode};
        const QString columns = QStringLiteral(
            "\"本ID\", \"父ID\", \"机构名称\", \"负责人\", \"联系电话\", \"传真号码\", \"邮政编码\", \"通讯地址\", "
            "\"TreeCode\"");
        if (edit.add) {
            if (!oneRow(
                    connection.execute(
                        QStringLiteral("INSERT INTO %1 (%2) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)").arg(kTable, columns),
                        values),
                    out.error))
                return WriteResult{};
            // The number was checked to be free above, so the row found here is the one just
            // inserted.
            node.rowId =
                connection
                    .scalar(QStringLiteral("SELECT MAX(\"ID\") FROM %1 WHERE \"本ID\" = ?").arg(kTable), {node.id})
                    .toInt();
        } else {
            QString sets = columns;
            // Turns the column list into assignments: each name followed by a comma gets "= ?"
            // here, and the last one gets it from the statement text.
            sets.replace(QStringLiteral("\","), QStringLiteral("\" = ?,"));
            if (!oneRow(connection.execute(QStringLiteral("UPDATE %1 SET %2 = ? WHERE \"ID\" = ?").arg(kTable, sets),
                                           values + QVariantList{node.rowId}),
                        out.error))
                return WriteResult{};
        }
        for (const auto& [row, parent] : branch) {
            const Organisation& d = after[row];
            // Only rows whose link or code differs are written. A mere rename leaves both alone
            // where the codes were already consistent.
            if (d.parentId == rows[row].parentId && d.treeCode == rows[row].treeCode) continue;
            if (!oneRow(connection.execute(
                            QStringLiteral("UPDATE %1 SET \"父ID\" = ?, \"TreeCode\" = ? WHERE \"ID\" = ?").arg(kTable),
                            {d.parentId, d.treeCode, d.rowId}),
                        out.error))
                return WriteResult{};
        }

        // Operators follow every changed path, members only with the option set. Arriving here
        // without it means the count above found no member on an old path. No row count is
        // required, since there may be no operator on these paths.
        if (!changes.isEmpty()) {
            ExecResult r =
                rewritePaths(connection, held, QStringLiteral("用户权限信息表"), QStringLiteral("所属部门"), changes);
            if (r.ok && edit.renameMemberPaths)
                r = rewritePaths(connection, held, QStringLiteral("会员信息表"), QStringLiteral("所属工会"), changes);
            if (!r.ok) {
                out.error = r.error;
                return WriteResult{};
            }
        }
        return ExecResult{true, 0, {}};
    });
    if (!written) {
        // The lambda can succeed and the unit still fail afterwards; the unit's own error is used
        // then.
        if (out.result == OrganisationSaveOutcome::Failed && out.error.isEmpty()) out.error = written.error;
        return out;
    }
    // Set only after the run has succeeded, so a failed unit cannot report Saved.
    out.result = OrganisationSaveOutcome::Saved;
    out.rowId = node.rowId;
    out.treeCode = node.treeCode;
    return out;
}

OrganisationDeleteResult DeleteOrganisation(Connection& connection, int id) {
    OrganisationDeleteResult result = OrganisationDeleteResult::Failed;
    const WriteResult written =
        WriteUnit(connection).tables({kTableName}).run([&](const WriteUnit::Held&) -> WriteResult {
            // A node that names itself as parent is not its own child here, or it could never be
            // deleted.
            const QVariant children = connection.scalar(
                QStringLiteral("SELECT COUNT(*) FROM %1 WHERE \"父ID\" = ? AND \"本ID\" <> ?").arg(kTable), {id, id});
            if (!children.isValid()) return WriteResult{};
            if (children.toInt() > 0) {
                result = OrganisationDeleteResult::HasChildren;
                return WriteResult{};
            }
            // If several rows share the number, only the one with the lowest ID goes, the same row
            // that ReadOrganisation asks for first.
            const ExecResult r = requireRows(connection.execute(
                QStringLiteral("DELETE FROM %1 WHERE \"ID\" = (SELECT MIN(\"ID\") FROM %1 WHERE \"本ID\" = ?)")
                    .arg(kTable),
                {id}));
            if (r) result = OrganisationDeleteResult::Deleted;
            return r;
        });
    // Deleted only once committed.
    if (!written && result == OrganisationDeleteResult::Deleted) return OrganisationDeleteResult::Failed;
    return result;
}

}  // namespace lumetra
