/*
 * Presses the member window's export buttons by object name, catches the path of each workbook
 * through a Desktop open hook, and reads the file back to compare its titles and rows. The data
 * and the hook are set up once for the class. Before each test or data row, init() empties the
 * recorded paths and messages and logs admin in. A test for another operator therefore logs in
 * itself, and an empty path list means that no workbook was opened in that test.
 */
#include <QToolButton>
#include <QtTest>

#include "members/MemberHubStore.h"
#include "platform/ui/Desktop.h"
#include "platform/xlsx/WorkbookReader.h"
#include "support/ModalScript.h"
#include "tst_db_memberhub_seed.h"

using namespace lumetra;
using namespace lumetra::test;
using namespace hubtest;

// The hub's three exports to Excel, read back from the workbook they open.
class MemberExportsTest : public QObject {
    Q_OBJECT
    HubOpenerTable hubOpeners = makeHubOpenerTable();
    HubFixture fixture;
    // Refers into the fixture, so it must stay declared after it: members are initialised in
    // declaration order.
    ScriptedPrompter& prompts = fixture.prompts;
    QStringList opened;

    // Reads the first sheet of the workbook opened last. The first row of the range supplies the
    // titles and the rows below it the data; the zeros in {1, 2, 0, 0} leave the end open. Yields
    // nullopt when nothing was opened or the file cannot be read.
    std::optional<WorkbookTable> lastWorkbook(const WorkbookRange& range = {}) {
        if (opened.isEmpty()) return std::nullopt;
        WorkbookReader reader;
        if (!reader.open(opened.last())) return std::nullopt;
        return reader.readRange(reader.sheetNames().value(0), range);
    }
    static QStringList firstColumn(const WorkbookTable& t) {
        QStringList out;
        for (const QVariantList& row : t.rows) out << row.value(0).toString();
        return out;
    }
    // The check comes before the click, so a missing or disabled button fails by name instead of
    // dereferencing a null pointer.
    void press(MemberHubWindow& hub, const QString& control) {
        auto* b = hub.findChild<QToolButton*>(control);
        QVERIFY2(b && b->isEnabled(), qPrintable(control));
        b->click();
    }

private slots:
    void initTestCase() {
        QString error;
        QVERIFY2(fixture.setUp(&error), qPrintable(error));
        reseed(*fixture.db.connection);
        // An operator whose rights text is 导出会员, tied to one branch, for the scoped row of
        // fromDatabaseByScope().
        exec(*fixture.db.connection,
             QStringLiteral("INSERT INTO \"用户权限信息表\" (\"用户编号\", \"用户名称\", \"所属部门\", \"操作权限\") "
                            "VALUES ('YH009', '导出员', '总工会机关分会', '导出会员')"));
        Desktop::setOpenHook([this](const QString& path) {
            opened << path;
            return true;
        });
    }
    void cleanupTestCase() {
        // The hook captures this, so it is taken out before the test object goes away.
        Desktop::setOpenHook({});
        logInAs(QStringLiteral("admin"));
    }
    void init() {
        opened.clear();
        prompts.messages.clear();
        logInAs(QStringLiteral("admin"));
    }

