#pragma once

#include <QDialog>

#include "platform/Recordset.h"

class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace lumetra {

// 工会机构管理: the organisation tree with the chosen node's details; adds, modifies and
// deletes nodes.
class OrganisationTreeWindow : public QDialog {
    Q_OBJECT
public:
    explicit OrganisationTreeWindow(QWidget* parent = nullptr);

    // Fills the tree; the node of that 本ID becomes current, else the first item.
    void refillTree(int id = 0);

private:
    void ShowOrganisationDetails(QTreeWidgetItem* item);
    void openEditor(int mode);
    void deleteNode();

    Recordset m_recordset;  // 记录集1
    QTreeWidget* m_tree;
    QList<QLineEdit*> m_details;
};

}  // namespace lumetra
