#pragma once

#include <QImage>
#include <QList>
#include <QRectF>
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
// A word of a PDF's text layer as pdftotext -bbox finds it: its box in millimetres from the page's
// top left, from the word's first font's ascent and descent, so the boxes of two words that start
// in the same font and size stand as high as their baselines.
struct PdfWord {
    int page = 0;  // from 1
    QString text;
    QRectF mm;
};
QList<PdfWord> pdfWords(const QString& path);
// The size of the first page in millimetres as it shows (turned by the page's rotation), from
// pdfinfo; empty when the file cannot be read.
QSizeF pdfPageSizeMm(const QString& path);
// A page (the first unless told) as pdftoppm renders it at dpi, in shades of grey; null when it cannot.
QImage pdfPageImage(const QString& path, int dpi, int page = 1);
// The texts of a laid-out report that leave their box (less its padding), as "page/box: text": a
// line wider than the box, or wrapped lines taller than it; painting runs them over their
// neighbours.
QStringList clippedTexts(const ReportPages& pages);

}  // namespace lumetra::test
