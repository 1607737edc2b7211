/*
 * Stateless parsing of the short texts found in a sheet's XML. Each function works on byte views
 * and allocates nothing, except for the buffer that a decoded text needs. A returned view points
 * into the caller's bytes or buffer, so those must outlive it. Cell references are range-checked
 * before they are handed out as 0-based indices.
 */
#include "platform/xlsx/XlsxText.h"

#include <QtGlobal>

namespace lumetra::workbook {

namespace {

// The UTF-16 unit of an escape "_xHHHH_" at `at`, or -1 when none stands there.
int escapedUnit(std::string_view s, size_t at) {
    // The length test comes first, so the indexing after it stays in range even when `at` lies
    // past the end, as it can for the second half of a pair.
    if (at + 7 > s.size() || s[at] != '_' || s[at + 1] != 'x' || s[at + 6] != '_') return -1;
    int unit = 0;
    for (size_t i = at + 2; i < at + 6; ++i) {
        const char c = s[i];
        const int d = c >= '0' && c <= '9'   ? c - '0'
                      : c >= 'A' && c <= 'F' ? c - 'A' + 10
                      : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                             : -1;
        if (d < 0) return -1;
        unit = unit * 16 + d;
    }
    return unit;
}

}  // namespace

std::string_view trimmed(std::string_view v) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!v.empty() && blank(v.front())) v.remove_prefix(1);
    while (!v.empty() && blank(v.back())) v.remove_suffix(1);
    return v;
}

bool parseCellReference(std::string_view ref, int& row, int& column) {
    int c = 0;
    size_t i = 0;
    while (i < ref.size() && ref[i] >= 'A' && ref[i] <= 'Z' && i < 3) c = c * 26 + (ref[i++] - 'A' + 1);
    // Columns are base 26 without a zero: "XFD" gives 24*676 + 6*26 + 4 = 16384, the last one
    // allowed. A fourth letter is left over and fails as a digit below.
    if (c == 0 || c > 16384 || i == ref.size()) return false;
    qint64 r = 0;
    for (; i < ref.size(); ++i) {
        // Testing `r` before it grows keeps an endless run of digits from overflowing it.
        if (ref[i] < '0' || ref[i] > '9' || r > 1048576) return false;
        r = r * 10 + (ref[i] - '0');
    }
    if (r < 1 || r > 1048576) return false;
    // Outputs are set only here, so a failed call leaves the caller's values alone.
    row = static_cast<int>(r - 1);
    column = c - 1;
    return true;
}

// `buffer` must be a different string from `bytes`, as it is cleared before `bytes` is read.
std::string_view unescaped(const std::string& bytes, std::string& buffer) {
    if (bytes.find("_x") == std::string::npos) return bytes;
    buffer.clear();
    buffer.reserve(bytes.size());
    for (size_t i = 0; i < bytes.size();) {
        const int unit = escapedUnit(bytes, i);
        char32_t c = char32_t(unit);
        size_t used = 7;
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            const int low = escapedUnit(bytes, i + 7);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                // "_xD83D__xDE00_" gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, one character
                // from 14 bytes.
                c = 0x10000 + (char32_t(unit - 0xD800) << 10) + char32_t(low - 0xDC00);
                used = 14;
            } else {
                c = 0;  // a lone half of a pair: kept as written
            }
        } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
            c = 0;
        }
        // Testing `unit` as well tells "_x0000_", a real NUL, from the 0 that marks a lone half.
        if (unit < 0 || (c == 0 && unit != 0)) {
            buffer += bytes[i++];
            continue;
        }
        // The character in UTF-8.
        if (c < 0x80) {
            buffer += char(c);
        } else if (c < 0x800) {
            buffer += char(0xC0 | (c >> 6));
            buffer += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            buffer += char(0xE0 | (c >> 12));
            buffer += char(0x80 | ((c >> 6) & 0x3F));
            buffer += char(0x80 | (c & 0x3F));
        } else {
            buffer += char(0xF0 | (c >> 18));
            buffer += char(0x80 | ((c >> 12) & 0x3F));
            buffer += char(0x80 | ((c >> 6) & 0x3F));
            buffer += char(0x80 | (c & 0x3F));
        }
        i += used;
    }
    return buffer;
}

}  // namespace lumetra::workbook
