#pragma once

#include <QHash>
#include <QString>

#include "records/RecordKindSpec.h"

namespace lumetra {

// The texts of a window's inputs by column.
using RecordTexts = QHash<QString, QString>;

// Whether a required input of the kind is empty (blanks count as empty).
bool HasMissingRequiredField(const RecordKindSpec& spec, const RecordTexts& texts);

struct ParsedRecord {
    RecordValues values;
    QString error;  // the message for the first input that cannot be read
    bool ok() const { return error.isEmpty(); }
};

// The inputs as values of their columns' kinds: dates as the day at 00:00 (an empty date text
// as the empty date), integers and reals from their texts (0 when empty), texts as typed.
ParsedRecord ParseRecordTexts(const RecordKindSpec& spec, const RecordTexts& texts);

// A stored value as its box shows it: dates as the long date text (empty for the empty
// date), numbers in decimal, texts as they are.
QString RecordBoxText(const QVariant& value, FieldKind kind);

}  // namespace lumetra
