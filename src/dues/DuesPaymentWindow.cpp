/*
 * Takes one payment for the current member and stores it. The period controls drive the month
 * count, and the count and the monthly amount drive the total, each through a change signal, so
 * the user can still overwrite any of the three. SaveDuesPayment checks them against each other
 * and the bounds of an amount, then hands a DuesPaymentInput to the free function that writes it.
 * Only a successful save sets m_newPaymentNumber, locks the input and opens the receipt button,
 * which prints by that number.
 */
#include "dues/DuesPaymentWindow.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/ApplicationContext.h"
#include "dues/DuesPayments.h"
#include "dues/DuesPeriodControls.h"
#include "dues/DuesReceipts.h"
#include "dues/DuesWidgets.h"
#include "platform/Clock.h"
#include "platform/NumberText.h"
#include "platform/ui/Prompter.h"
#include "platform/ui/SavePrompts.h"
#include "services/TextFormat.h"

namespace lumetra {

DuesPaymentWindow::DuesPaymentWindow(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("DuesPaymentWindow"));
    setWindowTitle(QStringLiteral("缴费登记"));
    resize(520, 430);

    QGroupBox* basics = duesGroup(QStringLiteral("分组框1"), QStringLiteral("基本信息"), this);
    m_member = duesBox(QStringLiteral("编辑框_会员编号"), basics, true);
    m_name = duesBox(QStringLiteral("编辑框_姓名"), basics, true);
    m_identity = duesBox(QStringLiteral("编辑框_当前身份"), basics, true);
    auto* basicsForm = new QFormLayout(basics);
    basicsForm->addRow(QStringLiteral("编号"), m_member);
    basicsForm->addRow(QStringLiteral("姓名"), m_name);
    basicsForm->addRow(QStringLiteral("当前身份"), m_identity);

    m_paymentGroup = duesGroup(QStringLiteral("分组框2"), QStringLiteral("缴费信息"), this);
    m_occurredAt = duesBox(QStringLiteral("编辑框_发生时间"), m_paymentGroup, true);
    m_period = new DuesPeriodControls(m_paymentGroup, -2, 2);
    m_months = duesBox(QStringLiteral("编辑框_缴费月数"), m_paymentGroup);
    acceptWholeNumbers(m_months);
    m_monthly = duesBox(QStringLiteral("编辑框_月缴金额"), m_paymentGroup);
    m_total = duesBox(QStringLiteral("编辑框_缴费合计"), m_paymentGroup);
    const auto pair = [](QComboBox* year, QComboBox* month) {
        auto* row = new QHBoxLayout;
        row->addWidget(year, 1);
        row->addWidget(month, 1);
        return row;
    };
    auto* paymentForm = new QFormLayout(m_paymentGroup);
    paymentForm->addRow(QStringLiteral("发生时间"), m_occurredAt);
    paymentForm->addRow(QStringLiteral("起始年月"), pair(m_period->startYear(), m_period->startMonth()));
    paymentForm->addRow(QStringLiteral("截止年月"), pair(m_period->endYear(), m_period->endMonth()));
    paymentForm->addRow(QStringLiteral("缴费月数"), m_months);
    paymentForm->addRow(QStringLiteral("月缴金额"), m_monthly);
    paymentForm->addRow(QStringLiteral("缴费合计"), m_total);

    m_remark = duesBox(QStringLiteral("编辑框_备注"), this);
    m_save = duesButton(QStringLiteral("按钮_保存缴费记录"), QStringLiteral("保存"), this);
    m_print = duesButton(QStringLiteral("按钮_打印收据"), QStringLiteral("打印收据"), this);
    // There is no payment number to print by until a save succeeds.
    m_print->setEnabled(false);

    auto* remarkRow = new QHBoxLayout;
    remarkRow->addWidget(new QLabel(QStringLiteral("备注说明："), this));
    remarkRow->addWidget(m_remark, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_save);
    buttons->addWidget(m_print);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(basics);
    layout->addWidget(m_paymentGroup);
    layout->addLayout(remarkRow);
    layout->addLayout(buttons);

    // Connected before the first values are set below, so that filling in the monthly amount and
    // the month count also fills in the total.
    connect(m_period, &DuesPeriodControls::periodChanged, this, &DuesPaymentWindow::showMonthCount);
    connect(m_months, &QLineEdit::textChanged, this, &DuesPaymentWindow::showTotal);
    connect(m_monthly, &QLineEdit::textChanged, this, &DuesPaymentWindow::showTotal);
    connect(m_save, &QPushButton::clicked, this, &DuesPaymentWindow::SaveDuesPayment);
    connect(m_print, &QPushButton::clicked, this, &DuesPaymentWindow::PrintPaymentReceipt);

