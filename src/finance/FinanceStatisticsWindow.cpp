/*
 * Runs the finance statistics and shows each result as a grid and as charts. A run gathers the
 * choices from the controls into a request, queries the finance connection, and stores the amounts
 * and the chart scale in members before filling the grid and then the chart. That order matters:
 * the scale is taken from the group sums alone, and filling the grid then adds the total to the
 * same list. The capitals tooltip reads this list later, while export and print take the picture
 * of the chart on show.
 */
#include "finance/FinanceStatisticsWindow.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QToolTip>

#include "core/ApplicationContext.h"
#include "platform/report/Report.h"
#include "platform/ui/ChartArea.h"
#include "platform/ui/ControlBuilder.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/Desktop.h"
#include "platform/ui/Prompter.h"
#include "platform/ui/ReportOutput.h"
#include "services/GridFill.h"
#include "services/TextFormat.h"

namespace lumetra {

FinanceStatisticsWindow::FinanceStatisticsWindow(QWidget* parent)
    : StatisticsChartWindow(parent, {QStringLiteral("FinanceStatisticsWindow"),
                                     QStringLiteral("党建财务统计分析"),
                                     {1100, 700},
                                     {QStringLiteral("按日期段条件统计"),
                                      QStringLiteral("组合框_日期类别"),
                                      {QStringLiteral("发生时间")},
                                      QStringLiteral("按钮_时段查询"),
                                      QStringLiteral("时段查询"),
                                      QStringLiteral("清除查询统计状态")},
                                     300,
                                     QString(),
                                     QStringLiteral("请输入关键词")}) {
    // The controls go into the query area that the base class has already built; the angle starts
    // at 经费类别 and the amount at expenses.
    const ControlBuilder inQuery = queryControls();
    inQuery.label(QStringLiteral("标签_统计角度"), QStringLiteral("统计角度"));
    m_angle =
        inQuery.combo(QStringLiteral("组合框_统计角度"), financeStatisticsAngles(), financeStatisticsAngles().at(1));
    m_amountKind = inQuery.combo(QStringLiteral("组合框_统计类别"),
                                 {QStringLiteral("收入统计"), QStringLiteral("支出统计")}, QStringLiteral("支出统计"));
    addKeywordControls(financeStatisticsKeywordColumns(), QString());

    m_menu = new QMenu(this);
    m_menu->setObjectName(QStringLiteral("右健菜单"));
    QAction* printChart = m_menu->addAction(QStringLiteral("打印当前统计图"));
    QAction* exportChart = m_menu->addAction(QStringLiteral("导出当前统计图"));

    // The activated signal comes from the user's choice and not from setting the box in code, and
    // it also comes when the same item is picked again, which repeats the run.
    connect(m_angle, &QComboBox::activated, this, &FinanceStatisticsWindow::RunFinanceStatistics);
    connect(m_amountKind, &QComboBox::activated, this, &FinanceStatisticsWindow::RunFinanceStatistics);
    connect(&grid(), &DataGrid::mouseReleased, this, [this](int, int, Qt::MouseButton button) {
        if (button == Qt::LeftButton) ShowAmountInCapitals();
    });
    connect(&charts(), &ChartPanel::contextMenuRequested, this, [this](const QPoint& at) { m_menu->popup(at); });
    connect(printChart, &QAction::triggered, this, &FinanceStatisticsWindow::PrintFinanceChart);
    connect(exportChart, &QAction::triggered, this, &FinanceStatisticsWindow::ExportFinanceChart);

    // The first run comes last because it reads the combo boxes created above.
    RunFinanceStatistics();
}

// The first two characters of the amount choice are the column name, so 支出统计 becomes 支出; a new
// choice in that box must keep this form. The base class reaches this method through rerun().
void FinanceStatisticsWindow::RunFinanceStatistics() {
    // The keyword as the box holds it at each run; the modes 0 to 3 in their order.
    const FinanceStatisticsRequest request{m_angle->currentText(),
                                           m_amountKind->currentText().left(2),
                                           static_cast<int>(mode()),
                                           keywordField()->currentText(),
                                           keywordBox()->text(),
                                           periodStart(),
                                           periodEnd()};
    const BoundQuery query = FinanceStatisticsQuery(request);
    Recordset rows;
    Connection* c = appContext().financeConnection;
    // A missing connection is treated like a failed query: the operator is told, and the grid and
    // chart are still refreshed, so figures from an earlier run do not stay under the new choices.
    if (!c || !c->query(rows, query.sql, query.params, QStringLiteral("财务信息表"))) {
        prompter().information(this, financeStatisticsFailure(request.angle));
        // The run goes on with no rows, under the titles the query would have given.
        rows.reset({financeStatisticsGroupName(request.angle), request.amountColumn},
                   {FieldKind::Text, FieldKind::Real}, {});
    }
    // The list is replaced at each run, which also drops the total that the previous run had added
    // at its end.
    m_rowAmounts = amountsOf(rows, 1);
    // Must come before the grid is filled. With sums of 300 and 400 the axis is fitted to 400;
    // once the total is in the list it would be fitted to 700.
    m_scale = FinanceChartScaleFor(largestOf(m_rowAmounts));
    chartArea().unitLabel()->setText(m_scale.unitLabel());
    FillFinanceStatisticsGrid(rows);
    ShowFinanceChart(rows);
}

// Expects m_rowAmounts to hold one amount for each row of the recordset, in the same order, and
// leaves it one longer, with the total at the end. With no rows the grid shows only the 合计 line.
void FinanceStatisticsWindow::FillFinanceStatisticsGrid(const Recordset& rows) {
    QList<QList<QVariant>> cells;
    Money total;
    for (int r = 0; r < rows.recordCount(); ++r) {
        // The sums of the file's currency amounts show as currency text, as the 合计 does.
        cells.append({rows.valueAt(r, 0).toString(), CurrencyText(m_rowAmounts.at(r))});
        total += m_rowAmounts.at(r);
    }
    cells.append({QStringLiteral("合计"), CurrencyText(total)});
    // Keeps the list in step with the grid, so that a click on the 合计 row finds its amount as
    // well.
    m_rowAmounts << total;
    grid().setContents(rows.fieldNames(), std::move(cells));
    grid().setColumnWidth(0, 140);
    grid().setColumnWidth(1, 120);
    paintStatisticsRows(grid());
}

void FinanceStatisticsWindow::ShowFinanceChart(const Recordset& rows) {
    const QString amount = rows.fieldName(1);
    QStringList groups;
    for (int r = 0; r < rows.recordCount(); ++r) groups << rows.valueAt(r, 0).toString();
    // The local copy is captured by value below, so the conversion function keeps this run's scale
    // whatever m_scale holds later.
    const FinanceChartScale scale = m_scale;
    drawMoneyChart(groups, m_rowAmounts,
                   {scale.unit(), scale.axisMaximum, amount, QStringLiteral(":") + amount + QStringLiteral("合计为："),
                    QStringLiteral("月份"), [scale](Money m) { return scale.chartValue(m); }});
}

void FinanceStatisticsWindow::ShowAmountInCapitals() {
    const int row = grid().cursorRow();
    // Grid rows count from 1 here while the list counts from 0: row 1 is the first sum, and the
    // row numbered m_rowAmounts.size() is the total. Other rows show no tooltip.
    if (row < 1 || row > m_rowAmounts.size()) return;
    QToolTip::showText(QCursor::pos() + QPoint(20, -10), CapitalMoneyText(m_rowAmounts.at(row - 1)), &grid());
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
    // Reached only by a value outside the three kinds; the suggested file name is then empty.
    return {};
}
}  // namespace

