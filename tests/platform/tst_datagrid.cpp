/*
 * Checks DataGrid through its own calls, its Qt model and simulated mouse and keyboard input. The
 * grid counts the title row as row 0, so data row n is model row n - 1, while columns start at 0
 * in both; signals report grid rows. Tests that need input use ShownGrid, which shows and
 * activates a window first, and they watch signals with a QSignalSpy. The drawing tests instead
 * grab the grid as an image and compare pixels, either with a plain QTableView or with the row
 * colours.
 */
#include <QHeaderView>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QtTest>

#include "platform/ui/DataGrid.h"
#include "support/Glyphs.h"

using namespace lumetra;
using Kind = DataGrid::CellKind;

namespace {

// A shown grid: tick column, row number, name, amount; three data rows.
struct ShownGrid {
    // The tests reach the grid directly through this member. It is filled, shown and activated by
    // the constructor.
    DataGrid grid;
    ShownGrid() {
        grid.setContents({"选择", "序号", "姓名", "金额"}, {{0, 1, "甲", 1.5}, {0, 2, "乙", 2.0}, {0, 3, "丙", 3.25}});
        grid.setColumnKind(0, Kind::Check);
        grid.setColumnKind(3, Kind::Number);
        grid.resize(500, 300);
        grid.show();
        grid.activateWindow();
        // Key events and focus depend on an active window. The result is false on a timeout, and
        // each test that uses this struct verifies it before going on.
        exposed = QTest::qWaitForWindowActive(&grid);
    }
    bool exposed = false;
    // Takes a grid row, hence the - 1 for the model, and is meant for data rows from 1 up. The
    // point is in viewport coordinates, so clicks have to be sent to the viewport and not to the
    // grid.
    QPoint centre(int row, int col) const { return grid.visualRect(grid.model()->index(row - 1, col)).center(); }
    void click(int row, int col) { QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, centre(row, col)); }
};

}  // namespace

class DataGridTest : public QObject {
    Q_OBJECT
private slots:
    void cellsAndTitles() {
        DataGrid grid;
        // The rows are uneven on purpose: the second is short and the third has one cell too many.
        // The titles decide the number of columns, so the missing cell reads as empty and the
        // extra one is dropped.
        grid.setContents({"序号", "姓名"}, {{1, "甲"}, {2}, {3, "丙", "多余"}});
        // Three data rows and the title row.
        QCOMPARE(grid.rowCount(), 4);
        QCOMPARE(grid.colCount(), 2);
        QCOMPARE(grid.model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("姓名"));
        QCOMPARE(grid.text(2, 1), QString());
        QCOMPARE(grid.text(3, 1), QStringLiteral("丙"));
        QCOMPARE(grid.text(9, 9), QString());  // outside the grid

        // Numbers are shown without an exponent or needless decimals: 1500.0 becomes 1500. The
        // third value does not fit in 32 bits and must come through whole.
        grid.setValue(1, 0, 0.5);
        grid.setValue(2, 0, 1500.0);
        grid.setValue(3, 0, qlonglong(5000000000));
        QCOMPARE(grid.text(1, 0), QStringLiteral("0.5"));
        QCOMPARE(grid.text(2, 0), QStringLiteral("1500"));
        QCOMPARE(grid.text(3, 0), QStringLiteral("5000000000"));
        // Model row 1 is grid row 2, so this has to show the same text as text(2, 0).
        QCOMPARE(grid.model()->data(grid.model()->index(1, 0)).toString(), QStringLiteral("1500"));

        // Row 0 holds the titles, so writing to it changes the header.
        grid.setText(0, 1, QStringLiteral("名称"));
        QCOMPARE(grid.model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("名称"));
    }