    LoadDuesMember();
    m_openedAt = Clock::now();
    // Rebuilding the time from hours, minutes and seconds drops the milliseconds, so 09:30:15.482
    // is kept and stored as 09:30:15.
    m_openedAt.setTime(QTime(m_openedAt.time().hour(), m_openedAt.time().minute(), m_openedAt.time().second()));
    m_occurredAt->setText(LongDateText(m_openedAt));
    showMonthCount();
}

void DuesPaymentWindow::LoadDuesMember() {
    ApplicationContext& ctx = appContext();
    const DuesMember member = ReadDuesMember(*ctx.sharedConnection, ctx.currentMemberNumber);
    // Kept apart from the box, where the user may type another amount: this one is saved as what
    // is owed, the typed one as what is paid.
    m_memberMonthlyDues = member.monthlyDues;
    m_member->setText(ctx.currentMemberNumber);
    m_name->setText(member.name);
    m_identity->setText(member.identity);
    m_monthly->setText(m_memberMonthlyDues.text());
}

int DuesPaymentWindow::CountDuesMonths() const {
    // The qualifier reaches the free function; the plain name would call this method again without
    // end.
    return lumetra::CountDuesMonths(m_period->period());
}

void DuesPaymentWindow::showMonthCount() {
    m_months->setText(QString::number(CountDuesMonths()));
}

// Runs on each change of either box, so half-typed text must not stop it: an unreadable amount
// counts as zero and so does an empty month count. A monthly 10.00 with 3 months gives 30.00. A
// total typed by hand is replaced at the next change.
void DuesPaymentWindow::showTotal() {
    const std::optional<Money> monthly = readMoney(m_monthly->text());
    m_total->setText((monthly.value_or(Money()) * m_months->text().toInt()).text());
}

void DuesPaymentWindow::SaveDuesPayment() {
    // Counted again from the period controls, which decide the months that are written. The month
    // box is only compared with it: if the controls give 3 and the box says 4, the payment is
    // refused.
    const int count = CountDuesMonths();
    const auto refuse = [this](const QString& message) { prompter().information(this, message); };
    if (count <= 0) return refuse(QStringLiteral("缴费起始和截止年月不正确"));
    if (count != m_months->text().toInt())
        return refuse(QStringLiteral("所填写的缴费月数  与 缴费起迄年月间隔月数 不匹配"));
    // The typed monthly amount before the total computed from it.
    const TypedMoney monthly = readMoneyField(QStringLiteral("月缴金额"), m_monthly->text());
    if (!monthly.ok()) return refuse(monthly.refusal);
    // A default Money is zero, so both zero and negative amounts are refused here and for the
    // total below.
    if (monthly.value <= Money()) return refuse(QStringLiteral("月缴金额必须大于0"));
    const TypedMoney total = readMoneyField(QStringLiteral("缴费合计"), m_total->text());
    if (!total.ok()) return refuse(total.refusal);
    if (total.value <= Money()) return refuse(QStringLiteral("缴费合计值必须大于0"));

    ApplicationContext& ctx = appContext();
    DuesPaymentInput payment;
    payment.memberNumber = m_member->text();
    payment.memberName = m_name->text();
    // The time the window was opened, not the time of the save, because that is what the box
    // shows. The year passed for the payment number is today's: a window opened on 31 December and
    // saved after midnight gets a number of the new year.
    payment.occurredAt = m_openedAt;
    payment.period = m_period->period();
    payment.monthCount = count;
    payment.monthly = monthly.value;
    payment.total = total.value;
    payment.memberMonthlyDues = m_memberMonthlyDues;
    payment.collector = ctx.currentUserName;
    payment.remark = m_remark->text();
    const PaymentSaveResult saved =
        lumetra::SaveDuesPayment(*ctx.sharedConnection, payment, DuesMonthList(payment.period), Clock::today().year());
    // A member removed meanwhile has a message of its own, so this comes before the general
    // failure message, which would otherwise cover it.
    if (!saved.vanished.isEmpty()) return refuse(vanishedMembersMessage(saved.vanished));
    if (saved.outcome == PaymentSaveOutcome::Duplicate)
        return refuse(QStringLiteral("当前设置的年月已有部分存在缴费记录，请勿重复收费！请重新设置起迄年月！"));
    if (saved.outcome != PaymentSaveOutcome::Saved) return refuse(QStringLiteral("信息保存失败！"));

    m_newPaymentNumber = saved.number;
    // Reached only after a successful save. Disabling the save button is what limits one opening
    // to one payment, and the locked group keeps the shown figures as they were saved.
    m_paymentGroup->setEnabled(false);
    m_save->setEnabled(false);
    m_print->setEnabled(true);
}

// Prints what is stored under the number of the save; anything typed into the remark box
// afterwards has no part in it.
void DuesPaymentWindow::PrintPaymentReceipt() {
    if (!PrintStoredPaymentReceipt(this, m_member->text(), m_newPaymentNumber)) tellRemovedNotPrinted(this);
}

}  // namespace lumetra
