/*
 * Tests how columns are picked for the member list and for the printed roster. The rules for
 * moving entries between two lists are checked first on plain PickerLists values, then two windows
 * with such a pair of lists are operated through their buttons. configurationRoundTrip follows a
 * tab's columns from the ini file into the window and back; roster hands over the hub's query and
 * columns through appContext() and reads the print back from a PDF. The member rows are seeded
 * once for the class, and init clears only the recorded messages.
 */
#include <QGroupBox>
#include <QListWidget>
#include <QPushButton>
#include <QtTest>

#include "members/MemberColumnWindows.h"
#include "members/MemberListQuery.h"
#include "platform/ColumnCatalogue.h"
#include "platform/IniFile.h"
#include "platform/ProgramFolder.h"
#include "platform/ui/ReportOutput.h"
#include "support/PdfText.h"
#include "tst_db_memberhub_seed.h"

using namespace lumetra;
using namespace hubtest;

namespace {

// Texts from top to bottom, since the order is part of what is tested. A list that is not found
// gives an empty result.
QStringList items(QWidget& w, const QString& list) {
    QStringList out;
    auto* l = child<QListWidget>(w, list);
    for (int i = 0; l && i < l->count(); ++i) out << l->item(i)->text();
    return out;
}

// The check stops a missing button before it is dereferenced; QVERIFY needs a void function for
// that.
void press(QWidget& w, const QString& button) {
    auto* b = child<QPushButton>(w, button);
    QVERIFY(b);
    b->click();
}

// The group box titles carry the number of entries, as in 表单显示项目(3), so comparing a title also
// checks the count.
QString caption(QWidget& w, const QString& box) {
    auto* g = child<QGroupBox>(w, box);
    return g ? g->title() : QString();
}

// Turns a comma-separated literal into a list: "a,b" gives two entries, and empty parts are
// dropped.
QStringList split(const char* text) {
    return QString::fromUtf8(text).split(QLatin1Char(','), Qt::SkipEmptyParts);
}

}  // namespace

class TestDbMemberColumnWindows : public QObject {
    Q_OBJECT
    HubFixture fixture;

private slots:
    void initTestCase() {
        QString error;
        QVERIFY2(fixture.setUp(&error), qPrintable(error));
        reseed(*fixture.db.connection);
    }
    // The slots compare the whole message list, so each has to start with none.
    void init() { fixture.prompts.messages.clear(); }

