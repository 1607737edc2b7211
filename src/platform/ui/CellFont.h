#pragma once

#include <QFont>
#include <QFontMetrics>
#include <QStringView>

namespace lumetra {

// True when every character of the text is of a script that draws right without shaping:
// Latin, Han, kana, digits and common punctuation (a name, a number, a date). Joined or
// combined scripts (Arabic as Uyghur is written, Tibetan, combining marks), characters beyond
// the basic plane and direction marks are not.
bool DrawsWithoutShaping(QStringView text);

// The font a grid cell's text is measured and drawn in: for a text that draws without shaping
// the font with shaping off (shaping is most of what measuring and drawing a list costs), for
// any other the font as it is. Measuring and drawing must both take it, or a text measured one
// way may be cut when drawn the other.
class CellFont {
public:
    explicit CellFont(const QFont& font);
    const QFont& forText(QStringView text) const { return DrawsWithoutShaping(text) ? m_unshaped : m_font; }
    // The text's width in its font.
    int advance(const QString& text) const {
        return (DrawsWithoutShaping(text) ? m_unshapedMetrics : m_metrics).horizontalAdvance(text);
    }

private:
    QFont m_font;
    QFont m_unshaped;
    QFontMetrics m_metrics;
    QFontMetrics m_unshapedMetrics;
};

}  // namespace lumetra
