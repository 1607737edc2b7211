/*
 * Runs the operator administration windows against a real database and checks both what they show
 * and what ends up stored. A test seeds 用户权限信息表, drives the list window, the editor or the login
 * window through widget object names, then compares the table, the recorded prompts and the window
 * text. The windows take their input from appContext(): userEditorMode and selectedUserNumber have
 * to be right before an editor is built. Dialogs opened by a click are handled by a ModalScript
 * callback, registered before that click. init() empties the operator table, so numbering starts
 * afresh, while other tables and context fields carry over from test to test.
 */
#include <QComboBox>
#include <QListWidget>
#include <QPushButton>
#include <QTreeWidget>
#include <QtTest>

#include "admin/OperatorAccounts.h"
#include "admin/UserEditorWindow.h"
#include "admin/UserManagerWindow.h"
#include "core/ApplicationContext.h"
#include "core/Rights.h"
#include "core/ui/RightsGate.h"
#include "platform/Cipher.h"
#include "platform/ui/Prompter.h"
#include "shell/LoginWindow.h"
#include "support/GridInput.h"
#include "support/ModalScript.h"
#include "support/SharedSession.h"
#include "support/TestSupport.h"

using namespace lumetra;
using namespace lumetra::test;

namespace {
// Key under which the scripts register their callback for the editor dialog.
const QString kEditor = QStringLiteral("UserEditorWindow");

// One operator row read back as text. All fields are empty when the number has no row, so an empty
// name also serves as the sign that an operator is gone.
struct StoredOperator {
    // stored() fills these by position, so their order must match the order of its column reads.
    QString name, hash, position, department, rights;
};
}  // namespace

// Holds one database fixture and one scripted prompter for all tests. A test that touches members,
// organisations or position options has to bring those tables into the state it needs, because
// init() clears operators only.
class UsersTest : public QObject {
    Q_OBJECT
    DatabaseFixture db;
    // Stands in for message boxes: collects messages and questions, and supplies the answers
    // queued by a test.
    ScriptedPrompter prompts;
    // The prompter in force before the tests, put back at the end so that no global pointer to the
    // member above remains.
    Prompter* previous = nullptr;

    // Seeds an operator without going through a window. Position and department are fixed, which
    // is why the list lines expected below end in (干事). A failed check marks the test as failed
    // but returns from this helper only; the caller goes on.
    void addOperator(const QString& number, const QString& name, const QString& password = QStringLiteral("pw"),
                     const QString& rights = {}) {
        QVERIFY(AddOperator(*db.connection, {number, name, QStringLiteral("干事"), QStringLiteral("总工会"), rights},
                            password)
                    .ok);
    }
    // Reads the table directly, so a check sees what was saved and not what a window still
    // displays.
    StoredOperator stored(const QString& number) {
        Recordset rs;
        db.connection->query(rs, QStringLiteral("SELECT * FROM \"用户权限信息表\" WHERE \"用户编号\" = ?"), {number});
        if (rs.eof()) return {};
        return {rs.text(QStringLiteral("用户名称")), rs.text(QStringLiteral("用户密码")),
                rs.text(QStringLiteral("用户职位")), rs.text(QStringLiteral("所属部门")),
                rs.text(QStringLiteral("操作权限"))};
    }
    // Complements stored(): it catches rows added or removed under numbers that a test does not
    // look up.
    int operatorCount() {
        return db.connection->scalar(QStringLiteral("SELECT count(*) FROM \"用户权限信息表\"")).toInt();
    }
    // Dereferences the lookup without a check, so the window passed in must own a list of this
    // name.
    static QListWidget& checklist(QWidget& w) { return *w.findChild<QListWidget*>(QStringLiteral("选择列表框1")); }
    // Every right asked for is listed and gets its tick.
    static void tick(QWidget& w, const QStringList& rights) {
        QListWidget& list = checklist(w);
        // Counts matches because a right missing from the list would otherwise go unnoticed: two
        // asked for and one listed gives 1 against 2. Ticks already present on other rights are
        // left alone.
        int ticked = 0;
        for (int i = 0; i < list.count(); ++i)
            if (rights.contains(list.item(i)->text())) {
                list.item(i)->setCheckState(Qt::Checked);
                ++ticked;
            }
        QCOMPARE(ticked, rights.size());
    }
    // Returns the ticks in list order, not in the order they were set. Ticking 数据备份 and then 系统设置
    // gives 系统设置 first.
    static QStringList ticked(QWidget& w) {
        QStringList out;
        QListWidget& list = checklist(w);
        for (int i = 0; i < list.count(); ++i)
            if (list.item(i)->checkState() == Qt::Checked) out << list.item(i)->text();
        return out;
    }
    // The manager's list as displayed, each line in the form number-name(position), for example
    // YH001-张三(干事).
    static QStringList lines(QWidget& w) {
        QStringList out;
        auto* list = w.findChild<QListWidget*>(QStringLiteral("列表框1"));
        for (int i = 0; i < list->count(); ++i) out << list->item(i)->text();
        return out;
    }
    // isEnabled() is also false when a parent widget is disabled, not just when the named widget
    // itself is.
    static bool enabled(QWidget& w, const QString& name) { return w.findChild<QWidget*>(name)->isEnabled(); }

private slots:
    // The fixture must be up before its connection is shared, and sharing comes before any window
    // is built, since the windows are constructed without being handed a connection.
    void initTestCase() {
        QString error;
        QVERIFY2(db.setUp(&error), qPrintable(error));
        shareFixtureConnection(db);
        // The catalogue is a single string with the right names separated by slashes.
        appContext().permissionCatalogue = permissionNames().join(QLatin1Char('/'));
        previous = setPrompter(&prompts);
    }
    void cleanupTestCase() { setPrompter(previous); }
    // Qt Test calls this before each data row as well as before each plain test. The user number,
    // department, editor mode and selected number in the context are not reset here, so tests that
    // depend on them set them.
    void init() {
        QVERIFY(db.connection->execute(QStringLiteral("DELETE FROM \"用户权限信息表\"")).ok);
        // Assigned over in place: the pointer given to setPrompter() keeps pointing at this same
        // object, now with no messages, questions or answers.
        prompts = ScriptedPrompter();
        appContext().currentUserName = QStringLiteral("admin");
    }

