#pragma once

#include "members/MemberHubActions.h"

namespace lumetra {

// The hub's member statistics buttons.
void registerStatisticsHubOpeners(HubOpenerTable& hubOpeners);

}  // namespace lumetra
