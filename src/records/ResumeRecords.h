#pragma once

#include "records/RecordKindSpec.h"

namespace lumetra {

// Résumé: the periods of a member's career (会员简历表), numbered 会员编号 + JL + two digits.
const RecordKindSpec& resumeKind();

}  // namespace lumetra
