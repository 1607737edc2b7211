/*
 * Runs the member window against a seeded database and checks what its list shows after each use
 * of its controls. A typical test logs an operator in, builds a window, sets combos, boxes, tree
 * or tab through the helpers, and compares the listed member numbers, the count label and the
 * state left in appContext(). That context, the database and the settings file are shared by all
 * tests, so init() resets the login, prompts and organisation filter, while tests that change rows
 * or settings put them back themselves. The clock is pinned to 1 June 2026 to keep ages and
 * today's date constant.
 */
#include <QCalendarWidget>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidgetItemIterator>

#include "core/ChangeNotifier.h"
#include "platform/Clock.h"
#include "platform/DateText.h"
#include "platform/IniFile.h"
#include "platform/ProgramFolder.h"
#include "reference/OrganisationStore.h"
#include "support/ModalScript.h"
#include "tst_db_memberhub_seed.h"

using namespace lumetra;
using namespace lumetra::test;
using namespace hubtest;

// The hub's member list through its controls: tree, tabs in both modes, states, scope,
// searches, sort, count label and the column list per tab.
class MemberHubListTest : public QObject {
    Q_OBJECT
    HubOpenerTable hubOpeners = makeHubOpenerTable();
    HubFixture fixture;
    ScriptedPrompter& prompts = fixture.prompts;
    // A reference to the fixture's pointer, not a second owner. The fixture keeps the connection,
    // and droppedConnectionIsReopened() needs it to hand the shared connection back.
    std::unique_ptr<Connection>& connection = fixture.db.connection;

private slots:
    void initTestCase() {
        QString error;
        QVERIFY2(fixture.setUp(&error), qPrintable(error));
        // Ages, the calendar's first day and the rebuilt list queries depend on today, so the
        // expected values hold only with this date. cleanupTestCase() releases the clock again.
        Clock::set(QDateTime(QDate(2026, 6, 1), QTime(9, 0)));
        reseed(*connection);
    }
    void cleanupTestCase() { Clock::set({}); }
    void init() {
        // Assigning through the reference replaces the state of the fixture's own prompter, so
        // messages of an earlier data row cannot satisfy or break the next one.
        prompts = ScriptedPrompter();
        logInAs(QStringLiteral("admin"));
        // The context outlives each window, so a tree choice of the previous test would otherwise
        // still be stored there when the next window opens.
        appContext().organisationFilter.clear();
    }

    // The rows combine the four list filters. M006 is expected in none of them, not even under 全部,
    // because it is the deleted member; M004 is the deceased one and M005 the transferred one.
    void filters_data() {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("organisation");
        QTest::addColumn<QString>("state");
        QTest::addColumn<int>("tab");
        QTest::addColumn<QStringList>("expected");
        const QString identity = QStringLiteral("当前身份");
        const QString category = QStringLiteral("会员类别");
        const QString all = QStringLiteral("所有机构");
        QTest::newRow("opening list: registered, every branch, deleted left out")
            << identity << all << "在册" << 0 << numbers({"M001", "M002", "M003", "M007", "M008"});
        QTest::newRow("every state") << identity << all << "全部" << 0
                                     << numbers({"M001", "M002", "M003", "M004", "M005", "M007", "M008"});
        QTest::newRow("deceased state") << identity << all << "亡故" << 0 << numbers({"M004"});
        QTest::newRow("transferred state") << identity << all << "转出" << 0 << numbers({"M005"});
        QTest::newRow("identity tab 1 (在职会员)")
            << identity << all << "在册" << 1 << numbers({"M001", "M003", "M007"});
        QTest::newRow("identity tab 3 (离退休会员)") << identity << all << "在册" << 3 << numbers({"M008"});
        QTest::newRow("identity tab 8 holds the deceased") << identity << all << "全部" << 8 << numbers({"M004"});
        QTest::newRow("identity tab 9 holds the transferred") << identity << all << "全部" << 9 << numbers({"M005"});
        QTest::newRow("category tab 1 (普通会员)")
            << category << all << "全部" << 1 << numbers({"M001", "M004", "M005", "M008"});
        // M002 appears under both tab 2 and tab 3, so its 会员类别 holds several joined names. Each
        // tab has to match one whole name inside that list.
        QTest::newRow("category tab 3: whole names of the list, not a part of one")
            << category << all << "在册" << 3 << numbers({"M002", "M003"});
        QTest::newRow("category tab 2 inside a joined list") << category << all << "在册" << 2 << numbers({"M002"});
        // M007 is found here although a branch operator of 总工会机关分会 does not see it in
        // dataScope_data(): the tree filter matches the path at any position, the operator's scope
        // only from its start.
        QTest::newRow("organisation path anywhere in 所属工会") << identity << "机关分会"
                                                                << "在册" << 0 << numbers({"M001", "M002", "M007"});
        QTest::newRow("deeper node") << identity << "办公室"
                                     << "在册" << 0 << numbers({"M002"});
        QTest::newRow("organisation with tab") << identity << "教育分会"
                                               << "全部" << 1 << numbers({"M003"});
    }
    void filters() {
        QFETCH(QString, mode);
        QFETCH(QString, organisation);
        QFETCH(QString, state);
        QFETCH(int, tab);
        QFETCH(QStringList, expected);
        MemberHubWindow hub(hubOpeners);
        // The mode has to be set first and the tab last, because switching the mode goes back to
        // tab 0 and would undo an earlier tab choice.
        choose(hub, QStringLiteral("组合框_分类方式"), mode);
        choose(hub, QStringLiteral("组合框_在册状态"), state);
        chooseOrganisation(hub, organisation);
        chooseTab(hub, tab);
        QCOMPARE(listed(hub), expected);
        QCOMPARE(appContext().hubTabIndex, tab);
        // The label must agree with the rows really listed, so five expected members need
        // 当前显示数据量：5条.
        QCOMPARE(child<QLabel>(hub, QStringLiteral("透明标签_汇总显示"))->text(),
                 QStringLiteral("当前显示数据量：%1条").arg(expected.size()));
    }

