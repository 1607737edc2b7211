/*
 * Turns the rows of 组织机构信息表 into Organisation values and hangs them into a QTreeWidget.
 * FillOrgTree reads through the shared connection and passes the list on to FillOrgTreeFromRows,
 * which can also be fed rows already at hand. Placement depends on order: a row is matched only
 * against items made before it, so a parent has to come before its children in TreeCode order.
 */
#include "reference/OrganisationTree.h"

#include <QTreeWidget>
#include <algorithm>

#include "core/ApplicationContext.h"
#include "platform/Connection.h"

namespace lumetra {

Organisation OrganisationFromRecord(const Recordset& rs) {
    Organisation o;
    o.rowId = static_cast<int>(rs.integer(QStringLiteral("ID")));
    o.id = static_cast<int>(rs.integer(QStringLiteral("本ID")));
    o.parentId = static_cast<int>(rs.integer(QStringLiteral("父ID")));
    o.name = rs.text(QStringLiteral("机构名称"));
    o.person = rs.text(QStringLiteral("负责人"));
    o.phone = rs.text(QStringLiteral("联系电话"));
    o.fax = rs.text(QStringLiteral("传真号码"));
    o.postcode = rs.text(QStringLiteral("邮政编码"));
    o.address = rs.text(QStringLiteral("通讯地址"));
    o.treeCode = rs.text(QStringLiteral("TreeCode"));
    return o;
}

bool ReadOrganisations(Connection& connection, Recordset& rs, QList<Organisation>& rows) {
    // Emptied before the query, so a failure hands back no rows rather than the caller's old ones.
    rows.clear();
    const bool ok =
        connection.query(rs, QStringLiteral("SELECT * FROM \"组织机构信息表\" ORDER BY \"TreeCode\", \"ID\""), {},
                         QStringLiteral("组织机构信息表"));
    if (ok)
        for (rs.moveFirst(); !rs.eof(); rs.moveNext()) rows << OrganisationFromRecord(rs);
    rs.close();
    return ok;
}

void FillOrgTreeFromRows(QTreeWidget& tree, QList<Organisation> rows, const QString& rootText, OrgItemValue value) {
    // Code-unit order is the plain text order both engines use for TreeCode.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const Organisation& a, const Organisation& b) { return a.treeCode < b.treeCode; });
    tree.clear();
    // Every item in the order it was added, with its node's 本ID (the root: 0).
    QList<QPair<QTreeWidgetItem*, int>> items;
    const auto makeItem = [&items](const QString& text, int itemValue, int nodeId) {
        auto* item = new QTreeWidgetItem(QStringList{text});
        item->setData(0, Qt::UserRole, itemValue);
        items.append({item, nodeId});
        return item;
    };
    // The root item is no parent for the others: rows with 父ID 0 skip the search below and stand
    // beside it at the top level.
    if (!rootText.isEmpty()) tree.addTopLevelItem(makeItem(rootText, 0, 0));
    for (const Organisation& row : rows) {
        const int itemValue = value == OrgItemValue::RowId ? row.rowId : row.id;
        bool placed = false;
        if (row.parentId != 0) {
            // The count is fixed before the loop because makeItem appends to items. Without it, a
            // row with 本ID 5 and 父ID 5 placed under another node 5 would then match itself, and
            // again each item made for it, without end. Two shown items numbered 5 each get their
            // own copy of a child.
            const qsizetype shown = items.size();
            for (qsizetype p = 0; p < shown; ++p) {
                if (items[p].second != row.parentId) continue;
                QTreeWidgetItem* parent = items[p].first;
                parent->addChild(makeItem(row.name, itemValue, row.id));
                placed = true;
            }
        }
        if (!placed) tree.addTopLevelItem(makeItem(row.name, itemValue, row.id));
    }
    if (!items.isEmpty()) tree.setCurrentItem(tree.topLevelItem(0));
}

void FillOrgTree(QTreeWidget& tree, Recordset& rs, const QString& rootText, OrgItemValue value) {
    QList<Organisation> rows;
    // Without a shared connection rows stays empty, which gives the same tree as a failed query.
    if (Connection* c = appContext().sharedConnection) ReadOrganisations(*c, rs, rows);
    FillOrgTreeFromRows(tree, rows, rootText, value);
}

}  // namespace lumetra
