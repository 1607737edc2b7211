/*
 * Shows the members of one category tab and organisation in a grid, with searches, actions and a
 * side panel around it. The tree, tabs, combos and searches leave their choice in the controls, in
 * fields or in the application context, and then LoadMemberList has listFilter gather it all into
 * one query. After filling the grid it puts the cursor back on a row, and SelectCurrentMember
 * makes that row's member current and loads the side panel. List, tabs, tree and side panel share
 * one recordset, so each must be done with it before the next begins. Buttons and menu items go by
 * name through runAction.
 */
#include "members/MemberHubWindow.h"

#include <QComboBox>
#include <QCursor>
#include <QDateEdit>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "core/ApplicationContext.h"
#include "core/ChangeNotifier.h"
#include "core/DatabaseSession.h"
#include "core/MemberScope.h"
#include "members/MemberHubActions.h"
#include "members/MemberHubSearch.h"
#include "members/MemberHubSidePanel.h"
#include "members/MemberHubStore.h"
#include "platform/Clock.h"
#include "platform/DateText.h"
#include "platform/IniFile.h"
#include "platform/ProgramFolder.h"
#include "platform/ui/ControlBuilder.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/DateField.h"
#include "platform/ui/Prompter.h"
#include "reference/OrganisationPathDropDown.h"
#include "reference/OrganisationTree.h"
#include "services/GridFill.h"
#include "services/TextFormat.h"

namespace lumetra {

namespace {

const QString kAllOrganisations = QStringLiteral("所有机构");
// Both an entry of the 分类方式 combo and the text that is compared to tell the two modes apart.
const QString kByIdentity = QStringLiteral("当前身份");
const QString kMemberTable = QStringLiteral("会员信息表");
constexpr int kLeftPanelWidth = 200;

// The second keyword combo lists 党内职务 before 技术职称 and 工会职务.
QStringList keywordFields(bool partyFirst) {
    QStringList fields = hubKeywordFields();
    // Both names must be in hubKeywordFields: indexOf gives -1 for a missing one, and move needs
    // valid positions.
    if (partyFirst) fields.move(fields.indexOf(QStringLiteral("党内职务")), fields.indexOf(QStringLiteral("技术职称")));
    return fields;
}

}  // namespace

MemberHubWindow::MemberHubWindow(const HubOpenerTable& openers, QWidget* parent)
    : QWidget(parent, Qt::Window), m_openers(openers) {
    setObjectName(QStringLiteral("MemberHubWindow"));
    setWindowTitle(QStringLiteral("会员管理"));
    // Its design size; the opener places it over the main window, wholly on the screen.
    resize(1280, 800);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 0, 8, 8);
    layout->setSpacing(2);
    layout->addWidget(buildNavigation());
    layout->addWidget(buildQueryPanel());

    auto* info = new QGroupBox(this);
    info->setObjectName(QStringLiteral("分组框_信息区"));
    auto* infoLayout = new QHBoxLayout(info);
    infoLayout->setContentsMargins(2, 4, 2, 2);
    infoLayout->addWidget(buildLeftPanel());
    infoLayout->addWidget(buildListArea(), 1);
    // Needed before the first list load, because LoadMemberList clears this panel.
    m_side = new MemberHubSidePanel(info);
    infoLayout->addWidget(m_side);
    layout->addWidget(info, 1);
    buildPopupMenu();

