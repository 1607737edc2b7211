#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

#include "core/OpenerTable.h"

namespace lumetra {

class DataGrid;
class MemberHubWindow;

// The hub treats category tab 8 as the deceased members' and tab 9 as the transferred members'.
constexpr int kDeceasedMembersTab = 8;
constexpr int kTransferredMembersTab = 9;

// What is handed over in the context just before the window opens.
enum class HubHandOver { None, EditorModify, EditorAdd, ImportValues };

struct HubAction;

// What a button needs once its rights gate passed: checks the selection, shows the row's
// messages and questions, and returns false to stop. `batch` is set when a record button
// opens its batch window.
using HubCheck = bool (*)(MemberHubWindow& hub, const HubAction& action, bool& batch);
// The work of an action the hub does itself (it opens no window).
using HubDirect = void (*)(MemberHubWindow& hub, const HubAction& action);

// One button of the navigation pages or one item of the grid's pop-up menu.
struct HubAction {
    QString page;     // navigation page; empty for a pop-up menu item
    QString control;  // object name (menu items: their caption)
    QString caption;
    QString right;             // empty: no rights gate
    HubCheck check = nullptr;  // nullptr: nothing needed
    HubDirect act = nullptr;   // set: done by the hub, no opener
    QString needMessage;       // missing selection
    QString stopMessage;       // the check before the selection: wrong tab, not admin
    QString question;
    HubHandOver handOver = HubHandOver::None;
    bool hidden = false;  // created hidden; nothing shows it
    bool reload = false;  // RefreshMemberHub after the window closes
};

// The six navigation pages in form order.
const QStringList& hubPages();
// Every button, page by page in form order, then the pop-up menu items.
const QList<HubAction>& hubActions();
const HubAction* hubAction(const QString& control);
// The refusal message of a right of the hub's gate.
QString hubRefusal(const QString& right);
// The refusal of the restore for a right a ticked member's state asks for.
QString restoreRefusal(const QString& right);
// The question of a record button when two or more members are ticked.
QString batchQuestion(const QString& caption);

// 会员编号 (column 2) of every ticked data row (column 0), top row first.
QStringList CollectCheckedMembers(const DataGrid& grid);

// Opens the window behind an action over the hub (`parent`); `batch` tells a record button's
// batch window from its single-member one. The program fills the table, keyed by the button
// whose handler runs (hubHandlerKey); an action with neither an opener nor a handling of its own
// stays disabled.
using HubOpener = std::function<void(QWidget* parent, bool batch)>;
using HubOpenerTable = OpenerTable<HubOpener>;
// An empty table of every hub handler key.
HubOpenerTable makeHubOpenerTable();
// The button whose handler a button runs (the dues buttons of two pages share one).
QString hubHandlerKey(const QString& control);
bool hubActionAvailable(const HubOpenerTable& openers, const HubAction& action);

// Runs the action from the hub: gate, needs, hand-over, opener, reload.
void runHubAction(MemberHubWindow& hub, const HubAction& action);

}  // namespace lumetra
