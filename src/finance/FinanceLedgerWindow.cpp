/*
 * Shows the ledger in a grid with its balance, filters it, and starts editing, deleting, printing
 * and the statistics windows. Each query button checks its input, stores it in m_filter and goes
 * through applyQuery, which rebuilds the statement, reads the row IDs and refills the grid. The
 * filter, statement and IDs are kept as members, so a change of view, a refresh, a deletion and a
 * print all work from the list last loaded. The selected number, the editor mode and the
 * connection travel to the other windows through appContext().
 */
#include "finance/FinanceLedgerWindow.h"

#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

#include "finance/FinanceDatabase.h"
#include "finance/FinanceEntryEditorWindow.h"
#include "finance/FinanceMonthlyReportWindow.h"
#include "finance/FinanceStatisticsWindow.h"
#include "finance/FundCategoryOptions.h"
#include "platform/report/Report.h"
#include "platform/ui/ControlBuilder.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/DateField.h"
#include "platform/ui/Desktop.h"
#include "platform/ui/Prompter.h"
#include "platform/ui/ReportOutput.h"
#include "reference/NamedOptionsWindow.h"
#include "services/GridFill.h"

namespace lumetra {

namespace {

// Both period texts as dates; false, changing nothing, when either is empty or unreadable.
bool readPeriod(const DateField& start, const DateField& end, QDate& from, QDate& to) {
    // The order of the two dates is not compared here; a start after the end is accepted and
    // matches no entry.
    const TypedDate a = start.read(), b = end.read();
    if (!a.isValid() || !b.isValid()) return false;
    from = a.date;
    to = b.date;
    return true;
}

}  // namespace

// The controls and their connections come first and the database last, because the first
// RefreshLedger reads the combo boxes and fills the grid.
FinanceLedgerWindow::FinanceLedgerWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("FinanceLedgerWindow"));
    setWindowTitle(QStringLiteral("财务管理"));
    resize(1100, 680);

    auto* layout = new QVBoxLayout(this);
    const ControlBuilder make(this);

    QGroupBox* buttons = make.group(QStringLiteral("分组框1"));
    auto* buttonRow = new QHBoxLayout(buttons);
    const ControlBuilder inButtons = ControlBuilder(buttons, buttonRow);
    QPushButton* refresh = inButtons.button(QStringLiteral("按钮_刷新账目"), QStringLiteral("刷新账目"));
    QPushButton* remove = inButtons.button(QStringLiteral("按钮_删除账目"), QStringLiteral("删除账目"));
    QPushButton* add = inButtons.button(QStringLiteral("按钮_新账登记"), QStringLiteral("新账登记"));
    QPushButton* modify = inButtons.button(QStringLiteral("按钮_账目修改"), QStringLiteral("账目修改"));
    QPushButton* categories = inButtons.button(QStringLiteral("按钮_经费类别设置"), QStringLiteral("经费类别设置"));
    QPushButton* monthly = inButtons.button(QStringLiteral("按钮_生成月报表"), QStringLiteral("打印月报表"));
    QPushButton* print = inButtons.button(QStringLiteral("按钮_打印明细"), QStringLiteral("打印明细"));
    QPushButton* statistics = inButtons.button(QStringLiteral("按钮_财务统计"), QStringLiteral("财务统计"));
    buttonRow->addStretch(1);
    layout->addWidget(buttons);

    QGroupBox* query = make.group(QStringLiteral("分组框2"));
    auto* queryRows = new QVBoxLayout(query);
    auto* periodRow = new QHBoxLayout;
    auto* keywordRow = new QHBoxLayout;
    queryRows->addLayout(periodRow);
    queryRows->addLayout(keywordRow);
    const ControlBuilder inPeriod(query, periodRow);
    const ControlBuilder inKeyword(query, keywordRow);
    m_start = new DateField(QStringLiteral("起始日期"), QStringLiteral("起始发生日期"), query);
    m_end = new DateField(QStringLiteral("终止日期"), QStringLiteral("截止发生日期"), query);
    inPeriod.label(QStringLiteral("标签_起始日期"), QStringLiteral("起始发生日期："));
    periodRow->addWidget(m_start);
    inPeriod.label(QStringLiteral("标签_终止日期"), QStringLiteral("截止发生日期："));
    periodRow->addWidget(m_end);
    QPushButton* period = inPeriod.button(QStringLiteral("按钮_执行日期段查询"), QStringLiteral("时段查询"));
    QPushButton* combined =
        inPeriod.button(QStringLiteral("按钮_日期段和字段条件组合查询"), QStringLiteral("日期段和字段条件组合查询"));
    periodRow->addStretch(1);
    inKeyword.label(QStringLiteral("标签_查询字段"), QStringLiteral("查询字段"));
    // Filled from the same list that ledgerConditions checks against, so a column chosen here is
    // one it accepts.
    m_searchColumn = inKeyword.combo(QStringLiteral("组合框_查询字段"), ledgerSearchColumns());
    inKeyword.label(QStringLiteral("标签_关键词"), QStringLiteral("查询关键词"));
    m_keyword = inKeyword.box(QStringLiteral("编辑框_关键词"));
    QPushButton* search = inKeyword.button(QStringLiteral("按钮_查询"), QStringLiteral("查询"));
    QPushButton* clear = inKeyword.button(QStringLiteral("按钮_清除查询"), QStringLiteral("清除查询"));
    keywordRow->addStretch(1);
    layout->addWidget(query);

    QGroupBox* list = make.group(QStringLiteral("分组框3"));
    auto* listLayout = new QVBoxLayout(list);
    auto* listTop = new QHBoxLayout;
    listLayout->addLayout(listTop);
    const ControlBuilder inList(list, listTop);
    inList.label(QStringLiteral("标签_载入内容"), QStringLiteral("显示类别"));
    // These texts must be the ones LedgerViewFromText knows; with another text the list would stay
    // on its previous view.
    m_viewBox = inList.combo(QStringLiteral("组合框_载入内容"),
                             {QStringLiteral("全部"), QStringLiteral("收入"), QStringLiteral("支出")});
    listTop->addStretch(1);
    m_balance = inList.label(QStringLiteral("透明标签_余额"), QString());
    m_grid = new DataGrid(list);
    m_grid->setObjectName(QStringLiteral("高级表格1"));
    m_grid->installEventFilter(this);
    listLayout->addWidget(m_grid, 1);
    layout->addWidget(list, 1);

    m_menu = new QMenu(this);
    m_menu->setObjectName(QStringLiteral("右键菜单"));
    QAction* deleteTicked = m_menu->addAction(QStringLiteral("删除当前选中的财务记录"));

    // A new view keeps the query in force, with the keyword and period last accepted rather than
    // those now typed. The connection is made after the box is filled, so filling it starts no
    // query.
    connect(m_viewBox, &QComboBox::currentTextChanged, this, [this] { applyQuery(m_filter.mode); });
    // The entry selected is the one on the grid's current row, however the row became current;
    // the totals row and no row select none.
    connect(m_grid, &DataGrid::currentRowChanged, this, [this](int row) {
        // Row 0 holds the headings. Column 1 carries "合计" on the totals row, and column 2 holds
        // the entry's number.
        appContext().selectedFinanceNumber =
            row >= 1 && m_grid->text(row, 1) != QStringLiteral("合计") ? m_grid->text(row, 2) : QString();
    });
    // The menu's command deletes the ticked entries, just as the button does, and not the row
    // under the pointer.
    connect(m_grid, &DataGrid::mouseReleased, this, [this](int, int, Qt::MouseButton button) {
        if (button == Qt::RightButton) m_menu->popup(QCursor::pos());
    });
    connect(deleteTicked, &QAction::triggered, this, &FinanceLedgerWindow::DeleteTickedEntries);
    connect(search, &QPushButton::clicked, this, &FinanceLedgerWindow::keywordQuery);
    connect(period, &QPushButton::clicked, this, &FinanceLedgerWindow::periodQuery);
    connect(combined, &QPushButton::clicked, this, &FinanceLedgerWindow::combinedQuery);
    // Only the mode is reset; the typed keyword and dates stay in their boxes for the next query.
    connect(clear, &QPushButton::clicked, this, [this] { applyQuery(0); });
    connect(refresh, &QPushButton::clicked, this, &FinanceLedgerWindow::RefreshLedger);
    connect(remove, &QPushButton::clicked, this, &FinanceLedgerWindow::DeleteTickedEntries);
    connect(add, &QPushButton::clicked, this, &FinanceLedgerWindow::newEntry);
    connect(modify, &QPushButton::clicked, this, &FinanceLedgerWindow::modifyEntry);
    connect(categories, &QPushButton::clicked, this, [this] {
        NamedOptionsWindow window(fundCategoryOptions(), this);
        Desktop::runModal(window);
    });
    connect(monthly, &QPushButton::clicked, this, [this] {
        FinanceMonthlyReportWindow window(this);
        Desktop::runModal(window);
    });
    connect(print, &QPushButton::clicked, this, &FinanceLedgerWindow::PrintLedgerDetail);
    connect(statistics, &QPushButton::clicked, this, [this] {
        FinanceStatisticsWindow window(this);
        Desktop::runModal(window);
    });

    // OpenFinanceDatabase
    ApplicationContext& ctx = appContext();
    // Published before the opening so that the windows started from here share this connection.
    // The pointer refers to a member, so the destructor has to withdraw it.
    ctx.financeConnection = &m_connection;
    if (!lumetra::OpenFinanceDatabase(m_connection)) {
        prompter().information(this, QStringLiteral("财务数据库连接失败！"));
        // Nothing to act on without the file: every button and query control stays locked.
        for (QWidget* w :
             {static_cast<QWidget*>(buttons), static_cast<QWidget*>(query), static_cast<QWidget*>(m_viewBox)})
            w->setEnabled(false);
        return;
    }
    // Must be set before the first refresh, because LedgerApplyFilter passes these columns to the
    // grid fill for the totals row.
    ctx.ledgerTotalColumns = {QStringLiteral("收入"), QStringLiteral("支出")};
    RefreshLedger();
}

