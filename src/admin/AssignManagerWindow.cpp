/*
 * A dialog that gives all ticked members one managing operator. The operator is typed or picked
 * from a list that is filled when it drops down, and the text field alone holds the choice. On
 * confirmation the name is checked against the operators as they are now, and the dialog closes
 * only after the assignment is stored.
 */
#include "admin/AssignManagerWindow.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "admin/FormFields.h"
#include "admin/OperatorAccounts.h"
#include "core/ApplicationContext.h"
#include "platform/ui/ControlBuilder.h"
#include "platform/ui/Prompter.h"
#include "platform/ui/RefillingComboBox.h"

namespace lumetra {

AssignManagerWindow::AssignManagerWindow(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("AssignManagerWindow"));
    setWindowTitle(QStringLiteral("指派管理人"));
    resize(377, 235);

    auto* note = new QLabel(QStringLiteral("请确认是否要将当前所选的全部会员的管理人都指定给所选择的用户"), this);
    note->setWordWrap(true);
    m_managers = new RefillingComboBox(this);
    m_managers->setObjectName(QStringLiteral("组合框_管理人"));
    m_manager = makeTypedOrPicked(m_managers, QStringLiteral("编辑框_管理人"));
    auto* ok = ControlBuilder(this).button(QStringLiteral("按钮_确定"), QStringLiteral("确定"));

    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("要指派的管理人"), this));
    row->addWidget(m_managers, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(note);
    layout->addLayout(row);
    layout->addWidget(ok, 0, Qt::AlignHCenter);

    // Reading the names at each opening shows operators added while the dialog is open.
    connect(m_managers, &RefillingComboBox::aboutToShowPopup, this, &AssignManagerWindow::FillManagerList);
    connect(m_managers, &QComboBox::textActivated, m_manager, &QLineEdit::setText);
    connect(ok, &QPushButton::clicked, this, &AssignManagerWindow::AssignManager);
}

void AssignManagerWindow::FillManagerList() {
    ApplicationContext& ctx = appContext();
    // The text is put back after the refill, so renewing the list cannot change what the user has
    // entered. A failed read gives no message here; AssignManager reads the names again and
    // reports it.
    const QString typed = m_manager->text();
    QStringList names;
    ReadOperatorNames(*ctx.sharedConnection, *ctx.sharedRecordset, names);
    m_managers->clear();
    m_managers->addItems(names);
    m_manager->setText(typed);
}

void AssignManagerWindow::AssignManager() {
    ApplicationContext& ctx = appContext();
    const QString manager = m_manager->text();
    const QString choose = QStringLiteral("请选择要指派的管理人！");
    const QString failed = QStringLiteral("信息保存失败！");
    if (manager.isEmpty()) {
        prompter().information(this, choose);
        return;
    }
    // Only an operator can manage members: a name that is none of theirs counts as no choice.
    QStringList names;
    // A failed read is told apart from an unknown name: the first says saving failed, the second
    // asks for a choice.
    if (!ReadOperatorNames(*ctx.sharedConnection, *ctx.sharedRecordset, names)) {
        prompter().information(this, failed);
        return;
    }
    if (!names.contains(manager)) {
        prompter().information(this, choose);
        return;
    }
    // After a failure the dialog stays open with the name in place, so the user can try again.
    if (!AssignManagerToMembers(*ctx.sharedConnection, manager, ctx.tickedMemberNumbers)) {
        prompter().information(this, failed);
        return;
    }
    prompter().information(
        this, QStringLiteral("所选全部会员管理人指定完毕。指定用户登录后将只能看到被指派到自己名下的会员。"));
    accept();
}

}  // namespace lumetra
