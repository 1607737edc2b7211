#pragma once

#include <QDateTime>
#include <QImage>
#include <QSize>
#include <QString>

#include "platform/Money.h"

class QWidget;

namespace lumetra {

class Connection;
class Report;

// "2016年3月5日": the date of a payment as the A4 receipt prints it.
QString ReceiptDateText(const QDateTime& occurredAt);

// Fills the loaded A4 template (three copies) from the arguments and the receipt settings of the
// context; a stamp file that cannot be read leaves the copy's picture box as the template has it.
void FillA4DuesReceipt(Report& report, const QString& itemText, const QString& dateText, const QString& payerName,
                       const QString& collectorName, const QString& paymentNumber, Money amount);
// Fills the loaded single-receipt template and takes the payment's months, in detail-number order.
void FillDuesReceipt(Report& report, Connection& connection, const QString& periodText, const QString& timeText,
                     const QString& payerName, const QString& collectorName, const QString& paymentNumber);

// Sets the paper of a loaded and filled small ticket as long as its content (it comes off a roll).
void FitReceiptToContent(Report& report);

// The template of a print mode: 0 cwpj.grf, 1 cwpj1.grf, 2 cwpj2.grf, 3 dfsj.grf.
QString ReceiptTemplateName(int printMode);

// The A4 receipt always opens the preview; the single receipt previews when receiptPreview is
// set and prints at once otherwise.
void PrintA4DuesReceipt(QWidget* parent, const QString& itemText, const QString& dateText, const QString& payerName,
                        const QString& collectorName, const QString& paymentNumber, Money amount);
void PrintDuesReceipt(QWidget* parent, const QString& periodText, const QString& timeText, const QString& payerName,
                      const QString& collectorName, const QString& paymentNumber);

// The template of the mode laid out with an example payment (2016年1月至2016年3月), its first page
// drawn to fit the size; empty for a mode outside 0–3.
QImage ReceiptSample(int printMode, const QSize& size);

// The receipt of the member's fee record of that number as stored now (shouju.grf), always
// previewed; the receipt settings do not apply to it. False, nothing printed, when the member has
// no fee record of that number (any more).
bool PrintOtherFeeReceipt(QWidget* parent, const QString& memberNumber, const QString& feeNumber);

// The receipt of the member's payment as stored when the print starts, in the print mode set now
// (mode 3 the A4 sheet, any other the single receipt). False, nothing printed, when the member has
// no payment of that number (any more).
bool PrintStoredPaymentReceipt(QWidget* parent, const QString& memberNumber, const QString& paymentNumber);

}  // namespace lumetra
