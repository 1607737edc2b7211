#pragma once

#include "core/OpenerTable.h"

namespace lumetra {

// The main-window entries of organisation tree, option lists, unit name.
void registerReferenceDataEntries(EntryTable& entries);

}  // namespace lumetra