    void columnTextColourOverARange() {
        DataGrid grid;
        grid.setContents({"收入", "支出"}, {{1.0, 0.0}, {0.0, 2.0}, {"合计", 2.0}});
        // The range includes both ends: rows 1 and 2 are coloured, row 3 is not.
        grid.setColumnTextColor(1, QColor(255, 0, 0), 1, 2);
        QCOMPARE(grid.textColor(1, 1), QColor(255, 0, 0));
        QCOMPARE(grid.textColor(2, 1), QColor(255, 0, 0));
        QCOMPARE(grid.textColor(3, 1), QColor());  // the totals row keeps its colour
        QCOMPARE(grid.textColor(1, 0), QColor());
        // The colour must also reach the views through the model; this index is grid row 2.
        const QModelIndex cell = grid.model()->index(1, 1);
        QCOMPARE(grid.model()->data(cell, Qt::ForegroundRole).value<QBrush>().color(), QColor(255, 0, 0));
        grid.setContents({"收入"}, {{1.0}});
        QCOMPARE(grid.textColor(1, 0), QColor());  // a fill drops the colours
    }

    void resizeKeepsCells() {
        DataGrid grid;
        grid.setContents({"a", "b", "c"}, {{"11", "12", "13"}, {"21", "22", "23"}});
        // Set on the column that the next call cuts off, to see below whether its kind outlives
        // it.
        grid.setColumnKind(2, Kind::Check);
        grid.setColCount(2);
        // The count includes the title row, so 4 leaves three model rows, the last of them new and
        // empty.
        grid.setRowCount(4);
        QCOMPARE(grid.model()->rowCount(), 3);
        QCOMPARE(grid.text(0, 1), QStringLiteral("b"));
        QCOMPARE(grid.text(2, 1), QStringLiteral("22"));
        QCOMPARE(grid.text(3, 0), QString());
        // The column that comes back is a new one: neither the old text "13" nor the tick-box kind
        // returns.
        grid.setColCount(3);
        QCOMPARE(grid.text(1, 2), QString());
        QCOMPARE(grid.columnKind(2), Kind::Text);
        // Leaves the titles and one data row, so row 2 lies outside the grid and reads as empty.
        grid.setRowCount(2);
        QCOMPARE(grid.text(1, 0), QStringLiteral("11"));
        QCOMPARE(grid.text(2, 0), QString());
        grid.setText(3, 0, QStringLiteral("gone"));  // outside: ignored
        QCOMPARE(grid.rowCount(), 2);
    }

    void tickByClick_data() {
        QTest::addColumn<bool>("columnReadOnly");
        QTest::addColumn<bool>("wholeReadOnly");
        QTest::addColumn<bool>("toggles");
        QTest::newRow("editable") << false << false << true;
        QTest::newRow("read-only column") << true << false << false;
        QTest::newRow("read-only grid") << false << true << false;
    }
    void tickByClick() {
        QFETCH(bool, columnReadOnly);
        QFETCH(bool, wholeReadOnly);
        QFETCH(bool, toggles);
        ShownGrid g;
        QVERIFY(g.exposed);
        // Either setting alone has to block ticking; the data rows try each of them on its own.
        g.grid.setColumnReadOnly(0, columnReadOnly);
        g.grid.setReadOnly(wholeReadOnly);
        QSignalSpy spy(&g.grid, &DataGrid::cellCheckChanged);

        g.click(2, 0);
        QCOMPARE(g.grid.isChecked(2, 0), toggles);
        // A tick is kept in the cell as 1 or 0, so value() and isChecked() must agree.
        QCOMPARE(g.grid.value(2, 0).toInt(), toggles ? 1 : 0);
        QCOMPARE(g.grid.isChecked(1, 0), false);
        g.click(2, 0);
        QCOMPARE(g.grid.isChecked(2, 0), false);
        // One signal for each click that changed the box, none where the tick is refused.
        QCOMPARE(spy.size(), toggles ? 2 : 0);
        if (toggles) {
            // The arguments are the grid row, the column and the new state.
            QCOMPARE(spy.at(0), (QVariantList{2, 0, true}));
            QCOMPARE(spy.at(1), (QVariantList{2, 0, false}));
        }

        // Space toggles the tick box under the cursor as a click does; on a text cell nothing.
        g.grid.setCursorCell(3, 0);
        QTest::keyClick(&g.grid, Qt::Key_Space);
        QCOMPARE(g.grid.isChecked(3, 0), toggles);
        QTest::keyClick(&g.grid, Qt::Key_Space);
        // Holds in the read-only cases too, where the box was never ticked.
        QCOMPARE(g.grid.isChecked(3, 0), false);
        g.grid.setCursorCell(3, 2);
        QTest::keyClick(&g.grid, Qt::Key_Space);
        // Two signals from the clicks and two from the space key; the press on the text cell adds
        // none.
        QCOMPARE(spy.size(), toggles ? 4 : 0);
        if (toggles) QCOMPARE(spy.at(2), (QVariantList{3, 0, true}));
    }

