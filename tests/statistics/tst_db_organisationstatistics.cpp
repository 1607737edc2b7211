/*
 * Checks the statistics table per organisation at three levels: the store's result, the window's
 * grid and the printed report. A small fixed set of members with hand-worked rows covers the
 * single rules, then 120 generated members are compared with groupedTable(), a second calculation
 * of the same table made from one grouped statement. Rows are compared as texts joined with "|",
 * so titles, column order and counts are checked together. The tests share one database and run in
 * the order they are declared: window() has to leave the members as it found them for print(), and
 * spreadValues() replaces them, so it comes last.
 */
#include <QCheckBox>
#include <QLineEdit>
#include <QTreeWidget>
#include <QtTest>

#include "core/ApplicationContext.h"
#include "members/MemberTable.h"
#include "platform/Recordset.h"
#include "platform/SqlDialect.h"
#include "platform/report/Report.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/ReportOutput.h"
#include "statistics/MemberStatisticsTableWindow.h"
#include "statistics/OrganisationStatisticsStore.h"
#include "support/ModalScript.h"
#include "support/PdfText.h"
#include "support/SharedSession.h"
#include "support/TestSupport.h"

using namespace lumetra;
using namespace lumetra::test;

// The table per organisation, rows in the text order of TreeCode (0>12 before 0>1>3): exact paths counted in the node
// and its ancestors, branches by whole TreeCode segments, the attribute columns; then the window over the same data.
class OrganisationStatisticsTest : public QObject {
    Q_OBJECT
    DatabaseFixture db;

