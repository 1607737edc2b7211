/*
 * Exercises the organisation tree, its editor dialog and the save and delete logic against a real
 * database. Qt Test calls init before each test function and each data row, so every case starts
 * from the same nodes, members and operators. Most tests make a tree item current, queue a step
 * for the modal editor, click a button, and then compare the prompts and the tables, read back as
 * lines of text. The connection, recordset, selected node and user name live in the application
 * context and are shared by all tests, as is the scripted prompter that records messages and
 * questions.
 */
#include <sqlite3.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QSignalSpy>
#include <QSqlDriver>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QtTest>
#include <atomic>
#include <functional>
#include <thread>

#include "core/ApplicationContext.h"
#include "core/ChangeNotifier.h"
#include "core/MemberScope.h"
#include "platform/ui/Prompter.h"
#include "reference/OrganisationStore.h"
#include "reference/OrganisationTree.h"
#include "reference/OrganisationTreeWindow.h"
#include "support/GridInput.h"
#include "support/ModalScript.h"
#include "support/TestSupport.h"

using namespace lumetra;
using namespace lumetra::test;

namespace {
const QString kEditor = QStringLiteral("OrganisationEditorWindow");

// Refusal text for a save that would give two nodes one path. The path argument is the
// concatenated node names, for example 总工会一分会 for 一分会 below 总工会.
QString pathTaken(const QString& path) {
    return QStringLiteral("保存后机构“") + path +
           QStringLiteral("”将与已有机构同名同路径，两者的会员将无法区分，请更换机构名称或上级机构！");
}

// 本ID 父ID 机构名称 TreeCode of the fixture, in row order.
const QStringList kFixture = {"1 0 总工会 0>1",     "4 1 一分会 0>1>4", "7 4 班组 0>1>4>7",
                              "9 7 小组 0>1>4>7>9", "5 1 二分会 0>1>5", "20 0 离退休 0>20"};
// A path is the names from the top node down, joined without a separator: node 7 gives 总工会 + 一分会 +
// 班组. The last entry contains node 4's path but does not start with it, so it must survive every
// rename and move; it catches an update that replaces text anywhere in the string.
const QStringList kMemberPaths = {"总工会一分会", "总工会一分会班组", "总工会一分会班组小组",
                                  "总工会二分会", "离退休",           "其他总工会一分会"};
// Departments of 操作员1 to 操作员3, in that order: the paths of nodes 4, 7 and 5.
const QStringList kOperatorDepartments = {"总工会一分会", "总工会一分会班组", "总工会二分会"};

// Searches all levels for the node number kept in the first column's user data. An item without
// such data reads as 0, so only positive numbers identify a node reliably.
QTreeWidgetItem* itemOf(QTreeWidget& tree, int value) {
    for (QTreeWidgetItemIterator it(&tree); *it; ++it)
        if ((*it)->data(0, Qt::UserRole).toInt() == value) return *it;
    // Callers that expect a deleted node to be gone rely on this null.
    return nullptr;
}
QTreeWidget* treeOf(QWidget& w) {
    return w.findChild<QTreeWidget*>(QStringLiteral("树型框1"));
}

// The operator opens the drop-down tree and double-clicks the parent of that number (0: "无").
void chooseParent(QDialog& d, int value) {
    // A failed check in this helper returns from the helper only; the calling step still goes on
    // to its next action.
    click(d, QStringLiteral("按钮_选择"));
    QTreeWidget* tree = treeOf(d);
    QVERIFY(tree && tree->isVisible());
    QCOMPARE(tree->topLevelItem(0)->text(0), QStringLiteral("无"));
    // An item below a collapsed parent has an empty visual rectangle, so without expanding, the
    // clicks would miss it.
    tree->expandAll();
    QTreeWidgetItem* item = itemOf(*tree, value);
    QVERIFY(item);
    const QPoint at = tree->visualItemRect(item).center();
    // Item views take mouse input on their viewport, and visualItemRect is in viewport
    // coordinates, so both events go there and not to the tree itself.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, at);
    // The double-click has to close the drop-down as well as choose; an open one makes a later
    // save refuse, as addThenModify shows.
    QVERIFY(!tree->isVisible());
    QCOMPARE(textOf(d, QStringLiteral("按钮_选择")), QStringLiteral("选择"));
}
}  // namespace

// Qt Test runs the private slots that take no arguments. The table readers and the fixture loader
// stand above that section, so they are never taken for tests.
class OrganisationTest : public QObject {
    Q_OBJECT
    DatabaseFixture db;
    ScriptedPrompter prompts;
    Prompter* previous = nullptr;
    Recordset shared;

