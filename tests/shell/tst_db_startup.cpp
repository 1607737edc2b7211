/*
 * Drives the start-up of MainWindow from outside: a test scripts what the user does in the
 * settings and login windows, calls startUp(), and then checks its result, the messages and
 * questions shown, the files written and the application context. The order matters: files and
 * databases are prepared first, then the ModalScript steps are added, then startUp() is called,
 * because the steps run while that call is still in progress. Steps copy what they see into local
 * variables, which are compared once startUp() has returned. The prompter, the program folder and
 * the global application context are shared state, so a test that starts the program twice resets
 * the context in between.
 */
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QToolButton>
#include <QWindow>
#include <QtTest>

#include "core/ApplicationContext.h"
#include "platform/Cipher.h"
#include "platform/Clock.h"
#include "platform/DatabaseCreator.h"
#include "platform/IniFile.h"
#include "platform/InstallSettings.h"
#include "platform/ProgramFolder.h"
#include "platform/ui/Prompter.h"
#include "shell/MainMenu.h"
#include "shell/MainWindow.h"
#include "shell/Settings.h"
#include "shell/StartUp.h"
#include "support/FreshStart.h"
#include "support/ModalScript.h"
#include "support/TestSupport.h"

using namespace lumetra;
using namespace lumetra::test;

namespace {
// These are the names under which steps are added to a ModalScript and which come back in
// script.opened, so comparing that list checks both which windows appeared and in what order.
const QString kSettings = QStringLiteral("ConnectionSettingsWindow");
const QString kLogin = QStringLiteral("LoginWindow");

// Fills the settings window with the test engine's server, login and password.
void fillEngine(QDialog& d) {
    const ConnectionTarget t = engineTarget();
    setText(d, QStringLiteral("编辑框_服务器地址"), t.server);
    setText(d, QStringLiteral("编辑框_数据库用户名"), t.user);
    setText(d, QStringLiteral("编辑框_数据库密码"), t.password);
}

// Leaves the outcome to the caller: after a refusal the window is still open, so a step may read
// d.result() or call logIn a second time on the same dialog.
void logIn(QDialog& d, const QString& name, const QString& password) {
    setText(d, QStringLiteral("编辑框_用户名称"), name);
    setText(d, QStringLiteral("编辑框_登录密码"), password);
    click(d, QStringLiteral("按钮_登录"));
}

// Tests by opening, so false has more than one meaning: an unreachable server, a missing database,
// and on the server also a database without tables, which open() reports as missing.
bool databaseExists() {
    Connection c;
    return c.open(engineTarget());
}
}  // namespace

// Qt Test runs every private slot as a test of its own; a slot whose name ends in _data fills the
// table of rows for the slot of the same name without the ending.
class StartUpTest : public QObject {
    Q_OBJECT
    EntryTable entries = makeEntryTable();
    // Declared ahead of the two references below because members are initialised in declaration
    // order. folder refers to the unique_ptr itself, not to the object it holds, so it stays right
    // when that pointer is given a new folder.
    FreshStart fresh;
    std::unique_ptr<TestProgramFolder>& folder = fresh.folder;
    ScriptedPrompter& prompts = fresh.prompts;

private slots:
    // Qt Test calls init() and cleanup() around each data row as well as each plain test, so rows
    // cannot see files or prompts left by the row before. cleanup() also runs after a failed
    // check.
    void init() { fresh.start(); }
    void cleanup() { fresh.stop(); }

    void firstStartCreatesDatabaseAndLogsInAdmin() {
        // Guards the premise of the test: with connection settings already on file, this would not
        // be a first start.
        QVERIFY(!QFile::exists(folder->file(QStringLiteral("ini/sysdata.ini"))));
        QString shownServer;
        ModalScript script;
        // The proposed server is read before fillEngine overwrites it. The lambda captures by
        // reference, so the variables it writes must outlive startUp().
        script.add(kSettings, [&](QDialog& d) {
            shownServer = textOf(d, QStringLiteral("编辑框_服务器地址"));
            fillEngine(d);
            click(d, QStringLiteral("按钮_连接"));
        });
        script.add(kLogin, [&](QDialog& d) { logIn(d, QStringLiteral("admin"), QStringLiteral("admin")); });
        MainWindow w(entries);
        QVERIFY(w.startUp());
        QVERIFY(!script.unexpected);
        QCOMPARE(script.opened, (QStringList{kSettings, kLogin}));
        QCOMPARE(shownServer, QStringLiteral("(local)"));
        // No message at all is expected: creating the missing database on a first start is silent.
        QCOMPARE(prompts.messages, QStringList());
        QCOMPARE(textOf(w, QStringLiteral("状态条1_0")), QStringLiteral("当前用户：admin【GL0001】"));
        QCOMPARE(w.windowTitle(), QStringLiteral("Lumetra V1.40"));
        QCOMPARE(textOf(w, QStringLiteral("透明标签1")), QStringLiteral("Lumetra"));
        const ApplicationContext& ctx = appContext();
        QCOMPARE(ctx.currentDepartment, QString());
        QVERIFY(ctx.sharedConnection->isOpen());
        // 35 slashes give 36 parts. An empty catalogue would still split into one part, so the
        // exact count also catches a catalogue that was not loaded.
        QCOMPARE(ctx.permissionCatalogue.split(QLatin1Char('/')).size(), 36);
        QVERIFY(!ctx.reportConnectionString.contains(QStringLiteral("Password")));
        QVERIFY(ctx.reportConnectionString.contains(engineTarget().server));

        // The settings are stored enciphered, and the next start goes straight to the login.
        const QString ini = folder->file(QStringLiteral("ini/sysdata.ini"));
        // IniFile::read returns the value as it stands in the file, without deciphering. The check
        // for a non-empty value comes first, since an empty one would pass the "does not contain
        // the server" check for the wrong reason.
        const QString stored = IniFile::read(ini, QStringLiteral("数据库信息"), QStringLiteral("服务器地址"));
        QVERIFY(!stored.isEmpty());
        QVERIFY(!stored.contains(engineTarget().server));
        // The settings files, the remembered login name among them, are the owner's alone.
        for (const QString& file :
             {ini, folder->file(QStringLiteral("main.ini")), folder->file(QStringLiteral("ini/install.ini"))}) {
            QVERIFY2(QFile::exists(file), qPrintable(file));
            // Masks out reading and writing by the owner, which Qt reports under both the Owner
            // and the User flags; whatever remains is a right too many. A file with mode 0644, for
            // example, would leave ReadGroup and ReadOther and fail.
            QCOMPARE(QFile::permissions(file) & ~(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                  QFileDevice::ReadUser | QFileDevice::WriteUser),
                     QFileDevice::Permissions());
        }
        QString remembered;
        ModalScript second;
        // Only a login step is scripted, and the remembered name is read before logIn types over
        // it, so the value must come from the first start.
        second.add(kLogin, [&](QDialog& d) {
            remembered = textOf(d, QStringLiteral("编辑框_用户名称"));
            logIn(d, QStringLiteral("admin"), QStringLiteral("admin"));
        });
        // Clears the state the first start left in memory, so the second one has to find its
        // connection and the login name in the files.
        resetApplicationContext();
        MainWindow again(entries);
        QVERIFY(again.startUp());
        QCOMPARE(second.opened, QStringList{kLogin});
        QCOMPARE(remembered, QStringLiteral("admin"));
    }

