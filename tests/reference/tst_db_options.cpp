/*
 * Drives two kinds of option windows, one with coded rows in a grid and one with plain names in a
 * list, and compares what they show with what the database holds. A descriptor supplies table,
 * columns and widget names, so one test body can run over several lists chosen by index.
 * Connection, application context and scripted prompter are set up once before the first window is
 * built and shared by the tests, while the recorded prompts start afresh for each data row. Tests
 * that depend on a table's contents empty it themselves, because rows outlive the test that wrote
 * them.
 */
#include <QComboBox>
#include <QListWidget>
#include <QPushButton>
#include <QtTest>
#include <algorithm>

#include "core/ApplicationContext.h"
#include "platform/ColumnCatalogue.h"
#include "platform/SqlDialect.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/Prompter.h"
#include "reference/CodedOptionsWindow.h"
#include "reference/NamedOptionsWindow.h"
#include "support/GridInput.h"
#include "support/ModalScript.h"
#include "support/TestSupport.h"

using namespace lumetra;
using namespace lumetra::test;

namespace {
// The data rows refer to lists by this order, so a new entry belongs at the end. The index must be
// 0 to 3; nothing checks it.
const CodedOptionList& codedList(int i) {
    const CodedOptionList* lists[] = {&memberCategoryOptions(), &memberIdentityOptions(), &userPositionOptions(),
                                      &feeItemOptions()};
    return *lists[i];
}
// Index 0 to 2, again the order the data rows rely on.
const NamedOptionList& namedList(int i) {
    const NamedOptionList* lists[] = {&archiveLocationOptions(), &evaluationItemOptions(),
                                      &inspectionCategoryOptions()};
    return *lists[i];
}

// Data rows of the grid from column 1 on, cells joined by "|".
QStringList gridRows(QWidget& w) {
    auto* g = w.findChild<DataGrid*>(QStringLiteral("高级表格1"));
    QStringList rows;
    for (int r = 1; g && r < g->rowCount(); ++r) {
        QStringList cells;
        for (int c = 1; c < g->colCount(); ++c) cells << g->text(r, c);
        rows << cells.join(QLatin1Char('|'));
    }
    return rows;
}
// The operator clicks a data row of the grid.
void chooseGridRow(QWidget& w, int row) {
    auto* g = w.findChild<DataGrid*>(QStringLiteral("高级表格1"));
    QVERIFY(g);
    const QRect cell = g->visualRect(g->model()->index(row - 1, 1));
    QVERIFY(cell.isValid());
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, cell.center());
}
// Items come in the order shown, unsorted, so comparisons with this list also check the order.
QStringList listItems(QWidget& w) {
    auto* l = w.findChild<QListWidget*>(QStringLiteral("列表框1"));
    QStringList items;
    for (int i = 0; l && i < l->count(); ++i) items << l->item(i)->text();
    return items;
}
// With equal names the first match is clicked, which is enough where the test does not care which
// of them goes.
void chooseListItem(QWidget& w, const QString& text) {
    auto* l = w.findChild<QListWidget*>(QStringLiteral("列表框1"));
    QVERIFY(l);
    const auto found = l->findItems(text, Qt::MatchExactly);
    QVERIFY2(!found.isEmpty(), qPrintable(text));
    QTest::mouseClick(l->viewport(), Qt::LeftButton, {}, l->visualItemRect(found.first()).center());
}
// A missing child counts as disabled, so a positive check also proves that the widget exists.
// isEnabled() takes the parents into account: a box inside a disabled group is disabled too.
bool enabled(QWidget& w, const QString& name) {
    auto* child = w.findChild<QWidget*>(name);
    return child && child->isEnabled();
}
// QString compares by character code and not by stroke or sound, so 丁, 丙, 乙, 甲 is the sorted order
// of these names. Expected lists for column() have to be written that way.
QStringList sorted(QStringList l) {
    std::sort(l.begin(), l.end());
    return l;
}
}  // namespace

class OptionsTest : public QObject {
    Q_OBJECT
    DatabaseFixture db;
    // setPrompter() is given the address of this member, so it must stay in place for as long as
    // the tests run.
    ScriptedPrompter prompts;
    // The prompter found at the start, put back when the tests are done.
    Prompter* previous = nullptr;

