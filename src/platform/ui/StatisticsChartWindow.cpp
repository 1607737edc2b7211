/*
 * Builds the common frame of the statistics windows and turns its buttons into queries. A button
 * checks its input, stores the keyword or period it needs, and setMode then records the mode and
 * calls rerun(), which the derived window implements from those stored values. The derived window
 * hands its sums to drawMoneyChart for the chosen chart. It must call addKeywordControls while it
 * is being built, since the keyword and combined queries read a box that is null until then.
 */
#include "platform/ui/StatisticsChartWindow.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/Recordset.h"
#include "platform/ui/ChartArea.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/Prompter.h"

namespace lumetra {

StatisticsChartWindow::StatisticsChartWindow(QWidget* parent, const Frame& frame)
    : QDialog(parent), m_emptyKeyword(frame.emptyKeyword) {
    setObjectName(frame.objectName);
    setWindowTitle(frame.title);
    resize(frame.size);

    auto* layout = new QVBoxLayout(this);
    const ControlBuilder make(this);
    m_queryStrip = make.group(QStringLiteral("分组框1"));
    m_queryRow = new QHBoxLayout(m_queryStrip);
    layout->addWidget(m_queryStrip);

    m_period = new PeriodStrip(this, frame.period);
    layout->addWidget(m_period);

    auto* areas = new QHBoxLayout;
    layout->addLayout(areas, 1);
    m_listArea = make.group(QStringLiteral("分组框2"), QStringLiteral("统计列表"));
    m_listLayout = new QVBoxLayout(m_listArea);
    m_grid = new DataGrid(m_listArea);
    m_grid->setObjectName(QStringLiteral("高级表格1"));
    m_grid->setReadOnly(true);
    m_listLayout->addWidget(m_grid, 1);
    m_listArea->setFixedWidth(frame.listWidth);
    areas->addWidget(m_listArea);

    m_chartArea = new ChartArea(this, frame.unitText);
    m_charts = m_chartArea->charts();
    m_charts->setFigureText([](double value) { return Money::fromAmount(value).text(); });
    areas->addWidget(m_chartArea, 1);

    // Another chart kind runs the statistics again under the same mode, kept keyword and period.
    connect(m_chartArea, &ChartArea::kindClicked, this, [this] { rerun(); });
    connect(m_period->periodButton(), &QPushButton::clicked, this, &StatisticsChartWindow::periodQuery);
    connect(m_period->combinedButton(), &QPushButton::clicked, this, &StatisticsChartWindow::combinedQuery);
    // Only the mode goes back to All. The kept keyword and period stay stored, so rerun() has to
    // look at mode() before using them.
    connect(m_period->clearButton(), &QPushButton::clicked, this, [this] { setMode(QueryMode::All); });
}

ControlBuilder StatisticsChartWindow::queryControls() const {
    // Controls join the row in the order of the calls, so this comes before addKeywordControls,
    // which closes the row with a stretch.
    return ControlBuilder(m_queryStrip, m_queryRow);
}

ControlBuilder StatisticsChartWindow::listControls() const {
    return ControlBuilder(m_listArea, m_listLayout);
}

void StatisticsChartWindow::addKeywordControls(const QStringList& fields, const QString& field) {
    const ControlBuilder inQuery(m_queryStrip, m_queryRow);
    inQuery.label(QStringLiteral("标签_查询字段"), QStringLiteral("查询字段"));
    m_keywordField = inQuery.combo(QStringLiteral("组合框_查询字段"), fields, field);
    inQuery.label(QStringLiteral("标签_关键词"), QStringLiteral("关键词"));
    m_keywordBox = inQuery.box(QStringLiteral("编辑框_关键词"));
    QPushButton* keyword = inQuery.button(QStringLiteral("按钮_关键词查询"), QStringLiteral("关键词查询"));
    QPushButton* run = inQuery.button(QStringLiteral("按钮_执行统计"), QStringLiteral("执行统计"));
    m_queryRow->addStretch(1);
    connect(keyword, &QPushButton::clicked, this, &StatisticsChartWindow::keywordQuery);
    // Neither the mode nor the kept keyword changes here: text typed since the last keyword query
    // is not taken over by this button.
    connect(run, &QPushButton::clicked, this, [this] { rerun(); });
}

void StatisticsChartWindow::setMode(QueryMode mode) {
    m_mode = mode;
    rerun();
}

void StatisticsChartWindow::keywordQuery() {
    if (m_keywordBox->text().isEmpty()) {
        prompter().information(this, m_emptyKeyword);
        return;
    }
    // A copy, so that later typing in the box does not alter what a rerun by chart kind finds in
    // keptKeyword().
    m_keptKeyword = m_keywordBox->text();
    setMode(QueryMode::Keyword);
}

void StatisticsChartWindow::periodQuery() {
    // When the period is not accepted, the mode stays as it was and nothing runs.
    if (!m_period->readPeriod(m_periodStart, m_periodEnd)) return;
    setMode(QueryMode::Period);
}

void StatisticsChartWindow::combinedQuery() {
    if (m_keywordBox->text().isEmpty()) {
        prompter().information(this, QStringLiteral("选择查询字段后请输入对应的关键词！"));
        return;
    }
    // The period is read before the keyword is kept, so a refused period leaves the earlier
    // keyword in place.
    if (!m_period->readPeriod(m_periodStart, m_periodEnd)) return;
    m_keptKeyword = m_keywordBox->text();
    setMode(QueryMode::KeywordAndPeriod);
}

QList<Money> StatisticsChartWindow::amountsOf(const Recordset& rows, int column) {
    QList<Money> amounts;
    for (int row = 0; row < rows.recordCount(); ++row) amounts << Money::fromValue(rows.valueAt(row, column));
    return amounts;
}

Money StatisticsChartWindow::largestOf(const QList<Money>& amounts) {
    // The search starts from a default Money, which is also the result for an empty list; amounts
    // below it are never returned.
    Money largest;
    for (const Money amount : amounts) largest = qMax(largest, amount);
    return largest;
}

void StatisticsChartWindow::drawMoneyChart(const QStringList& groups, const QList<Money>& amounts,
                                           const MoneyChart& chart) {
    const std::optional<ChartKind> chosen = m_chartArea->chosenKind();
    if (!chosen) return;
    const ChartKind kind = *chosen;
    ChartSettings settings;
    settings.title = chartKindTitle(kind);
    settings.unitText = chart.unit;
    settings.axisMaximum = chart.axisMaximum;
    settings.divisions = 10;
    settings.seriesName = chart.seriesName;
    if (kind == ChartKind::Line) settings.axisCaption = chart.lineCaption;
    QList<QPair<QString, double>> items;
    // Groups and amounts are paired by position, and whatever the longer list has beyond the
    // shorter one is left out.
    for (qsizetype i = 0; i < groups.size() && i < amounts.size(); ++i) {
        const QString group = chartGroupLabel(groups.at(i));
        const QString label = kind == ChartKind::Pie ? group + chart.pieSuffix : group;
        // A `plotted` that divides by 10000 draws an amount of 25000 as 2.5, to go with the unit
        // 万元.
        items.append({label, chart.plotted ? chart.plotted(amounts.at(i)) : amounts.at(i).amount()});
    }
    m_charts->showChart(kind, settings, items);
}

}  // namespace lumetra
