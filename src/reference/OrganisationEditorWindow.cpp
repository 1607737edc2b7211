/*
 * Collects the fields of one organisation node, checks them and hands them to
 * SaveOrganisationNode, which does the database work. The constructor takes its starting state
 * from organisationEditorMode: 1 begins an empty node, other values load the node of
 * selectedOrganisationId. m_rowId and m_originalId identify the node being changed and m_parentId
 * its parent; the text in the parent box is only for display. A successful save locks the form and
 * emits the signals, and 新增 or 修改 unlocks it again after setting the mode for the next save.
 */
#include "reference/OrganisationEditorWindow.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "core/ApplicationContext.h"
#include "core/ChangeNotifier.h"
#include "platform/ui/ControlBuilder.h"
#include "platform/ui/Prompter.h"
#include "reference/OrganisationPathDropDown.h"
#include "reference/OrganisationStore.h"
#include "reference/OrganisationTree.h"

namespace lumetra {

namespace {
const QString kNone = QStringLiteral("无");
// Also serves as the state of the drop-down: toggleParentTree takes a button with this text to
// mean that the tree is closed.
const QString kChoose = QStringLiteral("选择");
constexpr int kParentTreeHeight = 150;  // the least the parent tree shows

// The editor stores every text without blanks.
QString withoutBlanks(const QString& text) {
    // Inner blanks, tabs and line breaks go as well as those at the ends, so "工会 一部" becomes
    // "工会一部".
    QString out;
    for (const QChar c : text)
        if (!c.isSpace()) out += c;
    return out;
}
}  // namespace

OrganisationEditorWindow::OrganisationEditorWindow(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("OrganisationEditorWindow"));
    setWindowTitle(QStringLiteral("机构信息编辑"));
    resize(520, 460);

    auto* parentRow = new QHBoxLayout;
    const ControlBuilder make(this);
    m_parent = make.into(parentRow).box(QStringLiteral("编辑框_上级机构"));
    parentRow->setStretchFactor(m_parent, 1);
    // Read-only, so a parent comes from the tree or from loading a node, and the name shown has a
    // number behind it in m_parentId.
    m_parent->setReadOnly(true);
    m_choose = make.into(parentRow).button(QStringLiteral("按钮_选择"), kChoose);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("上级机构"), parentRow);
    const ControlBuilder fields = make.into(form);
    m_id = fields.box(QStringLiteral("编辑框_机构ID"), QStringLiteral("机构ID"));
    // Lets through digits and blanks, and also an empty box. SaveOrganisation removes the blanks
    // and checks the value itself.
    m_id->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9 ]*")), m_id));
    m_name = fields.box(QStringLiteral("编辑框_机构名称"), QStringLiteral("机构名称"));
    m_person = fields.box(QStringLiteral("编辑框_负责人"), QStringLiteral("负责人"));
    m_phone = fields.box(QStringLiteral("编辑框_联系电话"), QStringLiteral("联系电话"));
    m_fax = fields.box(QStringLiteral("编辑框_传真号码"), QStringLiteral("传真号码"));
    m_postcode = fields.box(QStringLiteral("编辑框_邮政编码"), QStringLiteral("邮政编码"));
    m_address = fields.box(QStringLiteral("编辑框_通讯地址"), QStringLiteral("通讯地址"));
    auto* syncRow = new QHBoxLayout;
    m_sync =
        make.into(syncRow).checkBox(QStringLiteral("选择框_同步更新"), QStringLiteral("同步更新会员所属工会部门信息"));
    m_syncHint = make.into(syncRow).label(QStringLiteral("标签_同步提示"),
                                          QStringLiteral("（如果上级机构或机构名称有改动，建议选中此项）"));
    syncRow->setStretchFactor(m_syncHint, 1);
    auto* buttons = new QHBoxLayout;
    const ControlBuilder row = make.into(buttons);
    m_new = row.button(QStringLiteral("按钮_新增"), QStringLiteral("新增"));
    m_modify = row.button(QStringLiteral("按钮_修改"), QStringLiteral("修改"));
    m_save = row.button(QStringLiteral("按钮_保存"), QStringLiteral("保存"));
    auto* layout = new QVBoxLayout(this);
    const auto hint = [this, layout](const QString& text) {
        auto* l = new QLabel(text, this);
        l->setWordWrap(true);
        layout->addWidget(l);
    };
    hint(
        QStringLiteral("提示：一般以软件使用单位为最高机构。最高机构的上级机构选择“无”。"
                       "该单位下属各部门则以单位名称作为上级机构。录入时应最先录入最高机构名称。"));
    layout->addLayout(form);
    layout->addLayout(syncRow);
    hint(QStringLiteral("提示：双击树形框内的项目即可选择 上级机构"));
    layout->addStretch(1);
    layout->addLayout(buttons);

    // The drop-down tree floats over the form, outside the layout.
    m_tree = new QTreeWidget(this);
    m_tree->setObjectName(QStringLiteral("树型框1"));
    m_tree->setHeaderHidden(true);
    m_tree->hide();

    connect(m_choose, &QPushButton::clicked, this, &OrganisationEditorWindow::toggleParentTree);
    connect(m_tree, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item, int) { chooseParent(item); });
    // Enter goes through the same chooseParent as a double click, so both set the text, the number
    // and the button alike.
    floatTreeUnderBox(*m_tree, *m_parent, *this, kParentTreeHeight,
                      [this](QTreeWidgetItem* item) { chooseParent(item); });
    connect(m_new, &QPushButton::clicked, this, &OrganisationEditorWindow::newNode);
    connect(m_modify, &QPushButton::clicked, this, &OrganisationEditorWindow::modifyNode);
    connect(m_save, &QPushButton::clicked, this, &OrganisationEditorWindow::SaveOrganisation);

    // An added node has no earlier path that members could hold, so the sync option is hidden.
    // SaveOrganisation tests isHidden and then ignores the tick.
    if (appContext().organisationEditorMode == 1) {
        m_sync->hide();
        m_syncHint->hide();
        newNode();
    } else {
        // Without 新增, a window opened to modify stays with its one node.
        m_new->hide();
        LoadOrganisationForEdit();
        setUnlocked(true);
    }
}