    // The column text goes into the SQL as it stands, so callers quote the names and may list
    // several with commas. Cells are joined by "|" and the rows sorted, which makes the result
    // independent of the order the engine returns. A failed query gives one row "<failed>", so it
    // cannot pass for an empty table.
    QStringList column(const QString& table, const QString& columns) {
        Recordset rs;
        if (!db.connection->query(rs, QStringLiteral("SELECT %1 FROM \"%2\"").arg(columns, table))) return {"<failed>"};
        QStringList out;
        for (rs.moveFirst(); !rs.eof(); rs.moveNext()) {
            QStringList cells;
            for (int i = 0; i < rs.fieldCount(); ++i) cells << Recordset::valueText(rs.value(i));
            out << cells.join(QLatin1Char('|'));
        }
        return sorted(out);
    }
    // A failure here ends this helper and is recorded, but the calling test continues.
    void clear(const QString& table) {
        QVERIFY(db.connection->execute(QStringLiteral("DELETE FROM \"%1\"").arg(table)).ok);
    }
    // Fills one column and leaves the others to the table's defaults; a coded row inserted this
    // way has no name and reads "HL01|".
    void insert(const QString& table, const QString& column, const QString& value) {
        QVERIFY(
            db.connection->execute(QStringLiteral("INSERT INTO \"%1\" (\"%2\") VALUES (?)").arg(table, column), {value})
                .rowsAffected == 1);
    }

private slots:
    void initTestCase() {
        QString error;
        QVERIFY2(db.setUp(&error), qPrintable(error));
        // The windows are built from a descriptor alone, so server, login and connection are
        // placed in the context and not passed in. The fixture keeps ownership of the connection;
        // the context holds a plain pointer to it.
        ApplicationContext& ctx = appContext();
        const ConnectionTarget t = engineTarget();
        ctx.databaseServer = t.server;
        ctx.databaseUser = t.user;
        ctx.databasePassword = t.password;
        ctx.sharedConnection = db.connection.get();
        previous = setPrompter(&prompts);
    }
    // Assigning to the member drops the messages, questions and answers of the last data row but
    // keeps the address that was registered.
    void init() { prompts = ScriptedPrompter(); }
    void cleanupTestCase() { setPrompter(previous); }

    // The descriptors hold names as text, which the compiler cannot check. A name that the
    // catalogue lacks is reported here with its table, and not later as a failed statement in some
    // window. The loop limits 4 and 3 must follow the two list functions.
    void descriptorsNameCatalogueColumns() {
        for (int i = 0; i < 4; ++i) {
            const CodedOptionList& l = codedList(i);
            QVERIFY2(ColumnCatalogue::hasColumn(l.table, l.codeColumn), qPrintable(l.table));
            QVERIFY2(ColumnCatalogue::hasColumn(l.table, l.nameColumn), qPrintable(l.table));
        }
        for (int i = 0; i < 3; ++i)
            QVERIFY2(ColumnCatalogue::hasColumn(namedList(i).table, namedList(i).column),
                     qPrintable(namedList(i).table));
    }

    void codedAddModifyDelete_data() {
        QTest::addColumn<int>("list");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<QString>("extra");  // the further cells of a row saved from a fresh window
        QTest::newRow("member categories") << 0 << "HL01"
                                           << "HL02"
                                           << "";
        QTest::newRow("member identities") << 1 << "S01"
                                           << "S02"
                                           << "";
        // The extra cell is the sort number, which is 0 in a fresh window.
        QTest::newRow("user positions") << 2 << "Z01"
                                        << "Z02"
                                        << "|0";
        // A fee item adds two cells, the period 月份 and the amount, which the grid shows with two
        // decimals.
        QTest::newRow("fee items") << 3 << "JF001"
                                   << "JF002"
                                   << "|月份|0.00";
    }
    // Takes one window through refusals, two additions, a change and two deletions, checking grid
    // and table along the way. The steps build on each other: the second code depends on the first
    // row being stored, and the later clicks on both rows being in the grid.
    void codedAddModifyDelete() {
        QFETCH(int, list);
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(QString, extra);
        const CodedOptionList& l = codedList(list);
        clear(l.table);
        const QString columns = QStringLiteral("\"%1\", \"%2\"").arg(l.codeColumn, l.nameColumn);
        CodedOptionsWindow w(l);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QCOMPARE(w.objectName(), l.windowName);
        QCOMPARE(gridRows(w), QStringList());
        // Before an edit starts, saving and the edit area are both closed.
        QVERIFY(!enabled(w, QStringLiteral("按钮_保存")) && !enabled(w, QStringLiteral("分组框_编辑区")));

        // With an empty grid nothing is chosen, so changing and deleting each answer with a
        // message. These are the first two of the three messages compared further down.
        click(w, QStringLiteral("按钮_修改"));
        click(w, QStringLiteral("按钮_删除"));
        click(w, QStringLiteral("按钮_新增"));
        QCOMPARE(textOf(w, l.codeBox), first);
        QVERIFY(enabled(w, QStringLiteral("按钮_保存")) && !enabled(w, QStringLiteral("按钮_新增")));
        // The grid is locked during an edit, so the operator cannot move to another row under
        // unsaved input.
        QVERIFY(!enabled(w, QStringLiteral("高级表格1")));
        click(w, QStringLiteral("按钮_保存"));  // no name yet
        QVERIFY(enabled(w, QStringLiteral("按钮_保存")));
        // The refused save has written nothing, and the window is still in its addition.
        QCOMPARE(column(l.table, columns), QStringList());
        setText(w, l.nameBox, QStringLiteral("甲"));
        click(w, QStringLiteral("按钮_保存"));
        QVERIFY(!enabled(w, QStringLiteral("按钮_保存")) && enabled(w, QStringLiteral("按钮_新增")));
        click(w, QStringLiteral("按钮_新增"));
        // The proposal follows the row just stored, for example HL02 after HL01.
        QCOMPARE(textOf(w, l.codeBox), second);
        setText(w, l.nameBox, QStringLiteral("乙"));
        click(w, QStringLiteral("按钮_保存"));
        QCOMPARE(gridRows(w),
                 (QStringList{first + QStringLiteral("|甲") + extra, second + QStringLiteral("|乙") + extra}));
        // Messages pile up over the whole sequence, so this also shows that the two successful
        // saves reported nothing.
        QCOMPARE(prompts.messages, (QStringList{QStringLiteral("当前没有数据被选择，不能执行此操作！"),
                                                QStringLiteral("当前没有数据被选择，不能执行此操作！"),
                                                QStringLiteral("请输入类别名！")}));

        chooseGridRow(w, 1);
        QCOMPARE(textOf(w, l.codeBox), first);
        QCOMPARE(textOf(w, l.nameBox), QStringLiteral("甲"));
        click(w, QStringLiteral("按钮_修改"));
        setText(w, l.nameBox, QStringLiteral("丙"));
        click(w, QStringLiteral("按钮_保存"));
        // The change touches the name of the first row alone; code and second row stay as they
        // were.
        QCOMPARE(column(l.table, columns),
                 (QStringList{first + QStringLiteral("|丙"), second + QStringLiteral("|乙")}));

        chooseGridRow(w, 2);
        click(w, QStringLiteral("按钮_删除"));
        QCOMPARE(column(l.table, columns), QStringList{first + QStringLiteral("|丙")});
        QCOMPARE(gridRows(w), QStringList{first + QStringLiteral("|丙") + extra});
        // The refill's current row 1 is the one shown, and the one a further 删除 acts on.
        QCOMPARE(textOf(w, l.codeBox), first);
        QCOMPARE(textOf(w, l.nameBox), QStringLiteral("丙"));
        // Coded rows are deleted without a question, unlike the names in the list window.
        QCOMPARE(prompts.questions, QStringList());
        // Emptied so that the check after the last deletion sees its own messages and not the
        // three from above.
        prompts.messages.clear();
        QVERIFY(db.connection->execute(QStringLiteral("DELETE FROM %1").arg(SqlDialect::quote(l.table))).ok);
        click(w, QStringLiteral("按钮_删除"));  // gone behind the window: nothing left to remove
        QCOMPARE(prompts.messages, QStringList());
        QCOMPARE(gridRows(w), QStringList());
    }

