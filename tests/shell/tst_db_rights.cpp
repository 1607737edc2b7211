/*
 * Checks who may run which entry of the main menu, from splitting a stored list of rights up to
 * triggering entries in a real MainWindow against a test database. initTestCase stores a few
 * operators and gives the entries recording actions, so a permitted entry leaves its name in the
 * `ran` list and a refused one leaves a message with the scripted prompter. The connection, the
 * prompter and the entry table are shared by the test slots. A menu test therefore logs in first,
 * which empties the prompter, and clears `ran` before comparing it.
 */
#include <QAction>
#include <QToolButton>
#include <QtTest>

#include "core/ApplicationContext.h"
#include "core/Rights.h"
#include "platform/IniFile.h"
#include "platform/InstallSettings.h"
#include "platform/ui/Desktop.h"
#include "platform/ui/Prompter.h"
#include "shell/MainMenu.h"
#include "shell/MainWindow.h"
#include "support/ModalScript.h"
#include "support/TestSupport.h"

using namespace lumetra;
using namespace lumetra::test;

class RightsTest : public QObject {
    Q_OBJECT
    EntryTable entries = makeEntryTable();
    DatabaseFixture db;
    ScriptedPrompter prompts;
    // The prompter that was active before; it is put back at the end because the scripted one is a
    // member and goes away with this object.
    Prompter* previous = nullptr;
    QStringList ran;  // entries whose action ran

    // QVERIFY returns only from this helper, so a failed insert is reported as a failure but does
    // not stop initTestCase itself.
    void addOperator(const QString& number, const QString& name, const QString& rights) {
        QVERIFY(
            db.connection
                ->execute(
                    QStringLiteral(
                        "INSERT INTO \"用户权限信息表\" (\"用户编号\", \"用户名称\", \"操作权限\") VALUES (?, ?, ?)"),
                    {number, name, rights})
                .ok);
    }
    // Sets only the current name, as no password is involved. The prompter is overwritten in
    // place, so the pointer given to setPrompter stays valid; scripted answers have to be set
    // after this call or they are lost.
    void logInAs(const QString& name) {
        appContext().currentUserName = name;
        prompts = ScriptedPrompter();
    }

private slots:
    void initTestCase() {
        QString error;
        QVERIFY2(db.setUp(&error), qPrintable(error));
        // The context borrows the fixture's connection, and db remains its owner.
        appContext().sharedConnection = db.connection.get();
        appContext().sharedRecordset = new Recordset;
        previous = setPrompter(&prompts);
        addOperator(QStringLiteral("YH001"), QStringLiteral("张三"), QStringLiteral("导入会员"));
        // Lines that only look like rights: the first has one character too many, and the second
        // is a right that must not stand in for others.
        addOperator(QStringLiteral("YH002"), QStringLiteral("李四"), QStringLiteral("系统设置员\r\n 全局管理 "));
        // The name differs from the first operator's by one trailing blank, which shows whether
        // the lookup keeps the two apart.
        addOperator(QStringLiteral("YH003"), QStringLiteral("张三 "), QStringLiteral("导出会员\r\n系统设置"));
        // This operator gets every name the program knows, so the list follows when a right is
        // added.
        QStringList all;
        for (const QString& r : permissionNames()) all << r;
        addOperator(QStringLiteral("YH004"), QStringLiteral("王五"), all.join(QStringLiteral("\r\n")));
        // Every entry gets a recording action; the shell keeps its own for the built-in ones.
        { MainWindow registersBuiltIns(entries); }
        // The window above is built and destroyed beforehand so that has() already reports the
        // shell's own entries and the loop passes them by. Each recorder holds its own copy of the
        // item name; it also holds `this`, so the table must not be used after the test object is
        // gone.
        for (const MainMenuEntry& e : mainMenuEntries())
            if (entries.knows(e.item) && !entries.has(e.item))
                entries.set(e.item, [this, item = e.item](QWidget*) -> QWidget* {
                    ran << item;
                    return nullptr;
                });
    }
    void cleanupTestCase() { setPrompter(previous); }

    void rightLines_data() {
        QTest::addColumn<QString>("lines");
        QTest::addColumn<QString>("right");
        QTest::addColumn<bool>("granted");
        QTest::newRow("one line") << "导入会员"
                                  << "导入会员" << true;
        QTest::newRow("crlf list") << "系统设置\r\n导出会员"
                                   << "导出会员" << true;
        QTest::newRow("lf list") << "系统设置\n导出会员"
                                 << "导出会员" << true;
        // Blanks around a line are ignored, and so is the empty piece after the last line break.
        QTest::newRow("blanks around") << "  全局管理 \r\n"
                                       << "全局管理" << true;
        // Lines are compared whole. Searching for the right inside the text would grant 系统设置 here,
        // and 信息管理 in the next row.
        QTest::newRow("hand-typed longer line") << "系统设置员"
                                                << "系统设置" << false;
        QTest::newRow("part of a line") << "会员信息管理"
                                        << "信息管理" << false;
        QTest::newRow("other right") << "导入会员"
                                     << "导出会员" << false;
        QTest::newRow("empty") << ""
                               << "系统设置" << false;
    }
    void rightLines() {
        QFETCH(QString, lines);
        QFETCH(QString, right);
        QFETCH(bool, granted);
        QCOMPARE(RightListGrants(lines, right), granted);
    }