    // The six picker buttons' rules on the two lists and their selections.
    void pickerRules_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QStringList>("available");
        QTest::addColumn<QStringList>("chosen");
        // Row numbers count from 0, and -1 stands for no selection.
        QTest::addColumn<int>("availableRow");
        QTest::addColumn<int>("chosenRow");
        QTest::addColumn<bool>("moved");
        QTest::addColumn<QStringList>("availableAfter");
        QTest::addColumn<QStringList>("chosenAfter");
        QTest::newRow(">>> with nothing selected")
            << ">>>" << split("a,b") << split("x") << -1 << -1 << false << split("a,b") << split("x");
        // A text already among the chosen is not added twice, and it stays in the available list
        // as well.
        QTest::newRow(">>> of a text already chosen")
            << ">>>" << split("a,b") << split("a") << 0 << -1 << false << split("a,b") << split("a");
        // Row 1 is b: it leaves the available list and is appended after x, not sorted in.
        QTest::newRow(">>> moves to the end")
            << ">>>" << split("a,b,c") << split("x") << 1 << -1 << true << split("a,c") << split("x,b");
        QTest::newRow("<<< moves back") << "<<<" << split("a") << split("x,y") << -1 << 0 << true << split("a,x")
                                        << split("y");
        // What was chosen before stays in front, and the available entries follow in their own
        // order.
        QTest::newRow("全选 after one choice")
            << "全选" << split("a,b") << split("姓名") << -1 << -1 << true << QStringList() << split("姓名,a,b");
        QTest::newRow("上移 at the top") << "上移" << QStringList() << split("a,b") << -1 << 0 << false << QStringList()
                                         << split("a,b");
        // Row 2 is c, which trades places with b. At either end of the list the move is refused
        // and does not wrap round.
        QTest::newRow("上移") << "上移" << QStringList() << split("a,b,c") << -1 << 2 << true << QStringList()
                              << split("a,c,b");
        QTest::newRow("下移 at the bottom")
            << "下移" << QStringList() << split("a,b") << -1 << 1 << false << QStringList() << split("a,b");
    }
    void pickerRules() {
        QFETCH(QString, button);
        QFETCH(QStringList, available);
        QFETCH(QStringList, chosen);
        QFETCH(int, availableRow);
        QFETCH(int, chosenRow);
        QFETCH(bool, moved);
        QFETCH(QStringList, availableAfter);
        QFETCH(QStringList, chosenAfter);
        PickerLists l{available, chosen, availableRow, chosenRow};
        // Starts as true because no result is taken from pickerChooseAll; that is why the 全选 row
        // expects moved to be true.
        bool result = true;
        if (button == QStringLiteral(">>>")) result = pickerMoveRight(l);
        if (button == QStringLiteral("<<<")) result = pickerMoveLeft(l);
        if (button == QStringLiteral("全选")) pickerChooseAll(l);
        if (button == QStringLiteral("上移")) result = pickerMoveUp(l);
        if (button == QStringLiteral("下移")) result = pickerMoveDown(l);
        QCOMPARE(result, moved);
        QCOMPARE(l.available, availableAfter);
        QCOMPARE(l.chosen, chosenAfter);
        // The selection follows the moved text, here from row 2 to row 1, so pressing again moves
        // the same entry further.
        if (button == QStringLiteral("上移") && moved) QCOMPARE(l.chosenRow, chosenRow - 1);
        // After a move to the right the first available entry is selected: the moved one was at
        // row 1, and the selection ends at 0.
        if (button == QStringLiteral(">>>") && moved) QCOMPARE(l.availableRow, 0);
    }

    // A saved value comes back in its order without unknown names or the photo; saving writes
    // 会员编号 first, tells so and reloads the hub; an unconfigured tab starts empty.
    void configurationRoundTrip() {
        // The saved value mixes usable names with 无此列, which is no column, and 照片. Together with
        // the fixed 会员编号 these are left out of the window's list, so three of the six names
        // remain.
        const QString ini = ProgramFolder::file(QStringLiteral("ini/sysdata.ini"));
        QVERIFY(IniFile::write(ini, QStringLiteral("表单项目"), QStringLiteral("在职会员"),
                               QStringLiteral("会员编号,籍贯,无此列,照片,姓名,年龄")));
        int refreshed = 0;
        const QStringList tabs{QStringLiteral("在职会员"), QStringLiteral("离退休会员")};
        // The window gets its tab names from the first callback and calls the second after saving.
        // Both capture locals by reference, so those are declared before the window.
        HubColumnConfigWindow w([&] { return tabs; }, [&] { ++refreshed; });
        QCOMPARE(child<QComboBox>(w, QStringLiteral("组合框_选项卡名称"))->currentText(), QStringLiteral("在职会员"));
        QCOMPARE(items(w, QStringLiteral("列表框_表单显示项目")), split("籍贯,姓名,年龄"));
        const QStringList offered = items(w, QStringLiteral("列表框_待选择项目"));
        QVERIFY(!offered.contains(QStringLiteral("照片")) && !offered.contains(QStringLiteral("会员编号")));
        QVERIFY(!offered.contains(QStringLiteral("姓名")) && !offered.contains(QStringLiteral("年龄")));
        QCOMPARE(offered.size(), int(ColumnCatalogue::columns(QStringLiteral("会员信息表")).size()) - 4);
        QCOMPARE(caption(w, QStringLiteral("分组框6")), QStringLiteral("表单显示项目(3)"));

        // 上移 the selected 姓名 above 籍贯, then save.
        child<QListWidget>(w, QStringLiteral("列表框_表单显示项目"))->setCurrentRow(1);
        press(w, QStringLiteral("按钮_上移"));
        press(w, QStringLiteral("按钮_保存配置"));
        // Read from the file, not from the window: moving row 1 up turns 籍贯,姓名,年龄 into 姓名,籍贯,年龄,
        // written behind 会员编号. The two unusable names are gone from the setting too.
        const QString stored = IniFile::read(ini, QStringLiteral("表单项目"), QStringLiteral("在职会员"));
        QCOMPARE(stored, QStringLiteral("会员编号,姓名,籍贯,年龄"));
        QCOMPARE(fixture.prompts.messages,
                 QStringList{QStringLiteral("在职会员表单显示项目保存完毕！主界面刷新后可显示新配置效果！")});
        QCOMPARE(refreshed, 1);
        // The hub's own reading of the setting must give the same columns in the same order.
        QCOMPARE(hubColumnsFromSetting(stored), split("会员编号,姓名,籍贯,年龄"));

        // The drop-down lists the hub's tabs; a tab never configured starts empty with 年龄 last.
        auto* combo = child<QComboBox>(w, QStringLiteral("组合框_选项卡名称"));
        // Opened and closed before counting, so that entries filled in on opening would be there.
        combo->showPopup();
        combo->hidePopup();
        QCOMPARE(combo->count(), 2);
        combo->setCurrentIndex(1);
        // Setting the index from code does not emit activated, which Qt reserves for a choice by
        // the user, so the test emits it.
        emit combo->activated(1);
        QVERIFY(items(w, QStringLiteral("列表框_表单显示项目")).isEmpty());
        QCOMPARE(items(w, QStringLiteral("列表框_待选择项目")).last(), QStringLiteral("年龄"));
        QCOMPARE(caption(w, QStringLiteral("分组框6")), QStringLiteral("表单显示项目(0)"));
        // Saving an empty list is allowed and writes 会员编号 alone, with no comma after it.
        press(w, QStringLiteral("按钮_保存配置"));
        QCOMPARE(IniFile::read(ini, QStringLiteral("表单项目"), QStringLiteral("离退休会员")),
                 QStringLiteral("会员编号"));
    }

    // The roster starts from the hub's columns; the photo is never offered; 清空 refills;
    // the print is titled by the tab and lists the hub's rows with the chosen columns.
    void roster() {
        // Stands in for the state the hub leaves behind: the union filter decides which members
        // are printed, and the tab caption goes into the title. It has to be in appContext()
        // before the window is built.
        MemberListFilter f;
        f.columns = split("会员编号,姓名,年龄");
        f.scope.all = true;
        f.organisationFilter = QStringLiteral("教育分会");
        f.tabCaption = QStringLiteral("在职会员");
        appContext().hubListQuery = f;
        appContext().hubColumnList = QStringLiteral("会员编号,姓名,年龄");
        RosterFieldPickerWindow w;
        QCOMPARE(w.windowTitle(), QStringLiteral("自定义花名册信息"));
        // Unlike in the configuration window, 会员编号 is an ordinary entry here and counts towards
        // the three.
        QCOMPARE(items(w, QStringLiteral("列表框_自定义导出字段")), split("会员编号,姓名,年龄"));
        const QStringList offered = items(w, QStringLiteral("列表框_数据表字段"));
        QVERIFY(!offered.contains(QStringLiteral("照片")) && !offered.contains(QStringLiteral("姓名")));
        // Member columns only: not the table's row key nor its deletion mark.
        QVERIFY(!offered.contains(QStringLiteral("会员ID")) && !offered.contains(QStringLiteral("删除状态")));
        QVERIFY(offered.contains(QStringLiteral("所属工会")));
        QCOMPARE(caption(w, QStringLiteral("分组框6")), QStringLiteral("要输出打印的字段(3)"));
        QCOMPARE(caption(w, QStringLiteral("分组框5")), QStringLiteral("可选字段(%1)").arg(offered.size()));

        // 年龄 back to the available list.
        child<QListWidget>(w, QStringLiteral("列表框_自定义导出字段"))->setCurrentRow(2);
        press(w, QStringLiteral("按钮_左移"));
        // Moving a field changes the wording of both titles as well as the numbers: the chosen
        // side goes from 3 to 2 and the available side gains one.
        QCOMPARE(caption(w, QStringLiteral("分组框6")), QStringLiteral("自定义导出字段(2)"));
        QCOMPARE(caption(w, QStringLiteral("分组框5")), QStringLiteral("数据表字段(%1)").arg(offered.size() + 1));

        const QString folder = fixture.db.folder->file(QStringLiteral("roster"));
        // Sends the print to a PDF in the test's own folder. The setting is global to
        // ReportOutput, so it is emptied again straight after the button.
        ReportOutput::setPdfFolder(folder);
        press(w, QStringLiteral("按钮_生成花名册"));
        ReportOutput::setPdfFolder({});
        // The opening bracket is full-width and the closing one is plain; the text has to match
        // character by character, here and in the PDF.
        QCOMPARE(appContext().listReportTitle, QStringLiteral("工会会员花名册（在职会员)"));
        QVERIFY(fixture.prompts.messages.isEmpty());
        const QString text = lumetra::test::pdfRawText(ReportOutput::lastPdf());
        QVERIFY2(text.contains(QStringLiteral("工会会员花名册（在职会员)")), qPrintable(text));
        // Members who pass the union filter are printed, while 张三 must be missing. 年龄 must not
        // appear either, since it was moved back before printing.
        QVERIFY(text.contains(QStringLiteral("王五")) && text.contains(QStringLiteral("管理人")));
        QVERIFY(!text.contains(QStringLiteral("张三")) && !text.contains(QStringLiteral("年龄")));

        press(w, QStringLiteral("按钮_清空"));
        QVERIFY(items(w, QStringLiteral("列表框_自定义导出字段")).isEmpty());
        // Every member column but the photo, the row key and the deletion mark.
        QCOMPARE(items(w, QStringLiteral("列表框_数据表字段")).size(),
                 int(ColumnCatalogue::columns(QStringLiteral("会员信息表")).size()) - 3);
        QVERIFY(!items(w, QStringLiteral("列表框_数据表字段")).contains(QStringLiteral("会员ID")));
        // With no field chosen the button only asks for one. The list holds this message alone, so
        // the earlier print added none.
        press(w, QStringLiteral("按钮_生成花名册"));
        QCOMPARE(fixture.prompts.messages, QStringList{QStringLiteral("请加入要导出的字段！")});
    }
};

QTEST_MAIN(TestDbMemberColumnWindows)
#include "tst_db_membercolumnwindows.moc"
