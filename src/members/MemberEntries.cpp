#include "members/MemberEntries.h"

#include "shell/MainMenu.h"

namespace lumetra {

void registerMemberEntries() {}

}  // namespace lumetra
