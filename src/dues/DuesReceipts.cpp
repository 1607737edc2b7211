/*
 * Fills receipt templates for dues payments and other fees, sends them to preview or printer, and
 * draws sample pictures of them. The print mode picks the template: the A4 sheet carries three
 * copies with the amount, while the single receipt lists its months from a query or a recordset. A
 * report is loaded, filled and then, for the small ticket, cut to length, because the fitting
 * measures the filled content. Title, issuer, stamps and print settings come from the shared
 * application context.
 */
#include "dues/DuesReceipts.h"

#include <QPainter>
#include <algorithm>

#include "core/ApplicationContext.h"
#include "dues/DuesPayments.h"
#include "dues/OtherFeeStore.h"
#include "platform/DateText.h"
#include "platform/report/Report.h"
#include "platform/ui/ReportOutput.h"
#include "services/TextFormat.h"

namespace lumetra {

namespace {

constexpr int kTicketMode = 0;
constexpr int kA4Mode = 3;

// The column names are also those of the sample's recordset in ReceiptSample. Ordering by detail
// number keeps the months in the sequence in which the payment numbered them.
const QString kDetailQuery = QStringLiteral(
    "SELECT \"缴费年月\", \"实缴金额\" FROM \"收费明细表\" WHERE \"总账编号\" = ? ORDER BY \"明细编号\"");

void setCopies(Report& report, const QString& box, const QString& text) {
    // The box names carry the copy number as suffix: 标题 stands for 标题1, 标题2 and 标题3.
    for (int copy = 1; copy <= 3; ++copy) report.setBoxText(box + QString::number(copy), text);
}

void fillSingleReceiptBoxes(Report& report, const QString& periodText, const QString& timeText,
                            const QString& payerName, const QString& collectorName, const QString& paymentNumber) {
    // Sets the text boxes alone. The caller supplies the month rows, which lets live, stored and
    // sample receipts share this.
    const ApplicationContext& ctx = appContext();
    report.setBoxText(QStringLiteral("票据标题"), ctx.receiptTitle);
    report.setBoxText(QStringLiteral("票据编号"), QStringLiteral("编号：") + paymentNumber);
    report.setBoxText(QStringLiteral("缴费时段"), QStringLiteral("时段：") + periodText);
    report.setBoxText(QStringLiteral("交款人"), QStringLiteral("交款人：") + payerName);
    report.setBoxText(QStringLiteral("交款时间"), QStringLiteral("时间：") + timeText);
    report.setBoxText(QStringLiteral("收款人"), collectorName);
    report.setBoxText(QStringLiteral("单位前缀"), QStringLiteral("收款单位"));
    report.setBoxText(QStringLiteral("落款单位"), ctx.receiptIssuer);
}

}  // namespace

void FitReceiptToContent(Report& report) {
    // Laid out once on a long strip to find where the last line ends.
    const ReportTemplate& t = report.layoutTemplate();
    // Copied before the size is changed: the width is reused for each trial and the whole size is
    // restored when there is nothing to measure.
    const QSizeF paper = t.pageSize;
    constexpr double stripCm = 500;
    report.setPaperSize(QSizeF(paper.width(), stripCm), false);
    const ReportPages strip = report.layout();
    double bottomMm = 0;
    if (!strip.pages.isEmpty())
        for (const ReportItem& item : strip.pages.first().items) bottomMm = std::max(bottomMm, item.rect.bottom());
    if (bottomMm <= 0) {
        report.setPaperSize(paper, false);
        return;
    }
    // The last band may reach a little below its last box: grow by millimetres until one page holds it.
    double heightCm = bottomMm / 10.0 + t.margins.bottom();
    // The 50 trials add 0 to 4.9 cm. If none gives a single page, the last height tried stays set.
    for (int step = 0; step < 50; ++step, heightCm += 0.1) {
        report.setPaperSize(QSizeF(paper.width(), heightCm), false);
        if (report.layout().pages.size() <= 1) return;
    }
}

namespace {
// A filled single receipt: a small ticket as long as its content; previewed or printed at once
// as the settings say.
void printSingleReceipt(Report& report, QWidget* parent) {
    const ApplicationContext& ctx = appContext();
    // The report must be filled by now, as the length is taken from its laid-out content. The
    // other modes keep the paper size of their template.
    if (ctx.receiptPrintMode == kTicketMode) FitReceiptToContent(report);
    if (ctx.receiptPreview)
        ReportOutput::preview(report, parent);
    else
        ReportOutput::print(report, parent);
}
}  // namespace

QString ReceiptDateText(const QDateTime& occurredAt) {
    const QDate d = occurredAt.date();
    // Month and day are not padded with zeros: 2016年3月5日.
    return QStringLiteral("%1年%2月%3日").arg(d.year()).arg(d.month()).arg(d.day());
}

QString ReceiptTemplateName(int printMode) {
    switch (printMode) {
        case 1:
            return QStringLiteral("cwpj1.grf");
        case 2:
            return QStringLiteral("cwpj2.grf");
        case kA4Mode:
            return QStringLiteral("dfsj.grf");
        // Covers the ticket mode and also any unknown value, so a template name is returned for
        // every setting.
        default:
            return QStringLiteral("cwpj.grf");
    }
}

void FillA4DuesReceipt(Report& report, const QString& itemText, const QString& dateText, const QString& payerName,
                       const QString& collectorName, const QString& paymentNumber, Money amount) {
    const ApplicationContext& ctx = appContext();
    setCopies(report, QStringLiteral("标题"), ctx.receiptTitle);
    setCopies(report, QStringLiteral("编号"), QStringLiteral("NO：") + paymentNumber);
    setCopies(report, QStringLiteral("收款日期"), dateText);
    setCopies(report, QStringLiteral("交款人"), payerName);
    setCopies(report, QStringLiteral("交款事由"), itemText);
    setCopies(report, QStringLiteral("费用大写"), CapitalMoneyText(amount));
    setCopies(report, QStringLiteral("费用小写"), amount.currencyText());
    setCopies(report, QStringLiteral("收款人"), collectorName);
    setCopies(report, QStringLiteral("收款单位"), ctx.receiptIssuer);
    // The order must match the copy numbers: stub is copy 1, accounting copy 2, receipt copy 3.
    const bool stamps[] = {ctx.stubCopyStamp, ctx.accountingCopyStamp, ctx.receiptCopyStamp};
    // An empty path and a picture that cannot be loaded both give a null image, and then no stamp
    // box is touched.
    const QImage stamp = ctx.stampImagePath.isEmpty() ? QImage() : QImage(ctx.stampImagePath);
    for (int copy = 1; copy <= 3; ++copy)
        if (stamps[copy - 1] && !stamp.isNull()) report.setBoxPicture(QStringLiteral("图章%1").arg(copy), stamp);
}

void FillDuesReceipt(Report& report, Connection& connection, const QString& periodText, const QString& timeText,
                     const QString& payerName, const QString& collectorName, const QString& paymentNumber) {
    fillSingleReceiptBoxes(report, periodText, timeText, payerName, collectorName, paymentNumber);
    // The months are fetched by payment number through this connection, so the payment's rows must
    // already be stored.
    report.setQuery(connection, kDetailQuery, {paymentNumber});
}

void PrintA4DuesReceipt(QWidget* parent, const QString& itemText, const QString& dateText, const QString& payerName,
                        const QString& collectorName, const QString& paymentNumber, Money amount) {
    Report report;
    if (report.load(ReceiptTemplateName(kA4Mode)))
        FillA4DuesReceipt(report, itemText, dateText, payerName, collectorName, paymentNumber, amount);
    // The A4 sheet is previewed regardless of the receiptPreview setting, which applies to single
    // receipts.
    ReportOutput::preview(report, parent);
}

void PrintDuesReceipt(QWidget* parent, const QString& periodText, const QString& timeText, const QString& payerName,
                      const QString& collectorName, const QString& paymentNumber) {
    const ApplicationContext& ctx = appContext();
    Report report;
    if (report.load(ReceiptTemplateName(ctx.receiptPrintMode)))
        FillDuesReceipt(report, *ctx.sharedConnection, periodText, timeText, payerName, collectorName, paymentNumber);
    printSingleReceipt(report, parent);
}

// Returns false when the payment is not found or cannot be read, and nothing is output then. True
// means that the receipt was handed on for output, not that paper was printed.
bool PrintStoredPaymentReceipt(QWidget* parent, const QString& memberNumber, const QString& paymentNumber) {
    const ApplicationContext& ctx = appContext();
    // Header, payer name and months come from one read, so the receipt cannot mix two states of
    // the payment.
    std::optional<StoredPayment> p = ReadStoredPayment(*ctx.sharedConnection, memberNumber, paymentNumber);
    if (!p) return false;
    const QString period = p->startMonth + QStringLiteral("至") + p->endMonth;
    if (ctx.receiptPrintMode == kA4Mode) {
        // The reason reads, for example, 2016年1月至2016年3月会费, and the amount is the stored total,
        // not a sum of the month rows.
        PrintA4DuesReceipt(parent, period + QStringLiteral("会费"), ReceiptDateText(p->occurredAt), p->payerName,
                           p->collector, p->number, p->total);
        return true;
    }
    Report report;
    if (report.load(ReceiptTemplateName(ctx.receiptPrintMode))) {
        fillSingleReceiptBoxes(report, period, LongDateText(p->occurredAt), p->payerName, p->collector, p->number);
        // Uses the months already read instead of the query that FillDuesReceipt sets, which would
        // read them a second time.
        report.setRecordset(p->months);
    }
    printSingleReceipt(report, parent);
    return true;
}

QImage ReceiptSample(int printMode, const QSize& size) {
    // Unlike ReceiptTemplateName, which falls back to the ticket template, a mode outside 0 to 3
    // gives a null image here. So do a template that fails to load and a layout without pages.
    if (printMode < 0 || printMode > kA4Mode) return {};
    Report report;
    if (!report.load(ReceiptTemplateName(printMode))) return {};
    const QString period = QStringLiteral("2016年1月至2016年3月");
    if (printMode == kA4Mode) {
        FillA4DuesReceipt(report, period + QStringLiteral("会费"), QStringLiteral("2016年3月5日"),
                          QStringLiteral("张三"), QStringLiteral("admin"), QStringLiteral("ZZ201601"),
                          Money::fromCents(3600));
    } else {
        fillSingleReceiptBoxes(report, period, QStringLiteral("2016年3月5日9时30分0秒"), QStringLiteral("张三"),
                               QStringLiteral("admin"), QStringLiteral("ZZ201601"));
        Recordset months;
        months.reset({QStringLiteral("缴费年月"), QStringLiteral("实缴金额")}, {FieldKind::Text, FieldKind::Real},
                     {{QStringLiteral("2016年1月"), 12.0},
                      {QStringLiteral("2016年2月"), 12.0},
                      {QStringLiteral("2016年3月"), 12.0}});
        report.setRecordset(months);
        // Fitted just as for printing, so the sample has the proportions of the real ticket.
        if (printMode == kTicketMode) FitReceiptToContent(report);
    }
    const ReportPages pages = report.layout();
    if (pages.pages.isEmpty()) return {};
    const QSizeF paper = pages.pageSize;
    // The smaller ratio keeps the whole page inside the requested size: a 20 × 30 page in 400 ×
    // 300 pixels takes min(20, 10) = 10 and becomes 200 × 300.
    const double scale = std::min(size.width() / paper.width(), size.height() / paper.height());
    const QSize pixels(int(paper.width() * scale), int(paper.height() * scale));
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so the background has to be painted first.
    image.fill(Qt::white);
    QPainter painter(&image);
    paintReportPage(painter, pages, 0, QSizeF(pixels));
    return image;
}

bool PrintOtherFeeReceipt(QWidget* parent, const QString& memberNumber, const QString& feeNumber) {
    Recordset row;
    // A failed read and a fee without a row are treated alike: false, and no preview opens.
    if (!ReadFeeReceiptRow(*appContext().sharedConnection, memberNumber, feeNumber, row) || row.recordCount() == 0)
        return false;
    Report report;
    // The whole row goes in as the recordset; no boxes are filled from code as they are for dues.
    if (report.load(QStringLiteral("shouju.grf"))) report.setRecordset(row);
    ReportOutput::preview(report, parent);
    return true;
}

}  // namespace lumetra