    // The row highlighted after opening, after a save, or after a click, right-click or arrow
    // key is the one the edit area shows and the one 删除 (which asks nothing) removes.
    void codedDeleteActsOnTheRowShown_data() {
        QTest::addColumn<QString>("move");
        QTest::addColumn<QString>("removed");
        QTest::newRow("after opening") << "open"
                                       << "HL01";
        QTest::newRow("after a save") << "save"
                                      << "HL04";
        // Each way of moving through the grid is a case of its own, and all of them should end on
        // the second row, HL02.
        for (const RowMove how : rowMoves()) QTest::newRow(qPrintable(rowMoveName(how))) << rowMoveName(how) << "HL02";
    }
    // Compares three things that must agree before the deletion: the highlighted row, the code in
    // the edit area and the code expected. Afterwards the table must lack exactly that code. A
    // highlight that moved without refilling the edit area would show up here.
    void codedDeleteActsOnTheRowShown() {
        QFETCH(QString, move);
        QFETCH(QString, removed);
        const CodedOptionList& l = memberCategoryOptions();
        clear(l.table);
        QStringList codes;
        // The pairs hold plain char pointers. The codes are ASCII, so fromLatin1 is enough, while
        // the names need fromUtf8 to arrive as one character each.
        for (const auto& [code, name] : {std::pair{"HL01", "甲"}, std::pair{"HL02", "乙"}, std::pair{"HL03", "丙"}}) {
            QVERIFY(db.connection
                        ->execute(QStringLiteral("INSERT INTO \"%1\" (\"%2\", \"%3\") VALUES (?, ?)")
                                      .arg(l.table, l.codeColumn, l.nameColumn),
                                  {QString::fromLatin1(code), QString::fromUtf8(name)})
                        .ok);
            codes << QString::fromLatin1(code);
        }
        CodedOptionsWindow w(l);
        QVERIFY(showForInput(w));
        DataGrid& g = *w.findChild<DataGrid*>(QStringLiteral("高级表格1"));
        // The proposed code after HL01 to HL03 is HL04, and the row just saved must be the current
        // one, not the first.
        if (move == QStringLiteral("save")) {
            click(w, QStringLiteral("按钮_新增"));
            setText(w, l.nameBox, QStringLiteral("丁"));
            click(w, QStringLiteral("按钮_保存"));
            codes << QStringLiteral("HL04");
        } else {
            // Grid rows count from 1, so 2 is HL02; the list test further down passes 1 for its
            // second item.
            moveToRowNamed(g, move, 3, 2);
        }
        // Row 0 is the heading, so 1 is the lowest row that can be shown or deleted.
        QVERIFY(g.cursorRow() >= 1);
        QCOMPARE(g.text(g.cursorRow(), 1), removed);
        QCOMPARE(textOf(w, l.codeBox), removed);
        click(w, QStringLiteral("按钮_删除"));
        codes.removeAll(removed);
        // The codes were added in ascending order and stay so after the removal, which is why they
        // can be compared with the sorted column directly.
        QCOMPARE(column(l.table, SqlDialect::quote(l.codeColumn)), codes);
        QCOMPARE(prompts.messages, QStringList());
    }

