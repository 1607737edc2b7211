/*
 * Shows dues totals as a grid and a chart, grouped by the chosen angle and year. RunDuesChart is
 * the centre: it gathers the controls into a request, runs the statistics query and passes one
 * recordset to both FillChartGrid and DrawDuesChart. The constructor builds the controls, fills
 * the years and runs it once; choosing another year or angle runs it again. The code relies on the
 * column order group, count, sum, and the axis maximum and series name are kept in members for the
 * drawing step.
 */
#include "dues/DuesChartWindow.h"

#include <QComboBox>
#include <QPushButton>

#include "core/ApplicationContext.h"
#include "dues/DuesStatisticsStore.h"
#include "platform/Clock.h"
#include "platform/Money.h"
#include "platform/Recordset.h"
#include "platform/ui/ChartArea.h"
#include "platform/ui/ControlBuilder.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/Prompter.h"
#include "services/ExcelExport.h"
#include "services/ExportProgressWindow.h"
#include "services/TextFormat.h"

namespace lumetra {

namespace {

// The shared connection is dereferenced unchecked, so it must exist before the window is
// constructed.
Connection& connection() {
    return *appContext().sharedConnection;
}

const QString kSum = QStringLiteral("缴费合计");
const QString kCount = QStringLiteral("总笔数");

// A cell as the chart's grid shows it: reals (sums of money) to the cent, dates only when their
// text begins with "2".
QVariant chartCell(const QVariant& value, FieldKind kind) {
    // An empty text keeps a null apart from a real zero in the grid.
    if (value.isNull()) return QString();
    switch (kind) {
        case FieldKind::Integer:
            return value.toLongLong();
        case FieldKind::Real:
        case FieldKind::Currency:
            return Money::fromValue(value).amount();
        case FieldKind::DateTime: {
            const QString text = Recordset::valueText(value);
            return text.startsWith(QLatin1Char('2')) ? text : QString();
        }
        default:
            return Recordset::valueText(value);
    }
}

// The window's query mode as the statistics statement takes it.
DuesQueryMode duesMode(StatisticsChartWindow::QueryMode mode) {
    switch (mode) {
        case StatisticsChartWindow::QueryMode::All:
            // Leaves the switch for the final return, which also covers a value outside the
            // enumeration.
            break;
        case StatisticsChartWindow::QueryMode::Keyword:
            return DuesQueryMode::Keyword;
        case StatisticsChartWindow::QueryMode::Period:
            return DuesQueryMode::Period;
        case StatisticsChartWindow::QueryMode::KeywordAndPeriod:
            return DuesQueryMode::KeywordAndPeriod;
    }
    return DuesQueryMode::All;
}

}  // namespace

DuesChartWindow::DuesChartWindow(QWidget* parent)
    : StatisticsChartWindow(parent, {QStringLiteral("DuesChartWindow"),
                                     QStringLiteral("党费统计图"),
                                     {1000, 640},
                                     {QString(), QStringLiteral("组合框_日期类型"), duesStatisticsDateTypes(),
                                      QStringLiteral("按钮_执行日期段查询"), QStringLiteral("执行查询"),
                                      QStringLiteral("清除查询统计模式")},
                                     320,
                                     QStringLiteral("当前统计图货币单位：元（人民币）"),
                                     QStringLiteral("请输入要查询的关键词")}) {
    const ControlBuilder inQuery = queryControls();
    inQuery.label(QStringLiteral("标签_缴费年度"), QStringLiteral("缴费年度"));
    m_year = inQuery.combo(QStringLiteral("组合框_缴费年度"));
    inQuery.label(QStringLiteral("标签_统计角度"), QStringLiteral("统计角度"));
    m_angle = inQuery.combo(QStringLiteral("组合框_统计角度"), duesStatisticsAngles(), QStringLiteral("季度"));
    addKeywordControls(duesStatisticsFields(DuesStatisticsTab::Summary), QStringLiteral("收款人"));

    QPushButton* toExcel = listControls().button(QStringLiteral("按钮_导出到EXCEL"), QStringLiteral("导出到EXCEL"));

    // The activated signal comes from a user's choice, not from setCurrentIndex, so filling the
    // year list does not start a query.
    for (QComboBox* box : {m_year, m_angle}) connect(box, &QComboBox::activated, this, &DuesChartWindow::RunDuesChart);
    connect(toExcel, &QPushButton::clicked, this, &DuesChartWindow::exportGrid);

    // The years come first because the query reads the selected year.
    FillChartYears();
    RunDuesChart();
}

void DuesChartWindow::FillChartYears() {
    m_year->clear();
    m_year->addItems(DuesStatisticsStore(connection()).ReadDuesYears());
    const QString current = QString::number(Clock::today().year()) + QStringLiteral("年");
    // A year without recorded dues is missing from the stored list; adding it guarantees that the
    // selection below finds an entry. In 2024 the text looked for is "2024年".
    if (m_year->findText(current) < 0) m_year->addItem(current);
    m_year->setCurrentIndex(m_year->findText(current));
}

void DuesChartWindow::RunDuesChart() {
    DuesStatisticsRequest r;
    r.tab = DuesStatisticsTab::Summary;
    r.mode = duesMode(mode());
    r.keyword1 = keptKeyword();
    r.periodStart = periodStart();
    r.periodEnd = periodEnd();
    r.operatorName = appContext().currentUserName;
    r.angle = m_angle->currentText();
    r.year = m_year->currentText();
    r.field1 = keywordField()->currentText();
    r.keywordCount = 1;
    r.dateType = period()->dateType()->currentText();
    Recordset rows;
    // A failed statement shows no groups, under the titles it would have, and is told.
    const bool read = DuesStatisticsStore(connection()).run(buildDuesStatisticsQuery(r, connection().dialect()), rows);
    // The empty recordset keeps the three columns in their usual order, so the code below needs no
    // separate path for a failure.
    if (!read) rows.reset({r.angle, kCount, kSum}, {FieldKind::Text, FieldKind::Integer, FieldKind::Real}, {});

    // Taken from the sums in column 2 and set before DrawDuesChart, which passes it on to the
    // chart.
    m_axisMaximum = duesAxisMaximum(largestOf(amountsOf(rows, 2)).cents());
    m_seriesName = rows.fieldName(0);

    FillChartGrid(grid(), rows);
    // These widths must follow FillChartGrid, which sets both columns to 50; the sum column ends
    // at 60.
    grid().setColumnWidth(1, 50);
    grid().setColumnWidth(2, 60);
    DrawDuesChart(rows);
    // Told last, when the grid and chart already show the empty result instead of the previous
    // figures.
    if (!read) prompter().information(this, QStringLiteral("数据读取失败！"));
}

void DuesChartWindow::FillChartGrid(DataGrid& grid, const Recordset& rows) {
    QList<QList<QVariant>> cells;
    Money sum;           // 缴费合计
    qint64 records = 0;  // 总笔数
    for (int row = 0; row < rows.recordCount(); ++row) {
        QList<QVariant> line;
        for (int col = 0; col < rows.fieldCount(); ++col) {
            QVariant cell = chartCell(rows.valueAt(row, col), rows.fieldKind(col));
            if (rows.fieldName(col) == kSum) {
                // Adding the converted cell rather than the raw value keeps the total in step with
                // the amounts shown in the rows.
                const Money amount = Money::fromValue(cell);
                sum += amount;
                // A null sum stays blank instead of being shown as an amount.
                if (!rows.isNullAt(row, col)) cell = amount.text();
            }
            line << cell;
            // A null count is an empty text here, which converts to 0 and leaves the total
            // unchanged.
            if (rows.fieldName(col) == kCount) records += cell.toLongLong();
        }
        cells << line;
    }
    // The label fills column 0 and the loop starts at 1, giving this row one cell per column. It
    // is added even when there are no groups, with a count of 0.
    QList<QVariant> total{QStringLiteral("合计")};
    for (int col = 1; col < rows.fieldCount(); ++col) {
        if (rows.fieldName(col) == kSum)
            total << sum.text();
        else if (rows.fieldName(col) == kCount)
            total << records;
        else
            total << QString();
    }
    cells << total;
    grid.setContents(rows.fieldNames(), std::move(cells));
    // The figures are numbers, exported as numbers.
    for (int col = 0; col < rows.fieldCount(); ++col)
        if (rows.fieldName(col) == kSum || rows.fieldName(col) == kCount)
            grid.setColumnKind(col, DataGrid::CellKind::Number);
    // At least 1, so the division is defined without columns. A grid 600 wide with four columns
    // first gets 150 each; the fixed widths then make it 180, 50, 50 and 150.
    const int count = qMax(1, rows.fieldCount());
    for (int col = 0; col < rows.fieldCount(); ++col) grid.setColumnWidth(col, grid.width() / count);
    grid.setColumnWidth(0, 180);
    for (int col = 1; col <= 2 && col < rows.fieldCount(); ++col) grid.setColumnWidth(col, 50);
    paintStatisticsRows(grid);
}

void DuesChartWindow::DrawDuesChart(const Recordset& rows) {
    QStringList groups;
    // Groups come from the recordset, not the grid, so the 合计 row does not become a group of its
    // own. Their order is the row order, which the amounts must share.
    for (int row = 0; row < rows.recordCount(); ++row) groups << Recordset::valueText(rows.valueAt(row, 0));
    drawMoneyChart(groups, amountsOf(rows, 2),
                   {QStringLiteral("元"), m_axisMaximum, m_seriesName, QStringLiteral(":合计为："), QString(), {}});
}

void DuesChartWindow::exportGrid() {
    // The progress window lives on the stack and lends its two bars to the export, so it has to
    // stay alive until that call returns.
    ExportProgressWindow progress(this);
    progress.show();
    ExportGridToExcel(grid(), progress.columnBar(), progress.rowBar(), this);
    progress.close();
}

}  // namespace lumetra
