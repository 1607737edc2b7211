#pragma once

#include "core/OpenerTable.h"
#include "members/MemberHubActions.h"

namespace lumetra {

// The main-window entries of the receipt settings.
void registerDuesEntries(EntryTable& entries);
// The hub's dues buttons: payment, payment history, presets, other fees.
void registerDuesHubOpeners(HubOpenerTable& openers);

}  // namespace lumetra