    // The program put the cursor on a cell: clicking that very cell is the operator's choice.
    void clickOnTheCursorCellReportsIt() {
        ShownGrid g;
        QVERIFY(g.exposed);
        QSignalSpy spy(&g.grid, &DataGrid::cursorMoved);
        g.grid.setCursorCell(2, 1);
        g.click(2, 1);
        // Exactly one signal: the move by the program was silent, and the click reports although
        // the cursor was already there.
        QCOMPARE(spy.size(), 1);
        QCOMPARE(spy.at(0), (QVariantList{2, 1}));
        g.click(3, 2);
        g.click(3, 2);
        // The second click on the same cell counts again, which makes one report for (2, 1) and
        // two for (3, 2).
        QCOMPARE(spy.size(), 3);
        QCOMPARE(spy.at(2), (QVariantList{3, 2}));
    }

    void programTicksAreSilent() {
        ShownGrid g;
        QVERIFY(g.exposed);
        QSignalSpy spy(&g.grid, &DataGrid::cellCheckChanged);
        // A tick set by the program changes the cell without a signal, so code that fills a grid
        // does not trigger the handlers meant for the operator.
        g.grid.setChecked(3, 0, true);
        QCOMPARE(g.grid.isChecked(3, 0), true);
        // Model row 2 is grid row 3. The tick state reaches the view through this role.
        QCOMPARE(g.grid.model()->data(g.grid.model()->index(2, 0), Qt::CheckStateRole).toInt(), int(Qt::Checked));
        g.click(1, 2);  // a text cell is no tick box
        QCOMPARE(g.grid.isChecked(1, 2), false);
        QCOMPARE(spy.size(), 0);
    }

    void cursor() {
        ShownGrid g;
        QVERIFY(g.exposed);
        QSignalSpy spy(&g.grid, &DataGrid::cursorMoved);
        g.grid.setCursorCell(1, 2);
        QCOMPARE(g.grid.cursorRow(), 1);
        QCOMPARE(g.grid.cursorCol(), 2);
        // cursorMoved is for moves by the operator; a move by the program stays silent.
        QCOMPARE(spy.size(), 0);

        QTest::keyClick(&g.grid, Qt::Key_Down);
        QCOMPARE(spy.size(), 1);
        // Arrow down changes the row and keeps column 2.
        QCOMPARE(spy.at(0), (QVariantList{2, 2}));
        g.click(3, 1);
        QCOMPARE(spy.size(), 2);
        QCOMPARE(spy.at(1), (QVariantList{3, 1}));
        QCOMPARE(g.grid.cursorRow(), 3);

        // The title row cannot hold the cursor. Asking for it leaves no current cell, reported as
        // row 0 and column -1 whatever column was passed.
        g.grid.setCursorCell(0, 1);
        QCOMPARE(g.grid.cursorRow(), 0);
        QCOMPARE(g.grid.cursorCol(), -1);
        g.grid.setContents({"a"}, {{"x"}});
        // Still the two moves made by key and mouse: neither clearing the cursor nor the refill
        // added one.
        QCOMPARE(spy.size(), 2);
    }

