/*
 * Builds a dialog that shows the first chosen member's organisation, lets the user pick a target
 * path and writes that path to all chosen members. The confirm button leads to one
 * MemberTable::setColumns call, which reports back to the progress bar while it runs. Listeners
 * hear of the change through the change notifier, after that call has succeeded.
 */
#include "members/UnionReassignmentWindow.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/ApplicationContext.h"
#include "core/ChangeNotifier.h"
#include "members/MemberTable.h"
#include "platform/ui/ControlBuilder.h"
#include "platform/ui/Prompter.h"
#include "platform/ui/ReadOnlyLook.h"
#include "reference/OrganisationPathDropDown.h"

namespace lumetra {

UnionReassignmentWindow::UnionReassignmentWindow(const QStringList& memberNumbers, QWidget* parent)
    : QDialog(parent), m_members(memberNumbers) {
    setObjectName(QStringLiteral("UnionReassignmentWindow"));
    setWindowTitle(QStringLiteral("会员所属工会调整"));
    resize(460, 260);

    auto* layout = new QVBoxLayout(this);
    const ControlBuilder make(this, layout);
    QGroupBox* notice = make.group(QStringLiteral("分组框_特别提示"), QStringLiteral("特别提示"));
    auto* noticeRow = new QVBoxLayout(notice);
    ControlBuilder(notice, noticeRow)
        .label(QStringLiteral("标签_特别提示"), QStringLiteral("请确保要对所选择的会员作相同的操作"));

    auto* form = new QFormLayout;
    layout->addLayout(form);
    const ControlBuilder inForm(this, form);
    QLineEdit* current = inForm.box(QStringLiteral("编辑框_当前所属工会"), QStringLiteral("当前所属工会"));
    setReadOnlyLook(*current, true);
    current->setFocusPolicy(Qt::NoFocus);
    auto* targetRow = new QHBoxLayout;
    m_target = ControlBuilder(this, targetRow).box(QStringLiteral("编辑框_拟调至工会"));
    // Typing is blocked, so the path comes from the organisation drop-down attached below.
    m_target->setReadOnly(true);
    auto* organisations = new OrganisationPathDropDown(m_target, this, QStringLiteral("无"));
    targetRow->addWidget(organisations->button());
    form->addRow(QStringLiteral("拟调至工会"), targetRow);

    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("进度条1"));
    m_progress->setRange(0, 100);
    m_progress->setValue(0);
    layout->addWidget(m_progress);
    layout->addStretch(1);
    auto* buttons = new QHBoxLayout;
    layout->addLayout(buttons);
    buttons->addStretch(1);
    const ControlBuilder inButtons(this, buttons);
    QPushButton* ok = inButtons.button(QStringLiteral("按钮_确定"), QStringLiteral("确定"));
    QPushButton* cancel = inButtons.button(QStringLiteral("按钮_取消"), QStringLiteral("取消"));

    // The first member's organisation, whatever the others' are.
    if (Connection* c = appContext().sharedConnection; c && !m_members.isEmpty())
        if (const std::optional<MemberRecord> first = MemberTable(*c).read(m_members.first()))
            current->setText(first->organisationPath());

    connect(ok, &QPushButton::clicked, this, &UnionReassignmentWindow::ReassignMembersUnion);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void UnionReassignmentWindow::ReassignMembersUnion() {
    const QString path = m_target->text();
    // An empty path would blank 所属工会 for every chosen member, so the slot ends before asking
    // anything.
    if (path.isEmpty()) {
        prompter().information(this, QStringLiteral("请选择拟调整到的工会部门！"));
        return;
    }
    if (!prompter().question(this, QStringLiteral("确定当前所选会员全部要调整到相同的工会部门么？"))) return;
    // Clears what an earlier run in the same dialog left on the bar.
    m_progress->setValue(0);
    Connection* c = appContext().sharedConnection;
    // Without a connection this is false and takes the same way out as a failed write. The
    // callback turns members into percent: 50 of 200 gives 50 * 100 / 200 = 25.
    const bool done = c && MemberTable(*c).setColumns(
                               m_members, {{QStringLiteral("所属工会"), path}},
                               [this](int members, int total) { m_progress->setValue(members * 100 / total); });
    if (!done) {
        // A failed write changed no row, so the bar must not keep showing the part that had been
        // reached.
        m_progress->setValue(0);
        prompter().information(this, QStringLiteral("信息保存失败！"));
        return;
    }
    // Sent after the write has succeeded, so that a listener reading the table again finds the new
    // organisation.
    emit changeNotifier().membersChanged(m_members);
}

}  // namespace lumetra