FinanceLedgerWindow::~FinanceLedgerWindow() {
    ApplicationContext& ctx = appContext();
    // Cleared only while it still points here; another ledger window may have published its own
    // connection since.
    if (ctx.financeConnection == &m_connection) ctx.financeConnection = nullptr;
}

bool FinanceLedgerWindow::eventFilter(QObject* watched, QEvent* event) {
    // The columns follow the grid's size; the list is not read again.
    if (watched == m_grid && event->type() == QEvent::Resize) FitGridColumns(*m_grid);
    return QWidget::eventFilter(watched, event);
}

bool FinanceLedgerWindow::LedgerBalance() {
    // The qualifier is needed: inside this method the plain name finds the member itself, not the
    // free function that reads the sum.
    const std::optional<Money> balance = lumetra::LedgerBalance(m_connection);
    // After a failed read the label loses its amount, so an outdated balance is not left standing.
    m_balance->setText(balance ? LedgerBalanceText(*balance) : QStringLiteral("当前余额："));
    return balance.has_value();
}

// Works out the view from the combo box and must run before LedgerApplyFilter, which builds the
// statement from m_view. An unknown text leaves m_view as it was.
void FinanceLedgerWindow::LedgerBaseQuery() {
    LedgerView view;
    if (LedgerViewFromText(m_viewBox->currentText(), view)) m_view = view;
}