    // One signal tells the current row whatever moved it; moves within the row say nothing.
    void currentRowFollowsEveryMove_data() {
        QTest::addColumn<QString>("move");
        QTest::addColumn<int>("row");  // the row reported, -1 for none
        QTest::newRow("left click") << "left 3" << 3;
        QTest::newRow("right click") << "right 2" << 2;
        QTest::newRow("arrow down") << "down" << 2;
        QTest::newRow("page down") << "pagedown" << 3;
        QTest::newRow("end") << "end" << 3;
        QTest::newRow("arrow right stays in the row") << "right-arrow" << -1;
        QTest::newRow("program cursor") << "program 3" << 3;
        QTest::newRow("program cursor off the rows") << "program 0" << 0;
        QTest::newRow("refill") << "refill" << 0;
        QTest::newRow("rows cut below the cursor") << "cut" << -1;
        QTest::newRow("rows cut at the cursor") << "cut-all" << 0;
    }
    void currentRowFollowsEveryMove() {
        QFETCH(QString, move);
        QFETCH(int, row);
        ShownGrid g;
        QVERIFY(g.exposed);
        // Placed before the spy is made, so this move is not counted.
        g.grid.setCursorCell(1, 1);
        g.grid.setFocus();
        QSignalSpy spy(&g.grid, &DataGrid::currentRowChanged);
        // The name of the move picks one of the actions below; the others are passed over. Unlike
        // cursorMoved, this signal is also expected for moves by the program, for refills and for
        // cut rows.
        if (move == QLatin1String("left 3")) g.click(3, 2);
        if (move == QLatin1String("right 2")) QTest::mouseClick(g.grid.viewport(), Qt::RightButton, {}, g.centre(2, 2));
        if (move == QLatin1String("down")) QTest::keyClick(&g.grid, Qt::Key_Down);
        if (move == QLatin1String("pagedown")) QTest::keyClick(&g.grid, Qt::Key_PageDown);
        // Control is needed to reach the last row; End alone moves within the row.
        if (move == QLatin1String("end")) QTest::keyClick(&g.grid, Qt::Key_End, Qt::ControlModifier);
        if (move == QLatin1String("right-arrow")) QTest::keyClick(&g.grid, Qt::Key_Right);
        if (move == QLatin1String("program 3")) g.grid.setCursorCell(3, 2);
        if (move == QLatin1String("program 0")) g.grid.setCursorCell(0, 1);
        if (move == QLatin1String("refill")) g.grid.setContents({"a"}, {{"x"}, {"y"}});
        // Keeps the titles and data rows 1 and 2, so the cursor in row 1 is not touched.
        if (move == QLatin1String("cut")) g.grid.setRowCount(3);
        // Keeps the titles alone, so the cursor loses its row and 0 is reported.
        if (move == QLatin1String("cut-all")) g.grid.setRowCount(1);
        // For -1 there must be no signal, and the cursor must still be in the row it started from.
        if (row < 0) {
            QCOMPARE(spy.size(), 0);
            QCOMPARE(g.grid.cursorRow(), 1);
            return;
        }
        // One signal and no more, even where the grid takes several steps inside, as in a refill.
        QCOMPARE(spy.size(), 1);
        QCOMPARE(spy.at(0), QVariantList{row});
        QCOMPARE(g.grid.cursorRow(), row);
    }

    void mouseSignals() {
        ShownGrid g;
        QVERIFY(g.exposed);
        QSignalSpy doubles(&g.grid, &DataGrid::cellDoubleClicked);
        QSignalSpy releases(&g.grid, &DataGrid::mouseReleased);
        // A real double click starts with a click; the second press comes as the double-click event.
        QTest::mouseClick(g.grid.viewport(), Qt::LeftButton, {}, g.centre(2, 2));
        QTest::mouseDClick(g.grid.viewport(), Qt::LeftButton, {}, g.centre(2, 2));
        QCOMPARE(doubles.size(), 1);
        QCOMPARE(doubles.at(0), (QVariantList{2, 2}));
        QTest::mouseClick(g.grid.viewport(), Qt::RightButton, {}, g.centre(3, 1));
        // The arguments are row, column and button. Earlier clicks have left releases in the spy
        // as well, so only the last is compared.
        QCOMPARE(releases.last(), (QVariantList{3, 1, QVariant::fromValue(Qt::RightButton)}));
        // A point near the bottom of the viewport, below the three rows. A release outside the
        // cells is still reported, with row 0 and column -1.
        QTest::mouseClick(g.grid.viewport(), Qt::LeftButton, {}, QPoint(5, g.grid.viewport()->height() - 5));
        QCOMPARE(releases.last(), (QVariantList{0, -1, QVariant::fromValue(Qt::LeftButton)}));
    }

