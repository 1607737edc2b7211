#pragma once

#include "core/ApplicationContext.h"
#include "records/RecordKindSpec.h"
#include "records/SummaryKindSpec.h"

namespace lumetra {

class Connection;

// Hardship assistance given to a member (帮扶记录表).
const RecordKindSpec& assistanceKind();
const SummaryKindSpec& assistanceSummary();

// Registered members with assistance records and the number of them (帮扶次数).
BoundQuery QueryAssistanceSummary(const Connection& connection, const SummaryQueryInput& input);

}  // namespace lumetra
