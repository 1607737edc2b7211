/*
 * Shows member counts in a grid and a chart, and recounts them when the operator changes the
 * grouping, chart mode, organisation or keyword search. Each of these paths ends in
 * ComputeAttributeStatistics, which reads the current choices from the controls, runs one grouped
 * query and fills both views from the same result. The chosen organisation is kept in the
 * application context instead of the window. The shared connection and recordset serve the query,
 * so it must not start while the recordset is in use for the tree.
 */
#include "statistics/MemberStatisticsChartWindow.h"

#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "core/ApplicationContext.h"
#include "platform/Clock.h"
#include "platform/Connection.h"
#include "platform/ui/ChartPanel.h"
#include "platform/ui/ControlBuilder.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/Prompter.h"
#include "reference/OrganisationPathDropDown.h"
#include "reference/OrganisationTree.h"
#include "services/GridFill.h"
#include "statistics/MemberStatistics.h"

namespace lumetra {

namespace {
const QString kAllOrganisations = QStringLiteral("所有机构");
}  // namespace

// Builds the controls from the outside in, then connects them, then fills the tree. Filling the
// tree runs the first statistics, so it has to come last, when the grid, chart and combo boxes
// exist.
MemberStatisticsChartWindow::MemberStatisticsChartWindow(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("MemberStatisticsChartWindow"));
    setWindowTitle(QStringLiteral("会员信息统计图"));
    resize(1100, 640);
    const ControlBuilder make(this);

    auto* controls = make.group(QStringLiteral("分组框_控制区"));
    auto* strip = new QHBoxLayout(controls);
    const ControlBuilder inStrip(controls, strip);
    strip->addWidget(new QLabel(QStringLiteral("统计角度"), controls));
    m_grouping = inStrip.combo(QStringLiteral("组合框_统计角度"), statisticsGroupings());
    strip->addWidget(new QLabel(QStringLiteral("统计输出"), controls));
    m_output = inStrip.combo(QStringLiteral("组合框_统计输出"), {QStringLiteral("计数"), QStringLiteral("求和")});
    auto* extra = inStrip.group(QStringLiteral("分组框_附加条件"), QStringLiteral("统计附加条件"));
    auto* extraRow = new QHBoxLayout(extra);
    const ControlBuilder inExtra(extra, extraRow);
    extraRow->addWidget(new QLabel(QStringLiteral("条件字段"), extra));
    m_conditionField = inExtra.combo(QStringLiteral("组合框_条件字段"), statisticsConditionFields());
    extraRow->addWidget(new QLabel(QStringLiteral("条件关键词"), extra));
    m_keyword = inExtra.box(QStringLiteral("编辑框_条件关键词"));
    QPushButton* search = inExtra.button(QStringLiteral("按钮_关键词查询"), QStringLiteral("查询"));
    QPushButton* clear = inExtra.button(QStringLiteral("按钮_清除附加条件"), QStringLiteral("清除附加条件"));
    strip->addStretch(1);

    auto* info = make.group(QStringLiteral("分组框_信息区"));
    auto* infoRow = new QHBoxLayout(info);
    const ControlBuilder inInfo(info, infoRow);
    auto* listArea = inInfo.group(QStringLiteral("分组框_机构列表区"), QStringLiteral("机构列表"));
    // Qt parents own the widgets; the members are plain pointers used to reach them and must not
    // be deleted here.
    m_tree = new QTreeWidget(listArea);
    m_tree->setObjectName(QStringLiteral("树型框1"));
    m_tree->setHeaderHidden(true);
    (new QVBoxLayout(listArea))->addWidget(m_tree);
    listArea->setFixedWidth(200);
    auto* resultArea = inInfo.group(QStringLiteral("分组框_结果列表区"));
    m_grid = new DataGrid(resultArea);
    m_grid->setObjectName(QStringLiteral("高级表格1"));
    m_grid->setReadOnly(true);
    refitColumnsOnResize(*m_grid);
    (new QVBoxLayout(resultArea))->addWidget(m_grid);
    resultArea->setFixedWidth(260);
    auto* chartArea = inInfo.group(QStringLiteral("分组框_统计图表区"));
    // The tree and result areas have fixed widths, so the chart takes up the width gained when the
    // window grows.
    infoRow->setStretchFactor(chartArea, 1);
    auto* chartLayout = new QVBoxLayout(chartArea);
    auto* modeFrame = new QFrame(chartArea);
    modeFrame->setObjectName(QStringLiteral("外形框1"));
    auto* modeRow = new QHBoxLayout(modeFrame);
    modeRow->addWidget(new QLabel(QStringLiteral("统计图模式"), modeFrame));
    m_chartMode = ControlBuilder(modeFrame, modeRow)
                      .combo(QStringLiteral("组合框_统计图模式"),
                             {QStringLiteral("饼形图"), QStringLiteral("柱状图"), QStringLiteral("曲线图")});
    modeRow->addStretch(1);
    chartLayout->addWidget(modeFrame);
    auto* chartFrame = new QFrame(chartArea);
    chartFrame->setObjectName(QStringLiteral("外形框2"));
    m_charts = new ChartPanel(chartFrame);
    (new QVBoxLayout(chartFrame))->addWidget(m_charts);
    chartLayout->addWidget(chartFrame, 1);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(controls);
    layout->addWidget(info, 1);

