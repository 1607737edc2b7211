/*
 * Converts between the texts of a form's boxes and the typed values of a record, with the column's
 * kind choosing the rule in both directions. ParseRecordTexts does not look at required fields, so
 * a caller has to ask HasMissingRequiredField separately.
 */
#include "records/RecordInput.h"

#include "platform/DateText.h"
#include "platform/NumberText.h"
#include "platform/Recordset.h"
#include "platform/ui/DateField.h"
#include "services/TextFormat.h"

namespace lumetra {

bool HasMissingRequiredField(const RecordKindSpec& spec, const RecordTexts& texts) {
    // A column absent from the texts reads as empty and so counts as missing too.
    for (const RecordField& f : spec.fields)
        if (f.required && texts.value(f.column).trimmed().isEmpty()) return true;
    return false;
}

ParsedRecord ParseRecordTexts(const RecordKindSpec& spec, const RecordTexts& texts) {
    ParsedRecord parsed;
    for (const RecordField& f : spec.fields) {
        const QString text = texts.value(f.column);
        const QString trimmed = text.trimmed();
        switch (spec.kindOf(f)) {
            case FieldKind::DateTime: {
                const TypedDate date = readTypedDate(text);
                if (date.state == TypedDate::State::Invalid) {
                    // Parsing stops at the first bad date in field order, leaving values with only
                    // the fields before it; they are complete only when ok() holds.
                    parsed.error = invalidDateMessage(f.label);
                    return parsed;
                }
                parsed.values.insert(f.column, date.storedValue());
                break;
            }
            case FieldKind::Integer:
                parsed.values.insert(f.column, static_cast<qint64>(PlainNumber(trimmed)));
                break;
            case FieldKind::Real:
            case FieldKind::Currency:
                parsed.values.insert(f.column, PlainNumber(trimmed));
                break;
            default:
                parsed.values.insert(f.column, text);
        }
    }
    for (const auto& [start, end] : spec.periods) {
        const QVariant from = parsed.values.value(start), to = parsed.values.value(end);
        // A period with an open end passes, and so does one of a single day: 2024-05-01 to
        // 2024-05-01 is accepted, while an end of 2024-04-30 is refused.
        if (isEmptyDate(from) || isEmptyDate(to) || to.toDateTime() >= from.toDateTime()) continue;
        parsed.error = periodEndsBeforeStartMessage(spec.field(start)->label, spec.field(end)->label);
        return parsed;
    }
    return parsed;
}

QString RecordBoxText(const QVariant& value, FieldKind kind) {
    if (value.isNull()) return {};
    if (kind == FieldKind::DateTime) return LongDateText(value);
    if (kind == FieldKind::Real || kind == FieldKind::Currency) return NumberText(value.toDouble());
    return Recordset::valueText(value);
}

}  // namespace lumetra