    void nextCode_data() {
        QTest::addColumn<int>("list");
        QTest::addColumn<QStringList>("codes");
        QTest::addColumn<QString>("next");
        // The highest number counts, not the first free one: 7 + 1 gives HL08 although HL02 is
        // unused.
        QTest::newRow("gaps are not reused") << 0 << QStringList{"HL01", "HL07"} << "HL08";
        // As text HL99 sorts above HL100; by text the proposal would be HL100, which is already
        // taken.
        QTest::newRow("numeric, not text, maximum") << 0 << QStringList{"HL100", "HL99"} << "HL101";
        QTest::newRow("past HL99 the code grows") << 0 << QStringList{"HL99"} << "HL100";
        // SX9 and S0A start with S but do not go on in digits, so 3 + 1 gives S04.
        QTest::newRow("foreign codes are ignored") << 1 << QStringList{"S03", "SX9", "S0A"} << "S04";
        QTest::newRow("positions") << 2 << QStringList{"Z09"} << "Z10";
        // Fee items use three digits where the other lists use two, so an empty table starts at
        // JF001.
        QTest::newRow("empty fee table") << 3 << QStringList{} << "JF001";
        QTest::newRow("fee items") << 3 << QStringList{"JF009", "JF010"} << "JF011";
    }
    void nextCode() {
        QFETCH(int, list);
        QFETCH(QStringList, codes);
        QFETCH(QString, next);
        const CodedOptionList& l = codedList(list);
        clear(l.table);
        for (const QString& c : codes) insert(l.table, l.codeColumn, c);
        // An empty optional becomes "(none)", which shows in the failure text and equals none of
        // the expected codes.
        QCOMPARE(NextOptionCode(*db.connection, l).value_or(QStringLiteral("(none)")), next);
    }

    // Codes that cannot be read propose none and fail a save without a code with the reason,
    // nothing written; a save without a code takes the next inside the save.
    void newCodeTakenInsideTheSave() {
        const CodedOptionList& l = codedList(0);
        clear(l.table);
        insert(l.table, l.codeColumn, QStringLiteral("HL01"));
        const std::optional<QString> shown = NextOptionCode(*db.connection, l);
        QCOMPARE(shown.value_or(QString()), QStringLiteral("HL02"));
        insert(l.table, l.codeColumn, QStringLiteral("HL02"));
        QString stored;
        // The empty code is what asks the save to pick one; the code it chose comes back through
        // the last argument.
        QVERIFY(SaveCodedOption(*db.connection, l, true, CodedOption{QString(), QStringLiteral("本机"), 0, {}, {}},
                                &stored));
        QCOMPARE(stored, QStringLiteral("HL03"));
        QCOMPARE(column(l.table, SqlDialect::quote(l.codeColumn)), (QStringList{"HL01", "HL02", "HL03"}));

        // Renaming the table is how reading is made to fail. The name with "_" added must be free
        // for the rename to work.
        const QString away = SqlDialect::quote(l.table + QStringLiteral("_"));
        QVERIFY(
            db.connection->execute(QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(SqlDialect::quote(l.table), away))
                .ok);
        // Both results are kept and checked after the table has its name back. A failing QVERIFY
        // leaves the test at once, and at this point it would leave the table missing for the
        // tests that follow.
        const std::optional<QString> unread = NextOptionCode(*db.connection, l);
        const ExecResult r =
            SaveCodedOption(*db.connection, l, true, CodedOption{QString(), QStringLiteral("本机"), 0, {}, {}});
        QVERIFY(
            db.connection->execute(QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(away, SqlDialect::quote(l.table)))
                .ok);
        QVERIFY(!unread);
        QVERIFY(!r.ok);
        QVERIFY(!r.error.isEmpty());
        // Still the three rows from the first half, so the failed save left nothing behind.
        QCOMPARE(column(l.table, SqlDialect::quote(l.codeColumn)).size(), 3);
    }

    void positionSortNumber() {
        const CodedOptionList& l = userPositionOptions();
        clear(l.table);
        CodedOptionsWindow w(l);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // Shown before anything is chosen: the box starts at 0 and not empty.
        QCOMPARE(textOf(w, QStringLiteral("编辑框_排序号")), QStringLiteral("0"));
        click(w, QStringLiteral("按钮_新增"));
        setText(w, l.nameBox, QStringLiteral("主席"));
        // An emptied box must be stored as 0, as the first row shows below; the second row checks
        // that a typed number is kept.
        setText(w, QStringLiteral("编辑框_排序号"), QString());
        click(w, QStringLiteral("按钮_保存"));
        click(w, QStringLiteral("按钮_新增"));
        setText(w, l.nameBox, QStringLiteral("委员"));
        setText(w, QStringLiteral("编辑框_排序号"), QStringLiteral("12"));
        click(w, QStringLiteral("按钮_保存"));
        QCOMPARE(column(l.table, QStringLiteral("\"编号\", \"职位名\", \"排序号\"")),
                 (QStringList{"Z01|主席|0", "Z02|委员|12"}));
        // Row 1 is visited before row 2, so the box has to change from the last saved 12 to 0 and
        // back again.
        chooseGridRow(w, 1);
        QCOMPARE(textOf(w, QStringLiteral("编辑框_排序号")), QStringLiteral("0"));
        chooseGridRow(w, 2);
        QCOMPARE(textOf(w, QStringLiteral("编辑框_排序号")), QStringLiteral("12"));
    }

