/*
 * Works the password, login, manager assignment and test windows through their widgets, and checks
 * the messages, the locked state of the boxes and what the database holds afterwards. Each test
 * sets the application context first, builds the window, types and clicks by object name, then
 * reads the result back over the fixture's connection. Before each data row init() restores the
 * accounts and the shared connection, so a password changed in one row does not reach the next.
 * Members are not restored there; the assignment test writes its own.
 */
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QtTest>

#include "admin/AssignManagerWindow.h"
#include "admin/OperatorAccounts.h"
#include "admin/PasswordChangeWindow.h"
#include "admin/TestWindow.h"
#include "core/ApplicationContext.h"
#include "platform/Cipher.h"
#include "platform/ui/Prompter.h"
#include "shell/LoginWindow.h"
#include "support/ModalScript.h"
#include "support/SharedSession.h"
#include "support/TestSupport.h"

using namespace lumetra;
using namespace lumetra::test;

class PasswordTest : public QObject {
    Q_OBJECT
    DatabaseFixture db;
    // Reset before each data row, so the messages compared are those of the current row alone.
    ScriptedPrompter prompts;
    Prompter* previous = nullptr;

    // Lets the tests compare the stored hash before and after, without knowing how it is made.
    QString hashOf(const QString& user) {
        QString hash;
        Recordset rs;
        ReadPasswordHash(*db.connection, rs, user, hash);
        return hash;
    }
    // Reads the manager from the table itself, so a window that only showed the change would not
    // pass.
    QString managerOf(const QString& member) {
        return db.connection
            ->scalar(QStringLiteral("SELECT \"管理人\" FROM \"会员信息表\" WHERE \"会员编号\" = ?"), {member})
            .toString();
    }
    // The name must belong to a child of w, as the pointer found is used at once. A widget inside
    // a disabled parent counts as disabled too.
    static bool enabled(QWidget& w, const QString& name) { return w.findChild<QWidget*>(name)->isEnabled(); }

private slots:
    void initTestCase() {
        QString error;
        QVERIFY2(db.setUp(&error), qPrintable(error));
        shareFixtureConnection(db);
        previous = setPrompter(&prompts);
    }
    void cleanupTestCase() { setPrompter(previous); }
    void init() {
        prompts = ScriptedPrompter();
        // Set again each time because assignmentNotTakenIsReported points it at a local
        // connection, and a failed check there returns before putting it back.
        appContext().sharedConnection = db.connection.get();
        // The operators are removed first so that YH001 and YH002 can be added afresh; admin's
        // password is written back because some tests change it.
        QVERIFY(db.connection->execute(QStringLiteral("DELETE FROM \"用户权限信息表\"")).ok);
        QVERIFY(WritePassword(*db.connection, QStringLiteral("admin"), QStringLiteral("admin")).ok);
        QVERIFY(AddOperator(*db.connection, {QStringLiteral("YH001"), QStringLiteral("张三"), {}, {}, {}},
                            QStringLiteral("old-pw"))
                    .ok);
        QVERIFY(AddOperator(*db.connection, {QStringLiteral("YH002"), QStringLiteral("李四"), {}, {}, {}},
                            QStringLiteral("old-pw"))
                    .ok);
    }

