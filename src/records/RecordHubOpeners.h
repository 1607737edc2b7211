#pragma once

#include "members/MemberHubActions.h"

namespace lumetra {

// The hub's record buttons of the kinds built so far: single-member or batch window, and the
// summaries.
void registerRecordHubOpeners(HubOpenerTable& openers);

}  // namespace lumetra