    // Enter in the password box logs in once; Enter in the name box does not log in; a name
    // holding "|" is listed whole.
    void enterLogsInOnce() {
        // With the database made beforehand, the settings step merely connects to it, and the
        // operator inserted below is there when the login window opens.
        QVERIFY(folder->createDatabase());
        Connection c;
        QVERIFY(folder->open(c));
        // The password is stored as a hash, because the login checks what is typed against the
        // hashed form; a plain "Secret" in the column would not stand for a valid password.
        QVERIFY(
            c.execute(QStringLiteral("INSERT INTO \"用户权限信息表\" (\"用户编号\", \"用户名称\", \"用户密码\") "
                                     "VALUES (?, ?, ?)"),
                      {QStringLiteral("YH001"), QStringLiteral("张|三"), PasswordHash::hash(QStringLiteral("Secret"))})
                .ok);
        QStringList listed;
        // -1 is neither QDialog::Rejected (0) nor QDialog::Accepted (1), so the later comparison
        // fails if the login step did not get this far.
        int resultAfterNameEnter = -1;
        QStringList messagesAfterWrongPassword;
        ModalScript script;
        script.add(kSettings, [&](QDialog& d) {
            fillEngine(d);
            click(d, QStringLiteral("按钮_连接"));
        });
        script.add(kLogin, [&](QDialog& d) {
            auto* users = d.findChild<QComboBox*>(QStringLiteral("组合框_用户名称"));
            // Opening the popup before reading the items covers a list that is filled on demand.
            users->showPopup();
            for (int i = 0; i < users->count(); ++i) listed << users->itemText(i);
            users->hidePopup();
            auto* name = d.findChild<QLineEdit*>(QStringLiteral("编辑框_用户名称"));
            auto* password = d.findChild<QLineEdit*>(QStringLiteral("编辑框_登录密码"));
            name->setText(QStringLiteral("张|三"));
            password->setText(QStringLiteral("wrong"));
            // Enter with a wrong password shows how often one key press logs in: if it ran the
            // login twice, the message would be listed twice. The copy taken on the next line
            // separates this press from the later ones.
            QTest::keyClick(password, Qt::Key_Return);
            messagesAfterWrongPassword = prompts.messages;
            password->setText(QStringLiteral("Secret"));
            // The correct password is already in its box here, so if Enter in the name box did log
            // in, the result would turn to Accepted.
            QTest::keyClick(name, Qt::Key_Return);
            resultAfterNameEnter = d.result();
            QTest::keyClick(password, Qt::Key_Return);
        });
        MainWindow w(entries);
        QVERIFY(w.startUp());
        QVERIFY(!script.unexpected);
        // admin comes first although it is not among the rows inserted above. A list cut at "|"
        // would show 张 and 三 as two entries.
        QCOMPARE(listed, (QStringList{"admin", "张|三"}));
        QCOMPARE(messagesAfterWrongPassword, QStringList{"密码不正确，请重新输入！"});
        QCOMPARE(resultAfterNameEnter, int(QDialog::Rejected));
        // Compared again after startUp(): the two later key presses must not have added a message.
        QCOMPARE(prompts.messages, QStringList{"密码不正确，请重新输入！"});
        QCOMPARE(appContext().currentUserName, QStringLiteral("张|三"));
    }