    // The rows follow the order in which the window can stop: at the old password, at the new one,
    // at the confirmation, and at the write itself.
    void changePassword_data() {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("oldTyped");
        QTest::addColumn<bool>("pressEnter");
        QTest::addColumn<QString>("newTyped");
        QTest::addColumn<QString>("confirmTyped");
        QTest::addColumn<bool>("dropRow");  // the operator's row goes before 确定
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<bool>("written");
        const QString current = QStringLiteral("old-pw");
        // Differs from the stored password only in the capital letter, so a comparison that
        // ignores case would fail here.
        QTest::newRow("wrong old password") << "张三"
                                            << "Old-pw" << true << ""
                                            << "" << false << QStringList{"输入的原密码错误！"} << false;
        // Typing alone checks nothing: there is no message and the boxes stay locked.
        QTest::newRow("right old password without Enter") << "张三" << current << false << ""
                                                          << "" << false << QStringList() << false;
        // The confirmation "x" differs from the empty new password as well, so the message shows
        // that the empty password is reported before the mismatch.
        QTest::newRow("no new password") << "张三" << current << true << ""
                                         << "x" << false << QStringList{"请输入新密码"} << false;
        // The confirmation matches, which leaves the unchanged password as the only reason to
        // refuse.
        QTest::newRow("new equals old") << "张三" << current << true << current << current << false
                                        << QStringList{"新密码与原密码不能相同！"} << false;
        QTest::newRow("confirmation differs")
            << "张三" << current << true << "new-pw"
            << "new-px" << false << QStringList{"两次输入的密码不一致，重新输入！"} << false;
        QTest::newRow("operator changes his")
            << "张三" << current << true << "new-pw"
            << "new-pw" << false << QStringList{"密码修改成功，下次登录时请合用新密码！"} << true;
        QTest::newRow("admin changes his")
            << "admin"
            << "admin" << true << "new-pw"
            << "new-pw" << false << QStringList{"密码修改成功，下次登录时请合用新密码！"} << true;
        // The old password is accepted while the row still exists; the later write finds no row
        // and has to be reported as failed, not as a success.
        QTest::newRow("row gone before the write") << "张三" << current << true << "new-pw"
                                                   << "new-pw" << true << QStringList{"信息保存失败！"} << false;
    }
    void changePassword() {
        QFETCH(QString, user);
        QFETCH(QString, oldTyped);
        QFETCH(bool, pressEnter);
        QFETCH(QString, newTyped);
        QFETCH(QString, confirmTyped);
        QFETCH(bool, dropRow);
        QFETCH(QStringList, messages);
        QFETCH(bool, written);
        if (user == QStringLiteral("admin")) QVERIFY(WritePassword(*db.connection, user, QStringLiteral("admin")).ok);
        const QString before = hashOf(user);
        // A second account that must stay as it is: 张三 when admin changes his password, admin
        // otherwise.
        const QString otherBefore =
            hashOf(user == QStringLiteral("admin") ? QStringLiteral("张三") : QStringLiteral("admin"));
        const QString liBefore = hashOf(QStringLiteral("李四"));
        // The window takes the account from the context, so the name is set before it is built.
        appContext().currentUserName = user;
        PasswordChangeWindow w;
        for (const char* name : {"编辑框_输入新密码", "编辑框_确认新密码", "按钮_确定"})
            QVERIFY(!enabled(w, QString::fromUtf8(name)));
        setText(w, QStringLiteral("编辑框_输入原密码"), oldTyped);
        // Enter in this box is what starts the check of the old password.
        if (pressEnter) QTest::keyClick(w.findChild<QLineEdit*>(QStringLiteral("编辑框_输入原密码")), Qt::Key_Return);
        const bool unlocked = enabled(w, QStringLiteral("按钮_确定"));
        // Unlocking needs both Enter and the right text, which is "admin" for admin and "old-pw"
        // for 张三.
        QCOMPARE(unlocked, pressEnter && oldTyped == (user == QStringLiteral("admin") ? QStringLiteral("admin")
                                                                                      : QStringLiteral("old-pw")));
        QCOMPARE(enabled(w, QStringLiteral("编辑框_输入新密码")), unlocked);
        if (unlocked) {
            setText(w, QStringLiteral("编辑框_输入新密码"), newTyped);
            setText(w, QStringLiteral("编辑框_确认新密码"), confirmTyped);
            // Deleted between the unlocking and the click, so only the write can notice it.
            if (dropRow)
                QVERIFY(db.connection
                            ->execute(QStringLiteral("DELETE FROM \"用户权限信息表\" WHERE \"用户名称\" = ?"), {user})
                            .ok);
            click(w, QStringLiteral("按钮_确定"));
        }
        QCOMPARE(prompts.messages, messages);
        // A successful change locks the button again; after a refusal it stays enabled for another
        // try.
        QCOMPARE(enabled(w, QStringLiteral("按钮_确定")), unlocked && !written);
        // Once the row is dropped there is no stored hash left to compare.
        if (!dropRow) {
            // Both sides are truth values: an unchanged hash is wanted exactly when nothing was
            // written.
            QCOMPARE(hashOf(user) == before, !written);
            if (written) QVERIFY(PasswordHash::verify(hashOf(user), newTyped));
        }
        // Only the operator's own row changes.
        QCOMPARE(hashOf(user == QStringLiteral("admin") ? QStringLiteral("张三") : QStringLiteral("admin")),
                 otherBefore);
        QCOMPARE(hashOf(QStringLiteral("李四")), liBefore);
    }

