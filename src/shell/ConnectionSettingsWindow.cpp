/*
 * Asks for the database address and login, tries them on the shared connection, and stores them
 * once they work. The entered values go from the boxes to the application context, which the
 * connecting code shares, and from there to the settings file. When the connection fails because
 * the database is missing, the window can create one from the script and connect again. The schema
 * is prepared after either route, and the dialog is accepted only when that succeeds. The help
 * window runs alongside and blocks connecting while it is open.
 */
#include "shell/ConnectionSettingsWindow.h"

#include <QDir>
#include <QFile>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/ApplicationContext.h"
#include "core/DatabaseSession.h"
#include "platform/InstallSettings.h"
#include "platform/ui/Prompter.h"
#include "shell/ConnectingNoticeWindow.h"
#include "shell/ConnectionHelpWindow.h"
#include "shell/DatabaseCreationWindow.h"
#include "shell/SchemaUpgrade.h"
#include "shell/Settings.h"

namespace lumetra {

namespace {
// Reading and saving share this section and the three key names below; after a change to one of
// them, values stored earlier are no longer found.
const QString kSection = QStringLiteral("数据库信息");
const QString kServer = QStringLiteral("服务器地址");
const QString kUser = QStringLiteral("数据库用户名");
const QString kPassword = QStringLiteral("数据库密码");
}  // namespace

ConnectionSettingsWindow::ConnectionSettingsWindow(QWidget* parent) : StartUpDialog(parent) {
    setObjectName(QStringLiteral("ConnectionSettingsWindow"));
    setFixedSize(428, 329);
    auto* layout = new QVBoxLayout(this);
    auto* title = new QLabel(QStringLiteral("Lumetra\n数据库连接设置"), this);
    title->setObjectName(QStringLiteral("透明标签1"));
    title->setAlignment(Qt::AlignCenter);
    QFont f = title->font();
    f.setPointSize(f.pointSize() + 5);
    f.setBold(true);
    title->setFont(f);
    layout->addWidget(title);

    auto* form = new QFormLayout;
    m_server = new QLineEdit(this);
    m_server->setObjectName(QStringLiteral("编辑框_服务器地址"));
    m_user = new QLineEdit(this);
    m_user->setObjectName(QStringLiteral("编辑框_数据库用户名"));
    m_password = new QLineEdit(this);
    m_password->setObjectName(QStringLiteral("编辑框_数据库密码"));
    m_password->setEchoMode(QLineEdit::Password);
    form->addRow(QStringLiteral("服务器名或IP："), m_server);
    form->addRow(QStringLiteral("数据库用户名："), m_user);
    form->addRow(QStringLiteral("数据库密码："), m_password);
    layout->addLayout(form);
    layout->addStretch();

    auto* buttons = new QHBoxLayout;
    auto* connectButton = new QPushButton(QStringLiteral("连接"), this);
    connectButton->setObjectName(QStringLiteral("按钮_连接"));
    connectButton->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("取消"), this);
    cancel->setObjectName(QStringLiteral("按钮_取消"));
    m_help = new QPushButton(QStringLiteral("显示帮助"), this);
    m_help->setObjectName(QStringLiteral("按钮_帮助"));
    buttons->addWidget(connectButton);
    buttons->addWidget(cancel);
    buttons->addWidget(m_help);
    layout->addLayout(buttons);

    connect(connectButton, &QPushButton::clicked, this, &ConnectionSettingsWindow::ConnectAndSaveSettings);
    connect(cancel, &QPushButton::clicked, this, &StartUpDialog::askCancel);
    connect(m_help, &QPushButton::clicked, this, &ConnectionSettingsWindow::ToggleHelp);
    // Comes last because it writes into the three boxes created above.
    LoadStoredConnectionSettings();
}

void ConnectionSettingsWindow::LoadStoredConnectionSettings() {
    const QString path = Settings::sysdataPath();
    if (QFile::exists(path)) {
        m_server->setText(Settings::readSecret(path, kSection, kServer));
        m_user->setText(Settings::readSecret(path, kSection, kUser));
        m_password->setText(Settings::readSecret(path, kSection, kPassword));
    }
    // No usable stored address: the embedded database is the usual choice.
    if (m_server->text().isEmpty()) m_server->setText(QStringLiteral("(local)"));
    // The context takes the same values as the boxes, the default address included, so the two
    // agree before the user has pressed anything.
    ApplicationContext& ctx = appContext();
    ctx.databaseServer = m_server->text();
    ctx.databaseUser = m_user->text();
    ctx.databasePassword = m_password->text();
}

// Closing does not reset the flag here: close() leads to the closed signal, whose handler below
// resets flag and caption. The window deletes itself on close, which clears the QPointer, so each
// opening makes a new one.
void ConnectionSettingsWindow::ToggleHelp() {
    if (m_helpShown) {
        if (m_helpWindow) m_helpWindow->close();
        return;
    }
    m_helpShown = true;
    m_helpWindow = new ConnectionHelpWindow(this);
    // The flag and the caption follow the window however it is closed.
    connect(m_helpWindow, &ConnectionHelpWindow::closed, this, [this] {
        m_helpShown = false;
        m_help->setText(QStringLiteral("显示帮助"));
    });
    m_helpWindow->show();
    m_help->setText(QStringLiteral("关闭帮助"));
}

