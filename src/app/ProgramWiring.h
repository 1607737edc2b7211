#pragma once

#include "core/OpenerTable.h"
#include "members/MemberHubActions.h"

namespace lumetra {

// Gives the main window's entries and the hub's buttons the windows of every subsystem. An entry
// or button left without an opener is shown disabled and must be listed, with the reason, in
// tests/app/tst_db_programwiring.cpp.
void wireProgram(EntryTable& entries, HubOpenerTable& hubOpeners);

}  // namespace lumetra
