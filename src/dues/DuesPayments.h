#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "core/WriteUnit.h"
#include "dues/DuesPeriod.h"
#include "members/MemberTable.h"
#include "platform/Connection.h"
#include "platform/Money.h"
#include "platform/Recordset.h"
#include "reference/NumberSequence.h"

namespace lumetra {

// One dues payment as the payment window hands it over.
struct DuesPaymentInput {
    QString memberNumber;
    QString memberName;
    QDateTime occurredAt;  // the moment the window opened
    DuesPeriod period;
    int monthCount = 0;
    Money monthly;
    Money total;              // as typed; may differ from months × monthly
    Money memberMonthlyDues;  // 每月应缴会费 when the window opened
    QString collector;
    QString remark;
};

enum class PaymentSaveOutcome { Saved, Duplicate, Failed };

struct PaymentSaveResult {
    PaymentSaveOutcome outcome = PaymentSaveOutcome::Failed;
    QString number;  // the payment's 总账编号 when saved
    QString error;
    QStringList vanished;  // Failed: the member had no row (any more), so nothing was stored
};

// The payment numbers of a year: "ZZ" and the year followed by at least two digits
// (ZZ2016100 follows ZZ201699).
NumberSequence PaymentNumbers(Connection& connection, int year);
// The next of them, as shown before a save; empty when the read fails.
QString NextPaymentNumber(Connection& connection, int year);

// The detail number of the month at position (from 1) of a payment: the payment number, "MX",
// two digits.
QString PaymentDetailNumber(const QString& paymentNumber, int position);

// Saves the payment of those months in one transaction: the member's months already paid refuse
// it as a whole (Duplicate, also when another workstation's row turns up at insert); then the
// number of the saving day's year, the header and one row per month. The member's row is held and
// the header table locked first, so two workstations never take the same number. Nothing stays on
// failure; a member without a row (any more) is named in `vanished`.
PaymentSaveResult SaveDuesPayment(Connection& connection, const DuesPaymentInput& payment, const QStringList& months,
                                  int savingYear);

// The months of the member already paid among those.
QStringList PaidMonths(Connection& connection, const QString& memberNumber, const QStringList& months);

// The dues particulars of a member as the dues windows show them; all empty and 0 without a row.
struct DuesMember {
    bool found = false;
    QString name;
    QString identity;
    Money monthlyDues;
    Money base;
    double rate = 0;
};
DuesMember ReadDuesMember(Connection& connection, const QString& memberNumber);

// The header row of a payment; the months of a payment in detail-number order.
bool ReadPaymentHeader(Connection& connection, const QString& paymentNumber, Recordset& rs);
bool ReadPaymentDetails(Connection& connection, const QString& paymentNumber, Recordset& rs);

// A member's payment as stored, for its receipt: the header, the member's name and the months in
// detail-number order (缴费年月, 实缴金额), all read by one statement.
struct StoredPayment {
    QString number;
    QString payerName;
    QDateTime occurredAt;
    QString startMonth;
    QString endMonth;
    Money total;
    QString collector;
    Recordset months;
};
// The member's payment of that number; nullopt when the member has no payment of that number
// (any more: removed, or the number given since to another member's payment) and when the read
// fails.
std::optional<StoredPayment> ReadStoredPayment(Connection& connection, const QString& memberNumber,
                                               const QString& paymentNumber);

// One payment of the history list.
struct PaymentListItem {
    QString number;
    QString startMonth;
    QString endMonth;
    QString itemText() const {
        return number + QLatin1Char('(') + startMonth + QLatin1Char('-') + endMonth + QLatin1Char(')');
    }
};

// The member's payments in payment order (发生时间, then the number's sequence).
bool ReadPaymentList(Connection& connection, const QString& memberNumber, QList<PaymentListItem>& items);

// Deletes the payment's months and its header row of that member, together.
ExecResult DeletePayment(Connection& connection, const QString& memberNumber, const QString& paymentNumber);

// Deletes those months of the payment and recomputes its header from the months left (total on
// cents, count, first and last month by detail number), together. A month (or the payment)
// another workstation removed meanwhile is no failure: there is nothing left of it to remove.
ExecResult DeletePaymentDetails(Connection& connection, const QString& memberNumber, const QString& paymentNumber,
                                const QStringList& detailNumbers);

// A preset run's result; `refusal` names the member whose stored monthly dues is no amount a
// preset can hold (not a finite number, or out of bounds), in the operator's words.
struct DuesPresetResult : WriteResult {
    QString refusal;
    QString failureMessage(const QString& otherwise) const {
        return refusal.isEmpty() ? WriteResult::failureMessage(otherwise) : refusal;
    }
};

// Rebuilds the operator's set of 会费预交信息表 (see DuesPresetSet.h): his rows deleted, then one row
// per member in list order with the range, the month count and the member's monthly dues (read
// with the members' hold), all in one transaction that holds the table, so that the sets of two
// workstations never mix. Nothing changes when a member has no row (any more), the result naming
// those, or when a member's dues is no amount, `refusal` naming that member.
DuesPresetResult GenerateDuesPresets(Connection& connection, const QString& operatorName,
                                     const QStringList& memberNumbers, const DuesPeriod& period, int monthCount);

}  // namespace lumetra