    // Follows the period and amount of a fee item through adding, refusing and changing. It also
    // checks feeEditAddMode in the context, which is 1 after 新增 and 0 after 修改.
    void feeItemTerms() {
        const CodedOptionList& l = feeItemOptions();
        clear(l.table);
        // Set to 0 first, so that the 1 checked below must come from the click.
        appContext().feeEditAddMode = 0;
        CodedOptionsWindow w(l);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        click(w, QStringLiteral("按钮_新增"));
        QCOMPARE(appContext().feeEditAddMode, 1);
        setText(w, l.nameBox, QStringLiteral("互助金"));
        w.findChild<QComboBox*>(QStringLiteral("组合框_缴费周期"))->setCurrentText(QStringLiteral("季度"));
        // The third decimal is rounded, not cut: 12.345 is stored and shown as 12.35.
        setText(w, QStringLiteral("编辑框_缴费标准"), QStringLiteral("12.345"));
        click(w, QStringLiteral("按钮_保存"));
        QCOMPARE(gridRows(w), QStringList{"JF001|互助金|季度|12.35"});
        chooseGridRow(w, 1);
        click(w, QStringLiteral("按钮_新增"));  // period and amount of the chosen row stay
        QCOMPARE(textOf(w, QStringLiteral("组合框_缴费周期")), QStringLiteral("季度"));
        QCOMPARE(textOf(w, QStringLiteral("编辑框_缴费标准")), QStringLiteral("12.35"));
        setText(w, l.nameBox, QStringLiteral("工本费"));
        // Not an amount: refused naming the field; an empty box is 0.
        for (const char* bad : {"元", "-5", "1000000000"}) {
            setText(w, QStringLiteral("编辑框_缴费标准"), QString::fromUtf8(bad));
            click(w, QStringLiteral("按钮_保存"));
            // takeLast() removes the message it compares, which lets the check at the end demand
            // that no others were left.
            QCOMPARE(prompts.messages.takeLast(), QStringLiteral("缴费标准应为0至999,999,999.99之间的金额！"));
        }
        QCOMPARE(column(l.table, QStringLiteral("\"项目编号\"")), QStringList{"JF001"});
        // The range is enforced by the save function too, not just by the window. -0.01 is one
        // cent too low, 1000000000 is one cent too high, and 1e20 would not even fit a 64-bit
        // integer.
        for (const double standard : {-0.01, 1000000000.0, 1e20})
            QVERIFY(!SaveCodedOption(*db.connection, l, true,
                                     CodedOption{QStringLiteral("JF009"), QStringLiteral("工本费"), 0,
                                                 QStringLiteral("季度"), Money::fromAmount(standard)}));
        QCOMPARE(column(l.table, QStringLiteral("\"项目编号\"")), QStringList{"JF001"});
        setText(w, QStringLiteral("编辑框_缴费标准"), QString());
        click(w, QStringLiteral("按钮_保存"));
        // The table value reads "0" where the grid shows "0.00"; the two decimals belong to the
        // display.
        QCOMPARE(column(l.table, QStringLiteral("\"项目编号\", \"项目名称\", \"缴费周期\", \"缴费标准\"")),
                 (QStringList{"JF001|互助金|季度|12.35", "JF002|工本费|季度|0"}));
        chooseGridRow(w, 1);
        click(w, QStringLiteral("按钮_修改"));
        QCOMPARE(appContext().feeEditAddMode, 0);
        w.findChild<QComboBox*>(QStringLiteral("组合框_缴费周期"))->setCurrentText(QStringLiteral("周年"));
        setText(w, QStringLiteral("编辑框_缴费标准"), QStringLiteral("100"));
        click(w, QStringLiteral("按钮_保存"));
        QCOMPARE(gridRows(w), (QStringList{"JF001|互助金|周年|100.00", "JF002|工本费|季度|0.00"}));
        chooseGridRow(w, 1);  // the box shows the amount as the cell does
        QCOMPARE(textOf(w, QStringLiteral("编辑框_缴费标准")), QStringLiteral("100.00"));
        QCOMPARE(prompts.messages, QStringList());
    }

