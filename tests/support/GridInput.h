#pragma once

#include <QList>
#include <QString>

class QAbstractItemView;
class QListWidget;
class QTreeWidget;
class QWidget;

namespace lumetra {
class DataGrid;
}

namespace lumetra::test {

// How a test makes a row current, as the operator does.
enum class RowMove {
    Click,       // a left click on the row
    RightClick,  // a right click on the row, as before a pop-up menu
    ArrowKey,    // a click on a neighbouring row, then Down or Up onto the row
};
QString rowMoveName(RowMove how);
// Every move, for the rows of a test table.
const QList<RowMove>& rowMoves();

// Shows the window and waits until it can take real input; false when it never could.
bool showForInput(QWidget& window);

// Moves the current row of a shown grid (data row `row`, from 1), list (item `row`, from 0) or
// fully expanded tree (item `row` from 0, top to bottom) by real mouse and key input.
void moveToRow(DataGrid& grid, int row, RowMove how);
void moveToRow(QListWidget& list, int row, RowMove how);
void moveToRow(QTreeWidget& tree, int row, RowMove how);
// When `name` is a move's name: makes row `from` current by a click, then row `to` by that move,
// and returns true; returns false for any other name.
bool moveToRowNamed(DataGrid& grid, const QString& name, int from, int to);
bool moveToRowNamed(QListWidget& list, const QString& name, int from, int to);
bool moveToRowNamed(QTreeWidget& tree, const QString& name, int from, int to);

}  // namespace lumetra::test