    // Turns a result into one string per row, cells joined by a space, such as "4 1 一分会 0>1>4". A
    // failed query gives "<failed>", so it cannot pass for an empty table. A cell that itself
    // holds a space would look like two cells.
    QStringList rows(const QString& sql) {
        Recordset rs;
        if (!db.connection->query(rs, sql)) return {"<failed>"};
        QStringList out;
        for (rs.moveFirst(); !rs.eof(); rs.moveNext()) {
            QStringList cells;
            for (int i = 0; i < rs.fieldCount(); ++i) cells << Recordset::valueText(rs.value(i));
            out << cells.join(QLatin1Char(' '));
        }
        return out;
    }
    // Sorted by "ID" and not by "本ID", so a renumbered node keeps its line: when 4 becomes 40 it
    // is still second, and added nodes come last.
    QStringList organisations() {
        return rows(QStringLiteral(
            "SELECT \"本ID\", \"父ID\", \"机构名称\", \"TreeCode\" FROM \"组织机构信息表\" ORDER BY \"ID\""));
    }
    QStringList memberPaths() {
        return rows(QStringLiteral("SELECT \"所属工会\" FROM \"会员信息表\" ORDER BY \"会员编号\""));
    }
    QStringList operatorDepartments() {
        return rows(QStringLiteral("SELECT \"所属部门\" FROM \"用户权限信息表\" ORDER BY \"用户编号\""));
    }
    // A failing statement marks the running test as failed, but QVERIFY2 leaves only this helper
    // and the caller continues.
    void exec(const QString& sql, const QVariantList& values = {}) {
        const ExecResult r = db.connection->execute(sql, values);
        QVERIFY2(r.ok, qPrintable(r.error));
    }
    // Empties the three tables first, so rows left by the previous test cannot collide with the
    // fixed numbers inserted below.
    void loadFixture() {
        for (const QString t : {"组织机构信息表", "会员信息表", "用户权限信息表"})
            exec(QStringLiteral("DELETE FROM \"%1\"").arg(t));
        // Splitting on the space yields number, parent, name and TreeCode, so fixture names must
        // not contain one. The fifth value is derived from the name: 班组 gets 班组主任, which
        // detailsFollowTheCurrentItem expects.
        for (const QString& line : kFixture) {
            const QStringList f = line.split(QLatin1Char(' '));
            exec(QStringLiteral(
                     "INSERT INTO \"组织机构信息表\" (\"本ID\", \"父ID\", \"机构名称\", \"TreeCode\", \"负责人\") "
                     "VALUES (?, ?, ?, ?, ?)"),
                 {f[0].toInt(), f[1].toInt(), f[2], f[3], f[2] + QStringLiteral("主任")});
        }
        // Numbers run from HY1 to HY6, so sorting by them in memberPaths returns the order of
        // kMemberPaths. A tenth member would sort between HY1 and HY2 and break that.
        for (int i = 0; i < kMemberPaths.size(); ++i)
            exec(QStringLiteral("INSERT INTO \"会员信息表\" (\"会员编号\", \"所属工会\") VALUES (?, ?)"),
                 {QStringLiteral("HY%1").arg(i + 1), kMemberPaths[i]});
        for (int i = 0; i < kOperatorDepartments.size(); ++i)
            exec(QStringLiteral(
                     "INSERT INTO \"用户权限信息表\" (\"用户编号\", \"用户名称\", \"所属部门\") VALUES (?, ?, ?)"),
                 {QStringLiteral("YH00%1").arg(i + 1), QStringLiteral("操作员%1").arg(i + 1), kOperatorDepartments[i]});
    }

private slots:
    // Runs once, before the other slots. The database must be set up before its connection is put
    // into the application context, and both context pointers must be set before the first window
    // is built.
    void initTestCase() {
        QString error;
        QVERIFY2(db.setUp(&error), qPrintable(error));
        appContext().sharedConnection = db.connection.get();
        appContext().sharedRecordset = &shared;
        previous = setPrompter(&prompts);
    }
    void init() {
        // Assigning a fresh value clears recorded messages, questions and leftover answers while
        // the object keeps its address, so the pointer given to setPrompter stays valid.
        prompts = ScriptedPrompter();
        loadFixture();
    }
    // Puts the earlier prompter back while prompts still exists, so no pointer to a destroyed
    // member remains installed.
    void cleanupTestCase() { setPrompter(previous); }

    void treeFromTheTable() {
        // Three awkward rows: 10 sorts after 1 but before 20, 3 has a smaller number than its
        // parent 10, and 2 names a parent 77 that does not exist.
        exec(
            QStringLiteral("INSERT INTO \"组织机构信息表\" (\"本ID\", \"父ID\", \"机构名称\", \"TreeCode\") VALUES "
                           "(10, 0, '工会十', '0>10'), (3, 10, '十之下', '0>10>3'), (2, 77, '孤儿', '0>77>2')"));
        QTreeWidget tree;
        FillOrgTree(tree, shared, QStringLiteral("所有机构"));
        QStringList top;
        for (int i = 0; i < tree.topLevelItemCount(); ++i) top << tree.topLevelItem(i)->text(0);
        // The caption comes first, then the real top nodes 1, 10 and 20 although 10 was inserted
        // last of them. The orphan is shown at the top level after them instead of being dropped.
        QCOMPARE(top, (QStringList{"所有机构", "总工会", "工会十", "离退休", "孤儿"}));
        // The child hangs below 10 even though a pass in number order would meet 3 before its
        // parent.
        QCOMPARE(itemOf(tree, 3)->parent(), itemOf(tree, 10));
        QCOMPARE(itemOf(tree, 9)->parent()->parent()->parent(), itemOf(tree, 1));
        // The recordset is shared, so filling the tree must not leave it open for the next user.
        QVERIFY(!shared.isOpen());
        // The highest number present is 20, so the next is 21. value_or(0) makes an empty result
        // fail the comparison instead of being dereferenced.
        QCOMPARE(NextOrganisationId(*db.connection).value_or(0), 21);
        // Unread: none, never the first number.
        exec(QStringLiteral("ALTER TABLE \"组织机构信息表\" RENAME TO \"组织机构信息表_\""));
        // With the table renamed the read fails, and the result must be empty, which callers can
        // tell apart from the 1 an empty table gives.
        const std::optional<int> unread = NextOrganisationId(*db.connection);
        // The name is restored before the check, because a failing QVERIFY returns at once and the
        // next init would then find no table to empty.
        exec(QStringLiteral("ALTER TABLE \"组织机构信息表_\" RENAME TO \"组织机构信息表\""));
        QVERIFY(!unread);
        exec(QStringLiteral("DELETE FROM \"组织机构信息表\""));
        QCOMPARE(NextOrganisationId(*db.connection).value_or(0), 1);
        // An empty caption adds no extra top item, and refilling discards the items of the earlier
        // fill, so an empty table leaves an empty tree.
        FillOrgTree(tree, shared, QString());
        QCOMPARE(tree.topLevelItemCount(), 0);
    }