    // The next number is the highest trailing number plus one, padded to at least three digits: 7
    // gives YH008, 99 gives YH100.
    void proposedNumber_data() {
        QTest::addColumn<QStringList>("existing");
        QTest::addColumn<QString>("proposed");
        QTest::newRow("empty table") << QStringList() << "YH001";
        QTest::newRow("after YH007, not the last added") << QStringList{"YH007", "YH003"} << "YH008";
        QTest::newRow("after YH099") << QStringList{"YH099", "YH010"} << "YH100";
        // Sorted as text, YH0999 comes before YH120 and the proposal would be YH121. Compared as
        // numbers, 999 wins and the next is 1000.
        QTest::newRow("numeric maximum, hand-typed number") << QStringList{"YH120", "YH0999"} << "YH1000";
        // Text order would put YH999 last and propose YH1000, which is already taken.
        QTest::newRow("past three digits") << QStringList{"YH999", "YH1000"} << "YH1001";
        // A number without trailing digits counts for nothing, so the result is the same as for an
        // empty table.
        QTest::newRow("no digits at the end") << QStringList{"YHABC"} << "YH001";
    }
    // Existing operators go in before the editor is constructed, because the proposal is expected
    // in the number box as soon as the editor exists.
    void proposedNumber() {
        QFETCH(QStringList, existing);
        QFETCH(QString, proposed);
        for (const QString& n : existing) addOperator(n, QStringLiteral("操作员") + n);
        // Mode 0 adds an operator, mode 1 modifies the selected one.
        appContext().userEditorMode = 0;
        UserEditorWindow editor(nullptr);
        QCOMPARE(textOf(editor, QStringLiteral("编辑框_用户编号")), proposed);
        QVERIFY(enabled(editor, QStringLiteral("按钮_保存")));
        // 新增 starts the next operator and stays disabled until the current one is saved.
        QVERIFY(!enabled(editor, QStringLiteral("按钮_新增")));
        // A new operator starts with the full list of 36 rights, none ticked; index 35 is the last
        // entry.
        QCOMPARE(checklist(editor).count(), 36);
        QCOMPARE(checklist(editor).item(35)->text(), QStringLiteral("本级工会财务管理"));
        QCOMPARE(ticked(editor), QStringList());
    }

