/*
 * Runs the login dialog and leaves the operator who logged in recorded in the application context.
 * The constructor ends by reconnecting the shared connection, so ctx.sharedConnection has to point
 * at a connection before the window is created, and ctx.sharedRecordset before the list opens or a
 * login is tried. LogIn sends the name to the admin or the operator check; both reopen a closed
 * connection, look up the account and verify the password. The dialog is accepted only after one
 * of them has filled in the current user.
 */
#include "shell/LoginWindow.h"

#include <QBitmap>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>

#include "core/ApplicationContext.h"
#include "core/DatabaseSession.h"
#include "platform/Cipher.h"
#include "platform/ProgramFolder.h"
#include "platform/ui/Prompter.h"
#include "reference/UnitName.h"
#include "shell/LoginStore.h"
#include "shell/Settings.h"

namespace lumetra {

namespace {
const QString kLoginSection = QStringLiteral("LOGIN");
const QString kUserKey = QStringLiteral("username");
const QString kConnectionLost = QStringLiteral("数据库连接失败，请确认数据库有关配置！");
}  // namespace

LoginWindow::LoginWindow(QWidget* parent) : StartUpDialog(parent, Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("LoginWindow"));
    setFixedSize(700, 450);

    auto* nameLabel = new QLabel(QStringLiteral("用户名称"), this);
    nameLabel->setGeometry(230, 200, 80, 26);
    auto* passwordLabel = new QLabel(QStringLiteral("用户密码"), this);
    passwordLabel->setGeometry(230, 245, 80, 26);

    m_userList = new RefillingComboBox(this);
    m_userList->setObjectName(QStringLiteral("组合框_用户名称"));
    // lineEdit() returns null until the box is editable, so this has to come before m_userName is
    // taken from it.
    m_userList->setEditable(true);
    // Otherwise Enter in the box would add the typed text to the list as a new item.
    m_userList->setInsertPolicy(QComboBox::NoInsert);
    m_userList->setGeometry(310, 200, 232, 26);
    m_userName = m_userList->lineEdit();
    m_userName->setObjectName(QStringLiteral("编辑框_用户名称"));

    m_password = new QLineEdit(this);
    m_password->setObjectName(QStringLiteral("编辑框_登录密码"));
    m_password->setEchoMode(QLineEdit::Password);
    m_password->setGeometry(310, 245, 232, 26);

    auto* login = new QPushButton(QStringLiteral("登录"), this);
    login->setObjectName(QStringLiteral("按钮_登录"));
    login->setGeometry(250, 300, 90, 30);
    auto* cancel = new QPushButton(QStringLiteral("取消"), this);
    cancel->setObjectName(QStringLiteral("按钮_取消"));
    cancel->setGeometry(360, 300, 90, 30);
    auto* settings = new QPushButton(QStringLiteral("数据库连接设置"), this);
    settings->setObjectName(QStringLiteral("按钮_数据库重置"));
    settings->setGeometry(470, 300, 120, 30);

    // Enter logs in from the password box only, and once: no button takes Enter as well.
    for (QPushButton* b : {login, cancel, settings}) b->setAutoDefault(false);

    connect(m_userList, &RefillingComboBox::aboutToShowPopup, this, &LoginWindow::FillLoginUserList);
    connect(m_userList, &QComboBox::textActivated, m_userName, &QLineEdit::setText);
    connect(m_password, &QLineEdit::returnPressed, this, &LoginWindow::LogIn);
    connect(login, &QPushButton::clicked, this, &LoginWindow::LogIn);
    connect(cancel, &QPushButton::clicked, this, &StartUpDialog::askCancel);
    // The result 2 differs from Accepted (1) and Rejected (0), so the caller can tell this way out
    // from a login or a cancel.
    connect(settings, &QPushButton::clicked, this, [this] { done(SwitchToSettings); });
    // Last, because it needs the fixed size for the picture and m_userName for the remembered
    // name.
    PrepareLoginWindow();
}

void LoginWindow::PrepareLoginWindow() {
    // The window's outline is its picture without the white parts.
    if (m_picture.load(ProgramFolder::file(QStringLiteral("img/login.png")))) {
        // Scaling comes before the mask so that both have the window's 700 by 450 pixels. The
        // default fast scaling blends no colours, so pure white stays pure white and the exact
        // colour match below still finds it.
        m_picture = m_picture.scaled(size());
        const QImage image = m_picture.toImage();
        // Set bits of a widget mask are the visible pixels: everything but the white.
        setMask(QBitmap::fromImage(image.createMaskFromColor(qRgb(255, 255, 255), Qt::MaskInColor)));
    }
    ApplicationContext& ctx = appContext();
    ctx.loginUserEntries.clear();
    Connection& shared = *ctx.sharedConnection;
    // A second attempt is made only if the first fails. Its result is not needed here, since both
    // login checks reconnect when the connection is not open.
    if (!ReconnectDatabase(shared)) ReconnectDatabase(shared);
    ctx.unitName = ReadUnitName(shared);
    // The box stays empty when no name was stored or the installation key is missing, as
    // readSecret then returns an empty string.
    m_userName->setText(Settings::readSecret(Settings::mainIniPath(), kLoginSection, kUserKey));
}

