#pragma once

#include <QObject>
#include <QString>
#include <functional>

#include "reference/OrganisationTree.h"

class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace lumetra {

// The path of a node as the organisation boxes hold it: the texts from the top level down to the
// node, joined without separator ("总工会一分会财务组").
QString OrganisationPathOf(const QTreeWidgetItem* item);

// Keeps a tree floating over `window` just under `box`, as wide as the box and down to the
// window's bottom (never shorter than `height`), also when the window changes size; Enter in the
// tree calls `choose` with its current node instead of reaching the window's buttons.
void floatTreeUnderBox(QTreeWidget& tree, QWidget& box, QWidget& window, int height,
                       std::function<void(QTreeWidgetItem*)> choose);
// Places the tree as floatTreeUnderBox keeps it; for the moment it is shown.
void placeTreeUnderBox(QTreeWidget& tree, const QWidget& box, const QWidget& window, int height);

// The organisation drop-down of a read-only path box: the button "按钮_选择组织" ("选择") shows
// the tree "树型框1" just under the box, filled by FillOrgTree with the root text given, and
// turns into "关闭", which hides it again. Double-clicking a node or Enter on it writes its path into the box,
// hides the tree and emits chosen() with the path and the item's value (本ID, or the row's ID
// when asked for; the root item 0). The tree floats over the window, as wide as the box.
//
//   auto* orgs = new OrganisationPathDropDown(unionBox, window);   // or (box, window, "无")
//   row->addWidget(unionBox); row->addWidget(orgs->button());
class OrganisationPathDropDown : public QObject {
    Q_OBJECT
public:
    OrganisationPathDropDown(QLineEdit* box, QWidget* window, const QString& rootText = QString(),
                             OrgItemValue value = OrgItemValue::NodeId);

    QPushButton* button() const { return m_button; }
    QTreeWidget* tree() const { return m_tree; }

    void toggle();  // the button's click
    void close();   // hides the tree and puts "选择" back

signals:
    void chosen(const QString& path, int value);

private:
    void choose(QTreeWidgetItem* item);

    QLineEdit* m_box;
    QWidget* m_window;
    QString m_rootText;
    OrgItemValue m_value;
    QPushButton* m_button;
    QTreeWidget* m_tree;
};

}  // namespace lumetra
