/*
 * Writes recordsets and grids into .xlsx workbooks and has them opened. The Write functions fill a
 * given path; the Export functions wrap them through exportToTmp, which takes a fresh name in
 * tmp/, writes, and passes the outcome to OpenExportedWorkbook for opening or a message. Sheet
 * rows and columns count from 0. Progress bars may be null throughout, and the writing stays on
 * the calling thread, with Repainter letting the display catch up. A workbook counts as written
 * only when its close succeeds.
 */
#include "services/ExcelExport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPointer>
#include <QProgressBar>
#include <functional>
#include <memory>

#include "platform/Clock.h"
#include "platform/DateText.h"
#include "platform/Money.h"
#include "platform/ProgramFolder.h"
#include "platform/Recordset.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/Desktop.h"
#include "platform/ui/Prompter.h"
#include "platform/xlsx/XlsxWriter.h"
#include "services/GridFill.h"
#include "services/TextFormat.h"

namespace lumetra {

namespace {

using CellFormat = XlsxWriter::CellFormat;

// The common start of both exports: bars at 0 of 0..100 and a new workbook.
std::unique_ptr<XlsxWriter> startWorkbook(const QString& path, QProgressBar* columnBar, QProgressBar* rowBar,
                                          QString* error) {
    for (QProgressBar* bar : {columnBar, rowBar})
        if (bar) {
            bar->setRange(0, 100);
            bar->setValue(0);
        }
    auto sheet = std::make_unique<XlsxWriter>(path);
    if (sheet->isValid()) return sheet;
    sheet->close(error);  // says why in the operator's words
    return nullptr;
}

// Writes into a new workbook in tmp/ and opens it.
// The bars' window is the progress window the caller shows.
ExcelExportResult exportToTmp(const std::function<bool(const QString&, QString*)>& write, QWidget* parent,
                              const QProgressBar* bar) {
    const QString path = NewExportWorkbookPath();
    QString error;
    const bool written = write(path, &error);
    // The progress window is passed on so that it can be hidden before a message appears. When the
    // bar sits in the parent itself null is passed instead, since hiding that window would take
    // away the caller's own.
    QWidget* progress = bar ? bar->window() : nullptr;
    return OpenExportedWorkbook(written, path, error, parent, progress == parent ? nullptr : progress);
}

void setBar(QProgressBar* bar, int value) {
    if (bar) bar->setValue(value);
}

// Lets the progress window repaint now and then while the export holds the thread.
class Repainter {
public:
    // The timer is not valid before its first start, so the first call repaints at once and later
    // ones after at least 50 ms. User input stays queued; a click handled here could start another
    // action or close a window in the middle of the export. The timer restarts after the events
    // are handled, so their own time does not count.
    void maybe() {
        if (m_timer.isValid() && m_timer.elapsed() < 50) return;
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        m_timer.start();
    }

private:
    QElapsedTimer m_timer;
};

// Writes one field by its declared kind. A null value, or one that cannot be converted to a number
// or date, becomes a blank cell instead of a made-up 0, so gaps in the data stay visible as gaps.
void writeRecordCell(XlsxWriter& sheet, int row, int column, const QVariant& value, FieldKind kind, bool money) {
    const bool empty = !value.isValid() || value.isNull();
    switch (kind) {
        case FieldKind::Text:
            if (empty)
                sheet.writeBlank(row, column, CellFormat::Text);
            else
                sheet.writeText(row, column, Recordset::valueText(value), CellFormat::Text);
            return;
        case FieldKind::Integer:
        case FieldKind::Real:
        case FieldKind::Currency: {
            bool ok = false;
            const double d = value.toDouble(&ok);
            if (empty || !ok)
                sheet.writeBlank(row, column, money ? CellFormat::Money : CellFormat::General);
            else if (money)
                sheet.writeNumber(row, column, Money::fromAmount(d).amount(), CellFormat::Money);
            else
                sheet.writeNumber(row, column, d);
            return;
        }
        case FieldKind::Boolean: {
            if (empty) {
                sheet.writeBlank(row, column, CellFormat::General);
                return;
            }
            // The value may come as a true boolean or as a number or text. "1" and "-1" give 真,
            // "0" gives 假, and text that is no whole number converts to 0 and so gives 假 too.
            const bool b =
                value.typeId() == QMetaType::Bool ? value.toBool() : value.toString().trimmed().toLongLong() != 0;
            sheet.writeText(row, column, b ? QStringLiteral("真") : QStringLiteral("假"), CellFormat::General);
            return;
        }
        case FieldKind::DateTime: {
            // Converted ahead of the tests because validity is known only afterwards. Null, the
            // empty date known to isEmptyDate and an unreadable date all end as a blank.
            const QDateTime dt = toDateTime(value);
            if (empty || isEmptyDate(value) || !dt.isValid())
                sheet.writeBlank(row, column, CellFormat::General);
            else
                sheet.writeDateTime(row, column, dt);
            return;
        }
        case FieldKind::Bytes:
            sheet.writeBlank(row, column, CellFormat::General);
            return;
    }
}

// A data cell of the grid: numbers as numbers (amounts shown as "17.10" too, to the cent in the
// format 0.00 under a money title), tick boxes empty, the rest as its text.
void writeGridCell(XlsxWriter& sheet, int sheetRow, int sheetColumn, const DataGrid& grid, int r, int c) {
    const DataGrid::CellKind kind = grid.columnKind(c);
    const QVariant v = grid.value(r, c);
    bool number = false;
    double amount = 0;
    // Row 0 of the grid holds the titles, which are written as text even in a number column.
    if (r > 0 && kind == DataGrid::CellKind::Number) {
        if (v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Double ||
            v.typeId() == QMetaType::Float) {
            number = true;
            amount = v.toDouble();
        } else if (v.typeId() == QMetaType::QString) {
            // The conversion itself sets the flag: "17.10" gives 17.1 and counts as a number,
            // while an empty text or "1,234" fails and is written further down as it stands.
            amount = v.toString().toDouble(&number);
        }
    }
    // The tick box test comes first and does not look at the row, so the title cell of such a
    // column is blank too. Whether a number is an amount is decided by the column's title in row
    // 0.
    if (kind == DataGrid::CellKind::Check)
        sheet.writeBlank(sheetRow, sheetColumn, CellFormat::General);
    else if (number && isMoneyField(grid.text(0, c)))
        sheet.writeNumber(sheetRow, sheetColumn, Money::fromAmount(amount).amount(), CellFormat::Money);
    else if (number)
        sheet.writeNumber(sheetRow, sheetColumn, amount);
    else
        sheet.writeText(sheetRow, sheetColumn, grid.text(r, c), CellFormat::General);
}

// Which rows of the grid an export writes and where.
struct GridRows {
    int first = 0;            // the first grid row written
    int shift = 0;            // grid row r goes to sheet row r + shift (0-based)
    bool tickedOnly = false;  // only rows whose tick box (column 0) is ticked
};

// The grid exports' one loop: every column of each row taken, cell by cell. The column bar goes
// over a written row's columns, the row bar over the grid's rows to the sheet row reached.
void writeGridRows(XlsxWriter& sheet, const DataGrid& grid, const GridRows& taken, QProgressBar* columnBar,
                   QProgressBar* rowBar) {
    const int rows = grid.rowCount();
    const int columns = grid.colCount();
    Repainter repaint;
    for (int r = taken.first; r < rows; ++r) {
        // Skipped rows are not closed up: with a shift of 0, ticked rows 2 and 5 go to sheet rows
        // 2 and 5, and the rows between stay empty.
        if (!taken.tickedOnly || grid.isChecked(r, 0)) {
            for (int c = 0; c < columns; ++c) {
                writeGridCell(sheet, r + taken.shift, c, grid, r, c);
                // Whole-number percent: with 4 columns the third gives 3 * 100 / 4 = 75 and the
                // last 100. Without columns the loop does not run, so nothing is divided by 0.
                setBar(columnBar, (c + 1) * 100 / columns);
            }
        }
        // Outside the tick test, so the bar moves and the window repaints through long runs of
        // unticked rows as well. With 5 grid rows the last one gives 100 at shift 1 and 80 at
        // shift 0.
        setBar(rowBar, (r + taken.shift) * 100 / rows);
        repaint.maybe();
    }
}

}  // namespace

bool WriteRecordsetWorkbook(Recordset& recordset, const QString& path, QProgressBar* columnBar, QProgressBar* rowBar,
                            QString* error) {
    const auto workbook = startWorkbook(path, columnBar, rowBar, error);
    if (!workbook) return false;
    XlsxWriter& sheet = *workbook;
    const int fields = recordset.fieldCount();
    // qMax keeps a negative field count from turning into a huge size. The flags are worked out
    // once per column here rather than again for each cell.
    std::vector<bool> money(size_t(qMax(fields, 0)));
    for (int k = 0; k < fields; ++k) {
        sheet.writeText(0, k, recordset.fieldName(k), CellFormat::General);
        // An integer field is not taken for an amount even when its name looks like one, so it
        // keeps the plain number format.
        money[size_t(k)] = recordset.fieldKind(k) != FieldKind::Integer && isMoneyField(recordset.fieldName(k));
    }
    Repainter repaint;
    const int records = recordset.recordCount();
    // The caller may have left the recordset on any record, so the walk starts again from the
    // first.
    recordset.moveFirst();
    // Starts at 1 because sheet row 0 holds the field names. The loop ends at the count or at the
    // end of the records, whichever comes first; with no record it does not run, which also keeps
    // the division by records below valid.
    for (int j = 1; j <= records && !recordset.eof(); ++j) {
        for (int k = 0; k < fields; ++k) {
            writeRecordCell(sheet, j, k, recordset.value(k), recordset.fieldKind(k), money[size_t(k)]);
            setBar(columnBar, (k + 1) * 100 / fields);
        }
        setBar(rowBar, j * 100 / records);
        repaint.maybe();
        recordset.moveNext();
    }
    return sheet.close(error);
}

bool WriteGridWorkbook(const DataGrid& grid, const QString& path, QProgressBar* columnBar, QProgressBar* rowBar,
                       QString* error) {
    const auto workbook = startWorkbook(path, columnBar, rowBar, error);
    if (!workbook) return false;
    // Titles pass through the same loop as the data: grid row 0 goes to sheet row 1 and sheet row
    // 0 stays empty.
    writeGridRows(*workbook, grid, {0, 1, false}, columnBar, rowBar);
    return workbook->close(error);
}

bool WriteCheckedRowsWorkbook(const DataGrid& grid, const QString& path, QProgressBar* columnBar, QProgressBar* rowBar,
                              QString* error) {
    const auto workbook = startWorkbook(path, columnBar, rowBar, error);
    if (!workbook) return false;
    // The titles are written separately because the loop below starts at grid row 1 and takes
    // ticked rows only.
    for (int k = 0; k < grid.colCount(); ++k) workbook->writeText(0, k, grid.text(0, k), CellFormat::General);
    writeGridRows(*workbook, grid, {1, 0, true}, columnBar, rowBar);
    return workbook->close(error);
}

ExcelExportResult ExportGridToExcel(const DataGrid& grid, QProgressBar* columnBar, QProgressBar* rowBar,
                                    QWidget* parent) {
    // Capturing by reference is enough, since exportToTmp calls the function before it returns.
    // The column bar also serves to find the progress window; with a null one no window is hidden,
    // even if a row bar is given.
    return exportToTmp(
        [&](const QString& path, QString* error) { return WriteGridWorkbook(grid, path, columnBar, rowBar, error); },
        parent, columnBar);
}

ExcelExportResult ExportCheckedRowsToExcel(const DataGrid& grid, QProgressBar* columnBar, QProgressBar* rowBar,
                                           QWidget* parent) {
    return exportToTmp([&](const QString& path,
                           QString* error) { return WriteCheckedRowsWorkbook(grid, path, columnBar, rowBar, error); },
                       parent, columnBar);
}

int RemoveOldExportWorkbooks() {
    QDir dir(ProgramFolder::file(QStringLiteral("tmp")));
    const QDateTime cutoff = Clock::now().addDays(-1);
    int removed = 0;
    // The pattern limits the removal to workbooks named by NewExportWorkbookPath, so other files
    // in tmp/ stay. A file that cannot be removed, such as one still held open, is not counted and
    // is tried again at the next call.
    for (const QFileInfo& f : dir.entryInfoList({QStringLiteral("工作簿-*.xlsx")}, QDir::Files))
        if (f.lastModified() < cutoff && QFile::remove(f.filePath())) ++removed;
    return removed;
}

QString NewExportWorkbookPath() {
    QDir dir(ProgramFolder::file(QStringLiteral("tmp")));
    // Creates tmp itself when it is absent; the writer needs an existing folder.
    dir.mkpath(QStringLiteral("."));
    const QString stamp = Clock::now().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    // The beginning and ending of the name are what RemoveOldExportWorkbooks searches for, so both
    // places must change together.
    QString path = dir.filePath(QStringLiteral("工作簿-%1.xlsx").arg(stamp));
    // The stamp is only exact to the second. A second export within it gets the ending -2, a third
    // -3, so an earlier workbook is not overwritten.
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = dir.filePath(QStringLiteral("工作簿-%1-%2.xlsx").arg(stamp).arg(n));
    return path;
}

ExcelExportResult OpenExportedWorkbook(bool written, const QString& path, const QString& error, QWidget* parent,
                                       QWidget* progress) {
    ExcelExportResult result;
    result.path = path;
    result.written = written;
    result.error = error;
    if (!written) {
        if (progress) progress->hide();
        prompter().information(parent, QStringLiteral("EXCEL文件写入失败：%1\n%2").arg(path, error));
        return result;
    }
    // The workbook is written: when the launcher ends without opening it the operator is told
    // where it is. The windows may be gone by then.
    auto refused = std::make_shared<bool>(false);
    // The answer may come during this call or after the function has returned. That is why the
    // flag is shared by pointer, the path is copied, and both windows are held by QPointer, which
    // turns null when a window is destroyed.
    Desktop::openDocumentThen(
        path, [refused, path, parent = QPointer<QWidget>(parent), progress = QPointer<QWidget>(progress)](bool opened) {
            if (opened) return;
            *refused = true;
            if (progress) progress->hide();
            prompter().information(parent, QStringLiteral("Excel 程序创建失败！可能没有安装Excel") + QLatin1Char('\n') +
                                               QDir::toNativeSeparators(path));
        });
    // Covers only a refusal reported by now. One that comes later still shows its message but no
    // longer reaches the result, so opened means not refused so far.
    result.opened = !*refused;
    return result;
}

// Walks the caller's own recordset rather than a copy, so its current record has moved when this
// returns; a caller that needs its place must restore it.
ExcelExportResult ExportRecordsetToExcel(Recordset& recordset, QProgressBar* columnBar, QProgressBar* rowBar,
                                         QWidget* parent) {
    return exportToTmp(
        [&](const QString& path, QString* error) {
            return WriteRecordsetWorkbook(recordset, path, columnBar, rowBar, error);
        },
        parent, columnBar);
}

}  // namespace lumetra
