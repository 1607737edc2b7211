#pragma once

#include <QString>
#include <QStringList>

#include "platform/Money.h"

namespace lumetra {

class DataGrid;
class Recordset;

// Column 0 gets 30; a last column titled "选择" gets 30 too; the columns between share the
// grid's width less 80. A shared column is never narrower than its title needs, and a column
// holding the totals row's "合计" never narrower than that word: a narrow grid scrolls instead.
void FitGridColumns(DataGrid& grid);

// Fills the grid from the recordset's current record to its end. With the tick column, column 0
// holds tick boxes titled "选择" and column 1 is "序号"; otherwise column 0 is "序号". The fields
// follow under their names: texts as they are, integers and reals as numbers, reals of money
// (the catalogue's money columns and the sums and balances the statements name) as MoneyText,
// currency as CurrencyText, dates as the long date text (empty for 1899 and earlier), booleans as
// tick boxes, bytes empty. With total titles and at least one record, a last row "合计" sums the
// columns of those titles: on whole cents (money as MoneyText), or for integer and real fields
// other than money at their own precision when the totals are Exact (scores, hours). Rows are white and silver in turn,
// every column but 0 is read-only, and `widthRule` sets the widths. The recordset is left at its end, still open.
enum class GridTotals { Cents, Exact };
void FillGridFromRecordset(DataGrid& grid, const QStringList& totalColumnTitles, Recordset& recordset, bool tickColumn,
                           GridTotals totals = GridTotals::Cents, void (*widthRule)(DataGrid&) = FitGridColumns);

// Fixed widths for the system's known column titles; the other columns share what is left of
// the grid's width less 30, with the same floors as FitGridColumns.
void ApplyListColumnWidths(DataGrid& grid);

// Runs the width rule again whenever the grid's viewport changes size, so a grid filled before
// its window was laid out (no width yet) gets its widths once placed.
void refitColumnsOnResize(DataGrid& grid, void (*widthRule)(DataGrid&) = FitGridColumns);

// The amount as the grid shows currency: "￥1,234.50", "￥-12.00" (Chinese PRC form, whatever
// the machine's locale); 20 blanks when the text would pass 19 bytes.
QString CurrencyText(Money amount);
// Whether a field or grid column of that name holds money: a money column of a table, or a sum
// or balance the statements compute.
bool isMoneyField(const QString& name);
// The amount of a currency text ("￥1,234.50", "￥-12.00"), exact to the cent; blanks (a text too
// wide for the cell) and any other text read 0.
Money ParseCurrencyText(const QString& text);

// The first data row whose cell in `col` reads `text`; 0 when none does (or the text is empty).
int GridRowOf(const DataGrid& grid, int col, const QString& text);
// The texts of column `col` of every data row.
QStringList GridColumnTexts(const DataGrid& grid, int col);
// The last data row whose non-empty cell in `col` is none of `before`; 0 when none is new.
int GridRowAdded(const DataGrid& grid, int col, const QStringList& before);

// Tick / untick column 0 of every data row; a last row "合计" (in column 0 or 1) is left alone.
void CheckAllGridRows(DataGrid& grid);
void UncheckAllGridRows(DataGrid& grid);

}  // namespace lumetra
