#include <QCheckBox>
#include <QLineEdit>
#include <QTreeWidget>
#include <QtTest>

#include "core/ApplicationContext.h"
#include "platform/Recordset.h"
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

    void exec(const QString& sql, const QVariantList& params = {}) {
        const ExecResult r = db.connection->execute(sql, params);
        QVERIFY2(r.ok, qPrintable(r.error + QStringLiteral(" / ") + sql));
    }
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
        for (int r = 0; r < grid.rowCount(); ++r) {
            QStringList cells;
            for (int c = 1; c < grid.colCount(); ++c) cells << grid.text(r, c);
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
        exec(
            QStringLiteral("INSERT INTO \"组织机构信息表\" (\"本ID\", \"父ID\", \"机构名称\", \"TreeCode\") VALUES "
                           "(1, 0, '工会A', '0>1'), (12, 0, '工会AB', '0>12'), (3, 1, '分会', '0>1>3')"));
        exec(QStringLiteral("DELETE FROM \"会员身份选项表\""));
        exec(
            QStringLiteral("INSERT INTO \"会员身份选项表\" (\"身份编号\", \"身份名称\") VALUES "
                           "('S01', '在职会员'), ('S02', '离退休会员'), ('S03', '')"));
        exec(QStringLiteral("DELETE FROM \"会员类别表\""));
        exec(
            QStringLiteral("INSERT INTO \"会员类别表\" (\"类别编号\", \"类别名称\") VALUES "
                           "('HL01', '困难'), ('HL02', '困难职工'), ('HL03', '劳模')"));
        exec(QStringLiteral("DELETE FROM \"会员信息表\""));
        const QVariant none;
        member("M1", "工会A", "男", "S01", "困难职工\\劳模", "党员", "其他", "是", "");
        member("M2", "工会AB", "女", "S01", none, "其他", "汉族", "否", none);
        member("M3", "工会A分会", "男", "S02", "困难", "党员", "汉族", none, "主席");
        member("M4", "别处", "男", "S01", "困难", "党员", "汉族", "是", "主席");
        member("M5", "工会A分会", "女", "S03", none, none, "", none, none, "亡故");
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
        QTest::newRow("identity through its code, empty names skipped")
            << QStringList{"当前身份"} << QString()
            << QStringList{"工会机构|总人数|在职会员|离退休会员", "工会A|3|1|1", "工会AB|1|1|0", ">分会|2|0|1"};
        QTest::newRow("categories by whole names: two at once, 困难 not inside 困难职工")
            << QStringList{"会员类别"} << QString()
            << QStringList{"工会机构|总人数|困难|困难职工|劳模", "工会A|3|1|1|1", "工会AB|1|0|0|0", ">分会|2|1|0|0"};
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
        Recordset rs;
        QVERIFY(OrganisationStatisticsStore(*db.connection).build({attributes, branch}, rs));
        QStringList got{rs.fieldNames().join(QLatin1Char('|'))};
        for (rs.moveFirst(); !rs.eof(); rs.moveNext()) {
            QStringList cells;
            for (int f = 0; f < rs.fieldCount(); ++f) cells << Recordset::valueText(rs.value(f));
            got << cells.join(QLatin1Char('|'));
        }
        QCOMPARE(got, rows);
    }

    // The window shows the whole tree until a node is chosen; boxes count from the next refresh.
    void window() {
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
        tree->setCurrentItem(top->child(0));
        QCOMPARE(w.findChild<QLineEdit*>(QStringLiteral("编辑框_树级码"))->text(), QStringLiteral("0>1>3"));
        QCOMPARE(gridRows(*grid), (QStringList{"工会机构|总人数|男性人数|女性人数", ">分会|2|1|1"}));

        w.findChild<QCheckBox*>(QStringLiteral("选择框_性别"))->setChecked(false);
        w.findChild<QCheckBox*>(QStringLiteral("选择框_职工代表"))->setChecked(true);
        QCOMPARE(gridRows(*grid).first(), QStringLiteral("工会机构|总人数|男性人数|女性人数"));
        click(w, QStringLiteral("按钮_刷新统计"));
        QCOMPARE(gridRows(*grid), (QStringList{"工会机构|总人数|职工代表数", ">分会|2|0"}));
    }

    // The print counts what the grid was last built from; two columns of one title print their
    // own values.
    void print() {
        QTemporaryDir pdfs;
        ReportOutput::setPdfFolder(pdfs.path());
        {
            MemberStatisticsTableWindow w;
            w.findChild<QCheckBox*>(QStringLiteral("选择框_性别"))->setChecked(false);
            w.findChild<QCheckBox*>(QStringLiteral("选择框_民族"))->setChecked(true);
            w.findChild<QCheckBox*>(QStringLiteral("选择框_政治面貌"))->setChecked(true);
            click(w, QStringLiteral("按钮_刷新统计"));
            w.findChild<QCheckBox*>(QStringLiteral("选择框_性别"))->setChecked(true);
            click(w, QStringLiteral("按钮_生成报表"));
            const QString text = pdfText(ReportOutput::lastPdf());
            QVERIFY2(text.contains(QStringLiteral("会员统计表")), qPrintable(text));
            QVERIFY(!text.contains(QStringLiteral("男性人数")));
            QCOMPARE(text.count(QStringLiteral("其他")), 2);
            QStringList lines;
            for (const QString& line : text.split(QLatin1Char('\n'))) lines << line.simplified();
            QVERIFY2(lines.contains(QStringLiteral("工会AB 1 0 1 0 1")), qPrintable(text));
            QVERIFY2(lines.contains(QStringLiteral("工会A 3 2 0 1 1")), qPrintable(text));
        }
        ReportOutput::setPdfFolder({});
    }

    // Long organisation names and every count print whole, however many columns are ticked.
    void printCutsNothing() {
        const QStringList titles{"工会机构", "总人数",   "男性人数",   "女性人数", "职工代表数", "党员人数",
                                 "汉族人数", "在职会员", "离退休会员", "困难职工", "劳模"};
        QList<FieldKind> kinds{FieldKind::Text};
        while (kinds.size() < titles.size()) kinds << FieldKind::Integer;
        const QList<QVariant> counts{1234, 600, 634, 12, 345, 1200, 1000, 234, 56, 7};
        QList<QList<QVariant>> rows;
        for (const char* name :
             {"某某市总工会第一机械制造有限责任公司工会委员会", ">铸造分厂工会第二车间分会", ">>质检科工会小组"})
            rows.append(QList<QVariant>{QString::fromUtf8(name)} + counts);
        Recordset table;
        table.reset(titles, kinds, rows);
        Report report;
        QVERIFY2(BuildOrganisationStatisticsReport(report, table), qPrintable(report.errorText()));
        const ReportPages pages = report.layout();
        QVERIFY2(!pages.pages.isEmpty(), qPrintable(pages.error));
        QCOMPARE(clippedTexts(pages), QStringList());
        QStringList shown;
        for (const ReportItem& i : pages.pages.first().items) shown << i.text;
        for (const auto& row : rows)
            QVERIFY2(shown.contains(row.first().toString()), qPrintable(row.first().toString()));
        QVERIFY(shown.contains(QStringLiteral("1234")));
    }
};

QTEST_MAIN(OrganisationStatisticsTest)
#include "tst_db_organisationstatistics.moc"