    // The tabs come before the tree, since filling the tree starts the first load, and that reads
    // the current tab's caption.
    RebuildCategoryTabs();
    // Making the root current loads the first list (tab 0, no organisation filter).
    connect(m_tree, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* current) { ApplyOrganisationFilter(current); });
    RebuildHubOrgTree();
    m_tabs->setCurrentIndex(0);
    m_navigation->setCurrentIndex(0);
    // Connected only after the first load, so that setting tab 0 above can't start a second one.
    connect(m_tabs, &QTabBar::currentChanged, this, &MemberHubWindow::LoadMemberList);
    connect(&changeNotifier(), &ChangeNotifier::organisationsChanged, this, &MemberHubWindow::RebuildHubOrgTree);
    // Initialisation and restore replace the tree, the categories and the members at once.
    connect(&changeNotifier(), &ChangeNotifier::databaseReplaced, this, [this] {
        // The tabs are replaced without a signal; the load comes from the tree's new current item.
        // In the opposite order the list would be loaded with the old tabs.
        RebuildCategoryTabs();
        RebuildHubOrgTree();
    });
    // Members changed elsewhere (an import, a bulk change, another window): the list is loaded
    // again once the change is over, and not twice when the hub reloads after its own action.
    connect(&changeNotifier(), &ChangeNotifier::membersChanged, this, [this] {
        if (m_reloadPending) return;
        // The flag folds several notices into one load: three that arrive before the event loop
        // runs again queue a single timer. LoadMemberList clears the flag, so a load in the
        // meantime makes the timer do nothing.
        m_reloadPending = true;
        QTimer::singleShot(0, this, [this] {
            if (m_reloadPending) RefreshMemberHub();
        });
    });
}

MemberHubWindow::~MemberHubWindow() = default;

int MemberHubWindow::currentTab() const {
    return m_tabs->currentIndex();
}

QWidget* MemberHubWindow::buildNavigation() {
    m_navigation = new QTabWidget(this);
    m_navigation->setObjectName(QStringLiteral("高级选择夹_会员信息管理导航"));
    for (const QString& page : hubPages()) {
        auto* w = new QWidget(m_navigation);
        auto* row = new QHBoxLayout(w);
        row->setContentsMargins(4, 2, 4, 2);
        for (const HubAction& a : hubActions()) {
            if (a.page != page) continue;
            auto* b = new QToolButton(w);
            b->setObjectName(a.control);
            b->setText(a.caption);
            b->setMinimumSize(72, 36);
            // Availability is read here while the page is built, so an opener has to be in the
            // table before the window is created. runAction asks again at the click.
            b->setEnabled(hubActionAvailable(m_openers, a));
            b->setVisible(!a.hidden);
            // The name is captured by value and looked up at the click, so the button holds no
            // reference to the loop's action.
            connect(b, &QToolButton::clicked, this, [this, control = a.control] { runAction(control); });
            row->addWidget(b);
        }
        row->addStretch(1);
        m_navigation->addTab(w, page);
    }
    return m_navigation;
}

