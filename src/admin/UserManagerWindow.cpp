/*
 * Lists the operators and shows the details of the current one beside them. RefreshUserList reads
 * the list and picks a line; ShowSelectedUser then reads that operator and stores his number in
 * the context. The editor and the deletion both take their operator from that stored number, so it
 * must follow the current line. After a save the editor calls back into RefreshUserList.
 */
#include "admin/UserManagerWindow.h"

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
#include "admin/UserEditorWindow.h"
#include "core/ApplicationContext.h"
#include "platform/ui/ControlBuilder.h"
#include "platform/ui/Desktop.h"
#include "platform/ui/Prompter.h"

namespace lumetra {

UserManagerWindow::UserManagerWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("UserManagerWindow"));
    setWindowTitle(QStringLiteral("用户管理"));
    resize(783, 540);
    // Centres the window on its parent and relies on the resize above. A 1024 by 768 parent at 0,0
    // has its centre at 511,383; less this window's 391,269 that gives the position 120,114.
    if (parent) move(parent->geometry().center() - rect().center());

    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("列表框1"));
    auto* left = new QVBoxLayout;
    left->addWidget(new QLabel(QStringLiteral("用户列表"), this));
    left->addWidget(m_list, 1);

    auto* details = new QGroupBox(QStringLiteral("用户基本信息"), this);
    auto* form = new QFormLayout(details);
    const ControlBuilder fields(details, form);
    const OperatorBoxes boxes = addOperatorBoxes(fields);
    m_number = boxes.number;
    m_name = boxes.name;
    m_password = boxes.password;
    m_position = fields.box(QStringLiteral("编辑框_用户角色"), QStringLiteral("用户职位"));
    m_department = fields.box(QStringLiteral("编辑框_所属工会"), QStringLiteral("所属工会"));

    auto* rightsGroup = new QGroupBox(QStringLiteral("操作权限"), this);
    m_rights = new QPlainTextEdit(rightsGroup);
    m_rights->setObjectName(QStringLiteral("编辑框_操作权限"));
    (new QVBoxLayout(rightsGroup))->addWidget(m_rights);

    auto* right = new QVBoxLayout;
    right->addWidget(details);
    right->addWidget(rightsGroup, 1);
    auto* columns = new QHBoxLayout;
    columns->addLayout(left, 2);
    columns->addLayout(right, 3);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    const ControlBuilder row(this, buttons);
    auto* add = row.button(QStringLiteral("按钮_添加"), QStringLiteral("添加"));
    auto* modify = row.button(QStringLiteral("按钮_修改"), QStringLiteral("修改"));
    auto* remove = row.button(QStringLiteral("按钮_删除"), QStringLiteral("删除"));
    buttons->addStretch();

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(columns, 1);
    layout->addLayout(buttons);

    // Qt reports row -1 when no line is current; such reports are ignored here.
    connect(m_list, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0) ShowSelectedUser();
    });
    connect(add, &QPushButton::clicked, this, [this] { openEditor(0); });
    connect(modify, &QPushButton::clicked, this, [this] { openEditor(1); });
    connect(remove, &QPushButton::clicked, this, &UserManagerWindow::deleteUser);
    // Comes last because it writes into all the detail boxes.
    RefreshUserList();
}

void UserManagerWindow::RefreshUserList(const QString& current) {
    ApplicationContext& ctx = appContext();
    QList<OperatorAccount> rows;
    Recordset rs;
    ReadOperatorList(*ctx.sharedConnection, rs, rows);
    // Without this, setCurrentRow would call ShowSelectedUser through the signal and the explicit
    // call below would read the operator a second time.
    const QSignalBlocker quiet(m_list);
    m_list->clear();
    int row = -1;
    for (const OperatorAccount& a : rows) {
        auto* item = new QListWidgetItem(OperatorListLine(a), m_list);
        item->setData(Qt::UserRole, a.number);  // the number itself, not a cut of the line
        // The item was just appended, so count - 1 is its row: a match on the third line gives 2.
        // The first match is kept.
        if (row < 0 && !current.isEmpty() && a.number == current) row = m_list->count() - 1;
    }
    // With an empty list this is -1, so no line is current and ShowSelectedUser blanks the
    // details.
    m_list->setCurrentRow(row >= 0 ? row : m_list->count() - 1);
    ShowSelectedUser();
}

void UserManagerWindow::ShowSelectedUser() {
    ApplicationContext& ctx = appContext();
    const QListWidgetItem* item = m_list->currentItem();
    // An empty number means that nobody is selected; the read is then skipped and the empty
    // account clears the boxes.
    ctx.selectedUserNumber = item ? item->data(Qt::UserRole).toString() : QString();
    OperatorAccount a;
    Recordset rs;
    if (!ctx.selectedUserNumber.isEmpty()) ReadOperator(*ctx.sharedConnection, rs, ctx.selectedUserNumber, a);
    m_number->setText(a.number);
    m_name->setText(a.name);
    m_password->clear();  // passwords are never shown
    m_position->setText(a.position);
    m_department->setText(a.department);
    m_rights->setPlainText(a.rights);
}

void UserManagerWindow::openEditor(int mode) {
    // Must precede the construction of the editor, which reads the mode in its constructor.
    appContext().userEditorMode = mode;
    UserEditorWindow editor(this, this);
    Desktop::runModal(editor);
}

void UserManagerWindow::deleteUser() {
    if (!prompter().question(this, QStringLiteral("确定要删除当前选中的用户么？"))) return;
    ApplicationContext& ctx = appContext();
    if (!DeleteOperator(*ctx.sharedConnection, ctx.selectedUserNumber))
        prompter().information(this, QStringLiteral("信息保存失败！"));
    // Runs after a failure too, so the list shows what the database holds; without a number given,
    // the last line becomes current.
    RefreshUserList();
}

}  // namespace lumetra