    // Every member row the operator's scope holds, deleted ones included, by number, with the
    // 34 columns and the editor's six.
    void fromDatabaseByScope_data() {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("department");
        QTest::addColumn<QStringList>("members");
        QTest::newRow("admin") << "admin"
                               << "" << numbers({"M001", "M002", "M003", "M004", "M005", "M006", "M007", "M008"});
        QTest::newRow("branch operator") << "导出员"
                                         << "总工会机关分会" << numbers({"M001", "M002", "M005", "M006"});
    }
    void fromDatabaseByScope() {
        QFETCH(QString, user);
        QFETCH(QString, department);
        QFETCH(QStringList, members);
        MemberHubWindow hub(hubOpeners);
        // The login follows the construction of the window, so the exported scope must come from
        // the operator at the time of the press, not from admin, who opened it.
        logInAs(user, department);
        press(hub, QStringLiteral("超级按钮_从数据库导出"));
        QVERIFY(prompts.messages.isEmpty());
        const auto t = lastWorkbook();
        QVERIFY(t.has_value());
        QCOMPARE(t->titles, MemberHubStore::exportColumns());
        // 34 + 6 = 40; index 33 is therefore the last title before the editor's six.
        QCOMPARE(t->titles.size(), 40);
        QCOMPARE(t->titles.at(33), QStringLiteral("当前身份"));
        QCOMPARE(firstColumn(*t), members);
        QCOMPARE(t->rows.first().at(t->titles.indexOf(QStringLiteral("联系电话"))),
                 QVariant(QStringLiteral("138-M001")));
    }

    // A statement that fails says so and writes no workbook.
    void failedReadWritesNothing() {
        MemberHubWindow hub(hubOpeners);
        Connection& c = *fixture.db.connection;
        // The member table renamed (the embedded engine would read a missing column's quoted
        // name as a text).
        const QString rename = QStringLiteral("ALTER TABLE %1 RENAME TO %2");
        exec(c, rename.arg(QStringLiteral("\"会员信息表\""), QStringLiteral("\"会员信息表旧\"")));
        press(hub, QStringLiteral("超级按钮_从数据库导出"));
        // The name is put back before any check, because a failing QCOMPARE returns at once and
        // would leave later tests without the table.
        exec(c, rename.arg(QStringLiteral("\"会员信息表旧\""), QStringLiteral("\"会员信息表\"")));
        QCOMPARE(prompts.messages, QStringList{QStringLiteral("数据读取失败！")});
        QVERIFY(opened.isEmpty());
    }

    void exportNeedsTheRight() {
        MemberHubWindow hub(hubOpeners);
        logInAs(QStringLiteral("分会"), QStringLiteral("总工会机关分会"));
        for (const char* control : {"超级按钮_从数据库导出", "超级按钮_表单选择导出", "超级按钮_导出学生"})
            press(hub, QString::fromUtf8(control));
        QCOMPARE(prompts.messages, QStringList(3, QStringLiteral("对不起，你没有导出会员权，请联系管理员授予。")));
        QVERIFY(opened.isEmpty());
    }

    // 导出表单 copies the grid as shown; 表单选择导出 the ticked rows in their own sheet rows.
    void gridExports() {
        MemberHubWindow hub(hubOpeners);
        DataGrid& g = hub.memberGrid();
        QVERIFY(g.rowCount() > 3);
        press(hub, QStringLiteral("超级按钮_导出学生"));
        // Reading starts at sheet row 2, where this export has its column titles. Grid row 0 holds
        // titles too, hence rowCount() - 1 data rows.
        const auto shown = lastWorkbook({1, 2, 0, 0});
        QVERIFY(shown.has_value());
        QCOMPARE(shown->titles.value(2), QStringLiteral("会员编号"));
        QCOMPARE(shown->rows.size(), g.rowCount() - 1);

        // Grid row 3 is the third member. With the titles in sheet row 1 it lands in sheet row 4,
        // which the second read below confirms by starting there and getting the member's number
        // as a title.
        g.setChecked(3, 0, true);
        press(hub, QStringLiteral("超级按钮_表单选择导出"));
        const auto ticked = lastWorkbook();
        QVERIFY(ticked.has_value());
        QCOMPARE(ticked->titles.value(0), QStringLiteral("选择"));
        QCOMPARE(ticked->rows.size(), 1);
        QCOMPARE(ticked->rows.first().value(2), QVariant(g.text(3, 2)));
        const auto fromFour = lastWorkbook({1, 4, 0, 0});
        QCOMPARE(fromFour->titles.value(2), g.text(3, 2));
    }
};

QTEST_MAIN(MemberExportsTest)
#include "tst_db_memberexports.moc"
