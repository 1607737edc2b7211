#pragma once

#include <QDateTime>
#include <QDialog>

#include "platform/Money.h"

class QGroupBox;
class QLineEdit;
class QPushButton;

namespace lumetra {

class DuesPeriodControls;

// 缴费登记: one payment of the current member for a range of months. One opening saves at most
// one payment; the receipt button then prints it.
class DuesPaymentWindow : public QDialog {
    Q_OBJECT
public:
    explicit DuesPaymentWindow(QWidget* parent = nullptr);

    void LoadDuesMember();
    int CountDuesMonths() const;
    void SaveDuesPayment();
    void PrintPaymentReceipt();

    QString newPaymentNumber() const { return m_newPaymentNumber; }

private:
    void showMonthCount();
    void showTotal();

    Money m_memberMonthlyDues;
    QString m_newPaymentNumber;
    QDateTime m_openedAt;  // the payment's 发生时间, kept as the value the box shows
    QLineEdit* m_member;
    QLineEdit* m_name;
    QLineEdit* m_identity;
    QLineEdit* m_occurredAt;
    QLineEdit* m_months;
    QLineEdit* m_monthly;
    QLineEdit* m_total;
    QLineEdit* m_remark;
    QGroupBox* m_paymentGroup;
    QPushButton* m_save;
    QPushButton* m_print;
    DuesPeriodControls* m_period;
};

}  // namespace lumetra
