#pragma once

#include <QString>

namespace lumetra {

// Kinds of a field as the grid, export, report and import code see them.
// The numbering matches the report engine's field types.
enum class FieldKind { Text = 1, Integer = 2, Real = 3, Currency = 4, Boolean = 5, DateTime = 6, Bytes = 7 };

QString fieldKindName(FieldKind kind);

}  // namespace lumetra
