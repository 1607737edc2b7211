/*
 * Keeps the member hub's commands in one table and runs them. A row from buildActions names a
 * control, its right, its messages and either an act of its own or a check that guards an opener.
 * runHubAction takes a row through right, check, hand-over, opening and reload, and stops at the
 * first step that fails. The steps talk to the opened windows through the shared application
 * context, mainly the ticked and current member numbers, so their order matters.
 */
#include "members/MemberHubActions.h"

#include <QHash>

#include "core/ApplicationContext.h"
#include "core/Rights.h"
#include "core/ui/RightsGate.h"
#include "members/MemberHubExports.h"
#include "members/MemberHubWindow.h"
#include "members/MemberTable.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/Prompter.h"

namespace lumetra {

namespace {

const QString kNoMember = QStringLiteral("当前没有数据被选择，不能操作此项！");
const QString kNoCursorMember = QStringLiteral("当前可能没有数据被选择或没有数据可操作!");
const QString kTickMembers = QStringLiteral("请在右侧的选择列对应选择要操作的会员！");

struct RightRefusal {
    const char* right;
    const char* refusal;
};

// hubRefusal takes the first match, so a second row for the same right would never be shown. A
// right asked in buildActions but absent here would reach CheckRight with an empty refusal text.
const RightRefusal kRefusals[] = {
    {"添加会员", "对不起，你没有添加会员权，请联系管理员授予。"},
    {"修改会员", "对不起，你没有修改会员权，请联系管理员授予。"},
    {"删除会员", "对不起，你没有删除会员权，请联系管理员授予。"},
    {"导入会员", "对不起，你没有导入会员权，请联系管理员授予。"},
    {"导出会员", "对不起，你没有导出会员权，请联系管理员授予。"},
    {"组织调整", "对不起，你没有会所所属工会部门调整权，请联系管理员授予。"},
    {"转出登记", "对不起，你没有转出登记权，请联系管理员授予。"},
    {"亡故管理", "对不起，你没有会员亡故管理权，请联系管理员授予。"},
    {"指派管理人", "对不起，你没有指派管理人的权限，请联系管理员授予。"},
    {"简历管理", "你不具备简历管理的权限，请联系管理员授权！"},
    {"家庭成员管理", "你不具备家庭成员管理的权限，请联系管理员授权！"},
    {"会员经济状况管理", "你不具备会员经济状况管理的权限，请联系管理员授权！"},
    {"会员缴费记录管理", "你不具备会员缴费记录管理的权限，请联系管理员授权！"},
    {"缴费登记", "你不具备缴费登记的权限，请联系管理员授权！"},
    {"缴费预置", "你不具备缴费预置管理的权限，请联系管理员授权！"},
    {"培训管理", "你不具备培训管理权，请联系管理员授予！"},
    {"任职管理", "你不具备任职管理的权限，请联系管理员授权！"},
    {"考评管理", "你不具备考评管理的权限，请联系管理员授权！"},
    {"奖惩管理", "你不具备奖惩管理的权限，请联系管理员授权！"},
    {"考察管理", "你不具备考察管理的权限，请联系管理员授权！"},
    {"政审管理", "你不具备政审管理的权限，请联系管理员授权！"},
    {"谈话管理", "你不具备谈话管理的权限，请联系管理员授权！"},
    {"慰问管理", "你不具备慰问管理的权限，请联系管理员授权！"},
    {"帮扶管理", "你不具备帮扶管理的权限，请联系管理员授权！"},
};

// The restore item names the deceased right in words of its own.
const QString kRestoreDeceasedRefusal = QStringLiteral("对不起，你没有亡故管理权，请联系管理员授予。");

// Buttons that run another button's handler.
const QHash<QString, QString>& sharedHandlers() {
    // Looked up once and not followed further, so a target must not be a key here itself. Each
    // target also needs its own row in buildActions, or makeHubOpenerTable gives it no key.
    static const QHash<QString, QString> map{
        {QStringLiteral("超级按钮_会费历史1"), QStringLiteral("超级按钮_会费历史")},
        {QStringLiteral("超级按钮_会费登记1"), QStringLiteral("超级按钮_会费登记")},
        {QStringLiteral("超级按钮_会费预置1"), QStringLiteral("超级按钮_会费预置")},
    };
    return map;
}

// Sets the columns shared by the rows and leaves the others at their defaults for the wrappers
// below. A null check means runHubAction asks no precondition; an empty right means no right is
// asked.
HubAction row(const char* page, const char* control, const char* caption, const char* right, HubCheck check,
              const QString& needMessage = {}, const QString& question = {}) {
    HubAction a;
    a.page = QString::fromUtf8(page);
    a.control = QString::fromUtf8(control);
    a.caption = QString::fromUtf8(caption);
    a.right = QString::fromUtf8(right);
    a.check = check;
    a.needMessage = needMessage;
    a.question = question;
    return a;
}

// The wrappers take a row by value and return the changed copy, so they can be nested around row()
// in any order.
HubAction hidden(HubAction a) {
    a.hidden = true;
    return a;
}
// Takes effect only on the opener path; an action with its own act has to reload the hub itself.
HubAction reloading(HubAction a) {
    a.reload = true;
    return a;
}
HubAction handing(HubAction a, HubHandOver h) {
    a.handOver = h;
    return a;
}
HubAction stopping(HubAction a, const QString& message) {
    a.stopMessage = message;
    return a;
}
// With act set, runHubAction calls it straight after the right and never reaches the check, the
// hand-over or the reload.
HubAction direct(HubAction a, HubDirect act) {
    a.act = act;
    return a;
}

// Must run before the opener, since the window finds these settings in the context. None leaves
// the values of an earlier action in place.
void handOver(HubHandOver h) {
    ApplicationContext& ctx = appContext();
    switch (h) {
        case HubHandOver::None:
            break;
        case HubHandOver::EditorModify:
            ctx.memberEditorMode = 0;
            break;
        case HubHandOver::EditorAdd:
            ctx.memberEditorMode = 1;
            break;
        case HubHandOver::ImportValues:
            ctx.importTargetTable = QStringLiteral("会员信息表");
            ctx.importKeyField = QStringLiteral("会员编号");
            ctx.importExcludedFields = QStringList{QStringLiteral("会员ID")};
            break;
    }
}

// Collects the ticked members into the context; false (with the message) when there are none.
bool collectTicked(MemberHubWindow& hub, const HubAction& a) {
    ApplicationContext& ctx = appContext();
    // The list is replaced before it is tested, so a click with nothing ticked also clears the
    // earlier selection from the context.
    ctx.tickedMemberNumbers = CollectCheckedMembers(hub.memberGrid());
    if (!ctx.tickedMemberNumbers.isEmpty()) return true;
    prompter().information(&hub, a.needMessage);
    return false;
}

// An empty question counts as yes, which lets 指派管理人 share needsTicked without asking anything.
bool ask(MemberHubWindow& hub, const QString& question) {
    return question.isEmpty() || prompter().question(&hub, question);
}

// Returns false in every case, so a check can place it after || and show the message only on
// refusal.
bool stop(MemberHubWindow& hub, const QString& message) {
    prompter().information(&hub, message);
    return false;
}

bool needsCurrent(MemberHubWindow& hub, const HubAction& a, bool&) {
    return !appContext().currentMemberNumber.isEmpty() || stop(hub, a.needMessage);
}

// The grid cursor on a data row and a current member.
bool needsCursorMember(MemberHubWindow& hub, const HubAction& a, bool&) {
    // The header is row 0, so a cursor there is refused even while the context still holds a
    // member number.
    return (hub.memberGrid().cursorRow() >= 1 && !appContext().currentMemberNumber.isEmpty()) ||
           stop(hub, a.needMessage);
}

// The editor opens only on a member still in the register's list: one moved to the recycle bin or
// removed at another workstation since the hub was filled is told and the hub reloaded.
bool needsStoredCursorMember(MemberHubWindow& hub, const HubAction& a, bool& batch) {
    // The local test comes first, so the database is asked only about a member number that is
    // present. Without a connection the action ends silently.
    if (!needsCursorMember(hub, a, batch)) return false;
    Connection* c = appContext().sharedConnection;
    if (!c) return false;
    if (MemberTable(*c).isListed(appContext().currentMemberNumber)) return true;
    prompter().information(&hub, QStringLiteral("该会员已在其他工作站被删除，列表将重新载入！"));
    // runHubAction returns as soon as a check fails and skips its own reload, so the stale row
    // would stay in the grid without this one.
    hub.RefreshMemberHub();
    return false;
}

// Record buttons: two or more ticked ask for the batch window, exactly one becomes current.
bool batchOrSingle(MemberHubWindow& hub, const HubAction& a, bool& batch) {
    ApplicationContext& ctx = appContext();
    ctx.tickedMemberNumbers = CollectCheckedMembers(hub.memberGrid());
    // With three ticked rows the question is asked: yes sets batch for the opener, no ends the
    // whole action instead of falling back to a single member.
    if (ctx.tickedMemberNumbers.size() >= 2) {
        batch = prompter().question(&hub, batchQuestion(a.caption));
        return batch;
    }
    // One ticked row outranks the grid cursor and replaces the current member. With none ticked,
    // the current member is used as it stands.
    if (ctx.tickedMemberNumbers.size() == 1) ctx.currentMemberNumber = ctx.tickedMemberNumbers.first();
    return needsCurrent(hub, a, batch);
}

// The ticks come before the question, so nobody is asked to confirm an empty selection.
bool needsTicked(MemberHubWindow& hub, const HubAction& a, bool&) {
    return collectTicked(hub, a) && ask(hub, a.question);
}

// Tab 0 only, the question, then at least one ticked member.
bool duesPreset(MemberHubWindow& hub, const HubAction& a, bool&) {
    // The ticks are read only after a yes, so a wrong tab or a declined question leaves the
    // context's ticked list as it was.
    if (appContext().hubTabIndex != 0) return stop(hub, a.stopMessage);
    return ask(hub, a.question) && collectTicked(hub, a);
}

// Ticked members, admin only, then the question.
bool adminBatch(MemberHubWindow& hub, const HubAction& a, bool&) {
    ApplicationContext& ctx = appContext();
    ctx.tickedMemberNumbers = CollectCheckedMembers(hub.memberGrid());
    // The account name is tested on top of the right 修改会员, which runHubAction has already asked.
    // Holding that right is therefore not enough.
    if (ctx.currentUserName != QStringLiteral("admin")) return stop(hub, a.stopMessage);
    if (ctx.tickedMemberNumbers.isEmpty()) return stop(hub, a.needMessage);
    return ask(hub, a.question);
}

// Refused on the deceased members' tab, then a current member.
bool notDeceasedTab(MemberHubWindow& hub, const HubAction& a, bool& batch) {
    if (appContext().hubTabIndex == kDeceasedMembersTab) return stop(hub, a.stopMessage);
    return needsCurrent(hub, a, batch);
}

// 删除状态 := 已删除 for the ticked members in one transaction, then the reload.
void softDeleteTicked(MemberHubWindow& hub, const HubAction& a) {
    // Makes its own checks because runHubAction calls none for a row with act. Without ticks or
    // after a no, neither the database nor the grid is touched.
    if (!collectTicked(hub, a) || !ask(hub, a.question)) return;
    Connection* c = appContext().sharedConnection;
    if (!c) return;
    if (!MemberTable(*c).softDelete(appContext().tickedMemberNumbers))
        prompter().information(&hub, QStringLiteral("信息保存失败！"));
    // Runs after a failure too, so the grid shows what is really stored.
    hub.RefreshMemberHub();
}

// Back to the register; each member's own state decides the right asked and what is emptied.
void restoreTicked(MemberHubWindow& hub, const HubAction& a) {
    if (!collectTicked(hub, a) || !ask(hub, a.question)) return;
    Connection* c = appContext().sharedConnection;
    if (!c) return;
    // The table row names no right, because the one needed depends on each member's state.
    // restoreToRegister asks through this callback and reports a lacking right in missingRight.
    const RestoreOutcome out = MemberTable(*c).restoreToRegister(
        appContext().tickedMemberNumbers, [](const QString& right) { return OperatorHoldsRight(right, true); });
    if (out.result == RestoreOutcome::Refused) prompter().information(&hub, restoreRefusal(out.missingRight));
    if (out.result == RestoreOutcome::Failed) prompter().information(&hub, QStringLiteral("信息保存失败！"));
    hub.RefreshMemberHub();
}

void exportGrid(MemberHubWindow& hub, const HubAction&) {
    ExportHubGrid(hub);
}
void exportFromDatabase(MemberHubWindow& hub, const HubAction&) {
    ExportMembersFromDatabase(hub);
}
void exportChecked(MemberHubWindow& hub, const HubAction&) {
    ExportCheckedHubRows(hub);
}

// Read a row from the inside out. 修改会员 asks the right of that name, then needsStoredCursorMember;
// EditorModify sets memberEditorMode to 0, the editor opens, and the hub reloads afterwards. A
// control name must be unique, since it is the key for hubAction and for the openers.
QList<HubAction> buildActions() {
    const QString presetTab = QStringLiteral("只能对在册的在职在册会员进行缴费预置，请在下方选择相应的选项卡！");
    const QString presetQuestion =
        QStringLiteral("执行此操作前，请确保每一个会员的 每月应缴会费 均大于0！ 现在是否继续进行缴费预置？");
    const QString presetTicks = QStringLiteral("请在表单最右侧列 至少选择一项！");
    return {
        // 主页
        row("主页", "超级按钮_家庭成员", "家庭成员", "家庭成员管理", &needsCurrent, kNoMember),
        row("主页", "超级按钮_简历管理", "简历管理", "简历管理", &needsCurrent, kNoMember),
        row("主页", "超级按钮_会费历史1", "会费历史", "会员缴费记录管理", &needsCurrent, kNoMember),
        row("主页", "超级按钮_会费登记", "会费登记", "缴费登记", &needsCurrent, kNoMember),
        hidden(
            stopping(row("主页", "超级按钮_会费预置", "会费预置", "缴费预置", &duesPreset, presetTicks, presetQuestion),
                     presetTab)),
        hidden(reloading(row("主页", "超级按钮_指派管理人", "指派管理人", "指派管理人", &needsTicked, kTickMembers))),
        stopping(row("主页", "超级按钮_批量修改", "批量修改", "修改会员", &adminBatch,
                     QStringLiteral("请在右侧的选择列对应选择要操作的学生！"),
                     QStringLiteral("确定要对当前所选全部学生进行批量修改么？")),
                 QStringLiteral("此操作须高度谨慎！只有admin用户可以执行批量修改！")),
        reloading(row("主页", "超级按钮_亡故登记", "亡故登记", "亡故管理", &needsTicked, kTickMembers,
                      QStringLiteral("确定要将当前选择的全部会员标注为亡故状态么？"))),
        stopping(row("主页", "超级按钮_转出管理", "转出管理", "转出登记", &notDeceasedTab, kNoMember),
                 QStringLiteral("转出管理不能针对亡故会员！")),
        reloading(row("主页", "超级按钮_所属工会调整", "所属工会调整", "组织调整", &needsTicked,
                      QStringLiteral("请在表单最右侧选择列至少选择一名会员!"))),
        direct(
            row("主页", "超级按钮_删除会员", "删除会员", "删除会员", nullptr,
                QStringLiteral("请在右侧选择要删除的会员！"), QStringLiteral("确定要删除当前选中的全部会员信息么？")),
            &softDeleteTicked),
        reloading(
            handing(row("主页", "超级按钮_修改会员", "修改会员", "修改会员", &needsStoredCursorMember, kNoCursorMember),
                    HubHandOver::EditorModify)),
        reloading(handing(row("主页", "超级按钮_添加会员", "添加会员", "添加会员", nullptr), HubHandOver::EditorAdd)),
        // 数据
        row("数据", "超级按钮_会员统计表", "会员统计表", "", nullptr),
        row("数据", "超级按钮_会员统计图", "会员统计图", "", nullptr),
        handing(row("数据", "超级按钮_导入更新数据", "导入EXCEL数据", "导入会员", nullptr), HubHandOver::ImportValues),
        row("数据", "超级按钮_表项配置", "表项配置", "", nullptr),
        row("数据", "超级按钮_自定义导出", "自定义导出", "导出会员", nullptr),
        direct(row("数据", "超级按钮_从数据库导出", "从数据库导出", "导出会员", nullptr), &exportFromDatabase),
        direct(row("数据", "超级按钮_表单选择导出", "表单选择导出", "导出会员", nullptr), &exportChecked),
        row("数据", "超级按钮_人个信息表", "个人信息表", "", &needsCurrent,
            QStringLiteral("请先在表单中选中相应的会员！")),
        direct(row("数据", "超级按钮_导出学生", "导出表单", "导出会员", nullptr), &exportGrid),
        hidden(
            handing(row("数据", "超级按钮_导入会员", "追加导入会员", "导入会员", nullptr), HubHandOver::ImportValues)),
        // 表现
        hidden(row("表现", "超级按钮_考勤记录", "考勤记录", "", &batchOrSingle, kNoMember)),
        hidden(row("表现", "超级按钮_考勤汇总", "考勤汇总", "", nullptr)),
        row("表现", "超级按钮_违纪记录", "违纪记录", "", &batchOrSingle, kNoMember),
        row("表现", "超级按钮_违纪汇总", "违纪汇总", "", nullptr),
        row("表现", "超级按钮_培训记录", "培训记录", "培训管理", &batchOrSingle, kNoMember),
        row("表现", "超级按钮_任职记录", "任职记录", "任职管理", &needsCurrent, kNoMember),
        // 评价
        row("评价", "超级按钮_考评记录", "考评记录", "考评管理", &batchOrSingle, kNoMember),
        row("评价", "超级按钮_考评汇总", "考评汇总", "考评管理", nullptr),
        row("评价", "超级按钮_奖惩记录", "奖惩记录", "奖惩管理", &batchOrSingle, kNoMember),
        row("评价", "超级按钮_奖惩汇总", "奖惩汇总", "奖惩管理", nullptr),
        row("评价", "超级按钮_考察记录", "考察记录", "考察管理", &batchOrSingle, kNoMember),
        row("评价", "超级按钮_政审管理", "政审管理", "政审管理", &needsCurrent, kNoMember),
        row("评价", "超级按钮_被谈话记录", "被谈话记录", "谈话管理", &batchOrSingle, kNoMember),
        // 帮扶
        row("帮扶", "超级按钮_当前家庭状况", "当前家庭状况", "会员经济状况管理", &needsCurrent, kNoMember),
        row("帮扶", "超级按钮_慰问记录", "受慰问记录", "慰问管理", &batchOrSingle, kNoMember),
        row("帮扶", "超级按钮_慰问汇总", "慰问汇总", "慰问管理", nullptr),
        row("帮扶", "超级按钮_帮扶记录", "帮扶记录", "帮扶管理", &batchOrSingle, kNoMember),
        row("帮扶", "超级按钮_帮扶汇总", "帮扶汇总", "帮扶管理", nullptr),
        // 经费
        row("经费", "超级按钮_其他费管理", "其他费管理", "", &needsCurrent, QStringLiteral("请先选择表单中的会员！")),
        row("经费", "超级按钮_会费历史", "会费历史", "会员缴费记录管理", &needsCurrent, kNoMember),
        hidden(stopping(
            row("经费", "超级按钮_会费预置1", "会费预置", "缴费预置", &duesPreset, presetTicks, presetQuestion),
            presetTab)),
        row("经费", "超级按钮_会费登记1", "会费登记", "缴费登记", &needsCurrent, kNoMember),
        // 右键菜单
        row("", "打印会员名册", "打印会员名册", "", nullptr),
        row("", "查看当前会员详情", "查看当前会员详情", "", &needsCurrent, kNoCursorMember),
        row("", "打印会员证牌", "打印会员证牌", "", nullptr),
        direct(row("", "恢复为在册会员", "恢复为在册会员", "", nullptr,
                   QStringLiteral("请在右侧选择要恢复为在册状态的会员！"),
                   QStringLiteral("确定要恢复当前选中的全部会员为在册状态么？")),
               &restoreTicked),
    };
}

}  // namespace

const QStringList& hubPages() {
    static const QStringList pages{QStringLiteral("主页"), QStringLiteral("数据"), QStringLiteral("表现"),
                                   QStringLiteral("评价"), QStringLiteral("帮扶"), QStringLiteral("经费")};
    return pages;
}

// Built on the first call and then kept unchanged, so the pointers hubAction returns into it stay
// valid. The first call must not come from another file's static initialiser, because the QString
// constants above may not exist yet.
const QList<HubAction>& hubActions() {
    static const QList<HubAction> actions = buildActions();
    return actions;
}

// Exact match on the control name; an unknown name gives null, which the caller has to test.
const HubAction* hubAction(const QString& control) {
    for (const HubAction& a : hubActions())
        if (a.control == control) return &a;
    return nullptr;
}

QString hubRefusal(const QString& right) {
    for (const RightRefusal& r : kRefusals)
        if (right == QString::fromUtf8(r.right)) return QString::fromUtf8(r.refusal);
    return {};
}

// Only 亡故管理 has a restore text of its own; other rights use the wording of the hub's buttons.
QString restoreRefusal(const QString& right) {
    return right == QStringLiteral("亡故管理") ? kRestoreDeceasedRefusal : hubRefusal(right);
}

QString batchQuestion(const QString& caption) {
    return QStringLiteral("即将进入批量登记") + caption +
           QStringLiteral("界面，请确保要对所选全部人员作相同的操作！现在请确认是否要进行批量操作？");
}

// Starts at 1 to pass over the header row; column 0 holds the tick and column 2 the member number.
// With rowCount 4 and ticks in rows 1 and 3, it returns those two numbers in grid order.
QStringList CollectCheckedMembers(const DataGrid& grid) {
    QStringList numbers;
    for (int r = 1; r < grid.rowCount(); ++r)
        if (grid.isChecked(r, 0)) numbers << grid.text(r, 2);
    return numbers;
}

// 超级按钮_会费登记1 gives 超级按钮_会费登记; a control outside the map gives itself.
QString hubHandlerKey(const QString& control) {
    return sharedHandlers().value(control, control);
}

// Controls that borrow a handler get no key, so an opener is registered under 超级按钮_会费历史, not under
// 超级按钮_会费历史1.
HubOpenerTable makeHubOpenerTable() {
    QStringList keys;
    for (const HubAction& a : hubActions())
        if (hubHandlerKey(a.control) == a.control) keys << a.control;
    return HubOpenerTable(keys);
}

// An action with its own act needs no opener. A borrowed control is available exactly when the
// handler it points to has one.
bool hubActionAvailable(const HubOpenerTable& openers, const HubAction& action) {
    return action.act || openers.has(hubHandlerKey(action.control));
}

void runHubAction(MemberHubWindow& hub, const HubAction& a) {
    // The right comes first, so an operator without it meets no question and changes no selection
    // in the context.
    if (!a.right.isEmpty() && !CheckRight(&hub, a.right, hubRefusal(a.right), true)) return;
    if (a.act) {
        a.act(hub, a);
        return;
    }
    bool batch = false;
    if (a.check && !a.check(hub, a, batch)) return;
    // Fetched before handOver, so a control without an opener leaves the editor mode and import
    // settings unchanged.
    const HubOpener open = hub.openers().opener(hubHandlerKey(a.control));
    if (!open) return;
    handOver(a.handOver);
    open(&hub, batch);
    // Comes after the opener has returned; for a modal window such as the editor that is after
    // closing, so the grid picks up what was saved.
    if (a.reload) hub.RefreshMemberHub();
}

}  // namespace lumetra