QGroupBox* MemberHubWindow::buildQueryPanel() {
    m_queryPanel = new QGroupBox(this);
    m_queryPanel->setObjectName(QStringLiteral("分组框1"));
    auto* grid = new QGridLayout(m_queryPanel);
    grid->setContentsMargins(4, 4, 4, 4);

    auto* top = new QHBoxLayout;
    // This builder has no layout: what it makes is a child of the panel and is placed by hand
    // below.
    const ControlBuilder panel(m_queryPanel);
    const ControlBuilder inTop = panel.into(top);
    QPushButton* refresh = inTop.button(QStringLiteral("按钮_刷新"), QStringLiteral("刷新"));
    QPushButton* uncheck = inTop.button(QStringLiteral("按钮_清除全选"), QStringLiteral("清除全选"));
    QPushButton* check = inTop.button(QStringLiteral("按钮_执行全选"), QStringLiteral("执行全选"));
    m_sortOrder = inTop.combo(QStringLiteral("组合框_排序方式"), {QStringLiteral("正序"), QStringLiteral("倒序")},
                              QStringLiteral("正序"));
    m_sortField = inTop.combo(QStringLiteral("组合框_排序字段"), hubSortColumns(), QStringLiteral("会员编号"));
    m_dateKind = inTop.combo(QStringLiteral("组合框_日期类型"), hubPeriodColumns(), QStringLiteral("出生日期"));

    // A date is typed into the box or chosen with the button beside it, as in the editors.
    const auto periodBox = [this, top](const QString& name) {
        auto* field = new DateField(name, name, m_queryPanel);
        field->edit()->setMinimumWidth(110);
        top->addWidget(field);
        return field;
    };
    m_periodStart = periodBox(QStringLiteral("起始日期"));
    m_periodEnd = periodBox(QStringLiteral("终止日期"));
    QHash<QString, QPushButton*> searchButtons;
    // All search buttons are made first and kept by name, because they go to different places: two
    // into the top row, three into the keyword groups.
    for (const HubSearch& s : hubSearches()) searchButtons.insert(s.control, panel.button(s.control, s.caption));
    top->addWidget(searchButtons.value(QStringLiteral("按钮_时段查询")));
    top->addWidget(searchButtons.value(QStringLiteral("按钮_时段和关键词组合查询")));
    top->addStretch(1);
    grid->addLayout(top, 0, 0, 1, 4);

    const QString groupNames[3] = {QStringLiteral("分组框4"), QStringLiteral("分组框5"), QStringLiteral("分组框6")};
    const QString groupTitles[3] = {QStringLiteral("关键词查询"), QStringLiteral("第二条件"),
                                    QStringLiteral("第三条件")};
    const QString initialFields[3] = {QStringLiteral("姓名"), QStringLiteral("政治面貌"), QStringLiteral("所属工会")};
    const QString groupButtons[3] = {QStringLiteral("按钮_查询"), QStringLiteral("按钮_双组合查询"),
                                     QStringLiteral("按钮_三组合查询")};
    for (int i = 0; i < 3; ++i) {
        // The first group's field combo and keyword box have no number, the others end in 2 and 3.
        // The syntax combos are numbered 1 to 3 throughout.
        const QString n = i == 0 ? QString() : QString::number(i + 1);
        m_keywordGroups[i] = panel.group(groupNames[i], groupTitles[i]);
        auto* row = new QHBoxLayout(m_keywordGroups[i]);
        row->setContentsMargins(4, 2, 4, 2);
        const ControlBuilder inRow(m_keywordGroups[i], row);
        m_fields[i] = inRow.combo(QStringLiteral("组合框_查询字段") + n, keywordFields(i == 1), initialFields[i]);
        m_syntax[i] = inRow.combo(QStringLiteral("组合框_查询语法方式%1").arg(i + 1),
                                  {QStringLiteral("包含"), QStringLiteral("等于")}, QStringLiteral("包含"));
        m_keywords[i] = inRow.box(QStringLiteral("编辑框_关键词") + n);
        row->setStretchFactor(m_keywords[i], 1);
        // Adding the button to this row makes the group its parent, so the buttons for two and
        // three conditions disappear with their hidden groups.
        row->addWidget(searchButtons.value(groupButtons[i]));
        grid->addWidget(m_keywordGroups[i], 1, i);
        if (i > 0) m_keywordGroups[i]->hide();
    }
    m_keywordToggle = panel.button(QStringLiteral("按钮_多关键词组合查询开关"), QStringLiteral("打开多关键词组合查询"));
    grid->addWidget(m_keywordToggle, 1, 3);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(2, 1);

    connect(refresh, &QPushButton::clicked, this, [this] {
        // Mode 0 drops the keyword and period conditions from the query. The entries in the boxes
        // stay, as do the tab, the organisation and the state.
        m_queryMode = 0;
        SetSortDirection();
        RefreshMemberHub();
    });
    connect(check, &QPushButton::clicked, this, [this] { CheckAllGridRows(*m_grid); });
    connect(uncheck, &QPushButton::clicked, this, [this] { UncheckAllGridRows(*m_grid); });
    // Connected after the combos have their first choice, so building the panel doesn't start a
    // load before the grid and side panel exist.
    for (QComboBox* c : {m_sortOrder, m_sortField})
        connect(c, &QComboBox::currentIndexChanged, this, [this] {
            SetSortDirection();
            RefreshMemberHub();
        });
    // Capturing s by reference holds because hubSearches returns a static list whose elements
    // outlive the window. A list returned by value would leave the handlers with dangling
    // references.
    for (const HubSearch& s : hubSearches())
        connect(searchButtons.value(s.control), &QPushButton::clicked, this, [this, &s] { runSearch(s); });
    connect(m_keywordToggle, &QPushButton::clicked, this, &MemberHubWindow::toggleKeywordGroups);
    return m_queryPanel;
}

