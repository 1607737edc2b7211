/*
 * Makes a row current in a grid, list or tree by real mouse and key events. The overloads differ
 * only in how they find a row's centre; the shared template then sends the input to the view. The
 * named variants look up the move by its text, so a test table can carry it as a string.
 */
#include "support/GridInput.h"

#include <QListWidget>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QtTest>

#include "platform/ui/DataGrid.h"

namespace lumetra::test {

QString rowMoveName(RowMove how) {
    switch (how) {
        case RowMove::Click:
            return QStringLiteral("click");
        case RowMove::RightClick:
            return QStringLiteral("right-click");
        case RowMove::ArrowKey:
            return QStringLiteral("arrow key");
    }
    return {};
}

const QList<RowMove>& rowMoves() {
    static const QList<RowMove> all{RowMove::Click, RowMove::RightClick, RowMove::ArrowKey};
    return all;
}

bool showForInput(QWidget& window) {
    window.show();
    // Key presses need the window to be active, not just visible.
    window.activateWindow();
    return QTest::qWaitForWindowExposed(&window);
}

namespace {
// `at(index)` is the centre of the view row `index` (from 0).
template <typename At>
void move(QAbstractItemView& view, int index, RowMove how, At at) {
    // The neighbour is the row above, reached from with Down; row 0 has none, so row 1 is clicked
    // and Up pressed. The view therefore needs at least two rows.
    if (how == RowMove::ArrowKey) {
        const bool fromAbove = index > 0;
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, at(fromAbove ? index - 1 : index + 1));
        QTest::keyClick(&view, fromAbove ? Qt::Key_Down : Qt::Key_Up);
        return;
    }
    // Item rectangles are in viewport coordinates, so the click goes to the viewport and not to
    // the view.
    QTest::mouseClick(view.viewport(), how == RowMove::Click ? Qt::LeftButton : Qt::RightButton, {}, at(index));
}
}  // namespace

void moveToRow(DataGrid& grid, int row, RowMove how) {
    const int col = grid.colCount() > 2 ? 2 : 0;
    // Data rows count from 1 and model rows from 0.
    move(grid, row - 1, how,
         [&grid, col](int index) { return grid.visualRect(grid.model()->index(index, col)).center(); });
}

void moveToRow(QListWidget& list, int row, RowMove how) {
    move(list, row, how, [&list](int index) { return list.visualItemRect(list.item(index)).center(); });
}

void moveToRow(QTreeWidget& tree, int row, RowMove how) {
    move(tree, row, how, [&tree](int index) {
        QTreeWidgetItemIterator it(&tree);
        // The iterator also counts items inside collapsed branches, which have no place on screen;
        // this is why the tree must be fully expanded.
        for (int i = 0; i < index && *it; ++i) ++it;
        return *it ? tree.visualItemRect(*it).center() : QPoint();
    });
}

namespace {
template <typename View>
bool moveNamed(View& view, const QString& name, int from, int to) {
    for (const RowMove how : rowMoves())
        if (rowMoveName(how) == name) {
            // Starting from another row makes the second move a real change of the current row.
            // With the arrow key the path is `from`, a neighbour of `to`, then `to`.
            moveToRow(view, from, RowMove::Click);
            moveToRow(view, to, how);
            return true;
        }
    return false;
}
}  // namespace

bool moveToRowNamed(DataGrid& grid, const QString& name, int from, int to) {
    return moveNamed(grid, name, from, to);
}

bool moveToRowNamed(QListWidget& list, const QString& name, int from, int to) {
    return moveNamed(list, name, from, to);
}

bool moveToRowNamed(QTreeWidget& tree, const QString& name, int from, int to) {
    return moveNamed(tree, name, from, to);
}

}  // namespace lumetra::test