    // Rows cover the two kinds of user separately: admin, and operators found in 用户权限信息表. The
    // operator known to the test is 张三 with the password Secret.
    void loginRefusals_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("message");
        QTest::newRow("no name") << ""
                                 << "admin"
                                 << "请输入用户名称！";
        QTest::newRow("no password") << "admin"
                                     << ""
                                     << "请输入用户密码！";
        QTest::newRow("wrong admin password") << "admin"
                                              << "Admin"
                                              << "密码不正确，请重新输入！";
        // The name admin is matched with its exact case, so Admin is looked up among the operators
        // and the answer is "no such user" rather than "wrong password".
        QTest::newRow("capital Admin is an operator name") << "Admin"
                                                           << "admin"
                                                           << "你输入的用户不存在，请重新输入！";
        QTest::newRow("unknown operator") << "李四"
                                          << "x"
                                          << "你输入的用户不存在，请重新输入！";
        QTest::newRow("wrong operator password") << "张三"
                                                 << "secret"
                                                 << "密码不正确，请重新输入！";
        // The quotes have to reach the query as part of the name. If they ended the string
        // instead, the condition would hold for the stored row and the answer would no longer be
        // "no such user".
        QTest::newRow("quote in the name") << "张三' OR '1'='1"
                                           << "x"
                                           << "你输入的用户不存在，请重新输入！";
    }
    // Makes one refused attempt and one good one in the same login window, which shows that a
    // refusal leaves the window usable. The checks on the context afterwards must all describe 张三,
    // not the refused name.
    void loginRefusals() {
        QFETCH(QString, name);
        QFETCH(QString, password);
        QFETCH(QString, message);
        QVERIFY(folder->createDatabase());
        Connection c;
        QVERIFY(folder->open(c));
        QVERIFY(c.execute(QStringLiteral(
                              "INSERT INTO \"用户权限信息表\" (\"用户编号\", \"用户名称\", \"用户密码\", \"所属部门\") "
                              "VALUES (?, ?, ?, ?)"),
                          {QStringLiteral("YH001"), QStringLiteral("张三"),
                           PasswordHash::hash(QStringLiteral("Secret")), QStringLiteral("市总工会机关工会")})
                    .ok);
        ModalScript script;
        bool stillOpen = false;
        script.add(kSettings, [&](QDialog& d) {
            fillEngine(d);
            click(d, QStringLiteral("按钮_连接"));
        });
        script.add(kLogin, [&](QDialog& d) {
            logIn(d, name, password);
            // Read between the two attempts, as the second one accepts the dialog. A failing
            // QCOMPARE in the lambda leaves the lambda alone, so the second login would then not
            // take place.
            stillOpen = d.result() != QDialog::Accepted;
            QCOMPARE(textOf(d, QStringLiteral("编辑框_用户名称")), name);  // input kept
            logIn(d, QStringLiteral("张三"), QStringLiteral("Secret"));
        });
        MainWindow w(entries);
        QVERIFY(w.startUp());
        QVERIFY(stillOpen);
        // Exactly one message: the refusal gives one and the successful login adds none.
        QCOMPARE(prompts.messages, QStringList{message});
        QCOMPARE(appContext().currentUserName, QStringLiteral("张三"));
        QCOMPARE(appContext().currentUserNumber, QStringLiteral("YH001"));
        QCOMPARE(appContext().currentDepartment, QStringLiteral("市总工会机关工会"));
        QCOMPARE(textOf(w, QStringLiteral("状态条1_0")), QStringLiteral("当前用户：张三【YH001】"));
        // The name put on file is the one that logged in. In the row for 李四, for example, 李四 was
        // typed first but 张三 is remembered.
        QCOMPARE(Settings_remembered(), QStringLiteral("张三"));
    }

    // No operator is inserted, so the single expected entry shows that admin is offered
    // independently of the rows in the table.
    void userListStartsWithAdmin() {
        QVERIFY(folder->createDatabase());
        QStringList items;
        ModalScript script;
        script.add(kSettings, [&](QDialog& d) {
            fillEngine(d);
            click(d, QStringLiteral("按钮_连接"));
        });
        script.add(kLogin, [&](QDialog& d) {
            auto* list = d.findChild<QComboBox*>(QStringLiteral("组合框_用户名称"));
            QVERIFY(list);
            list->showPopup();
            list->hidePopup();
            for (int i = 0; i < list->count(); ++i) items << list->itemText(i);
            logIn(d, QStringLiteral("admin"), QStringLiteral("admin"));
        });
        MainWindow w(entries);
        QVERIFY(w.startUp());
        QCOMPARE(items, QStringList{QStringLiteral("admin")});
    }

    void connectionFailuresWriteNothing_data() {
        // A non-empty server replaces the test engine's address, and a non-empty adminPasswordLine
        // causes install.ini to be edited; otherwise both stay as the fresh start made them.
        QTest::addColumn<QString>("server");
        QTest::addColumn<bool>("removeScript");
        QTest::addColumn<QByteArray>("adminPasswordLine");  // replaces that line of install.ini
        QTest::addColumn<QStringList>("messages");          // <install.ini> stands for its path
        QTest::newRow("missing script") << "" << true << QByteArray()
                                        << QStringList{QStringLiteral("数据库创建失败，请检查相关设置是否正确。")};
        QTest::newRow("unreachable server")
            << "127.0.0.1:1" << false << QByteArray()
            << QStringList{QStringLiteral("数据库初始连接失败，请检查相关内容输入是否正确！")};
        QTest::newRow("initial admin password overwritten")
            << "" << false << QByteArray("\xff\xfe\x00\x13\x88=\x01")
            << QStringList{QStringLiteral("<install.ini> 中的“初始管理员密码”为空或已损坏，无法建立数据库。"
                                          "请从备份或安装程序中恢复该文件，或联系客服。")};
    }
    // Each row breaks one thing needed to create the database, then expects the same end: the
    // window stays open with one message, 取消 ends the program, and neither sysdata.ini nor a
    // database exists.
    void connectionFailuresWriteNothing() {
        QFETCH(QString, server);
        QFETCH(bool, removeScript);
        QFETCH(QByteArray, adminPasswordLine);
        QFETCH(QStringList, messages);
        if (removeScript) QVERIFY(QFile::remove(folder->file(QStringLiteral("sqldb.db"))));
        const QString install = folder->file(QStringLiteral("ini/install.ini"));
        if (!adminPasswordLine.isEmpty()) {
            // The file is edited as bytes rather than through IniFile, so the replacement reaches
            // it unchanged, whether or not it is readable text.
            QFile f(install);
            QVERIFY(f.open(QIODevice::ReadOnly));
            QByteArray bytes = f.readAll();
            f.close();
            const QByteArray line = QStringLiteral("初始管理员密码=admin").toUtf8();
            // replace() does nothing when the line is absent, and the row would then test an
            // intact file; this check makes that visible.
            QVERIFY(bytes.contains(line));
            bytes.replace(line, adminPasswordLine);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            QCOMPARE(f.write(bytes), bytes.size());
            f.close();
        }
        // The folder's path is not known when the rows are built, so the placeholder is filled in
        // here, with the separators of the platform as the message shows them.
        messages.replaceInStrings(QStringLiteral("<install.ini>"), QDir::toNativeSeparators(install));
        ModalScript script;
        bool stayed = false;
        script.add(kSettings, [&](QDialog& d) {
            fillEngine(d);
            if (!server.isEmpty()) {
                setText(d, QStringLiteral("编辑框_服务器地址"), server);
                setText(d, QStringLiteral("编辑框_数据库用户名"), QStringLiteral("lumetra"));
                setText(d, QStringLiteral("编辑框_数据库密码"), QStringLiteral("x"));
            }
            click(d, QStringLiteral("按钮_连接"));
            // Must be read before 取消 is clicked: cancelling does not accept the dialog either, so
            // a later reading could not tell a failed connection from a cancelled one.
            stayed = d.result() != QDialog::Accepted;
            click(d, QStringLiteral("按钮_取消"));  // answered OK: the program ends
        });
        MainWindow w(entries);
        QVERIFY(!w.startUp());
        QVERIFY(stayed);
        QCOMPARE(prompts.messages, messages);
        QCOMPARE(prompts.questions, QStringList{QStringLiteral("确定要取消登录么？")});
        // The script counts requests to end the program instead of letting them end the test
        // process, which is why checks can follow.
        QCOMPARE(script.exitCalls, 1);
        QVERIFY(!QFile::exists(folder->file(QStringLiteral("ini/sysdata.ini"))));
        QVERIFY(!databaseExists());
    }

    // Settings on file, the database gone (or left without a table by an interrupted creation):
    // 连接 asks, naming where, before it makes an empty one.
    void vanishedDatabaseAsksBeforeCreating_data() {
        QTest::addColumn<bool>("leftEmpty");
        QTest::addColumn<bool>("answer");
        QTest::newRow("gone, created") << false << true;
        QTest::newRow("gone, declined") << false << false;
        // The embedded branch below just deletes the database file and does not look at leftEmpty,
        // so these rows have a meaning on the server alone.
        if (testEngine() == Engine::Server) {
            QTest::newRow("left empty, created") << true << true;
            QTest::newRow("left empty, declined") << true << false;
        }
    }
    // Runs the program twice. The first start puts the settings on file, then the database is
    // taken away, and the second start must ask. Declined, for example: the settings window stays,
    // 取消 ends it, startUp() gives false and no database exists. Accepted: the login follows,
    // startUp() gives true and the database is back.
    void vanishedDatabaseAsksBeforeCreating() {
        QFETCH(bool, leftEmpty);
        QFETCH(bool, answer);
        QVERIFY(folder->createDatabase());
        {
            // The inner block destroys the first window and its script before the database is
            // removed and the second script is set up.
            ModalScript first;
            first.add(kSettings, [&](QDialog& d) {
                fillEngine(d);
                click(d, QStringLiteral("按钮_连接"));
            });
            first.add(kLogin, [&](QDialog& d) { logIn(d, QStringLiteral("admin"), QStringLiteral("admin")); });
            MainWindow w(entries);
            QVERIFY(w.startUp());
            QCOMPARE(prompts.questions, QStringList());  // no settings on file yet: nothing to ask
        }
        const ConnectionTarget target = engineTarget();
        if (testEngine() == Engine::Server) {
            // PostgreSQL does not drop a database over a connection to that same database, so the
            // work is done from "postgres". EmptyDatabase::Opened is needed because a database
            // without tables would otherwise count as missing and not open.
            ConnectionTarget maintenance = target;
            maintenance.database = QStringLiteral("postgres");
            Connection admin;
            QVERIFY(admin.open(maintenance, Connection::EmptyDatabase::Opened));
            const QString name = SqlDialect::quote(folder->databaseName());
            // FORCE ends the sessions still connected, such as one left from the first start;
            // without it the server refuses the drop. A database name cannot be a bound parameter,
            // hence the quoting.
            QVERIFY(admin.execute(QStringLiteral("DROP DATABASE %1 WITH (FORCE)").arg(name)).ok);
            if (leftEmpty) QVERIFY(admin.execute(QStringLiteral("CREATE DATABASE %1").arg(name)).ok);
        } else {
            QVERIFY(QFile::remove(folder->file(QStringLiteral("data/dozadevar.db"))));
        }
        resetApplicationContext();
        // Assigning a new prompter clears the messages, questions and answers of the first start,
        // so index 0 below is the first question of the second start.
        prompts = ScriptedPrompter();
        prompts.answers = {answer, true};  // the second answers 取消's question
        ModalScript script;
        bool stayed = false;
        script.add(kSettings, [&](QDialog& d) {
            fillEngine(d);
            click(d, QStringLiteral("按钮_连接"));
            stayed = d.result() != QDialog::Accepted;
            // Without this click a declined question would leave the modal window open and
            // startUp() would not return.
            if (stayed) click(d, QStringLiteral("按钮_取消"));
        });
        script.add(kLogin, [&](QDialog& d) { logIn(d, QStringLiteral("admin"), QStringLiteral("admin")); });
        MainWindow w(entries);
        QCOMPARE(w.startUp(), answer);
        QCOMPARE(stayed, !answer);
        const QString where =
            testEngine() == Engine::Server
                ? QStringLiteral("服务器“%1”上的数据库“%2”").arg(target.server, folder->databaseName())
                : QStringLiteral("文件“%1”").arg(folder->file(QStringLiteral("data/dozadevar.db")));
        // Only the first question is compared, because the declined run also records the one asked
        // by 取消. value(0) gives an empty string if nothing was asked, so the check fails rather
        // than reading past the end.
        QCOMPARE(
            prompts.questions.value(0),
            QStringLiteral("以前使用的数据库已不存在，可能已被移走或删除。要新建一个空的数据库吗？\n新数据库将建在") +
                where + QStringLiteral("。"));
        QCOMPARE(databaseExists(), answer);
    }

    // A creation that fails half-way on the server leaves no database behind, and a database
    // without any table (what an interruption leaves) is made anew; one with tables is never touched.
    void interruptedCreationLeavesNothing() {
        if (testEngine() == Engine::Embedded) QSKIP("the server only");
        const QString script = folder->file(QStringLiteral("sqldb.db"));
        QFile original(script);
        QVERIFY(original.open(QIODevice::ReadOnly));
        const QByteArray whole = original.readAll();
        original.close();
        QFile broken(folder->file(QStringLiteral("broken.sql")));
        QVERIFY(broken.open(QIODevice::WriteOnly));
        // The extra statement comes after the whole regular script, so the failure strikes when
        // there is already a filled database to clear away.
        broken.write(whole + "\nGO\nCREATE TABLE \"会员信息表\" (\"重复\" TEXT)\nGO\n");
        broken.close();
        QString error;
        QVERIFY(
            !DatabaseCreator::createMainDatabase(engineTarget(), broken.fileName(), QStringLiteral("x"), {}, &error));
        QVERIFY(!databaseExists());
        bool reachable = false;
        // databaseExists() alone is not enough here, as an empty leftover would also read as
        // missing; this asks the server for the name itself. reachable tells a true "no" from a
        // question that could not be put.
        QVERIFY(!Connection::serverDatabaseExists(engineTarget(), folder->databaseName(), reachable));
        QVERIFY(reachable);
        // An empty database of that name is what an interruption leaves: it reads as missing.
        ConnectionTarget maintenance = engineTarget();
        maintenance.database = QStringLiteral("postgres");
        Connection admin;
        QVERIFY(admin.open(maintenance, Connection::EmptyDatabase::Opened));
        QVERIFY(admin.execute(QStringLiteral("CREATE DATABASE %1").arg(SqlDialect::quote(folder->databaseName()))).ok);
        Connection c;
        // Connection::open without the EmptyDatabase argument treats a database with no tables as
        // missing, and lastOpenFailure() has to say so rather than report a failed login or
        // network error.
        QVERIFY(!c.open(engineTarget()));
        QCOMPARE(c.lastOpenFailure(), OpenFailure::Missing);
        // Creation must succeed although the name is already taken, because the database behind it
        // has no tables. The second call below meets the same name with tables and has to fail.
        QVERIFY2(folder->createDatabase(&error), qPrintable(error));
        QVERIFY(databaseExists());
        QVERIFY(!folder->createDatabase(&error));  // a database with tables stays as it is
        QVERIFY(databaseExists());
    }

    // A damaged installation key, or one lost while the connection is stored under it, is
    // reported and the program ends; the key stays as it was.
    void damagedInstallationKeyIsReported_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("report");
        QTest::newRow("cut short") << "short"
                                   << "安装密钥已损坏";
        QTest::newRow("lost, connection stored") << ""
                                                 << "安装密钥已丢失";
    }
    void damagedInstallationKeyIsReported() {
        QFETCH(QString, key);
        QFETCH(QString, report);
        const QString ini = folder->file(QStringLiteral("ini/install.ini"));
        // Stored while the installation key is still intact. In the second row it is this stored
        // value that turns an absent key into an error.
        QVERIFY(Settings::writeSecret(Settings::sysdataPath(), QStringLiteral("数据库信息"),
                                      QStringLiteral("服务器地址"), engineTarget().server));
        QVERIFY(IniFile::write(ini, QStringLiteral("安装"), QStringLiteral("安装密钥"), key));
        // Drops the key held in memory, so that startUp() reads the value just written to the
        // file.
        InstallSettings::forgetInstallationKey();
        // No step is added: the report has to come before either window opens, and the empty list
        // of opened windows confirms it.
        ModalScript script;
        MainWindow w(entries);
        QVERIFY(!w.startUp());
        QCOMPARE(script.opened, QStringList());
        QCOMPARE(prompts.messages.size(), 1);
        QVERIFY2(prompts.messages.value(0).startsWith(report), qPrintable(prompts.messages.value(0)));
        // Comparing with the damaged value shows that no new key was written over it; a new one
        // could not decipher what is stored under the old.
        QCOMPARE(IniFile::read(ini, QStringLiteral("安装"), QStringLiteral("安装密钥")), key);
        // The key in memory is shared by the whole process, so it is dropped again and the next
        // test starts from its own file.
        InstallSettings::forgetInstallationKey();
    }

    // The engines differ here: the server must refuse a wrong password and leave no database,
    // while the embedded file has no login to get wrong, so that branch checks that a blank user
    // name is accepted.
    void serverWrongPasswordCreatesNothing() {
        if (testEngine() == Engine::Embedded) {
            // The embedded file needs no login: the boxes may stay empty.
            ModalScript script;
            script.add(kSettings, [&](QDialog& d) {
                setText(d, QStringLiteral("编辑框_数据库用户名"), QString());
                click(d, QStringLiteral("按钮_连接"));
            });
            script.add(kLogin, [&](QDialog& d) { logIn(d, QStringLiteral("admin"), QStringLiteral("admin")); });
            MainWindow w(entries);
            QVERIFY(w.startUp());
            QCOMPARE(prompts.messages, QStringList());
            return;
        }
        ModalScript script;
        script.add(kSettings, [&](QDialog& d) {
            fillEngine(d);
            // Set after fillEngine, which would otherwise put the right password back; server and
            // user stay valid, so the password is the one cause of failure.
            setText(d, QStringLiteral("编辑框_数据库密码"), QStringLiteral("wrong-password"));
            click(d, QStringLiteral("按钮_连接"));
            click(d, QStringLiteral("按钮_取消"));
        });
        MainWindow w(entries);
        QVERIFY(!w.startUp());
        QCOMPARE(prompts.messages, QStringList{QStringLiteral("数据库初始连接失败，请检查相关内容输入是否正确！")});
        QVERIFY(!databaseExists());
    }

    void emptyBoxesAndHelp_data() {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("message");
        QTest::newRow("server") << "编辑框_服务器地址"
                                << "请填写服务器名称或IP地址！";
        // The embedded engine accepts blank login boxes, so a message about them can be expected
        // from the server alone.
        if (testEngine() == Engine::Server) {
            QTest::newRow("user") << "编辑框_数据库用户名"
                                  << "请填写数据库用户名！";
            QTest::newRow("password") << "编辑框_数据库密码"
                                      << "请填写数据库密码！";
        }
    }
    // The clicks form one sequence: 连接 reports the empty box, 帮助 opens the help, 连接 now asks to
    // close the help first, and 帮助 closes it. The box is still empty at the second 连接, so the
    // second message also shows that the open help is checked before the boxes.
    void emptyBoxesAndHelp() {
        QFETCH(QString, box);
        QFETCH(QString, message);
        ModalScript script;
        QString helpCaption;
        script.add(kSettings, [&](QDialog& d) {
            fillEngine(d);
            setText(d, box, QString());
            click(d, QStringLiteral("按钮_连接"));
            click(d, QStringLiteral("按钮_帮助"));
            helpCaption = textOf(d, QStringLiteral("按钮_帮助"));
            click(d, QStringLiteral("按钮_连接"));
            click(d, QStringLiteral("按钮_帮助"));
            // One refusal is queued for the first 取消. The second 取消 finds the queue used up and
            // gets the prompter's standard answer, which ends the program.
            prompts.answers = {false};
            click(d, QStringLiteral("按钮_取消"));  // Cancel: stays open
            QVERIFY(d.isVisible());
            click(d, QStringLiteral("按钮_取消"));
        });
        MainWindow w(entries);
        QVERIFY(!w.startUp());
        QCOMPARE(helpCaption, QStringLiteral("关闭帮助"));
        QCOMPARE(prompts.messages, (QStringList{message, QStringLiteral("请先关闭数据库接接帮助说明")}));
        QCOMPARE(script.exitCalls, 1);
    }

    // Closing the help window itself (the window manager's close box sends it a close event)
    // leaves no help flag behind: the caption returns and 连接 connects.
    void helpClosedByItsOwnWindow() {
        ModalScript script;
        QString captionAfterClose;
        bool helpShown = false, helpGone = false;
        script.add(kSettings, [&](QDialog& d) {
            fillEngine(d);
            click(d, QStringLiteral("按钮_帮助"));
            // A QPointer turns null when the widget is destroyed, so it can be tested afterwards
            // where a plain pointer would dangle.
            QPointer<QWidget> help = d.findChild<QWidget*>(QStringLiteral("ConnectionHelpWindow"));
            helpShown = help && help->isVisible();
            if (help) help->close();
            // The window may be deleted only when control returns to the event loop, so events are
            // processed here for up to two seconds until the pointer is null.
            helpGone = QTest::qWaitFor([&] { return help.isNull(); }, 2000);
            captionAfterClose = textOf(d, QStringLiteral("按钮_帮助"));
            click(d, QStringLiteral("按钮_连接"));
        });
        script.add(kLogin, [&](QDialog& d) { logIn(d, QStringLiteral("admin"), QStringLiteral("admin")); });
        MainWindow w(entries);
        QVERIFY(w.startUp());
        QVERIFY(helpShown);
        QVERIFY(helpGone);
        QCOMPARE(captionAfterClose, QStringLiteral("显示帮助"));
        QCOMPARE(prompts.messages, QStringList());
        QCOMPARE(script.opened, (QStringList{kSettings, kLogin}));
    }

    void foreignSettingsOpenTheSettingsWindow() {
        QVERIFY(folder->createDatabase());
        const QString ini = folder->file(QStringLiteral("ini/sysdata.ini"));
        // Written in plain text through IniFile, not through Settings::writeSecret, so the value
        // is not one this installation enciphered. The settings window must then offer the default
        // (local) instead of the foreign name.
        QVERIFY(IniFile::write(ini, QStringLiteral("数据库信息"), QStringLiteral("服务器地址"),
                               QStringLiteral("PC01\\SQLEXPRESS")));
        QString shown;
        ModalScript script;
        script.add(kSettings, [&](QDialog& d) {
            shown = textOf(d, QStringLiteral("编辑框_服务器地址"));
            fillEngine(d);
            click(d, QStringLiteral("按钮_连接"));
        });
        script.add(kLogin, [&](QDialog& d) { logIn(d, QStringLiteral("admin"), QStringLiteral("admin")); });
        MainWindow w(entries);
        QVERIFY(w.startUp());
        QCOMPARE(script.opened, (QStringList{kSettings, kLogin}));
        QCOMPARE(shown, QStringLiteral("(local)"));
    }

    // Breaks the connection while the login window is open. Both an operator and admin must get
    // the connection message, not "no such user" or a login; then 按钮_数据库重置 leads back to the
    // settings window, which explains the four entries in script.opened.
    void droppedConnectionIsNotAnUnknownUser() {
        QVERIFY(folder->createDatabase());
        ModalScript script;
        script.add(kSettings, [&](QDialog& d) {
            fillEngine(d);
            click(d, QStringLiteral("按钮_连接"));
        });
        script.add(kLogin, [&](QDialog& d) {
            ApplicationContext& ctx = appContext();
            const QString server = ctx.databaseServer;
            // Closing alone would not do, since the login could connect again; pointing
            // databaseServer at an address that does not answer makes that attempt fail too. The
            // real name is put back before the reset.
            ctx.sharedConnection->close();
            ctx.databaseServer = QStringLiteral("127.0.0.1:1");
            logIn(d, QStringLiteral("张三"), QStringLiteral("x"));
            logIn(d, QStringLiteral("admin"), QStringLiteral("admin"));
            ctx.databaseServer = server;
            click(d, QStringLiteral("按钮_数据库重置"));
        });
        // Steps for the same window are used up in the order they were added, so this one belongs
        // to the second appearance of the settings window.
        script.add(kSettings, [&](QDialog& d) {
            fillEngine(d);
            click(d, QStringLiteral("按钮_连接"));
        });
        script.add(kLogin, [&](QDialog& d) { logIn(d, QStringLiteral("admin"), QStringLiteral("admin")); });
        MainWindow w(entries);
        QVERIFY(w.startUp());
        QCOMPARE(prompts.messages, (QStringList{QStringLiteral("数据库连接失败，请确认数据库有关配置！"),
                                                QStringLiteral("数据库连接失败，请确认数据库有关配置！")}));
        QCOMPARE(script.opened, (QStringList{kSettings, kLogin, kSettings, kLogin}));
    }

    void altF4EndsTheProgram() {
        ModalScript script;
        script.add(kSettings, [&](QDialog& d) {
            d.activateWindow();
            // Keyboard focus is settled only once the window is active. If no widget has the focus
            // even then, the key goes to the dialog itself.
            QVERIFY(QTest::qWaitForWindowActive(&d));
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &d, Qt::Key_F4,
                            Qt::AltModifier);
        });
        MainWindow w(entries);
        QVERIFY(!w.startUp());
        QCOMPARE(script.exitCalls, 1);
        // Unlike 取消, Alt+F4 ends the program without asking.
        QCOMPARE(prompts.questions, QStringList());
    }

    // A close request from the program is refused (a window manager's close request, which
    // ends the program, cannot be sent offscreen: tried under a window manager). Both windows
    // open centred on the screen.
    void closeRequestsAndPlace_data() {
        QTest::addColumn<QString>("window");
        QTest::newRow("settings") << kSettings;
        QTest::newRow("login") << kLogin;
    }
    void closeRequestsAndPlace() {
        QFETCH(QString, window);
        ModalScript script;
        bool refused = false;
        int exitsBefore = -1;
        QPoint centre, screenCentre;
        // The order of the steps is the test: the position is taken while the window stands
        // untouched, close() must leave it visible, and the exit count is noted before 取消. An
        // earlier count of 0 and a final 1 show that 取消, not close(), ended the program.
        const auto requests = [&](QDialog& d) {
            centre = d.frameGeometry().center();
            screenCentre = d.screen()->availableGeometry().center();
            d.close();
            refused = d.isVisible();
            exitsBefore = script.exitCalls;
            click(d, QStringLiteral("按钮_取消"));
        };
        // The login window appears only after a successful connection, so its row needs a settings
        // step in front.
        if (window == kLogin) {
            script.add(kSettings, [&](QDialog& d) {
                fillEngine(d);
                click(d, QStringLiteral("按钮_连接"));
            });
        }
        script.add(window, requests);
        MainWindow w(entries);
        QVERIFY(!w.startUp());
        QVERIFY(refused);
        QCOMPARE(exitsBefore, 0);
        QCOMPARE(script.exitCalls, 1);
        QCOMPARE(prompts.questions, QStringList{QStringLiteral("确定要取消登录么？")});
        // Integer rectangles round their centres, so a deviation of one pixel in both directions
        // (1 + 1 = 2) is allowed.
        QVERIFY2((centre - screenCentre).manhattanLength() <= 2, qPrintable(QStringLiteral("%1,%2 / %3,%4")
                                                                                .arg(centre.x())
                                                                                .arg(centre.y())
                                                                                .arg(screenCentre.x())
                                                                                .arg(screenCentre.y())));
    }

    // The buttons (200 × 200) centred on the quarter points of the width, on one line at
    // g + e / 3 (d = H - 20, e = floor(d * 3 / 4), g = d - e - 50); fractions are dropped.
    void layout_data() {
        QTest::addColumn<QSize>("size");
        // The line named above runs through the middle of the buttons, so half their height comes
        // off: at 1200 × 800, 145 + 585 / 3 - 100 = 240. The lefts follow likewise: 1200 / 4 - 100
        // = 200.
        QTest::addColumn<int>("top");
        QTest::addColumn<QList<int>>("lefts");
        // d 482, e 361, g 71: top 91.33; lefts 135.75, 371.5, 607.25.
        QTest::newRow("design size") << QSize(943, 502) << 91 << QList<int>{135, 371, 607};
        // d 780, e 585, g 145: top 240.
        QTest::newRow("larger") << QSize(1200, 800) << 240 << QList<int>{200, 500, 800};
        // d 380, e 285, g 45: top 40.
        QTest::newRow("smaller") << QSize(600, 400) << 40 << QList<int>{50, 200, 350};
    }
    void layout() {
        QFETCH(QSize, size);
        QFETCH(int, top);
        QFETCH(QList<int>, lefts);
        MainWindow w(entries);
        w.resize(size);
        // Called directly because the window is not shown, and Qt holds back the resize event of a
        // hidden widget until it is.
        w.LayoutMainWindow();
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(w.pictureButton(i)->pos(), QPoint(lefts[i], top));
            QCOMPARE(w.pictureButton(i)->size(), QSize(200, 200));
        }
    }

    // The program folder carries the pictures; without them the auto-raised buttons draw nothing at all.
    void picturesShipped() {
        MainWindow w(entries);
        for (int i = 0; i < 3; ++i) {
            const QToolButton* b = w.pictureButton(i);
            // An icon made from a missing file yields a null pixmap, so this catches an absent
            // picture as well as a button that was given no icon. The object name in the failure
            // text tells which button it was.
            QVERIFY2(!b->icon().pixmap(b->iconSize()).isNull(), qPrintable(b->objectName()));
        }
        QVERIFY(!QImage(ProgramFolder::file(QStringLiteral("img/background.png"))).isNull());
    }

    // Loads without opening a window. The values show how flags are read: "1" switches
    // accountingCopyStamp on, while "true" leaves receiptPreview off. Entries that were not
    // written, stubCopyStamp and receiptIssuer, come out as false and empty.
    void printAndReceiptSettings() {
        const QString ini = folder->file(QStringLiteral("ini/sysdata.ini"));
        IniFile::write(ini, QStringLiteral("printmode"), QStringLiteral("modevalue"), QStringLiteral("7"));
        IniFile::write(ini, QStringLiteral("previewmode"), QStringLiteral("isview"), QStringLiteral("true"));
        IniFile::write(ini, QStringLiteral("autosign"), QStringLiteral("jz"), QStringLiteral("1"));
        IniFile::write(ini, QStringLiteral("票据基础"), QStringLiteral("票据标题"), QStringLiteral("工会会费收据"));
        LoadReceiptSettings();
        LoadPrintSettings();
        const ApplicationContext& ctx = appContext();
        QCOMPARE(ctx.receiptPrintMode, 7);
        QCOMPARE(ctx.receiptPreview, false);
        QCOMPARE(ctx.accountingCopyStamp, true);
        QCOMPARE(ctx.stubCopyStamp, false);
        QCOMPARE(ctx.receiptTitle, QStringLiteral("工会会费收据"));
        QCOMPARE(ctx.receiptIssuer, QString());
    }

private:
    static QString Settings_remembered();
};

// Reads the login name back from the disk rather than from the context. The name in main.ini is
// enciphered under the key in install.ini, so both files are needed, and the key must be the one
// in force when the name was stored.
QString StartUpTest::Settings_remembered() {
    return SettingsCipher::decipher(IniFile::read(ProgramFolder::file(QStringLiteral("main.ini")),
                                                  QStringLiteral("LOGIN"), QStringLiteral("username")),
                                    IniFile::read(ProgramFolder::file(QStringLiteral("ini/install.ini")),
                                                  QStringLiteral("安装"), QStringLiteral("安装密钥")));
}

// Supplies main() with an application object, which the widgets need. The .moc file is included
// because a class with Q_OBJECT defined in a .cpp file has its generated code compiled in that
// same file.
QTEST_MAIN(StartUpTest)
#include "tst_db_startup.moc"