    void categoryTabsFollowTheMode_data() {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QStringList>("captions");
        QTest::newRow("identities") << "当前身份"
                                    << QStringList{"所有",         "在职会员",     "在职非会员", "离退休会员",
                                                   "离退休非会员", "劳务派遣会员", "农民工会员", "其他会员",
                                                   "亡故会员",     "转出会员"};
        QTest::newRow("categories") << "会员类别"
                                    << QStringList{"所有",   "普通会员", "劳动模范", "先进工作者", "困难职工",
                                                   "女职工", "青年职工", "退休职工", "亡故会员",   "转出会员"};
    }
    void categoryTabsFollowTheMode() {
        QFETCH(QString, mode);
        QFETCH(QStringList, captions);
        MemberHubWindow hub(hubOpeners);
        // Starting from tab 4 makes the return to tab 0 visible. Going through 会员类别 first means
        // that the identities row tests a switch back and not just the captions the window opened
        // with.
        chooseTab(hub, 4);
        choose(hub, QStringLiteral("组合框_分类方式"), QStringLiteral("会员类别"));
        choose(hub, QStringLiteral("组合框_分类方式"), mode);
        auto* tabs = child<QTabBar>(hub, QStringLiteral("高级选择夹_会员信息管理"));
        QStringList shown;
        for (int i = 0; i < tabs->count(); ++i) shown << tabs->tabText(i);
        QCOMPARE(shown, captions);
        // Switching the mode lists tab 0.
        QCOMPARE(tabs->currentIndex(), 0);
        QCOMPARE(appContext().hubTabIndex, 0);
        QCOMPARE(listed(hub), numbers({"M001", "M002", "M003", "M007", "M008"}));
    }

    void dataScope_data() {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("department");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<bool>("managerColumn");
        // M009 is not part of the seed; dataScope() inserts it for every row, which is why it
        // turns up here and not in filters_data().
        const QStringList everyone = numbers({"M001", "M002", "M003", "M007", "M008", "M009"});
        QTest::newRow("admin") << "admin"
                               << "" << everyone << true;
        QTest::newRow("全局管理 holder ignores the department") << "全局"
                                                                << "总工会教育分会" << everyone << true;
        // 总工会机关分会二 begins with the text 总工会机关分会, so a bare prefix comparison would wrongly add
        // M009. Only M001 and M002 may remain.
        QTest::newRow("branch operator: own node and below, not a sibling or a path containing it")
            << "分会"
            << "总工会机关分会" << numbers({"M001", "M002"}) << false;
        QTest::newRow("operator of the sibling") << "分会"
                                                 << "总工会机关分会二" << numbers({"M009"}) << false;
        QTest::newRow("empty department sees nobody") << "分会"
                                                      << "" << QStringList() << false;
        // 总工会机关 is the beginning of a real path but not a node itself. Matching the start of the
        // text alone would list the branch's members; the expected result is an empty list.
        QTest::newRow("department naming no node sees nobody") << "分会"
                                                               << "总工会机关" << QStringList() << false;
        // As a LIKE pattern 总工会% would cover every path under the root, so the empty result shows
        // that the percent sign is taken as a plain character.
        QTest::newRow("branch operator with a LIKE character in the department") << "分会"
                                                                                 << "总工会%" << QStringList() << false;
    }
    void dataScope() {
        QFETCH(QString, user);
        QFETCH(QString, department);
        QFETCH(QStringList, expected);
        QFETCH(bool, managerColumn);
        // A sibling node whose path begins with the branch's path.
        exec(*connection,
             QStringLiteral(
                 "INSERT INTO \"组织机构信息表\" (\"本ID\", \"父ID\", \"机构名称\", \"TreeCode\") VALUES (?, ?, ?, ?)"),
             {5, 1, QStringLiteral("机关分会二"), QStringLiteral("0>1>5")});
        exec(*connection,
             QStringLiteral("INSERT INTO \"会员信息表\" (\"会员编号\", \"姓名\", \"所属工会\", \"在册状态\", "
                            "\"管理人\") VALUES (?, ?, ?, ?, ?)"),
             {QStringLiteral("M009"), QStringLiteral("郑一"), QStringLiteral("总工会机关分会二"),
              QStringLiteral("在册"), QStringLiteral("admin")});
        // The scope follows the department stored for the operator.
        exec(*connection, QStringLiteral("UPDATE \"用户权限信息表\" SET \"所属部门\" = ? WHERE \"用户名称\" = ?"),
             {department, user});
        logInAs(user, department);
        MemberHubWindow hub(hubOpeners);
        // The setting names 管理人: still shown only to those who see every member.
        const QString ini = ProgramFolder::file(QStringLiteral("ini/sysdata.ini"));
        QVERIFY(IniFile::write(ini, QStringLiteral("表单项目"), QStringLiteral("在职会员"),
                               QStringLiteral("会员编号,管理人,姓名")));
        // Everything needed is collected before the setting and the data are restored, and the
        // comparisons follow after that. A failing comparison returns at once and would otherwise
        // leave M009 and the column setting to the rows that come next.
        const QStringList tab0 = listed(hub);
        const QStringList t = titles(hub);
        chooseTab(hub, 1);
        const QStringList tab1 = titles(hub);
        QVERIFY(IniFile::write(ini, QStringLiteral("表单项目"), QStringLiteral("在职会员"), QString()));
        reseed(*connection);
        QCOMPARE(tab0, expected);
        // 选择 and 序号 are the grid's own columns in front of the configured ones, so the first
        // member field is at column 2.
        QCOMPARE(t.mid(0, 3), (QStringList{"选择", "序号", "会员编号"}));
        QCOMPARE(t.last() == QStringLiteral("管理人"), managerColumn);
        QCOMPARE(t.contains(QStringLiteral("管理人")), managerColumn);
        // Tab 1 is 在职会员, the tab whose setting asks for 管理人 by name. The operator's scope still
        // decides, so a branch operator gets no such column.
        QCOMPARE(tab1.contains(QStringLiteral("管理人")), managerColumn);
    }

