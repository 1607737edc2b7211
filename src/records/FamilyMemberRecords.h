#pragma once

#include "records/RecordKindSpec.h"

namespace lumetra {

// Family members: the relatives of a member (家庭成员表), numbered 会员编号 + CY + two digits.
const RecordKindSpec& familyMemberKind();

}  // namespace lumetra
