#pragma once

#include <QImage>
#include <QSizeF>
#include <QString>
#include <QStringList>

namespace lumetra {
struct ReportPages;
}

namespace lumetra::test {

// The text of a PDF as pdftotext reads it (pages separated by form feeds), in normalisation
// form KC (full-width punctuation as ASCII: "：" reads ":").
QString pdfText(const QString& path);
// The same as pdftotext gives it, not normalised: each character as the PDF's text layer holds it.
QString pdfRawText(const QString& path);
// The size of the first page in millimetres as it shows (turned by the page's rotation), from
// pdfinfo; empty when the file cannot be read.
QSizeF pdfPageSizeMm(const QString& path);
// The first page as pdftoppm renders it at dpi, in shades of grey; null when it cannot.
QImage pdfPageImage(const QString& path, int dpi);
// The single-line texts of a laid-out report wider than their box (less its padding), as
// "page/box: text"; painting cuts them off at the box's edges.
QStringList clippedTexts(const ReportPages& pages);

}  // namespace lumetra::test
