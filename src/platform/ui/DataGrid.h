#pragma once

#include <QColor>
#include <QList>
#include <QStringList>
#include <QTableView>
#include <QVariant>
#include <functional>

#include "platform/ui/CellFont.h"

namespace lumetra {

class DataGridModel;

// The advanced grid: cells addressed by grid row and column from 0, row 0 being the title row
// (shown as the horizontal header) and rows 1..n the data rows. Cells hold typed values shown
// as text, or tick boxes in tick-box columns. The cells live in one flat vector, so a bulk fill
// of tens of thousands of rows is a single model reset.
//
// Signals report the operator's actions (mouse and keyboard), not the program's own calls:
// setCursorCell, setChecked and the fills move no cursor and tick nothing as far as listeners see.
// The one exception is currentRowChanged, which follows the cursor's row whatever moved it.
class DataGrid : public QTableView {
    Q_OBJECT
public:
    enum class CellKind { Text, Number, Check };

    explicit DataGrid(QWidget* parent = nullptr);
    ~DataGrid() override;

    // Both count the title row / every column.
    int rowCount() const;
    int colCount() const;
    // Cells kept where rows or columns remain; new ones are empty.
    void setRowCount(int rows);
    void setColCount(int cols);

    // The cell as shown: texts as they are, integers in decimal, reals in their shortest text.
    // Out-of-range cells read empty.
    QString text(int row, int col) const;
    void setText(int row, int col, const QString& text);
    QVariant value(int row, int col) const;
    void setValue(int row, int col, const QVariant& value);
    // A tick box holds the value 1 when ticked, 0 when not.
    bool isChecked(int row, int col) const;
    void setChecked(int row, int col, bool checked);

    // Check: the column's data cells show tick boxes that a click toggles. Number: an edit
    // stores the typed text's number.
    void setColumnKind(int col, CellKind kind);
    CellKind columnKind(int col) const;
    void setColumnReadOnly(int col, bool readOnly);
    bool isColumnReadOnly(int col) const;
    // The whole grid: nothing can be edited or ticked by the operator.
    void setReadOnly(bool whole);
    bool isReadOnly() const;
    // Background of a data row; an invalid colour drops it.
    void setRowColor(int row, const QColor& color);
    QColor rowColor(int row) const;
    // Text colour of a column's cells from firstRow to lastRow (grid rows); the last call per
    // column holds; an invalid colour drops it. The fills drop every column's colour.
    void setColumnTextColor(int col, const QColor& color, int firstRow, int lastRow);
    QColor textColor(int row, int col) const;  // invalid when none

    // The cursor cell; row 0 and column -1 when the cursor stands on no data cell.
    int cursorRow() const;
    int cursorCol() const;
    // Row 0 or a cell outside the grid takes the cursor away. Emits nothing.
    void setCursorCell(int row, int col);

    // Discards everything (kinds, read-only columns, colours, cursor) and fills in one step:
    // titles become row 0 and give the column count; rows[i] becomes grid row i + 1, missing
    // cells empty, extra ones dropped. Tick-box cells take 1 or 0 as values.
    void setContents(const QStringList& titles, QList<QList<QVariant>> rows);
    // The same with data cells made when asked for (drawn, read): data cell (row >= 1, col) reads
    // source(row, col) until it is set. Setting a cell keeps the value set; changing the row or
    // column count first makes every cell.
    using CellSource = std::function<QVariant(int row, int col)>;
    void setContents(const QStringList& titles, int dataRows, CellSource source);
    // Gives data rows 1..n the two colours in turn, row 1 the first.
    void setAlternateRowColors(const QColor& odd, const QColor& even);

    // The fonts the cells' texts are drawn in, by text; what measures a cell's text takes them.
    const CellFont& cellFont() const { return m_cellFont; }

signals:
    // The operator moved the cursor onto a cell (a click or a key), or clicked the cursor cell.
    void cursorMoved(int row, int col);
    // The operator ticked or unticked a tick box.
    void cellCheckChanged(int row, int col, bool checked);
    void cellDoubleClicked(int row, int col);
    // A mouse button was released over the grid; row 0 and column -1 off the data cells.
    void mouseReleased(int row, int col, Qt::MouseButton button);
    // The cursor's row is another one now, whatever moved it: a click of either button, a key,
    // setCursorCell, a fill or a row count that took the cursor away. Row 0: no data row.
    void currentRowChanged(int row);

protected:
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    // Space toggles the tick box under the cursor.
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void toggleByOperator(const QModelIndex& at);
    // Emits currentRowChanged when the cursor's row differs from the one last reported.
    void reportRow();

    DataGridModel* m_model;
    QPersistentModelIndex m_pressed;
    bool m_pressedCurrent = false;  // the press was on the cursor cell
    bool m_silent = false;
    int m_reportedRow = 0;
    CellFont m_cellFont;
};

}  // namespace lumetra
