#include "app/ProgramWiring.h"

#include "admin/AdministrationEntries.h"
#include "dues/DuesEntries.h"
#include "finance/FinanceEntries.h"
#include "members/MemberEntries.h"
#include "members/MemberPrints.h"
#include "records/RecordHubOpeners.h"
#include "reference/ReferenceDataEntries.h"
#include "statistics/StatisticsHubOpeners.h"

namespace lumetra {

// One line per subsystem; the shell adds its own entries (reconnect, exit, about, help) when
// the main window is built.
void wireProgram(EntryTable& entries, HubOpenerTable& hubOpeners) {
    registerAdministrationEntries(entries);
    registerReferenceDataEntries(entries);
    registerRecordHubOpeners(hubOpeners);
    registerMemberPrintHubOpeners(hubOpeners);
    registerMemberEntries(entries, hubOpeners);
    registerMemberEditorHubOpeners(hubOpeners);
    registerMemberBulkHubOpeners(hubOpeners);
    registerDuesEntries(entries);
    registerDuesHubOpeners(hubOpeners);
    registerFinanceEntries(entries);
    registerStatisticsHubOpeners(hubOpeners);
    registerStatisticsEntries(entries);
    hubOpeners.set(QStringLiteral("超级按钮_指派管理人"), [](QWidget* hub, bool) { openAssignManager(hub); });
}

}  // namespace lumetra