bool FinanceLedgerWindow::LedgerApplyFilter() {
    m_filter.column = m_searchColumn->currentText();
    // Kept as a member because PrintLedgerDetail prints from this same statement.
    m_statement = LedgerStatement(m_view, m_filter);
    // The rows' IDs first, then the rows (ReadListedIds says why).
    bool read = ReadLedgerEntryIds(m_connection, m_view, m_filter, m_listedIds);
    Recordset rs;
    // "&& read" stands last on purpose: the rows are queried even when the ID read failed, and
    // either failure makes the result false.
    read = m_connection.query(rs, m_statement.sql, m_statement.params, QStringLiteral("财务信息表")) && read;
    rs.moveFirst();
    FillGridFromRecordset(*m_grid, appContext().ledgerTotalColumns, rs, true);
    colourAmounts();
    // Starts at 1 because column 0 holds the tick boxes, which have to stay editable for
    // DeleteTickedEntries.
    for (int c = 1; c < m_grid->colCount(); ++c) m_grid->setColumnReadOnly(c, true);
    return read;
}

void FinanceLedgerWindow::tellReadFailure() {
    prompter().information(this, QStringLiteral("数据读取失败！"));
}

void FinanceLedgerWindow::colourAmounts() {
    // With 7 rows, row 0 is the heading, 1 to 5 are entries and 6 is the totals, so the last data
    // row is 5. With just a heading and totals it is 0, which leaves the range from 1 empty.
    const int lastData = m_grid->rowCount() - 2;  // the row before the totals row
    for (int c = 0; c < m_grid->colCount(); ++c) {
        // Columns are found by heading because their place depends on the view; the single-kind
        // views have just one of the two.
        if (m_grid->text(0, c) == QStringLiteral("收入"))
            m_grid->setColumnTextColor(c, QColor(128, 160, 128), 1, lastData);
        else if (m_grid->text(0, c) == QStringLiteral("支出"))
            m_grid->setColumnTextColor(c, QColor(255, 0, 0), 1, lastData);
    }
}