    // Each row describes one edit and its full outcome. A refusal message, or a question answered
    // with false, means nothing may change in any of the three tables.
    void modify_data() {
        QTest::addColumn<int>("node");
        QTest::addColumn<int>("parent");      // -1: keep the loaded parent
        QTest::addColumn<QString>("number");  // empty: keep
        QTest::addColumn<QString>("name");    // empty: keep
        QTest::addColumn<bool>("sync");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QStringList>("orgs");  // the table afterwards; empty: unchanged
        QTest::addColumn<QStringList>("members");
        QTest::addColumn<QStringList>("operators");
        QTest::addColumn<QString>("question");  // empty: none asked
        QTest::addColumn<bool>("answer");
        // An empty list means "as before the edit"; modify() swaps in the original contents. A row
        // therefore cannot express that a table ends up empty.
        const QStringList same;
        // Changing 4 to 40 must also rewrite the child's 父ID and the number inside every
        // descendant's TreeCode: 0>1>4>7>9 becomes 0>1>40>7>9. Paths are made of names, so members
        // and operators stay as they are.
        QTest::newRow("renumber: descendants follow")
            << 4 << -1 << "40"
            << "" << true << "" << QStringList{"1 0 总工会 0>1",      "40 1 一分会 0>1>40", "7 40 班组 0>1>40>7",
                                               "9 7 小组 0>1>40>7>9", "5 1 二分会 0>1>5",   "20 0 离退休 0>20"}
            << same << same << QString() << false;
        // The blanks are dropped, leaving 007. The number column stores 7, while TreeCode keeps
        // the text 007 for the node and its child. No path changes, so no question is asked even
        // without the tick.
        QTest::newRow("number with leading zeros keeps them in TreeCode")
            << 7 << -1 << " 0 07"
            << "" << false << "" << QStringList{"1 0 总工会 0>1",       "4 1 一分会 0>1>4", "7 4 班组 0>1>4>007",
                                                "9 7 小组 0>1>4>007>9", "5 1 二分会 0>1>5", "20 0 离退休 0>20"}
            << same << same << QString() << false;
        // Node 4 goes below 20: its code becomes 0>20>4, its path 离退休一分会, and nodes 7 and 9
        // follow. Members and operators at or below the old path get the new prefix.
        QTest::newRow("move with its branch; paths follow")
            << 4 << 20 << ""
            << "" << true << "" << QStringList{"1 0 总工会 0>1",      "4 20 一分会 0>20>4", "7 4 班组 0>20>4>7",
                                               "9 7 小组 0>20>4>7>9", "5 1 二分会 0>1>5",   "20 0 离退休 0>20"}
            << QStringList{"离退休一分会", "离退休一分会班组", "离退休一分会班组小组",
                           "总工会二分会", "离退休",           "其他总工会一分会"}
            << QStringList{"离退休一分会", "离退休一分会班组", "总工会二分会"} << QString() << false;
        // Parent 0 is a real choice here, giving 0>7. The prefix 总工会一分会班组 shrinks to 班组, so the
        // member of node 9 ends at 班组小组.
        QTest::newRow("move to the top level")
            << 7 << 0 << ""
            << "" << true << "" << QStringList{"1 0 总工会 0>1", "4 1 一分会 0>1>4", "7 0 班组 0>7",
                                               "9 7 小组 0>7>9", "5 1 二分会 0>1>5", "20 0 离退休 0>20"}
            << QStringList{"总工会一分会", "班组", "班组小组", "总工会二分会", "离退休", "其他总工会一分会"}
            << QStringList{"总工会一分会", "班组", "总工会二分会"} << QString() << false;
        // The count of three covers HY1 to HY3, at or below 总工会一分会. HY6 only contains that text
        // further in and is not counted.
        const QString keepsOldPath = QStringLiteral(
            "有3名会员的所属工会仍为修改前的路径（如“总工会一分会”），不同步更新时该部门的操作员将看不到这些会员。\n"
            "确定要同时更新这些会员的所属工会部门信息么？（取消则不保存）");
        // Cancelling the question abandons the whole save, the rename included, and not just the
        // update of the members.
        QTest::newRow("rename without the tick over members, cancelled")
            << 4 << -1 << ""
            << "第 一分会" << false << "" << same << same << same << keepsOldPath << false;
        // Accepting has the same effect as the tick: members and operators both move to the new
        // prefix. The blank in the typed name is dropped, giving 第一分会.
        QTest::newRow("rename without the tick over members, members follow")
            << 4 << -1 << ""
            << "第 一分会" << false << "" << QStringList{"1 0 总工会 0>1",     "4 1 第一分会 0>1>4", "7 4 班组 0>1>4>7",
                                                         "9 7 小组 0>1>4>7>9", "5 1 二分会 0>1>5",   "20 0 离退休 0>20"}
            << QStringList{"总工会第一分会", "总工会第一分会班组", "总工会第一分会班组小组", "总工会二分会",
                           "离退休",         "其他总工会一分会"}
            << QStringList{"总工会第一分会", "总工会第一分会班组", "总工会二分会"} << keepsOldPath << true;
        // The top name is the prefix of every path below it, so four members and three operators
        // change. 其他总工会一分会 holds the old name, but not at its start, and stays.
        QTest::newRow("rename the top node with the tick")
            << 1 << -1 << ""
            << "市总工会" << true << "" << QStringList{"1 0 市总工会 0>1",   "4 1 一分会 0>1>4", "7 4 班组 0>1>4>7",
                                                       "9 7 小组 0>1>4>7>9", "5 1 二分会 0>1>5", "20 0 离退休 0>20"}
            << QStringList{"市总工会一分会", "市总工会一分会班组", "市总工会一分会班组小组", "市总工会二分会",
                           "离退休",         "其他总工会一分会"}
            << QStringList{"市总工会一分会", "市总工会一分会班组", "市总工会二分会"} << QString() << false;
        // Either choice would make a loop: node 9's code 0>1>4>7>9 runs through 4, so 9 cannot
        // become the parent of 4.
        const QString inside = QStringLiteral("上级机构不能是当前机构本身或其下级机构，请重新选择！");
        QTest::newRow("parent is the node itself")
            << 4 << 4 << ""
            << "" << true << inside << same << same << same << QString() << false;
        QTest::newRow("parent below the node") << 4 << 9 << ""
                                               << "" << true << inside << same << same << same << QString() << false;
        QTest::newRow("rename to a sibling's name: one path for two nodes")
            << 5 << -1 << ""
            << "一分会" << true << pathTaken(QStringLiteral("总工会一分会")) << same << same << same << QString()
            << false;
        // Paths have no separator, so nodes on different levels can collide: a top node called
        // 总工会二分会 reads the same as 二分会 below 总工会.
        QTest::newRow("a top node named like another node's path")
            << 20 << -1 << ""
            << "总工会二分会" << true << pathTaken(QStringLiteral("总工会二分会")) << same << same << same << QString()
            << false;
        QTest::newRow("number of another node")
            << 4 << -1 << "5"
            << "" << true << "当前机构ID已被占用，请更换！" << same << same << same << QString() << false;
        // Top nodes store 0 as their parent, so 0 cannot also be the number of a node.
        QTest::newRow("zero number") << 4 << -1 << "0"
                                     << "" << true << "机构ID必须为大于0的整数！" << same << same << same << QString()
                                     << false;
        // 99999999999 is beyond a 32-bit int, whose limit is 2147483647, and must be refused like
        // any invalid number, not wrapped or cut.
        QTest::newRow("number too large for a number")
            << 4 << -1 << "99999999999"
            << "" << true << "机构ID必须为大于0的整数！" << same << same << same << QString() << false;
        QTest::newRow("blank name") << 4 << -1 << ""
                                    << "   " << true << "请填写机构名称！" << same << same << same << QString()
                                    << false;
    }
    // Runs one row through the real window and editor. Expectations that need no open dialog are
    // checked after it closes.
    void modify() {
        QFETCH(int, node);
        QFETCH(int, parent);
        QFETCH(QString, number);
        QFETCH(QString, name);
        QFETCH(bool, sync);
        QFETCH(QString, message);
        QFETCH(QStringList, orgs);
        QFETCH(QStringList, members);
        QFETCH(QStringList, operators);
        QFETCH(QString, question);
        QFETCH(bool, answer);
        prompts.answers = {answer};
        // A save happens only when no refusal is expected and the question, if there is one, is
        // accepted. This value decides both the button state and the number of change signals.
        const bool saves = message.isEmpty() && (question.isEmpty() || answer);
        const QStringList before = organisations();
        OrganisationTreeWindow w;
        // Making the item current is what sets the selected number in the context, and the editor
        // then opens on that node.
        treeOf(w)->setCurrentItem(itemOf(*treeOf(w), node));
        QCOMPARE(appContext().selectedOrganisationId, node);
        // Created after the window and the selection, so only signals caused by the edit are
        // counted.
        QSignalSpy rebuilt(&changeNotifier(), &ChangeNotifier::organisationsChanged);
        QString loadedParent;
        ModalScript script;
        // The step is queued before the click because the editor is modal: it has to run while the
        // click further down is still in progress. The captured locals outlive it.
        script.add(kEditor, [&](QDialog& d) {
            loadedParent = textOf(d, QStringLiteral("编辑框_上级机构"));
            QCOMPARE(textOf(d, QStringLiteral("编辑框_机构ID")), QString::number(node));
            QVERIFY(d.findChild<QCheckBox*>(QStringLiteral("选择框_同步更新"))->isVisible());
            QVERIFY(!d.findChild<QWidget*>(QStringLiteral("按钮_新增"))->isVisible());
            // The test is >= 0 because 0 selects 无, the top level; only -1 leaves the parent
            // alone.
            if (parent >= 0) chooseParent(d, parent);
            if (!number.isEmpty()) setText(d, QStringLiteral("编辑框_机构ID"), number);
            if (!name.isEmpty()) setText(d, QStringLiteral("编辑框_机构名称"), name);
            d.findChild<QCheckBox*>(QStringLiteral("选择框_同步更新"))->setChecked(sync);
            click(d, QStringLiteral("按钮_保存"));
            // A refused save leaves the fields unlocked.
            QCOMPARE(d.findChild<QWidget*>(QStringLiteral("按钮_保存"))->isEnabled(), !saves);
        });
        click(w, QStringLiteral("按钮_修改"));
        QVERIFY(!script.unexpected);
        // Holds just the nodes used by the data rows. A new row for another node needs an entry
        // here, or the lookup gives an empty string and the comparison fails.
        const QHash<int, QString> parentNames{{1, QStringLiteral("无")},
                                              {4, QStringLiteral("总工会")},
                                              {5, QStringLiteral("总工会")},
                                              {7, QStringLiteral("一分会")},
                                              {20, QStringLiteral("无")}};
        QCOMPARE(loadedParent, parentNames.value(node));
        QCOMPARE(prompts.messages, message.isEmpty() ? QStringList() : QStringList{message});
        QCOMPARE(prompts.questions, question.isEmpty() ? QStringList() : QStringList{question});
        QCOMPARE(organisations(), orgs.isEmpty() ? before : orgs);
        QCOMPARE(memberPaths(), members.isEmpty() ? kMemberPaths : members);
        QCOMPARE(operatorDepartments(), operators.isEmpty() ? kOperatorDepartments : operators);
        // One signal for a save however many rows it rewrote, and none for a refused or cancelled
        // one.
        QCOMPARE(rebuilt.count(), saves ? 1 : 0);
        // The tree window shows the table as it now stands.
        QTreeWidget fresh;
        // The top-level count shows whether the window was refilled: moving 班组 to the top raises
        // it from 2 to 3.
        FillOrgTree(fresh, shared, QString());
        QCOMPARE(treeOf(w)->topLevelItemCount(), fresh.topLevelItemCount());
    }

