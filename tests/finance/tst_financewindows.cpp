/*
 * Works the finance windows as an operator would and checks both what they show and what they
 * store. init() makes a program folder with a finance file for each test and opens db on that file
 * beside the program's own connection, so the tests can also play another workstation. The ledger
 * window opens appContext().financeConnection, which the statistics window and the report builder
 * read, so a ledger window must exist before either is used. Modal dialogs are handled by
 * ModalScript handlers, which must be added before the click that opens the dialog. Messages and
 * questions collect in prompts, from which the tests take them one by one.
 */
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPrintDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QToolTip>
#include <QtTest>

#include "core/ApplicationContext.h"
#include "finance/FinanceEntries.h"
#include "finance/FinanceEntryStore.h"
#include "finance/FinanceLedgerWindow.h"
#include "finance/FinanceMonthlyReportWindow.h"
#include "finance/FinanceStatisticsWindow.h"
#include "platform/Clock.h"
#include "platform/report/Report.h"
#include "platform/ui/ChoiceField.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/Desktop.h"
#include "platform/ui/Prompter.h"
#include "platform/ui/RefillingComboBox.h"
#include "platform/ui/ReportOutput.h"
#include "shell/MainMenu.h"
#include "support/ConnectionRace.h"
#include "support/FinanceSeed.h"
#include "support/GridInput.h"
#include "support/ModalScript.h"
#include "support/PdfText.h"
#include "support/RefusingTable.h"
#include "support/TestSupport.h"

using namespace lumetra;
using namespace lumetra::test;

namespace {

// The window must contain a grid with this object name, as the pointer is dereferenced at once.
// The ledger and the statistics window both use it.
DataGrid& gridOf(QWidget& w) {
    return *w.findChild<DataGrid*>(QStringLiteral("高级表格1"));
}

QStringList titles(DataGrid& g) {
    QStringList t;
    for (int c = 0; c < g.colCount(); ++c) t << g.text(0, c);
    return t;
}

// 财务编号 of the data rows (before the totals row).
QStringList listedNumbers(DataGrid& g) {
    // Row 0 holds the titles and the last row the totals, so both are left out. The result makes
    // sense only for the ledger, where column 2 is the number.
    QStringList n;
    for (int r = 1; r < g.rowCount() - 1; ++r) n << g.text(r, 2);
    return n;
}

int ledgerRows(Connection& c) {
    return c.scalar(QStringLiteral("SELECT COUNT(*) FROM \"财务信息表\"")).toInt();
}

// Qt emits activated only for a choice made by the user, not for setCurrentIndex(), so it is
// emitted by hand to reach the handlers that wait for it.
void choose(QWidget& w, const QString& combo, const QString& item) {
    auto* c = w.findChild<QComboBox*>(combo);
    QVERIFY2(c, qPrintable(combo));
    const int i = c->findText(item);
    QVERIFY2(i >= 0, qPrintable(item));
    c->setCurrentIndex(i);
    emit c->activated(i);
}

// Whether the widget as drawn holds a pixel of that kind.
bool hasPixel(QWidget& w, const std::function<bool(QColor)>& kind) {
    // Grabbing renders the widget with its palette and style, so the check is on the colours
    // actually drawn and not on a property.
    const QImage shot = w.grab().toImage();
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            if (kind(shot.pixelColor(x, y))) return true;
    return false;
}

// Keeps the order of pages and of the texts on them, so a test can look up the cell printed just
// before another.
QStringList pageTexts(const Report& r) {
    QStringList all;
    for (const ReportPage& p : r.layout().pages) all << p.texts();
    return all;
}

}  // namespace

// Prompter, application context, clock, PDF folder and desktop hooks are shared by the whole
// process. init() and cleanup() put them back, so that no test depends on the one before it.
class FinanceWindowsTest : public QObject {
    Q_OBJECT
    ScriptedPrompter prompts;
    // The prompter that was active before the tests, put back by cleanupTestCase() because prompts
    // is destroyed with this object.
    Prompter* previous = nullptr;
    std::unique_ptr<TestProgramFolder> folder;
    Connection db;  // the test's own look at the finance file

    // Three entries: 500 on the 4th, 100 in and 30 out on the 5th.
    void seed() {
        QVERIFY(addLedgerRow(db, "CW20160001", "2016-03-04", 500, 0, "会费", "上级拨款", "张三"));
        QVERIFY(addLedgerRow(db, "CW20160002", "2016-03-05", 100, 0, "会费", "春游集资", "李四"));
        QVERIFY(addLedgerRow(db, "CW20160003", "2016-03-05", 0, 30, "活动费", "春游车费", "张三"));
    }

private slots:
    void initTestCase() { previous = setPrompter(&prompts); }
    void cleanupTestCase() { setPrompter(previous); }
    void init() {
        prompts = ScriptedPrompter();
        resetApplicationContext();
        folder = std::make_unique<TestProgramFolder>();
        // Needed only to create the finance file; the tests work through db and through the
        // connection the ledger window opens.
        FinanceFixture maker;  // makes the file
        QString error;
        QVERIFY2(maker.setUp(&error), qPrintable(error));
        QVERIFY(db.openFile(folder->file(QStringLiteral("data/cw.db"))));
    }
    void cleanup() {
        // Closed before the folder goes, so that db holds no handle on a file inside it.
        db.close();
        folder.reset();
        // The clock, the PDF folder and the chooser hook are static settings and would otherwise
        // stay in force for the next test.
        Clock::set({});
        ReportOutput::setPdfFolder({});
        Desktop::setChooserHook({});
    }

    void pictureButtonOpensTheLedger() {
        EntryTable entries = makeEntryTable();
        registerFinanceEntries(entries);
        QVERIFY(entries.has(QStringLiteral("图形按钮3")));
        // The window has no parent and belongs to the unique_ptr. It must be destroyed through
        // reset() and not closed, because WA_DeleteOnClose would then delete it a second time.
        std::unique_ptr<QWidget> ledger(entries.opener(QStringLiteral("图形按钮3"))(nullptr));
        QVERIFY(ledger);
        QCOMPARE(ledger->windowTitle(), QStringLiteral("财务管理"));
        QVERIFY(ledger->isWindow());
        QVERIFY(ledger->testAttribute(Qt::WA_DeleteOnClose));
        QVERIFY(appContext().financeConnection && appContext().financeConnection->isOpen());
        ledger.reset();
        QVERIFY(!appContext().financeConnection);  // the connection lived with the window
    }

    void ledgerListsWithItsBalance() {
        seed();
        FinanceLedgerWindow w;
        QVERIFY(prompts.messages.isEmpty());
        // 500 + 100 - 30.
        QCOMPARE(textOf(w, "透明标签_余额"), QStringLiteral("当前余额：570.00"));
        DataGrid& g = gridOf(w);
        QCOMPARE(titles(g), (QStringList{"选择", "序号", "财务编号", "发生时间", "收支类别", "经费类别", "收支摘要",
                                         "经手人", "收入", "支出", "余额"}));
        QCOMPARE(listedNumbers(g), (QStringList{"CW20160001", "CW20160002", "CW20160003"}));
        // Entries of one day share the balance at the end of that day: both rows of the 5th show
        // 500 + 100 - 30 = 570, and no row shows the 600 in between.
        QCOMPARE(g.text(2, 10), QStringLiteral("570.00"));
        QCOMPARE(g.text(3, 10), QStringLiteral("570.00"));
        QCOMPARE(g.text(4, 1), QStringLiteral("合计"));
        // The total adds up the income column: 500 + 100.
        QCOMPARE(g.text(4, 8), QStringLiteral("600.00"));
        QCOMPARE(g.text(4, 10), QString());  // no sum of the balance
        // Income is drawn green and expense red, while the totals row keeps the default colour,
        // which an invalid QColor stands for.
        QCOMPARE(g.textColor(1, 8), QColor(128, 160, 128));
        QCOMPARE(g.textColor(3, 9), QColor(255, 0, 0));
        QCOMPARE(g.textColor(4, 9), QColor());
        // The tick box column takes input; the number identifies the stored entry and must not be
        // edited in the list.
        QVERIFY(!g.isColumnReadOnly(0));
        QVERIFY(g.isColumnReadOnly(2));

        // Showing income alone drops the expense entry and also the columns 支出 and 余额. mid(2)
        // skips the tick box and 序号.
        choose(w, "组合框_载入内容", "收入");
        QCOMPARE(titles(g).mid(2),
                 (QStringList{"财务编号", "发生时间", "收支类别", "经费类别", "收支摘要", "经手人", "收入"}));
        QCOMPARE(listedNumbers(g), (QStringList{"CW20160001", "CW20160002"}));
        // With two entries listed, the totals row moves up to row 3.
        QCOMPARE(g.text(3, 8), QStringLiteral("600.00"));
    }

