#pragma once

#include <QList>
#include <QString>

#include "platform/Recordset.h"

class QTreeWidget;

namespace lumetra {

class Connection;

// One row of 组织机构信息表.
struct Organisation {
    int rowId = 0;     // ID
    int id = 0;        // 本ID
    int parentId = 0;  // 父ID; 0 at the top level
    QString name;      // 机构名称
    QString person;    // 负责人
    QString phone;     // 联系电话
    QString fax;       // 传真号码
    QString postcode;  // 邮政编码
    QString address;   // 通讯地址
    QString treeCode;  // TreeCode
};

// The row of the recordset's current record.
Organisation OrganisationFromRecord(const Recordset& rs);
// Every node, in the text order of TreeCode (rows with equal codes in row order).
// False when the query fails; the recordset is left closed.
bool ReadOrganisations(Connection& connection, Recordset& rs, QList<Organisation>& rows);

// What a tree item carries as its value (Qt::UserRole): the node's 本ID or its row's ID.
enum class OrgItemValue { NodeId, RowId };

// Clears the tree and shows the nodes: item text 机构名称, item value 本ID (or ID) in
// Qt::UserRole. A non-empty root text comes first as a top-level item of value 0. Rows are taken
// in the text order of TreeCode; a row goes under every item already shown whose node's 本ID is
// its 父ID, or at the top level when 父ID is 0 or no item matches. The first item becomes current.
void FillOrgTreeFromRows(QTreeWidget& tree, QList<Organisation> rows, const QString& rootText,
                         OrgItemValue value = OrgItemValue::NodeId);
// The same from 组织机构信息表 through the shared connection; a failed query leaves the tree
// with the root item only.
void FillOrgTree(QTreeWidget& tree, Recordset& rs, const QString& rootText, OrgItemValue value = OrgItemValue::NodeId);

}  // namespace lumetra