    // After a rename whose question was answered with OK, the operator of the branch still sees
    // the branch's members under the new path.
    void renamedBranchStaysInItsOperatorsScope() {
        // Counts the members a named operator may see. It switches the current user in the
        // context, so callers put the old name back. -1 marks an unreadable scope and cannot be
        // confused with seeing nobody.
        const auto seen = [this](const QString& user) {
            appContext().currentUserName = user;
            MemberScope scope;
            if (!ReadOperatorScope(*db.connection, scope)) return -1;
            QVariantList params;
            // The call also fills params with the values for the condition's placeholders, so it
            // must finish before the query uses them.
            const QString where = memberScopeCondition(scope, QStringLiteral("\"所属工会\""), params);
            return db.connection->scalar(QStringLiteral("SELECT COUNT(*) FROM \"会员信息表\" WHERE ") + where, params)
                .toInt();
        };
        const QString user = appContext().currentUserName;
        // The department 总工会一分会 covers HY1, HY2 and HY3.
        QCOMPARE(seen(QStringLiteral("操作员1")), 3);
        appContext().currentUserName = user;
        editNode(4, [](QDialog& d) {
            setText(d, QStringLiteral("编辑框_机构名称"), QStringLiteral("第一分会"));
            click(d, QStringLiteral("按钮_保存"));
        });
        QCOMPARE(prompts.questions.size(), 1);
        QCOMPARE(prompts.messages, QStringList());
        // The operator's department and the members' paths have to change together: if only the
        // members moved, this count would fall to 0.
        QCOMPARE(seen(QStringLiteral("操作员1")), 3);
        // 操作员2 belongs to 班组, one level lower, and so sees just HY2 and HY3.
        QCOMPARE(seen(QStringLiteral("操作员2")), 2);
        appContext().currentUserName = user;
    }