    // Numbers that cannot be read propose none (never YH001) and fail a save that has no number
    // with the reason; one without a number takes the next inside the save.
    void numberTakenInsideTheSave() {
        addOperator(QStringLiteral("YH001"), QStringLiteral("甲"));
        // value_or turns a missing proposal into an empty string, so the comparison fails cleanly
        // where dereferencing an empty optional would be undefined.
        QCOMPARE(ProposeOperatorNumber(*db.connection).value_or(QString()), QStringLiteral("YH002"));
        addOperator(QStringLiteral("YH002"), QStringLiteral("乙"));
        QString given;
        // The empty number asks the save to choose one itself. With YH001 and YH002 present it
        // takes YH003 and reports it through the last argument.
        QVERIFY(
            AddOperator(*db.connection, {QString(), QStringLiteral("丙"), {}, {}, {}}, QStringLiteral("pw"), &given));
        QCOMPARE(given, QStringLiteral("YH003"));
        QCOMPARE(stored(QStringLiteral("YH003")).name, QStringLiteral("丙"));

        // Renaming the table makes reads of it fail while its rows survive. Table names cannot be
        // bound as parameters, so they are put into the SQL text.
        const auto rename = [this](const char* from, const char* to) {
            return db.connection
                ->execute(QStringLiteral("ALTER TABLE \"%1\" RENAME TO \"%2\"")
                              .arg(QString::fromUtf8(from), QString::fromUtf8(to)))
                .ok;
        };
        QVERIFY(rename("用户权限信息表", "用户权限信息表_"));
        const std::optional<QString> unread = ProposeOperatorNumber(*db.connection);
        const ExecResult r =
            AddOperator(*db.connection, {QString(), QStringLiteral("丁"), {}, {}, {}}, QStringLiteral("pw"));
        // Renamed back before the results are checked: a failing QVERIFY leaves the test at once,
        // and init() would then find no table to clear for the tests that follow.
        QVERIFY(rename("用户权限信息表_", "用户权限信息表"));
        QVERIFY(!unread);
        QVERIFY(!r.ok);
        QVERIFY(!r.error.isEmpty());
        // Still 甲, 乙 and 丙: the failed save of 丁 left no row.
        QCOMPARE(db.connection->scalar(QStringLiteral("SELECT COUNT(*) FROM \"用户权限信息表\"")).toInt(), 3);
    }

