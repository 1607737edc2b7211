#pragma once

#include <QDialog>

#include "platform/Recordset.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace lumetra {

// 机构信息编辑: adds or modifies one organisation node, in the mode the tree window chose
// (organisationEditorMode). Stays open after a save.
class OrganisationEditorWindow : public QDialog {
    Q_OBJECT
public:
    explicit OrganisationEditorWindow(QWidget* parent = nullptr);

    void SaveOrganisation();

signals:
    // A node was written; the tree window refills its tree.
    void saved(int id);  // the node's 本ID as saved

private:
    void LoadOrganisationForEdit();
    void newNode();
    void modifyNode();
    void toggleParentTree();
    void chooseParent(QTreeWidgetItem* item);
    void setUnlocked(bool unlocked);

    Recordset m_recordset;  // 记录集1
    QLineEdit* m_parent;
    QPushButton* m_choose;
    QTreeWidget* m_tree;
    QLineEdit* m_id;
    QLineEdit* m_name;
    QLineEdit* m_person;
    QLineEdit* m_phone;
    QLineEdit* m_fax;
    QLineEdit* m_postcode;
    QLineEdit* m_address;
    QCheckBox* m_sync;
    QLabel* m_syncHint;
    QPushButton* m_new;
    QPushButton* m_modify;
    QPushButton* m_save;

    int m_rowId = 0;       // ID of the row being modified
    int m_originalId = 0;  // its 本ID when loaded
    int m_parentId = 0;    // the chosen parent's 本ID
};

}  // namespace lumetra
