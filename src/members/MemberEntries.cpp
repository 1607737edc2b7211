/*
 * Fills two tables that lead from a control's name to a window. The main-window entries create
 * modeless windows and hand them back, while the hub openers run modal ones and return when these
 * close. The bulk openers read the context's ticked members, so the hub's check must have
 * collected them before an opener runs.
 */
#include "members/MemberEntries.h"

#include "core/ApplicationContext.h"
#include "members/BatchFieldUpdateWindow.h"
#include "members/DeathRegistrationWindow.h"
#include "members/DeletedMembersWindow.h"
#include "members/MemberDetailWindow.h"
#include "members/MemberEditorWindow.h"
#include "members/MemberHubWindow.h"
#include "members/UnionReassignmentWindow.h"
#include "platform/ui/Desktop.h"

namespace lumetra {

// The lambda holds a reference to hubOpeners, not a copy, so that table must outlive the entries.
void registerMemberEntries(EntryTable& entries, const HubOpenerTable& hubOpeners) {
    // 会员信息管理 runs the picture button's handler; the hub is modeless and the main window
    // brings an open one forward.
    entries.set(QStringLiteral("图形按钮1"), [&hubOpeners](QWidget* parent) -> QWidget* {
        auto* hub = new MemberHubWindow(hubOpeners, parent);
        hub->setAttribute(Qt::WA_DeleteOnClose);
        return hub;
    });
    entries.set(QStringLiteral("查看已删除会员"), [](QWidget* parent) -> QWidget* {
        auto* bin = new DeletedMembersWindow(parent);
        bin->setAttribute(Qt::WA_DeleteOnClose);
        return bin;
    });
}

void registerMemberEditorHubOpeners(HubOpenerTable& hubOpeners) {
    // Serves adding and modifying alike: runHubAction sets memberEditorMode before it calls the
    // opener, and that mode tells the two apart.
    const HubOpener editor = [](QWidget* hub, bool) { Desktop::runModal<MemberEditorWindow>(hub); };
    hubOpeners.set(QStringLiteral("超级按钮_添加会员"), editor);
    hubOpeners.set(QStringLiteral("超级按钮_修改会员"), editor);
    hubOpeners.set(QStringLiteral("查看当前会员详情"),
                   [](QWidget* hub, bool) { Desktop::runModal<MemberDetailWindow>(hub); });
}

void registerMemberBulkHubOpeners(HubOpenerTable& hubOpeners) {
    hubOpeners.set(QStringLiteral("超级按钮_批量修改"), [](QWidget* hub, bool) {
        // The window lives on the stack, so its connection to the hub ends with this call.
        BatchFieldUpdateWindow window(appContext().tickedMemberNumbers, hub);
        // The hub's list follows every change while the window stays open.
        if (auto* memberHub = qobject_cast<MemberHubWindow*>(hub))
            QObject::connect(&window, &BatchFieldUpdateWindow::applied, memberHub, &MemberHubWindow::RefreshMemberHub);
        Desktop::runModal(window);
    });
    hubOpeners.set(QStringLiteral("超级按钮_所属工会调整"), [](QWidget* hub, bool) {
        UnionReassignmentWindow window(appContext().tickedMemberNumbers, hub);
        Desktop::runModal(window);
    });
    hubOpeners.set(QStringLiteral("超级按钮_亡故登记"), [](QWidget* hub, bool) {
        DeathRegistrationWindow window(appContext().tickedMemberNumbers, hub);
        Desktop::runModal(window);
    });
}

}  // namespace lumetra