void LoginWindow::paintEvent(QPaintEvent* event) {
    if (m_picture.isNull()) {
        StartUpDialog::paintEvent(event);
        return;
    }
    QPainter p(this);
    p.drawPixmap(0, 0, m_picture);
}

// Runs each time the list is about to drop down, so it shows the operators as they are now. An
// entry 0007|A|B is listed as A|B, while loginUserEntries keeps the whole entry.
void LoginWindow::FillLoginUserList() {
    ApplicationContext& ctx = appContext();
    // clear() empties the edit field and the first item added becomes the current one, so the
    // typed name is saved here and put back at the end.
    const QString typed = m_userName->text();
    ctx.loginUserEntries.clear();
    m_userList->clear();
    // admin does not come from the operator entries; it is offered even when they cannot be read.
    m_userList->addItem(QStringLiteral("admin"));
    if (const std::optional<QStringList> entries =
            LoginStore(*ctx.sharedConnection, *ctx.sharedRecordset).operatorEntries())
        ctx.loginUserEntries = *entries;
    // The number never holds "|"; the name after it is shown whole, "|" and all.
    for (const QString& entry : ctx.loginUserEntries) m_userList->addItem(entry.section(QLatin1Char('|'), 1, -1));
    m_userName->setText(typed);
}

// Changes the context only after the password has been verified, so a failed attempt leaves the
// current user as it was.
bool LoginWindow::logInOperator(const QString& name, const QString& password) {
    ApplicationContext& ctx = appContext();
    Connection& shared = *ctx.sharedConnection;
    // The result is not checked here; the ok flag of the lookup decides whether the database could
    // be used.
    if (!shared.isOpen()) ReconnectDatabase(shared);
    const LoginLookup found = LoginStore(shared, *ctx.sharedRecordset).operatorAccount(name);
    if (!found.ok) {
        prompter().information(this, kConnectionLost);
        return false;
    }
    // A lookup that worked but found no account means an unknown name, which gets its own message
    // apart from a lost connection.
    if (!found.account) {
        prompter().information(this, QStringLiteral("你输入的用户不存在，请重新输入！"));
        return false;
    }
    if (!PasswordHash::verify(found.account->passwordHash, password)) {
        prompter().information(this, QStringLiteral("密码不正确，请重新输入！"));
        return false;
    }
    ctx.currentUserNumber = found.account->number;
    ctx.currentUserName = name;
    ctx.currentDepartment = found.account->department;
    return true;
}

bool LoginWindow::logInAdmin(const QString& password) {
    ApplicationContext& ctx = appContext();
    Connection& shared = *ctx.sharedConnection;
    if (!shared.isOpen()) ReconnectDatabase(shared);
    const LoginLookup found = LoginStore(shared, *ctx.sharedRecordset).adminAccount();
    if (!found.ok) {
        prompter().information(this, kConnectionLost);
        return false;
    }
    if (!PasswordHash::verify(found.account ? found.account->passwordHash : QString(), password)) {
        prompter().information(this, QStringLiteral("密码不正确，请重新输入！"));
        return false;
    }
    ctx.currentUserNumber = QStringLiteral("GL0001");
    ctx.currentUserName = QStringLiteral("admin");
    // The admin login sets no department, so one left from an earlier login must not remain.
    ctx.currentDepartment.clear();
    return true;
}

void LoginWindow::LogIn() {
    const QString name = m_userName->text();
    const QString password = m_password->text();
    if (name.isEmpty()) {
        prompter().information(this, QStringLiteral("请输入用户名称！"));
        return;
    }
    if (password.isEmpty()) {
        prompter().information(this, QStringLiteral("请输入用户密码！"));
        return;
    }
    // The comparison is exact: "Admin" or "admin " with a space is looked up as an operator.
    const bool ok = name == QLatin1String("admin") ? logInAdmin(password) : logInOperator(name, password);
    if (!ok) return;
    // Only a convenience for the next start: a name that could not be remembered does not
    // stand in the way of the login.
    Settings::writeSecret(Settings::mainIniPath(), kLoginSection, kUserKey, name);
    accept();
}

}  // namespace lumetra