    // Reports a failed statement with its SQL. The check leaves this helper only; the calling test
    // continues with the failure recorded.
    void exec(const QString& sql, const QVariantList& params = {}) {
        const ExecResult r = db.connection->execute(sql, params);
        QVERIFY2(r.ok, qPrintable(r.error + QStringLiteral(" / ") + sql));
    }
    // Inserts one member with the number doubling as the name. The attributes are QVariants so
    // that a test can tell NULL (an invalid QVariant) from an empty text. 删除状态 is not written
    // here; a member gets into the recycle bin through softDelete().
    void member(const QString& number, const QString& path, const QString& sex, const QVariant& identity,
                const QVariant& category, const QVariant& political, const QVariant& nation, const QVariant& delegate,
                const QVariant& post, const QString& state = QStringLiteral("在册")) {
        exec(QStringLiteral("INSERT INTO \"会员信息表\" (\"会员编号\", \"姓名\", \"所属工会\", \"性别\", \"当前身份\", "
                            "\"会员类别\", \"政治面貌\", \"民族\", \"是否职工代表\", \"工会职务\", \"在册状态\") "
                            "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
             {number, number, path, sex, identity, category, political, nation, delegate, post, state});
    }
    // The grid's rows as "工会机构|count|count…", the 序号 column left out.
    static QStringList gridRows(const DataGrid& grid) {
        QStringList out;
        // Row 0 is included, so the first entry of the result is the line of column titles.
        for (int r = 0; r < grid.rowCount(); ++r) {
            QStringList cells;
            for (int c = 1; c < grid.colCount(); ++c) cells << grid.text(r, c);
            out << cells.join(QLatin1Char('|'));
        }
        return out;
    }

    // The store's table as "title|title…" then "工会机构|count…" per row.
    QStringList storeTable(const QStringList& attributes, const QString& branch = {}) {
        Recordset rs;
        // A failed build becomes a one-line table, which no expected table equals, so the
        // comparison fails and shows the reason.
        if (!OrganisationStatisticsStore(*db.connection).build({attributes, branch}, rs)) return {"build failed"};
        QStringList got{rs.fieldNames().join(QLatin1Char('|'))};
        for (rs.moveFirst(); !rs.eof(); rs.moveNext()) {
            QStringList cells;
            for (int f = 0; f < rs.fieldCount(); ++f) cells << Recordset::valueText(rs.value(f));
            got << cells.join(QLatin1Char('|'));
        }
        return got;
    }

    // The same table as one statement grouped by 所属工会 and every ticked column gives it (members
    // outside the recycle bin), each group added to its node and the nodes above under every
    // column its values count in; the columns made from the option lists and the values found.
    QStringList groupedTable(const QStringList& attributes) {
        // One counted column: its title, the index of the field it reads in the grouped statement,
        // and the test that decides whether a group with that value is added.
        struct Column {
            QString title;
            int field;
            std::function<bool(const QVariant&)> counts;
        };
        const auto text = [](const QVariant& v) { return v.isNull() ? QString() : v.toString(); };
        const auto equal = [text](const QString& t) {
            // NULL is ruled out explicitly because text() turns it into an empty string, which
            // would otherwise equal an empty title.
            return [t, text](const QVariant& v) { return !v.isNull() && text(v) == t; };
        };
        QStringList selected{"\"所属工会\""};
        QList<Column> columns;
        Recordset rs;
        // The loop runs over the full attribute list, not over the caller's, so columns come in
        // that fixed order however the attributes were ticked. {民族, 政治面貌} still gives the columns
        // of 政治面貌 first.
        for (const QString& a : organisationStatisticsAttributes()) {
            if (!attributes.contains(a)) continue;
            // Two attributes are named differently from the table columns they read; the others
            // share the name.
            const QString column = a == "职工代表" ? "是否职工代表" : a == "工会干部" ? "工会职务" : a;
            // Taken before the column is appended, so it is that column's index in the statement.
            // Field 0 is 所属工会, hence the first ticked attribute gets 1.
            const int field = int(selected.size());
            selected << SqlDialect::quote(column);
            if (a == "性别") {
                columns << Column{"男性人数", field, equal("男")} << Column{"女性人数", field, equal("女")};
            } else if (a == "当前身份") {
                if (!db.connection->query(
                        rs, "SELECT \"身份编号\", \"身份名称\" FROM \"会员身份选项表\" ORDER BY \"身份ID\""))
                    return {"identities"};
                // The options are copied out because the pass below compares each name with the
                // whole list, and rs is reused for later queries.
                QList<QPair<QString, QString>> options;
                for (rs.moveFirst(); !rs.eof(); rs.moveNext())
                    options << qMakePair(rs.text("身份编号"), rs.text("身份名称"));
                for (const auto& [code, name] : options) {
                    if (name.isEmpty()) continue;
                    QStringList codes;
                    // A name may stand under several codes; its column then counts the members of
                    // all of them. With the options S01 在职会员 and S02 离退休会员 each column has one
                    // code.
                    for (const auto& [c, n] : options)
                        if (n == name) codes << c;
                    columns << Column{name, field, [codes, text](const QVariant& v) {
                                          return !v.isNull() && codes.contains(text(v));
                                      }};
                }
            } else if (a == "会员类别") {
                if (!db.connection->query(rs, "SELECT \"类别名称\" FROM \"会员类别表\" ORDER BY \"类别ID\""))
                    return {"categories"};
                for (rs.moveFirst(); !rs.eof(); rs.moveNext())
                    if (const QString name = rs.text("类别名称"); !name.isEmpty())
                        columns << Column{name, field, [name, text](const QVariant& v) {
                                              // A member can hold several categories separated by
                                              // a backslash, so the text is split and whole names
                                              // are compared. 困难职工\劳模 counts under 困难职工 and under
                                              // 劳模, but not under 困难.
                                              return text(v).split(QLatin1Char('\\')).contains(name);
                                          }};
            } else if (a == "职工代表") {
                columns << Column{"职工代表数", field, equal("是")};
            } else if (a == "工会干部") {
                // Any non-empty post makes a cadre; NULL and the empty text do not.
                columns << Column{"工会干部数", field, [text](const QVariant& v) { return !text(v).isEmpty(); }};
            } else {
                // These attributes have no option list, so their columns come from the values
                // found outside the recycle bin. The IS NULL part is needed because in SQL a NULL
                // compared with <> is not true, and those members would be lost.
                if (!db.connection->query(rs, QStringLiteral("SELECT DISTINCT %1 FROM \"会员信息表\" WHERE "
                                                             "\"删除状态\" IS NULL OR \"删除状态\" <> '已删除'")
                                                  .arg(SqlDialect::quote(column))))
                    return {"values"};
                QStringList values;
                for (rs.moveFirst(); !rs.eof(); rs.moveNext())
                    if (!rs.text(column).isEmpty()) values << rs.text(column);
                // Sorted here by QString's order, not by the database, whose collation might order
                // the values differently.
                values.sort();
                for (const QString& v : values) columns << Column{v, field, equal(v)};
            }
        }
        const QString list = selected.join(", ");
        // Both %1 are filled with the same list, so the selected and the grouped columns cannot
        // drift apart. The member count follows them as the last field.
        if (!db.connection->query(rs, QStringLiteral("SELECT %1, COUNT(\"会员编号\") FROM \"会员信息表\" WHERE "
                                                     "\"删除状态\" IS NULL OR \"删除状态\" <> '已删除' GROUP BY %1")
                                          .arg(list)))
            return {"grouped"};
        // The nodes in TreeCode order with their paths and the rows they count in (own, above).
        const QStringList shown{"工会A", "工会AB", ">分会"}, paths{"工会A", "工会AB", "工会A分会"};
        // Index is the node a member belongs to, value the rows it is added to. A member of 工会A分会
        // (2) counts in its own row and in row 0 of 工会A; 工会AB stays apart although its name begins
        // with 工会A.
        const QList<QList<int>> countedIn{{0}, {1}, {2, 0}};
        // Slot 0 of a row is the total and slot c + 1 belongs to column c, hence one more slot
        // than there are columns.
        QList<QList<qint64>> counts(3, QList<qint64>(columns.size() + 1, 0));
        for (rs.moveFirst(); !rs.eof(); rs.moveNext()) {
            const int node = int(paths.indexOf(text(rs.value(0))));
            // A path that matches no node exactly, such as 别处, an empty text or NULL, is counted
            // nowhere, not even in a total.
            if (node < 0) continue;
            // All members of a group have the same values, so one test per column decides for the
            // whole group and n is added at once.
            const qint64 n = rs.value(int(selected.size())).toLongLong();
            for (int at : countedIn[node]) {
                counts[at][0] += n;
                for (qsizetype c = 0; c < columns.size(); ++c)
                    if (columns[c].counts(rs.value(columns[c].field))) counts[at][c + 1] += n;
            }
        }
        QStringList titles{"工会机构", "总人数"};
        for (const Column& c : columns) titles << c.title;
        QStringList out{titles.join(QLatin1Char('|'))};
        for (int i = 0; i < 3; ++i) {
            QStringList cells{shown[i]};
            for (qint64 n : counts[i]) cells << QString::number(n);
            out << cells.join(QLatin1Char('|'));
        }
        return out;
    }

private slots:
    void initTestCase() {
        QString error;
        QVERIFY2(db.setUp(&error), qPrintable(error));
        shareFixtureConnection(db);
        exec(QStringLiteral("DELETE FROM \"组织机构信息表\""));
        // The codes are picked for the prefix trap: 0>12 begins with the text 0>1 but is no
        // descendant of it, while 0>1>3 is.
        exec(
            QStringLiteral("INSERT INTO \"组织机构信息表\" (\"本ID\", \"父ID\", \"机构名称\", \"TreeCode\") VALUES "
                           "(1, 0, '工会A', '0>1'), (12, 0, '工会AB', '0>12'), (3, 1, '分会', '0>1>3')"));
        exec(QStringLiteral("DELETE FROM \"会员身份选项表\""));
        // S03 has an empty name. It gives no column, so a member with S03 appears in the total
        // only.
        exec(
            QStringLiteral("INSERT INTO \"会员身份选项表\" (\"身份编号\", \"身份名称\") VALUES "
                           "('S01', '在职会员'), ('S02', '离退休会员'), ('S03', '')"));
        exec(QStringLiteral("DELETE FROM \"会员类别表\""));
        exec(
            QStringLiteral("INSERT INTO \"会员类别表\" (\"类别编号\", \"类别名称\") VALUES "
                           "('HL01', '困难'), ('HL02', '困难职工'), ('HL03', '劳模')"));
        exec(QStringLiteral("DELETE FROM \"会员信息表\""));
        const QVariant none;
        // 工会A ends up with M1, M3 and M5: its own member and the two of its branch. M4 has a path
        // of no node, and M5 is 亡故 but counts all the same.
        member("M1", "工会A", "男", "S01", "困难职工\\劳模", "党员", "其他", "是", "");
        member("M2", "工会AB", "女", "S01", none, "其他", "汉族", "否", none);
        member("M3", "工会A分会", "男", "S02", "困难", "党员", "汉族", none, "主席");
        member("M4", "别处", "男", "S01", "困难", "党员", "汉族", "是", "主席");
        member("M5", "工会A分会", "女", "S03", none, none, "", none, none, "亡故");
        // In the recycle bin: counted nowhere, its values give no column.
        member("M6", "工会A分会", "男", "S01", "劳模", "团员", "壮族", "是", "主席");
        // Deleted through MemberTable, so these tests use the same marking that the application's
        // own delete makes.
        QVERIFY(MemberTable(*db.connection).softDelete({"M6"}));
    }

    void table_data() {
        QTest::addColumn<QStringList>("attributes");
        QTest::addColumn<QString>("branch");
        QTest::addColumn<QStringList>("rows");
        QTest::newRow("sex, whole tree: a sub-organisation counts above, 工会A not 工会AB, 别处 nowhere")
            << QStringList{"性别"} << QString()
            << QStringList{"工会机构|总人数|男性人数|女性人数", "工会A|3|2|1", "工会AB|1|0|1", ">分会|2|1|1"};
        QTest::newRow("branch 0>1 leaves out 0>12")
            << QStringList{} << QStringLiteral("0>1") << QStringList{"工会机构|总人数", "工会A|3", ">分会|2"};
        QTest::newRow("branch 0>12") << QStringList{} << QStringLiteral("0>12")
                                     << QStringList{"工会机构|总人数", "工会AB|1"};
        // 工会A shows 3 members but only 1 + 1 in the identity columns, because M5 has the code S03.
        QTest::newRow("identity through its code, empty names skipped")
            << QStringList{"当前身份"} << QString()
            << QStringList{"工会机构|总人数|在职会员|离退休会员", "工会A|3|1|1", "工会AB|1|1|0", ">分会|2|0|1"};
        // The columns of 工会A add up to 3 from two members: M1 counts under 困难职工 and 劳模, M3 under
        // 困难, and M5 has none.
        QTest::newRow("categories by whole names: two at once, 困难 not inside 困难职工")
            << QStringList{"会员类别"} << QString()
            << QStringList{"工会机构|总人数|困难|困难职工|劳模", "工会A|3|1|1|1", "工会AB|1|0|0|0", ">分会|2|1|0|0"};
        // 其他 is the 政治面貌 of M2 and the 民族 of M1. The rows 0|1 for 工会A and 1|0 for 工会AB show that
        // the two columns are kept apart although their titles are equal.
        QTest::newRow("one value under two attributes gives two columns of one title")
            << QStringList{"民族", "政治面貌"} << QString()
            << QStringList{"工会机构|总人数|党员|其他|其他|汉族", "工会A|3|2|0|1|1", "工会AB|1|0|1|0|1",
                           ">分会|2|1|0|0|1"};
        QTest::newRow("delegates and cadres")
            << QStringList{"工会干部", "职工代表"} << QString()
            << QStringList{"工会机构|总人数|职工代表数|工会干部数", "工会A|3|1|1", "工会AB|1|0|0", ">分会|2|0|1"};
        QTest::newRow("every attribute at once: each column counts as it does alone")
            << organisationStatisticsAttributes() << QString()
            << QStringList{
                   "工会机构|总人数|男性人数|女性人数|在职会员|离退休会员|困难|困难职工|劳模|党员|其他|其他|"
                   "汉族|职工代表数|工会干部数",
                   "工会A|3|2|1|1|1|1|1|1|2|0|1|1|1|1", "工会AB|1|0|1|1|0|0|0|0|0|1|0|1|0|0",
                   ">分会|2|1|1|0|1|1|0|0|1|0|0|1|0|1"};
    }
    void table() {
        QFETCH(QStringList, attributes);
        QFETCH(QString, branch);
        QFETCH(QStringList, rows);
        QCOMPARE(storeTable(attributes, branch), rows);
    }

    // The window shows the whole tree until a node is chosen; boxes count from the next refresh.
    void window() {
        // The expected first table contains the sex columns, so 性别 is ticked when the window
        // opens.
        MemberStatisticsTableWindow w;
        auto* grid = w.findChild<DataGrid*>(QStringLiteral("高级表格1"));
        QVERIFY(grid);
        QCOMPARE(grid->text(0, 0), QStringLiteral("序号"));
        QCOMPARE(gridRows(*grid),
                 (QStringList{"工会机构|总人数|男性人数|女性人数", "工会A|3|2|1", "工会AB|1|0|1", ">分会|2|1|1"}));

        auto* tree = w.findChild<QTreeWidget*>(QStringLiteral("树型框1"));
        QVERIFY(tree);
        QTreeWidgetItem* top = tree->topLevelItem(0);
        QVERIFY(top && top->childCount() == 1);
        // Selecting 分会 puts its TreeCode in the edit box and rebuilds the grid at once for that
        // branch, without the refresh button.
        tree->setCurrentItem(top->child(0));
        QCOMPARE(w.findChild<QLineEdit*>(QStringLiteral("编辑框_树级码"))->text(), QStringLiteral("0>1>3"));
        QCOMPARE(gridRows(*grid), (QStringList{"工会机构|总人数|男性人数|女性人数", ">分会|2|1|1"}));

        w.findChild<QCheckBox*>(QStringLiteral("选择框_性别"))->setChecked(false);
        w.findChild<QCheckBox*>(QStringLiteral("选择框_职工代表"))->setChecked(true);
        // Changing the boxes alone leaves the old titles standing; the new choice takes effect
        // with the click below.
        QCOMPARE(gridRows(*grid).first(), QStringLiteral("工会机构|总人数|男性人数|女性人数"));
        click(w, QStringLiteral("按钮_刷新统计"));
        QCOMPARE(gridRows(*grid), (QStringList{"工会机构|总人数|职工代表数", ">分会|2|0"}));

        // 恢复数据 brings a member of the recycle bin back into the counts; deleting takes it out.
        QVERIFY(MemberTable(*db.connection).undelete({"M6"}));
        click(w, QStringLiteral("按钮_刷新统计"));
        // M6 is a delegate, so both the total and 职工代表数 rise by one, from 2|0 to 3|1.
        QCOMPARE(gridRows(*grid), (QStringList{"工会机构|总人数|职工代表数", ">分会|3|1"}));
        QVERIFY(MemberTable(*db.connection).softDelete({"M6", "M3"}));
        click(w, QStringLiteral("按钮_刷新统计"));
        // With M3 and M6 deleted only M5 is left in the branch, and M5 is no delegate.
        QCOMPARE(gridRows(*grid), (QStringList{"工会机构|总人数|职工代表数", ">分会|1|0"}));
        // Leaves M6 deleted and M3 present, as initTestCase() set them up; print() expects these
        // counts.
        QVERIFY(MemberTable(*db.connection).undelete({"M3"}));
    }

    // The print counts what the grid was last built from; two columns of one title print their
    // own values.
    void print() {
        QTemporaryDir pdfs;
        // Reports go into a temporary folder, which is removed when pdfs goes out of scope. The
        // setting is cleared before that, at the end.
        ReportOutput::setPdfFolder(pdfs.path());
        {
            MemberStatisticsTableWindow w;
            w.findChild<QCheckBox*>(QStringLiteral("选择框_性别"))->setChecked(false);
            w.findChild<QCheckBox*>(QStringLiteral("选择框_民族"))->setChecked(true);
            w.findChild<QCheckBox*>(QStringLiteral("选择框_政治面貌"))->setChecked(true);
            click(w, QStringLiteral("按钮_刷新统计"));
            // Ticked after the last refresh on purpose: the report must follow the grid, so 男性人数
            // may not appear in it.
            w.findChild<QCheckBox*>(QStringLiteral("选择框_性别"))->setChecked(true);
            click(w, QStringLiteral("按钮_生成报表"));
            const QString text = pdfText(ReportOutput::lastPdf());
            QVERIFY2(text.contains(QStringLiteral("会员统计表")), qPrintable(text));
            QVERIFY(!text.contains(QStringLiteral("男性人数")));
            // One 其他 from each of the two attributes, both of them column titles.
            QCOMPARE(text.count(QStringLiteral("其他")), 2);
            QStringList lines;
            // Runs of spaces between the printed columns shrink to one, so a line can be compared
            // as plain text.
            for (const QString& line : text.split(QLatin1Char('\n'))) lines << line.simplified();
            // Total 1, 党员 0, 其他 1, 其他 0, 汉族 1. If the second 其他 were looked up by its title it
            // would repeat the first one's 1.
            QVERIFY2(lines.contains(QStringLiteral("工会AB 1 0 1 0 1")), qPrintable(text));
            QVERIFY2(lines.contains(QStringLiteral("工会A 3 2 0 1 1")), qPrintable(text));
        }
        ReportOutput::setPdfFolder({});
    }

    // Long organisation names and every count print whole, however many columns are ticked.
    void printCutsNothing() {
        const QStringList titles{"工会机构", "总人数",   "男性人数",   "女性人数", "职工代表数", "党员人数",
                                 "汉族人数", "在职会员", "离退休会员", "困难职工", "劳模"};
        // The first column is text and the rest are integers, one kind per title. The ten counts
        // below plus the name fill the same eleven fields.
        QList<FieldKind> kinds{FieldKind::Text};
        while (kinds.size() < titles.size()) kinds << FieldKind::Integer;
        const QList<QVariant> counts{1234, 600, 634, 12, 345, 1200, 1000, 234, 56, 7};
        QList<QList<QVariant>> rows;
        for (const char* name :
             {"某某市总工会第一机械制造有限责任公司工会委员会", ">铸造分厂工会第二车间分会", ">>质检科工会小组"})
            rows.append(QList<QVariant>{QString::fromUtf8(name)} + counts);
        // The report is built from a recordset filled by hand, so neither the database nor the
        // store takes part.
        Recordset table;
        table.reset(titles, kinds, rows);
        Report report;
        QVERIFY2(BuildOrganisationStatisticsReport(report, table), qPrintable(report.errorText()));
        const ReportPages pages = report.layout();
        QVERIFY2(!pages.pages.isEmpty(), qPrintable(pages.error));
        // An empty list means that no text in the layout was cut off; on failure the comparison
        // shows the lists.
        QCOMPARE(clippedTexts(pages), QStringList());
        QStringList shown;
        for (const ReportItem& i : pages.pages.first().items) shown << i.text;
        // Names are looked for as whole items on the first page, so a name that was shortened,
        // split over items or moved to a later page fails.
        for (const auto& row : rows)
            QVERIFY2(shown.contains(row.first().toString()), qPrintable(row.first().toString()));
        // The count is printed as plain digits, without a separator for thousands.
        QVERIFY(shown.contains(QStringLiteral("1234")));
    }

    // Members with their values spread over every attribute (NULL and empty texts, codes and
    // categories without an option, a value of two attributes, paths of no node, the recycle
    // bin): each attribute alone and all together give the table the grouped statement gives.
    void spreadValues_data() {
        QTest::addColumn<QStringList>("attributes");
        for (const QString& a : organisationStatisticsAttributes()) QTest::newRow(qPrintable(a)) << QStringList{a};
        QTest::newRow("every attribute") << organisationStatisticsAttributes();
    }
    void spreadValues() {
        QFETCH(QStringList, attributes);
        // The function runs once per data row, but the members are written only for the first one.
        // Static keeps that across rows, and it also works when a single row is run alone.
        static bool seeded = false;
        if (!seeded) {
            seeded = true;
            exec(QStringLiteral("DELETE FROM \"会员信息表\""));
            const QVariant none;
            // The lists have different lengths and are stepped at different rates (i, i / 2, i / 3
            // and so on), so the values meet in many combinations. 工会A分会 stands twice, which gives
            // the sub-organisation more members.
            const QVariantList paths{"工会A", "工会AB", "工会A分会", "别处", "", none, "工会A分会"};
            const QVariantList sexes{"男", "女", none, "", "男"};
            const QVariantList identities{"S01", "S02", "S03", "S09", none, "S01"};
            const QVariantList categories{"困难", "困难职工", "困难职工\\劳模", "劳模\\困难", "", none, "其他", "劳模"};
            const QVariantList politics{"党员", "群众", "其他", "", none};
            const QVariantList schooling{"本科", "大专", "其他", none, "硕士", "本科"};
            const QVariantList degrees{"学士", none, "硕士", ""};
            const QVariantList subjects{"机械", "会计", none, "机械", "法律", ""};
            const QVariantList kinds{"全日制", "在职", none};
            const QVariantList nations{"汉族", "回族", "", none, "汉族", "满族", "汉族"};
            const QVariantList delegates{"是", "否", none, "是"};
            const QVariantList posts{"", "主席", none, "委员", ""};
            // Walks a list round and round: paths has 7 entries, so member 7 gets entry 0 again.
            const auto at = [](const QVariantList& list, int i) { return list[i % list.size()]; };
            for (int i = 0; i < 120; ++i)
                exec(QStringLiteral(
                         "INSERT INTO \"会员信息表\" (\"会员编号\", \"姓名\", \"所属工会\", \"性别\", "
                         "\"当前身份\", \"会员类别\", \"政治面貌\", \"最后学历\", \"最后学位\", "
                         "\"毕业专业\", \"教育类别\", \"民族\", \"是否职工代表\", \"工会职务\", "
                         "\"在册状态\", \"删除状态\") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                     {QStringLiteral("S%1").arg(i, 3, 10, QLatin1Char('0')), "成员", at(paths, i), at(sexes, i / 2),
                      at(identities, i / 3), at(categories, i), at(politics, i / 4), at(schooling, i),
                      at(degrees, i / 5), at(subjects, i / 2), at(kinds, i / 7), at(nations, i / 3), at(delegates, i),
                      at(posts, i / 3), i % 4 ? "在册" : "亡故",
                      i % 11 == 5 ? QVariant("已删除") : at(QVariantList{none, ""}, i)});
        }
        const QStringList expected = groupedTable(attributes);
        // One title line and three organisations. A failed query makes groupedTable() return a
        // single word, which this check reports before the comparison.
        QVERIFY2(expected.size() == 4, qPrintable(expected.join('\n')));
        // No branch is given, so the store counts the whole tree, as groupedTable() does.
        QCOMPARE(storeTable(attributes), expected);
    }
};

QTEST_MAIN(OrganisationStatisticsTest)
#include "tst_db_organisationstatistics.moc"