    // Add through the manager, then 新增 keeps union and rights; the new operator can log in.
    void addOperatorAndLogIn() {
        UserManagerWindow manager;
        QCOMPARE(lines(manager), QStringList());
        QCOMPARE(appContext().selectedUserNumber, QString());
        // Collected inside the callback and compared after the dialog has closed, so the
        // comparison also fails if the callback never ran.
        QStringList positions;
        ModalScript script;
        script.add(kEditor, [&](QDialog& d) {
            auto* combo = d.findChild<QComboBox*>(QStringLiteral("组合框_用户角色"));
            for (int i = 0; i < combo->count(); ++i) positions << combo->itemText(i);
            setText(d, QStringLiteral("编辑框_用户名称"), QStringLiteral("张三"));
            setText(d, QStringLiteral("编辑框_用户密码"), QStringLiteral("s3cret"));
            // Index 2 is 委员, the position that later appears in the manager's line for YH001.
            combo->setCurrentIndex(2);
            setText(d, QStringLiteral("编辑框_所属工会"), QStringLiteral("总工会一分会"));
            tick(d, {QStringLiteral("数据备份"), QStringLiteral("系统设置")});
            // Copies the ticks into the rights box. The save takes its rights from that box, in
            // list order, so 系统设置 comes first although it was asked for second.
            click(d, QStringLiteral("按钮_将选项加入到应用中的权限项"));
            QCOMPARE(textOf(d, QStringLiteral("编辑框_操作权限")), QStringLiteral("系统设置\n数据备份"));
            click(d, QStringLiteral("按钮_保存"));
            QCOMPARE(prompts.messages, QStringList());
            // A successful save locks the input and the save button, so the same operator cannot
            // be saved twice from this dialog.
            for (const char* name :
                 {"编辑框_用户编号", "编辑框_用户名称", "编辑框_用户密码", "组合框_用户角色", "按钮_保存"})
                QVERIFY2(!enabled(d, QString::fromUtf8(name)), name);
            // 新增 prepares another operator: the number moves past the row just saved, from YH001
            // to YH002, and the name is cleared. This second one is never saved, so the manager
            // lists one line afterwards.
            click(d, QStringLiteral("按钮_新增"));
            QCOMPARE(textOf(d, QStringLiteral("编辑框_用户编号")), QStringLiteral("YH002"));
            QCOMPARE(textOf(d, QStringLiteral("编辑框_用户名称")), QString());
            QCOMPARE(textOf(d, QStringLiteral("编辑框_所属工会")), QStringLiteral("总工会一分会"));
            QCOMPARE(ticked(d), (QStringList{QStringLiteral("系统设置"), QStringLiteral("数据备份")}));
        });
        click(manager, QStringLiteral("按钮_添加"));
        QVERIFY(!script.unexpected);
        QCOMPARE(positions, (QStringList{"主席", "副主席", "委员", "干事"}));
        QCOMPARE(lines(manager), QStringList{QStringLiteral("YH001-张三(委员)")});
        QCOMPARE(appContext().selectedUserNumber, QStringLiteral("YH001"));
        QCOMPARE(textOf(manager, QStringLiteral("编辑框_所属工会")), QStringLiteral("总工会一分会"));
        // The password box stays empty for a selected operator; nothing of the stored hash is
        // shown.
        QCOMPARE(textOf(manager, QStringLiteral("编辑框_用户密码")), QString());
        const StoredOperator row = stored(QStringLiteral("YH001"));
        // The box separates rights with a line feed, the table with carriage return and line feed.
        QCOMPARE(row.rights, QStringLiteral("系统设置\r\n数据备份"));
        // The stored value must not contain the typed password, yet must verify against it.
        QVERIFY(!row.hash.contains(QStringLiteral("s3cret")));
        QVERIFY(PasswordHash::verify(row.hash, QStringLiteral("s3cret")));

        struct Attempt {
            QString password;
            bool accepted;
        };
        // The wrong password goes first, so that the context checked after the loop is the one
        // left by the accepted login.
        for (const Attempt& a : {Attempt{QStringLiteral("wrong"), false}, Attempt{QStringLiteral("s3cret"), true}}) {
            prompts = ScriptedPrompter();
            // Cleared so that the name found after the loop can only have come from the login.
            appContext().currentUserName.clear();
            LoginWindow login;
            setText(login, QStringLiteral("编辑框_用户名称"), QStringLiteral("张三"));
            setText(login, QStringLiteral("编辑框_登录密码"), a.password);
            click(login, QStringLiteral("按钮_登录"));
            QCOMPARE(login.result() == QDialog::Accepted, a.accepted);
            QCOMPARE(prompts.messages,
                     a.accepted ? QStringList() : QStringList{QStringLiteral("密码不正确，请重新输入！")});
        }
        QCOMPARE(appContext().currentUserName, QStringLiteral("张三"));
        QCOMPARE(appContext().currentDepartment, QStringLiteral("总工会一分会"));
        // The rights ticked here are the ones the checks grant.
        QVERIFY(CheckRight(nullptr, QStringLiteral("数据备份"), QStringLiteral("refused")));
        // 用户管理 was not ticked, so this check fails and passes its text to the prompter. The
        // granted check before it added no message, which leaves exactly one.
        QVERIFY(!CheckRight(nullptr, QStringLiteral("用户管理"), QStringLiteral("refused")));
        QCOMPARE(prompts.messages, QStringList{QStringLiteral("refused")});
    }