    void typing_data() {
        QTest::addColumn<int>("col");
        QTest::addColumn<bool>("columnReadOnly");
        QTest::addColumn<bool>("wholeReadOnly");
        // What the cell must hold afterwards. The rows expect 12.5 as text in a text column and as
        // a number in a number column, and the unchanged old value where typing is refused.
        QTest::addColumn<QVariant>("stored");
        QTest::newRow("text column") << 2 << false << false << QVariant(QStringLiteral("12.5"));
        QTest::newRow("number column stores a number") << 3 << false << false << QVariant(12.5);
        QTest::newRow("read-only column keeps its cell") << 2 << true << false << QVariant(QStringLiteral("甲"));
        QTest::newRow("read-only grid keeps its cell") << 3 << false << true << QVariant(1.5);
    }
    void typing() {
        QFETCH(int, col);
        QFETCH(bool, columnReadOnly);
        QFETCH(bool, wholeReadOnly);
        QFETCH(QVariant, stored);
        ShownGrid g;
        QVERIFY(g.exposed);
        g.grid.setColumnReadOnly(col, columnReadOnly);
        g.grid.setReadOnly(wholeReadOnly);
        g.grid.setCursorCell(1, col);
        g.grid.setFocus();
        // The first key opens the editor, which then has the focus.
        QTest::keyClick(&g.grid, '1');
        // If the cell is read-only no editor opens and the focus stays where it was, so the rest
        // of the typing is skipped. Otherwise the first key is already in the editor, and "2.5"
        // completes it to 12.5.
        if (QWidget* editor = QApplication::focusWidget(); editor && editor != &g.grid) {
            QTest::keyClicks(editor, QStringLiteral("2.5"));
            QTest::keyClick(editor, Qt::Key_Return);
            QCoreApplication::processEvents();  // the delegate commits through a queued call
        }
        QCOMPARE(g.grid.value(1, col), stored);
    }

    // Which texts a grid draws without shaping: those of scripts that look the same either way.
    void textsDrawnWithoutShaping_data() {
        // One character that needs shaping is enough to expect false for the whole text, as the
        // rows with a joiner or a direction mark between or before plain characters show.
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("unshaped");
        QTest::newRow("a name") << QStringLiteral("欧阳娜娜") << true;
        QTest::newRow("a member number") << QStringLiteral("HY2026120001") << true;
        QTest::newRow("a date and time") << QStringLiteral("2026-12-24 08:30:00") << true;
        QTest::newRow("money") << QStringLiteral("-1,234.50") << true;
        QTest::newRow("Latin with accents") << QStringLiteral("José Müller-Łukasz") << true;
        QTest::newRow("CJK punctuation and kana") << QStringLiteral("“工会”、ヤマダ・タロウ。") << true;
        QTest::newRow("full-width forms") << QStringLiteral("（１２３）") << true;
        QTest::newRow("empty") << QString() << true;
        QTest::newRow("Uyghur") << QStringLiteral("ئابدۇرېھىم") << false;
        QTest::newRow("Tibetan") << QStringLiteral("བཀྲ་ཤིས") << false;
        // The accent is a character of its own here and has to be placed over the letter before
        // it.
        QTest::newRow("a combining accent") << QStringLiteral("Jose\u0301") << false;
        // Such an ideograph takes two QChar units, a surrogate pair, so looking at single units
        // does not show which character it is.
        QTest::newRow("an ideograph beyond the basic plane") << QStringLiteral("𠮷野") << false;
        QTest::newRow("a zero-width joiner") << QStringLiteral("a\u200Db") << false;
        QTest::newRow("a direction mark") << QStringLiteral("\u200F123") << false;
    }
    void textsDrawnWithoutShaping() {
        QFETCH(QString, text);
        QFETCH(bool, unshaped);
        QCOMPARE(DrawsWithoutShaping(text), unshaped);
    }