void FinanceStatisticsWindow::ExportFinanceChart() {
    // The picture is taken before the file dialog opens, so what is saved is the chart as it stood
    // when the export was asked for.
    const QImage picture = charts().picture();
    const QString path =
        Desktop::chooseSaveFile(this, QStringLiteral("保存统计图"), chartFileName(charts().currentKind()),
                                QStringLiteral("JPG图片 (*.jpg)"), QStringLiteral("jpg"));
    // An empty path means that no file was chosen, which ends the export without a message.
    if (path.isEmpty()) return;
    // The format is given explicitly, so the file is written as JPG whatever suffix the path has.
    if (!picture.save(path, "JPG")) prompter().information(this, QStringLiteral("信息保存失败！"));
}

void FinanceStatisticsWindow::PrintFinanceChart() {
    Report report;
    // The picture goes into a box of the template, so it is set only once the template has loaded;
    // a failure of either step ends in the same message.
    if (!report.load(QStringLiteral("cwtjt.grf")) ||
        !report.setBoxPicture(QStringLiteral("统计图"), charts().picture())) {
        prompter().information(this, QStringLiteral("信息保存失败！"));
        return;
    }
    ReportOutput::print(report, this);  // a cancelled dialog prints nothing; a failure says so itself
}

}  // namespace lumetra
