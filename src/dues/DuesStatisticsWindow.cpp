/*
 * Builds the dues statistics window and runs a statement whenever the angle, condition, year,
 * preset range or tab changes or a search button is pressed. m_request keeps what the buttons last
 * took (mode, keywords, dates), while RunDuesStatistics reads the other choices afresh from the
 * boxes, so a tab change repeats the last kind of search. The built statement stays in m_last and
 * its tab in m_lastTab; printing and export work from these, not from the grid.
 */
#include "dues/DuesStatisticsWindow.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QVBoxLayout>

#include "core/ApplicationContext.h"
#include "dues/DuesChartWindow.h"
#include "dues/DuesPeriodControls.h"
#include "dues/DuesStatisticsPrints.h"
#include "dues/DuesStatisticsStore.h"
#include "dues/DuesWidgets.h"
#include "platform/Clock.h"
#include "platform/Recordset.h"
#include "platform/ui/ControlBuilder.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/DateField.h"
#include "platform/ui/Desktop.h"
#include "platform/ui/Prompter.h"
#include "services/ExcelExport.h"
#include "services/ExportProgressWindow.h"
#include "services/GridFill.h"

namespace lumetra {

namespace {

// The shared connection has to be set before the window is built, because the constructor already
// reads through it.
Connection& connection() {
    return *appContext().sharedConnection;
}

// Shows `text` in a fixed-list drop-down, adding it when the list lacks it.
void showText(QComboBox* box, const QString& text) {
    // findText gives -1 for a text the list lacks. An added text goes to the end; an empty one is
    // not added, which normally leaves the box with nothing selected.
    if (!text.isEmpty() && box->findText(text) < 0) box->addItem(text);
    box->setCurrentIndex(box->findText(text));
}

}  // namespace

// The order matters: widgets, then signals, then the stored data for the boxes, and the first
// query last, since it reads them.
DuesStatisticsWindow::DuesStatisticsWindow(QWidget* owner) : QWidget(owner, Qt::Window) {
    setObjectName(QStringLiteral("DuesStatisticsWindow"));
    setWindowTitle(QStringLiteral("会费统计"));
    resize(1000, 640);

    auto* layout = new QVBoxLayout(this);
    const ControlBuilder make(this);

    auto* tools = new QHBoxLayout;
    layout->addLayout(tools);
    const ControlBuilder inTools(this, tools);
    QPushButton* exportButton = inTools.button(QStringLiteral("按钮_导出数据"), QStringLiteral("导出数据"));
    QPushButton* print = inTools.button(QStringLiteral("按钮_打印表单"), QStringLiteral("打印表单"));
    QPushButton* chart = inTools.button(QStringLiteral("按钮_图表分析"), QStringLiteral("图表分析"));
    QPushButton* printMembers =
        inTools.button(QStringLiteral("按钮_打印个人缴费统计报表"), QStringLiteral("打印个人缴费统计报表"));
    tools->addStretch(1);
    // The grid has no tick boxes: nothing is bound to these two.
    inTools.button(QStringLiteral("按钮_执行全选"), QStringLiteral("执行全选"))->setEnabled(false);
    inTools.button(QStringLiteral("按钮_清除全选"), QStringLiteral("清除全选"))->setEnabled(false);

    QGroupBox* filters = make.group(QStringLiteral("分组框1"));
    auto* rows = new QVBoxLayout(filters);
    auto* row1 = new QHBoxLayout;
    auto* row2 = new QHBoxLayout;
    auto* row3 = new QHBoxLayout;
    rows->addLayout(row1);
    rows->addLayout(row2);
    rows->addLayout(row3);
    const ControlBuilder in1(filters, row1), in2(filters, row2), in3(filters, row3);

    in1.label(QStringLiteral("标签_统计角度"), QStringLiteral("统计角度"));
    m_angle = in1.combo(QStringLiteral("组合框_统计角度"), duesStatisticsAngles(), QStringLiteral("缴费年月"));
    in1.label(QStringLiteral("标签_统计条件"), QStringLiteral("统计条件"));
    m_condition = in1.combo(QStringLiteral("组合框_统计条件"), {QStringLiteral("2016年1月")});
    // Refilled with each angle: the box follows its longest item ("2026年第四季度").
    m_condition->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    in1.label(QStringLiteral("标签_缴费年度"), QStringLiteral("缴费年度"));
    m_year = in1.combo(QStringLiteral("组合框_缴费年度"));
    // Supplies the four year and month boxes, which are placed one by one in row1 between the
    // labels; the object itself is kept as the source of periodChanged.
    auto* period = new DuesPeriodControls(filters, -2, 2);
    m_startYear = period->startYear();
    m_startMonth = period->startMonth();
    m_endYear = period->endYear();
    m_endMonth = period->endMonth();
    in1.label(QStringLiteral("标签_起始年月"), QStringLiteral("起始年月"));
    row1->addWidget(m_startYear);
    row1->addWidget(m_startMonth);
    in1.label(QStringLiteral("标签_截止年月"), QStringLiteral("截止年月"));
    row1->addWidget(m_endYear);
    row1->addWidget(m_endMonth);
    row1->addStretch(1);

    in2.label(QStringLiteral("标签_查询字段"), QStringLiteral("查询字段1"));
    m_field1 = in2.combo(QStringLiteral("组合框_查询字段"), duesStatisticsFields(DuesStatisticsTab::Summary));
    in2.label(QStringLiteral("标签_关键词"), QStringLiteral("关键词1"));
    m_keyword1 = in2.box(QStringLiteral("编辑框_关键词"));
    in2.label(QStringLiteral("标签_查询字段2"), QStringLiteral("查询字段2"));
    m_field2 = in2.combo(QStringLiteral("组合框_查询字段2"), duesStatisticsFields(DuesStatisticsTab::Summary));
    in2.label(QStringLiteral("标签_关键词2"), QStringLiteral("关键词2"));
    m_keyword2 = in2.box(QStringLiteral("编辑框_关键词2"));
    QPushButton* search = in2.button(QStringLiteral("按钮_查询"), QStringLiteral("关键词查询"));
    QPushButton* search2 = in2.button(QStringLiteral("按钮_查询2"), QStringLiteral("双关键词查询"));
    row2->addStretch(1);

    in3.label(QStringLiteral("标签_日期类型"), QStringLiteral("日期类型"));
    m_dateType = in3.combo(QStringLiteral("组合框_日期类型"), duesStatisticsDateTypes());
    m_from = new DateField(QStringLiteral("起始日期"), QStringLiteral("起始日期"), filters);
    m_to = new DateField(QStringLiteral("终止日期"), QStringLiteral("截止日期"), filters);
    in3.label(QStringLiteral("标签_起始日期"), QStringLiteral("起始日期："));
    row3->addWidget(m_from);
    in3.label(QStringLiteral("标签_终止日期"), QStringLiteral("--截止日期："));
    row3->addWidget(m_to);
    QPushButton* byPeriod = in3.button(QStringLiteral("按钮_时段查询"), QStringLiteral("时段查询"));
    QPushButton* combined =
        in3.button(QStringLiteral("按钮_时段和关键词组合查询"), QStringLiteral("时段和关键词组合查询"));
    QPushButton* refresh = in3.button(QStringLiteral("按钮_刷新"), QStringLiteral("刷新"));
    row3->addStretch(1);
    layout->addWidget(filters);

    QGroupBox* area = make.group(QStringLiteral("分组框2"));
    auto* areaLayout = new QVBoxLayout(area);
    m_tabs = new QTabBar(area);
    m_tabs->setObjectName(QStringLiteral("高级选择夹1"));
    // Has to follow the order of DuesStatisticsTab, because the tab index is cast to that enum.
    // The tabs are added before currentChanged is connected, so the first one becoming current
    // starts no query.
    for (const char* caption : {"会费缴纳汇总", "个人会费统计", "会费未缴明细", "其他缴费明细"})
        m_tabs->addTab(QString::fromUtf8(caption));
    areaLayout->addWidget(m_tabs);
    m_grid = new DataGrid(area);
    m_grid->setObjectName(QStringLiteral("高级表格1"));
    // Laid out anew on every resize: the columns share the grid's new width.
    refitColumnsOnResize(*m_grid);
    areaLayout->addWidget(m_grid, 1);
    m_count = ControlBuilder(area, areaLayout).label(QStringLiteral("透明标签_汇总显示"), QString());
    layout->addWidget(area, 1);

    // activated fires for the user's choice and not for changes made in code. The conditions are
    // refilled before the rerun, because a value of the old angle such as 2016年1月 is no value of
    // 季度.
    connect(m_angle, &QComboBox::activated, this, [this] {
        FillStatisticConditions();
        rerun();
    });
    for (QComboBox* box : {m_condition, m_year}) connect(box, &QComboBox::activated, this, [this] { rerun(); });
    connect(period, &DuesPeriodControls::periodChanged, this, [this] { rerun(); });
    connect(m_tabs, &QTabBar::currentChanged, this, [this] { rerun(); });
    connect(search, &QPushButton::clicked, this, &DuesStatisticsWindow::keywordQuery);
    connect(search2, &QPushButton::clicked, this, &DuesStatisticsWindow::doubleKeywordQuery);
    connect(byPeriod, &QPushButton::clicked, this, &DuesStatisticsWindow::periodQuery);
    connect(combined, &QPushButton::clicked, this, &DuesStatisticsWindow::combinedQuery);
    connect(refresh, &QPushButton::clicked, this, [this] {
        // Only the mode goes back; keywords and dates stay in m_request, where mode All does not
        // use them.
        m_request.mode = DuesQueryMode::All;
        rerun();
    });
    connect(exportButton, &QPushButton::clicked, this, &DuesStatisticsWindow::exportRows);
    connect(print, &QPushButton::clicked, this, [this] { PrintDuesStatistics(shown(), this); });
    connect(printMembers, &QPushButton::clicked, this, [this] { PrintMemberDuesReport(shown(), this); });
    connect(chart, &QPushButton::clicked, this, [this] {
        DuesChartWindow window(this);
        Desktop::runModal(window);
    });

    // Centred on the owner.
    if (owner) move(owner->geometry().center() - QPoint(width() / 2, height() / 2));

    // While this is set rerun() does nothing, so a periodChanged raised by filling the boxes
    // cannot start a query on half-filled choices.
    m_filling = true;
    LoadPresetPeriod();
    FillDuesYears();
    m_filling = false;
    m_tabs->setCurrentIndex(0);
    // Called directly, because tab 0 is already current and setCurrentIndex(0) then emits no
    // signal.
    RunDuesStatistics(0);
}

// Pairs the last run's statement with the texts now in the boxes. They agree because a choice in
// either box reruns the statement at once.
DuesStatisticsShown DuesStatisticsWindow::shown() const {
    return {m_lastTab, m_last, m_angle->currentText(), m_condition->currentText()};
}

void DuesStatisticsWindow::LoadPresetPeriod() {
    QString start, end;
    // A failed read ends here too; with empty texts showText selects nothing in the four boxes.
    if (!DuesStatisticsStore(connection()).ReadFirstPresetRange(appContext().currentUserName, start, end))
        start = end = QString();
    // The first five characters are the year with its 年: "2016年10月" splits into "2016年" and "10月".
    // RunDuesStatistics joins the pieces again, so together they have to give the stored form.
    showText(m_startYear, start.left(5));
    showText(m_startMonth, start.mid(5));
    showText(m_endYear, end.left(5));
    showText(m_endMonth, end.mid(5));
}

void DuesStatisticsWindow::FillDuesYears() {
    m_year->clear();
    m_year->addItems(DuesStatisticsStore(connection()).ReadDuesYears());
    // Selects the current year even when it has no payments yet; showText adds it to the list
    // then.
    showText(m_year, QString::number(Clock::today().year()) + QStringLiteral("年"));
}

void DuesStatisticsWindow::FillStatisticConditions() {
    m_condition->clear();
    m_condition->addItems(DuesStatisticsStore(connection()).ReadStatisticConditions(m_angle->currentText()));
    // The values come in calendar order, so the last one is the latest. With no values the index
    // is -1, which selects nothing.
    m_condition->setCurrentIndex(m_condition->count() - 1);
}

void DuesStatisticsWindow::rerun() {
    if (!m_filling) RunDuesStatistics(m_tabs->currentIndex());
}

void DuesStatisticsWindow::RunDuesStatistics(int tab) {
    // Clamped so that the cast gives a real tab; -1, the index of a tab bar without a current tab,
    // becomes Summary.
    const auto which = DuesStatisticsTab(qBound(0, tab, 3));
    // A kept column the tab lacks falls back to the tab's first.
    for (QComboBox* box : {m_field1, m_field2}) {
        // Read before clear() empties the box. 姓名 is on both lists and survives a tab change; 收款人
        // is on the summary's list only and becomes 会员编号 elsewhere.
        const QString kept = duesStatisticsField(which, box->currentText());
        const QSignalBlocker block(box);
        box->clear();
        box->addItems(duesStatisticsFields(which));
        box->setCurrentText(kept);
    }
    // A copy, so m_request keeps just what the buttons took. Keywords typed since the last button
    // press are not searched for yet.
    DuesStatisticsRequest r = m_request;
    r.tab = which;
    r.operatorName = appContext().currentUserName;
    r.angle = m_angle->currentText();
    r.condition = m_condition->currentText();
    r.year = m_year->currentText();
    r.field1 = m_field1->currentText();
    r.field2 = m_field2->currentText();
    r.dateType = m_dateType->currentText();
    r.rangeStart = m_startYear->currentText() + m_startMonth->currentText();
    r.rangeEnd = m_endYear->currentText() + m_endMonth->currentText();
    r.today = Clock::today();
    // Stored before the run and kept even if it fails, so a later print or export works from this
    // statement and not from an older one.
    m_last = buildDuesStatisticsQuery(r, connection().dialect());
    m_lastTab = which;

    Recordset rs;
    const bool read = DuesStatisticsStore(connection()).run(m_last, rs);
    m_count->setText(QStringLiteral("当前记录共有%1条").arg(rs.recordCount()));
    rs.moveFirst();
    FillGridFromRecordset(*m_grid,
                          {QStringLiteral("缴费合计"), QStringLiteral("实收金额"), QStringLiteral("总笔数"),
                           QStringLiteral("笔数"), QStringLiteral("发生总额")},
                          rs, false);
    FitGridColumns(*m_grid);
    // Set after the fitting, which lays out the columns itself. The colCount() bound covers a
    // result with fewer than three columns.
    m_grid->setColumnWidth(0, 40);
    for (int c = 1; c <= 2 && c < m_grid->colCount(); ++c) m_grid->setColumnWidth(c, 150);
    // Told last, when the count and the grid have already been refilled from the failed run's
    // recordset.
    if (!read) prompter().information(this, QStringLiteral("数据读取失败！"));
}

void DuesStatisticsWindow::keywordQuery() {
    if (m_keyword1->text().isEmpty()) {
        prompter().information(this, QStringLiteral("请输入要查询的关键词！"));
        return;
    }
    m_request.keyword1 = m_keyword1->text();
    // Without this a double search made earlier would leave its second keyword in force, since
    // both searches use mode Keyword.
    m_request.keywordCount = 1;
    m_request.mode = DuesQueryMode::Keyword;
    rerun();
}

void DuesStatisticsWindow::doubleKeywordQuery() {
    if (m_keyword1->text().isEmpty()) {
        prompter().information(this, QStringLiteral("请输入第一个要查询的关键词！"));
        return;
    }
    if (m_keyword2->text().isEmpty()) {
        prompter().information(this, QStringLiteral("请输入第二个要查询的关键词！"));
        return;
    }
    // Stored only after both boxes have passed, so a refused click leaves the last search
    // unchanged for later reruns.
    m_request.keyword1 = m_keyword1->text();
    m_request.keyword2 = m_keyword2->text();
    m_request.keywordCount = 2;
    m_request.mode = DuesQueryMode::Keyword;
    rerun();
}

// Reads both dates into the request; an empty or unreadable one is refused.
bool DuesStatisticsWindow::takePeriod() {
    const TypedDate from = readTypedDate(m_from->text());
    const TypedDate to = readTypedDate(m_to->text());
    if (!from.isValid() || !to.isValid()) {
        prompter().information(this, QStringLiteral("请选择好起始日期、截止日期！"));
        return false;
    }
    // Written only when both dates are valid; otherwise the next rerun could pair a new start with
    // an old end.
    m_request.periodStart = from.date;
    m_request.periodEnd = to.date;
    return true;
}

void DuesStatisticsWindow::periodQuery() {
    if (!takePeriod()) return;
    // Keywords of an earlier search stay in m_request, but this mode does not read them.
    m_request.mode = DuesQueryMode::Period;
    rerun();
}

void DuesStatisticsWindow::combinedQuery() {
    if (m_keyword1->text().isEmpty()) {
        prompter().information(this, QStringLiteral("请输入要查询的关键词！"));
        return;
    }
    if (!takePeriod()) return;
    m_request.keyword1 = m_keyword1->text();
    // keywordCount needs no reset here: this mode searches by the first keyword alone, even after
    // a double search.
    m_request.mode = DuesQueryMode::KeywordAndPeriod;
    rerun();
}

void DuesStatisticsWindow::exportRows() {
    Recordset rs;
    // Runs the last statement again instead of reading the grid, so the export holds the rows as
    // stored now, under the filters of the last run and not those typed since.
    if (!DuesStatisticsStore(connection()).run(m_last, rs)) {
        prompter().information(this, QStringLiteral("数据读取失败！"));
        return;
    }
    rs.moveFirst();
    ExportProgressWindow progress(this);
    progress.show();
    ExportRecordsetToExcel(rs, progress.columnBar(), progress.rowBar(), this);
    progress.close();
}

}  // namespace lumetra