    // newPassword is what gets typed into the editor, validPassword the one that must verify
    // afterwards.
    void modifyOperator_data() {
        QTest::addColumn<QString>("newPassword");
        QTest::addColumn<QString>("validPassword");
        QTest::newRow("empty box keeps the password") << ""
                                                      << "old-pw";
        QTest::newRow("typed password replaces it") << "new-pw"
                                                    << "new-pw";
    }
    // Edits YH001 through the manager and uses YH002 as a control: its name, hash and rights must
    // come out unchanged, which shows that the save is limited to the selected row.
    void modifyOperator() {
        QFETCH(QString, newPassword);
        QFETCH(QString, validPassword);
        addOperator(QStringLiteral("YH001"), QStringLiteral("张三"), QStringLiteral("old-pw"),
                    QStringLiteral("数据备份"));
        addOperator(QStringLiteral("YH002"), QStringLiteral("李四"), QStringLiteral("li-pw"),
                    QStringLiteral("用户管理"));
        const StoredOperator other = stored(QStringLiteral("YH002"));
        UserManagerWindow manager;
        auto* list = manager.findChild<QListWidget*>(QStringLiteral("列表框1"));
        // The row is found by its text, so the test does not depend on list order. indexOf gives
        // -1 when the line is missing.
        const int row = lines(manager).indexOf(QStringLiteral("YH001-张三(干事)"));
        QVERIFY(row >= 0);
        // Making the row current sets selectedUserNumber, which decides whom the editor opens.
        list->setCurrentRow(row);
        QCOMPARE(appContext().selectedUserNumber, QStringLiteral("YH001"));
        QCOMPARE(textOf(manager, QStringLiteral("编辑框_操作权限")), QStringLiteral("数据备份"));
        ModalScript script;
        script.add(kEditor, [&](QDialog& d) {
            // isHidden() tells whether the button itself was hidden, regardless of whether its
            // window is on screen.
            QVERIFY(d.findChild<QWidget*>(QStringLiteral("按钮_新增"))->isHidden());
            QCOMPARE(textOf(d, QStringLiteral("编辑框_用户编号")), QStringLiteral("YH001"));
            QCOMPARE(textOf(d, QStringLiteral("编辑框_用户名称")), QStringLiteral("张三"));
            // Empty although a password is stored: in this mode an empty box means keep the old
            // one.
            QCOMPARE(textOf(d, QStringLiteral("编辑框_用户密码")), QString());
            // When modifying, the role is read from an edit box, not from the combo box used when
            // adding.
            QCOMPARE(textOf(d, QStringLiteral("编辑框_用户角色")), QStringLiteral("干事"));
            QCOMPARE(ticked(d), QStringList{QStringLiteral("数据备份")});
            // A tick that is not copied into the rights box is not saved.
            tick(d, {QStringLiteral("系统初始化")});
            setText(d, QStringLiteral("编辑框_用户名称"), QStringLiteral("张三丰"));
            setText(d, QStringLiteral("编辑框_用户密码"), newPassword);
            click(d, QStringLiteral("按钮_保存"));
            QVERIFY(!enabled(d, QStringLiteral("按钮_保存")));
        });
        click(manager, QStringLiteral("按钮_修改"));
        QVERIFY(!script.unexpected);
        QCOMPARE(prompts.messages, QStringList());
        const StoredOperator changed = stored(QStringLiteral("YH001"));
        QCOMPARE(changed.name, QStringLiteral("张三丰"));
        QCOMPARE(changed.rights, QStringLiteral("数据备份"));
        QVERIFY(PasswordHash::verify(changed.hash, validPassword));
        // The old password must verify exactly when the box was left empty: true against true in
        // the first row, false against false for new-pw.
        QCOMPARE(PasswordHash::verify(changed.hash, QStringLiteral("old-pw")), newPassword.isEmpty());
        const StoredOperator untouched = stored(QStringLiteral("YH002"));
        QCOMPARE(untouched.name, other.name);
        QCOMPARE(untouched.hash, other.hash);
        QCOMPARE(untouched.rights, other.rights);
        QVERIFY(lines(manager).contains(QStringLiteral("YH001-张三丰(干事)")));
    }