    // Opens the editor on a node from the tree window and runs the step in it.
    void editNode(int node, const std::function<void(QDialog&)>& step) {
        // The window exists only for this call, so a caller needing widget text must copy it out
        // inside its step. Having parameters keeps this slot from being run as a test.
        OrganisationTreeWindow w;
        treeOf(w)->setCurrentItem(itemOf(*treeOf(w), node));
        ModalScript script;
        script.add(kEditor, step);
        click(w, QStringLiteral("按钮_修改"));
        QVERIFY(!script.unexpected);
    }
    void insertNode(int id, int parent, const QString& name, const QString& code) {
        exec(QStringLiteral("INSERT INTO \"组织机构信息表\" (\"本ID\", \"父ID\", \"机构名称\", \"TreeCode\") VALUES "
                            "(?, ?, ?, ?)"),
             {id, parent, name, code});
    }

    void descendantWouldTakeAnotherPath() {
        // The moved node's own new path, 班组, is free; only its child collides. The check must
        // therefore cover every descendant, not just the edited node.
        insertNode(30, 0, QStringLiteral("班组小组"), QStringLiteral("0>30"));
        const QStringList before = organisations();
        // 班组 to the top level: its child 小组 would read 班组小组, the path of node 30.
        editNode(7, [&](QDialog& d) {
            chooseParent(d, 0);
            click(d, QStringLiteral("按钮_保存"));
        });
        QCOMPARE(prompts.messages, QStringList{pathTaken(QStringLiteral("班组小组"))});
        QCOMPARE(organisations(), before);
        QCOMPARE(memberPaths(), kMemberPaths);
    }

