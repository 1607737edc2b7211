#pragma once

#include <QString>

class QProgressBar;
class QWidget;

namespace lumetra {

class DataGrid;
class Recordset;

struct ExcelExportResult {
    bool written = false;
    bool opened = false;  // the launcher started and has not failed (yet): it tells when it ends
    QString path;         // the new workbook in the program folder's tmp/
    QString error;        // why it could not be written
};

// Writes the recordset from its first record to its end into a new .xlsx: field names in
// sheet row 1, one row per record below, every field (no limit at column Z). Text fields get
// the text format "@" (leading zeros stay), numbers General, booleans 真/假, dates date
// cells (the empty date none). The bars go 0..100 over the fields of a row and over the rows.
// The recordset is left open, past its last record.
bool WriteRecordsetWorkbook(Recordset& recordset, const QString& path, QProgressBar* columnBar, QProgressBar* rowBar,
                            QString* error = nullptr);

// The export routines: the workbook is written into tmp/ and opened with the desktop's
// spreadsheet program; a failure to write or to open it is told to the operator.
ExcelExportResult ExportRecordsetToExcel(Recordset& recordset, QProgressBar* columnBar, QProgressBar* rowBar,
                                         QWidget* parent = nullptr);

// Writes the grid as it shows, title row included: sheet row 1 stays empty, grid row r goes to
// sheet row r + 2 and grid column x to sheet column x + 1, every column. Cells keep the
// General format; number cells are written as numbers, other cells as their text, tick-box
// columns as empty cells.
bool WriteGridWorkbook(const DataGrid& grid, const QString& path, QProgressBar* columnBar, QProgressBar* rowBar,
                       QString* error = nullptr);
ExcelExportResult ExportGridToExcel(const DataGrid& grid, QProgressBar* columnBar, QProgressBar* rowBar,
                                    QWidget* parent = nullptr);

// Writes the titles of the grid into sheet row 1 and each ticked data row (tick box in column 0)
// j into sheet row j + 1, so rows not ticked stay empty; every column, cells as WriteGridWorkbook.
bool WriteCheckedRowsWorkbook(const DataGrid& grid, const QString& path, QProgressBar* columnBar, QProgressBar* rowBar,
                              QString* error = nullptr);
ExcelExportResult ExportCheckedRowsToExcel(const DataGrid& grid, QProgressBar* columnBar, QProgressBar* rowBar,
                                           QWidget* parent = nullptr);

// A new workbook path in tmp/, named after the current time.
QString NewExportWorkbookPath();
// Removes the export workbooks in tmp/ last written more than a day ago (called at start);
// other files there are left alone. Returns how many went.
int RemoveOldExportWorkbooks();

// Opens a written workbook, or tells the operator why there is none; a launcher that ends
// without opening it (its exit status) is told with the workbook's path when it ends. The
// export's progress window, when given, is hidden before any message.
ExcelExportResult OpenExportedWorkbook(bool written, const QString& path, const QString& error, QWidget* parent,
                                       QWidget* progress = nullptr);

}  // namespace lumetra