    // Connected only after the combo boxes have their entries, so filling them does not start a
    // query.
    connect(m_grouping, &QComboBox::currentIndexChanged, this, [this] { ComputeAttributeStatistics(); });
    connect(m_chartMode, &QComboBox::currentIndexChanged, this, [this] { ComputeAttributeStatistics(); });
    connect(search, &QPushButton::clicked, this, &MemberStatisticsChartWindow::searchByKeyword);
    connect(clear, &QPushButton::clicked, this, [this] {
        // Only the flag is cleared. The keyword stays in its box and can be applied again with the
        // search button.
        m_keywordOn = false;
        ComputeAttributeStatistics();
    });
    connect(m_tree, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* item) { ChooseStatisticsOrganisation(item); });
    FillStatisticsOrgTree();
}

// Fills the tree and selects its first top-level item, which also resets the application's
// organisation filter to that item.
void MemberStatisticsChartWindow::FillStatisticsOrgTree() {
    ApplicationContext& ctx = appContext();
    {
        // Without the blocker, selecting an item during the fill would start the statistics, which
        // reuse the very recordset the tree may be reading from. The block ends before the
        // explicit call below, so the statistics are started once, on the finished tree.
        const QSignalBlocker quiet(m_tree);
        // Stands in when the application has no shared recordset, because the fill takes a
        // reference.
        Recordset local;
        FillOrgTree(*m_tree, ctx.sharedRecordset ? *ctx.sharedRecordset : local, kAllOrganisations);
        m_tree->setCurrentItem(m_tree->topLevelItem(0));
    }
    // An empty tree has no current item; the null passed on then selects all organisations.
    ChooseStatisticsOrganisation(m_tree->currentItem());
}

// Writes the choice to the application context, where it remains after this window is closed.
void MemberStatisticsChartWindow::ChooseStatisticsOrganisation(QTreeWidgetItem* item) {
    appContext().organisationFilter = item ? OrganisationPathOf(item) : kAllOrganisations;
    ComputeAttributeStatistics();
}

// Switches the keyword condition on until it is cleared; later changes of grouping, chart mode or
// organisation keep it. An empty keyword is turned away with a message and leaves the present
// state unchanged.
void MemberStatisticsChartWindow::searchByKeyword() {
    if (m_keyword->text().isEmpty()) {
        prompter().information(this, QStringLiteral("请输入条件关键词"));
        return;
    }
    m_keywordOn = true;
    ComputeAttributeStatistics();
}

// Runs the whole path from the controls to the chart. Without a shared connection or recordset it
// returns early, and the grid, chart and axis limit stay as they were.
void MemberStatisticsChartWindow::ComputeAttributeStatistics() {
    ApplicationContext& ctx = appContext();
    if (!ctx.sharedConnection || !ctx.sharedRecordset) return;
    Connection& c = *ctx.sharedConnection;
    Recordset& rs = *ctx.sharedRecordset;
    AttributeStatisticsRequest request;
    request.grouping = m_grouping->currentText();
    // An empty filter means no restriction, and the query builder recognises that case only by
    // this text.
    request.organisationFilter = ctx.organisationFilter.isEmpty() ? kAllOrganisations : ctx.organisationFilter;
    request.keywordOn = m_keywordOn;
    // Field and keyword are read anew on each run, so while the condition is on, an edit made
    // without pressing search takes effect at the next recount.
    request.conditionField = m_conditionField->currentText();
    request.keyword = m_keyword->text();
    request.today = Clock::today();
    const BoundQuery q = buildAttributeStatisticsQuery(request, c.dialect());
    // A failed query is not reported: the grid and the chart show what it yields.
    if (q.isEmpty() || !c.query(rs, q.sql, q.params)) rs.reset({}, {}, {});
    FillGridFromRecordset(*m_grid, {QStringLiteral("人数")}, rs, false);

    QList<QPair<QString, double>> items;
    qint64 largest = 0;
    // The grid fill has already used this recordset, so the loop goes back to the first row
    // explicitly.
    for (rs.moveFirst(); !rs.eof(); rs.moveNext()) {
        // Column 0 is the group and column 1 the count, as the SELECT orders them.
        const qint64 count = rs.value(1).toLongLong();
        items << qMakePair(chartGroupLabel(Recordset::valueText(rs.value(0))), double(count));
        largest = qMax(largest, count);
    }
    // The labels and counts are in items by now, so the shared recordset can be released before
    // the chart is drawn.
    rs.close();
    // With no rows, largest is still 0 and the axis gets its minimum of 5.
    m_axisMaximum = memberAxisMaximum(largest);

    const QString grouping = m_grouping->currentText();
    ChartSettings settings;
    settings.unitText = QStringLiteral("人");
    settings.seriesName = grouping;
    settings.axisMaximum = m_axisMaximum;
    settings.divisions = 10;
    settings.wholeSteps = true;
    // The texts compared below must equal the entries given to the chart mode box in the
    // constructor; with any other text no branch runs and the chart is not redrawn.
    const QString mode = m_chartMode->currentText();
    if (mode == QStringLiteral("柱状图")) {
        settings.title = grouping + QStringLiteral("柱状图");
        m_charts->showChart(ChartKind::Bar, settings, items);
    } else if (mode == QStringLiteral("饼形图")) {
        // The title says 饼状图 while the mode entry is 饼形图; only the mode entry takes part in the
        // comparison.
        settings.title = grouping + QStringLiteral("饼状图");
        // Extends the labels of the local list only, so a group label 男 becomes 男:合计为： in the pie
        // while the grid keeps its own text.
        for (auto& item : items) item.first += QStringLiteral(":合计为：");
        m_charts->showChart(ChartKind::Pie, settings, items);
    } else if (mode == QStringLiteral("曲线图")) {
        settings.title = grouping + QStringLiteral("曲线图");
        settings.axisCaption = QStringLiteral("月份");
        m_charts->showChart(ChartKind::Line, settings, items);
    }
}

}  // namespace lumetra
