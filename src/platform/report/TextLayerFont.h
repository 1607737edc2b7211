#pragma once

#include <QString>

namespace lumetra {

// The family to print a font family with so that a PDF's text layer gives back the characters
// printed. Qt writes each glyph's text as the lowest code point that the font maps to it; the CJK
// fonts map their radical code points (U+2E80-U+2FDF) to the glyphs of the ideographs, so 工 would
// read back as the radical ⼯. For such a font a copy without those radical mappings is
// registered once under its own family name and that name is returned; any other family comes
// back as it is.
QString textLayerFamily(const QString& family);

}  // namespace lumetra
