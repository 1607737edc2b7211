/*
 * Checks whether a text can be drawn in a font, by laying it out as Qt would and looking at the
 * glyphs and fonts chosen. It also holds sample names to try.
 */
#include "Glyphs.h"

#include <QGlyphRun>
#include <QRawFont>
#include <QTextLayout>

namespace lumetra::test {

const QList<ScriptName>& minorityScriptNames() {
    static const QList<ScriptName> names = {
        {"Uyghur", QStringLiteral("ئابدۇرېھىم")},
        {"Tibetan", QStringLiteral("བཀྲ་ཤིས་རྡོ་རྗེ")},
        {"Mongolian", QStringLiteral("ᠪᠠᠲᠤ ᠴᠢᠯᠠᠭᠤ")},
        {"Yi", QStringLiteral("ꀉꂿ ꆈꌠ")},
    };
    return names;
}

QStringList charactersWithoutGlyph(const QString& text, const QFont& font) {
    QTextLayout layout(text, font);
    layout.beginLayout();
    // Glyph runs exist only for lines that were created, so the text is laid out to its end.
    while (layout.createLine().isValid()) {
    }
    layout.endLayout();
    const QList<QGlyphRun> runs = layout.glyphRuns();
    bool box = false;
    // Glyph index 0 is a font's missing-glyph box.
    for (const QGlyphRun& run : runs)
        for (const quint32 glyph : run.glyphIndexes()) box = box || glyph == 0;
    QStringList missing;
    // Going by code point keeps a surrogate pair together as one character.
    for (const char32_t c : text.toUcs4()) {
        if (QChar::isSpace(c) || QChar::category(c) == QChar::Other_Format) continue;
        bool found = false;
        for (const QGlyphRun& run : runs) found = found || run.rawFont().supportsCharacter(uint(c));
        if (!found) missing << QStringLiteral("U+") + QString::number(uint(c), 16).toUpper().rightJustified(4, u'0');
    }
    if (box) missing << QStringLiteral("the missing-glyph box");
    return missing;
}

}  // namespace lumetra::test