QGroupBox* MemberHubWindow::buildLeftPanel() {
    m_leftPanel = new QGroupBox(this);
    m_leftPanel->setObjectName(QStringLiteral("分组框_左侧面板"));
    m_leftPanel->setFixedWidth(kLeftPanelWidth);
    auto* v = new QVBoxLayout(m_leftPanel);
    v->setContentsMargins(2, 2, 2, 2);
    auto* head = new QHBoxLayout;
    const ControlBuilder inHead(m_leftPanel, head);
    QLabel* title = inHead.label(QStringLiteral("标签_左栏标题"), QStringLiteral("机构列表"));
    head->setStretchFactor(title, 1);
    m_leftToggle = inHead.button(QStringLiteral("按钮_左伸缩"), QStringLiteral("<<"));
    m_leftToggle->setFixedWidth(28);
    v->addLayout(head);
    m_tree = new QTreeWidget(m_leftPanel);
    m_tree->setObjectName(QStringLiteral("树型框1"));
    m_tree->setHeaderHidden(true);
    v->addWidget(m_tree, 1);
    // Only the heading is kept here; toggleLeftPanel hides the tree separately.
    m_leftBody = title;
    connect(m_leftToggle, &QPushButton::clicked, this, &MemberHubWindow::toggleLeftPanel);
    return m_leftPanel;
}

QWidget* MemberHubWindow::buildListArea() {
    auto* area = new QGroupBox(this);
    area->setObjectName(QStringLiteral("分组框_表单区"));
    auto* v = new QVBoxLayout(area);
    v->setContentsMargins(5, 4, 5, 2);

    auto* shape = new QFrame(area);
    shape->setObjectName(QStringLiteral("外形框1"));
    shape->setFrameShape(QFrame::StyledPanel);
    auto* shapeRow = new QHBoxLayout(shape);
    shapeRow->setContentsMargins(4, 2, 4, 2);
    // Made without a layout, so that each combo can be added after its own label below.
    const ControlBuilder inShape(shape);
    m_state =
        inShape.combo(QStringLiteral("组合框_在册状态"),
                      {QStringLiteral("全部"), QStringLiteral("在册"), QStringLiteral("转出"), QStringLiteral("亡故")},
                      QStringLiteral("在册"));
    m_categoryMode =
        inShape.combo(QStringLiteral("组合框_分类方式"), {kByIdentity, QStringLiteral("会员类别")}, kByIdentity);
    shapeRow->addWidget(new QLabel(QStringLiteral("在册状态"), shape));
    shapeRow->addWidget(m_state);
    shapeRow->addSpacing(16);
    shapeRow->addWidget(new QLabel(QStringLiteral("分类方式"), shape));
    shapeRow->addWidget(m_categoryMode);
    shapeRow->addStretch(1);
    v->addWidget(shape);

    m_tabs = new QTabBar(area);
    m_tabs->setObjectName(QStringLiteral("高级选择夹_会员信息管理"));
    m_tabs->setExpanding(false);
    // Tab 0 is fixed. RebuildCategoryTabs removes and adds only the tabs behind it.
    m_tabs->addTab(QStringLiteral("所有"));
    v->addWidget(m_tabs);

    m_grid = new DataGrid(area);
    m_grid->setObjectName(QStringLiteral("高级表格1"));
    // Lets eventFilter see the grid's resize events and spread the columns again.
    m_grid->installEventFilter(this);
    v->addWidget(m_grid, 1);
    m_count = new QLabel(area);
    m_count->setObjectName(QStringLiteral("透明标签_汇总显示"));
    v->addWidget(m_count);

    connect(m_state, &QComboBox::currentIndexChanged, this, &MemberHubWindow::RefreshMemberHub);
    connect(m_categoryMode, &QComboBox::currentIndexChanged, this, [this] {
        RebuildCategoryTabs();
        // The rebuilt tabs send no signal, so the list has to be loaded explicitly.
        LoadMemberList(currentTab());
    });
    // The current member is the member on the grid's current row, however the row became current.
    connect(m_grid, &DataGrid::currentRowChanged, this, &MemberHubWindow::SelectCurrentMember);
    connect(m_grid, &DataGrid::cursorMoved, this, [this] { m_grid->setFocus(); });
    connect(m_grid, &DataGrid::mouseReleased, this,
            [this](int row, int, Qt::MouseButton b) { gridMouseReleased(row, b); });
    connect(m_grid, &DataGrid::cellDoubleClicked, this, [this] { runAction(QStringLiteral("查看当前会员详情")); });
    return area;
}