// Switches the inputs and 保存 together, with 新增 and 修改 in the opposite state. After a save, 保存
// therefore cannot be clicked again until one of those two has set the mode. The sync box is not
// part of this and stays usable.
void OrganisationEditorWindow::setUnlocked(bool unlocked) {
    for (QWidget* w : std::initializer_list<QWidget*>{m_parent, m_choose, m_id, m_name, m_person, m_phone, m_fax,
                                                      m_postcode, m_address, m_save})
        w->setEnabled(unlocked);
    m_new->setEnabled(!unlocked);
    m_modify->setEnabled(!unlocked);
}

void OrganisationEditorWindow::LoadOrganisationForEdit() {
    Connection& c = *appContext().sharedConnection;
    Organisation row;
    // The number can be edited in the form, so the row's ID is kept beside it to find the row
    // again. The original number lets the save tell a changed number from an unchanged one.
    m_originalId = appContext().selectedOrganisationId;
    ReadOrganisation(c, m_originalId, row);
    m_rowId = row.rowId;
    // A node whose parent row is gone shows "无" and is saved as a top node.
    Organisation parent;
    const bool hasParent = row.parentId != 0 && ReadOrganisation(c, row.parentId, parent);
    m_parent->setText(hasParent ? parent.name : kNone);
    m_id->setText(QString::number(m_originalId));
    m_parentId = hasParent ? row.parentId : 0;
    m_name->setText(row.name);
    m_person->setText(row.person);
    m_phone->setText(row.phone);
    m_fax->setText(row.fax);
    m_postcode->setText(row.postcode);
    m_address->setText(row.address);
}

void OrganisationEditorWindow::newNode() {
    // SaveOrganisation reads the mode from the context at the time of the save to choose between
    // insert and update.
    appContext().organisationEditorMode = 1;
    setUnlocked(true);
    // The fax, postcode and address stay and carry over to the next node. m_parentId also keeps
    // its old value, but the emptied parent box stops a save until chooseParent sets both.
    for (QLineEdit* e : {m_parent, m_name, m_person, m_phone}) e->clear();
    // An unread highest leaves the box empty: never a first number that may be taken.
    const std::optional<int> id = NextOrganisationId(*appContext().sharedConnection);
    m_id->setText(id ? QString::number(*id) : QString());
}

// Needs no reload: the button is enabled only after a save, when the boxes still show the node and
// m_rowId and m_originalId already belong to it.
void OrganisationEditorWindow::modifyNode() {
    appContext().organisationEditorMode = 0;
    setUnlocked(true);
}

void OrganisationEditorWindow::toggleParentTree() {
    // The resize filter skips a hidden tree, so the place is worked out again here in case the
    // window changed size in the meantime.
    placeTreeUnderBox(*m_tree, *m_parent, *this, kParentTreeHeight);
    if (m_choose->text() == kChoose) {
        m_choose->setText(QStringLiteral("关闭"));
        m_tree->show();
        m_tree->raise();
        // Filled at each opening, so the tree follows changes made since the last one. The root
        // item "无" carries the value 0, which marks a top node.
        FillOrgTree(*m_tree, *appContext().sharedRecordset, kNone);
        m_tree->expandAll();
    } else {
        m_tree->hide();
        m_choose->setText(kChoose);
    }
}

