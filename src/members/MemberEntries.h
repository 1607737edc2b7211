#pragma once

namespace lumetra {

// Gives the main window the actions of the member register's entries.
void registerMemberEntries();

}  // namespace lumetra
