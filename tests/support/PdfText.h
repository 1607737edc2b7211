#pragma once

#include <QString>

namespace lumetra::test {

// The text of a PDF as pdftotext reads it (pages separated by form feeds), with the CJK
// radical code points that Qt's PDF text map gives some ideographs turned back into them.
QString pdfText(const QString& path);

}  // namespace lumetra::test