    // Enter in the shown window unlocks the new boxes and presses nothing else; in the
    // confirmation it changes the password.
    void enterUnlocksOnly() {
        appContext().currentUserName = QStringLiteral("admin");
        QVERIFY(WritePassword(*db.connection, QStringLiteral("admin"), QStringLiteral("admin")).ok);
        const QString before = hashOf(QStringLiteral("admin"));
        PasswordChangeWindow w;
        w.show();
        // Focus and key presses behave as for an operator only once the window is on screen.
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        auto* old = w.findChild<QLineEdit*>(QStringLiteral("编辑框_输入原密码"));
        old->setFocus();
        setText(w, QStringLiteral("编辑框_输入原密码"), QStringLiteral("admin"));
        QTest::keyClick(old, Qt::Key_Return);
        QVERIFY(enabled(w, QStringLiteral("按钮_确定")));
        // By now 确定 is enabled, so an Enter passed on to a default button would press it and bring
        // up a message; the empty list below shows that it does not.
        QTest::keyClick(old, Qt::Key_Return);
        QCOMPARE(prompts.messages, QStringList());
        QCOMPARE(hashOf(QStringLiteral("admin")), before);

        // The typing goes on in the new box; Enter goes on to the confirmation, Enter there
        // changes the password, once.
        auto* fresh = w.findChild<QLineEdit*>(QStringLiteral("编辑框_输入新密码"));
        auto* confirm = w.findChild<QLineEdit*>(QStringLiteral("编辑框_确认新密码"));
        // The focus may move only when events are processed, so the check is repeated for a while
        // instead of made once.
        QTRY_VERIFY(fresh->hasFocus());
        // Sent to whichever widget has the focus, so the text lands where an operator's typing
        // would.
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Neu-1"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTRY_VERIFY(confirm->hasFocus());
        QCOMPARE(prompts.messages, QStringList());
        // Differs from Neu-1 in the last character; Enter then reports the mismatch, and the
        // window stays open for the correction.
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Neu-2"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(prompts.messages, QStringList{QStringLiteral("两次输入的密码不一致，重新输入！")});
        setText(w, QStringLiteral("编辑框_确认新密码"), QStringLiteral("Neu-1"));
        QTest::keyClick(confirm, Qt::Key_Return);
        // The mismatch and the success make two; an Enter handled twice would have added a third.
        QCOMPARE(prompts.messages.size(), 2);
        QCOMPARE(prompts.messages.last(), QStringLiteral("密码修改成功，下次登录时请合用新密码！"));
        QVERIFY(PasswordHash::verify(hashOf(QStringLiteral("admin")), QStringLiteral("Neu-1")));
        // Changed, the three boxes are empty and locked as on opening; the next change starts
        // from the password now stored.
        for (QLineEdit* box : {old, fresh, confirm}) QCOMPARE(box->text(), QString());
        QVERIFY(!fresh->isEnabled() && !confirm->isEnabled() && !enabled(w, QStringLiteral("按钮_确定")));
        QTRY_VERIFY(old->hasFocus());
        // The window is still the same one, so it must now accept Neu-1 and not the password it
        // was opened with.
        QTest::keyClicks(old, QStringLiteral("Neu-1"));
        QTest::keyClick(old, Qt::Key_Return);
        // Still two: a wrong old password would have added its own message.
        QCOMPARE(prompts.messages.size(), 2);
        QVERIFY(fresh->isEnabled());
    }

