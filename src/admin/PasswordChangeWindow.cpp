/*
 * Changes the password of the logged-in user in two stages: the old password is checked against
 * the stored hash, and only then are the new-password boxes and the button enabled. m_storedHash
 * links the stages: LoadCurrentPassword fills it, VerifyOldPassword and ChangePassword compare
 * with it, and it is reloaded after a successful change. The window then locks again, ready for
 * another round.
 */
#include "admin/PasswordChangeWindow.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "admin/OperatorAccounts.h"
#include "core/ApplicationContext.h"
#include "platform/Cipher.h"
#include "platform/ui/ControlBuilder.h"
#include "platform/ui/Prompter.h"

namespace lumetra {

PasswordChangeWindow::PasswordChangeWindow(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("PasswordChangeWindow"));
    setWindowTitle(QStringLiteral("密码修改"));
    resize(380, 229);

    auto* hint = new QLabel(QStringLiteral("输入原密码后按回车键（ENTER）解锁新密码输入框"), this);
    hint->setWordWrap(true);
    auto* form = new QFormLayout;
    const ControlBuilder fields(this, form);
    m_old = fields.passwordBox(QStringLiteral("编辑框_输入原密码"), QStringLiteral("输入原密码"));
    m_new = fields.passwordBox(QStringLiteral("编辑框_输入新密码"), QStringLiteral("输入新密码"));
    m_confirm = fields.passwordBox(QStringLiteral("编辑框_确认新密码"), QStringLiteral("确认新密码"));
    m_ok = ControlBuilder(this).button(QStringLiteral("按钮_确定"), QStringLiteral("确定"));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(hint);
    layout->addLayout(form);
    layout->addWidget(m_ok, 0, Qt::AlignHCenter);

    // Enter in the old-password box unlocks the new boxes, and does not press 确定 as well.
    m_ok->setAutoDefault(false);
    connect(m_old, &QLineEdit::returnPressed, this, &PasswordChangeWindow::VerifyOldPassword);
    connect(m_ok, &QPushButton::clicked, this, &PasswordChangeWindow::ChangePassword);
    // Enter in the new password box goes on to the confirmation; Enter there changes the password.
    connect(m_new, &QLineEdit::returnPressed, m_confirm, qOverload<>(&QWidget::setFocus));
    connect(m_confirm, &QLineEdit::returnPressed, this, &PasswordChangeWindow::ChangePassword);
    // Needs the boxes and the button created above, since it dereferences all three.
    setUnlocked(false);
    LoadCurrentPassword();
}

// The lock is what keeps ChangePassword behind the old-password check: disabled widgets take no
// typing or clicks, so neither of its two signals is sent by the user.
void PasswordChangeWindow::setUnlocked(bool unlocked) {
    m_new->setEnabled(unlocked);
    m_confirm->setEnabled(unlocked);
    m_ok->setEnabled(unlocked);
}

// The user name decides which table is read. m_storedHash is left empty when the read fails or no
// row holds the name.
void PasswordChangeWindow::LoadCurrentPassword() {
    ApplicationContext& ctx = appContext();
    ReadPasswordHash(*ctx.sharedConnection, *ctx.sharedRecordset, ctx.currentUserName, m_storedHash);
}

void PasswordChangeWindow::VerifyOldPassword() {
    if (!PasswordHash::verify(m_storedHash, m_old->text())) {
        prompter().information(this, QStringLiteral("输入的原密码错误！"));
        return;
    }
    setUnlocked(true);
    for (QLineEdit* e : {m_new, m_confirm}) e->setStyleSheet(QStringLiteral("background-color: white;"));
    // What the operator types next is the new password.
    m_new->setFocus();
}

// Does not check the old password again; it relies on the boxes having been unlocked. Each refusal
// returns with the typed text still in place, so the operator can correct it.
void PasswordChangeWindow::ChangePassword() {
    const QString typed = m_new->text();
    if (typed.isEmpty()) {
        prompter().information(this, QStringLiteral("请输入新密码"));
        return;
    }
    // Only the hash of the current password is known, so sameness is tested by verifying the new
    // text against it, not by comparing strings.
    if (PasswordHash::verify(m_storedHash, typed)) {
        prompter().information(this, QStringLiteral("新密码与原密码不能相同！"));
        return;
    }
    if (typed != m_confirm->text()) {
        prompter().information(this, QStringLiteral("两次输入的密码不一致，重新输入！"));
        return;
    }
    ApplicationContext& ctx = appContext();
    // The confirmation equals typed at this point, so either could be stored. On failure the boxes
    // stay filled and unlocked for another try.
    if (!WritePassword(*ctx.sharedConnection, ctx.currentUserName, m_confirm->text())) {
        prompter().information(this, QStringLiteral("信息保存失败！"));
        return;
    }
    prompter().information(this, QStringLiteral("密码修改成功，下次登录时请合用新密码！"));
    // Nothing typed stays behind; another change starts from the password now stored.
    for (QLineEdit* e : {m_old, m_new, m_confirm}) e->clear();
    setUnlocked(false);
    // Without this reload m_storedHash would still hold the replaced hash, and the next check
    // would accept the former password and reject the new one.
    LoadCurrentPassword();
    m_old->setFocus();
}

}  // namespace lumetra