// The box gets just the node's own name, while the number is what is saved, so nodes of equal name
// under different parents stay distinct. Hiding the tree also meets the check in SaveOrganisation
// that refuses to save while it is open.
void OrganisationEditorWindow::chooseParent(QTreeWidgetItem* item) {
    m_parent->setText(item->text(0));
    m_parentId = item->data(0, Qt::UserRole).toInt();
    m_tree->hide();
    m_choose->setText(kChoose);
}

void OrganisationEditorWindow::SaveOrganisation() {
    const QString number = withoutBlanks(m_id->text());
    bool numeric = false;
    // "1 2" is read as 12. An empty text or one above 2147483647 fails the conversion and gets the
    // same message as 0.
    const int id = number.toInt(&numeric);
    QString message;
    if (m_parent->text().isEmpty())
        message = QStringLiteral("请设置上级机构！");
    else if (!numeric || id <= 0)
        message = QStringLiteral("机构ID必须为大于0的整数！");
    else if (withoutBlanks(m_name->text()).isEmpty())
        message = QStringLiteral("请填写机构名称！");
    else if (m_tree->isVisible())
        message = QStringLiteral("请先关闭树形选择框！");
    if (!message.isEmpty()) {
        prompter().information(this, message);
        return;
    }
    OrganisationEdit edit;
    edit.add = appContext().organisationEditorMode == 1;
    // These two matter only for a change; when adding, the store does not use them.
    edit.rowId = m_rowId;
    edit.originalId = m_originalId;
    edit.id = id;
    // The text goes into the TreeCode as typed: "007" stays "007" there, while the 本ID is 7.
    edit.number = number;
    edit.parentId = m_parentId;
    edit.name = withoutBlanks(m_name->text());
    edit.person = withoutBlanks(m_person->text());
    edit.phone = withoutBlanks(m_phone->text());
    edit.fax = withoutBlanks(m_fax->text());
    edit.postcode = withoutBlanks(m_postcode->text());
    edit.address = withoutBlanks(m_address->text());
    edit.renameMemberPaths = !m_sync->isHidden() && m_sync->isChecked();
    // MembersKeepOldPath comes back before anything is written, so the same edit can be sent a
    // second time.
    OrganisationSaveOutcome outcome = SaveOrganisationNode(*appContext().sharedConnection, edit);
    if (outcome.result == OrganisationSaveOutcome::MembersKeepOldPath) {
        // The operators of the branch follow the new path; members left on the old one would
        // vanish from their lists.
        if (!prompter().question(
                this,
                QStringLiteral("有%1名会员的所属工会仍为修改前的路径（如“%2”），不同步更新时该部门的操作员将看不到"
                               "这些会员。\n确定要同时更新这些会员的所属工会部门信息么？（取消则不保存）")
                    .arg(outcome.membersOnOldPath)
                    .arg(outcome.oldPath)))
            return;
        m_sync->setChecked(true);
        // Set directly, because the box may be hidden when a node added here is changed with 修改,
        // and its tick would not count then.
        edit.renameMemberPaths = true;
        outcome = SaveOrganisationNode(*appContext().sharedConnection, edit);
    }
    // A refusal returns with the form still unlocked and its text intact, so the user can correct
    // the entry and save again.
    switch (outcome.result) {
        case OrganisationSaveOutcome::Saved:
            break;
        case OrganisationSaveOutcome::IdTaken:
            prompter().information(this, QStringLiteral("当前机构ID已被占用，请更换！"));
            return;
        case OrganisationSaveOutcome::PathTaken:
            prompter().information(
                this, QStringLiteral("保存后机构“") + outcome.takenPath +
                          QStringLiteral("”将与已有机构同名同路径，两者的会员将无法区分，请更换机构名称或上级机构！"));
            return;
        case OrganisationSaveOutcome::ParentInsideNode:
            prompter().information(this, QStringLiteral("上级机构不能是当前机构本身或其下级机构，请重新选择！"));
            return;
        case OrganisationSaveOutcome::ParentMissing:
            prompter().information(this, QStringLiteral("所选上级机构已不存在，请重新选择！"));
            return;
        // The second attempt has renameMemberPaths set, which rules this outcome out by now; the
        // case completes the switch.
        case OrganisationSaveOutcome::MembersKeepOldPath:
        case OrganisationSaveOutcome::Failed:
            prompter().information(this, QStringLiteral("信息保存失败！"));
            return;
    }
    // From now on the editor holds the node as saved, so "修改" goes on with it.
    m_rowId = outcome.rowId;
    m_originalId = id;
    setUnlocked(false);
    // Directly connected slots run inside emit, so the ids and the locked state are put in place
    // first.
    emit saved(id);
    emit changeNotifier().organisationsChanged();
}

}  // namespace lumetra
