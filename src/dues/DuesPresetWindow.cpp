/*
 * Lets the operator choose a range of months and generate the expected dues of the ticked members
 * for it. Each period change recalculates the month count, which can then be edited by hand. The
 * button passes the period and the count in the box to the database routine, together with the
 * user and the ticked members from the application context, and the window closes on success.
 */
#include "dues/DuesPresetWindow.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/ApplicationContext.h"
#include "dues/DuesPayments.h"
#include "dues/DuesPeriodControls.h"
#include "dues/DuesWidgets.h"
#include "platform/ui/Prompter.h"

namespace lumetra {

DuesPresetWindow::DuesPresetWindow(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("DuesPresetWindow"));
    setWindowTitle(QStringLiteral("会费预置管理"));
    resize(460, 220);
    m_period = new DuesPeriodControls(this, -4, 5);
    m_months = duesBox(QStringLiteral("编辑框_缴费月数"), this);
    acceptWholeNumbers(m_months);
    auto* generate = duesButton(QStringLiteral("按钮_批量生成会费预交"), QStringLiteral("会费收缴预置"), this);
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("进度条1"));
    m_progress->setRange(0, 100);
    m_progress->setValue(0);

    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("起始年月"), this), 0, 0);
    grid->addWidget(m_period->startYear(), 0, 1);
    grid->addWidget(m_period->startMonth(), 0, 2);
    grid->addWidget(new QLabel(QStringLiteral("截止年月"), this), 1, 0);
    grid->addWidget(m_period->endYear(), 1, 1);
    grid->addWidget(m_period->endMonth(), 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("缴费月数"), this), 2, 0);
    grid->addWidget(m_months, 2, 1);
    grid->addWidget(generate, 2, 2);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(m_progress);

    // A new choice overwrites a count typed by hand.
    connect(m_period, &DuesPeriodControls::periodChanged, this, &DuesPresetWindow::CountPresetMonths);
    connect(generate, &QPushButton::clicked, this, &DuesPresetWindow::GenerateDuesPresets);
    // The boxes announce nothing while they are being built, so the first count is set explicitly.
    CountPresetMonths();
}

void DuesPresetWindow::CountPresetMonths() {
    // A range that ends before it starts shows zero or a negative number here; generating refuses
    // it.
    m_months->setText(QString::number(CountDuesMonths(m_period->period())));
}

void DuesPresetWindow::GenerateDuesPresets() {
    // The typed count is used, not a fresh calculation; empty or unreadable text becomes 0 and is
    // refused below.
    const int months = m_months->text().toInt();
    if (months <= 0) {
        prompter().information(this, QStringLiteral("缴费月数必须大于0"));
        return;
    }
    m_progress->setValue(0);
    ApplicationContext& ctx = appContext();
    // The namespace must be spelled out, since the method of the same name hides the free function
    // here.
    const DuesPresetResult generated = lumetra::GenerateDuesPresets(
        *ctx.sharedConnection, ctx.currentUserName, ctx.tickedMemberNumbers, m_period->period(), months);
    if (!generated) {
        // A refusal that names a member takes precedence over this general text. The window stays
        // open for another try.
        prompter().information(this, generated.failureMessage(QStringLiteral("会费预交信息表初始化失败！")));
        return;
    }
    m_progress->setValue(100);
    prompter().information(this, QStringLiteral("会费预交表生成完成。"));
    accept();
}

}  // namespace lumetra
