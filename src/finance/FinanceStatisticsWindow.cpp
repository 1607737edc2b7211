#include "finance/FinanceStatisticsWindow.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QToolTip>
#include <QVBoxLayout>

#include "core/ApplicationContext.h"
#include "platform/report/Report.h"
#include "platform/ui/ChartArea.h"
#include "platform/ui/ControlBuilder.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/DateField.h"
#include "platform/ui/Desktop.h"
#include "platform/ui/PeriodStrip.h"
#include "platform/ui/Prompter.h"
#include "platform/ui/ReportOutput.h"
#include "services/GridFill.h"
#include "services/TextFormat.h"

namespace lumetra {

FinanceStatisticsWindow::FinanceStatisticsWindow(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FinanceStatisticsWindow"));
    setWindowTitle(QStringLiteral("党建财务统计分析"));
    resize(1100, 700);

    auto* layout = new QVBoxLayout(this);
    const ControlBuilder make(this);

    QGroupBox* queryStrip = make.group(QStringLiteral("分组框1"));
    auto* queryRow = new QHBoxLayout(queryStrip);
    const ControlBuilder inQuery(queryStrip, queryRow);
    inQuery.label(QStringLiteral("标签_统计角度"), QStringLiteral("统计角度"));
    m_angle =
        inQuery.combo(QStringLiteral("组合框_统计角度"), financeStatisticsAngles(), financeStatisticsAngles().at(1));
    m_amountKind = inQuery.combo(QStringLiteral("组合框_统计类别"),
                                 {QStringLiteral("收入统计"), QStringLiteral("支出统计")}, QStringLiteral("支出统计"));
    inQuery.label(QStringLiteral("标签_查询字段"), QStringLiteral("查询字段"));
    m_keywordColumn = inQuery.combo(QStringLiteral("组合框_查询字段"), financeStatisticsKeywordColumns());
    inQuery.label(QStringLiteral("标签_关键词"), QStringLiteral("关键词"));
    m_keyword = inQuery.box(QStringLiteral("编辑框_关键词"));
    QPushButton* keyword = inQuery.button(QStringLiteral("按钮_关键词查询"), QStringLiteral("关键词查询"));
    QPushButton* run = inQuery.button(QStringLiteral("按钮_执行统计"), QStringLiteral("执行统计"));
    queryRow->addStretch(1);
    layout->addWidget(queryStrip);

    auto* periodStrip = new PeriodStrip(this, {QStringLiteral("按日期段条件统计"),
                                               QStringLiteral("组合框_日期类别"),
                                               {QStringLiteral("发生时间")},
                                               QStringLiteral("按钮_时段查询"),
                                               QStringLiteral("时段查询"),
                                               QStringLiteral("清除查询统计状态")});
    m_period = periodStrip;
    QPushButton* period = periodStrip->periodButton();
    QPushButton* combined = periodStrip->combinedButton();
    QPushButton* clear = periodStrip->clearButton();
    layout->addWidget(periodStrip);

    auto* areas = new QHBoxLayout;
    layout->addLayout(areas, 1);
    QGroupBox* listArea = make.group(QStringLiteral("分组框2"), QStringLiteral("统计列表"));
    auto* listLayout = new QVBoxLayout(listArea);
    m_grid = new DataGrid(listArea);
    m_grid->setObjectName(QStringLiteral("高级表格1"));
    m_grid->setReadOnly(true);
    listLayout->addWidget(m_grid);
    listArea->setFixedWidth(300);
    areas->addWidget(listArea);

    auto* chartArea = new ChartArea(this);
    m_unitLabel = chartArea->unitLabel();
    m_charts = chartArea->charts();
    m_chartArea = chartArea;
    areas->addWidget(chartArea, 1);

    m_menu = new QMenu(this);
    m_menu->setObjectName(QStringLiteral("右健菜单"));
    QAction* printChart = m_menu->addAction(QStringLiteral("打印当前统计图"));
    QAction* exportChart = m_menu->addAction(QStringLiteral("导出当前统计图"));

    connect(m_angle, &QComboBox::activated, this, &FinanceStatisticsWindow::RunFinanceStatistics);
    connect(m_amountKind, &QComboBox::activated, this, &FinanceStatisticsWindow::RunFinanceStatistics);
    connect(chartArea, &ChartArea::kindClicked, this, &FinanceStatisticsWindow::RunFinanceStatistics);
    connect(keyword, &QPushButton::clicked, this, &FinanceStatisticsWindow::keywordQuery);
    connect(run, &QPushButton::clicked, this, &FinanceStatisticsWindow::RunFinanceStatistics);
    connect(period, &QPushButton::clicked, this, &FinanceStatisticsWindow::periodQuery);
    connect(combined, &QPushButton::clicked, this, &FinanceStatisticsWindow::combinedQuery);
    connect(clear, &QPushButton::clicked, this, [this] {
        m_mode = 0;
        RunFinanceStatistics();
    });
    connect(m_grid, &DataGrid::mouseReleased, this, [this](int, int, Qt::MouseButton button) {
        if (button == Qt::LeftButton) ShowAmountInCapitals();
    });
    connect(m_charts, &ChartPanel::contextMenuRequested, this, [this](const QPoint& at) { m_menu->popup(at); });
    connect(printChart, &QAction::triggered, this, &FinanceStatisticsWindow::PrintFinanceChart);
    connect(exportChart, &QAction::triggered, this, &FinanceStatisticsWindow::ExportFinanceChart);

    RunFinanceStatistics();
}

void FinanceStatisticsWindow::keywordQuery() {
    if (m_keyword->text().isEmpty()) {
        prompter().information(this, QStringLiteral("请输入关键词"));
        return;
    }
    m_mode = 1;
    RunFinanceStatistics();
}

bool FinanceStatisticsWindow::takePeriod() {
    return m_period->readPeriod(m_start, m_end);
}

void FinanceStatisticsWindow::periodQuery() {
    if (!takePeriod()) return;
    m_mode = 2;
    RunFinanceStatistics();
}

void FinanceStatisticsWindow::combinedQuery() {
    if (m_keyword->text().isEmpty()) {
        prompter().information(this, QStringLiteral("选择查询字段后请输入对应的关键词！"));
        return;
    }
    if (!takePeriod()) return;
    m_mode = 3;
    RunFinanceStatistics();
}

ChartKind FinanceStatisticsWindow::chosenKind() const {
    return m_chartArea->chosenKind().value_or(ChartKind::Bar);
}

void FinanceStatisticsWindow::RunFinanceStatistics() {
    const FinanceStatisticsRequest request{m_angle->currentText(),
                                           m_amountKind->currentText().left(2),
                                           m_mode,
                                           m_keywordColumn->currentText(),
                                           m_keyword->text(),
                                           m_start,
                                           m_end};
    const BoundQuery query = FinanceStatisticsQuery(request);
    Recordset rows;
    Connection* c = appContext().financeConnection;
    if (!c || !c->query(rows, query.sql, query.params, QStringLiteral("财务信息表"))) {
        prompter().information(this, financeStatisticsFailure(request.angle));
        // The run goes on with no rows, under the titles the query would have given.
        rows.reset({financeStatisticsGroupName(request.angle), request.amountColumn},
                   {FieldKind::Text, FieldKind::Real}, {});
    }
    m_rowAmounts.clear();
    Money largest;
    for (int r = 0; r < rows.recordCount(); ++r) {
        const Money amount = Money::fromValue(rows.valueAt(r, 1));
        m_rowAmounts << amount;
        largest = qMax(largest, amount);
    }
    m_scale = FinanceChartScaleFor(largest);
    m_unitLabel->setText(m_scale.unitLabel());
    FillFinanceStatisticsGrid(rows);
    ShowFinanceChart(rows);
}

void FinanceStatisticsWindow::FillFinanceStatisticsGrid(const Recordset& rows) {
    QList<QList<QVariant>> cells;
    Money total;
    for (int r = 0; r < rows.recordCount(); ++r) {
        // The sums of the file's currency amounts show as currency text, as the 合计 does.
        cells.append({rows.valueAt(r, 0).toString(), CurrencyText(m_rowAmounts.at(r))});
        total += m_rowAmounts.at(r);
    }
    cells.append({QStringLiteral("合计"), CurrencyText(total)});
    m_rowAmounts << total;
    m_grid->setContents(rows.fieldNames(), std::move(cells));
    m_grid->setColumnWidth(0, 140);
    m_grid->setColumnWidth(1, 120);
    paintStatisticsRows(*m_grid);
}

void FinanceStatisticsWindow::ShowFinanceChart(const Recordset& rows) {
    const ChartKind kind = chosenKind();
    const QString amount = rows.fieldName(1);
    ChartSettings settings;
    settings.unitText = m_scale.unit();
    settings.seriesName = amount;
    settings.axisMaximum = m_scale.axisMaximum;
    settings.title = chartKindTitle(kind);
    if (kind == ChartKind::Line) settings.axisCaption = QStringLiteral("月份");
    QList<QPair<QString, double>> items;
    for (int r = 0; r < rows.recordCount(); ++r) {
        QString label = rows.valueAt(r, 0).toString();
        if (kind == ChartKind::Pie) label += QStringLiteral(":") + amount + QStringLiteral("合计为：");
        items.append({label, m_scale.chartValue(m_rowAmounts.at(r))});
    }
    m_charts->showChart(kind, settings, items);
}

void FinanceStatisticsWindow::ShowAmountInCapitals() {
    const int row = m_grid->cursorRow();
    if (row < 1 || row > m_rowAmounts.size()) return;
    QToolTip::showText(QCursor::pos() + QPoint(20, -10), CapitalMoneyText(m_rowAmounts.at(row - 1)), m_grid);
}

namespace {
QString chartFileName(ChartKind kind) {
    switch (kind) {
        case ChartKind::Bar:
            return QStringLiteral("柱状统计图");
        case ChartKind::Pie:
            return QStringLiteral("饼形统计图");
        case ChartKind::Line:
            return QStringLiteral("曲线统计图");
    }
    return {};
}
}  // namespace

void FinanceStatisticsWindow::ExportFinanceChart() {
    const QImage picture = m_charts->picture();
    const QString path =
        Desktop::chooseSaveFile(this, QStringLiteral("保存统计图"), chartFileName(m_charts->currentKind()),
                                QStringLiteral("JPG图片 (*.jpg)"), QStringLiteral("jpg"));
    if (path.isEmpty()) return;
    if (!picture.save(path, "JPG")) prompter().information(this, QStringLiteral("信息保存失败！"));
}

void FinanceStatisticsWindow::PrintFinanceChart() {
    Report report;
    if (!report.load(QStringLiteral("cwtjt.grf")) ||
        !report.setBoxPicture(QStringLiteral("统计图"), m_charts->picture())) {
        prompter().information(this, QStringLiteral("信息保存失败！"));
        return;
    }
    ReportOutput::print(report, this);  // a cancelled dialog prints nothing; a failure says so itself
}

}  // namespace lumetra