    // An entry without a date (older data) counts before the dated ones: the last 余额 cell, the
    // label and the month's report show one balance.
    void oneBalanceWithAnUndatedEntry() {
        seed();
        QVERIFY(addLedgerRow(db, "CW20150009", QString(), 0, 11.73, "会费", "旧账"));
        FinanceLedgerWindow w;
        DataGrid& g = gridOf(w);
        QCOMPARE(listedNumbers(g), (QStringList{"CW20150009", "CW20160001", "CW20160002", "CW20160003"}));
        // The undated entry comes first, so the balance starts at 0 - 11.73 and is negative until
        // the 500 arrives.
        QCOMPARE(g.text(1, 10), QStringLiteral("-11.73"));
        // 570 - 11.73. The last entry stands one row above the totals, hence rowCount() - 2.
        QCOMPARE(g.text(g.rowCount() - 2, 10), QStringLiteral("558.27"));
        QCOMPARE(textOf(w, "透明标签_余额"), QStringLiteral("当前余额：558.27"));
        Report r;
        QVERIFY(FinanceMonthlyReportWindow::buildMonthlyReport(r, QDate(2016, 3, 1), QDate(2016, 3, 31)));
        const QStringList texts = pageTexts(r);
        // Everything before March counts as the previous balance. That is the undated entry alone,
        // since the seeded entries are all dated in March.
        QVERIFY2(texts.contains(QStringLiteral("上月余额：-11.73")), qPrintable(texts.join('|')));
        QVERIFY2(texts.contains(QStringLiteral("本月余额：558.27")), qPrintable(texts.join('|')));
        QVERIFY2(texts.contains(QStringLiteral("558.27")), qPrintable(texts.join('|')));
    }

    void ledgerQueries() {
        seed();
        FinanceLedgerWindow w;
        DataGrid& g = gridOf(w);
        click(w, "按钮_查询");
        QCOMPARE(prompts.messages.takeLast(), QStringLiteral("请输入关键词！"));
        choose(w, "组合框_查询字段", "收支摘要");
        setText(w, "编辑框_关键词", "春游");
        click(w, "按钮_查询");
        QCOMPARE(listedNumbers(g), (QStringList{"CW20160002", "CW20160003"}));
        // The query narrows the rows but not the sum: the 500 of the hidden first entry is still
        // part of this balance.
        QCOMPARE(g.text(1, 10), QStringLiteral("570.00"));  // the balance of the whole ledger
        // The keyword is kept; the column is read at every reload.
        setText(w, "编辑框_关键词", "ignored until a query button");
        choose(w, "组合框_查询字段", "经手人");
        click(w, "按钮_刷新账目");
        // The kept keyword 春游 is now looked up in 经手人, where no entry has it. The text just typed
        // has no effect yet.
        QVERIFY(listedNumbers(g).isEmpty());
        choose(w, "组合框_查询字段", "收支摘要");
        // Clearing drops the kept keyword, so all three entries are back even though a column is
        // still chosen.
        click(w, "按钮_清除查询");
        QCOMPARE(listedNumbers(g).size(), 3);

        click(w, "按钮_执行日期段查询");
        QCOMPARE(prompts.messages.takeLast(), QStringLiteral("请选择好起始日期、终止日期！"));
        setText(w, "编辑框_起始日期", "2016年3月5日");
        // There is no month 13, so the field counts as not filled in and the same message appears
        // as for an empty one.
        setText(w, "编辑框_终止日期", "2016年13月5日");
        click(w, "按钮_执行日期段查询");
        QCOMPARE(prompts.messages.takeLast(), QStringLiteral("请选择好起始日期、终止日期！"));
        setText(w, "编辑框_终止日期", "2016年3月5日");
        // Start and end are the same day, and both entries of that day are found, so both limits
        // are inclusive.
        click(w, "按钮_执行日期段查询");
        QCOMPARE(listedNumbers(g), (QStringList{"CW20160002", "CW20160003"}));

        setText(w, "编辑框_关键词", "");
        // The combined query asks for the keyword first; the message about all three fields comes
        // when a keyword is there but a date is missing.
        click(w, "按钮_日期段和字段条件组合查询");
        QCOMPARE(prompts.messages.takeLast(), QStringLiteral("请输入关键词！"));
        setText(w, "编辑框_关键词", "车费");
        setText(w, "编辑框_起始日期", "");
        click(w, "按钮_日期段和字段条件组合查询");
        QCOMPARE(prompts.messages.takeLast(), QStringLiteral("组合查询要求关键词、起始日期、终止日期等均设置好！"));
        setText(w, "编辑框_起始日期", "2016年3月1日");
        click(w, "按钮_日期段和字段条件组合查询");
        // Three entries lie in the period, and 车费 occurs in the summary of one of them.
        QCOMPARE(listedNumbers(g), QStringList{"CW20160003"});
        QVERIFY(prompts.messages.isEmpty());
    }

    void selectionAndModifyWithoutOne() {
        seed();
        FinanceLedgerWindow w;
        QVERIFY(showForInput(w));
        DataGrid& g = gridOf(w);
        moveToRow(g, 2, RowMove::Click);
        QCOMPARE(appContext().selectedFinanceNumber, QStringLiteral("CW20160002"));
        // Moving to the totals row must clear the number, or 账目修改 would open the entry selected
        // before it.
        moveToRow(g, 4, RowMove::Click);  // the totals row
        QCOMPARE(appContext().selectedFinanceNumber, QString());
        // No editor opens here; the message is the whole reaction.
        click(w, "按钮_账目修改");
        QCOMPARE(prompts.messages, QStringList{"当前没有数据被选择，不能执行此操作！"});
        // A reload leaves nothing selected that is not the row shown.
        moveToRow(g, 2, RowMove::Click);
        click(w, "按钮_刷新账目");
        // Whether the reload keeps a cursor row or not, the selected number must be that of the
        // row shown, or empty when there is none.
        QCOMPARE(appContext().selectedFinanceNumber, g.cursorRow() >= 1 ? g.text(g.cursorRow(), 2) : QString());
    }

