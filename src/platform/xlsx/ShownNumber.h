#pragma once

#include <QString>
#include <optional>

namespace lumetra {

// The text a sheet shows for a number cell under its number format (the format's code as the
// workbook holds it, WorkbookRows::numberFormat): "General" and "@" (up to 15 significant digits,
// no exponent), "0", "0.00", "#,##0", "#,##0.0", zero-padded ("0000", "000000") and literal text
// before or after the digits ("\"HY\"00000", "\\N\\o0", "0\"号\""). Digits are rounded as
// spreadsheets round them (half away from zero, from the number's 15 significant digits), the
// minus sign stands before a literal prefix. Nothing for any other format (fractions,
// scientific, percent, sections, colours, locale codes, fill and padding), for a General
// number the sheet shows with an exponent (from 1E+15, below 0.0001), and for a number that is
// not finite: the caller refuses the cell with numberFormatRefusedText.
std::optional<QString> shownNumberText(double value, const QString& format);

// The refusal of a number cell whose text under `format` is not known, naming the sheet, the
// cell (row and column counted from 1) and the format.
QString numberFormatRefusedText(const QString& sheet, int row, int column, const QString& format);

}  // namespace lumetra
