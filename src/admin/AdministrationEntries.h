#pragma once

#include "core/OpenerTable.h"

class QWidget;

namespace lumetra {

// The main-window entries of operators, passwords, backup, restore, initialisation.
void registerAdministrationEntries(EntryTable& entries);
// The manager assignment over the ticked members, as the hub opens it.
void openAssignManager(QWidget* parent);

}  // namespace lumetra