    // The entry 账目修改 opens is the one on the highlighted row, however it became so: a click,
    // a right-click, an arrow key, or an entry just added or changed in the editor.
    void modifyTakesTheRowShown_data() {
        QTest::addColumn<QString>("move");
        QTest::addColumn<QString>("changed");
        QTest::newRow("after an addition") << "add"
                                           << "CW20160004";
        QTest::newRow("after a change") << "modify"
                                        << "CW20160002";
        for (const RowMove how : rowMoves())
            QTest::newRow(qPrintable(rowMoveName(how))) << rowMoveName(how) << "CW20160002";
    }
    // Runs in two steps: the first gets a row highlighted in the way the data row names, the
    // second opens 账目修改 and changes the summary. Reading the file through db then shows which
    // entry was really changed.
    void modifyTakesTheRowShown() {
        QFETCH(QString, move);
        QFETCH(QString, changed);
        // New numbers contain the year of the clock, so it is fixed to make the added entry
        // CW20160004.
        Clock::set(QDateTime(QDate(2016, 3, 10), QTime(9, 0)));
        seed();
        FinanceLedgerWindow w;
        QVERIFY(showForInput(w));
        DataGrid& g = gridOf(w);
        // A failed check inside a handler returns from the handler only, not from the test
        // function, so the results are checked again after the dialog has closed.
        ModalScript script;
        if (move == QStringLiteral("add")) {
            script.add("FinanceEntryEditorWindow", [&](QDialog& e) {
                typeInto(e.findChild<QLineEdit*>("编辑框_发生日期"), QStringLiteral("2016年3月9日"));
                choose(e, "组合框_收支类别", "收入");
                setText(e, "编辑框_经费类别", "会费");
                setText(e, "编辑框_收支摘要", "三月会费");
                setText(e, "编辑框_经手人", "王五");
                setText(e, "编辑框_发生金额", "7");
                click(e, "按钮_保存");
            });
            click(w, "按钮_新账登记");
        } else if (move == QStringLiteral("modify")) {
            moveToRow(g, 2, RowMove::Click);
            script.add("FinanceEntryEditorWindow", [&](QDialog& e) {
                setText(e, "编辑框_经手人", "赵六");
                click(e, "按钮_保存");
            });
            click(w, "按钮_账目修改");
        } else {
            QVERIFY(moveToRowNamed(g, move, 3, 2));
            // A right-click leaves the pop-up menu open, and it is hidden before the test goes on
            // to the button.
            if (auto* menu = w.findChild<QMenu*>(QStringLiteral("右键菜单"))) menu->hide();
        }
        // Checked before the editor opens, so a wrong highlight can be told apart from a wrong
        // entry in the editor.
        QCOMPARE(g.text(g.cursorRow(), 2), changed);
        script.add("FinanceEntryEditorWindow", [&](QDialog& e) {
            QCOMPARE(textOf(e, "编辑框_财务编号"), changed);
            setText(e, "编辑框_收支摘要", "改过");
            click(e, "按钮_保存");
        });
        click(w, "按钮_账目修改");
        QVERIFY(!script.unexpected);
        Recordset rs;
        QVERIFY(db.query(rs, QStringLiteral("SELECT \"财务编号\" FROM \"财务信息表\" WHERE \"收支摘要\" = '改过'")));
        QStringList numbers;
        for (rs.moveFirst(); !rs.eof(); rs.moveNext()) numbers << rs.text(QStringLiteral("财务编号"));
        // A single number in the list proves that the summary of this entry was changed and no
        // other.
        QCOMPARE(numbers, QStringList{changed});
    }

    // Ticked entries of which another workstation removed one (its number then given, or not, to
    // a new entry there): the list still shows the removed one; 删除账目 removes the ticked entries
    // still stored as listed, never the new entry, says nothing, and the list shows what is stored.
    void tickedDeleteRemovesWhatIsStoredAsListed_data() {
        QTest::addColumn<bool>("numberGivenAgain");
        QTest::newRow("removed") << false;
        QTest::newRow("removed, its number given again") << true;
    }
    void tickedDeleteRemovesWhatIsStoredAsListed() {
        QFETCH(bool, numberGivenAgain);
        seed();
        FinanceLedgerWindow w;
        DataGrid& g = gridOf(w);
        QCOMPARE(listedNumbers(g), (QStringList{"CW20160001", "CW20160002", "CW20160003"}));
        // Ticks CW20160001, which stays as it is, and CW20160003, which is removed behind the
        // window's back on the next line.
        g.setChecked(1, 0, true);
        g.setChecked(3, 0, true);
        QVERIFY(db.execute(QStringLiteral("DELETE FROM \"财务信息表\" WHERE \"财务编号\" = 'CW20160003'")).ok);
        // Takes the same number but other contents, so a delete that went by the number alone
        // would remove the wrong entry.
        if (numberGivenAgain) QVERIFY(addLedgerRow(db, "CW20160003", "2016-03-06", 0, 80, "办公费", "打印纸", "王五"));
        click(w, "按钮_删除账目");
        QCOMPARE(prompts.questions.takeLast(), QStringLiteral("确定要删除当前选择的全部数据么？"));
        QCOMPARE(prompts.messages, QStringList());
        // CW20160001 is deleted in both cases. CW20160002 was never ticked, and the new CW20160003
        // differs from the listed one and stays.
        const QStringList left = numberGivenAgain ? QStringList{"CW20160002", "CW20160003"} : QStringList{"CW20160002"};
        QCOMPARE(ledgerRows(db), int(left.size()));
        if (numberGivenAgain)
            QCOMPARE(
                db.scalar(QStringLiteral("SELECT \"收支摘要\" FROM \"财务信息表\" WHERE \"财务编号\" = 'CW20160003'"))
                    .toString(),
                QStringLiteral("打印纸"));
        // The list shows what is stored, unticked.
        QCOMPARE(listedNumbers(g), left);
        // A tick left over after the reload would put an entry into the next deletion that nobody
        // chose for it.
        for (int r = 1; r <= int(left.size()); ++r) QVERIFY(!g.isChecked(r, 0));
    }

    void tickedDeleteIsWholeOrNothing() {
        seed();
        FinanceLedgerWindow w;
        DataGrid& g = gridOf(w);
        click(w, "按钮_删除账目");
        QCOMPARE(prompts.messages.takeLast(), QStringLiteral("目前不有账目被选择，请 勾选 要删除的账目！"));
        g.setChecked(1, 0, true);
        g.setChecked(2, 0, true);
        // From here the file refuses the write on CW20160002, while CW20160001 could still be
        // deleted.
        QVERIFY(refuseWrites(db, QStringLiteral("财务信息表"), QStringLiteral("财务编号"), QStringLiteral("CW20160002"),
                             nullptr, true));
        click(w, "按钮_删除账目");
        QCOMPARE(prompts.questions.takeLast(), QStringLiteral("确定要删除当前选择的全部数据么？"));
        QCOMPARE(prompts.messages.takeLast(), QStringLiteral("信息保存失败！"));
        // The deletion of CW20160001 is undone together with the refused one, so all three entries
        // are still stored.
        QCOMPARE(ledgerRows(db), 3);
        QCOMPARE(listedNumbers(g).size(), 3);

        QVERIFY(allowWrites(db, QStringLiteral("财务信息表")));
        g.setChecked(2, 0, true);
        // The one answer is used up by the next question. With no answer waiting, the prompter
        // agrees, as the deletions without a set answer show.
        prompts.answers = {false};
        click(w, "按钮_删除账目");
        QCOMPARE(ledgerRows(db), 3);  // cancelled
        // The pop-up menu's item deletes the ticked entries too.
        g.setChecked(2, 0, true);
        auto* menu = w.findChild<QMenu*>(QStringLiteral("右键菜单"));
        QVERIFY(menu);
        // Triggering the menu's first action runs the deletion without opening the menu on screen.
        menu->actions().first()->trigger();
        // Holds just the entry ticked now, and nothing from the attempts that were refused or
        // cancelled.
        QCOMPARE(appContext().tickedFinanceNumbers, QStringList{"CW20160002"});
        QCOMPARE(ledgerRows(db), 2);
        // 570 less the 100 of the deleted entry.
        QCOMPARE(textOf(w, "透明标签_余额"), QStringLiteral("当前余额：470.00"));
        QVERIFY(prompts.messages.isEmpty());
    }

    void anEmptyLedger() {
        FinanceLedgerWindow w;
        QCOMPARE(textOf(w, "透明标签_余额"), QStringLiteral("当前余额：0.00"));
        DataGrid& g = gridOf(w);
        QCOMPARE(g.rowCount(), 2);  // the titles and an empty last row
        // With no entries the last row stays blank and does not say 合计.
        QCOMPARE(g.text(1, 1), QString());
        click(w, "按钮_删除账目");
        QCOMPARE(prompts.messages, QStringList{"目前不有账目被选择，请 勾选 要删除的账目！"});
    }

    void aFileThatIsNoDatabase() {
        // The test's own connection has to let go of the file before it is overwritten.
        db.close();
        QFile f(folder->file(QStringLiteral("data/cw.db")));
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // 4096 bytes of x carry no database header, so the file exists but cannot be opened as a
        // database.
        f.write(QByteArray(4096, 'x'));
        f.close();
        FinanceLedgerWindow w;
        QCOMPARE(prompts.messages, QStringList{"财务数据库连接失败！"});
        QCOMPARE(textOf(w, "透明标签_余额"), QString());
        // Not even the title row is built, unlike an empty ledger, which has two rows.
        QCOMPARE(gridOf(w).rowCount(), 0);
        // Nothing can be pressed that would run on the file that did not open.
        for (const char* name : {"按钮_刷新账目", "按钮_删除账目", "按钮_新账登记", "按钮_账目修改",
                                 "按钮_经费类别设置", "按钮_生成月报表", "按钮_打印明细", "按钮_财务统计", "按钮_查询",
                                 "按钮_执行日期段查询", "按钮_日期段和字段条件组合查询", "按钮_清除查询"})
            QVERIFY2(!w.findChild<QPushButton*>(QString::fromUtf8(name))->isEnabled(), name);
        QVERIFY(!w.findChild<QComboBox*>(QStringLiteral("组合框_载入内容"))->isEnabled());
    }