    // A name in each script written without Han characters draws every character with a glyph in
    // the font the grid's cell takes for it (a box when no installed font has the script).
    void minorityScriptNamesHaveTheirGlyphs_data() {
        // One data row for each name in the shared list, so a failure tells which script it
        // concerns.
        QTest::addColumn<QString>("name");
        for (const test::ScriptName& n : test::minorityScriptNames()) QTest::newRow(n.script) << n.name;
    }
    void minorityScriptNamesHaveTheirGlyphs() {
        QFETCH(QString, name);
        DataGrid grid;
        grid.setContents({QStringLiteral("姓名")}, {{name}});
        const QString shown = grid.text(1, 0);
        // The text must come back from the grid unchanged before its glyphs are worth checking.
        QCOMPARE(shown, name);
        // The font is asked for with the text itself, since the grid may take another font for
        // another script.
        const QStringList missing = test::charactersWithoutGlyph(shown, grid.cellFont().forText(shown));
        QVERIFY2(missing.isEmpty(), qPrintable(missing.join(u' ')));
    }

    // The grid draws its text cells as a table with the style's own item drawing does, pixel for
    // pixel: texts that fit, texts cut to their column, texts of two lines, coloured text and
    // rows, empty cells and the cursor cell. Names, numbers and dates are drawn without shaping
    // (Latin then has no kerning or ligatures), a name in Uyghur script shaped, its letters joined.
    void cellsDrawnAsTheStyleDrawsThem() {
        // Kept in a variable because the reference table below has to treat this one cell
        // differently from the rest.
        const QString uyghur = QStringLiteral("ئابدۇرېھىم");
        const QStringList titles = {"编号", "姓名", "单位", "金额"};
        const QList<QList<QVariant>> rows = {
            {"HY000001", "张三", "总工会机关工会一分会的很长的名字", 12.5},
            {"HY000002", "O'Brien WWWWWWWW", QStringLiteral("第一行\n第二行"), QString()},
            {"HY000003", "", "教育工会", -3.25},
            {"HY000004", "李四", "Wide text that is cut", 1e6},
            {"HY000005", uyghur, "AVAV To office", 7},
        };
        // Given to the reference items, so that the style also draws them without shaping and the
        // two images can be equal.
        QFont unshaped;
        unshaped.setStyleStrategy(QFont::PreferNoShaping);
        // Narrow enough to cut some of the texts. Together they take 340 of the 400 pixels, so all
        // four columns are in view.
        const QList<int> widths = {90, 60, 120, 70};
        DataGrid grid;
        grid.setContents(titles, rows);
        grid.setAlternateRowColors(Qt::white, QColor(0xC0, 0xC0, 0xC0));
        // A colour of its own on a row that would otherwise take one of the two alternating
        // colours, so both cases appear in the image.
        grid.setRowColor(3, QColor(Qt::yellow));
        grid.setColumnTextColor(3, QColor(Qt::red), 1, 2);
        grid.setCursorCell(4, 1);

        // The same cells in a plain table drawn by the style through the standard delegate.
        QStandardItemModel model(static_cast<int>(rows.size()), static_cast<int>(titles.size()));
        model.setHorizontalHeaderLabels(titles);
        for (int r = 0; r < rows.size(); ++r)
            for (int c = 0; c < titles.size(); ++c) {
                // The text is taken from the grid and not from the source values, so number
                // formatting cannot cause a difference.
                auto* item = new QStandardItem(grid.text(r + 1, c));
                // The Uyghur name keeps the table's default font, so it is shaped and its letters
                // are joined.
                if (item->text() != uyghur) item->setFont(unshaped);
                item->setBackground(grid.rowColor(r + 1));
                // Cells without a text colour of their own are left to the palette.
                if (grid.textColor(r + 1, c).isValid()) item->setForeground(grid.textColor(r + 1, c));
                // The model takes ownership of the item.
                model.setItem(r, c, item);
            }
        // Declared after the model, so the view is destroyed before the model it shows.
        QTableView table;
        table.setModel(&model);
        table.setItemDelegate(new QStyledItemDelegate(&table));
        // This and the header settings below bring the plain table in line with the grid. The
        // grabbed images include the header, so a difference there would fail the comparison just
        // as one in a cell would.
        table.setWordWrap(false);
        table.verticalHeader()->hide();
        table.verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        table.horizontalHeader()->setMinimumSectionSize(0);
        table.horizontalHeader()->setSectionsClickable(false);
        table.horizontalHeader()->setHighlightSections(false);
        // The same cell as grid row 4, column 1, so both images show the cursor in one place.
        table.setCurrentIndex(model.index(3, 1));

        // Both are handled as QTableView, so they get the same size and column widths through the
        // same calls.
        for (QTableView* view : {static_cast<QTableView*>(&grid), &table}) {
            view->resize(400, 200);
            for (int c = 0; c < widths.size(); ++c) view->setColumnWidth(c, widths[c]);
        }
        // Checked ahead of the images: unequal row heights would shift each row after the first
        // and say little about the cause.
        QCOMPARE(grid.verticalHeader()->defaultSectionSize(), table.verticalHeader()->defaultSectionSize());
        const QImage drawn = grid.grab().toImage();
        const QImage byStyle = table.grab().toImage();
        QCOMPARE(drawn.size(), byStyle.size());
        QVERIFY(drawn == byStyle);
    }