    void parentGoneMeanwhile() {
        editNode(9, [&](QDialog& d) {
            chooseParent(d, 5);
            // Removes node 5 after it was picked but before saving, so the save has to look the
            // parent up in the table again instead of relying on the drop-down's contents.
            exec(QStringLiteral("DELETE FROM \"组织机构信息表\" WHERE \"本ID\" = 5"));
            click(d, QStringLiteral("按钮_保存"));
        });
        QCOMPARE(prompts.messages, QStringList{"所选上级机构已不存在，请重新选择！"});
        // Node 9 is still the fourth row, since the deleted node 5 came after it. It keeps its old
        // parent and code.
        QCOMPARE(organisations().value(3), QStringLiteral("9 7 小组 0>1>4>7>9"));
    }

    void orphanShowsNoneAndSavesAsTopNode() {
        // Parent 77 does not exist. Saving without touching a field normalises the row: the parent
        // becomes 0 and the code 0>77>30 becomes 0>30.
        insertNode(30, 77, QStringLiteral("孤儿"), QStringLiteral("0>77>30"));
        QString shown;
        editNode(30, [&](QDialog& d) {
            shown = textOf(d, QStringLiteral("编辑框_上级机构"));
            click(d, QStringLiteral("按钮_保存"));
        });
        QCOMPARE(shown, QStringLiteral("无"));
        QCOMPARE(prompts.messages, QStringList());
        QCOMPARE(organisations().last(), QStringLiteral("30 0 孤儿 0>30"));
    }

    void numberIsUniqueInTheTable() {
        // Goes straight to the table, past the editor's own check, so the refusal must come from
        // the database itself.
        const ExecResult r = db.connection->execute(
            QStringLiteral("INSERT INTO \"组织机构信息表\" (\"本ID\", \"父ID\", \"机构名称\") VALUES (4, 0, '重号')"));
        QVERIFY(!r.ok);
        QCOMPARE(organisations(), kFixture);
    }

    // Another workstation holds the table while it adds a node of the same path: this save
    // waits for it, then sees that node and refuses, instead of both committing one path.
    void concurrentSavesAreSerialised() {
        // A second session plays the other workstation. It locks the table and inserts 三分会 under
        // node 1, but leaves the insert uncommitted for now.
        Connection other;
        QVERIFY(db.folder->open(other));
        QVERIFY(other.beginLockedTransaction(QStringLiteral("组织机构信息表")));
        QVERIFY(other
                    .execute(QStringLiteral("INSERT INTO \"组织机构信息表\" (\"本ID\", \"父ID\", \"机构名称\", "
                                            "\"TreeCode\") VALUES (40, 1, '三分会', '0>1>40')"))
                    .ok);
        // Written by the saver thread and read here only after join, which makes the plain
        // variable sufficient; the flag below is polled while the thread runs and must be atomic.
        OrganisationSaveOutcome outcome;
        std::atomic<bool> waiting{false};
        std::thread saver([&] {
            Connection mine;
            if (!db.folder->open(mine)) return;
            // On the file the save waits in the busy handler: this one says so, then waits on.
            if (mine.engine() == Engine::Embedded) {
                // The driver's handle is a variant wrapping a sqlite3 pointer. constData gives the
                // address of that pointer, hence the extra dereference.
                const QVariant handle = mine.database().driver()->handle();
                sqlite3* file = *static_cast<sqlite3* const*>(handle.constData());
                // SQLite keeps one busy handler per connection, so this replaces whatever waiting
                // rule the connection had and must do the waiting itself.
                sqlite3_busy_handler(
                    file,
                    [](void* flag, int tries) {
                        static_cast<std::atomic<bool>*>(flag)->store(true);
                        sqlite3_sleep(5);
                        // Nonzero asks SQLite to try again. With 5 ms per try, 2000 tries wait
                        // about 10 seconds before the statement fails as busy.
                        return tries < 2000 ? 1 : 0;
                    },
                    &waiting);
            }
            // Number 41 is free and differs from 40, so the number cannot cause the refusal; only
            // the path 总工会三分会 clashes.
            OrganisationEdit edit;
            edit.id = 41;
            edit.number = QStringLiteral("41");
            edit.parentId = 1;
            edit.name = QStringLiteral("三分会");
            outcome = SaveOrganisationNode(mine, edit);
        });
        // The save is waiting for the lock: on the server its request shows ungranted.
        const auto saveWaits = [&] {
            // The embedded engine has no lock table to query, so there the busy handler's flag is
            // the evidence of waiting.
            if (other.engine() == Engine::Embedded) return waiting.load();
            return other
                       .scalar(QStringLiteral(
                           "SELECT COUNT(*) FROM pg_locks WHERE NOT granted AND relation = "
                           "'\"组织机构信息表\"'::regclass AND database = (SELECT oid FROM pg_database WHERE "
                           "datname = current_database())"))
                       .toInt() > 0;
        };
        // The commit must come only after the save is seen waiting. Otherwise the save might start
        // after it, and the test would pass without any contention.
        QTRY_VERIFY_WITH_TIMEOUT(saveWaits(), 10000);
        QVERIFY(other.commit());
        saver.join();
        QCOMPARE(int(outcome.result), int(OrganisationSaveOutcome::PathTaken));
        // Node 40 was committed and 41 was not, so the path exists once.
        QCOMPARE(organisations(), kFixture + QStringList{"40 1 三分会 0>1>40"});
    }