    // An amount stored past what a 64-bit sum of cents holds (written by another program): the
    // ledger and the monthly report say that they cannot read the entries instead of showing 0.
    void unreadableSumsAreTold() {
        seed();
        QVERIFY(addLedgerRow(db, "CW20160004", "2016-03-06", 99999999999999999999.0, 0, "会费", "误录"));
        QVERIFY(addLedgerRow(db, "CW20160005", "2016-03-07", 99999999999999999999.0, 0, "会费", "误录"));
        FinanceLedgerWindow w;
        // Reported once on opening, although both the list and the balance label need the entries.
        QCOMPARE(prompts.messages, QStringList{"数据读取失败！"});
        // The caption stays without a figure, because 0.00 would look like a real balance.
        QCOMPARE(textOf(w, "透明标签_余额"), QStringLiteral("当前余额："));
        click(w, "按钮_清除查询");
        // Each reload that fails reports it again, so clearing the query adds a second message.
        QCOMPARE(prompts.messages, (QStringList{"数据读取失败！", "数据读取失败！"}));
        // Emptied so that the handler below sees nothing but the report's own message.
        prompts.messages.clear();
        ModalScript script;
        script.add("FinanceMonthlyReportWindow", [&](QDialog& d) {
            setText(d, "编辑框_起始日期", "2016年3月1日");
            setText(d, "编辑框_截止日期", "2016年3月31日");
            click(d, "按钮_打印月报表");
            QCOMPARE(prompts.messages, QStringList{"数据读取失败！"});
        });
        click(w, "按钮_生成月报表");
        QVERIFY(!script.unexpected);
    }

    void newEntriesAndASecondSave() {
        // The year in the proposed number comes from the clock. With CW20160041 stored as the
        // highest of 2016, the next one is CW20160042.
        Clock::set(QDateTime(QDate(2016, 3, 10), QTime(9, 0)));
        QVERIFY(addLedgerRow(db, "CW20160041", "2016-03-01", 10, 0));
        QVERIFY(db.execute(QStringLiteral("INSERT INTO \"经费类别表\" VALUES ('会费'), ('办公费')")).ok);
        FinanceLedgerWindow w;
        ModalScript script;
        script.add("FinanceEntryEditorWindow", [&](QDialog& e) {
            QCOMPARE(textOf(e, "编辑框_财务编号"), QStringLiteral("CW20160042"));
            QVERIFY(e.findChild<QLineEdit*>("编辑框_财务编号")->isReadOnly());
            // 新增 stays disabled until the shown entry has been saved.
            QVERIFY(!e.findChild<QPushButton*>("按钮_新增")->isEnabled());
            auto* categories = e.findChild<QComboBox*>("组合框_经费类别");
            QCOMPARE(categories->count(), 2);
            // The order is by character code: 会 (U+4F1A) comes before 办 (U+529E), although the
            // readings would sort the other way round.
            QCOMPARE(categories->itemText(0), QStringLiteral("会费"));  // ascending
            click(e, "按钮_保存");
            QCOMPARE(prompts.messages.takeLast(), QStringLiteral("紫色的项目必须填写才能保存！"));
            // The date is typed, not picked.
            typeInto(e.findChild<QLineEdit*>("编辑框_发生日期"), QStringLiteral("2016年3月9日"));
            choose(e, "组合框_收支类别", "收入");
            setText(e, "编辑框_经费类别", "会费");
            setText(e, "编辑框_收支摘要", "三月会费");
            setText(e, "编辑框_经手人", "王五");
            // 0.0000001 is a number above zero but rounds to no cent, so it is treated like 0 and
            // like an empty field.
            for (const char* zero : {"", "0", "0.0000001"}) {
                setText(e, "编辑框_发生金额", zero);
                click(e, "按钮_保存");
                QCOMPARE(prompts.messages.takeLast(), QStringLiteral("发生金额必须大于0"));
            }
            // Past the cent or the bounds, or not an amount: refused naming the field.
            for (const char* bad : {"99999999999999999999", "-10", "12斤"}) {
                setText(e, "编辑框_发生金额", bad);
                click(e, "按钮_保存");
                QCOMPARE(prompts.messages.takeLast(), QStringLiteral("发生金额应为0至999,999,999.99之间的金额！"));
            }
            // Still just the entry added at the start: none of the refused saves wrote anything.
            QCOMPARE(ledgerRows(db), 1);
            // One cent is the smallest amount that can be saved.
            setText(e, "编辑框_发生金额", "0.01");
            click(e, "按钮_保存");
            QCOMPARE(prompts.messages.takeLast(), QStringLiteral("数据保存成功！"));
            QVERIFY(e.findChild<QPushButton*>("按钮_新增")->isEnabled());
            // A second save changes the saved entry instead of adding it again.
            setText(e, "编辑框_发生金额", "25.5");
            click(e, "按钮_保存");
            QCOMPARE(prompts.messages.takeLast(), QStringLiteral("数据保存成功！"));
            // One entry from the start and one from the editor. Had the second save inserted
            // again, there would be three.
            QCOMPARE(ledgerRows(db), 2);
            QCOMPARE(db.scalar(QStringLiteral("SELECT \"收入\" FROM \"财务信息表\" WHERE \"财务编号\" = 'CW20160042'"))
                         .toDouble(),
                     25.5);
            // The pop-up lists offer each stored value once, the new one included.
            auto* summaries = e.findChild<RefillingComboBox*>("组合框_收支摘要");
            // The list is refilled when it is about to open, so the signal is emitted by hand to
            // get the new values without showing the pop-up.
            emit summaries->aboutToShowPopup();
            QVERIFY(summaries->findText(QStringLiteral("三月会费")) >= 0);
            // The income's green goes with it: a new entry starts uncoloured.
            auto* amount = e.findChild<QLineEdit*>("编辑框_发生金额");
            const auto incomeGreen = [](QColor c) { return c == QColor(128, 160, 128); };
            QVERIFY(hasPixel(*amount, incomeGreen));
            click(e, "按钮_新增");
            // Since 42 is stored by now, the new form proposes 43. That number is only shown and
            // not reserved.
            QCOMPARE(textOf(e, "编辑框_财务编号"), QStringLiteral("CW20160043"));
            QCOMPARE(textOf(e, "编辑框_发生金额"), QString());
            QVERIFY(!hasPixel(*amount, incomeGreen));
            QCOMPARE(e.findChild<QLabel*>("标签_发生金额")->palette().color(QPalette::WindowText),
                     e.palette().color(QPalette::WindowText));
        });
        click(w, "按钮_新账登记");
        QVERIFY(!script.unexpected);
        QCOMPARE(appContext().financeEntryMode, 0);
        // CW20160043 is missing, because the editor closed without saving it.
        QCOMPARE(listedNumbers(gridOf(w)), (QStringList{"CW20160041", "CW20160042"}));
        // 10 from the start and 25.50 from the second save; the 0.01 of the first save has been
        // replaced.
        QCOMPARE(textOf(w, "透明标签_余额"), QStringLiteral("当前余额：35.50"));
        // Appending an empty text makes the database return the value as text, so the stored form
        // itself is compared and not a date converted on reading.
        QCOMPARE(
            db.scalar(QStringLiteral("SELECT \"发生时间\" || '' FROM \"财务信息表\" WHERE \"财务编号\" = 'CW20160042'"))
                .toString(),
            QStringLiteral("2016-03-09 00:00:00"));
    }