void MemberHubWindow::buildPopupMenu() {
    m_popup = new QMenu(this);
    m_popup->setObjectName(QStringLiteral("右键菜单"));
    for (const HubAction& a : hubActions()) {
        if (!a.page.isEmpty()) continue;
        QAction* item = m_popup->addAction(a.caption);
        item->setObjectName(a.control);
        item->setEnabled(hubActionAvailable(m_openers, a));
        connect(item, &QAction::triggered, this, [this, control = a.control] { runAction(control); });
    }
}

void MemberHubWindow::runAction(const QString& control) {
    const HubAction* a = hubAction(control);
    // A double click in the grid arrives here with no disabled button to hold it back, so
    // availability is checked again. An unknown name does nothing.
    if (a && hubActionAvailable(m_openers, *a)) runHubAction(*this, *a);
}

void MemberHubWindow::gridMouseReleased(int row, Qt::MouseButton b) {
    // A click off the data rows leaves no member current and no row highlighted.
    if (b == Qt::LeftButton && row <= 0) m_grid->setCursorCell(0, -1);
    if (b != Qt::RightButton) return;
    // The tab index is the one of the last load. The item is hidden on tab 7 and shown on tabs 8
    // and 9, and on later ones too.
    if (QAction* restore = m_popup->findChild<QAction*>(QStringLiteral("恢复为在册会员")))
        restore->setVisible(appContext().hubTabIndex >= kDeceasedMembersTab);
    m_popup->popup(QCursor::pos());
}

void MemberHubWindow::RebuildCategoryTabs() {
    // Removing tabs can change the current one, and each change would load the list in the middle
    // of the rebuild. Callers must therefore start the load themselves.
    const QSignalBlocker quiet(m_tabs);
    while (m_tabs->count() > 1) m_tabs->removeTab(m_tabs->count() - 1);
    ApplicationContext& ctx = appContext();
    // With no connection, no shared recordset or a failed read, only the first tab remains.
    if (ctx.sharedConnection && ctx.sharedRecordset)
        if (const std::optional<QStringList> names =
                MemberHubStore(*ctx.sharedConnection)
                    .categoryTabNames(*ctx.sharedRecordset, m_categoryMode->currentText() == kByIdentity))
            for (const QString& name : *names) m_tabs->addTab(name);
    m_tabs->setCurrentIndex(0);
}

void MemberHubWindow::RebuildHubOrgTree() {
    ApplicationContext& ctx = appContext();
    Recordset local;
    // This changes the tree's current item, so the list is loaded again through
    // ApplyOrganisationFilter and no further call is needed.
    FillOrgTree(*m_tree, ctx.sharedRecordset ? *ctx.sharedRecordset : local, kAllOrganisations);
}

void MemberHubWindow::ApplyOrganisationFilter(QTreeWidgetItem* item) {
    // The tree reports a null item when it loses its current one, as when it is emptied. Skipping
    // it keeps the filter and avoids a load while the tree is being filled.
    if (!item) return;
    appContext().organisationFilter = OrganisationPathOf(item);
    RefreshMemberHub();
}

void MemberHubWindow::SetSortDirection() {
    // listFilter reads this stored word, not the combo, so the handlers call SetSortDirection
    // before they load.
    m_sortDirection =
        m_sortOrder->currentText() == QStringLiteral("正序") ? QStringLiteral("ASC") : QStringLiteral("DESC");
}