    void columnsPerTab_data() {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QStringList>("fields");
        // Fourteen names in display order; columnsPerTab() compares them with columns 2 to 15 of
        // tab 0.
        const QStringList defaults{"会员编号", "姓名",     "性别",     "民族",     "籍贯",
                                   "政治面貌", "健康状况", "最后学历", "教育类别", "参加工作时间",
                                   "工会职务", "行政职务", "党内职务", "所属工会"};
        QTest::newRow("no key: the default fourteen") << QString() << defaults;
        QTest::newRow("chosen columns with 年龄")
            << "会员编号,姓名,年龄,出生日期" << QStringList{"会员编号", "姓名", "年龄", "出生日期"};
        // Names that are not accepted are left out one by one and the rest keep their order, so
        // four entries shrink to 会员编号 and 姓名 without falling back to the default list.
        QTest::newRow("unknown and unsafe names dropped")
            << "会员编号,家庭住址,姓名,\"x\"--" << QStringList{"会员编号", "姓名"};
    }
    void columnsPerTab() {
        QFETCH(QString, value);
        QFETCH(QStringList, fields);
        const QString ini = ProgramFolder::file(QStringLiteral("ini/sysdata.ini"));
        QVERIFY(IniFile::write(ini, QStringLiteral("表单项目"), QStringLiteral("在职会员"), value));
        MemberHubWindow hub(hubOpeners);
        chooseTab(hub, 1);
        QStringList expectedTitles{"选择", "序号"};
        // Admin is logged in by init() and sees every member, so 管理人 follows the configured fields
        // even though the setting does not mention it.
        expectedTitles << fields << QStringLiteral("管理人");
        QCOMPARE(titles(hub), expectedTitles);
        // The stored column list contains just the accepted fields joined by commas, without 选择,
        // 序号 and the appended 管理人.
        QCOMPARE(appContext().hubColumnList, fields.join(QLatin1Char(',')));
        // Row 0 holds the titles, so row 1 is the first member. Of the four chosen fields 年龄 has
        // index 2 and is read at column 2 + 2 = 4; 出生日期 follows at column 5.
        if (fields.contains(QStringLiteral("年龄"))) {
            // 1980-05-01 to 2026: years by the calendar.
            QCOMPARE(hub.memberGrid().text(1, 2 + fields.indexOf(QStringLiteral("年龄"))), QStringLiteral("46"));
            QCOMPARE(hub.memberGrid().text(1, 2 + fields.indexOf(QStringLiteral("出生日期"))),
                     QStringLiteral("1980年5月1日"));
        }
        // Tab 0 has no key of its own and keeps the default.
        chooseTab(hub, 0);
        QCOMPARE(titles(hub).mid(2, 14),
                 (QStringList{"会员编号", "姓名", "性别", "民族", "籍贯", "政治面貌", "健康状况", "最后学历",
                              "教育类别", "参加工作时间", "工会职务", "行政职务", "党内职务", "所属工会"}));
        // Empties the setting again, since the file is shared and the next tests expect the
        // default columns in tab 1.
        QVERIFY(IniFile::write(ini, QStringLiteral("表单项目"), QStringLiteral("在职会员"), QString()));
    }