    // A date that reads as the empty date is no date: the save is refused naming the field.
    void theEditorRefusesAnEntryWithoutDate() {
        Clock::set(QDateTime(QDate(2016, 3, 10), QTime(9, 0)));
        FinanceLedgerWindow w;
        ModalScript script;
        script.add("FinanceEntryEditorWindow", [&](QDialog& e) {
            // Summary and handler are left alone and the last save still succeeds, so these two
            // fields are not required.
            choose(e, "组合框_收支类别", "收入");
            setText(e, "编辑框_经费类别", "会费");
            setText(e, "编辑框_发生金额", "5");
            // 1899-12-30 and a date before it are refused alike, whichever way they are written.
            for (const char* empty : {"1899年12月30日", "1800-1-1"}) {
                setText(e, "编辑框_发生日期", empty);
                click(e, "按钮_保存");
                QCOMPARE(prompts.messages.takeLast(), QStringLiteral("发生日期必须填写！"));
            }
            // Checked before the good save, so the one entry counted at the end must come from
            // that save.
            QCOMPARE(ledgerRows(db), 0);
            setText(e, "编辑框_发生日期", "2016年3月9日");
            click(e, "按钮_保存");
            QCOMPARE(prompts.messages.takeLast(), QStringLiteral("数据保存成功！"));
        });
        click(w, "按钮_新账登记");
        QVERIFY(!script.unexpected);
        QCOMPARE(ledgerRows(db), 1);
    }

    // The number shown is stored by another instance before 保存: the save takes the next free
    // one, shows it and names it in its message; a second save changes that entry, and 新增
    // goes on from it.
    void aShownNumberTakenMeanwhileMovesOn() {
        Clock::set(QDateTime(QDate(2016, 3, 10), QTime(9, 0)));
        QVERIFY(addLedgerRow(db, "CW20160041", "2016-03-01", 10, 0));
        FinanceLedgerWindow w;
        ModalScript script;
        script.add("FinanceEntryEditorWindow", [&](QDialog& e) {
            QCOMPARE(textOf(e, "编辑框_财务编号"), QStringLiteral("CW20160042"));
            // Stored after the editor has shown this number and before it saves, which is the gap
            // between proposing and using a number.
            QVERIFY(addLedgerRow(db, "CW20160042", "2016-03-02", 7, 0));
            setText(e, "编辑框_发生日期", "2016年3月9日");
            choose(e, "组合框_收支类别", "支出");
            setText(e, "编辑框_经费类别", "会费");
            setText(e, "编辑框_发生金额", "3");
            click(e, "按钮_保存");
            // The message names both numbers, because the operator may already have written down
            // the first one.
            QCOMPARE(prompts.messages.takeLast(),
                     QStringLiteral("数据保存成功！编号已改为 CW20160043（CW20160042 已被其他工作站使用）。"));
            QCOMPARE(textOf(e, "编辑框_财务编号"), QStringLiteral("CW20160043"));
            // From now on the editor works on CW20160043, so the higher amount must go there and
            // not into the other station's entry.
            setText(e, "编辑框_发生金额", "4");
            click(e, "按钮_保存");
            QCOMPARE(prompts.messages.takeLast(), QStringLiteral("数据保存成功！"));
            click(e, "按钮_新增");
            QCOMPARE(textOf(e, "编辑框_财务编号"), QStringLiteral("CW20160044"));
        });
        click(w, "按钮_新账登记");
        QVERIFY(!script.unexpected);
        // Three entries: the second save has added none.
        QCOMPARE(listedNumbers(gridOf(w)), (QStringList{"CW20160041", "CW20160042", "CW20160043"}));
        QCOMPARE(db.scalar(QStringLiteral("SELECT \"支出\" FROM \"财务信息表\" WHERE \"财务编号\" = 'CW20160043'"))
                     .toDouble(),
                 4.0);
        // The entry of the other station keeps its 7 after both saves.
        QCOMPARE(db.scalar(QStringLiteral("SELECT \"收入\" FROM \"财务信息表\" WHERE \"财务编号\" = 'CW20160042'"))
                     .toDouble(),
                 7.0);
    }

    // Two program instances on the finance file adding entries at once, each number proposed
    // before its save as the editor does: every save is stored under a number of its own, the
    // one it reports.
    void racedNewEntriesTakeFreeNumbers() {
        Clock::set(QDateTime(QDate(2016, 3, 10), QTime(9, 0)));
        const QString file = folder->file(QStringLiteral("data/cw.db"));
        // Each side opens its own connection to the same file, as two running programs would, and
        // saves 40 entries.
        const QList<RaceSide> sides = raceOnConnections(
            2, [&file](Connection& mine) { return mine.openFile(file); },
            [](Connection& mine, RaceSide& side) {
                const FinanceEntryStore store(mine);
                for (int i = 0; i < 40; ++i) {
                    FinanceEntry e;
                    // The other side may store this number before the insert below. insert() then
                    // moves on to a free one and writes it back into e.number.
                    e.number = store.NextFinanceNumber(Clock::today().year());
                    e.date = QDate(2016, 3, 5);
                    e.kind = QStringLiteral("收入");
                    e.fundCategory = QStringLiteral("会费");
                    e.amount = Money::fromCents(100);
                    // e.number is read after this call, so the list of saved numbers holds what
                    // was really stored.
                    const ExecResult saved = store.insert(e);
                    if (saved)
                        side.saved << e.number;
                    else
                        side.failures << e.number + QStringLiteral(": ") + saved.error;
                }
            });
        QCOMPARE(raceFailures(sides), QStringList());
        QStringList reported = raceSaved(sides);
        // The two sides take turns in no fixed order, so the numbers are sorted before they are
        // compared with the file.
        reported.sort();
        QStringList stored;
        QVERIFY(
            columnTexts(db, QStringLiteral("SELECT \"财务编号\" FROM \"财务信息表\" ORDER BY \"财务编号\""), stored));
        // Equal lists mean that no reported entry is missing and none was stored under a number
        // other than the one reported.
        QCOMPARE(reported, stored);
        QCOMPARE(stored.size(), 80);
        // 80 entries that end at number 80 leave no gap, although many proposals may have been
        // overtaken.
        QCOMPARE(stored.last(), QStringLiteral("CW20160080"));
    }

    // The stored entry cannot be read when the editor opens: it says why and can only be read.
    void unreadEntryIsNeverSaved() {
        seed();
        FinanceLedgerWindow w;
        QVERIFY(showForInput(w));
        // The entry has to be selected while the table can still be read, because 账目修改 takes the
        // number from the selection.
        moveToRow(gridOf(w), 2, RowMove::Click);
        // With the table renamed, the editor's read fails although the connection itself is fine.
        QVERIFY(db.execute(QStringLiteral("ALTER TABLE \"财务信息表\" RENAME TO \"财务信息表_\"")).ok);
        // Without this flag the test would also pass if the editor never opened.
        bool shown = false;
        ModalScript script;
        script.add("FinanceEntryEditorWindow", [&](QDialog& e) {
            shown = true;
            // The table gets its name back first, so a save could work again and only the disabled
            // buttons stand in its way.
            QVERIFY(db.execute(QStringLiteral("ALTER TABLE \"财务信息表_\" RENAME TO \"财务信息表\"")).ok);
            QCOMPARE(prompts.messages.size(), 1);
            QVERIFY2(prompts.messages.first().startsWith(QStringLiteral("该数据读取失败，本窗口只能查看，不能保存。")),
                     qPrintable(prompts.messages.first()));
            QVERIFY(!e.findChild<QPushButton*>("按钮_保存")->isEnabled());
            QVERIFY(!e.findChild<QPushButton*>("按钮_修改")->isEnabled());
            // 修改 must not unlock 保存 here, since the fields never received the stored values and
            // would overwrite them.
            click(e, "按钮_修改");
            QVERIFY(!e.findChild<QPushButton*>("按钮_保存")->isEnabled());
        });
        click(w, "按钮_账目修改");
        QVERIFY(shown);
        QCOMPARE(ledgerRows(db), 3);
    }

