#pragma once

#include "records/RecordKindSpec.h"

namespace lumetra {

// Reviews of a member's relatives (会员政审对象信息表), with the review letter.
const RecordKindSpec& politicalReviewKind();

}  // namespace lumetra
