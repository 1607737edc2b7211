/*
 * Empties the system tables once the user confirms, and announces the change only on success.
 */
#include "admin/SystemInitialisation.h"

#include "admin/DatabaseMaintenance.h"
#include "core/ApplicationContext.h"
#include "core/ChangeNotifier.h"
#include "platform/ui/Prompter.h"

namespace lumetra {

void InitialiseSystem(QWidget* parent) {
    if (!prompter().question(
            parent,
            QStringLiteral("本操作将彻底清空全部系统数据，使系统变成初始状态，且不可恢复，确定要执行初始化么？")))
        return;
    const bool ok = EmptySystemTables(*appContext().sharedConnection).ok;
    // Sent before the message, while a failed run stays silent because its transaction left the
    // data unchanged.
    if (ok) emit changeNotifier().databaseReplaced();
    prompter().information(parent, ok ? QStringLiteral("系统已初始化！") : QStringLiteral("信息保存失败！"));
}

}  // namespace lumetra