    // A disabled grid keeps its texts readable on both row colours: its text stays clearly darker
    // than the grey of every second row.
    void disabledGridTextReadable() {
        DataGrid grid;
        grid.setContents({"名称"}, {{"WWWW"}, {"WWWW"}});
        grid.setAlternateRowColors(Qt::white, QColor(0xC0, 0xC0, 0xC0));
        grid.resize(200, 120);
        grid.setEnabled(false);
        const QImage drawn = grid.grab().toImage();
        for (int row : {1, 2}) {
            // visualRect() is relative to the viewport, while the image covers the whole grid with
            // its header, so the rectangle is moved by the viewport's position.
            const QRect cell = grid.visualRect(grid.model()->index(row - 1, 0)).translated(grid.viewport()->pos());
            const int background = qGray(grid.rowColor(row).rgb());
            // Starts at white, the lightest value, and is lowered to the darkest pixel of the
            // cell. With dark text on a light row that pixel belongs to the text.
            int darkest = 255;
            for (int y = cell.top(); y <= cell.bottom(); ++y)
                for (int x = cell.left(); x <= cell.right(); ++x) darkest = std::min(darkest, qGray(drawn.pixel(x, y)));
            // The text needs a distance of at least 64 grey levels: on white (255) its darkest
            // pixel may be at most 191, on the grey row (192) at most 128.
            QVERIFY2(background - darkest >= 64,
                     qPrintable(QStringLiteral("row %1: text %2 on %3").arg(row).arg(darkest).arg(background)));
        }
    }

    void rowColours() {
        DataGrid grid;
        grid.setContents({"a"}, {{"1"}, {"2"}, {"3"}});
        // The first colour goes to odd grid rows and the second to even ones, counted from data
        // row 1.
        grid.setAlternateRowColors(Qt::white, QColor(0xC0, 0xC0, 0xC0));
        // The row's own colour takes precedence over the alternating one.
        grid.setRowColor(3, QColor(Qt::red));
        grid.setRowColor(0, QColor(Qt::blue));  // the title row has none
        QCOMPARE(grid.rowColor(0), QColor());
        QCOMPARE(grid.rowColor(1), QColor(Qt::white));
        QCOMPARE(grid.rowColor(2), QColor(0xC0, 0xC0, 0xC0));
        QCOMPARE(grid.rowColor(3), QColor(Qt::red));
        // Model row 1 is grid row 2, so the model must hand out the same grey as rowColor(2).
        QCOMPARE(grid.model()->data(grid.model()->index(1, 0), Qt::BackgroundRole).value<QBrush>().color(),
                 QColor(0xC0, 0xC0, 0xC0));
        // An invalid colour takes the red away. The model must then return an empty QVariant for
        // the background, not a brush made from an invalid colour.
        grid.setRowColor(3, QColor());
        QCOMPARE(grid.model()->data(grid.model()->index(2, 0), Qt::BackgroundRole), QVariant());
    }
};

// Widgets, fonts and focus need a full QApplication, which this main function creates.
QTEST_MAIN(DataGridTest)
#include "tst_datagrid.moc"