    void adminLogsInWithTheNewPassword() {
        appContext().currentUserName = QStringLiteral("admin");
        {
            // In a block of its own, so the window is gone before the login windows are built.
            PasswordChangeWindow w;
            setText(w, QStringLiteral("编辑框_输入原密码"), QStringLiteral("admin"));
            QTest::keyClick(w.findChild<QLineEdit*>(QStringLiteral("编辑框_输入原密码")), Qt::Key_Return);
            setText(w, QStringLiteral("编辑框_输入新密码"), QStringLiteral("Neu-99"));
            setText(w, QStringLiteral("编辑框_确认新密码"), QStringLiteral("Neu-99"));
            click(w, QStringLiteral("按钮_确定"));
        }
        // The old password is tried first and must be refused, then the new one must be accepted,
        // each in a fresh login window.
        for (const QString& password : {QStringLiteral("admin"), QStringLiteral("Neu-99")}) {
            LoginWindow login;
            setText(login, QStringLiteral("编辑框_用户名称"), QStringLiteral("admin"));
            setText(login, QStringLiteral("编辑框_登录密码"), password);
            click(login, QStringLiteral("按钮_登录"));
            QCOMPARE(login.result() == QDialog::Accepted, password == QStringLiteral("Neu-99"));
        }
        // One message from the change and one from the refused login; the accepted login shows
        // none.
        QCOMPARE(prompts.messages, (QStringList{QStringLiteral("密码修改成功，下次登录时请合用新密码！"),
                                                QStringLiteral("密码不正确，请重新输入！")}));
    }

    // In the refused rows the window asks for a manager, stays open and leaves all three members
    // with the one they had.
    void assignManager_data() {
        QTest::addColumn<QString>("manager");
        QTest::addColumn<QStringList>("ticked");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("closed");
        QTest::addColumn<QStringList>("managers");  // of M001, M002, M003 afterwards
        const QString done =
            QStringLiteral("所选全部会员管理人指定完毕。指定用户登录后将只能看到被指派到自己名下的会员。");
        const QString choose = QStringLiteral("请选择要指派的管理人！");
        // M009 is not in the table and must not stop M003 after it; M002 exists but is not ticked,
        // so it keeps its manager.
        QTest::newRow("ticked members, a missing one passed over")
            << "张三" << QStringList{"M001", "M009", "M003"} << done << true << QStringList{"张三", "原管理人", "张三"};
        // Nothing ticked still counts as done: the window reports it and closes without changing a
        // member.
        QTest::newRow("no ticked member")
            << "张三" << QStringList() << done << true << QStringList{"原管理人", "原管理人", "原管理人"};
        QTest::newRow("no name") << "" << QStringList{"M001"} << choose << false
                                 << QStringList{"原管理人", "原管理人", "原管理人"};
        QTest::newRow("name of no operator")
            << "赵六" << QStringList{"M001"} << choose << false << QStringList{"原管理人", "原管理人", "原管理人"};
        // admin can log in but is not among the operators, so he cannot be given members.
        QTest::newRow("admin is no operator")
            << "admin" << QStringList{"M001"} << choose << false << QStringList{"原管理人", "原管理人", "原管理人"};
        // Put straight into the SQL text, this name would make the condition true for every row;
        // taken as plain text it matches no operator.
        QTest::newRow("quote in the name") << "张三' OR '1'='1" << QStringList{"M001"} << choose << false
                                           << QStringList{"原管理人", "原管理人", "原管理人"};
    }
    void assignManager() {
        QFETCH(QString, manager);
        QFETCH(QStringList, ticked);
        QFETCH(QString, message);
        QFETCH(bool, closed);
        QFETCH(QStringList, managers);
        // The same three numbers are inserted for each data row, so the members of the row before
        // have to go first.
        QVERIFY(db.connection->execute(QStringLiteral("DELETE FROM \"会员信息表\"")).ok);
        for (const char* number : {"M001", "M002", "M003"})
            QVERIFY(db.connection
                        ->execute(QStringLiteral("INSERT INTO \"会员信息表\" (\"会员编号\", \"管理人\") VALUES (?, ?)"),
                                  {QString::fromLatin1(number), QStringLiteral("原管理人")})
                        .ok);
        // The window takes the ticked members from the context, not from a list of its own.
        appContext().tickedMemberNumbers = ticked;
        AssignManagerWindow w;
        auto* combo = w.findChild<QComboBox*>(QStringLiteral("组合框_管理人"));
        w.FillManagerList();
        QStringList offered;
        for (int i = 0; i < combo->count(); ++i) offered << combo->itemText(i);
        offered.sort();  // the engine's name order; admin is not offered
        // The exact list of two also shows that no name is offered twice.
        QCOMPARE(offered, (QStringList{QStringLiteral("张三"), QStringLiteral("李四")}));
        // Typed into the edit box instead of picked from the list, which lets the rows try names
        // the list does not offer.
        setText(w, QStringLiteral("编辑框_管理人"), manager);
        click(w, QStringLiteral("按钮_确定"));
        QCOMPARE(prompts.messages, QStringList{message});
        // The window closes as accepted only after an assignment; otherwise the operator can
        // choose again.
        QCOMPARE(w.result() == QDialog::Accepted, closed);
        QCOMPARE((QStringList{managerOf(QStringLiteral("M001")), managerOf(QStringLiteral("M002")),
                              managerOf(QStringLiteral("M003"))}),
                 managers);
    }