// The query in force stays applied. Both reads finish before the results are tested, so a failed
// balance does not hold back the list, and two failures give one message.
void FinanceLedgerWindow::RefreshLedger() {
    const bool balanced = LedgerBalance();
    LedgerBaseQuery();
    const bool listed = LedgerApplyFilter();
    if (!balanced || !listed) tellReadFailure();
}

// The balance is not read again, since it covers the whole table whatever the filter.
void FinanceLedgerWindow::applyQuery(int mode) {
    m_filter.mode = mode;
    LedgerBaseQuery();
    if (!LedgerApplyFilter()) tellReadFailure();
}

void FinanceLedgerWindow::keywordQuery() {
    if (m_keyword->text().isEmpty()) {
        prompter().information(this, QStringLiteral("请输入关键词！"));
        return;
    }
    // Copied only after the check, so a refused query leaves the filter as it was for later
    // refreshes and view changes.
    m_filter.keyword = m_keyword->text();
    applyQuery(1);
}

void FinanceLedgerWindow::periodQuery() {
    // readPeriod writes both dates into the filter, or neither, so a refusal keeps the earlier
    // period.
    if (!readPeriod(*m_start, *m_end, m_filter.start, m_filter.end)) {
        prompter().information(this, QStringLiteral("请选择好起始日期、终止日期！"));
        return;
    }
    applyQuery(2);
}

void FinanceLedgerWindow::combinedQuery() {
    if (m_keyword->text().isEmpty()) {
        prompter().information(this, QStringLiteral("请输入关键词！"));
        return;
    }
    if (!readPeriod(*m_start, *m_end, m_filter.start, m_filter.end)) {
        prompter().information(this, QStringLiteral("组合查询要求关键词、起始日期、终止日期等均设置好！"));
        return;
    }
    // The keyword is stored last, after both checks have passed; otherwise an unreadable date
    // would leave a new keyword beside the old period.
    m_filter.keyword = m_keyword->text();
    applyQuery(3);
}

