/*
 * Shows one summary in a grid with search, export and print. The search buttons check the boxes
 * and store keyword, period and mode in m_input; RunSummaryQuery then adds the current choices of
 * the combo boxes, has the spec build the statement and fills the grid. Opening the window,
 * choosing an identity and, for some specs, resizing run it again with the stored search, not with
 * text typed since. The statement last built is kept in m_query, and in m_positional for
 * positional summaries, so that printing repeats it.
 */
#include "records/SummaryWindow.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/Connection.h"
#include "platform/Recordset.h"
#include "platform/ui/ControlBuilder.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/DateField.h"
#include "platform/ui/Desktop.h"
#include "platform/ui/Prompter.h"
#include "services/ExcelExport.h"
#include "services/ExportProgressWindow.h"
#include "services/GridFill.h"
#include "services/ListReport.h"
#include "services/TextFormat.h"

namespace lumetra {

// RunSummaryQuery compares the choice with the first item and turns it into an empty name. The
// other items are bound as 身份名称, so their spelling must match the names in 会员身份选项表.
const QStringList& summaryIdentityItems() {
    static const QStringList items{QStringLiteral("全部显示"), QStringLiteral("在职会员"), QStringLiteral("在职非会员"),
                                   QStringLiteral("离退休会员"), QStringLiteral("离退休非会员")};
    return items;
}

SummaryWindow::SummaryWindow(const SummaryKindSpec& spec, Connection& connection, QWidget* parent)
    : QDialog(parent), m_spec(spec), m_connection(connection) {
    setObjectName(spec.windowName);
    setWindowTitle(spec.title);
    resize(1000, 600);

    auto* query = new QGroupBox(this);
    query->setObjectName(QStringLiteral("分组框1"));
    const ControlBuilder make(query);
    m_identity = make.combo(QStringLiteral("组合框_显示条件"), summaryIdentityItems());
    m_dateColumn = make.combo(QStringLiteral("组合框_日期类别"), spec.dateColumns, spec.dateColumn);
    m_keywordColumn = make.combo(QStringLiteral("组合框_查询字段"), spec.keywordColumns);
    m_keyword = make.box(QStringLiteral("编辑框_关键词"));
    auto* start = new DateField(QStringLiteral("起始日期"), QStringLiteral("起始日期"), query);
    auto* end = new DateField(QStringLiteral("终止日期"), QStringLiteral("终止日期"), query);
    m_start = start->edit();
    m_end = end->edit();
    for (DateField* f : {start, end}) f->setMinimumWidth(150);
    const auto button = [&make](const char* name, const char* caption) {
        return make.button(QString::fromUtf8(name), QString::fromUtf8(caption));
    };
    QPushButton* byPeriod = button("按钮_时段查询", "时段查询");
    QPushButton* byBoth = button("按钮_时段和关键词组合查询", "时段和关键词组合查询");
    QPushButton* clear = button("按钮_清除查询", "清除查询模式");
    QPushButton* byKeyword = button("按钮_关键词查询", "关键词查询");
    QPushButton* exportButton = button("按钮_导出到EXCEL", "导出到EXCEL");
    QPushButton* print = button("按钮_打印当前表单", "打印当前表单");

    auto* q = new QGridLayout(query);
    q->addWidget(new QLabel(QStringLiteral("显示身份类别"), query), 0, 0);
    q->addWidget(m_identity, 0, 1);
    q->addWidget(new QLabel(QStringLiteral("日期类别"), query), 0, 2);
    q->addWidget(m_dateColumn, 0, 3);
    q->addWidget(new QLabel(QStringLiteral("起始日期："), query), 0, 4);
    q->addWidget(start, 0, 5);
    q->addWidget(new QLabel(QStringLiteral("--终止日期："), query), 0, 6);
    q->addWidget(end, 0, 7);
    q->addWidget(byPeriod, 0, 8);
    q->addWidget(byBoth, 0, 9);
    q->addWidget(clear, 0, 10);
    q->addWidget(new QLabel(QStringLiteral("查询字段"), query), 1, 0);
    q->addWidget(m_keywordColumn, 1, 1);
    q->addWidget(new QLabel(QStringLiteral("关键词"), query), 1, 2);
    q->addWidget(m_keyword, 1, 3, 1, 5);
    q->addWidget(byKeyword, 1, 8);
    q->addWidget(exportButton, 1, 9);
    q->addWidget(print, 1, 10);

    auto* results = new QGroupBox(this);
    results->setObjectName(QStringLiteral("分组框2"));
    m_grid = new DataGrid(results);
    m_grid->setObjectName(QStringLiteral("高级表格1"));
    m_grid->setReadOnly(true);
    refitColumnsOnResize(*m_grid);
    m_count = new QLabel(results);
    m_count->setObjectName(QStringLiteral("透明标签1"));
    auto* r = new QVBoxLayout(results);
    r->addWidget(m_grid, 1);
    r->addWidget(m_count);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(query);
    layout->addWidget(results, 1);

    connect(byKeyword, &QPushButton::clicked, this, &SummaryWindow::SearchByKeyword);
    connect(byPeriod, &QPushButton::clicked, this, &SummaryWindow::SearchByPeriod);
    connect(byBoth, &QPushButton::clicked, this, &SummaryWindow::SearchByPeriodAndKeyword);
    connect(clear, &QPushButton::clicked, this, &SummaryWindow::ClearSearch);
    connect(exportButton, &QPushButton::clicked, this, &SummaryWindow::ExportSummary);
    connect(print, &QPushButton::clicked, this, &SummaryWindow::PrintSummary);
    // The activated signal comes only from the user's choice, not from filling the box in code.
    // The date and keyword column boxes are not connected here: a change there takes effect at the
    // next run.
    connect(m_identity, &QComboBox::activated, this, &SummaryWindow::RunSummaryQuery);

    // A resize runs the query again once the resizing pauses.
    m_resizeRun.setSingleShot(true);
    // Each resize starts the wait afresh: events at 0, 100 and 200 ms lead to one query at about
    // 500 ms.
    m_resizeRun.setInterval(300);
    connect(&m_resizeRun, &QTimer::timeout, this, &SummaryWindow::RunSummaryQuery);

    // This comes last because the query reads the combo boxes and writes the grid and the count
    // label, which must exist by then. The mode is still 0, so neither keyword nor period applies.
    RunSummaryQuery();
}

bool SummaryWindow::takeKeyword() {
    if (m_keyword->text().isEmpty()) {
        prompter().information(this, QStringLiteral("请输入关键词"));
        return false;
    }
    // Escaped here, before SummaryConditions puts its own % on both sides, so what is stored is a
    // pattern and no longer the typed text.
    m_input.keywordPattern = EscapeLikeKeyword(m_keyword->text());
    return true;
}

bool SummaryWindow::takePeriod() {
    if (m_start->text().trimmed().isEmpty() || m_end->text().trimmed().isEmpty()) {
        prompter().information(this, QStringLiteral("请选择起始日期和终止日期！"));
        return false;
    }
    const TypedDate start = readTypedDate(m_start->text());
    const TypedDate end = readTypedDate(m_end->text());
    // The start is checked first and the first bad date ends the check, so two bad dates give one
    // message, about 起始日期.
    for (const auto& [value, label] : {std::pair{start, QStringLiteral("起始日期")}, {end, QStringLiteral("终止日期")}})
        if (!value.isValid()) {
            prompter().information(this, invalidDateMessage(label));
            return false;
        }
    // Stored only once both dates are valid; a refused entry leaves the earlier period whole.
    m_input.periodStart = start.date;
    m_input.periodEnd = end.date;
    return true;
}

void SummaryWindow::SearchByKeyword() {
    if (!takeKeyword()) return;
    // The mode changes only after the keyword was accepted. After a refusal the previous search
    // stays in force for the next identity change or resize.
    m_input.mode = 1;
    RunSummaryQuery();
}

void SummaryWindow::SearchByPeriod() {
    if (!takePeriod()) return;
    m_input.mode = 2;
    RunSummaryQuery();
}

void SummaryWindow::SearchByPeriodAndKeyword() {
    // Both are checked before either is taken.
    const SummaryQueryInput before = m_input;
    // takeKeyword has already stored its pattern when takePeriod refuses. Say keyword A is in use,
    // B is typed and a date is bad: without the restore, the next identity change would search for
    // B although this search was refused.
    if (!takeKeyword() || !takePeriod()) {
        m_input = before;
        return;
    }
    m_input.mode = 3;
    RunSummaryQuery();
}

void SummaryWindow::ClearSearch() {
    // The stored keyword and period stay but are ignored in mode 0, and the input boxes keep their
    // text.
    m_input.mode = 0;
    RunSummaryQuery();
}

void SummaryWindow::RunSummaryQuery() {
    const QString identity = m_identity->currentText();
    m_input.identityName = identity == summaryIdentityItems().first() ? QString() : identity;
    m_input.keywordColumn = m_keywordColumn->currentText();
    m_input.dateColumn = m_dateColumn->currentText();
    Recordset rows;
    QStringList totals = m_spec.totals;
    // A spec must set buildPositional or build; when both are set, buildPositional wins.
    // Positional totals come with the statement because its column titles are known only once it
    // is built.
    if (m_spec.buildPositional) {
        m_positional = m_spec.buildPositional(m_connection, m_input);
        // Kept in both branches, since a spec's own print function receives m_query.
        m_query = m_positional.query;
        totals = m_positional.totals;
        if (!QueryPositionalSummary(m_connection, m_positional, rows)) rows.close();
    } else {
        m_query = m_spec.build(m_connection, m_input);
        // A failed query leaves a closed recordset, and the count and grid below are filled from
        // that, so the rows of the previous search do not stay on show under the new choices.
        if (!RunSummaryStatement(m_connection, m_query, m_spec.dayTextFields, rows)) rows.close();
    }
    m_count->setText(QStringLiteral("当前显示记录数：") + QString::number(rows.recordCount()));
    rows.moveFirst();
    FillGridFromRecordset(*m_grid, totals, rows, false, m_spec.totalsPrecision);
}

void SummaryWindow::ExportSummary() {
    ExportProgressWindow progress(this);
    progress.show();
    // Exports what the grid holds now without running the query again. The two bars belong to the
    // progress window, which therefore has to live until the export returns.
    ExportGridToExcel(*m_grid, progress.columnBar(), progress.rowBar(), this);
    progress.close();
}

QString SummaryPrintTitle(const SummaryKindSpec& spec) {
    QString title = spec.title;
    // The ending is two characters long, so a title such as 奖励管理 would print as 奖励; a title
    // without it is left whole.
    if (title.endsWith(QStringLiteral("管理"))) title.chop(2);
    return title;
}

void SummaryWindow::PrintSummary() {
    // The spec's own print function comes first, then the positional form, then the plain list.
    // Each works from the statement last run, so boxes edited since then do not affect the print.
    if (m_spec.print) {
        m_spec.print(this, m_connection, m_query);
        return;
    }
    const ApplicationContext& ctx = appContext();
    const QString title = SummaryPrintTitle(m_spec);
    const QString unit = ListReportUnitName(ctx.receiptIssuer, ctx.unitName);
    if (m_spec.buildPositional) {
        // The print shows the columns under the names the grid shows.
        Recordset rows;
        // The statement runs again, so the print can hold newer data than the grid. The stored
        // m_positional supplies both the SQL and the matching field names.
        if (!QueryPositionalSummary(m_connection, m_positional, rows)) rows.close();
        PrintQueryListReport(title, unit, rows, this);
        return;
    }
    PrintQueryListReport(title, unit, m_connection, m_query.sql, m_query.params, this);
}

void SummaryWindow::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    // A resize while the window is hidden starts no timer; the constructor has already run the
    // first query by itself.
    if (m_spec.rerunOnResize && isVisible()) m_resizeRun.start();
}

void OpenSummaryWindow(const SummaryKindSpec& spec, QWidget* parent) {
    // The shared connection must be set before this call, as it is dereferenced here. The window
    // lives on the stack and ends with this function, after the modal run returns.
    SummaryWindow window(spec, *appContext().sharedConnection, parent);
    Desktop::runModal(window);
}

}  // namespace lumetra