    void hasRightByOperator_data() {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("right");
        QTest::addColumn<int>("count");
        QTest::newRow("granted") << "张三"
                                 << "导入会员" << 1;
        QTest::newRow("refused other right") << "张三"
                                             << "导出会员" << 0;
        // 系统设置 belongs to the operator whose name ends in a blank; a comparison that ignored the
        // blank would count it for this one.
        QTest::newRow("duplicate-looking name does not lend rights") << "张三"
                                                                     << "系统设置" << 0;
        QTest::newRow("name with blank is its own operator") << "张三 "
                                                             << "系统设置" << 1;
        QTest::newRow("typed line grants nothing") << "李四"
                                                   << "系统设置" << 0;
        QTest::newRow("unknown operator") << "赵六"
                                          << "导入会员" << 0;
        // The name must reach the database as a value. Joined into the statement, its quote would
        // end the string and the OR would match other operators.
        QTest::newRow("quote in the name") << "张三' OR '1'='1"
                                           << "导入会员" << 0;
    }
    void hasRightByOperator() {
        QFETCH(QString, user);
        QFETCH(QString, right);
        QFETCH(int, count);
        Recordset rs;
        QCOMPARE(HasRight(user, right, rs), count);
        // HasRight has to close the recordset it was lent, on a match as well as on none, so that
        // the caller can use it again.
        QVERIFY(!rs.isOpen());
    }

    void guardedEntries_data() {
        QTest::addColumn<QString>("user");
        QTest::addColumn<bool>("granted");
        // initTestCase adds no row for admin, yet this name is expected to run every guarded
        // entry.
        QTest::newRow("admin") << "admin" << true;
        QTest::newRow("every right") << "王五" << true;
        QTest::newRow("only 导入会员") << "张三" << false;
        QTest::newRow("全局管理 does not stand in") << "李四" << false;
    }
    void guardedEntries() {
        QFETCH(QString, user);
        QFETCH(bool, granted);
        // One window serves the whole loop and is built before the login, so the right has to be
        // looked up when an entry is triggered, not when the window is made.
        MainWindow w(entries);
        for (const MainMenuEntry& e : mainMenuEntries()) {
            // Entries without a right have no refusal to compare.
            if (e.right.isEmpty()) continue;
            logInAs(user);
            ran.clear();
            // 张三 holds a single right, so for that operator the entries asking for 导入会员 run while
            // all the others are refused.
            const bool expected = granted || (user == QStringLiteral("张三") && e.right == QStringLiteral("导入会员"));
            w.triggerEntry(e.item);
            QVERIFY2(ran == (expected ? QStringList{e.item} : QStringList()), qPrintable(e.item));
            // A permitted entry must be silent, and a refused one must show its own refusal
            // exactly once.
            QCOMPARE(prompts.messages, expected ? QStringList() : QStringList{e.refusal});
        }
    }

    // A menu item and a picture button can lead to the same handler: choosing 会员信息管理 as admin must
    // record 图形按钮1. For an operator without the right, the refusals name the missing rights.
    void menuItemsRunTheButtonHandlers() {
        MainWindow w(entries);
        logInAs(QStringLiteral("张三"));
        w.triggerEntry(QStringLiteral("会员信息管理"));
        w.triggerEntry(QStringLiteral("收费统计"));
        QCOMPARE(prompts.messages, (QStringList{QStringLiteral("对不起，你没有会员信息管理权，请联系统管理员授予！"),
                                                QStringLiteral("对不起，你没有收费统计权，请联系统管理员授予！")}));
        logInAs(QStringLiteral("admin"));
        ran.clear();
        w.triggerEntry(QStringLiteral("会员信息管理"));
        QCOMPARE(ran, QStringList{QStringLiteral("图形按钮1")});
    }

    void modelessWindowIsBroughtForward() {
        int opened = 0;
        // A table of this test's own: the opener holds `opened` and must not outlive it.
        EntryTable own = entries;
        own.set(QStringLiteral("图形按钮3"), [&](QWidget* parent) -> QWidget* {
            ++opened;
            auto* window = new QWidget(parent, Qt::Window);
            // The window deletes itself when closed, and the shell has to notice that rather than
            // keep a stale pointer.
            window->setAttribute(Qt::WA_DeleteOnClose);
            return window;
        });
        MainWindow w(own);
        logInAs(QStringLiteral("admin"));
        w.triggerEntry(QStringLiteral("图形按钮3"));
        QWidget* first = w.openWindow(QStringLiteral("图形按钮3"));
        QVERIFY(first && first->isVisible());
        // A hidden window still exists, so the next choice must show it again without calling the
        // opener; `opened` stays 1.
        first->hide();
        w.triggerEntry(QStringLiteral("图形按钮3"));
        QCOMPARE(opened, 1);
        QVERIFY(first->isVisible());
        first->close();  // deleted on close: the next choice opens a new one
        // Closing only posts the deletion, and no event loop is running here to carry it out.
        // Without this call the old window would still exist at the next choice. `first` must not
        // be used afterwards.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        w.triggerEntry(QStringLiteral("图形按钮3"));
        QCOMPARE(opened, 2);
        // The table the other tests share still runs its own opener.
        ran.clear();
        MainWindow shared(entries);
        shared.triggerEntry(QStringLiteral("图形按钮3"));
        QCOMPARE(opened, 2);
        QCOMPARE(ran, QStringList{QStringLiteral("图形按钮3")});
    }