void MemberHubWindow::toggleLeftPanel() {
    // The button's text holds the state: "<<" means open. Folded, the panel is 28 + 6 = 34 wide.
    m_leftPanelCollapsed = m_leftToggle->text() == QStringLiteral("<<");
    m_leftToggle->setText(m_leftPanelCollapsed ? QStringLiteral(">>") : QStringLiteral("<<"));
    m_leftBody->setVisible(!m_leftPanelCollapsed);
    m_tree->setVisible(!m_leftPanelCollapsed);
    m_leftPanel->setFixedWidth(m_leftPanelCollapsed ? m_leftToggle->width() + 6 : kLeftPanelWidth);
}

void MemberHubWindow::toggleKeywordGroups() {
    // Opening and closing only changes what is visible. The conditions of the last search stay in
    // force until another search or 刷新 replaces them.
    const bool open = m_keywordToggle->text() == QStringLiteral("打开多关键词组合查询");
    m_keywordGroups[1]->setVisible(open);
    m_keywordGroups[2]->setVisible(open);
    m_keywordGroups[0]->setTitle(open ? QStringLiteral("第一条件") : QStringLiteral("关键词查询"));
    m_keywordToggle->setText(open ? QStringLiteral("关闭多关键词组合查询") : QStringLiteral("打开多关键词组合查询"));
}

void MemberHubWindow::runSearch(const HubSearch& search) {
    HubSearchInput in;
    for (int i = 0; i < 3; ++i) {
        in.fields[i] = m_fields[i]->currentText();
        in.keywords[i] = m_keywords[i]->text();
    }
    in.periodStart = m_periodStart->text().trimmed();
    in.periodEnd = m_periodEnd->text().trimmed();
    // The checks come before any field is changed, so a refused search leaves the previous one and
    // its list as they were.
    const QString refusal = hubSearchRefusal(search, in);
    if (!refusal.isEmpty()) {
        prompter().information(this, refusal);
        return;
    }
    // A typed date that reads as no date is refused naming its box.
    QDateTime unused;
    // The end date is read only if the start date was good, so one message appears at a time. The
    // values are dropped because listFilter reads the boxes itself.
    if (search.queryMode >= 2 &&
        !(m_periodStart->readOrRefuse(this, unused) && m_periodEnd->readOrRefuse(this, unused)))
        return;
    // A search by period alone stores no keywords; those of an earlier search remain but are not
    // used in mode 2.
    if (search.keywordCount > 0) {
        m_keywordConditionCount = search.keywordCount;
        for (int i = 0; i < search.keywordCount; ++i) m_searchKeywords[i] = EscapeLikeKeyword(in.keywords[i]);
    }
    m_queryMode = search.queryMode;
    SetSortDirection();
    RefreshMemberHub();
}

MemberListFilter MemberHubWindow::listFilter(int tabIndex) const {
    ApplicationContext& ctx = appContext();
    MemberListFilter f;
    const QString caption = m_tabs->tabText(tabIndex);
    // The tab's caption is the key in the section 表单项目, so each tab can have its own columns: the
    // first one looks up 所有.
    f.columns = hubColumnsFromSetting(
        IniFile::read(ProgramFolder::file(QStringLiteral("ini/sysdata.ini")), QStringLiteral("表单项目"), caption));
    // Before an organisation has been chosen the context holds an empty text, which is passed on
    // as all organisations.
    f.organisationFilter = ctx.organisationFilter.isEmpty() ? kAllOrganisations : ctx.organisationFilter;
    f.tabIndex = tabIndex;
    f.tabCaption = caption;
    f.byIdentity = m_categoryMode->currentText() == kByIdentity;
    f.state = m_state->currentText();
    // The keywords are those stored by runSearch, while field and syntax are read from the combos
    // at each load. In mode 3 the count is 1, so only the first group takes part.
    if (m_queryMode == 1 || m_queryMode == 3)
        for (int i = 0; i < m_keywordConditionCount; ++i)
            f.keywords << KeywordCondition{m_fields[i]->currentText(),
                                           m_syntax[i]->currentText() == QStringLiteral("包含"), m_searchKeywords[i]};
    if (m_queryMode == 2 || m_queryMode == 3) {
        // Read at every load; an unreadable box lists nobody.
        f.usePeriod = true;
        f.periodColumn = m_dateKind->currentText();
        // The bounds run from the first second of the start day to the last second of the end day,
        // so a period from the 1st to the 3rd covers three whole days.
        f.periodStart = QDateTime(m_periodStart->read().date, QTime(0, 0, 0));
        f.periodEnd = QDateTime(m_periodEnd->read().date, QTime(23, 59, 59));
    }
    f.sortColumn = m_sortField->currentText();
    f.sortDirection = m_sortDirection;
    return f;
}

