#pragma once

#include <QString>

class QAbstractItemView;
class QListWidget;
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

// Shows the window and waits until it can take real input; false when it never could.
bool showForInput(QWidget& window);

// Moves the current row of a shown grid (data row `row`, from 1) or list (item `row`, from 0)
// by real mouse and key input.
void moveToRow(DataGrid& grid, int row, RowMove how);
void moveToRow(QListWidget& list, int row, RowMove how);

}  // namespace lumetra::test