    void reconnectMessages() {
        MainWindow w(entries);
        logInAs(QStringLiteral("admin"));
        // Kept because reconnecting works on the shared connection, which the other tests expect
        // to be the fixture's.
        Connection* previousShared = appContext().sharedConnection;
        const ConnectionTarget t = engineTarget();
        appContext().databaseServer = t.server;
        appContext().databaseUser = t.user;
        appContext().databasePassword = t.password;
        w.triggerEntry(QStringLiteral("重新连接数据库"));
        // The second attempt goes to a local port where no server is expected, so the failure
        // message must follow the success message.
        appContext().databaseServer = QStringLiteral("127.0.0.1:1");
        w.triggerEntry(QStringLiteral("重新连接数据库"));
        QCOMPARE(prompts.messages, (QStringList{QStringLiteral("数据库连接成功，可继续使用软件！"),
                                                QStringLiteral("数据库连接失败，请确认数据库有关配置！")}));
        appContext().sharedConnection = previousShared;
    }

    void exitAndHelp() {
        ModalScript script;  // counts exits
        QStringList openedDocs;
        // The hook receives the address instead of the desktop and returns true to report it
        // opened. It refers to a local list, so it is removed again before the test ends.
        Desktop::setOpenHook([&](const QString& url) {
            openedDocs << url;
            return true;
        });
        MainWindow w(entries);
        logInAs(QStringLiteral("admin"));
        // Answers are used in order: the first question is declined and must not exit, the second
        // is confirmed and exits once.
        prompts.answers = {false, true};
        w.triggerEntry(QStringLiteral("退出程序"));
        QCOMPARE(script.exitCalls, 0);
        w.triggerEntry(QStringLiteral("退出程序"));
        QCOMPARE(script.exitCalls, 1);
        QCOMPARE(prompts.questions, (QStringList(2, QStringLiteral("确定要退出程序么？"))));
        // The address is written to the settings before each choice, so it has to be read anew
        // each time. The local file address must not be opened; only the web address reaches the
        // hook.
        for (const QString& address :
             {QStringLiteral("file:///etc/passwd"), QStringLiteral("https://help.example.org/lumetra")}) {
            IniFile::write(InstallSettings::path(), QStringLiteral("安装"), QStringLiteral("操作说明网址"), address);
            w.triggerEntry(QStringLiteral("操作说明"));
        }
        QCOMPARE(openedDocs, QStringList{QStringLiteral("https://help.example.org/lumetra")});
        Desktop::setOpenHook({});
    }

    // Before the program wires anything, only the shell's own entries are enabled, on the menus
    // and on the picture buttons; an item that runs a button's handler follows that button.
    void unwiredEntriesAreDisabled() {
        EntryTable unwired = makeEntryTable();
        const auto enabledEntries = [](const MainWindow& w) {
            QStringList out;
            for (const MainMenuEntry& e : mainMenuEntries()) {
                // Entries without a menu are the picture buttons, so they are searched among the
                // tool buttons, the others among the actions. Both are found by object name, which
                // has to equal the entry's item.
                const QAction* item = e.menu.isEmpty() ? nullptr : w.findChild<QAction*>(e.item);
                const QToolButton* button = e.menu.isEmpty() ? w.findChild<QToolButton*>(e.item) : nullptr;
                // A widget that cannot be found is listed by name, so the comparison fails and
                // shows which one is gone.
                if (!item && !button) out << QStringLiteral("missing ") + e.item;
                if ((item && item->isEnabled()) || (button && button->isEnabled())) out << e.item;
            }
            return out;
        };
        {
            MainWindow w(unwired);
            QCOMPARE(enabledEntries(w), (QStringList{"重新连接数据库", "退出程序", "关于程序", "操作说明"}));
        }
        // One handler is added and a second window is built from the same table. Two more entries
        // must then be enabled: the button, and the menu item 会员信息管理 that runs it.
        unwired.set(QStringLiteral("图形按钮1"), [](QWidget*) -> QWidget* { return nullptr; });
        MainWindow w(unwired);
        QCOMPARE(enabledEntries(w),
                 (QStringList{"重新连接数据库", "退出程序", "会员信息管理", "关于程序", "操作说明", "图形按钮1"}));
    }
};

// The tests build widgets, so this main creates a full QApplication.
QTEST_MAIN(RightsTest)
#include "tst_db_rights.moc"
