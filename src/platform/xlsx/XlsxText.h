#pragma once

#include <charconv>
#include <string>
#include <string_view>
#include <system_error>

// The text forms inside a workbook package's XML: blanks, numbers, cell references and the
// escapes Office writes into texts.
namespace lumetra::workbook {

// Blanks trimmed from both ends.
std::string_view trimmed(std::string_view v);

// The whole text as a number; false for anything else.
template <typename T>
bool wholeNumber(std::string_view v, T& out) {
    if (!v.empty() && v.front() == '+') v.remove_prefix(1);
    const auto [end, error] = std::from_chars(v.data(), v.data() + v.size(), out);
    return !v.empty() && error == std::errc() && end == v.data() + v.size();
}

// "B12" as 0-based row 11, column 1; false for anything else.
bool parseCellReference(std::string_view ref, int& row, int& column);

// A text with Office's escapes decoded: "_xHHHH_" stands for the UTF-16 unit HHHH (a character
// XML cannot carry, such as the carriage return of a multi-line cell), "_x005F_" for the "_"
// that keeps a literal "_xHHHH_" from being read as one. `buffer` holds a decoded text.
std::string_view unescaped(const std::string& bytes, std::string& buffer);

}  // namespace lumetra::workbook