    void assignmentNotTakenIsReported() {
        appContext().tickedMemberNumbers = {QStringLiteral("M001")};
        Connection closed;  // the database is gone
        // Points at a local object, so it has to be set back before this test ends.
        appContext().sharedConnection = &closed;
        AssignManagerWindow w;
        // 张三 is a valid operator in the fixture's database, so the failure comes from the
        // connection and not from the name.
        setText(w, QStringLiteral("编辑框_管理人"), QStringLiteral("张三"));
        click(w, QStringLiteral("按钮_确定"));
        QCOMPARE(prompts.messages, QStringList{QStringLiteral("信息保存失败！")});
        QVERIFY(w.result() != QDialog::Accepted);
        appContext().sharedConnection = db.connection.get();
    }

    // The window shows the names of the rights joined by a slash, in the order of their sort
    // numbers.
    void rightsCatalogueText_data() {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("expected");
        QTest::newRow("installed rows") << "" << permissionNames().join(QLatin1Char('/'));
        // Moves the first name to the end, so A/B/C becomes B/C/A. This fits the update below as
        // long as 系统设置 is the first name and no other sort number reaches 99.
        QStringList moved = permissionNames();
        moved.move(0, moved.size() - 1);
        QTest::newRow("sort number decides")
            << "UPDATE \"权限项目表\" SET \"排序号\" = 99 WHERE \"权限项目\" = '系统设置'"
            << moved.join(QLatin1Char('/'));
        QTest::newRow("empty table") << "DELETE FROM \"权限项目表\""
                                     << "";
    }
    void rightsCatalogueText() {
        QFETCH(QString, change);
        QFETCH(QString, expected);
        // Declared before the window, so it is undone after the window is gone. The change is
        // never committed, so the window can see it only by reading over this same connection.
        TransactionGuard undo(*db.connection);  // the installed rows come back
        if (!change.isEmpty()) QVERIFY(db.connection->execute(change).ok);
        TestWindow w;
        // The text is compared right after construction, so the window has to fill it while being
        // built, without being shown.
        QCOMPARE(textOf(w, QStringLiteral("编辑框1")), expected);
    }
};

QTEST_MAIN(PasswordTest)
#include "tst_db_password.moc"
