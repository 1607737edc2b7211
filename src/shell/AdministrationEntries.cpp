/*
 * Ties the captions of the administration entries to the actions behind them. An action either
 * finishes its work before it returns and gives back nullptr, or returns a window that stays open.
 */
#include "platform/Desktop.h"
#include "shell/DatabaseBackupWindow.h"
#include "shell/DatabaseRestoreWindow.h"
#include "shell/EntryRegistration.h"
#include "shell/MainMenu.h"
#include "shell/MainWindow.h"
#include "shell/PasswordChangeWindow.h"
#include "shell/SystemInitialisation.h"
#include "shell/TestWindow.h"
#include "shell/UserManagerWindow.h"

namespace lumetra {

namespace {
template <typename Window>
EntryAction modal() {
    // The window lives on the stack, so it is destroyed as soon as runModal returns and no pointer
    // to it may be handed out.
    return [](MainWindow& main) -> QWidget* {
        Window window(&main);
        Desktop::runModal(window);
        return nullptr;
    };
}
}  // namespace

void registerAdministrationEntries() {
    setEntryAction(QStringLiteral("数据备份"), modal<DatabaseBackupWindow>());
    setEntryAction(QStringLiteral("数据恢复"), modal<DatabaseRestoreWindow>());
    setEntryAction(QStringLiteral("系统初始化"), [](MainWindow& main) -> QWidget* {
        InitialiseSystem(&main);
        return nullptr;
    });
    setEntryAction(QStringLiteral("用户登录密码修改"), modal<PasswordChangeWindow>());
    setEntryAction(QStringLiteral("用户管理"), [](MainWindow& main) -> QWidget* {
        auto* window = new UserManagerWindow(&main);
        // Unlike the modal windows this one outlives the action, so it must free itself when
        // closed.
        window->setAttribute(Qt::WA_DeleteOnClose);
        return window;
    });
    setEntryAction(QStringLiteral("测试"), modal<TestWindow>());
}

}  // namespace lumetra
