#pragma once

#include "core/OpenerTable.h"
#include "members/MemberHubActions.h"

namespace lumetra {

// The main-window entries of the member register; the hub opens with the given openers.
void registerMemberEntries(EntryTable& entries, const HubOpenerTable& hubOpeners);
// The hub's 添加会员 and 修改会员 (the member editor, modal) and 查看当前会员详情 (the detail view).
void registerMemberEditorHubOpeners(HubOpenerTable& hubOpeners);
// The hub's changes of every ticked member: 批量修改, 所属工会调整 and 亡故登记.
void registerMemberBulkHubOpeners(HubOpenerTable& hubOpeners);

}  // namespace lumetra