    // The window proposes HL01, and the code is then stored by someone else before the save. The
    // save must neither overwrite that row nor quietly switch to another code. It reports a
    // failure and keeps the edit open with the typed name still there.
    void codeTakenMeanwhileIsRefused() {
        const CodedOptionList& l = memberCategoryOptions();
        clear(l.table);
        CodedOptionsWindow w(l);
        click(w, QStringLiteral("按钮_新增"));
        insert(l.table, l.codeColumn, QStringLiteral("HL01"));  // another workstation was quicker
        setText(w, l.nameBox, QStringLiteral("甲"));
        click(w, QStringLiteral("按钮_保存"));
        QCOMPARE(prompts.messages, QStringList{QStringLiteral("数据保存失败！")});
        QVERIFY(enabled(w, QStringLiteral("按钮_保存")));
        QCOMPARE(textOf(w, l.nameBox), QStringLiteral("甲"));
        // The row of the other workstation is unchanged, still without a name.
        QCOMPARE(column(l.table, QStringLiteral("\"类别编号\", \"类别名称\"")), QStringList{"HL01|"});
    }

    void rowGoneAtAnotherWorkstation() {
        // Coded: the chosen row is deleted elsewhere before "修改" is saved.
        const CodedOptionList& coded = memberCategoryOptions();
        clear(coded.table);
        insert(coded.table, coded.codeColumn, QStringLiteral("HL01"));
        CodedOptionsWindow grid(coded);
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        chooseGridRow(grid, 1);
        click(grid, QStringLiteral("按钮_修改"));
        // The row disappears between 修改 and 保存, so the save finds nothing to change. It must fail
        // and not bring the row back as a new one.
        clear(coded.table);
        setText(grid, coded.nameBox, QStringLiteral("甲"));
        click(grid, QStringLiteral("按钮_保存"));
        QVERIFY(enabled(grid, QStringLiteral("按钮_保存")));
        QCOMPARE(column(coded.table, QStringLiteral("\"类别编号\"")), QStringList());

        // Named: the chosen name is renamed elsewhere before the rename is saved.
        const NamedOptionList& named = archiveLocationOptions();
        clear(named.table);
        insert(named.table, named.column, QStringLiteral("社区"));
        NamedOptionsWindow list(named);
        // No click on an item is needed: this list chooses its last item when it opens, and here
        // that is the only one.
        click(list, QStringLiteral("按钮_修改"));
        // Without a WHERE this renames the single row, so the old name 社区 which the window still
        // holds no longer exists.
        QVERIFY(db.connection->execute(QStringLiteral("UPDATE \"档案所在选项表\" SET \"档案所在\" = '街道'")).ok);
        setText(list, named.editBox, QStringLiteral("居委会"));
        click(list, QStringLiteral("按钮_保存"));
        QCOMPARE(textOf(list, named.editBox), QStringLiteral("居委会"));
        QVERIFY(enabled(list, QStringLiteral("按钮_保存")));
        click(list, QStringLiteral("按钮_删除"));  // 删除 waits for the edit to end
        // One message from each window, in the order of the two saves; the click on 删除 adds
        // neither a message nor a question.
        QCOMPARE(prompts.messages, (QStringList{"数据保存失败！", "信息保存失败！"}));
        QCOMPARE(prompts.questions, QStringList());
        // The name given elsewhere stands; 居委会 was not written over it or added beside it.
        QCOMPARE(column(named.table, SqlDialect::quote(named.column)), QStringList{"街道"});
    }