void FinanceLedgerWindow::DeleteTickedEntries() {
    ApplicationContext& ctx = appContext();
    // The list is shared through the context and outlives this call, so ticks from an earlier
    // deletion must be dropped first.
    ctx.tickedFinanceNumbers.clear();
    // Stops at the row before the totals row, which is no entry.
    for (int r = 1; r <= m_grid->rowCount() - 2; ++r)
        if (m_grid->isChecked(r, 0)) ctx.tickedFinanceNumbers << m_grid->text(r, 2);
    if (ctx.tickedFinanceNumbers.isEmpty()) {
        prompter().information(this, QStringLiteral("目前不有账目被选择，请 勾选 要删除的账目！"));
        return;
    }
    if (!prompter().question(this, QStringLiteral("确定要删除当前选择的全部数据么？"))) return;
    // A number the keys did not list names no row (ID 0 is never given).
    QList<LedgerEntryKey> entries;
    // The IDs come from the same load as the grid, so a deletion aims at the rows the user saw,
    // even if a number has since moved to another row.
    for (const QString& number : ctx.tickedFinanceNumbers)
        entries << LedgerEntryKey{number, m_listedIds.value(number, 0)};
    if (!DeleteFinanceEntries(m_connection, entries)) prompter().information(this, QStringLiteral("信息保存失败！"));
    // Runs after a failure too, so the list shows what the table really holds.
    RefreshLedger();
}

void FinanceLedgerWindow::newEntry() {
    // Set before openEditor, which reads the mode to decide whether to look for an added row
    // afterwards.
    appContext().financeEntryMode = 1;
    openEditor();
}

void FinanceLedgerWindow::modifyEntry() {
    if (appContext().selectedFinanceNumber.isEmpty()) {
        prompter().information(this, QStringLiteral("当前没有数据被选择，不能执行此操作！"));
        return;
    }
    appContext().financeEntryMode = 0;
    openEditor();
}

void FinanceLedgerWindow::openEditor() {
    const bool adding = appContext().financeEntryMode == 1;
    // A copy is needed because the refresh below refills the grid, and a change of current row
    // overwrites the number in the context.
    const QString selected = appContext().selectedFinanceNumber;
    // Has to be taken before the editor opens: comparing these numbers with the refreshed grid is
    // what reveals an added entry.
    const QStringList before = GridColumnTexts(*m_grid, 2);
    {
        // The extra block destroys the editor before the ledger is read again.
        FinanceEntryEditorWindow editor(this);
        Desktop::runModal(editor);
    }
    RefreshLedger();
    // An entry added in the editor becomes the current row (the last new number in the list),
    // else the one selected before stays current.
    int row = adding ? GridRowAdded(*m_grid, 2, before) : 0;
    // Row 0 is the heading, so 0 can mean "not found". This also covers an editor closed without
    // saving and a new entry that the filter hides.
    if (row == 0) row = GridRowOf(*m_grid, 2, selected);
    // When neither row is listed, the cursor stays where the refill left it.
    if (row > 0) m_grid->setCursorCell(row, 2);
}

void FinanceLedgerWindow::PrintLedgerDetail() {
    Report report;
    if (report.load(QStringLiteral("cwmx.grf"))) {
        // The single-kind views carry one amount and no balance: their missing columns go.
        const QStringList fields = LedgerColumns(m_view);
        // A reference to the report's own list, so removing a column here changes what is printed.
        // In the income view, columns bound to 支出 and 余额 go, while a row-number column is kept
        // although it matches no ledger field.
        QList<ReportColumn>& columns = report.columns();
        // Runs backwards so that a removal does not shift the columns still to be checked. The
        // signed index lets an empty list start at -1 and skip the loop.
        for (qsizetype i = columns.size() - 1; i >= 0; --i)
            if (!columns.at(i).rowNumber && !fields.contains(columns.at(i).field)) columns.removeAt(i);
        // Prints the statement of the last loaded list; a keyword or date typed since then has no
        // effect until its query is run.
        report.setQuery(m_connection, m_statement.sql, m_statement.params);
    }
    ReportOutput::preview(report, this);
}

}  // namespace lumetra
