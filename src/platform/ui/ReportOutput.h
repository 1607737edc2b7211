#pragma once

#include <QString>

class QPrinter;
class QWidget;

namespace lumetra {

class Report;
struct ReportPages;

// Where a report goes: the print preview (ReportPreviewWindow: print, page setup, zoom, close), a printer or a
// PDF file. With a PDF folder set (setPdfFolder, or LUMETRA_PRINT_TO_PDF=<folder>), every
// preview is written to the next numbered file "preview-0001.pdf" there instead, and every
// direct print to "print-0001.pdf", ... (after the print dialog, with its page range and copies).
class ReportOutput {
public:
    static bool writePdf(const Report& report, const QString& path, QString* error = nullptr);
    // Paints on the printer, honouring its page range and, where it does not make copies
    // itself, its copy count.
    static bool print(const Report& report, QPrinter& printer);
    // Prints directly: the print dialog (page range, copies), then the printer; no preview.
    // False when cancelled or when the report cannot print (its message is shown).
    static bool print(const Report& report, QWidget* parent = nullptr);
    // The print dialog (page range, copies) on printer, then the laid-out pages on it, or to the
    // PDF folder's next "print-NNNN.pdf" when one is set. False when cancelled or when it fails
    // (its message is shown).
    static bool printWithDialog(const Report& report, const ReportPages& pages, QPrinter& printer, QWidget* parent);
    // Shows the preview modally; a report that failed to load or to get its rows shows its
    // error instead.
    static void preview(const Report& report, QWidget* parent = nullptr);

    static void setPdfFolder(const QString& folder);  // empty: back to the environment
    static QString pdfFolder();
    static QString lastPdf();  // the file the last preview went to
};

}  // namespace lumetra