    void modifyMovesTheAmountAndAVanishedEntryFails() {
        seed();
        FinanceLedgerWindow w;
        QVERIFY(showForInput(w));
        moveToRow(gridOf(w), 2, RowMove::Click);
        ModalScript script;
        script.add("FinanceEntryEditorWindow", [&](QDialog& e) {
            // An existing entry is being changed, so the button for starting another one is
            // hidden.
            QVERIFY(e.findChild<QPushButton*>("按钮_新增")->isHidden());
            QCOMPARE(textOf(e, "编辑框_财务编号"), QStringLiteral("CW20160002"));
            QCOMPARE(textOf(e, "编辑框_发生日期"), QStringLiteral("2016年3月5日"));
            QCOMPARE(textOf(e, "编辑框_收支类别"), QStringLiteral("收入"));
            QCOMPARE(textOf(e, "编辑框_发生金额"), QStringLiteral("100.00"));
            auto* amount = e.findChild<QLineEdit*>("编辑框_发生金额");
            // The amount is drawn dark on the green of an income, light on the red of an expense.
            QVERIFY(hasPixel(*amount, [](QColor c) { return c.red() < 60 && c.green() < 60 && c.blue() < 60; }));
            choose(e, "组合框_收支类别", "支出");
            // Smoothed letters mix with the background, so the text colour is tested with limits;
            // the red background is flat and is compared exactly on the next line.
            QVERIFY(hasPixel(*amount, [](QColor c) { return c.red() > 220 && c.green() > 200 && c.blue() > 200; }));
            QVERIFY(hasPixel(*amount, [](QColor c) { return c == QColor(255, 0, 0); }));
            click(e, "按钮_保存");
            QCOMPARE(prompts.messages.takeLast(), QStringLiteral("数据保存成功！"));
        });
        click(w, "按钮_账目修改");
        // Changing the kind moves the amount to the other column. Had the income of 100 stayed,
        // the entry would count on both sides.
        QCOMPARE(db.scalar(QStringLiteral("SELECT \"收入\" FROM \"财务信息表\" WHERE \"财务编号\" = 'CW20160002'"))
                     .toDouble(),
                 0.0);
        QCOMPARE(db.scalar(QStringLiteral("SELECT \"支出\" FROM \"财务信息表\" WHERE \"财务编号\" = 'CW20160002'"))
                     .toDouble(),
                 100.0);
        // 500 - 100 - 30: the entry has changed sides, which lowers the balance by twice its
        // amount.
        QCOMPARE(textOf(w, "透明标签_余额"), QStringLiteral("当前余额：370.00"));

        // Another workstation changes it meanwhile: nothing written, the typing kept until the
        // operator asks for the stored entry; then it deletes it.
        script.add("FinanceEntryEditorWindow", [&](QDialog& e) {
            QVERIFY(db.execute(QStringLiteral("UPDATE \"财务信息表\" SET \"经手人\" = '别处' WHERE \"财务编号\" = "
                                              "'CW20160002'"))
                        .ok);
            setText(e, "编辑框_发生金额", "55");
            // Declines the offer to reload, so the typed 55 must stay in the field.
            prompts.answers = {false};
            click(e, "按钮_保存");
            QCOMPARE(prompts.questions.takeLast(),
                     QStringLiteral("该数据已在其他工作站被修改，本次修改未保存。是否重新载入该数据？"));
            QCOMPARE(textOf(e, "编辑框_发生金额"), QStringLiteral("55"));
            // The prompter has no answer left and agrees this time, so the typed 55 gives way to
            // the stored 100.00 and the other station's handler appears.
            click(e, "按钮_保存");
            // The first question was taken from the list above, so one question means the second
            // save asked again.
            QCOMPARE(prompts.questions.size(), 1);
            QCOMPARE(textOf(e, "编辑框_发生金额"), QStringLiteral("100.00"));
            QCOMPARE(textOf(e, "编辑框_经手人"), QStringLiteral("别处"));
            // Now the entry is gone altogether. There is nothing to load again, so a message comes
            // in place of the question.
            QVERIFY(db.execute(QStringLiteral("DELETE FROM \"财务信息表\" WHERE \"财务编号\" = 'CW20160002'")).ok);
            click(e, "按钮_保存");
            QCOMPARE(prompts.messages.takeLast(), QStringLiteral("该数据已在其他工作站被删除，本次修改未保存！"));
        });
        // The reload after the first change keeps the same entry selected, so the editor opens it
        // again without another click.
        click(w, "按钮_账目修改");
        QVERIFY(!script.unexpected);
        QCOMPARE(ledgerRows(db), 2);
    }

