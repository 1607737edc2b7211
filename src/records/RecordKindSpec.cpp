/*
 * Builds field descriptions and looks them up by column name, which also leads, together with the
 * table, to the column's kind.
 */
#include "records/RecordKindSpec.h"

#include "platform/ColumnCatalogue.h"

namespace lumetra {

RecordField recordField(const QString& column, const QString& control, const QString& label, bool required,
                        RecordPicker picker, bool typed) {
    RecordField f;
    f.column = column;
    f.control = control;
    f.label = label;
    f.required = required;
    f.picker = picker;
    f.typed = typed;
    return f;
}

RecordField recordField(const char* name, bool required, RecordPicker picker, bool typed) {
    const QString n = QString::fromUtf8(name);
    return recordField(n, n, n, required, picker, typed);
}

const RecordField* RecordKindSpec::field(const QString& column) const {
    // The result points into fields, so it holds only while that list is unchanged.
    for (const RecordField& f : fields)
        if (f.column == column) return &f;
    return nullptr;
}

FieldKind RecordKindSpec::kindOf(const RecordField& f) const {
    // With the Text fallback, an uncatalogued column gets no digit limit and is stored as typed.
    return ColumnCatalogue::kindOf(table, f.column).value_or(FieldKind::Text);
}

}  // namespace lumetra