    void keywordSearches_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QStringList>("fields");
        QTest::addColumn<QStringList>("syntax");
        QTest::addColumn<QStringList>("keywords");
        QTest::addColumn<QStringList>("expected");
        const QString one = QStringLiteral("按钮_查询");
        // Three entries serve rows of any size: keywordSearches() walks over the fields, so a row
        // with one field uses just the first of them.
        const QStringList contains{"包含", "包含", "包含"};
        QTest::newRow("contains") << one << QStringList{"姓名"} << contains << QStringList{"张"} << numbers({"M001"});
        QTest::newRow("equals needs the whole value")
            << one << QStringList{"姓名"} << QStringList{"等于"} << QStringList{"张"} << QStringList();
        // M008 is named 吴%十, as the equals row below shows. Were the percent sign a wildcard, this
        // search would return the whole list.
        QTest::newRow("percent matches only itself")
            << one << QStringList{"姓名"} << contains << QStringList{"%"} << numbers({"M008"});
        // An unescaped underscore in LIKE stands for any single character and would match every
        // name that is not empty.
        QTest::newRow("underscore matches only itself")
            << one << QStringList{"姓名"} << contains << QStringList{"_"} << QStringList();
        QTest::newRow("equals with a percent, as typed")
            << one << QStringList{"姓名"} << QStringList{"等于"} << QStringList{"吴%十"} << numbers({"M008"});
        // Pasted into the statement, this text would close the literal and add a condition that is
        // always true. As a bound value it is only a name nobody has.
        QTest::newRow("quote in the keyword")
            << one << QStringList{"姓名"} << contains << QStringList{"张' OR '1'='1"} << QStringList();
        QTest::newRow("two conditions") << "按钮_双组合查询" << QStringList{"政治面貌", "所属工会"} << contains
                                        << QStringList{"党员", "教育"} << numbers({"M003"});
        // An empty keyword with 包含 still adds its condition, which holds for any 姓名 that is not
        // NULL. The result is decided by 党员 alone: M001 and M003.
        QTest::newRow("two conditions, second empty: column not NULL")
            << "按钮_双组合查询" << QStringList{"政治面貌", "姓名"} << contains << QStringList{"党员", ""}
            << numbers({"M001", "M003"});
        QTest::newRow("three conditions")
            << "按钮_三组合查询" << QStringList{"姓名", "政治面貌", "所属工会"} << QStringList{"包含", "等于", "包含"}
            << QStringList{"李", "群众", "机关"} << numbers({"M002"});
    }
    void keywordSearches() {
        QFETCH(QString, button);
        QFETCH(QStringList, fields);
        QFETCH(QStringList, syntax);
        QFETCH(QStringList, keywords);
        QFETCH(QStringList, expected);
        MemberHubWindow hub(hubOpeners);
        click(hub, QStringLiteral("按钮_多关键词组合查询开关"));
        // The first field and keyword controls carry no number while the syntax combos count from
        // 1. For i = 1 the loop addresses 组合框_查询字段2, 组合框_查询语法方式2 and 编辑框_关键词2.
        const QString suffix[3] = {QString(), QStringLiteral("2"), QStringLiteral("3")};
        for (int i = 0; i < fields.size(); ++i) {
            choose(hub, QStringLiteral("组合框_查询字段") + suffix[i], fields[i]);
            choose(hub, QStringLiteral("组合框_查询语法方式%1").arg(i + 1), syntax[i]);
            setText(hub, QStringLiteral("编辑框_关键词") + suffix[i], keywords[i]);
        }
        click(hub, button);
        QCOMPARE(prompts.messages, QStringList());
        QCOMPARE(listed(hub), expected);
        // Mode 1 means that a search is in force; 按钮_刷新 sets it back to 0.
        QCOMPARE(hub.queryMode(), 1);
    }

    void searchKeptOnTabChangeAndDroppedByRefresh() {
        MemberHubWindow hub(hubOpeners);
        setText(hub, QStringLiteral("编辑框_关键词"), QStringLiteral("王"));
        click(hub, QStringLiteral("按钮_查询"));
        QCOMPARE(listed(hub), numbers({"M003"}));
        setText(hub, QStringLiteral("编辑框_关键词"), QStringLiteral("张"));  // typed, not searched
        // The tab change loads the list again, but with the keyword of the last search. M003
        // stays, whereas reading the box anew would give M001 for 张.
        chooseTab(hub, 1);
        QCOMPARE(listed(hub), numbers({"M003"}));
        // Choosing the root node and every state also reloads the list, and the search for 王 still
        // narrows it to M003.
        chooseOrganisation(hub, QStringLiteral("总工会"));
        choose(hub, QStringLiteral("组合框_在册状态"), QStringLiteral("全部"));
        QCOMPARE(listed(hub), numbers({"M003"}));
        click(hub, QStringLiteral("按钮_刷新"));
        QCOMPARE(hub.queryMode(), 0);
        // Refresh drops the search, not the filters: tab 1 is still selected and gives M001, M003
        // and M007. The 张 left in the box is not applied either.
        QCOMPARE(listed(hub), numbers({"M001", "M003", "M007"}));
    }

    void searchRefusals_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QStringList>("fields");
        QTest::addColumn<QStringList>("keywords");
        QTest::addColumn<bool>("withPeriod");
        QTest::addColumn<QString>("message");
        const QStringList distinct{"姓名", "政治面貌", "所属工会"};
        QTest::newRow("keyword missing") << "按钮_查询" << distinct << QStringList{"", "", ""} << false
                                         << "请输入要查询的关键词！";
        QTest::newRow("two: same fields")
            << "按钮_双组合查询" << QStringList{"姓名", "姓名", "所属工会"} << QStringList{"张", "张", ""} << false
            << "第一条件和条二条件查询字段不能相同！";
        QTest::newRow("two: first keyword missing")
            << "按钮_双组合查询" << distinct << QStringList{"", "群众", ""} << false << "第一条件关键词必须填写！";
        // The three keywords are filled in so that the equal fields are the only thing to complain
        // about. The rows for the pairs 2 and 3, and 1 and 3, are built the same way.
        QTest::newRow("three: 1 and 2 same")
            << "按钮_三组合查询" << QStringList{"姓名", "姓名", "所属工会"} << QStringList{"a", "b", "c"} << false
            << "第一条件和第二条件查询字段不能相同！";
        QTest::newRow("three: 2 and 3 same")
            << "按钮_三组合查询" << QStringList{"姓名", "所属工会", "所属工会"} << QStringList{"a", "b", "c"} << false
            << "第二条件和第三条件查询字段不能相同！";
        QTest::newRow("three: 1 and 3 same")
            << "按钮_三组合查询" << QStringList{"姓名", "政治面貌", "姓名"} << QStringList{"a", "b", "c"} << false
            << "第一条件和第三条件查询字段不能相同！";
        QTest::newRow("three: second keyword missing") << "按钮_三组合查询" << distinct << QStringList{"a", "", "c"}
                                                       << false << "第一  和 第二 条件关键词必须填写！";
        QTest::newRow("period missing") << "按钮_时段查询" << distinct << QStringList{"", "", ""} << false
                                        << "请选择好起始日期、截止日期！";
        // The period is set in this row, so only the empty keyword can cause the refusal; the next
        // row turns this round with a keyword and no period.
        QTest::newRow("period and keyword: keyword first")
            << "按钮_时段和关键词组合查询" << distinct << QStringList{"", "", ""} << true << "请输入要查询的关键词！";
        QTest::newRow("period and keyword: period missing")
            << "按钮_时段和关键词组合查询" << distinct << QStringList{"张", "", ""} << false
            << "请选择好起始日期、截止日期！";
    }
    void searchRefusals() {
        QFETCH(QString, button);
        QFETCH(QStringList, fields);
        QFETCH(QStringList, keywords);
        QFETCH(bool, withPeriod);
        QFETCH(QString, message);
        MemberHubWindow hub(hubOpeners);
        // A successful search comes first so that there is something to lose: a refusal must leave
        // mode 1 and the listed members as they were, although the boxes have been refilled in the
        // meantime.
        setText(hub, QStringLiteral("编辑框_关键词"), QStringLiteral("王"));
        click(hub, QStringLiteral("按钮_查询"));
        const QStringList before = listed(hub);
        const QString suffix[3] = {QString(), QStringLiteral("2"), QStringLiteral("3")};
        for (int i = 0; i < 3; ++i) {
            choose(hub, QStringLiteral("组合框_查询字段") + suffix[i], fields[i]);
            setText(hub, QStringLiteral("编辑框_关键词") + suffix[i], keywords[i]);
        }
        // The dates themselves do not matter. They only fill both boxes, because a new window
        // starts with an empty period.
        if (withPeriod) {
            child<QDateEdit>(hub, QStringLiteral("日期框_起始日期"))->setDate(QDate(1970, 1, 1));
            child<QDateEdit>(hub, QStringLiteral("日期框_终止日期"))->setDate(QDate(1999, 1, 1));
        }
        click(hub, button);
        QCOMPARE(prompts.messages, QStringList{message});
        QCOMPARE(hub.queryMode(), 1);
        QCOMPARE(listed(hub), before);
    }

    void periodSearch_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("keyword");
        QTest::addColumn<QDate>("start");
        QTest::addColumn<QDate>("end");
        QTest::addColumn<QStringList>("expected");
        // By the birth order in sortOrder_data(), M003 is the oldest and M002 the youngest of the
        // three, so they are the members the two boundary days concern.
        QTest::newRow("both ends of the days included")
            << "按钮_时段查询"
            << "" << QDate(1975, 3, 15) << QDate(1990, 1, 1) << numbers({"M001", "M002", "M003"});
        // Start and end are the same day, M001's date of birth. Comparing with an exclusive end
        // would find nobody.
        QTest::newRow("one day") << "按钮_时段查询"
                                 << "" << QDate(1980, 5, 1) << QDate(1980, 5, 1) << numbers({"M001"});
        QTest::newRow("period and keyword") << "按钮_时段和关键词组合查询"
                                            << "李" << QDate(1970, 1, 1) << QDate(2000, 1, 1) << numbers({"M002"});
    }
    void periodSearch() {
        QFETCH(QString, button);
        QFETCH(QString, keyword);
        QFETCH(QDate, start);
        QFETCH(QDate, end);
        QFETCH(QStringList, expected);
        MemberHubWindow hub(hubOpeners);
        child<QDateEdit>(hub, QStringLiteral("日期框_起始日期"))->setDate(start);
        child<QDateEdit>(hub, QStringLiteral("日期框_终止日期"))->setDate(end);
        // Setting the date editor also fills the text box next to it, in the long form without
        // leading zeros: 1975年3月15日.
        QCOMPARE(textOf(hub, QStringLiteral("编辑框_起始日期")),
                 QStringLiteral("%1年%2月%3日").arg(start.year()).arg(start.month()).arg(start.day()));
        setText(hub, QStringLiteral("编辑框_关键词"), keyword);
        click(hub, button);
        QCOMPARE(prompts.messages, QStringList());
        QCOMPARE(listed(hub), expected);
        // The boxes are read at every load.
        child<QDateEdit>(hub, QStringLiteral("日期框_起始日期"))->setDate(QDate(2020, 1, 1));
        chooseTab(hub, 1);
        QCOMPARE(listed(hub), QStringList());
    }

    // The period boxes take typed dates, as the editors' do; an unreadable one is refused
    // naming its box, and nothing is listed anew.
    void periodBoxesTakeTypedDates() {
        MemberHubWindow hub(hubOpeners);
        // Two spellings are used on purpose, dashes here and the long Chinese form for the end.
        // Both must be understood and give the same three members as the first row of
        // periodSearch_data().
        typeInto(child<QLineEdit>(hub, QStringLiteral("编辑框_起始日期")), QStringLiteral("1975-3-15"));
        typeInto(child<QLineEdit>(hub, QStringLiteral("编辑框_终止日期")), QStringLiteral("1990年1月1日"));
        click(hub, QStringLiteral("按钮_时段查询"));
        QCOMPARE(prompts.messages, QStringList());
        QCOMPARE(listed(hub), numbers({"M001", "M002", "M003"}));
        // There is no month 13, so the text cannot be read as a date. The earlier result has to
        // stay on screen while the message names 终止日期.
        setText(hub, QStringLiteral("编辑框_终止日期"), QStringLiteral("1990年13月1日"));
        click(hub, QStringLiteral("按钮_时段查询"));
        QCOMPARE(prompts.messages, QStringList{invalidDateMessage(QStringLiteral("终止日期"))});
        QCOMPARE(listed(hub), numbers({"M001", "M002", "M003"}));
    }

    void sortOrder_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("order");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("number descending") << "会员编号"
                                           << "倒序" << numbers({"M008", "M007", "M003", "M002", "M001"});
        QTest::newRow("birth ascending") << "出生日期"
                                         << "正序" << numbers({"M008", "M003", "M001", "M002", "M007"});
        QTest::newRow("birth descending") << "出生日期"
                                          << "倒序" << numbers({"M007", "M002", "M001", "M003", "M008"});
    }
    void sortOrder() {
        QFETCH(QString, field);
        QFETCH(QString, order);
        QFETCH(QStringList, expected);
        MemberHubWindow hub(hubOpeners);
        // The direction is chosen before the field, and the final list must reflect both,
        // whichever of the two was changed last.
        choose(hub, QStringLiteral("组合框_排序方式"), order);
        choose(hub, QStringLiteral("组合框_排序字段"), field);
        QCOMPARE(listed(hub), expected);
        QCOMPARE(hub.sortDirection(), order == QStringLiteral("正序") ? QStringLiteral("ASC") : QStringLiteral("DESC"));
        // A tab change keeps the order.
        chooseTab(hub, 1);
        // Tab 1 holds M001, M003 and M007. Filtering the expected list keeps its order, so birth
        // ascending becomes M003, M001, M007.
        QCOMPARE(listed(hub), QStringList(expected).filter(QRegularExpression(QStringLiteral("M00[137]"))));
    }

    void listQueryIsHandedOver() {
        MemberHubWindow hub(hubOpeners);
        // The quote and the dashes would end the literal and comment out the rest if the keyword
        // became part of the statement. It has to appear only among the parameters, wrapped in
        // percent signs for 包含.
        setText(hub, QStringLiteral("编辑框_关键词"), QStringLiteral("张' --"));
        click(hub, QStringLiteral("按钮_查询"));
        const BoundQuery q = buildMemberListQuery(appContext().hubListQuery, connection->dialect(), Clock::today());
        QVERIFY(!q.sql.contains(QStringLiteral("张")));
        QVERIFY(q.params.contains(QVariant(QStringLiteral("%张' --%"))));
        // Running the rebuilt query proves that the filter left in the context is complete enough
        // to use without the window.
        Recordset rs;
        QVERIFY(connection->query(rs, q.sql, q.params));
        QCOMPARE(rs.recordCount(), 0);
    }

    // A print or export takes the filter of the last load and asks for columns of its own.
    void lastLoadFilterRebuildsWithOtherColumns() {
        logInAs(QStringLiteral("分会"), QStringLiteral("总工会机关分会"));
        MemberHubWindow hub(hubOpeners);
        choose(hub, QStringLiteral("组合框_在册状态"), QStringLiteral("全部"));
        choose(hub, QStringLiteral("组合框_排序方式"), QStringLiteral("倒序"));
        QCOMPARE(listed(hub), numbers({"M005", "M002", "M001"}));
        MemberListFilter f = appContext().hubListQuery;
        // Only the columns are replaced; scope, state and order stay those of the last load. 管理人
        // is asked for but missing from the result, because this operator sees only his branch.
        f.columns = QStringList{QStringLiteral("会员编号"), QStringLiteral("联系电话"), QStringLiteral("管理人")};
        const BoundQuery q = buildMemberListQuery(f, connection->dialect(), Clock::today());
        Recordset rs;
        QVERIFY2(connection->query(rs, q.sql, q.params), qPrintable(connection->lastError()));
        QCOMPARE(rs.fieldNames(), (QStringList{"会员编号", "联系电话"}));
        QStringList phones;
        for (rs.moveFirst(); !rs.eof(); rs.moveNext()) phones << rs.text(QStringLiteral("联系电话"));
        // The seed's phone numbers contain the member number, so their sequence also shows that
        // the descending order was kept.
        QCOMPARE(phones, (QStringList{"138-M005", "138-M002", "138-M001"}));
    }

    void tickAllAndClearAll() {
        MemberHubWindow hub(hubOpeners);
        const QStringList everyone = numbers({"M001", "M002", "M003", "M007", "M008"});
        QCOMPARE(listed(hub), everyone);
        click(hub, QStringLiteral("按钮_执行全选"));
        // Ticked members are returned in grid order, so after ticking everything the collected
        // numbers equal the list itself.
        QCOMPARE(CollectCheckedMembers(hub.memberGrid()), everyone);
        click(hub, QStringLiteral("按钮_清除全选"));
        QCOMPARE(CollectCheckedMembers(hub.memberGrid()), QStringList());
    }

    // The calendar's day that is already shown (today at first) can be chosen.
    void periodBoxesTakeToday() {
        MemberHubWindow hub(hubOpeners);
        auto* start = child<QDateEdit>(hub, QStringLiteral("日期框_起始日期"));
        QCOMPARE(start->date(), Clock::today());
        // Setting a date editor to the date it already has emits no dateChanged, so the choice
        // must be taken from the calendar's click. The signal is emitted by hand in place of a
        // mouse click.
        emit start->calendarWidget()->clicked(Clock::today());
        QCOMPARE(textOf(hub, QStringLiteral("编辑框_起始日期")), QStringLiteral("2026年6月1日"));
        auto* end = child<QDateEdit>(hub, QStringLiteral("日期框_终止日期"));
        // Here the date is set first and the same day clicked afterwards, which covers a day that
        // is already selected but is not today.
        end->setDate(QDate(2026, 6, 3));
        emit end->calendarWidget()->clicked(QDate(2026, 6, 3));
        QCOMPARE(textOf(hub, QStringLiteral("编辑框_终止日期")), QStringLiteral("2026年6月3日"));
    }

    void controlsStartAsTheFormSays_data() {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("text");
        QTest::newRow("sort order") << "组合框_排序方式"
                                    << "正序";
        QTest::newRow("sort field") << "组合框_排序字段"
                                    << "会员编号";
        QTest::newRow("date kind") << "组合框_日期类型"
                                   << "出生日期";
        QTest::newRow("field 1") << "组合框_查询字段"
                                 << "姓名";
        QTest::newRow("field 2") << "组合框_查询字段2"
                                 << "政治面貌";
        QTest::newRow("field 3") << "组合框_查询字段3"
                                 << "所属工会";
        QTest::newRow("syntax 3") << "组合框_查询语法方式3"
                                  << "包含";
        QTest::newRow("state") << "组合框_在册状态"
                               << "在册";
        QTest::newRow("category mode") << "组合框_分类方式"
                                       << "当前身份";
        // The date editor opens on today while its text box is empty. The empty text is what marks
        // the period as not chosen.
        QTest::newRow("period start empty") << "编辑框_起始日期"
                                            << "";
        QTest::newRow("left title") << "标签_左栏标题"
                                    << "机构列表";
        QTest::newRow("right title") << "标签_右栏标题"
                                     << "附加信息";
    }
    void controlsStartAsTheFormSays() {
        QFETCH(QString, control);
        QFETCH(QString, text);
        MemberHubWindow hub(hubOpeners);
        QCOMPARE(hub.windowTitle(), QStringLiteral("会员管理"));
        QCOMPARE(textOf(hub, control), text);
        // The second field combo lists 党内职务 before 技术职称 and 工会职务.
        auto* second = child<QComboBox>(hub, QStringLiteral("组合框_查询字段2"));
        QStringList tail;
        for (int i = second->count() - 4; i < second->count(); ++i) tail << second->itemText(i);
        QCOMPARE(tail, (QStringList{"行政职务", "党内职务", "技术职称", "工会职务"}));
        // Read at the last index of the second combo: the third combo has 党内职务 at that position,
        // where the second has 工会职务, so the two lists are ordered differently.
        QCOMPARE(child<QComboBox>(hub, QStringLiteral("组合框_查询字段3"))->itemText(second->count() - 1),
                 QStringLiteral("党内职务"));
    }

    void droppedConnectionIsReopened_data() {
        QTest::addColumn<bool>("reachable");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("department");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<QString>("count");
        QTest::newRow("reopened before the third attempt")
            << true << "admin"
            << "" << numbers({"M001", "M002", "M003", "M007", "M008"}) << "当前显示数据量：5条";
        QTest::newRow("the scope is read after reopening")
            << true << "分会"
            << "总工会机关分会" << numbers({"M001", "M002"}) << "当前显示数据量：2条";
        QTest::newRow("five failures: no rows, the label says so") << false << "admin"
                                                                   << "" << QStringList() << "数据读取失败！";
        // Without the failure being reported, an unreadable scope would look like an operator with
        // no members. The label must show 数据读取失败！ and not a count of 0.
        QTest::newRow("a scope that cannot be read is a failure")
            << false << "分会"
            << "总工会机关分会" << QStringList() << "数据读取失败！";
    }
    void droppedConnectionIsReopened() {
        QFETCH(bool, reachable);
        QFETCH(QString, user);
        QFETCH(QString, department);
        QFETCH(QStringList, expected);
        QFETCH(QString, count);
        // The login and the first load still use the working connection; it is exchanged only
        // afterwards, so the refresh is the first to meet the closed one.
        logInAs(user, department);
        MemberHubWindow hub(hubOpeners);
        const ConnectionTarget t = engineTarget();
        appContext().databaseServer = reachable ? t.server : QStringLiteral("127.0.0.1:1");
        appContext().databaseUser = t.user;
        appContext().databasePassword = t.password;
        Connection dropped;  // never opened: every statement fails until it is reconnected
        appContext().sharedConnection = &dropped;
        click(hub, QStringLiteral("按钮_刷新"));
        // The shared connection is put back before any check. dropped lives only in this function,
        // and a failing check would return and leave the context pointing at a destroyed object.
        appContext().sharedConnection = connection.get();
        QCOMPARE(listed(hub), expected);
        // The reconnection happens in the same Connection object, so it is open afterwards exactly
        // when the server could be reached. No message box appears in either case, only the label
        // changes.
        QCOMPARE(dropped.isOpen(), reachable);
        QCOMPARE(prompts.messages, QStringList());
        QCOMPARE(textOf(hub, QStringLiteral("透明标签_汇总显示")), count);
    }

    // Another workstation renames the branch operator's own node: his next list load reads his
    // rewritten 所属部门 and the renamed paths, and shows his members under their new path.
    void scopeFollowsARenameAtAnotherWorkstation() {
        logInAs(QStringLiteral("分会"), QStringLiteral("总工会机关分会"));
        MemberHubWindow hub(hubOpeners);
        QCOMPARE(listed(hub), numbers({"M001", "M002"}));
        // A second connection to the same database plays the part of the other workstation.
        Connection other;
        QVERIFY(fixture.db.folder->open(other));
        Organisation node;
        // The stored node is read first because the edit needs its rowId to address the existing
        // row.
        QVERIFY(ReadOrganisation(other, 2, node));
        OrganisationEdit edit;
        edit.add = false;
        edit.rowId = node.rowId;
        // The old and new ID are both 2, so this edit changes the name and not the ID.
        // renameMemberPaths carries the new path over to the members below the node.
        edit.originalId = 2;
        edit.id = 2;
        edit.number = QStringLiteral("2");
        edit.parentId = 1;
        edit.name = QStringLiteral("行政分会");
        edit.renameMemberPaths = true;
        QVERIFY(SaveOrganisationNode(other, edit).saved());
        click(hub, QStringLiteral("按钮_刷新"));
        QCOMPARE(listed(hub), numbers({"M001", "M002"}));
        // The path is the names from the root joined without a separator: 总工会 + 行政分会. The refresh
        // must have updated the department in the context, since the old one no longer names a
        // node.
        QCOMPARE(appContext().currentDepartment, QStringLiteral("总工会行政分会"));
        QCOMPARE(prompts.messages, QStringList());
        // The rename reached the organisation, the members and the operator's own row, so the seed
        // is loaded again for the tests that follow.
        reseed(*connection);
    }

    void treeFollowsOrganisationChanges() {
        MemberHubWindow hub(hubOpeners);
        chooseOrganisation(hub, QStringLiteral("教育分会"));
        QCOMPARE(listed(hub), numbers({"M003", "M008"}));
        exec(*connection,
             QStringLiteral(
                 "INSERT INTO \"组织机构信息表\" (\"本ID\", \"父ID\", \"机构名称\", \"TreeCode\") VALUES (?, ?, ?, ?)"),
             {5, 1, QStringLiteral("新分会"), QStringLiteral("0>1>5")});
        // The row was inserted straight into the table, so the window learns of it only through
        // this signal.
        emit changeNotifier().organisationsChanged();
        auto* tree = child<QTreeWidget>(hub, QStringLiteral("树型框1"));
        // Rebuilding the tree drops the selection of 教育分会. The current item, the stored filter and
        // the list must return to 所有机构 together, or the grid would show a branch that is no longer
        // selected.
        QCOMPARE(tree->currentItem()->text(0), QStringLiteral("所有机构"));
        QCOMPARE(appContext().organisationFilter, QStringLiteral("所有机构"));
        QCOMPARE(listed(hub), numbers({"M001", "M002", "M003", "M007", "M008"}));
        chooseOrganisation(hub, QStringLiteral("新分会"));
        // The filter holds the full path of the chosen node and not just its caption, and a node
        // without members gives an empty list.
        QCOMPARE(appContext().organisationFilter, QStringLiteral("总工会新分会"));
        QCOMPARE(listed(hub), QStringList());
        reseed(*connection);
    }

    // Initialisation and restore say the whole database was replaced: an open hub shows the new
    // tree, categories and members.
    void treeFollowsReplacedDatabase() {
        MemberHubWindow hub(hubOpeners);
        chooseOrganisation(hub, QStringLiteral("教育分会"));
        auto* tree = child<QTreeWidget>(hub, QStringLiteral("树型框1"));
        auto* tabs = child<QTabBar>(hub, QStringLiteral("高级选择夹_会员信息管理"));
        // Counts the tree items at every depth, so nodes left under a collapsed parent would be
        // noticed too.
        const auto items = [tree] {
            int n = 0;
            for (QTreeWidgetItemIterator it(tree); *it; ++it) ++n;
            return n;
        };
        // Makes sure that the tree had nodes to lose; otherwise the count of 1 expected later
        // would prove nothing.
        QVERIFY(items() > 1);
        const int categories = tabs->count();
        for (const char* table : {"组织机构信息表", "会员信息表"})
            exec(*connection, QStringLiteral("DELETE FROM %1").arg(SqlDialect::quote(QString::fromUtf8(table))));
        exec(*connection, QStringLiteral("INSERT INTO \"会员身份选项表\" (\"身份编号\", \"身份名称\") VALUES (?, ?)"),
             {QStringLiteral("SF99"), QStringLiteral("恢复后的身份")});
        emit changeNotifier().databaseReplaced();
        // The one remaining item is 所有机构, which does not come from the emptied table.
        QCOMPARE(items(), 1);
        QCOMPARE(tree->currentItem()->text(0), QStringLiteral("所有机构"));
        // The tabs of the identity mode follow 会员身份选项表, so one more row there means one more tab,
        // placed last.
        QCOMPARE(tabs->count(), categories + 1);
        QCOMPARE(tabs->tabText(tabs->count() - 1), QStringLiteral("恢复后的身份"));
        QCOMPARE(listed(hub), QStringList());
        // The added identity is deleted by its own statement in addition to reseed(), so that
        // later tests get their usual tabs.
        exec(*connection, QStringLiteral("DELETE FROM \"会员身份选项表\" WHERE \"身份编号\" = ?"),
             {QStringLiteral("SF99")});
        reseed(*connection);
    }

    void emptyResult() {
        MemberHubWindow hub(hubOpeners);
        // 办公室 holds only M002, who is not in tab 5, so the two filters together leave nothing.
        chooseOrganisation(hub, QStringLiteral("办公室"));
        chooseTab(hub, 5);
        // The title row stays when no member matches, and the cursor has to rest on it, at row 0,
        // because there is no data row to stand on.
        QCOMPARE(hub.memberGrid().rowCount(), 1);
        QCOMPARE(hub.memberGrid().cursorRow(), 0);
        QCOMPARE(textOf(hub, QStringLiteral("透明标签_汇总显示")), QStringLiteral("当前显示数据量：0条"));
    }

    void panelToggles() {
        MemberHubWindow hub(hubOpeners);
        // isVisible() is false for every child of a window that has not been shown, so the
        // visibility checks below need the window on screen.
        hub.show();
        auto* tree = child<QTreeWidget>(hub, QStringLiteral("树型框1"));
        const QStringList before = listed(hub);
        click(hub, QStringLiteral("按钮_左伸缩"));
        // The arrows point the way the panel would move: a folded left panel shows >>, a folded
        // right one <<.
        QCOMPARE(textOf(hub, QStringLiteral("按钮_左伸缩")), QStringLiteral(">>"));
        QVERIFY(!tree->isVisible());
        click(hub, QStringLiteral("按钮_左伸缩"));
        QCOMPARE(textOf(hub, QStringLiteral("按钮_左伸缩")), QStringLiteral("<<"));
        QVERIFY(tree->isVisible());

        auto* basics = child<QGroupBox>(hub, QStringLiteral("分组框_会员基本信息"));
        click(hub, QStringLiteral("按钮_右伸缩"));
        QCOMPARE(textOf(hub, QStringLiteral("按钮_右伸缩")), QStringLiteral("<<"));
        QVERIFY(!basics->isVisible());
        click(hub, QStringLiteral("按钮_右伸缩"));
        QCOMPARE(textOf(hub, QStringLiteral("按钮_右伸缩")), QStringLiteral(">>"));
        QVERIFY(basics->isVisible());

        auto* second = child<QGroupBox>(hub, QStringLiteral("分组框5"));
        auto* third = child<QGroupBox>(hub, QStringLiteral("分组框6"));
        auto* first = child<QGroupBox>(hub, QStringLiteral("分组框4"));
        QVERIFY(!second->isVisible() && !third->isVisible());
        // One switch opens the second and third condition boxes and also renames the first box,
        // since 关键词查询 becomes one condition among three.
        click(hub, QStringLiteral("按钮_多关键词组合查询开关"));
        QVERIFY(second->isVisible() && third->isVisible());
        QCOMPARE(first->title(), QStringLiteral("第一条件"));
        QCOMPARE(textOf(hub, QStringLiteral("按钮_多关键词组合查询开关")), QStringLiteral("关闭多关键词组合查询"));
        click(hub, QStringLiteral("按钮_多关键词组合查询开关"));
        QVERIFY(!second->isVisible() && !third->isVisible());
        QCOMPARE(first->title(), QStringLiteral("关键词查询"));
        QCOMPARE(textOf(hub, QStringLiteral("按钮_多关键词组合查询开关")), QStringLiteral("打开多关键词组合查询"));

        // Neither the toggles nor a resize run the list again.
        appContext().hubListQuery = MemberListFilter{};
        hub.resize(900, 600);
        // Lets pending events run before the check, so that a reload triggered by the resize could
        // not slip past it.
        QCoreApplication::processEvents();
        QVERIFY(appContext().hubListQuery.isEmpty());
        QCOMPARE(listed(hub), before);
    }
};

QTEST_MAIN(MemberHubListTest)
#include "tst_db_memberhub.moc"
