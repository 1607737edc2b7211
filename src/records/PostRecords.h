#pragma once

#include "records/RecordKindSpec.h"

namespace lumetra {

// Posts a member has held (会员任职记录表), with the approval document as a file in data/rzfj.
const RecordKindSpec& postKind();

}  // namespace lumetra