void MemberHubWindow::LoadMemberList(int tabIndex) {
    // Any load brings the list up to date, so a reload still waiting in the timer is cancelled.
    m_reloadPending = false;
    ApplicationContext& ctx = appContext();
    // The pop-up menu reads the tab from the context, so it is set even if the query then fails.
    ctx.hubTabIndex = tabIndex;
    m_side->clear();

    MemberListFilter filter = listFilter(tabIndex);
    ctx.hubColumnList = filter.columns.join(QLatin1Char(','));
    Recordset local;
    Recordset& rs = ctx.sharedRecordset ? *ctx.sharedRecordset : local;
    bool opened = false;
    if (Connection* c = ctx.sharedConnection) {
        // Reads the scope and, if that fails, reconnects and tries once more. Without a scope no
        // query runs, so the list can't show members outside the operator's branch.
        const bool scoped =
            ReadOperatorScope(*c, filter.scope) || (ReconnectDatabase(*c) && ReadOperatorScope(*c, filter.scope));
        // Kept in the context after the scope is read, so that the stored filter carries it too.
        ctx.hubListQuery = filter;
        if (scoped) {
            const BoundQuery q = buildMemberListQuery(filter, c->dialect(), Clock::today());
            opened = c->queryWithRetries(rs, q.sql, q.params, kMemberTable, ReconnectDatabase);
        }
    }
    // A failed load goes on with an empty recordset, and the steps below need no case of their
    // own.
    if (!opened) rs.reset({}, {}, {});
    rs.moveFirst();

    // An empty result shows a count of 0, which keeps it apart from a failed read.
    m_count->setText(opened
                         ? QStringLiteral("当前显示数据量：") + QString::number(rs.recordCount()) + QStringLiteral("条")
                         : QStringLiteral("数据读取失败！"));
    FillGridFromRecordset(*m_grid, {}, rs, true, GridTotals::Cents, ApplyListColumnWidths);
    // Must be closed before the cursor moves: that can make the side panel run its queries on this
    // same recordset.
    rs.close();

    // The member on the row the cursor comes back to is the current one.
    const int rows = m_grid->rowCount();
    // Row 0 is the heading, so more than one row means there is at least one member.
    if (rows > 1) {
        // The list may have become shorter: with row 12 remembered and 6 rows now, the cursor goes
        // to row 5, the last member.
        if (m_rememberedCursorRow >= rows) m_rememberedCursorRow = rows - 1;
        m_grid->setCursorCell(m_rememberedCursorRow, 1);
    }
}

void MemberHubWindow::RefreshMemberHub() {
    LoadMemberList(currentTab());
}

void MemberHubWindow::SelectCurrentMember(int row) {
    // Row 0 is the heading, and the cursor is sent there by a click off the data rows. The
    // remembered row is kept, so the next load returns to it.
    if (row < 1) {
        appContext().currentMemberNumber.clear();
        m_side->clear();
        return;
    }
    // Column 2 must hold 会员编号, whatever columns are set for the tab. The number is stored first
    // because the side panel takes it from the context.
    appContext().currentMemberNumber = m_grid->text(row, 2);
    m_rememberedCursorRow = row;
    m_side->showCurrentMember();
}

bool MemberHubWindow::eventFilter(QObject* watched, QEvent* event) {
    // The widths share the grid's own width, known only once the layout has placed it.
    if (watched == m_grid && event->type() == QEvent::Resize) ApplyListColumnWidths(*m_grid);
    // The event is passed on and not consumed, so the grid still handles its own resizing.
    return QWidget::eventFilter(watched, event);
}

}  // namespace lumetra