    void fundCategoriesLiveInTheFinanceFile() {
        FinanceLedgerWindow w;
        ModalScript script;
        script.add("FundCategoryOptionsWindow", [&](QDialog& d) {
            QCOMPARE(d.windowTitle(), QStringLiteral("经费类别设置"));
            // The field takes text only after 添加, so nothing can be typed that belongs to no
            // category.
            QVERIFY(!d.findChild<QLineEdit*>("编辑框_经费类别")->isEnabled());
            click(d, "按钮_添加");
            setText(d, "编辑框_经费类别", "办公费");
            click(d, "按钮_保存");
            auto* list = d.findChild<QListWidget*>("列表框1");
            QCOMPARE(list->count(), 1);
            list->setCurrentRow(0);
            // Being current and being selected are separate states in a list that allows several
            // selections, so both are set.
            list->item(0)->setSelected(true);
            click(d, "按钮_删除");
            QCOMPARE(prompts.questions.takeLast(), QStringLiteral("确定要删除当前选中的信息么？"));
            QCOMPARE(list->count(), 0);
            // The list is empty now, so nothing is selected and a message replaces the question.
            click(d, "按钮_删除");
            QCOMPARE(prompts.messages.takeLast(), QStringLiteral("请先选中要删除的数据！"));
        });
        click(w, "按钮_经费类别设置");
        QVERIFY(!script.unexpected);
        // Read from the finance file through db: the category has gone from the table and not just
        // from the list on screen.
        QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM \"经费类别表\"")).toInt(), 0);
        QVERIFY(prompts.messages.isEmpty());
    }

    void monthlyReportDefaultsToThisMonth() {
        // February of a leap year, so the proposed period must end on the 29th.
        Clock::set(QDateTime(QDate(2028, 2, 15), QTime(10, 0)));
        FinanceLedgerWindow w;
        ModalScript script;
        script.add("FinanceMonthlyReportWindow", [&](QDialog& d) {
            QCOMPARE(textOf(d, "编辑框_起始日期"), QStringLiteral("2028年2月1日"));
            QCOMPARE(textOf(d, "编辑框_截止日期"), QStringLiteral("2028年2月29日"));
            // Each refused print leaves the dialog open, so the next value can be tried in the
            // same one.
            setText(d, "编辑框_截止日期", "");
            click(d, "按钮_打印月报表");
            QCOMPARE(prompts.messages.takeLast(), QStringLiteral("请选择好起始日期、截止日期！"));
            setText(d, "编辑框_截止日期", "2028年2月30日");  // no such day
            click(d, "按钮_打印月报表");
            QCOMPARE(prompts.messages.takeLast(), QStringLiteral("请选择好起始日期、截止日期！"));
            // Printed to the preview's PDF hook; the window stays for another print.
            QVERIFY(addLedgerRow(db, "CW20280001", "2028-02-29", 12.5, 0, "会费", "闰日"));
            // With a folder set, the report is written there as a PDF, whose text can be read
            // back.
            ReportOutput::setPdfFolder(folder->file(QStringLiteral("tmp")));
            setText(d, "编辑框_截止日期", "2028年2月29日");
            click(d, "按钮_打印月报表");
            const QString text = pdfText(ReportOutput::lastPdf());
            QVERIFY2(text.contains(QStringLiteral("2028年2月财务报表")), qPrintable(text));
            QVERIFY(text.contains(QStringLiteral("闰日")));
            QVERIFY(text.contains(QStringLiteral("本月余额:12.5")));  // the text layer reads "：" as ":"
        });
        click(w, "按钮_生成月报表");
        QVERIFY(!script.unexpected);
    }

    void monthlyReportPages_data() {
        QTest::addColumn<QDate>("start");
        QTest::addColumn<QDate>("end");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("previous");
        QTest::addColumn<QString>("current");
        QTest::addColumn<QStringList>("numbers");
        // The 200 of 2015 is the previous balance, and the 50 of January 31st makes it 250.
        QTest::newRow("january") << QDate(2016, 1, 1) << QDate(2016, 1, 31) << "示范工会2016年1月财务报表"
                                 << "上月余额：200.00"
                                 << "本月余额：250.00" << QStringList{"CW20160001"};
        // 250 less the 0.10 of February 29th gives 249.90; less the 20.50 of March gives 229.40.
        // The numbers follow the date, so CW20160004 of the 1st comes before CW20160003 of the
        // 31st.
        QTest::newRow("march") << QDate(2016, 3, 1) << QDate(2016, 3, 31) << "示范工会2016年3月财务报表"
                               << "上月余额：249.90"
                               << "本月余额：229.40" << QStringList{"CW20160004", "CW20160003"};
    }
    void monthlyReportPages() {
        QFETCH(QDate, start);
        QFETCH(QDate, end);
        QFETCH(QString, title);
        QFETCH(QString, previous);
        QFETCH(QString, current);
        QFETCH(QStringList, numbers);
        QVERIFY(db.execute(QStringLiteral("UPDATE \"用户单位信息\" SET \"单位名称\" = '示范工会'")).ok);
        QVERIFY(addLedgerRow(db, "CW20150001", "2015-12-31", 200, 0));
        QVERIFY(addLedgerRow(db, "CW20160001", "2016-01-31", 50, 0));
        QVERIFY(addLedgerRow(db, "CW20160002", "2016-02-29", 0, 0.1));
        QVERIFY(addLedgerRow(db, "CW20160003", "2016-03-31", 0, 20.5));  // the end date: in
        QVERIFY(addLedgerRow(db, "CW20160005", "2016-04-01", 0, 99));    // the day after: out
        // Added last but dated first in March, which makes the order of entry differ from the
        // order of dates. It moves no money and still has to be printed.
        QVERIFY(addLedgerRow(db, "CW20160004", "2016-03-01", 0, 0));
        QVERIFY(db.execute(QStringLiteral("UPDATE \"财务信息表\" SET \"收入\" = 0.0 WHERE \"财务编号\" = 'CW20160004'"))
                    .ok);
        FinanceLedgerWindow w;  // the connection the report reads
        Report r;
        QVERIFY(FinanceMonthlyReportWindow::buildMonthlyReport(r, start, end));
        QVERIFY2(r.errorText().isEmpty(), qPrintable(r.errorText()));
        const QStringList texts = pageTexts(r);
        QVERIFY2(texts.contains(title), qPrintable(texts.join('|')));
        QVERIFY(texts.contains(QStringLiteral("填报单位：示范工会")));
        QVERIFY(texts.contains(previous));
        QVERIFY(texts.contains(current));
        // Picks out the cells that hold an entry's number, in the order in which they are printed.
        QStringList printed;
        for (const QString& t : texts)
            if (t.startsWith(QStringLiteral("CW"))) printed << t;
        QCOMPARE(printed, numbers);
        // Only the March row has two numbers. Its first printed entry was the sixth one added, so
        // 6 stands in the cell just before its number.
        if (numbers.size() == 2) {
            QVERIFY(texts.contains(QStringLiteral("2016-03-31")));
            QVERIFY(texts.contains(QStringLiteral("229.40")));  // the balance on the end date
            // 序号 by the order of entry: the entry dated first was entered last.
            QCOMPARE(texts.at(texts.indexOf(QStringLiteral("CW20160004")) - 1), QStringLiteral("6"));
        }
    }

    void ledgerPrintShowsTheListedRows() {
        seed();
        const QString pdfs = folder->file(QStringLiteral("tmp"));
        ReportOutput::setPdfFolder(pdfs);
        FinanceLedgerWindow w;
        choose(w, "组合框_查询字段", "收支摘要");
        setText(w, "编辑框_关键词", "春游");
        click(w, "按钮_查询");
        // The keyword query stays in force when the kind changes: 春游 finds two entries, and one of
        // them is an expense.
        choose(w, "组合框_载入内容", "支出");
        click(w, "按钮_打印明细");
        QVERIFY(prompts.messages.isEmpty());
        const QString text = pdfText(ReportOutput::lastPdf());
        QVERIFY2(text.contains(QStringLiteral("CW20160003")), qPrintable(text));
        QVERIFY(!text.contains(QStringLiteral("CW20160002")));
        QVERIFY(text.contains(QStringLiteral("春游车费")));
        QVERIFY(text.contains(QStringLiteral("30.00")));
        // Like the list, the print has no balance column when a single kind is shown.
        QVERIFY(!text.contains(QStringLiteral("余额")));
    }

    void statisticsInTenThousands() {
        QVERIFY(addLedgerRow(db, "CW20160001", "2016-03-04", 123456, 0, "拨款"));
        QVERIFY(addLedgerRow(db, "CW20160002", "2016-04-05", 1234.5, 0, "会费"));
        QVERIFY(addLedgerRow(db, "CW20160003", "2016-04-06", 0, 8765.4, "活动费"));
        FinanceLedgerWindow w;
        ModalScript script;
        script.add("FinanceStatisticsWindow", [&](QDialog& d) {
            auto& s = static_cast<FinanceStatisticsWindow&>(d);
            QCOMPARE(s.windowTitle(), QStringLiteral("党建财务统计分析"));
            // Opens on expenses by fund category.
            QCOMPARE(textOf(s, "组合框_统计角度"), QStringLiteral("按经费类别统计"));
            QCOMPARE(textOf(s, "标签_货币单位"), QStringLiteral("当前统计图货币单位：元（人民币）"));
            // The one expense of 8765.40 is rounded up to the next full thousand.
            QCOMPARE(s.chartPanel()->settings(ChartKind::Bar).axisMaximum, 9000);
            choose(s, "组合框_统计类别", "收入统计");
            // The unit follows the largest sum. 123456 has six digits, so the whole chart changes
            // to 万元, the small sum included.
            QCOMPARE(textOf(s, "标签_货币单位"), QStringLiteral("当前统计图货币单位：万元（人民币）"));
            DataGrid& g = gridOf(s);
            QCOMPARE(titles(g), (QStringList{"经费类别", "收入"}));
            QCOMPARE(g.text(1, 1), QStringLiteral("￥1,234.50"));  // as the 合计, to the cent
            QCOMPARE(g.text(2, 1), QStringLiteral("￥123,456.00"));
            QCOMPARE(g.text(3, 0), QStringLiteral("合计"));
            // 1,234.50 + 123,456.00. The table stays in 元 whatever unit the chart uses.
            QCOMPARE(g.text(3, 1), QStringLiteral("￥124,690.50"));
            QCOMPARE(g.rowColor(3), QColor(128, 128, 0));
            // All three charts must be given the same sums, unit and axis end, so each is brought
            // up and checked in turn.
            for (const char* radio : {"单选框_柱状图", "单选框_饼形图", "单选框_曲线图"}) {
                s.findChild<QRadioButton*>(radio)->click();
                const ChartKind kind = s.chartPanel()->currentKind();
                const QList<ChartItem>& items = s.chartPanel()->items(kind);
                QCOMPARE(items.size(), 2);
                QCOMPARE(items.at(1).value, 12.3456);  // 拨款 after 会费
                QCOMPARE(s.chartPanel()->settings(kind).unitText, QStringLiteral("万元"));
                QCOMPARE(s.chartPanel()->settings(kind).axisMaximum, 20);  // 12.3456 stands below the axis end
            }
            QCOMPARE(s.chartPanel()->items(ChartKind::Pie).at(0).label, QStringLiteral("会费:收入合计为："));
            QCOMPARE(s.chartPanel()->settings(ChartKind::Line).axisCaption, QStringLiteral("月份"));
            QCOMPARE(s.chartPanel()->settings(ChartKind::Line).seriesName, QStringLiteral("收入"));

            // The balloon reads the row's own amount.
            g.setCursorCell(1, 0);
            s.ShowAmountInCapitals();
            QCOMPARE(QToolTip::text(), QStringLiteral("壹仟贰佰叁拾肆元伍角"));

            // Back below six digits: 元 again.
            choose(s, "组合框_查询字段", "经费类别");
            // The keyword leaves 会费 alone, so the largest sum falls from 123456 to 1234.5 and the
            // unit is chosen afresh.
            setText(s, "编辑框_关键词", "会");
            click(s, "按钮_关键词查询");
            QCOMPARE(textOf(s, "标签_货币单位"), QStringLiteral("当前统计图货币单位：元（人民币）"));
            QCOMPARE(s.chartPanel()->items(ChartKind::Line).at(0).value, 1234.5);
            click(s, "按钮_时段查询");
            QCOMPARE(prompts.messages.takeLast(), QStringLiteral("请选择起始日期和终止日期！"));
            // With the keyword gone, the combined query and the keyword query each refuse with a
            // wording of their own.
            setText(s, "编辑框_关键词", "");
            click(s, "按钮_日期段和字段条件组合查询");
            QCOMPARE(prompts.messages.takeLast(), QStringLiteral("选择查询字段后请输入对应的关键词！"));
            click(s, "按钮_关键词查询");
            QCOMPARE(prompts.messages.takeLast(), QStringLiteral("请输入关键词"));
            setText(s, "编辑框_起始日期", "2016年4月5日");
            setText(s, "编辑框_终止日期", "2016年4月6日");
            choose(s, "组合框_统计角度", "按年月统计");
            click(s, "按钮_时段查询");
            QCOMPARE(g.text(1, 0), QStringLiteral("2016-04"));
            // Titles, one month and the totals: in those two days the only income is the 1234.5 of
            // the 5th.
            QCOMPARE(g.rowCount(), 3);
        });
        click(w, "按钮_财务统计");
        QVERIFY(!script.unexpected);
        QVERIFY(prompts.messages.isEmpty());
    }

    // The pie's legend gives each sum with two decimals of the chart's unit, 元 or 万元.
    void pieFiguresToTheCent_data() {
        QTest::addColumn<double>("dues");
        QTest::addColumn<double>("grant");
        QTest::addColumn<QStringList>("figures");
        QTest::newRow("元") << 61.7 << 0.9 << QStringList{"61.70元", "0.90元"};
        // The larger sum sets the unit for both. 12.345678 is rounded to 12.35 and 0.12345 to
        // 0.12.
        QTest::newRow("万元") << 123456.78 << 1234.5 << QStringList{"12.35万元", "0.12万元"};
    }
    void pieFiguresToTheCent() {
        QFETCH(double, dues);
        QFETCH(double, grant);
        QFETCH(QStringList, figures);
        QVERIFY(addLedgerRow(db, "CW20160001", "2016-03-04", 0, dues, "会费"));
        QVERIFY(addLedgerRow(db, "CW20160002", "2016-03-05", 0, grant, "拨款"));
        FinanceLedgerWindow w;
        // Built directly on the ledger window, which has already opened the connection; without
        // the modal loop no script is needed.
        FinanceStatisticsWindow s(&w);
        s.findChild<QRadioButton*>("单选框_饼形图")->click();
        QCOMPARE(pieLegendFigures(s.charts()), figures);
    }

    void chartPictureSavedAndPrinted() {
        QVERIFY(addLedgerRow(db, "CW20160001", "2016-03-04", 0, 300, "活动费"));
        FinanceLedgerWindow w;
        FinanceStatisticsWindow s(&w);
        s.findChild<QRadioButton*>("单选框_饼形图")->click();
        QString proposed;
        const QString target = folder->file(QStringLiteral("tmp/chart.jpg"));
        // Stands in for the file dialog: it notes the kind of dialog and the proposed name, then
        // returns the path as if it had been chosen.
        Desktop::setChooserHook([&](const QString& kind, const QString& start) {
            proposed = kind + QLatin1Char(':') + start;
            return target;
        });
        s.ExportFinanceChart();
        QCOMPARE(proposed, QStringLiteral("save:饼形统计图"));
        QImage saved;
        // The format is named, so this fails if the file merely has the ending and holds another
        // kind of picture.
        QVERIFY(saved.load(target, "JPG"));
        QCOMPARE(saved.size(), QSize(1024, 768));
        // Cancelled: nothing is written.
        QFile::remove(target);
        // An empty path is what a cancelled dialog returns.
        Desktop::setChooserHook([](const QString&, const QString&) { return QString(); });
        s.ExportFinanceChart();
        QVERIFY(!QFile::exists(target));

        ReportOutput::setPdfFolder(folder->file(QStringLiteral("tmp")));
        int dialogs = 0;
        // Accepts the dialogs that open and counts the print dialogs among them, so that a second
        // one would be noticed.
        Desktop::setModalHook([&](QDialog& d) {
            dialogs += qobject_cast<QPrintDialog*>(&d) ? 1 : 0;
            return int(QDialog::Accepted);
        });
        s.PrintFinanceChart();
        // Taken off at once, because the hook refers to the local counter and cleanup() does not
        // remove it.
        Desktop::setModalHook({});
        QCOMPARE(dialogs, 1);
        QVERIFY(ReportOutput::lastPdf().endsWith(QStringLiteral("print-0001.pdf")));
        QVERIFY(QFileInfo(ReportOutput::lastPdf()).size() > 10000);  // holds the picture
        QVERIFY(prompts.messages.isEmpty());
        // The template puts one picture 2 cm in, 25.7 × 17 cm on landscape paper.
        Report r;
        QVERIFY(r.load(QStringLiteral("cwtjt.grf")));
        QVERIFY(r.setBoxPicture(QStringLiteral("统计图"), s.chartPanel()->picture()));
        const ReportPages pages = r.layout();
        QCOMPARE(pages.pages.size(), 1);
        QVERIFY(pages.pageSize.width() > pages.pageSize.height());
        const ReportItem& picture = pages.pages.first().items.first();
        QCOMPARE(picture.kind, ReportItem::Kind::Picture);
        // Positions are in millimetres, so 20 is the margin of 2 cm.
        QCOMPARE(picture.rect.topLeft(), QPointF(20, 20));
    }

    // Amounts whose binary doubles add up wrong: every list, sum and balance shows the exact cents, in
    // two decimals.
    void moneyToTheCent_data() {
        QTest::addColumn<QList<double>>("amounts");
        QTest::addColumn<QString>("sum");
        // In binary, 11.73 has no exact form and repeated adding drifts. In cents it is 5 × 1173 =
        // 5865.
        QTest::newRow("11.73 × 5") << QList<double>(5, 11.73) << "58.65";
        QTest::newRow("12.3 × 3") << QList<double>(3, 12.3) << "36.90";
        QTest::newRow("0.1 + 0.2") << QList<double>{0.1, 0.2} << "0.30";
    }
    void moneyToTheCent() {
        QFETCH(QList<double>, amounts);
        QFETCH(QString, sum);
        // One entry per day, so that every row has a balance of its own and the last one equals
        // the sum.
        for (int i = 0; i < amounts.size(); ++i)
            QVERIFY(addLedgerRow(db, QStringLiteral("CW201600%1").arg(i + 1, 2, 10, QLatin1Char('0')),
                                 QStringLiteral("2016-03-%1").arg(i + 1), amounts[i], 0));
        FinanceLedgerWindow w;
        DataGrid& g = gridOf(w);
        const int total = g.rowCount() - 1;
        QCOMPARE(g.text(1, 8), QString::number(amounts.first(), 'f', 2));  // each amount to the cent
        // The totals row, the last balance, the label, the statistics and the printed report have
        // to show the same text, since they all state the same sum.
        QCOMPARE(g.text(total, 8), sum);
        QCOMPARE(g.text(total - 1, 10), sum);  // the last balance
        QCOMPARE(textOf(w, "透明标签_余额"), QStringLiteral("当前余额：") + sum);

        FinanceStatisticsWindow s(&w);
        choose(s, "组合框_统计类别", "收入统计");
        QCOMPARE(gridOf(s).text(1, 1), QStringLiteral("￥") + sum);

        Report r;
        QVERIFY(FinanceMonthlyReportWindow::buildMonthlyReport(r, QDate(2016, 3, 1), QDate(2016, 3, 31)));
        const QStringList texts = pageTexts(r);
        QVERIFY2(texts.contains(QStringLiteral("本月余额：") + sum), qPrintable(texts.join('|')));
        QVERIFY(texts.contains(sum));  // the balance of the last row
        QVERIFY(prompts.messages.isEmpty());
    }

    void statisticsQueryFailure() {
        FinanceLedgerWindow w;
        // The statistics window reads through this connection, so closing it makes its first query
        // fail while the window still opens.
        appContext().financeConnection->close();
        FinanceStatisticsWindow s(&w);
        QCOMPARE(prompts.messages, QStringList{"按经费类别统计查询失败！"});
        QCOMPARE(gridOf(s).rowCount(), 2);  // titles and 合计
        // The table is still built, with an empty sum; the message above is what tells this from a
        // ledger without expenses.
        QCOMPARE(gridOf(s).text(1, 1), QStringLiteral("￥0.00"));
        // No values give an axis end of 0, the same as for a largest amount of zero.
        QCOMPARE(s.scale().axisMaximum, 0);
    }
};

QTEST_MAIN(FinanceWindowsTest)
#include "tst_financewindows.moc"
