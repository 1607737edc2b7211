/*
 * Shows the organisation tree beside read-only boxes for the current node and starts adding,
 * modifying and deleting from there. A change of the current item runs ShowOrganisationDetails,
 * which puts the node's 本ID into the application context and reads its row anew; deleteNode later
 * takes the number from that context. A save in the editor and a successful deletion both refill
 * the tree. The shared recordset must exist before the window is built, because the constructor
 * already fills the tree.
 */
#include "reference/OrganisationTreeWindow.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

#include "core/ApplicationContext.h"
#include "core/ChangeNotifier.h"
#include "platform/ui/ControlBuilder.h"
#include "platform/ui/Desktop.h"
#include "platform/ui/Prompter.h"
#include "platform/ui/ReadOnlyLook.h"
#include "reference/OrganisationEditorWindow.h"
#include "reference/OrganisationStore.h"
#include "reference/OrganisationTree.h"

namespace lumetra {

namespace {
struct DetailBox {
    const char* name;
    const char* label;
};
// The order must match the list of texts in ShowOrganisationDetails, which fills the boxes by
// index: a box added here without a text there would read past the end of that list.
const DetailBox kDetails[] = {{"编辑框_机构名称", "机构名称"}, {"编辑框_负责人", "负责人"},
                              {"编辑框_联系电话", "联系电话"}, {"编辑框_传真号码", "传真号码"},
                              {"编辑框_邮政编码", "邮政编码"}, {"编辑框_通讯地址", "通讯地址"}};
}  // namespace

OrganisationTreeWindow::OrganisationTreeWindow(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("OrganisationTreeWindow"));
    setWindowTitle(QStringLiteral("工会机构管理"));
    resize(680, 460);

    auto* treeGroup = new QGroupBox(QStringLiteral("组织机构列表"), this);
    m_tree = new QTreeWidget(treeGroup);
    m_tree->setObjectName(QStringLiteral("树型框1"));
    m_tree->setHeaderHidden(true);
    (new QVBoxLayout(treeGroup))->addWidget(m_tree);

    auto* detailGroup = new QGroupBox(QStringLiteral("机构详情"), this);
    auto* form = new QFormLayout(detailGroup);
    const ControlBuilder fields(detailGroup, form);
    for (const DetailBox& d : kDetails) {
        QLineEdit* box = fields.box(QString::fromUtf8(d.name), QString::fromUtf8(d.label));
        setReadOnlyLook(*box, true);
        m_details << box;
    }
    auto* buttons = new QHBoxLayout;
    const ControlBuilder row(this, buttons);
    connect(row.button(QStringLiteral("按钮_添加"), QStringLiteral("添加")), &QPushButton::clicked, this,
            [this] { openEditor(1); });
    connect(row.button(QStringLiteral("按钮_修改"), QStringLiteral("修改")), &QPushButton::clicked, this,
            [this] { openEditor(0); });
    connect(row.button(QStringLiteral("按钮_删除"), QStringLiteral("删除")), &QPushButton::clicked, this,
            &OrganisationTreeWindow::deleteNode);

    auto* right = new QVBoxLayout;
    right->addWidget(detailGroup);
    right->addStretch(1);
    right->addLayout(buttons);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(treeGroup, 1);
    layout->addLayout(right, 1);

    // Connected before the first fill, so that making the first item current already fills the
    // boxes and the selected number.
    connect(m_tree, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* current, QTreeWidgetItem*) { ShowOrganisationDetails(current); });
    refillTree();
}

void OrganisationTreeWindow::refillTree(int id) {
    // An empty root text leaves out the extra root item, so each item here stands for a stored
    // node and can be edited or deleted.
    FillOrgTree(*m_tree, *appContext().sharedRecordset, QString());
    m_tree->expandAll();
    // The node saved is the current one, shown through currentItemChanged.
    for (QTreeWidgetItemIterator it(m_tree); id > 0 && *it; ++it)
        if ((*it)->data(0, Qt::UserRole).toInt() == id) {
            // The fill has already made the first item current; this moves on to the wanted node.
            // A node shown under several parents is taken at its first place in the tree.
            m_tree->setCurrentItem(*it);
            break;
        }
    // With no item there is no node to announce, so the boxes and the selected number are reset by
    // hand; otherwise they could keep the node just deleted.
    if (!m_tree->currentItem()) ShowOrganisationDetails(nullptr);
}

void OrganisationTreeWindow::ShowOrganisationDetails(QTreeWidgetItem* item) {
    ApplicationContext& ctx = appContext();
    // The tree is filled with the default OrgItemValue::NodeId, so the value is the 本ID that
    // ReadOrganisation and DeleteOrganisation look for, not the row's ID.
    ctx.selectedOrganisationId = item ? item->data(0, Qt::UserRole).toInt() : 0;
    Organisation row;
    // A failed read may leave anything in row, so it is replaced by an empty one and the boxes go
    // blank. The selected number stays that of the item.
    if (!item || !ReadOrganisation(*ctx.sharedConnection, ctx.selectedOrganisationId, row)) row = Organisation();
    const QStringList texts{row.name, row.person, row.phone, row.fax, row.postcode, row.address};
    for (int i = 0; i < m_details.size(); ++i) m_details[i]->setText(texts[i]);
}

void OrganisationTreeWindow::openEditor(int mode) {
    // The mode travels through the application context and is set before the editor is
    // constructed: 1 from the add button, 0 from the modify button.
    appContext().organisationEditorMode = mode;
    OrganisationEditorWindow editor(this);
    connect(&editor, &OrganisationEditorWindow::saved, this, &OrganisationTreeWindow::refillTree);
    Desktop::runModal(editor);
}

void OrganisationTreeWindow::deleteNode() {
    QTreeWidgetItem* item = m_tree->currentItem();
    if (!item) {
        prompter().information(this, QStringLiteral("请选中要删除的项目"));
        return;
    }
    const QString hasChildren = QStringLiteral("当前选中项目存在子项目，删除它之前请选删除其子项目！");
    // Looked at before the question, so the operator is not asked to confirm a deletion that the
    // shown tree already rules out.
    if (item->childCount() > 0) {
        prompter().information(this, hasChildren);
        return;
    }
    if (!prompter().question(this, QStringLiteral("确定要删除当前选中的机构么？"))) return;
    // The tree may be older than the table: the store looks at the children once more.
    switch (DeleteOrganisation(*appContext().sharedConnection, appContext().selectedOrganisationId)) {
        case OrganisationDeleteResult::Deleted:
            break;
        case OrganisationDeleteResult::HasChildren:
            prompter().information(this, hasChildren);
            return;
        case OrganisationDeleteResult::Failed:
            prompter().information(this, QStringLiteral("信息保存失败！"));
            return;
    }
    // Called without a number, so the first item becomes current and its number replaces the
    // deleted one in the context before listeners hear of the change.
    refillTree();
    emit changeNotifier().organisationsChanged();
}

}  // namespace lumetra