    // These rows serve the test of duplicate names as well, which calls this function for its
    // data.
    void namedAddRenameDelete_data() {
        QTest::addColumn<int>("list");
        QTest::newRow("archive locations") << 0;
        QTest::newRow("evaluation items") << 1;
        QTest::newRow("inspection categories") << 2;
    }
    // One body covers two kinds of list. Those with browseStates choose the last item on opening
    // and need 修改 before a rename; the others start with nothing chosen and rename as soon as the
    // text is saved.
    void namedAddRenameDelete() {
        QFETCH(int, list);
        const NamedOptionList& l = namedList(list);
        const QString col = SqlDialect::quote(l.column);
        clear(l.table);
        insert(l.table, l.column, QStringLiteral("甲"));
        insert(l.table, l.column, QStringLiteral("乙"));
        NamedOptionsWindow w(l);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QCOMPARE(w.objectName(), l.windowName);
        QCOMPARE(listItems(w), (QStringList{"甲", "乙"}));
        QCOMPARE(textOf(w, l.editBox), l.browseStates ? QStringLiteral("乙") : QString());

        click(w, QStringLiteral("按钮_添加"));
        // 添加 puts an empty item at the end of the list straight away, before anything is stored.
        QCOMPARE(listItems(w), (QStringList{"甲", "乙", ""}));
        QVERIFY(!enabled(w, QStringLiteral("按钮_添加")) && !enabled(w, QStringLiteral("按钮_删除")));
        QCOMPARE(textOf(w, l.editBox), QString());
        // The box is still empty, so the save is refused and the addition stays open; the next
        // save completes the same item.
        click(w, QStringLiteral("按钮_保存"));
        QCOMPARE(prompts.messages, QStringList{QStringLiteral("请填写好需要保存的内容！")});
        setText(w, l.editBox, QStringLiteral("丙"));
        click(w, QStringLiteral("按钮_保存"));
        QCOMPARE(listItems(w), (QStringList{"甲", "乙", "丙"}));
        QVERIFY(enabled(w, QStringLiteral("按钮_添加")) && enabled(w, QStringLiteral("按钮_删除")));

        chooseListItem(w, QStringLiteral("甲"));
        QCOMPARE(textOf(w, l.editBox), QStringLiteral("甲"));
        // The edit box of such a list is locked while browsing, so the text could not be changed
        // without this click.
        if (l.browseStates) click(w, QStringLiteral("按钮_修改"));
        setText(w, l.editBox, QStringLiteral("丁"));
        click(w, QStringLiteral("按钮_保存"));
        // Sorted by character code here, while the list comparisons below check the stored order
        // with 丁 in the place of 甲.
        QCOMPARE(column(l.table, col), (QStringList{"丁", "丙", "乙"}));
        // A renamed row keeps its place on both engines.
        QCOMPARE(listItems(w), (QStringList{"丁", "乙", "丙"}));
        // The order is read in three ways, from the open window, by the read function and in a new
        // window, so it cannot just be the old screen contents.
        QStringList read;
        QVERIFY(ReadNamedOptions(*db.connection, l, read));
        QCOMPARE(read, (QStringList{"丁", "乙", "丙"}));
        NamedOptionsWindow reopened(l);
        QCOMPARE(listItems(reopened), (QStringList{"丁", "乙", "丙"}));

        chooseListItem(w, QStringLiteral("乙"));
        // One scripted refusal for the next question. The second deletion has no answer scripted
        // and goes through.
        prompts.answers = {false};
        click(w, QStringLiteral("按钮_删除"));
        QCOMPARE(column(l.table, col), (QStringList{"丁", "丙", "乙"}));
        chooseListItem(w, QStringLiteral("乙"));
        click(w, QStringLiteral("按钮_删除"));
        // Two equal entries: the refused and the accepted deletion each asked once.
        QCOMPARE(prompts.questions, (QStringList(2, QStringLiteral("确定要删除当前选中的信息么？"))));
        QCOMPARE(column(l.table, col), (QStringList{"丁", "丙"}));
        QCOMPARE(listItems(w), (QStringList{"丁", "丙"}));
        // Removed behind the window: nothing left to remove, and the list shows what is stored.
        chooseListItem(w, QStringLiteral("丙"));
        QVERIFY(db.connection
                    ->execute(QStringLiteral("DELETE FROM %1 WHERE %2 = '丙'").arg(SqlDialect::quote(l.table), col))
                    .ok);
        click(w, QStringLiteral("按钮_删除"));
        QCOMPARE(listItems(w), QStringList{"丁"});
        // The single message is the early refusal of the empty name, so the deletion that found no
        // row reported nothing.
        QCOMPARE(prompts.messages, QStringList{QStringLiteral("请填写好需要保存的内容！")});
    }

    // The item highlighted after opening, after a save, or after a click, right-click or arrow
    // key is the one the edit box shows and the one 删除 removes.
    void namedDeleteActsOnTheItemShown_data() {
        QTest::addColumn<int>("list");
        QTest::addColumn<QString>("move");
        QTest::addColumn<QString>("removed");  // empty: nothing is chosen
        for (int list : {0, 1}) {
            const QString name = list == 0 ? QStringLiteral("archive") : QStringLiteral("evaluation");
            // Archive locations choose the last item after a refill, evaluation items none.
            QTest::newRow(qPrintable(name + QStringLiteral(", after opening")))
                << list << "open" << (list == 0 ? QStringLiteral("丙") : QString());
            QTest::newRow(qPrintable(name + QStringLiteral(", after an addition"))) << list << "add"
                                                                                    << "丁";
            QTest::newRow(qPrintable(name + QStringLiteral(", after a rename"))) << list << "rename"
                                                                                 << "戊";
            // The second name, 乙, is the target of each move, for both lists.
            for (const RowMove how : rowMoves())
                QTest::newRow(qPrintable(name + QStringLiteral(", ") + rowMoveName(how)))
                    << list << rowMoveName(how) << "乙";
        }
    }
    void namedDeleteActsOnTheItemShown() {
        QFETCH(int, list);
        QFETCH(QString, move);
        QFETCH(QString, removed);
        const NamedOptionList& l = namedList(list);
        clear(l.table);
        QStringList names{"甲", "乙", "丙"};
        for (const QString& name : names) insert(l.table, l.column, name);
        NamedOptionsWindow w(l);
        QVERIFY(showForInput(w));
        QListWidget& items = *w.findChild<QListWidget*>(QStringLiteral("列表框1"));
        if (move == QStringLiteral("add")) {
            click(w, QStringLiteral("按钮_添加"));
            setText(w, l.editBox, QStringLiteral("丁"));
            click(w, QStringLiteral("按钮_保存"));
            names << QStringLiteral("丁");
        } else if (move == QStringLiteral("rename")) {
            // The first item is chosen so that the rename hits a row other than the last, which a
            // refill could choose by itself.
            moveToRow(items, 0, RowMove::Click);
            if (l.browseStates) click(w, QStringLiteral("按钮_修改"));
            setText(w, l.editBox, QStringLiteral("戊"));
            click(w, QStringLiteral("按钮_保存"));
            names[0] = QStringLiteral("戊");
        } else {
            moveToRowNamed(items, move, 2, 1);
        }
        // The selection is read, because it is what the operator sees as highlighted; the current
        // item of a list may differ from it.
        const QList<QListWidgetItem*> highlighted = items.selectedItems();
        QCOMPARE(highlighted.isEmpty() ? QString() : highlighted.first()->text(), removed);
        if (!removed.isEmpty()) QCOMPARE(textOf(w, l.editBox), removed);
        click(w, QStringLiteral("按钮_删除"));
        // With nothing chosen the expected name is empty and matches no entry, so all three names
        // must survive and the message asks for a choice.
        names.removeOne(removed);
        QCOMPARE(column(l.table, SqlDialect::quote(l.column)), sorted(names));
        QCOMPARE(prompts.messages,
                 removed.isEmpty() ? QStringList{QStringLiteral("请先选中要删除的数据！")} : QStringList());
    }