// Names the place from the context's current target, so the entered values must already be in the
// context when this is called.
QString VanishedDatabaseQuestion() {
    const ConnectionTarget target = appContext().connectionTarget();
    const QString where = target.isEmbedded()
                              ? QStringLiteral("文件“%1”").arg(QDir::toNativeSeparators(target.embeddedFile()))
                              : QStringLiteral("服务器“%1”上的数据库“%2”").arg(target.server, target.databaseName());
    return QStringLiteral("以前使用的数据库已不存在，可能已被移走或删除。要新建一个空的数据库吗？\n新数据库将建在%1。")
        .arg(where);
}

// Runs after a failed connection attempt, because the shared connection must still know why it
// failed. Only a database reported missing leads on to creation; every other failure ends with a
// message. True means the shared connection has been reopened, so the caller can go straight on to
// the schema.
bool ConnectionSettingsWindow::createMissingDatabase() {
    Connection& shared = *appContext().sharedConnection;
    if (!shared.serverSaysMissing()) {
        prompter().information(this, QStringLiteral("数据库初始连接失败，请检查相关内容输入是否正确！"));
        return false;
    }
    // Settings on file mean a database was in use here: an empty one is made only when asked.
    if (QFile::exists(Settings::sysdataPath()) && !prompter().question(this, VanishedDatabaseQuestion())) return false;
    // Checked before the script runs, so a problem with the initial administrator password stops
    // the work while nothing has been created. An empty text means no problem.
    if (const QString problem = InstallSettings::initialAdminPasswordProblem(); !problem.isEmpty()) {
        prompter().information(this, problem);
        return false;
    }
    bool created = false;
    {
        // The progress window lives only in this block, so it is gone before one of the messages
        // below appears. The callback passes it each piece of the script with its result.
        DatabaseCreationWindow creation(this);
        creation.show();
        created = CreateDatabaseFromScript([&](const QString& piece, bool ok) { creation.appendPiece(piece, ok); });
    }
    if (!created) {
        prompter().information(this, QStringLiteral("数据库创建失败，请检查相关设置是否正确。"));
        return false;
    }
    // A script that ran is not enough: the shared connection has to open on the new database
    // before this counts as success.
    if (!ReconnectDatabase(shared)) {
        prompter().information(this, QStringLiteral("数据库连接失败，请检查相关设置是否正确。"));
        return false;
    }
    return true;
}

// The order matters: check the boxes, fill the context, connect, prepare the schema, then save. A
// failed attempt returns before saving, so the stored settings stay as they were, though the
// context keeps the values just tried.
void ConnectionSettingsWindow::ConnectAndSaveSettings() {
    if (m_helpShown) {
        prompter().information(this, QStringLiteral("请先关闭数据库接接帮助说明"));
        return;
    }
    if (m_server->text().isEmpty()) {
        prompter().information(this, QStringLiteral("请填写服务器名称或IP地址！"));
        return;
    }
    // The embedded file needs no login.
    if (!ConnectionTarget::isEmbeddedAddress(m_server->text())) {
        if (m_user->text().isEmpty()) {
            prompter().information(this, QStringLiteral("请填写数据库用户名！"));
            return;
        }
        if (m_password->text().isEmpty()) {
            prompter().information(this, QStringLiteral("请填写数据库密码！"));
            return;
        }
    }
    // Filled before connecting, since neither ReconnectDatabase nor VanishedDatabaseQuestion is
    // handed the values themselves.
    ApplicationContext& ctx = appContext();
    ctx.databaseServer = m_server->text();
    ctx.databaseUser = m_user->text();
    ctx.databasePassword = m_password->text();

    bool connected = false;
    {
        // The notice stays on top of other windows, so it is destroyed at the end of this block,
        // before a message or question can open.
        ConnectingNoticeWindow notice(this);
        notice.showNow();
        connected = ReconnectDatabase(*ctx.sharedConnection);
    }
    // Creation is tried only after a failed connection; past this line the shared connection is
    // open by one route or the other.
    if (!connected && !createMissingDatabase()) return;
    if (!PrepareDatabaseSchema(this, *ctx.sharedConnection)) return;

    const QString path = Settings::sysdataPath();
    // Writing stops at the first failure, so a key written before it already holds its new value.
    const bool saved = Settings::writeSecret(path, kSection, kServer, ctx.databaseServer) &&
                       Settings::writeSecret(path, kSection, kUser, ctx.databaseUser) &&
                       Settings::writeSecret(path, kSection, kPassword, ctx.databasePassword);
    // A failed save is only reported: the connection works, so the dialog is still accepted.
    if (!saved) prompter().information(this, QStringLiteral("信息保存失败！"));
    accept();
}

}  // namespace lumetra
