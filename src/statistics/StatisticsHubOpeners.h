#pragma once

#include "members/MemberHubActions.h"

namespace lumetra {

// The hub's member statistics, Excel import and custom export buttons.
void registerStatisticsHubOpeners(HubOpenerTable& hubOpeners);
// The main window's Excel import entry.
void registerStatisticsEntries(EntryTable& entries);

}  // namespace lumetra