    void detailsFollowTheCurrentItem() {
        OrganisationTreeWindow w;
        QCOMPARE(appContext().selectedOrganisationId, 1);  // the filling made the first item current
        QCOMPARE(textOf(w, QStringLiteral("编辑框_机构名称")), QStringLiteral("总工会"));
        treeOf(w)->setCurrentItem(itemOf(*treeOf(w), 7));
        QCOMPARE(appContext().selectedOrganisationId, 7);
        QCOMPARE(textOf(w, QStringLiteral("编辑框_机构名称")), QStringLiteral("班组"));
        QCOMPARE(textOf(w, QStringLiteral("编辑框_负责人")), QStringLiteral("班组主任"));
        // The details are shown, not edited here, and look so.
        for (const char* name : {"编辑框_机构名称", "编辑框_负责人", "编辑框_通讯地址"}) {
            // The names are UTF-8 narrow literals, which also lets them serve directly as failure
            // messages.
            auto* box = w.findChild<QLineEdit*>(QString::fromUtf8(name));
            QVERIFY2(box && box->isReadOnly(), name);
            // With the base colour equal to the window colour, the box blends into the background
            // instead of looking like an input field.
            QVERIFY2(box->palette().color(QPalette::Base) == box->palette().color(QPalette::Window), name);
        }
    }

    // Takes one open editor through a refused add, a save, a change to the saved node and a second
    // add, without closing it in between.
    void addThenModify() {
        OrganisationTreeWindow w;
        QStringList shownAfterSave;
        ModalScript script;
        script.add(kEditor, [&](QDialog& d) {
            QVERIFY(!d.findChild<QCheckBox*>(QStringLiteral("选择框_同步更新"))->isVisible());
            // The highest fixture number is 20, so the editor proposes 21.
            QCOMPARE(textOf(d, QStringLiteral("编辑框_机构ID")), QStringLiteral("21"));
            setText(d, QStringLiteral("编辑框_机构名称"), QStringLiteral("三 分 会"));
            click(d, QStringLiteral("按钮_保存"));  // no parent chosen yet
            chooseParent(d, 1);
            click(d, QStringLiteral("按钮_选择"));  // the drop-down is open at the save
            click(d, QStringLiteral("按钮_保存"));
            // Clicking the button again closes the drop-down, and the same save that was just
            // refused now succeeds.
            click(d, QStringLiteral("按钮_选择"));
            click(d, QStringLiteral("按钮_保存"));
            QVERIFY(!d.findChild<QWidget*>(QStringLiteral("按钮_保存"))->isEnabled());
            // Saved, every box is locked.
            for (QLineEdit* box : d.findChildren<QLineEdit*>())
                QVERIFY2(!box->objectName().startsWith(QStringLiteral("编辑框_")) || !box->isEnabled(),
                         qPrintable(box->objectName()));
            QTreeWidget* tree = treeOf(w);
            QTreeWidgetItem* added = itemOf(*tree, 21);
            // Read while the editor is still open, so the tree behind it must already be
            // refreshed. A missing or top-level node gives an empty string and fails the
            // comparison below.
            shownAfterSave << (added && added->parent() ? added->parent()->text(0) : QString());
            // Unlocks the node just saved. The next save must update row 21, not add another, as
            // the final table shows.
            click(d, QStringLiteral("按钮_修改"));
            setText(d, QStringLiteral("编辑框_机构名称"), QStringLiteral("第三分会"));
            click(d, QStringLiteral("按钮_保存"));
            click(d, QStringLiteral("按钮_新增"));
            QCOMPARE(textOf(d, QStringLiteral("编辑框_机构ID")), QStringLiteral("22"));
            chooseParent(d, 0);
            setText(d, QStringLiteral("编辑框_机构名称"), QStringLiteral("机关"));
            click(d, QStringLiteral("按钮_保存"));
        });
        click(w, QStringLiteral("按钮_添加"));
        QVERIFY(!script.unexpected);
        // Exactly two refusals, in the order of the clicks: first no parent, then the open
        // drop-down.
        QCOMPARE(prompts.messages, (QStringList{"请设置上级机构！", "请先关闭树形选择框！"}));
        QCOMPARE(shownAfterSave, QStringList{"总工会"});
        QCOMPARE(organisations(), (kFixture + QStringList{"21 1 第三分会 0>1>21", "22 0 机关 0>22"}));
    }

    // The length of answers is also the number of questions expected: an empty list means the
    // refusal comes before any confirmation is asked.
    void deleteNode_data() {
        QTest::addColumn<int>("node");
        QTest::addColumn<QList<bool>>("answers");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("deleted");
        QTest::newRow("leaf") << 9 << QList<bool>{true} << "" << true;
        QTest::newRow("leaf, cancelled") << 9 << QList<bool>{false} << "" << false;
        QTest::newRow("node with children")
            << 7 << QList<bool>{} << "当前选中项目存在子项目，删除它之前请选删除其子项目！" << false;
    }
    void deleteNode() {
        QFETCH(int, node);
        QFETCH(QList<bool>, answers);
        QFETCH(QString, message);
        QFETCH(bool, deleted);
        OrganisationTreeWindow w;
        treeOf(w)->setCurrentItem(itemOf(*treeOf(w), node));
        QSignalSpy rebuilt(&changeNotifier(), &ChangeNotifier::organisationsChanged);
        prompts.answers = answers;
        click(w, QStringLiteral("按钮_删除"));
        QCOMPARE(prompts.messages, message.isEmpty() ? QStringList() : QStringList{message});
        QCOMPARE(prompts.questions.size(), answers.size());
        QStringList expected = kFixture;
        // The trailing blank keeps the match to the whole number, so removing node 2 would not
        // also take the line of node 20.
        if (deleted) expected.removeIf([&](const QString& r) { return r.startsWith(QString::number(node) + ' '); });
        QCOMPARE(organisations(), expected);
        QCOMPARE(itemOf(*treeOf(w), node) != nullptr, !deleted);
        QCOMPARE(rebuilt.count(), deleted ? 1 : 0);
        // Deleting a node leaves member paths alone: HY3 keeps 总工会一分会班组小组 after node 9 is gone.
        QCOMPARE(memberPaths(), kMemberPaths);
    }

