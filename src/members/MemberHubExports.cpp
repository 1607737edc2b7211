/*
 * Sends members to Excel either from the rows the hub's grid holds or from a fresh query limited
 * by the operator's scope. Both ways go through withProgress, which lends the export two bars of a
 * window that lives only for that call.
 */
#include "members/MemberHubExports.h"

#include <functional>

#include "core/ApplicationContext.h"
#include "core/DatabaseSession.h"
#include "core/MemberScope.h"
#include "members/MemberHubStore.h"
#include "members/MemberHubWindow.h"
#include "platform/Recordset.h"
#include "platform/ui/Prompter.h"
#include "services/ExcelExport.h"
#include "services/ExportProgressWindow.h"

namespace lumetra {

namespace {
// The progress window stays up while the export runs and goes when it returns.
void withProgress(MemberHubWindow& hub, const std::function<void(ExportProgressWindow&)>& run) {
    ExportProgressWindow progress(&hub);
    progress.show();
    run(progress);
}
}  // namespace

void ExportHubGrid(MemberHubWindow& hub) {
    withProgress(
        hub, [&](ExportProgressWindow& p) { ExportGridToExcel(hub.memberGrid(), p.columnBar(), p.rowBar(), &hub); });
}

void ExportMembersFromDatabase(MemberHubWindow& hub) {
    ApplicationContext& ctx = appContext();
    Connection* c = ctx.sharedConnection;
    Recordset local;
    Recordset& rs = ctx.sharedRecordset ? *ctx.sharedRecordset : local;
    // ReadOperatorScope fills this. When that fails, the connection is renewed and the scope read
    // once more; the export query itself runs once.
    MemberScope scope;
    // The hub's own scope: a branch operator exports his branch only.
    const bool read = c && (ReadOperatorScope(*c, scope) || (ReconnectDatabase(*c) && ReadOperatorScope(*c, scope))) &&
                      MemberHubStore(*c).exportMembers(rs, scope);
    if (!read) {
        prompter().information(&hub, QStringLiteral("数据读取失败！"));
        return;
    }
    // The progress window is made only now, after the read, so a failed read shows its message
    // alone. The rows in rs must stay open until the export returns.
    withProgress(hub, [&](ExportProgressWindow& p) { ExportRecordsetToExcel(rs, p.columnBar(), p.rowBar(), &hub); });
}

void ExportCheckedHubRows(MemberHubWindow& hub) {
    withProgress(hub, [&](ExportProgressWindow& p) {
        ExportCheckedRowsToExcel(hub.memberGrid(), p.columnBar(), p.rowBar(), &hub);
    });
}

}  // namespace lumetra