    // Each row breaks one rule against the seeded operators YH001 张三 and YH002 李四. An empty name
    // and the reserved admin have their own messages; the remaining refusals share the general
    // one.
    void refusedSaves_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("message");
        QTest::newRow("add: empty name") << 0 << "YH003"
                                         << ""
                                         << "用户名称必须填写！";
        QTest::newRow("add: admin") << 0 << "YH003"
                                    << "admin"
                                    << "admin是系统保留名称，不可再使用！";
        // YH003 is free, so the name is the sole conflict. The next row reverses this with a free
        // name and a taken number.
        QTest::newRow("add: duplicate name") << 0 << "YH003"
                                             << "李四"
                                             << "信息保存失败！";
        QTest::newRow("add: duplicate number") << 0 << "YH001"
                                               << "王五"
                                               << "信息保存失败！";
        QTest::newRow("modify: admin") << 1 << "YH001"
                                       << "admin"
                                       << "admin是系统保留名称，不可再使用！";
        QTest::newRow("modify: another operator's name") << 1 << "YH001"
                                                         << "李四"
                                                         << "信息保存失败！";
        // YH009 is not seeded, so there is no row to update. That has to be reported as a failed
        // save, not passed over as a success.
        QTest::newRow("modify: operator deleted meanwhile") << 1 << "YH009"
                                                            << "王五"
                                                            << "信息保存失败！";
    }
    // After a refusal the table must be as seeded and the editor still usable, with the typed name
    // in place.
    void refusedSaves() {
        QFETCH(int, mode);
        QFETCH(QString, number);
        QFETCH(QString, name);
        QFETCH(QString, message);
        addOperator(QStringLiteral("YH001"), QStringLiteral("张三"));
        addOperator(QStringLiteral("YH002"), QStringLiteral("李四"));
        appContext().userEditorMode = mode;
        appContext().selectedUserNumber = mode == 1 ? number : QString();
        UserEditorWindow editor(nullptr);
        // Overwrites the number the editor proposed, which is how the add rows reach a taken one.
        setText(editor, QStringLiteral("编辑框_用户编号"), number);
        setText(editor, QStringLiteral("编辑框_用户名称"), name);
        setText(editor, QStringLiteral("编辑框_用户密码"), QStringLiteral("x"));
        click(editor, QStringLiteral("按钮_保存"));
        QCOMPARE(prompts.messages, QStringList{message});
        QCOMPARE(operatorCount(), 2);
        QCOMPARE(stored(QStringLiteral("YH001")).name, QStringLiteral("张三"));
        QCOMPARE(stored(QStringLiteral("YH002")).name, QStringLiteral("李四"));
        // The input stays for another try.
        QVERIFY(enabled(editor, QStringLiteral("按钮_保存")));
        QCOMPARE(textOf(editor, QStringLiteral("编辑框_用户名称")), name);
    }

    // Manager names in member number order, so results compare by position. Qt Test does not run
    // this as a test although it stands among the slots, because it returns a value.
    QStringList managers() {
        Recordset rs;
        db.connection->query(rs, QStringLiteral("SELECT \"管理人\" FROM \"会员信息表\" ORDER BY \"会员编号\""));
        QStringList out;
        for (rs.moveFirst(); !rs.eof(); rs.moveNext()) out << rs.text(QStringLiteral("管理人"));
        return out;
    }

    // A renamed operator keeps his members; the logged-in operator editing himself goes on
    // under his new name and branch; a deleted one leaves his name with the members.
    void renameCarriesMembersAndTheLoggedInOperator_data() {
        // after lists the expected manager of members M1, M2 and M3 in that order.
        QTest::addColumn<QString>("newName");
        QTest::addColumn<QStringList>("after");
        QTest::newRow("renamed") << "张三丰" << QStringList{"张三丰", "李四", "张三丰"};
        QTest::newRow("another operator's name: nothing changes") << "李四" << QStringList{"张三", "李四", "张三"};
    }
    void renameCarriesMembersAndTheLoggedInOperator() {
        QFETCH(QString, newName);
        QFETCH(QStringList, after);
        addOperator(QStringLiteral("YH001"), QStringLiteral("张三"), QStringLiteral("pw"), QStringLiteral("用户管理"));
        addOperator(QStringLiteral("YH002"), QStringLiteral("李四"));
        // init() leaves the member table alone, so members from elsewhere would otherwise show up
        // in managers().
        QVERIFY(db.connection->execute(QStringLiteral("DELETE FROM \"会员信息表\"")).ok);
        // Two members belong to 张三 with one of 李四 between them: a rename has to reach both and
        // pass over the other.
        const QStringList seeded{"张三", "李四", "张三"};
        for (int i = 0; i < seeded.size(); ++i)
            QVERIFY(db.connection
                        ->execute(QStringLiteral("INSERT INTO \"会员信息表\" (\"会员编号\", \"管理人\") VALUES (?, ?)"),
                                  {QStringLiteral("M%1").arg(i + 1), seeded[i]})
                        .ok);
        ApplicationContext& ctx = appContext();
        // The logged-in number equals the selected one, which makes this an operator editing
        // himself.
        ctx.currentUserNumber = QStringLiteral("YH001");
        ctx.currentUserName = QStringLiteral("张三");
        ctx.currentDepartment = QStringLiteral("总工会");
        ctx.userEditorMode = 1;
        ctx.selectedUserNumber = QStringLiteral("YH001");
        {
            UserEditorWindow editor(nullptr);
            setText(editor, QStringLiteral("编辑框_用户名称"), newName);
            setText(editor, QStringLiteral("编辑框_所属工会"), QStringLiteral("总工会一分会"));
            click(editor, QStringLiteral("按钮_保存"));
        }
        // Derived from the expected list: 张三丰 equals the new name, so that row saves; in the other
        // row 张三 differs from 李四, so the save is refused.
        const bool saved = after.first() == newName;
        QCOMPARE(prompts.messages, saved ? QStringList() : QStringList{"信息保存失败！"});
        QCOMPARE(managers(), after);
        QCOMPARE(ctx.currentUserName, saved ? newName : QStringLiteral("张三"));
        // Name and department change together or not at all; a refused save must not move the
        // session to the new branch.
        QCOMPARE(ctx.currentDepartment, saved ? QStringLiteral("总工会一分会") : QStringLiteral("总工会"));
        if (saved) QVERIFY(OperatorHoldsRight(QStringLiteral("用户管理")));
        // Deletes the operator directly, without a window, to show that his members keep his name.
        QVERIFY(DeleteOperator(*db.connection, QStringLiteral("YH001")).ok);
        QCOMPARE(managers(), after);
        // init() does not reset the number, so it is cleared here for the tests that follow.
        ctx.currentUserNumber.clear();
    }

    // The expected lines are written in sorted order, to match the sorted copy the test compares.
    void deleteOperator_data() {
        QTest::addColumn<bool>("answer");
        QTest::addColumn<QStringList>("left");
        QTest::newRow("cancel") << false << QStringList{"YH001-张三(干事)", "YH002-李四(干事)"};
        QTest::newRow("ok") << true << QStringList{"YH002-李四(干事)"};
    }
    void deleteOperator() {
        QFETCH(bool, answer);
        QFETCH(QStringList, left);
        addOperator(QStringLiteral("YH001"), QStringLiteral("张三"));
        addOperator(QStringLiteral("YH002"), QStringLiteral("李四"));
        UserManagerWindow manager;
        auto* list = manager.findChild<QListWidget*>(QStringLiteral("列表框1"));
        list->setCurrentRow(lines(manager).indexOf(QStringLiteral("YH001-张三(干事)")));
        // The answer has to be queued before the click, because the question is put while the
        // click is being handled.
        prompts.answers = {answer};
        click(manager, QStringLiteral("按钮_删除"));
        QCOMPARE(prompts.questions, QStringList{QStringLiteral("确定要删除当前选中的用户么？")});
        // Sorted because this test checks which operators remain, not the order in which the list
        // shows them.
        QStringList shown = lines(manager);
        shown.sort();
        QCOMPARE(shown, left);
        QCOMPARE(operatorCount(), left.size());
        QCOMPARE(prompts.messages, QStringList());
    }

    // The operator 删除 removes is the one on the highlighted line: the last after opening, the one
    // just changed in the editor, or the one a click, right-click or arrow key made current.
    void deleteTakesTheLineShown_data() {
        // move names how the highlight gets to its line; removed is the operator who must then
        // disappear. The row moves all end on YH002.
        QTest::addColumn<QString>("move");
        QTest::addColumn<QString>("removed");
        QTest::newRow("after opening") << "open"
                                       << "YH003";
        QTest::newRow("after a change") << "modify"
                                        << "YH001";
        for (const RowMove how : rowMoves()) QTest::newRow(qPrintable(rowMoveName(how))) << rowMoveName(how) << "YH002";
    }
    void deleteTakesTheLineShown() {
        QFETCH(QString, move);
        QFETCH(QString, removed);
        QStringList numbers{"YH001", "YH002", "YH003"};
        for (const QString& n : numbers) addOperator(n, QStringLiteral("操作员") + n);
        UserManagerWindow manager;
        // Clicks and key presses need a shown window.
        QVERIFY(showForInput(manager));
        auto& list = *manager.findChild<QListWidget*>(QStringLiteral("列表框1"));
        ModalScript script;
        if (move == QStringLiteral("modify")) {
            // Row 0 is YH001. After the save the highlight must still be on that operator, under
            // the new name.
            moveToRow(list, 0, RowMove::Click);
            script.add(kEditor, [&](QDialog& d) {
                setText(d, QStringLiteral("编辑框_用户名称"), QStringLiteral("改名"));
                click(d, QStringLiteral("按钮_保存"));
            });
            click(manager, QStringLiteral("按钮_修改"));
            QCOMPARE(stored(QStringLiteral("YH001")).name, QStringLiteral("改名"));
        } else {
            // Row 2 is YH003, current after opening, and row 1 is YH002. With "open" the highlight
            // is expected to stay on YH003.
            moveToRowNamed(list, move, 2, 1);
        }
        // Qt keeps the current item and the selection apart. They must coincide here, or the
        // highlighted line would not be the current one.
        QVERIFY(list.currentItem() && list.currentItem()->isSelected());
        QVERIFY(list.currentItem()->text().startsWith(removed));
        QCOMPARE(textOf(manager, QStringLiteral("编辑框_用户编号")), removed);
        click(manager, QStringLiteral("按钮_删除"));
        // From here on numbers holds the survivors, so the loop below spells out all three to
        // cover the deleted one too.
        numbers.removeOne(removed);
        for (const QString& n : {QStringLiteral("YH001"), QStringLiteral("YH002"), QStringLiteral("YH003")})
            QCOMPARE(stored(n).name.isEmpty(), !numbers.contains(n));
        QCOMPARE(operatorCount(), numbers.size());
    }

    // Adds a position while the options window is open and expects the editor's combo box to keep
    // the entries it had before.
    void positionOptionsOpenWithoutRefill() {
        appContext().userEditorMode = 0;
        UserEditorWindow editor(nullptr);
        ModalScript script;
        script.add(QStringLiteral("UserPositionOptionsWindow"), [&](QDialog&) {
            QVERIFY(
                db.connection
                    ->execute(QStringLiteral(
                                  "INSERT INTO \"用户职位选项表\" (\"编号\", \"职位名\", \"排序号\") VALUES (?, ?, ?)"),
                              {QStringLiteral("Z05"), QStringLiteral("会计"), 5})
                    .ok);
        });
        click(editor, QStringLiteral("按钮_用户职位设置"));
        QCOMPARE(script.opened, QStringList{QStringLiteral("UserPositionOptionsWindow")});
        // The table now holds 会计 as a fifth position, but the box still offers four.
        QCOMPARE(editor.findChild<QComboBox*>(QStringLiteral("组合框_用户角色"))->count(), 4);
        // The row has to go again: addOperatorAndLogIn expects exactly four positions, and init()
        // does not clear this table.
        QVERIFY(
            db.connection
                ->execute(QStringLiteral("DELETE FROM \"用户职位选项表\" WHERE \"编号\" = ?"), {QStringLiteral("Z05")})
                .ok);
    }

    // Builds a chain of three organisations, each under the one before, and checks that a double
    // click fills the union box and closes the tree.
    void organisationPicker() {
        QVERIFY(db.connection->execute(QStringLiteral("DELETE FROM \"组织机构信息表\"")).ok);
        const QString insert = QStringLiteral(
            "INSERT INTO \"组织机构信息表\" (\"本ID\", \"父ID\", \"机构名称\", \"TreeCode\") VALUES (?, ?, ?, ?)");
        // Parent 0 marks the root; the codes grow by two digits per level, 01, 0101, 010101.
        QVERIFY(db.connection->execute(insert, {1, 0, QStringLiteral("总工会"), QStringLiteral("01")}).ok);
        QVERIFY(db.connection->execute(insert, {2, 1, QStringLiteral("一分会"), QStringLiteral("0101")}).ok);
        QVERIFY(db.connection->execute(insert, {3, 2, QStringLiteral("财务组"), QStringLiteral("010101")}).ok);
        appContext().userEditorMode = 0;
        UserEditorWindow editor(nullptr);
        // A child of a window that is not shown never counts as visible, so the isVisible() checks
        // need the editor on screen.
        editor.show();
        auto* tree = editor.findChild<QTreeWidget*>(QStringLiteral("树型框1"));
        QVERIFY(!tree->isVisible());
        click(editor, QStringLiteral("按钮_选择组织"));
        QVERIFY(tree->isVisible());
        // One button both opens and closes the tree, and its caption tells which of the two comes
        // next.
        QCOMPARE(textOf(editor, QStringLiteral("按钮_选择组织")), QStringLiteral("关闭"));
        QCOMPARE(tree->topLevelItemCount(), 1);
        QTreeWidgetItem* leaf = tree->topLevelItem(0)->child(0)->child(0);
        QCOMPARE(leaf->text(0), QStringLiteral("财务组"));
        // Emitting the signal directly avoids having to expand the tree and aim a mouse event at
        // the item.
        emit tree->itemDoubleClicked(leaf, 0);
        // The box gets the names from the root down, joined without a separator: 总工会, 一分会, 财务组.
        QCOMPARE(textOf(editor, QStringLiteral("编辑框_所属工会")), QStringLiteral("总工会一分会财务组"));
        QVERIFY(!tree->isVisible());
        QCOMPARE(textOf(editor, QStringLiteral("按钮_选择组织")), QStringLiteral("选择"));
        click(editor, QStringLiteral("按钮_选择组织"));
        emit tree->itemDoubleClicked(tree->topLevelItem(0), 0);
        // A second choice replaces the text; the root's path is just its own name.
        QCOMPARE(textOf(editor, QStringLiteral("编辑框_所属工会")), QStringLiteral("总工会"));
        // Closing the picker by its button leaves the box alone.
        click(editor, QStringLiteral("按钮_选择组织"));
        click(editor, QStringLiteral("按钮_选择组织"));
        QVERIFY(!tree->isVisible());
        QCOMPARE(textOf(editor, QStringLiteral("编辑框_所属工会")), QStringLiteral("总工会"));
    }
};

// Creates the application object that widgets need and runs the slots above. The generated moc
// code is included below it because the Q_OBJECT class is defined in a source file, not a header.
QTEST_MAIN(UsersTest)
#include "tst_db_users.moc"
