#include "members/MemberEntries.h"

#include "members/MemberHubWindow.h"

namespace lumetra {

void registerMemberEntries(EntryTable& entries, const HubOpenerTable& hubOpeners) {
    // 会员信息管理 runs the picture button's handler; the hub is modeless and the main window
    // brings an open one forward.
    entries.set(QStringLiteral("图形按钮1"), [&hubOpeners](QWidget* parent) -> QWidget* {
        auto* hub = new MemberHubWindow(hubOpeners, parent);
        hub->setAttribute(Qt::WA_DeleteOnClose);
        return hub;
    });
}

}  // namespace lumetra
