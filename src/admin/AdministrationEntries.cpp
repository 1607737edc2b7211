/*
 * Connects the names of the administration entries with openers the main window can call. Openers
 * built with modal run their window to its end and return null, as the initialisation does; user
 * management alone hands back a window. The manager assignment is not an entry and uses the same
 * modal helper directly.
 */
#include "admin/AdministrationEntries.h"

#include "admin/AssignManagerWindow.h"
#include "admin/DatabaseBackupWindow.h"
#include "admin/DatabaseRestoreWindow.h"
#include "admin/PasswordChangeWindow.h"
#include "admin/SystemInitialisation.h"
#include "admin/TestWindow.h"
#include "admin/UserManagerWindow.h"
#include "platform/ui/Desktop.h"

namespace lumetra {

namespace {
template <typename Window>
EntryOpener modal() {
    return [](QWidget* parent) -> QWidget* {
        Desktop::runModal<Window>(parent);
        return nullptr;
    };
}
}  // namespace

void registerAdministrationEntries(EntryTable& entries) {
    entries.set(QStringLiteral("数据备份"), modal<DatabaseBackupWindow>());
    entries.set(QStringLiteral("数据恢复"), modal<DatabaseRestoreWindow>());
    entries.set(QStringLiteral("系统初始化"), [](QWidget* parent) -> QWidget* {
        InitialiseSystem(parent);
        return nullptr;
    });
    entries.set(QStringLiteral("用户登录密码修改"), modal<PasswordChangeWindow>());
    entries.set(QStringLiteral("用户管理"), [](QWidget* parent) -> QWidget* {
        auto* window = new UserManagerWindow(parent);
        // The window deletes itself once closed, so a pointer to it must not be used after that.
        window->setAttribute(Qt::WA_DeleteOnClose);
        return window;
    });
    entries.set(QStringLiteral("测试"), modal<TestWindow>());
}

void openAssignManager(QWidget* parent) {
    modal<AssignManagerWindow>()(parent);
}

}  // namespace lumetra
