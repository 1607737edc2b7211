#pragma once

#include <QFont>
#include <QString>
#include <QStringList>

namespace lumetra::test {

// Names written in the scripts of the country's minority languages that have no Han form.
struct ScriptName {
    const char* script;
    QString name;
};
const QList<ScriptName>& minorityScriptNames();

// The characters of the text that draw as no glyph when it is laid out in the font: none of the
// fonts Qt falls back to for it has the character (its code point), or a run holds the
// missing-glyph box ("the missing-glyph box"). Spaces
// and format characters (joiners, direction marks) draw nothing and are not counted.
QStringList charactersWithoutGlyph(const QString& text, const QFont& font);

}  // namespace lumetra::test
