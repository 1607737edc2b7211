#pragma once

#include "core/OpenerTable.h"
#include "members/MemberHubActions.h"

namespace lumetra {

// The main-window entries of the member register; the hub opens with the given openers.
void registerMemberEntries(EntryTable& entries, const HubOpenerTable& hubOpeners);

}  // namespace lumetra
