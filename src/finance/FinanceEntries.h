#pragma once

#include "core/OpenerTable.h"

namespace lumetra {

// The main window's finance picture button: the ledger, a window of its own.
void registerFinanceEntries(EntryTable& entries);

}  // namespace lumetra
