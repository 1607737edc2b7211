#include "members/MemberEntries.h"

#include "members/MemberHubWindow.h"
#include "shell/MainMenu.h"
#include "shell/MainWindow.h"

namespace lumetra {

void registerMemberEntries() {
    // 会员信息管理 runs the picture button's handler; the hub is modeless and the main window
    // brings an open one forward.
    setEntryAction(QStringLiteral("图形按钮1"), [](MainWindow& main) -> QWidget* {
        auto* hub = new MemberHubWindow(&main);
        hub->setAttribute(Qt::WA_DeleteOnClose);
        return hub;
    });
}

}  // namespace lumetra
