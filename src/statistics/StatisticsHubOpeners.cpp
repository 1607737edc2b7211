/*
 * Ties button and entry names to functions that run the matching statistics, import or export
 * dialog. Registering opens nothing; a dialog is run only when its function is called, with the
 * calling widget passed on to it.
 */
#include "statistics/StatisticsHubOpeners.h"

#include "platform/ui/Desktop.h"
#include "statistics/CustomExportWindow.h"
#include "statistics/ExcelAppendImportWindow.h"
#include "statistics/ExcelUpdateImportWindow.h"
#include "statistics/MemberStatisticsChartWindow.h"
#include "statistics/MemberStatisticsTableWindow.h"

namespace lumetra {

// The openers ignore their second argument, so these dialogs open the same way whatever the hub
// passes there.
void registerStatisticsHubOpeners(HubOpenerTable& hubOpeners) {
    hubOpeners.set(QStringLiteral("超级按钮_会员统计图"),
                   [](QWidget* hub, bool) { Desktop::runModal<MemberStatisticsChartWindow>(hub); });
    hubOpeners.set(QStringLiteral("超级按钮_会员统计表"),
                   [](QWidget* hub, bool) { Desktop::runModal<MemberStatisticsTableWindow>(hub); });
    hubOpeners.set(QStringLiteral("超级按钮_导入会员"),
                   [](QWidget* hub, bool) { Desktop::runModal<ExcelAppendImportWindow>(hub); });
    hubOpeners.set(QStringLiteral("超级按钮_导入更新数据"),
                   [](QWidget* hub, bool) { Desktop::runModal<ExcelUpdateImportWindow>(hub); });
    hubOpeners.set(QStringLiteral("超级按钮_自定义导出"),
                   [](QWidget* hub, bool) { Desktop::runModal<CustomExportWindow>(hub); });
}

void registerStatisticsEntries(EntryTable& entries) {
    entries.set(QStringLiteral("从EXCEL导入会员"), [](QWidget* parent) -> QWidget* {
        Desktop::runModal<ExcelUpdateImportWindow>(parent);
        // The dialog was run by the call above, so there is no window to hand back to the caller.
        return nullptr;
    });
}

}  // namespace lumetra
