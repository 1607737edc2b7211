/*
 * Runs table-driven exports against a test database and reads the written workbook back to compare
 * it cell by cell. The rows are inserted once and shared by the tests, which only read them, while
 * the prompter, the recorded path and the current user are reset before each test and each data
 * row. A test drives the window by widget object name; the desktop hook records the path it is
 * given, and the workbook at that path is then flattened to text. An empty path therefore means
 * that no export reached the hook.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QtTest>

#include "core/ApplicationContext.h"
#include "platform/ui/Desktop.h"
#include "platform/ui/Prompter.h"
#include "platform/xlsx/WorkbookReader.h"
#include "statistics/CustomExportWindow.h"
#include "support/ModalScript.h"
#include "support/SharedSession.h"
#include "support/TestSupport.h"

using namespace lumetra;
using namespace lumetra::test;

// The custom export through its window: the chosen fields of a member table after the member's
// number and name, qualified with their table, inside the operator's scope, with a literal keyword.
class CustomExportDbTest : public QObject {
    Q_OBJECT
    DatabaseFixture db;
    QString opened;
    ScriptedPrompter script;
    // Points at the member itself, so it stays valid when init() assigns a new value to the
    // prompter.
    ScriptedPrompter* prompts = &script;

    // A failed check returns from this helper only: the test is marked failed, but the calling
    // slot goes on to its next statement.
    void exec(const QString& sql, const QVariantList& params = {}) {
        const ExecResult r = db.connection->execute(sql, params);
        QVERIFY2(r.ok, qPrintable(r.error + QStringLiteral(" / ") + sql));
    }
    // The exported sheet: titles, then one line per row, cells joined by "|".
    QStringList exported() {
        WorkbookReader reader;
        // A failure comes back as a one-line list holding the reader's error, so the caller's
        // comparison prints the reason instead of a bare mismatch.
        if (!reader.open(opened)) return {QStringLiteral("<none> ") + reader.errorText()};
        const auto table = reader.readRange(reader.sheetNames().value(0));
        if (!table) return {reader.errorText()};
        QStringList out{table->titles.join(QLatin1Char('|'))};
        for (const QVariantList& row : table->rows) {
            QStringList cells;
            for (const QVariant& v : row) cells << v.toString();
            out << cells.join(QLatin1Char('|'));
        }
        return out;
    }
    // Moves the fields over one by one in the given order, which is also the order in which the
    // expected sheets list their columns.
    void choose(CustomExportWindow& w, const QStringList& fields) {
        auto* list = w.findChild<QListWidget*>(QStringLiteral("列表框_数据表字段"));
        for (const QString& f : fields) {
            const auto found = list->findItems(f, Qt::MatchExactly);
            QVERIFY2(!found.isEmpty(), qPrintable(f));
            list->setCurrentItem(found.first());
            click(w, QStringLiteral("按钮_右移"));
        }
    }
    void chooseTable(CustomExportWindow& w, const QString& table) {
        auto* combo = w.findChild<QComboBox*>(QStringLiteral("组合框_拟导出数据表"));
        combo->setCurrentIndex(combo->findText(table));
        // QComboBox emits activated only for a user's choice, not for setCurrentIndex, so the
        // signal is sent by hand.
        emit combo->activated(combo->currentIndex());
    }

private slots:
    void initTestCase() {
        QString error;
        QVERIFY2(db.setUp(&error), qPrintable(error));
        shareFixtureConnection(db);
        Desktop::setOpenHook([this](const QString& path) {
            opened = path;
            return true;
        });
        // Rows already in the tables would show up in the expected sheets, so each table is
        // emptied before it is filled.
        exec(QStringLiteral("DELETE FROM \"组织机构信息表\""));
        exec(
            QStringLiteral("INSERT INTO \"组织机构信息表\" (\"本ID\", \"父ID\", \"机构名称\", \"TreeCode\") VALUES "
                           "(1, 0, '工会A', '0>1'), (2, 1, '分会', '0>1>2'), (3, 0, '工会B', '0>3')"));
        exec(QStringLiteral("DELETE FROM \"会员信息表\""));
        // The deletion state comes in three forms: NULL (M1, M4), an empty string (M2) and 已删除
        // (M3). The keyword rows expect the first two to count as live. M2's name holds a real
        // percent sign for the literal keyword row.
        exec(
            QStringLiteral("INSERT INTO \"会员信息表\" (\"会员编号\", \"姓名\", \"所属工会\", \"性别\", \"删除状态\", "
                           "\"备注\") VALUES ('M1', '张三', '工会A', '男', NULL, '会员备注'), "
                           "('M2', '张%四', '工会A分会', '女', '', ''), ('M3', '张五', '工会A', '男', '已删除', ''), "
                           "('M4', '李六', '工会B', '女', NULL, '')"));
        exec(QStringLiteral("DELETE FROM \"家庭成员表\""));
        // M9 has no row in the member table, which gives the export a family record without a
        // member.
        exec(QStringLiteral(
            "INSERT INTO \"家庭成员表\" (\"记录编号\", \"会员编号\", \"姓名\", \"称谓\", \"性别\") VALUES "
            "('M1CY01', 'M1', '张小', '子', '女'), ('M9CY01', 'M9', '无主', '父', '男')"));
    }
    void init() {
        script = ScriptedPrompter();
        setPrompter(&script);
        opened.clear();
        // A branch row of exports() changes both values, so they are put back before the next row
        // runs.
        appContext().currentUserName = QStringLiteral("admin");
        appContext().currentDepartment.clear();
    }
    // The hook captures this object, so it is removed before the object goes away.
    void cleanupTestCase() { Desktop::setOpenHook({}); }

    void opensOnTheMemberTable() {
        CustomExportWindow w;
        QCOMPARE(textOf(w, QStringLiteral("组合框_拟导出数据表")), QStringLiteral("会员信息表"));
        auto* list = w.findChild<QListWidget*>(QStringLiteral("列表框_数据表字段"));
        for (const char* never : {"照片", "删除状态", "会员编号", "会员ID"})
            QVERIFY(list->findItems(QString::fromUtf8(never), Qt::MatchExactly).isEmpty());
        QCOMPARE(textOf(w, QStringLiteral("组合框_查询字段")), QStringLiteral("所属工会"));
        click(w, QStringLiteral("按钮_导出到EXCEL"));
        QCOMPARE(prompts->messages, QStringList({"请加入要导出的字段！"}));
        choose(w, {"姓名"});
        w.findChild<QCheckBox*>(QStringLiteral("选择框_附加"))->setChecked(true);
        click(w, QStringLiteral("按钮_导出到EXCEL"));
        QCOMPARE(prompts->messages.last(), QStringLiteral("你选择了附加查询条件，请输入查询关键词！"));
        QVERIFY(opened.isEmpty());
        // Counted before the click, because selecting everything empties this list.
        const int available = list->count();
        click(w, QStringLiteral("按钮_全选"));  // the chosen list becomes the field list alone
        QCOMPARE(list->count(), 0);
        QCOMPARE(w.findChild<QListWidget*>(QStringLiteral("列表框_自定义导出字段"))->count(), available);
    }

    void exports_data() {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QStringList>("fields");
        QTest::addColumn<QString>("user");          // "admin" or a branch operator of 工会A
        QTest::addColumn<QString>("keywordField");  // empty: no keyword
        QTest::addColumn<QString>("keyword");
        QTest::addColumn<QStringList>("sheet");
        QTest::newRow("member table: the name twice, the recycle bin too")
            << "会员信息表" << QStringList{"姓名", "性别"} << "admin"
            << ""
            << ""
            << QStringList{"会员编号|会员姓名|姓名|性别", "M1|张三|张三|男", "M2|张%四|张%四|女", "M3|张五|张五|男",
                           "M4|李六|李六|女"};
        // 性别 exists in both tables: M1 is 男 as a member, but the expected 女 is the family record's
        // value. M9 keeps its number and gets an empty member name.
        QTest::newRow("family: own names, a row without its member")
            << "家庭成员表" << QStringList{"姓名", "性别", "称谓"} << "admin"
            << ""
            << "" << QStringList{"会员编号|会员姓名|姓名|性别|称谓", "M1|张三|张小|女|子", "M9||无主|男|父"};
        // M2 belongs to 工会A分会, below 工会A, and is included; M4 in 工会B is left out. M3 stays
        // although deleted, since no keyword is given.
        QTest::newRow("branch operator: his node and below")
            << "会员信息表" << QStringList{"所属工会"} << "branch"
            << ""
            << "" << QStringList{"会员编号|会员姓名|所属工会", "M1|张三|工会A", "M2|张%四|工会A分会", "M3|张五|工会A"};
        // 张 occurs in the names of M1, M2 and M3, but M3 is marked deleted and drops out.
        QTest::newRow("keyword: live members only")
            << "会员信息表" << QStringList{"性别"} << "admin"
            << "姓名"
            << "张" << QStringList{"会员编号|会员姓名|性别", "M1|张三|男", "M2|张%四|女"};
        // Taken as a wildcard, % would match M1 as well; only M2 has the character in its name.
        QTest::newRow("a literal %") << "会员信息表" << QStringList{"性别"} << "admin"
                                     << "姓名"
                                     << "%" << QStringList{"会员编号|会员姓名|性别", "M2|张%四|女"};
        // The keyword field belongs to the member table, so M1's record is found through its
        // member, and M9's record, having none, drops out.
        QTest::newRow("keyword on the default field, family table")
            << "家庭成员表" << QStringList{"称谓"} << "admin"
            << "所属工会"
            << "工会A" << QStringList{"会员编号|会员姓名|称谓", "M1|张三|子"};
    }
    void exports() {
        QFETCH(QString, table);
        QFETCH(QStringList, fields);
        QFETCH(QString, user);
        QFETCH(QString, keywordField);
        QFETCH(QString, keyword);
        QFETCH(QStringList, sheet);
        // Any name other than admin works as an operator of 工会A.
        if (user != QStringLiteral("admin")) {
            appContext().currentUserName = user;
            appContext().currentDepartment = QStringLiteral("工会A");
        }
        CustomExportWindow w;
        chooseTable(w, table);
        choose(w, fields);
        QCOMPARE(w.findChild<QListWidget*>(QStringLiteral("列表框_自定义导出字段"))->count(), fields.size());
        if (!keywordField.isEmpty()) {
            w.findChild<QCheckBox*>(QStringLiteral("选择框_附加"))->setChecked(true);
            w.findChild<QComboBox*>(QStringLiteral("组合框_查询字段"))->setEditText(keywordField);
            setText(w, QStringLiteral("编辑框_关键词"), keyword);
        }
        click(w, QStringLiteral("按钮_导出到EXCEL"));
        // Checked before the sheet, so a refused export shows its message rather than a missing
        // workbook.
        QCOMPARE(prompts->messages, QStringList());
        QCOMPARE(exported(), sheet);
    }

    void fieldsKeptFromAnotherTable() {
        CustomExportWindow w;
        choose(w, {"籍贯"});
        chooseTable(w, QStringLiteral("考勤记录表"));  // the chosen field stays chosen
        QCOMPARE(w.findChild<QListWidget*>(QStringLiteral("列表框_自定义导出字段"))->count(), 1);
        QCOMPARE(w.findChild<QGroupBox*>(QStringLiteral("分组框6"))->title(), QStringLiteral("自定义导出字段(1)"));
        click(w, QStringLiteral("按钮_清空"));
        QCOMPARE(w.findChild<QListWidget*>(QStringLiteral("列表框_自定义导出字段"))->count(), 0);
        // The expected number is read from the list itself, so the check does not depend on how
        // many columns the table has.
        QCOMPARE(w.findChild<QGroupBox*>(QStringLiteral("分组框5"))->title(),
                 QStringLiteral("数据表字段(%1)")
                     .arg(w.findChild<QListWidget*>(QStringLiteral("列表框_数据表字段"))->count()));
    }
};

QTEST_MAIN(CustomExportDbTest)
#include "tst_db_customexport.moc"
