#include "members/MemberEntries.h"

#include "members/MemberDetailWindow.h"
#include "members/MemberEditorWindow.h"
#include "members/MemberHubWindow.h"
#include "platform/ui/Desktop.h"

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

void registerMemberEditorHubOpeners(HubOpenerTable& hubOpeners) {
    const HubOpener editor = [](QWidget* hub, bool) {
        MemberEditorWindow window(hub);
        Desktop::runModal(window);
    };
    hubOpeners.set(QStringLiteral("超级按钮_添加会员"), editor);
    hubOpeners.set(QStringLiteral("超级按钮_修改会员"), editor);
    hubOpeners.set(QStringLiteral("查看当前会员详情"), [](QWidget* hub, bool) {
        MemberDetailWindow window(hub);
        Desktop::runModal(window);
    });
}

}  // namespace lumetra
