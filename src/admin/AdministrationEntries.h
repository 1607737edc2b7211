#pragma once

#include "core/OpenerTable.h"

namespace lumetra {

// The main-window entries of operators, passwords, backup, restore, initialisation.
void registerAdministrationEntries(EntryTable& entries);

}  // namespace lumetra
