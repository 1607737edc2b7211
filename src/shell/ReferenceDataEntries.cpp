#include "shell/EntryRegistration.h"
#include "shell/MainMenu.h"

namespace lumetra {

void registerReferenceDataEntries() {}

}  // namespace lumetra
