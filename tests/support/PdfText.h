#pragma once

#include <QString>

namespace lumetra::test {

// The text of a PDF as pdftotext reads it (pages separated by form feeds), in normalisation
// form KC (full-width punctuation as ASCII: "：" reads ":").
QString pdfText(const QString& path);
// The same as pdftotext gives it, not normalised: each character as the PDF's text layer holds it.
QString pdfRawText(const QString& path);

}  // namespace lumetra::test
