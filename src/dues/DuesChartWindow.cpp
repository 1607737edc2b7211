#include "dues/DuesChartWindow.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/ApplicationContext.h"
#include "dues/DuesStatisticsStore.h"
#include "platform/Clock.h"
#include "platform/Money.h"
#include "platform/Recordset.h"
#include "platform/ui/ChartArea.h"
#include "platform/ui/ChartPanel.h"
#include "platform/ui/ControlBuilder.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/PeriodStrip.h"
#include "platform/ui/Prompter.h"
#include "services/ExcelExport.h"
#include "services/ExportProgressWindow.h"
#include "services/TextFormat.h"

namespace lumetra {

namespace {

Connection& connection() {
    return *appContext().sharedConnection;
}

const QString kSum = QStringLiteral("缴费合计");
const QString kCount = QStringLiteral("总笔数");

// A cell as the chart's grid shows it: reals (sums of money) to the cent, dates only when their
// text begins with "2".
QVariant chartCell(const QVariant& value, FieldKind kind) {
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

}  // namespace

DuesChartWindow::DuesChartWindow(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("DuesChartWindow"));
    setWindowTitle(QStringLiteral("党费统计图"));
    resize(1000, 640);

    auto* layout = new QVBoxLayout(this);
    const ControlBuilder make(this);

    QGroupBox* keywordStrip = make.group(QStringLiteral("分组框1"));
    auto* keywordRow = new QHBoxLayout(keywordStrip);
    const ControlBuilder inKeyword(keywordStrip, keywordRow);
    inKeyword.label(QStringLiteral("标签_缴费年度"), QStringLiteral("缴费年度"));
    m_year = inKeyword.combo(QStringLiteral("组合框_缴费年度"));
    inKeyword.label(QStringLiteral("标签_统计角度"), QStringLiteral("统计角度"));
    m_angle = inKeyword.combo(QStringLiteral("组合框_统计角度"), duesStatisticsAngles(), QStringLiteral("季度"));
    inKeyword.label(QStringLiteral("标签_查询字段"), QStringLiteral("查询字段"));
    m_field = inKeyword.combo(QStringLiteral("组合框_查询字段"), duesStatisticsFields(DuesStatisticsTab::Summary),
                              QStringLiteral("收款人"));
    inKeyword.label(QStringLiteral("标签_关键词"), QStringLiteral("关键词"));
    m_keyword = inKeyword.box(QStringLiteral("编辑框_关键词"));
    QPushButton* keyword = inKeyword.button(QStringLiteral("按钮_关键词查询"), QStringLiteral("关键词查询"));
    QPushButton* run = inKeyword.button(QStringLiteral("按钮_执行统计"), QStringLiteral("执行统计"));
    keywordRow->addStretch(1);
    layout->addWidget(keywordStrip);

    m_period = new PeriodStrip(
        this, {QString(), QStringLiteral("组合框_日期类型"), duesStatisticsDateTypes(),
               QStringLiteral("按钮_执行日期段查询"), QStringLiteral("执行查询"), QStringLiteral("清除查询统计模式")});
    QPushButton* period = m_period->periodButton();
    QPushButton* combined = m_period->combinedButton();
    QPushButton* clear = m_period->clearButton();
    layout->addWidget(m_period);

    auto* areas = new QHBoxLayout;
    layout->addLayout(areas, 1);
    QGroupBox* listArea = make.group(QStringLiteral("分组框2"), QStringLiteral("统计列表"));
    auto* listLayout = new QVBoxLayout(listArea);
    m_grid = new DataGrid(listArea);
    m_grid->setObjectName(QStringLiteral("高级表格1"));
    m_grid->setReadOnly(true);
    listLayout->addWidget(m_grid, 1);
    QPushButton* toExcel =
        ControlBuilder(listArea, listLayout).button(QStringLiteral("按钮_导出到EXCEL"), QStringLiteral("导出到EXCEL"));
    listArea->setFixedWidth(320);
    areas->addWidget(listArea);

    m_chartArea = new ChartArea(this, QStringLiteral("当前统计图货币单位：元（人民币）"));
    m_charts = m_chartArea->charts();
    areas->addWidget(m_chartArea, 1);

    for (QComboBox* box : {m_year, m_angle}) connect(box, &QComboBox::activated, this, &DuesChartWindow::RunDuesChart);
    connect(m_chartArea, &ChartArea::kindClicked, this, &DuesChartWindow::RunDuesChart);
    connect(keyword, &QPushButton::clicked, this, &DuesChartWindow::keywordQuery);
    connect(run, &QPushButton::clicked, this, &DuesChartWindow::RunDuesChart);
    connect(period, &QPushButton::clicked, this, &DuesChartWindow::periodQuery);
    connect(combined, &QPushButton::clicked, this, &DuesChartWindow::combinedQuery);
    connect(clear, &QPushButton::clicked, this, [this] {
        m_request.mode = DuesQueryMode::All;
        RunDuesChart();
    });
    connect(toExcel, &QPushButton::clicked, this, &DuesChartWindow::exportGrid);

