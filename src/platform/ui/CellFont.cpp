#include "platform/ui/CellFont.h"

#include <algorithm>

namespace lumetra {

namespace {
struct Range {
    char16_t first, last;
};
constexpr Range kWithoutShaping[] = {
    {0x0020, 0x02FF},                                      // Latin, IPA, spacing modifiers
    {0x2010, 0x2027}, {0x2030, 0x205E},                    // punctuation, no joiners or direction marks
    {0x3000, 0x3029}, {0x3030, 0x3098}, {0x309B, 0x30FF},  // CJK symbols and kana, no combining marks
    {0x3400, 0x4DBF}, {0x4E00, 0x9FFF}, {0xF900, 0xFAFF},  // ideographs
    {0xFF01, 0xFFEF},                                      // full- and halfwidth forms
};
}  // namespace

bool DrawsWithoutShaping(QStringView text) {
    return std::all_of(text.begin(), text.end(), [](QChar ch) {
        const char16_t u = ch.unicode();
        return std::any_of(std::begin(kWithoutShaping), std::end(kWithoutShaping),
                           [u](const Range& r) { return u >= r.first && u <= r.last; });
    });
}

namespace {
QFont unshaped(QFont font) {
    font.setStyleStrategy(QFont::StyleStrategy(font.styleStrategy() | QFont::PreferNoShaping));
    return font;
}
}  // namespace

CellFont::CellFont(const QFont& font)
    : m_font(font), m_unshaped(unshaped(font)), m_metrics(m_font), m_unshapedMetrics(m_unshaped) {}

}  // namespace lumetra
