/*
 * Lets the user choose and order member columns for two purposes: a printed roster and the column
 * setup of the hub's tabs. Free functions do the moves on a plain PickerLists value. ColumnPicker
 * reads its two list widgets into such a value, applies a step, writes the result back and signals
 * which button was used. The two dialogs own a picker, react to that signal by refreshing
 * captions, and refill the lists themselves when 清空 is pressed, since each has its own set of
 * offered columns. The roster dialog prints from the choice, and the hub dialog loads it from and
 * saves it to an ini file per tab.
 */
#include "members/MemberColumnWindows.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/ApplicationContext.h"
#include "members/MemberListQuery.h"
#include "platform/Clock.h"
#include "platform/ColumnCatalogue.h"
#include "platform/Connection.h"
#include "platform/IniFile.h"
#include "platform/ProgramFolder.h"
#include "platform/ui/Prompter.h"
#include "platform/ui/RefillingComboBox.h"
#include "services/ListReport.h"

namespace lumetra {

namespace {

const QString kMemberTable = QStringLiteral("会员信息表");
const QString kNumber = QStringLiteral("会员编号");
const QString kPhoto = QStringLiteral("照片");
const QString kAge = QStringLiteral("年龄");

QString settingsFile() {
    return ProgramFolder::file(QStringLiteral("ini/sysdata.ini"));
}

// Moves one entry to the end of the other list. Nothing changes when no valid row is selected or
// the target already holds the name, so a name is not doubled. Afterwards each list selects its
// first row if it has more than one entry, otherwise none: moving B from A, B, C into the list X
// gives A, C and X, B, both with row 0.
bool moveBetween(QStringList& from, int& fromRow, QStringList& to, int& toRow) {
    if (fromRow < 0 || fromRow >= from.size() || to.contains(from[fromRow])) return false;
    to << from.takeAt(fromRow);
    fromRow = from.size() > 1 ? 0 : -1;
    toRow = to.size() > 1 ? 0 : -1;
    return true;
}

QString counted(const char* caption, int n) {
    return QString::fromUtf8(caption) + QStringLiteral("(%1)").arg(n);
}

}  // namespace

// The move functions return whether anything changed; ColumnPicker::apply uses this to skip the
// refill and the signal.
bool pickerMoveRight(PickerLists& l) {
    return moveBetween(l.available, l.availableRow, l.chosen, l.chosenRow);
}

bool pickerMoveLeft(PickerLists& l) {
    return moveBetween(l.chosen, l.chosenRow, l.available, l.availableRow);
}

// Appends behind what is already chosen: X chosen and A, B available gives X, A, B.
void pickerChooseAll(PickerLists& l) {
    l.chosen << l.available;
    l.available.clear();
    l.availableRow = -1;
}

// The first row cannot move up, so row 0 is refused along with -1 for no selection. The selection
// follows the entry: row 2 swaps with row 1 and becomes row 1, so repeated clicks carry the same
// entry on.
bool pickerMoveUp(PickerLists& l) {
    if (l.chosenRow <= 0 || l.chosenRow >= l.chosen.size()) return false;
    l.chosen.swapItemsAt(l.chosenRow, l.chosenRow - 1);
    --l.chosenRow;
    return true;
}

// The upper limit is the last row but one: with three entries, rows 0 and 1 can move down and row
// 2 cannot. An empty list refuses every row.
bool pickerMoveDown(PickerLists& l) {
    if (l.chosenRow < 0 || l.chosenRow >= l.chosen.size() - 1) return false;
    l.chosen.swapItemsAt(l.chosenRow, l.chosenRow + 1);
    ++l.chosenRow;
    return true;
}

// Keeps the order of the catalogue, so the available list starts in table order whatever the order
// of the excluded names.
QStringList memberColumnsExcept(const QStringList& left) {
    QStringList out;
    for (const QString& c : ColumnCatalogue::columns(kMemberTable))
        if (!left.contains(c)) out << c;
    return out;
}

ColumnPicker::ColumnPicker(const QString& availableName, const QString& chosenName, QWidget* parent)
    : QWidget(parent),
      m_availableBox(new QGroupBox(this)),
      m_chosenBox(new QGroupBox(this)),
      m_available(new QListWidget(m_availableBox)),
      m_chosen(new QListWidget(m_chosenBox)) {
    m_availableBox->setObjectName(QStringLiteral("分组框5"));
    m_chosenBox->setObjectName(QStringLiteral("分组框6"));
    m_available->setObjectName(availableName);
    m_chosen->setObjectName(chosenName);
    (new QVBoxLayout(m_availableBox))->addWidget(m_available);
    (new QVBoxLayout(m_chosenBox))->addWidget(m_chosen);
    auto* buttons = new QVBoxLayout;
    buttons->addStretch();
    // Each call also adds the button to the column, so the order of the connect statements below
    // is the order on screen.
    const auto button = [&](const char* name, const char* caption) {
        auto* b = new QPushButton(QString::fromUtf8(caption), this);
        b->setObjectName(QString::fromUtf8(name));
        buttons->addWidget(b);
        return b;
    };
    connect(button("按钮_全选", "全选"), &QPushButton::clicked, this, [this] {
        PickerLists l = lists();
        // With this option the earlier choices are dropped, and the result is just what was
        // available.
        if (m_chooseAllReplaces) l.chosen.clear();
        pickerChooseAll(l);
        setLists(l);
        emit changed(QStringLiteral("全选"));
    });
    // The picker leaves its lists alone here and only signals; the owning dialog refills them,
    // because only it knows which columns it offers.
    connect(button("按钮_清空", "清空"), &QPushButton::clicked, this, [this] { emit changed(QStringLiteral("清空")); });
    connect(button("按钮_右移", ">>>"), &QPushButton::clicked, this,
            [this] { apply(QStringLiteral(">>>"), &pickerMoveRight); });
    connect(button("按钮_左移", "<<<"), &QPushButton::clicked, this,
            [this] { apply(QStringLiteral("<<<"), &pickerMoveLeft); });
    connect(button("按钮_上移", "上移"), &QPushButton::clicked, this,
            [this] { apply(QStringLiteral("上移"), &pickerMoveUp); });
    connect(button("按钮_下移", "下移"), &QPushButton::clicked, this,
            [this] { apply(QStringLiteral("下移"), &pickerMoveDown); });
    buttons->addStretch();
    auto* row = new QHBoxLayout(this);
    row->addWidget(m_availableBox, 1);
    row->addLayout(buttons);
    row->addWidget(m_chosenBox, 1);
}

// The widgets hold the only copy of the state, so every step starts by reading it back from them.
PickerLists ColumnPicker::lists() const {
    PickerLists l;
    for (int i = 0; i < m_available->count(); ++i) l.available << m_available->item(i)->text();
    for (int i = 0; i < m_chosen->count(); ++i) l.chosen << m_chosen->item(i)->text();
    // A list can have a current item that is not selected; that counts as no row, so a move never
    // acts on an entry that is not highlighted.
    l.availableRow =
        m_available->currentItem() && m_available->currentItem()->isSelected() ? m_available->currentRow() : -1;
    l.chosenRow = m_chosen->currentItem() && m_chosen->currentItem()->isSelected() ? m_chosen->currentRow() : -1;
    return l;
}

// Emits no changed signal, so a dialog may call it from its own handler for that signal without
// starting a loop.
void ColumnPicker::setLists(const PickerLists& l) {
    const auto fill = [](QListWidget* w, const QStringList& items, int row) {
        w->clear();
        w->addItems(items);
        // Row -1, or a row beyond the end, leaves the selection unset after the refill.
        if (row >= 0 && row < w->count()) w->setCurrentRow(row);
    };
    fill(m_available, l.available, l.availableRow);
    fill(m_chosen, l.chosen, l.chosenRow);
}

// A refused step ends here, with the widgets and captions untouched.
void ColumnPicker::apply(const QString& button, bool (*step)(PickerLists&)) {
    PickerLists l = lists();
    if (!step(l)) return;
    setLists(l);
    emit changed(button);
}

namespace {
// The roster offers what a member's record says: not the photo, nor the table's own row key
// and deletion mark.
QStringList rosterHidden() {
    return {kPhoto, QStringLiteral("会员ID"), QStringLiteral("删除状态")};
}
}  // namespace

RosterFieldPickerWindow::RosterFieldPickerWindow(QWidget* parent)
    : QDialog(parent),
      m_picker(new ColumnPicker(QStringLiteral("列表框_数据表字段"), QStringLiteral("列表框_自定义导出字段"), this)) {
    setObjectName(QStringLiteral("RosterFieldPickerWindow"));
    setWindowTitle(QStringLiteral("自定义花名册信息"));
    resize(560, 460);
    auto* print = new QPushButton(QStringLiteral("生成花名册"), this);
    print->setObjectName(QStringLiteral("按钮_生成花名册"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_picker, 1);
    layout->addWidget(print, 0, Qt::AlignRight);
    PickerLists l;
    // Starts from the columns the hub currently shows, in their order; empty parts from stray
    // commas are skipped.
    for (const QString& c : appContext().hubColumnList.split(QLatin1Char(','), Qt::SkipEmptyParts)) l.chosen << c;
    // Leaving out the chosen names keeps every field in just one of the two lists.
    l.available = memberColumnsExcept(l.chosen + rosterHidden());
    m_picker->setLists(l);
    refreshCaptions(true, {});
    connect(m_picker, &ColumnPicker::changed, this, [this](const QString& button) {
        if (button == QStringLiteral("清空")) {
            // Everything except the hidden columns becomes available again, and both selections
            // are cleared.
            m_picker->setLists(PickerLists{memberColumnsExcept(rosterHidden()), {}, -1, -1});
        }
        refreshCaptions(false, button);
    });
    connect(print, &QPushButton::clicked, this, &RosterFieldPickerWindow::BuildCustomRoster);
}

// The chosen count is rewritten on each call. The other title changes only on opening and after
// buttons that alter the number of available fields, so moving an entry up or down leaves it
// alone.
void RosterFieldPickerWindow::refreshCaptions(bool opening, const QString& button) {
    const PickerLists l = m_picker->lists();
    m_picker->chosenBox()->setTitle(opening ? counted("要输出打印的字段", int(l.chosen.size()))
                                            : counted("自定义导出字段", int(l.chosen.size())));
    if (opening || button == QStringLiteral("清空"))
        m_picker->availableBox()->setTitle(counted("可选字段", int(l.available.size())));
    else if (button == QStringLiteral(">>>") || button == QStringLiteral("<<<") || button == QStringLiteral("全选"))
        m_picker->availableBox()->setTitle(counted("数据表字段", int(l.available.size())));
}

void RosterFieldPickerWindow::BuildCustomRoster() {
    ApplicationContext& ctx = appContext();
    const QStringList chosen = m_picker->lists().chosen;
    if (chosen.isEmpty()) {
        prompter().information(this, QStringLiteral("请加入要导出的字段！"));
        return;
    }
    ctx.listReportTitle = QStringLiteral("工会会员花名册（") + ctx.hubListQuery.tabCaption + QStringLiteral(")");
    if (!ctx.sharedConnection) return;
    // Uses the hub's current list query with the picked fields as its columns, so the roster
    // follows what the hub is showing and not a selection of its own.
    const BoundQuery q =
        buildMemberListQuery(ctx.hubListQuery, ctx.sharedConnection->dialect(), Clock::today(), chosen, true);
    PrintQueryListReport(ctx.listReportTitle, ctx.receiptIssuer, *ctx.sharedConnection, q.sql, q.params, this);
}

HubColumnConfigWindow::HubColumnConfigWindow(std::function<QStringList()> hubTabs, std::function<void()> refreshHub,
                                             QWidget* parent)
    : QDialog(parent),
      m_hubTabs(std::move(hubTabs)),
      m_refreshHub(std::move(refreshHub)),
      m_tab(new RefillingComboBox(this)),
      m_picker(new ColumnPicker(QStringLiteral("列表框_待选择项目"), QStringLiteral("列表框_表单显示项目"), this)) {
    setObjectName(QStringLiteral("HubColumnConfigWindow"));
    setWindowTitle(QStringLiteral("表单显示项目配置"));
    resize(560, 500);
    m_tab->setObjectName(QStringLiteral("组合框_选项卡名称"));
    // One entry is needed from the start, because its text is the ini key for the load at the end
    // of this constructor, before the popup has ever been opened.
    m_tab->addItem(QStringLiteral("在职会员"), 0);
    auto* options = new QGroupBox(QStringLiteral("配置选项"), this);
    auto* optionRow = new QHBoxLayout(options);
    optionRow->addWidget(new QLabel(QStringLiteral("选择拟配置的选项卡"), options));
    optionRow->addWidget(m_tab, 1);
    m_picker->availableBox()->setTitle(QStringLiteral("待选择项目"));
    auto* save = new QPushButton(QStringLiteral("保存配置"), this);
    save->setObjectName(QStringLiteral("按钮_保存配置"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(options);
    layout->addWidget(m_picker, 1);
    layout->addWidget(save, 0, Qt::AlignRight);
    // The tabs are asked for again each time the popup opens, so the choice follows the hub's
    // current tabs. Signals are blocked because clearing and refilling shifts the current index.
    connect(m_tab, &RefillingComboBox::aboutToShowPopup, this, [this] {
        const QSignalBlocker block(m_tab);
        m_tab->clear();
        const QStringList tabs = m_hubTabs ? m_hubTabs() : QStringList();
        for (int i = 0; i < tabs.size(); ++i) m_tab->addItem(tabs[i], i);
    });
    // activated fires only on a choice by the user, and also when the same tab is picked again,
    // which reloads the stored setup over unsaved changes.
    connect(m_tab, qOverload<int>(&QComboBox::activated), this, [this](int) { LoadHubColumnConfig(); });
    connect(m_picker, &ColumnPicker::changed, this, [this](const QString& button) {
        if (button == QStringLiteral("清空")) {
            PickerLists l;
            // 年龄 is appended by hand because it is offered even though the catalogue list does not
            // supply it.
            l.available = memberColumnsExcept({kNumber, kPhoto}) << kAge;
            m_picker->setLists(l);
        }
        refreshCaption();
    });
    connect(save, &QPushButton::clicked, this, &HubColumnConfigWindow::SaveHubColumnConfig);
    LoadHubColumnConfig();
}

// An empty setting splits into a single blank part, so nothing is chosen and every column is
// offered.
void HubColumnConfigWindow::LoadHubColumnConfig() {
    // A stored name that is no column of the table (or the photo) is dropped; the first part is
    // 会员编号 and is never shown.
    const QStringList parts =
        IniFile::read(settingsFile(), QStringLiteral("表单项目"), m_tab->currentText()).split(QLatin1Char(','));
    PickerLists l;
    // Starts at 1 to pass over the leading number column. From 会员编号,姓名,照片,姓名,年龄 the chosen fields
    // become 姓名, 年龄: the photo and the repeat are skipped.
    for (int i = 1; i < parts.size(); ++i) {
        const QString c = parts[i].trimmed();
        if (c.isEmpty() || c == kNumber || c == kPhoto || l.chosen.contains(c)) continue;
        // 年龄 is accepted without asking the catalogue; any other name must exist as a column of
        // the member table.
        if (c == kAge || ColumnCatalogue::hasColumn(kMemberTable, c)) l.chosen << c;
    }
    l.available = memberColumnsExcept(l.chosen + QStringList{kNumber, kPhoto});
    if (!l.chosen.contains(kAge)) l.available << kAge;
    m_picker->setLists(l);
    refreshCaption();
}

void HubColumnConfigWindow::SaveHubColumnConfig() {
    const QString key = m_tab->currentText();
    // The number column is put back in front, which is what the load relies on when it skips the
    // first part. Choosing 姓名 and 性别 stores 会员编号,姓名,性别.
    const QString value = QStringList(QStringList{kNumber} + m_picker->lists().chosen).join(QLatin1Char(','));
    if (!IniFile::write(settingsFile(), QStringLiteral("表单项目"), key, value)) {
        prompter().information(this, QStringLiteral("信息保存失败！"));
        return;
    }
    prompter().information(this, key + QStringLiteral("表单显示项目保存完毕！主界面刷新后可显示新配置效果！"));
    // The hub is refreshed only after a successful write, and the callback may be empty.
    if (m_refreshHub) m_refreshHub();
}

void HubColumnConfigWindow::refreshCaption() {
    m_picker->chosenBox()->setTitle(counted("表单显示项目", int(m_picker->lists().chosen.size())));
}

}  // namespace lumetra