    FillChartYears();
    m_request.mode = DuesQueryMode::All;
    RunDuesChart();
}

void DuesChartWindow::FillChartYears() {
    m_year->clear();
    m_year->addItems(DuesStatisticsStore(connection()).ReadDuesYears());
    const QString current = QString::number(Clock::today().year()) + QStringLiteral("年");
    if (m_year->findText(current) < 0) m_year->addItem(current);
    m_year->setCurrentIndex(m_year->findText(current));
}

void DuesChartWindow::RunDuesChart() {
    DuesStatisticsRequest r = m_request;
    r.tab = DuesStatisticsTab::Summary;
    r.operatorName = appContext().currentUserName;
    r.angle = m_angle->currentText();
    r.year = m_year->currentText();
    r.field1 = m_field->currentText();
    r.keywordCount = 1;
    r.dateType = m_period->dateType()->currentText();
    Recordset rows;
    // A failed statement shows no groups, under the titles it would have, and is told.
    const bool read = DuesStatisticsStore(connection()).run(buildDuesStatisticsQuery(r, connection().dialect()), rows);
    if (!read) rows.reset({r.angle, kCount, kSum}, {FieldKind::Text, FieldKind::Integer, FieldKind::Real}, {});

    Money largest;
    for (int row = 0; row < rows.recordCount(); ++row) largest = qMax(largest, Money::fromValue(rows.valueAt(row, 2)));
    m_axisMaximum = duesAxisMaximum(largest.cents());
    m_seriesName = rows.fieldName(0);

    FillChartGrid(*m_grid, rows);
    m_grid->setColumnWidth(1, 50);
    m_grid->setColumnWidth(2, 60);
    DrawDuesChart(rows);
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
                const Money amount = Money::fromValue(cell);
                sum += amount;
                if (!rows.isNullAt(row, col)) cell = amount.text();
            }
            line << cell;
            if (rows.fieldName(col) == kCount) records += cell.toLongLong();
        }
        cells << line;
    }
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
    const int count = qMax(1, rows.fieldCount());
    for (int col = 0; col < rows.fieldCount(); ++col) grid.setColumnWidth(col, grid.width() / count);
    grid.setColumnWidth(0, 180);
    for (int col = 1; col <= 2 && col < rows.fieldCount(); ++col) grid.setColumnWidth(col, 50);
    paintStatisticsRows(grid);
}

void DuesChartWindow::DrawDuesChart(const Recordset& rows) {
    const std::optional<ChartKind> chosen = m_chartArea->chosenKind();
    if (!chosen) return;
    const ChartKind kind = *chosen;
    ChartSettings settings;
    settings.unitText = QStringLiteral("元");
    settings.axisMaximum = m_axisMaximum;
    settings.divisions = 10;
    settings.seriesName = m_seriesName;
    settings.title = chartKindTitle(kind);
    QList<QPair<QString, double>> items;
    for (int row = 0; row < rows.recordCount(); ++row) {
        QString label = Recordset::valueText(rows.valueAt(row, 0));
        if (kind == ChartKind::Pie) label += QStringLiteral(":合计为：");
        items.append({label, Money::fromValue(rows.valueAt(row, 2)).amount()});
    }
    m_charts->showChart(kind, settings, items);
}

void DuesChartWindow::keywordQuery() {
    if (m_keyword->text().isEmpty()) {
        prompter().information(this, QStringLiteral("请输入要查询的关键词"));
        return;
    }
    m_request.keyword1 = m_keyword->text();
    m_request.mode = DuesQueryMode::Keyword;
    RunDuesChart();
}

// Reads both dates into the request; an empty or unreadable one is refused.
bool DuesChartWindow::takePeriod() {
    return m_period->readPeriod(m_request.periodStart, m_request.periodEnd);
}

void DuesChartWindow::periodQuery() {
    if (!takePeriod()) return;
    m_request.mode = DuesQueryMode::Period;
    RunDuesChart();
}

void DuesChartWindow::combinedQuery() {
    if (m_keyword->text().isEmpty()) {
        prompter().information(this, QStringLiteral("选择查询字段后请输入对应的关键词！"));
        return;
    }
    if (!takePeriod()) return;
    m_request.keyword1 = m_keyword->text();
    m_request.mode = DuesQueryMode::KeywordAndPeriod;
    RunDuesChart();
}

void DuesChartWindow::exportGrid() {
    ExportProgressWindow progress(this);
    progress.show();
    ExportGridToExcel(*m_grid, progress.columnBar(), progress.rowBar(), this);
    progress.close();
}

}  // namespace lumetra
