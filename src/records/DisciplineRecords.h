#pragma once

#include "core/ApplicationContext.h"
#include "records/RecordKindSpec.h"
#include "records/SummaryKindSpec.h"

namespace lumetra {

class Connection;

// Discipline: a member's breaches of discipline (违纪记录表).
const RecordKindSpec& disciplineKind();
const SummaryKindSpec& disciplineSummary();

// Registered members with discipline rows, their particulars and the count of their rows over
// all time; the period applies to a date column of the member.
BoundQuery BuildDisciplineSummaryQuery(const Connection& connection, const SummaryQueryInput& input);

}  // namespace lumetra
