/*
 * Asks for a period and previews the monthly finance report for it. The constructor fills both
 * date fields with the current month; the print button reads them back, has buildMonthlyReport
 * fill a report from the finance connection, and shows the preview only if every step succeeded.
 * Filling is static and takes plain dates, so it can run without the dialog.
 */
#include "finance/FinanceMonthlyReportWindow.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/ApplicationContext.h"
#include "finance/FinanceMonthlyReport.h"
#include "platform/Clock.h"
#include "platform/NumberText.h"
#include "platform/report/Report.h"
#include "platform/ui/ControlBuilder.h"
#include "platform/ui/DateField.h"
#include "platform/ui/Prompter.h"
#include "platform/ui/ReportOutput.h"
#include "services/TextFormat.h"

namespace lumetra {

FinanceMonthlyReportWindow::FinanceMonthlyReportWindow(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FinanceMonthlyReportWindow"));
    setWindowTitle(QStringLiteral("打印财务月报"));
    resize(520, 160);

    auto* layout = new QVBoxLayout(this);
    const ControlBuilder make(this);
    QGroupBox* group = make.group(QStringLiteral("分组框1"), QStringLiteral("设置起讫时间"));
    auto* groupLayout = new QVBoxLayout(group);
    auto* row = new QHBoxLayout;
    const ControlBuilder inGroup(group, groupLayout);
    inGroup.label(QStringLiteral("标签_提示"), QStringLiteral("请设置好月份起止时间"));
    groupLayout->addLayout(row);
    const ControlBuilder inRow(group, row);
    m_start = new DateField(QStringLiteral("起始日期"), QStringLiteral("起始日期"), group);
    m_end = new DateField(QStringLiteral("截止日期"), QStringLiteral("截止日期"), group);
    inRow.label(QStringLiteral("标签_起始日期"), QStringLiteral("起始日期："));
    row->addWidget(m_start, 1);
    inRow.label(QStringLiteral("标签_截止日期"), QStringLiteral("--截止日期："));
    row->addWidget(m_end, 1);
    layout->addWidget(group);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    QPushButton* print =
        ControlBuilder(this, buttons).button(QStringLiteral("按钮_打印月报表"), QStringLiteral("打印月报表"));
    layout->addLayout(buttons);
    connect(print, &QPushButton::clicked, this, &FinanceMonthlyReportWindow::PrintMonthlyFinanceReport);

    // Today is read once, so both dates fall in the same month even if midnight passes between the
    // two lines.
    const QDate today = Clock::today();
    m_start->setText(LongDateText(QDateTime(firstDayOfMonth(today), QTime(0, 0))));
    m_end->setText(LongDateText(QDateTime(lastDayOfMonth(today), QTime(0, 0))));
}

// Besides a template that does not load, a balance that cannot be read or a refused row query also
// gives false, so the report may be partly filled by then and should not be shown.
bool FinanceMonthlyReportWindow::buildMonthlyReport(Report& report, const QDate& start, const QDate& end) {
    Connection& c = *appContext().financeConnection;
    // The opening figure ends at the last second of the earlier month and the closing one at the
    // last second of the end date. For 1 to 31 March 2016 these are 29 February and 31 March, both
    // at 23:59:59.
    const std::optional<Money> previous = FinanceBalanceUpTo(c, PreviousMonthEnd(start, end));
    const std::optional<Money> current = FinanceBalanceUpTo(c, QDateTime(end, QTime(23, 59, 59)));
    if (!previous || !current) return false;
    const QString unit = FinanceUnitName(c, appContext().unitName);
    if (!report.load(QStringLiteral("cwyb.grf"))) return false;
    // The title and the parameters are set after the load, since they fill named places in the
    // template.
    report.setBoxText(QStringLiteral("报表标题"), MonthlyReportTitle(unit, end));
    report.setParameter(QStringLiteral("填报单位"), unit);
    report.setParameter(QStringLiteral("上月余额"), previous->text());
    report.setParameter(QStringLiteral("本月余额"), current->text());
    const BoundQuery rows = MonthlyReportQuery(start, end);
    return report.setQuery(c, rows.sql, rows.params);
}

void FinanceMonthlyReportWindow::PrintMonthlyFinanceReport() {
    const TypedDate start = m_start->read(), end = m_end->read();
    // An empty date is refused here like an unreadable one unless isValid accepts it; the report
    // needs both ends of the period.
    if (!start.isValid() || !end.isValid()) {
        prompter().information(this, QStringLiteral("请选择好起始日期、截止日期！"));
        return;
    }
    Report report;
    if (!buildMonthlyReport(report, start.date, end.date)) {
        prompter().information(this, QStringLiteral("数据读取失败！"));
        return;
    }
    ReportOutput::preview(report, this);
}

}  // namespace lumetra
