#pragma once

namespace lumetra {

// Each group of windows gives the main window the actions of its menu entries.
void registerAdministrationEntries();  // operators, passwords, backup, restore, initialisation
void registerReferenceDataEntries();   // organisation tree, option lists, unit name

}  // namespace lumetra
