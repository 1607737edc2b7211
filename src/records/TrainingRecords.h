#pragma once

#include "records/RecordKindSpec.h"

namespace lumetra {

// Training: the courses a member attended (培训记录表).
const RecordKindSpec& trainingKind();

}  // namespace lumetra
