/*
 * Edits one operator account in a dialog that either adds a new one or changes the one selected in
 * the manager. The constructor builds the boxes, fills the position list and the rights checklist,
 * then loads the selected operator or proposes a number. Rights pass from ticks to the text box by
 * a button, and from that box to the database on saving. Selection, mode and logged-in operator
 * are shared through the application context. A successful save locks the fields and refreshes the
 * manager's list.
 */
#include "admin/UserEditorWindow.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "admin/FormFields.h"
#include "admin/OperatorAccounts.h"
#include "admin/UserManagerWindow.h"
#include "core/ApplicationContext.h"
#include "platform/ui/ControlBuilder.h"
#include "platform/ui/Desktop.h"
#include "platform/ui/Prompter.h"
#include "platform/ui/SavePrompts.h"
#include "reference/CodedOptionsWindow.h"
#include "reference/OptionLists.h"
#include "reference/OrganisationPathDropDown.h"

namespace lumetra {

namespace {
// Separates the rights in the stored text. Qt's text box accepts it but hands its lines back with
// a bare \n, hence the conversion on saving.
const QString kLineBreak = QStringLiteral("\r\n");
}  // namespace

// The mode is copied here once, so the caller must set userEditorMode before constructing the
// dialog; a later change in the context does not affect it.
UserEditorWindow::UserEditorWindow(UserManagerWindow* manager, QWidget* parent)
    : QDialog(parent), m_manager(manager), m_modify(appContext().userEditorMode == 1) {
    setObjectName(QStringLiteral("UserEditorWindow"));
    setWindowTitle(QStringLiteral("添加修改用户"));
    resize(577, 569);

    auto* account = new QGroupBox(this);
    account->setObjectName(QStringLiteral("分组框1"));
    auto* form = new QFormLayout(account);
    const ControlBuilder fields(account, form);
    const OperatorBoxes boxes = addOperatorBoxes(fields);
    m_number = boxes.number;
    m_name = boxes.name;
    m_password = boxes.password;
    m_positions = fields.combo(QStringLiteral("组合框_用户角色"), {}, {}, QStringLiteral("用户职位"));
    m_position = makeTypedOrPicked(m_positions, QStringLiteral("编辑框_用户角色"));
    auto* departmentRow = new QHBoxLayout;
    m_department = fields.into(nullptr).box(QStringLiteral("编辑框_所属工会"));
    departmentRow->addWidget(m_department, 1);
    m_orgs = new OrganisationPathDropDown(m_department, this);
    departmentRow->addWidget(m_orgs->button());
    form->addRow(QStringLiteral("所属工会"), departmentRow);

    auto* rightsGroup = new QGroupBox(QStringLiteral("权限设置"), this);
    rightsGroup->setObjectName(QStringLiteral("分组框2"));
    m_checklist = new QListWidget(rightsGroup);
    m_checklist->setObjectName(QStringLiteral("选择列表框1"));
    m_rights = new QPlainTextEdit(rightsGroup);
    m_rights->setObjectName(QStringLiteral("编辑框_操作权限"));
    auto* apply =
        ControlBuilder(rightsGroup)
            .button(QStringLiteral("按钮_将选项加入到应用中的权限项"), QStringLiteral("将选项加入到应用中的权限项"));
    auto* rightsGrid = new QGridLayout(rightsGroup);
    rightsGrid->addWidget(new QLabel(QStringLiteral("操作权限选项"), rightsGroup), 0, 0);
    rightsGrid->addWidget(new QLabel(QStringLiteral("应用中的权限项"), rightsGroup), 0, 1);
    rightsGrid->addWidget(m_checklist, 1, 0);
    rightsGrid->addWidget(m_rights, 1, 1);
    rightsGrid->addWidget(apply, 2, 0, 1, 2, Qt::AlignHCenter);

    auto* actions = new QGroupBox(this);
    actions->setObjectName(QStringLiteral("分组框3"));
    auto* buttons = new QHBoxLayout(actions);
    const ControlBuilder row(actions, buttons);
    buttons->addStretch();
    m_new = row.button(QStringLiteral("按钮_新增"), QStringLiteral("新增"));
    m_save = row.button(QStringLiteral("按钮_保存"), QStringLiteral("保存"));
    auto* positionsButton = row.button(QStringLiteral("按钮_用户职位设置"), QStringLiteral("用户职位设置"));
    auto* unused = row.button(QStringLiteral("按钮_修改"), QStringLiteral("修改"));
    unused->hide();
    buttons->addStretch();

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(account);
    layout->addWidget(rightsGroup, 1);
    layout->addWidget(actions);

    connect(m_new, &QPushButton::clicked, this, &UserEditorWindow::ProposeNewUser);
    connect(m_save, &QPushButton::clicked, this, &UserEditorWindow::SaveUser);
    connect(apply, &QPushButton::clicked, this, &UserEditorWindow::ApplyTickedRights);
    // The position list is not refilled afterwards.
    connect(positionsButton, &QPushButton::clicked, this, [this] {
        CodedOptionsWindow window(userPositionOptions(), this);
        Desktop::runModal(window);
    });

    // Both lists are filled before any account is loaded: FillPositionList empties the position
    // field, and TickGrantedRights can tick only items that already exist.
    FillPositionList();
    FillRightsChecklist();
    if (m_modify) {
        // With 新增 hidden the stretches keep 保存 in the middle.
        m_new->hide();
        LoadSelectedUser();
    } else {
        ProposeNewUser();
    }
}

void UserEditorWindow::FillPositionList() {
    ApplicationContext& ctx = appContext();
    m_positions->clear();
    QStringList names;
    ReadCodedOptionNames(*ctx.sharedConnection, *ctx.sharedRecordset, userPositionOptions(), names);
    m_positions->addItems(names);
    // Emptied after the names are in, so the field starts blank instead of showing an item of the
    // list.
    m_position->clear();
}

void UserEditorWindow::FillRightsChecklist() {
    m_checklist->clear();
    for (const QString& right : permissionNames()) {
        auto* item = new QListWidgetItem(right, m_checklist);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        // Needed even though nothing is ticked yet: Qt draws no check box for an item until it has
        // a check state.
        item->setCheckState(Qt::Unchecked);
    }
}

void UserEditorWindow::LoadSelectedUser() {
    ApplicationContext& ctx = appContext();
    OperatorAccount a;
    ReadOperator(*ctx.sharedConnection, *ctx.sharedRecordset, ctx.selectedUserNumber, a);
    // The number comes from the context, not from the record read, and is also the key under which
    // SaveUser updates the account.
    m_number->setText(ctx.selectedUserNumber);
    m_name->setText(a.name);
    m_password->clear();  // only a hash is stored; an empty box keeps it
    m_position->setText(a.position);
    m_department->setText(a.department);
    m_rights->setPlainText(a.rights);
    // Works on the text in m_rights, so it must follow the line that fills it.
    TickGrantedRights();
}

// A right is ticked only if a whole line equals its name. The text 添加会员\r\n导出会员 comes back as two
// lines and ticks those two items, while 导入会员 stays unticked. A line that matches no item has no
// tick to represent it.
void UserEditorWindow::TickGrantedRights() {
    const QStringList lines = m_rights->toPlainText().split(QLatin1Char('\n'));
    for (int i = 0; i < m_checklist->count(); ++i) {
        QListWidgetItem* item = m_checklist->item(i);
        item->setCheckState(lines.contains(item->text()) ? Qt::Checked : Qt::Unchecked);
    }
}

// Switches between entering and saved: 新增 is enabled exactly when the other fields are locked, so
// a new entry starts only after the last one was stored.
void UserEditorWindow::setUserFieldsEnabled(bool enabled) {
    for (QWidget* w : std::initializer_list<QWidget*>{m_number, m_name, m_password, m_positions, m_save})
        w->setEnabled(enabled);
    m_new->setEnabled(!enabled);
}

// Department, rights text and ticks are left alone, so they carry over when several operators are
// added in a row.
void UserEditorWindow::ClearUserFields() {
    m_number->clear();
    m_name->clear();
    m_password->clear();
    m_position->clear();
}

void UserEditorWindow::ProposeNewUser() {
    ApplicationContext& ctx = appContext();
    // Unread numbers leave the box empty: the save takes the number anew, or says why it cannot.
    const std::optional<QString> number = ProposeOperatorNumber(*ctx.sharedConnection);
    setUserFieldsEnabled(true);
    ClearUserFields();
    // Set after ClearUserFields, which would otherwise wipe the proposed number.
    m_number->setText(number.value_or(QString()));
}

// Replaces the whole rights text with the ticked names in checklist order. Lines typed by hand
// that match no checklist item are lost; with no ticks the text becomes empty.
void UserEditorWindow::ApplyTickedRights() {
    QStringList ticked;
    for (int i = 0; i < m_checklist->count(); ++i)
        if (m_checklist->item(i)->checkState() == Qt::Checked) ticked << m_checklist->item(i)->text();
    m_rights->setPlainText(ticked.join(kLineBreak));
}

void UserEditorWindow::ToggleOrgPicker() {
    m_orgs->toggle();
}

void UserEditorWindow::SaveUser() {
    const QString name = m_name->text();
    if (name.isEmpty()) {
        prompter().information(this, QStringLiteral("用户名称必须填写！"));
        return;
    }
    // Applies in both modes, so an existing account with this name can be saved here only under
    // another one.
    if (name == QStringLiteral("admin")) {
        prompter().information(this, QStringLiteral("admin是系统保留名称，不可再使用！"));
        return;
    }
    ApplicationContext& ctx = appContext();
    // The rights box's text is what is stored; ticks count only once copied into it.
    const QString rights = m_rights->toPlainText().replace(QLatin1Char('\n'), kLineBreak);
    OperatorAccount a{m_number->text(), name, m_position->text(), m_department->text(), rights};
    // Keeps the number the user saw, because AddOperator may write a different one into a.number.
    // If 12 was shown and 13 assigned, tellSavedNumber receives both.
    const QString shown = a.number;
    // An update finds the account by the number selected in the manager, not by the text of the
    // number box.
    const ExecResult r = m_modify ? UpdateOperator(*ctx.sharedConnection, ctx.selectedUserNumber, a, m_password->text())
                                  : AddOperator(*ctx.sharedConnection, a, m_password->text(), &a.number);
    // Returning before the lock keeps the input and leaves 保存 enabled for another try.
    if (!r) {
        prompter().information(this, QStringLiteral("信息保存失败！"));
        return;
    }
    m_number->setText(a.number);
    if (!m_modify) tellSavedNumber(this, QString(), shown, a.number);
    // The logged-in operator edited himself: his name (and so his rights) and branch as saved.
    if (m_modify && ctx.selectedUserNumber == ctx.currentUserNumber) {
        ctx.currentUserName = name;
        ctx.currentDepartment = a.department;
    }
    // Also disables 保存, so a second click cannot add the same operator again. In modify mode 新增 is
    // hidden, so the fields stay locked until the dialog is closed.
    setUserFieldsEnabled(false);
    // Makes the saved operator current in the list. The refresh rewrites selectedUserNumber, so
    // anything that needs its earlier value belongs above this call.
    if (m_manager) m_manager->RefreshUserList(m_modify ? ctx.selectedUserNumber : a.number);
}

}  // namespace lumetra
