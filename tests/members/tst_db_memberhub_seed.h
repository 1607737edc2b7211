/*
 * Fills the member tables with a small fixed data set and gives tests short helpers to drive a hub
 * window and read its grid. HubFixture opens the database and puts its connection, recordset and
 * scripted prompter in place. reseed() then empties and refills the tables, and logInAs() sets the
 * user in the application context. The choose helpers find controls by object name and change
 * their selection, after which listed() and titles() read back what the grid shows.
 */
#pragma once

// A small member register for the hub's tests: an organisation tree, members across
// identities, categories, states and branches, operators with chosen rights.

#include <QComboBox>
#include <QTabBar>
#include <QTreeWidget>
#include <QtTest>

#include "core/ApplicationContext.h"
#include "members/MemberHubWindow.h"
#include "platform/Connection.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/Prompter.h"
#include "support/TestSupport.h"

namespace hubtest {

using namespace lumetra;

// One row of 会员信息表 in UTF-8 literals. Some values are near misses: M007's category 先进工作者代表
// contains 先进工作者 without being it, and M008's name holds a %, which LIKE would read as a wildcard.
struct SeedMember {
    const char* number;
    const char* name;
    const char* organisation;
    const char* identity;  // 当前身份 code
    const char* category;  // 会员类别, "\"-joined
    const char* state;     // 在册状态
    const char* deleted;   // 删除状态
    const char* politics;
    const char* birth;  // 出生日期
};

// Paths: 总工会 > 机关分会 > 办公室, 总工会 > 教育分会; 外单位总工会机关分会 merely contains
// 总工会机关分会 further on.
inline const SeedMember kMembers[] = {
    {"M001", "张三", "总工会机关分会", "S01", "普通会员", "在册", "", "中共党员", "1980-05-01 00:00:00"},
    {"M002", "李四", "总工会机关分会办公室", "S02", "劳动模范\\先进工作者", "在册", "", "群众", "1990-01-01 00:00:00"},
    {"M003", "王五", "总工会教育分会", "S01", "先进工作者", "在册", "", "中共党员", "1975-03-15 00:00:00"},
    {"M004", "赵六", "总工会教育分会", "S08", "普通会员", "亡故", "", "群众", "1950-07-07 00:00:00"},
    {"M005", "钱七", "总工会机关分会", "S09", "普通会员", "转出", "", "群众", "1985-02-02 00:00:00"},
    {"M006", "孙八", "总工会机关分会", "S01", "普通会员", "在册", "已删除", "群众", "1982-02-02 00:00:00"},
    {"M007", "周九", "外单位总工会机关分会", "S01", "先进工作者代表", "在册", "", "群众", "1995-09-09 00:00:00"},
    {"M008", "吴%十", "总工会教育分会", "S03", "普通会员", "在册", "", "群众", "1960-12-31 00:00:00"},
};

inline QStringList numbers(std::initializer_list<const char*> list) {
    QStringList out;
    for (const char* n : list) out << QString::fromUtf8(n);
    return out;
}

// A failed QVERIFY2 marks the test as failed but returns from this helper only, so the caller
// carries on with its next statement.
inline void exec(Connection& c, const QString& sql, const QVariantList& params = {}) {
    const ExecResult r = c.execute(sql, params);
    QVERIFY2(r.ok, qPrintable(r.error + QStringLiteral(" / ") + sql));
}

// Puts back the seed rows (members, organisations, operators, presets, payments).
inline void reseed(Connection& c) {
    // Emptying first makes the call repeatable after a test has changed rows. The last two tables
    // get no rows back below, so they stay empty.
    for (const char* table : {"会员信息表", "组织机构信息表", "用户权限信息表", "会费预交信息表", "收费明细表"})
        exec(c, QStringLiteral("DELETE FROM \"%1\"").arg(QString::fromUtf8(table)));
    // TreeCode is the parent's code plus ">" and the own id: 办公室 has id 4 under 2, hence
    // "0>1>2>4". A member's 所属工会 joins the names along that path with no separator, as in
    // 总工会机关分会办公室.
    const struct {
        int id, parent;
        const char* name;
        const char* code;
    } orgs[] = {
        {1, 0, "总工会", "0>1"}, {2, 1, "机关分会", "0>1>2"}, {3, 1, "教育分会", "0>1>3"}, {4, 2, "办公室", "0>1>2>4"}};
    for (const auto& o : orgs)
        exec(c,
             QStringLiteral(
                 "INSERT INTO \"组织机构信息表\" (\"本ID\", \"父ID\", \"机构名称\", \"TreeCode\") VALUES (?, ?, ?, ?)"),
             {o.id, o.parent, QString::fromUtf8(o.name), QString::fromUtf8(o.code)});
    // The values are bound by position, so their order must follow the column list. Phone,
    // identity number and address are built from the member number (M001 gets 138-M001), which
    // keeps them unique. Each member gets a cause of death and a destination union, whatever the
    // state.
    for (const SeedMember& m : kMembers)
        exec(c,
             QStringLiteral(
                 "INSERT INTO \"会员信息表\" (\"会员编号\", \"姓名\", \"所属工会\", \"当前身份\", \"会员类别\", "
                 "\"在册状态\", "
                 "\"删除状态\", \"政治面貌\", \"出生日期\", \"管理人\", \"联系电话\", \"身份证号\", \"现居住地\", "
                 "\"亡故原因\", \"去向工会\") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
             {QString::fromUtf8(m.number), QString::fromUtf8(m.name), QString::fromUtf8(m.organisation),
              QString::fromUtf8(m.identity), QString::fromUtf8(m.category), QString::fromUtf8(m.state),
              QString::fromUtf8(m.deleted), QString::fromUtf8(m.politics),
              c.bindable(QDateTime::fromString(QString::fromLatin1(m.birth), QStringLiteral("yyyy-MM-dd HH:mm:ss"))),
              QStringLiteral("admin"), QStringLiteral("138-") + QString::fromUtf8(m.number),
              QStringLiteral("ID-") + QString::fromUtf8(m.number), QStringLiteral("住址") + QString::fromUtf8(m.number),
              QStringLiteral("病故"), QStringLiteral("外市总工会")});
    // Several rights in one field are separated by CR LF, as YH005 shows with two.
    const struct {
        const char* number;
        const char* name;
        const char* department;
        const char* rights;
    } operators[] = {
        {"YH001", "全局", "", "全局管理"},
        {"YH002", "分会", "总工会机关分会", "会员信息管理"},
        {"YH003", "亡故员", "总工会", "亡故管理"},
        {"YH004", "转出员", "总工会", "转出登记"},
        {"YH005", "删除员", "总工会", "删除会员\r\n奖惩管理"},
    };
    for (const auto& o : operators)
        exec(c,
             QStringLiteral("INSERT INTO \"用户权限信息表\" (\"用户编号\", \"用户名称\", \"所属部门\", \"操作权限\") "
                            "VALUES (?, ?, ?, ?)"),
             {QString::fromUtf8(o.number), QString::fromUtf8(o.name), QString::fromUtf8(o.department),
              QString::fromUtf8(o.rights)});
}

// The database with the shared connection and recordset in the context, and a scripted prompter.
struct HubFixture {
    // The application context receives plain pointers to this connection and to the recordset
    // below, so the fixture must outlive whatever uses them.
    lumetra::test::DatabaseFixture db;
    ScriptedPrompter prompts;
    Prompter* previous = nullptr;
    Recordset shared;

    // When the database fails to open, the context and the prompter are left untouched, and
    // previous stays null.
    bool setUp(QString* error) {
        if (!db.setUp(error)) return false;
        appContext().sharedConnection = db.connection.get();
        appContext().sharedRecordset = &shared;
        previous = setPrompter(&prompts);
        return true;
    }
    // Runs before the members are destroyed, so the scripted prompter is replaced while it still
    // exists.
    ~HubFixture() {
        if (previous) setPrompter(previous);
    }
};

// Leaving out the department clears the one set by an earlier login.
inline void logInAs(const QString& name, const QString& department = {}) {
    appContext().currentUserName = name;
    appContext().currentDepartment = department;
}

// The 会员编号 column of the hub's grid, top row first.
inline QStringList listed(const MemberHubWindow& hub) {
    // Row 0 holds the column titles, so members start at row 1.
    QStringList out;
    const DataGrid& g = hub.memberGrid();
    for (int r = 1; r < g.rowCount(); ++r) out << g.text(r, 2);
    return out;
}

inline QStringList titles(const MemberHubWindow& hub) {
    QStringList out;
    const DataGrid& g = hub.memberGrid();
    for (int c = 0; c < g.colCount(); ++c) out << g.text(0, c);
    return out;
}

// Searches all descendants by type and object name. A miss gives a warning and null, which callers
// have to check.
template <typename T>
T* child(QWidget& w, const QString& name) {
    T* c = w.findChild<T*>(name);
    if (!c) qWarning("no control %s", qPrintable(name));
    return c;
}

// findText() gives -1 for an item that is not there. Choosing the item that is already current
// emits no change signal.
inline void choose(QWidget& w, const QString& comboName, const QString& item) {
    auto* c = child<QComboBox>(w, comboName);
    QVERIFY(c);
    const int i = c->findText(item);
    QVERIFY2(i >= 0, qPrintable(item));
    c->setCurrentIndex(i);
}

inline void chooseTab(QWidget& w, int index) {
    auto* tabs = child<QTabBar>(w, QStringLiteral("高级选择夹_会员信息管理"));
    QVERIFY(tabs && index < tabs->count());
    tabs->setCurrentIndex(index);
}

// Makes the tree item of that text current (the operator's click).
inline void chooseOrganisation(QWidget& w, const QString& text) {
    // Without MatchRecursive only top-level items would be searched. If several items share the
    // text, the first one found is taken.
    auto* tree = child<QTreeWidget>(w, QStringLiteral("树型框1"));
    QVERIFY(tree);
    const auto items = tree->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
    QVERIFY2(!items.isEmpty(), qPrintable(text));
    tree->setCurrentItem(items.first());
}

// A grid row's centre for mouse clicks; grid row r is model row r - 1.
inline QPoint cellCentre(const DataGrid& g, int row, int col) {
    // The point is in viewport coordinates, so clicks must go to the grid's viewport. Row must be
    // at least 1, because title row 0 would become model row -1.
    return g.visualRect(g.model()->index(row - 1, col)).center();
}

}  // namespace hubtest