    void namedDuplicateNames_data() { namedAddRenameDelete_data(); }
    // Equal names are allowed, and adding 甲 again stores a second row. Deleting one must leave the
    // other, so a deletion by name alone, which would take both, fails here.
    void namedDuplicateNames() {
        QFETCH(int, list);
        const NamedOptionList& l = namedList(list);
        clear(l.table);
        insert(l.table, l.column, QStringLiteral("甲"));
        NamedOptionsWindow w(l);
        click(w, QStringLiteral("按钮_添加"));
        setText(w, l.editBox, QStringLiteral("甲"));
        click(w, QStringLiteral("按钮_保存"));
        QCOMPARE(listItems(w), (QStringList{"甲", "甲"}));
        // The window is shown now because the mouse click on an item needs a laid out list; the
        // steps before it use the buttons and the edit box.
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        chooseListItem(w, QStringLiteral("甲"));
        click(w, QStringLiteral("按钮_删除"));
        QCOMPARE(listItems(w), QStringList{"甲"});
        QCOMPARE(column(l.table, SqlDialect::quote(l.column)), QStringList{"甲"});
    }

    void archiveBrowseState() {
        const NamedOptionList& l = archiveLocationOptions();
        clear(l.table);
        db.connection->close();  // the window opens the link again
        NamedOptionsWindow w(l);
        // The fixture's own connection object is open again, so the window used the shared one and
        // did not make its own.
        QVERIFY(db.connection->isOpen());
        QCOMPARE(listItems(w), QStringList());
        QCOMPARE(textOf(w, l.editBox), QString());
        QVERIFY(!enabled(w, l.editBox) && !enabled(w, QStringLiteral("按钮_保存")));
        // With an empty table both buttons answer with a message of their own and start neither an
        // edit nor a question.
        click(w, QStringLiteral("按钮_修改"));
        click(w, QStringLiteral("按钮_删除"));
        QCOMPARE(prompts.messages,
                 (QStringList{QStringLiteral("请先选中要修改的项目！"), QStringLiteral("请先选中要删除的数据！")}));
        click(w, QStringLiteral("按钮_添加"));
        QVERIFY(enabled(w, l.editBox) && enabled(w, QStringLiteral("按钮_保存")));
        QVERIFY(!enabled(w, QStringLiteral("按钮_修改")));
        setText(w, l.editBox, QStringLiteral("社区"));
        click(w, QStringLiteral("按钮_保存"));
        QVERIFY(!enabled(w, l.editBox) && enabled(w, QStringLiteral("按钮_修改")));
        QCOMPARE(textOf(w, l.editBox), QStringLiteral("社区"));  // the last item is chosen
        // The item chosen by the save is enough for the deletion; the operator need not click it.
        click(w, QStringLiteral("按钮_删除"));
        QCOMPARE(column(l.table, SqlDialect::quote(l.column)), QStringList());
    }

    void evaluationSaveWithoutChoice() {
        const NamedOptionList& l = evaluationItemOptions();
        clear(l.table);
        insert(l.table, l.column, QStringLiteral("德"));
        insert(l.table, l.column, QStringLiteral("能"));
        NamedOptionsWindow w(l);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // This list leaves the edit box open without 修改, so text can be typed while no item is
        // chosen.
        setText(w, l.editBox, QStringLiteral("勤"));
        click(w, QStringLiteral("按钮_保存"));  // nothing chosen, no addition: nothing stored
        QCOMPARE(column(l.table, SqlDialect::quote(l.column)), (QStringList{"德", "能"}));
        click(w, QStringLiteral("按钮_添加"));
        // Choosing another item during an addition replaces the text in the box but does not turn
        // the addition into a rename, hence 德 twice afterwards.
        chooseListItem(w, QStringLiteral("德"));
        QCOMPARE(textOf(w, l.editBox), QStringLiteral("德"));
        click(w, QStringLiteral("按钮_保存"));  // the addition takes the chosen item's text
        QCOMPARE(column(l.table, SqlDialect::quote(l.column)), (QStringList{"德", "德", "能"}));
        QCOMPARE(prompts.messages, QStringList());
    }
};

QTEST_MAIN(OptionsTest)
#include "tst_db_options.moc"