    // The node 删除 removes is the one highlighted and shown: the one just added or changed in the
    // editor, or the one a click, right-click or arrow key made current.
    void deleteTakesTheNodeShown_data() {
        QTest::addColumn<QString>("move");
        QTest::addColumn<int>("removed");
        QTest::newRow("after an addition") << "add" << 21;
        QTest::newRow("after a change") << "modify" << 9;
        // One row per way of moving the current row, each ending on node 5. The other two values,
        // add and modify, are handled by name in the test.
        for (const RowMove how : rowMoves()) QTest::newRow(qPrintable(rowMoveName(how))) << rowMoveName(how) << 5;
    }
    void deleteTakesTheNodeShown() {
        QFETCH(QString, move);
        QFETCH(int, removed);
        OrganisationTreeWindow w;
        // Mouse and key input needs a window that is really shown.
        QVERIFY(showForInput(w));
        QTreeWidget& tree = *treeOf(w);
        QStringList expected = kFixture;
        ModalScript script;
        if (move == QStringLiteral("add")) {
            script.add(kEditor, [&](QDialog& d) {
                chooseParent(d, 1);
                setText(d, QStringLiteral("编辑框_机构名称"), QStringLiteral("三分会"));
                click(d, QStringLiteral("按钮_保存"));
            });
            click(w, QStringLiteral("按钮_添加"));
            expected << QStringLiteral("21 1 三分会 0>1>21");
        } else if (move == QStringLiteral("modify")) {
            // Rows count from 0 over the expanded tree: 总工会, 一分会, 班组, 小组, so row 3 is node 9.
            moveToRow(tree, 3, RowMove::Click);  // 小组
            script.add(kEditor, [&](QDialog& d) {
                setText(d, QStringLiteral("编辑框_机构名称"), QStringLiteral("新小组"));
                click(d, QStringLiteral("按钮_保存"));
            });
            click(w, QStringLiteral("按钮_修改"));
        } else {
            QVERIFY(moveToRowNamed(tree, move, 5, 4));  // from 离退休 to 二分会
        }
        QVERIFY(!script.unexpected);
        // Current and selected can differ in an item view; both must point at the node, as must
        // the context and the detail box checked next.
        QVERIFY(tree.currentItem() && tree.currentItem()->isSelected());
        QCOMPARE(tree.currentItem()->data(0, Qt::UserRole).toInt(), removed);
        QCOMPARE(appContext().selectedOrganisationId, removed);
        QCOMPARE(textOf(w, QStringLiteral("编辑框_机构名称")), tree.currentItem()->text(0));
        // No answer is scripted for the confirmation, so this relies on the prompter's default
        // reply letting the deletion through.
        click(w, QStringLiteral("按钮_删除"));
        // Matching by number works after a rename too: for modify, the expected line still holds
        // the old name but starts with 9.
        expected.removeIf([&](const QString& r) { return r.startsWith(QString::number(removed) + ' '); });
        QCOMPARE(organisations(), expected);
        QCOMPARE(prompts.messages, QStringList());
    }

    void deleteRefusals() {
        // A child added at another workstation after the tree was filled.
        OrganisationTreeWindow w;
        // The window was filled before the insert below, so its tree shows 9 as a leaf. The
        // refusal must therefore come from the table.
        treeOf(w)->setCurrentItem(itemOf(*treeOf(w), 9));
        exec(
            QStringLiteral("INSERT INTO \"组织机构信息表\" (\"本ID\", \"父ID\", \"机构名称\", \"TreeCode\") VALUES "
                           "(30, 9, '新组', '0>1>4>7>9>30')"));
        click(w, QStringLiteral("按钮_删除"));
        // A leaf deleted at another workstation: nothing to delete here.
        treeOf(w)->setCurrentItem(itemOf(*treeOf(w), 5));
        exec(QStringLiteral("DELETE FROM \"组织机构信息表\" WHERE \"本ID\" = 5"));
        // The tree still shows node 5, but the deletion finds no row and is reported as a failure,
        // not as success.
        click(w, QStringLiteral("按钮_删除"));
        exec(QStringLiteral("DELETE FROM \"组织机构信息表\""));
        // Refilling from the empty table leaves no current item, which leads to the third message
        // and to the emptied detail box.
        w.refillTree();
        click(w, QStringLiteral("按钮_删除"));
        QCOMPARE(prompts.messages, (QStringList{"当前选中项目存在子项目，删除它之前请选删除其子项目！",
                                                "信息保存失败！", "请选中要删除的项目"}));
        QCOMPARE(textOf(w, QStringLiteral("编辑框_机构名称")), QString());
    }
};

// Provides main with a GUI application, which the widgets need. The moc include has to follow
// because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(OrganisationTest)
#include "tst_db_organisation.moc"
