/*
 * Seeds one member and a payment, has the receipt printed, and compares what reached paper with
 * fixed texts, sizes and distances. Some tests drive the payment, history and print mode windows
 * and read the newest PDF from a temporary folder; others load and fill a Report themselves and
 * inspect its laid-out items, or the rendered page where ink matters. They share one database
 * session, the global application context and the clock, which init puts back before every test
 * and data row. ReportOutput and the Desktop hook are set once at the start and released at the
 * end.
 */
#include <QDir>
#include <QImage>
#include <QPrintDialog>
#include <QProcess>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QtTest>

#include "core/ApplicationContext.h"
#include "dues/DuesHistoryWindow.h"
#include "dues/DuesPaymentWindow.h"
#include "dues/DuesReceipts.h"
#include "dues/ReceiptPrintModeWindow.h"
#include "platform/Clock.h"
#include "platform/report/Report.h"
#include "platform/ui/Desktop.h"
#include "platform/ui/ReportOutput.h"
#include "support/DuesSeed.h"
#include "support/ModalScript.h"
#include "support/PdfText.h"

using namespace lumetra;
using namespace lumetra::test;

// Receipts of a payment as the operator prints them, read back from the PDF and the page model.
class DuesReceiptsTest : public QObject {
    Q_OBJECT
    DuesSession session;
    // Bound to a member of session, so session has to stay declared before it. Assigning through
    // it in init replaces the session's own prompter, not just a copy.
    ScriptedPrompter& prompts = session.prompts;
    // Receives the PDFs of ReportOutput and those the tests write; the folder goes away with the
    // test object.
    QTemporaryDir out;
    // Counted by the modal hook, so a test can tell printing through a dialog from a preview.
    int printDialogs = 0;

    Connection& c() { return session.c(); }
    // Saves 2016年1月–3月 at 411.50 a month through the payment window and prints its receipt.
    QString payAndPrint() {
        // Only the end month is chosen; with no earlier payment the period is expected to start at
        // 2016年1月. Three months at 411.50 make the 1,234.50 that a4Receipt looks for. Saving comes
        // first because the receipt is that of the saved payment.
        DuesPaymentWindow w;
        chooseItem(w, QStringLiteral("组合框_截止月份"), QStringLiteral("3月"));
        setText(w, QStringLiteral("编辑框_月缴金额"), QStringLiteral("411.50"));
        click(w, QStringLiteral("按钮_保存缴费记录"));
        click(w, QStringLiteral("按钮_打印收据"));
        return ReportOutput::lastPdf();
    }
    static QString pageSize(const QString& pdf) {
        QProcess p;
        // Needs the external pdfinfo program. If it can't start, the output stays empty, and the
        // comparison with a paper size fails instead of passing unnoticed.
        p.start(QStringLiteral("pdfinfo"), {pdf});
        p.waitForFinished();
        const QString info = QString::fromUtf8(p.readAllStandardOutput());
        // pdfinfo reports points, 72 to the inch, so millimetres are points × 25.4 / 72: 595.28
        // points give 210. qRound takes a half upwards, which is why a sheet of 148.5 mm is
        // expected as 149.
        const QRegularExpressionMatch m =
            QRegularExpression(QStringLiteral("Page size:\\s+([\\d.]+) x ([\\d.]+) pts")).match(info);
        // Without a match the raw output is returned, so the failed comparison shows what pdfinfo
        // said.
        return m.hasMatch() ? QStringLiteral("%1x%2mm")
                                  .arg(qRound(m.captured(1).toDouble() * 25.4 / 72))
                                  .arg(qRound(m.captured(2).toDouble() * 25.4 / 72))
                            : info;
    }
    // The text without blanks, in compatibility form: the PDF's text layer gives full-width forms
    // ("：", "￥") as their narrow twins, which share the glyphs. The page model has the real texts.
    static QString flat(const QString& text) {
        // "编号：ZZ201601" becomes "编号:ZZ201601". An expected text holding a full-width sign
        // therefore has to go through flat as well; one of plain ideographs and digits can be
        // compared directly.
        QString t = text.normalized(QString::NormalizationForm_KC);
        return t.remove(QRegularExpression(QStringLiteral("\\s")));
    }

    // The distance in millimetres from just inside a box's left or right rule (0.15 mm wide) to
    // the first ink of its text, over the box's middle, on a page drawn at that resolution; the
    // box's width when nothing is inked.
    static double gapToInk(const QImage& page, int dpi, const QRectF& box, Qt::Edge from) {
        // At 600 dpi a millimetre is about 23.6 pixels, at 300 dpi about 11.8. Box coordinates are
        // in millimetres from the page's corner, so one factor serves both axes.
        const double pxPerMm = dpi / 25.4;
        const bool left = from == Qt::LeftEdge;
        const int rule = qRound((left ? box.left() + 0.15 : box.right() - 0.15) * pxPerMm);
        // Starts at the largest value and only shrinks. Callers also demand a gap below the box's
        // width, so a box that printed nothing can't pass as well spaced.
        double gap = box.width();
        // Walks rows 0.1 mm apart through a band of 2 mm around the middle and keeps the smallest
        // gap, since digits and strokes reach differently far at different heights. The band
        // leaves out the rules above and below a box that is clearly taller.
        for (double y = box.center().y() - 1; y <= box.center().y() + 1; y += 0.1)
            for (int x = rule; left ? x < box.right() * pxPerMm : x > box.left() * pxPerMm; x += left ? 1 : -1)
                if (qGray(page.pixel(x, qRound(y * pxPerMm))) < 128) {
                    // Measured from the box's edge, not from the starting column, so a rule
                    // thicker than assumed would show up as a gap of about 0.15 mm and fail the
                    // callers' limits. The first dark pixel ends the row, as those behind it are
                    // further away.
                    gap = qMin(gap, left ? x / pxPerMm - box.left() : box.right() - x / pxPerMm);
                    break;
                }
        return gap;
    }

private slots:
    void initTestCase() {
        QString error;
        QVERIFY2(session.setUp(&error), qPrintable(error));
        ReportOutput::setPdfFolder(out.path());
        // Accepts print dialogs and rejects other dialogs passed to the hook, so the run doesn't
        // wait for an operator.
        Desktop::setModalHook([this](QDialog& d) {
            if (!qobject_cast<QPrintDialog*>(&d)) return int(QDialog::Rejected);
            ++printDialogs;
            return int(QDialog::Accepted);
        });
    }
    void cleanupTestCase() {
        // The hook holds this object's pointer, so it is taken out before the object is destroyed.
        Desktop::setModalHook({});
        ReportOutput::setPdfFolder({});
    }
    void init() {
        // Runs before each data row too. Payments of the previous row have to go, because the
        // tests reuse the receipt number ZZ201601 and the member M001.
        QVERIFY(session.empty({"收费明细表", "收费登记表", "会员信息表"}));
        QVERIFY(seedDuesMember(c(), QStringLiteral("M001"), QStringLiteral("张三"), 411.5));
        // Several tests expect the name preview-0001.pdf or print-0001.pdf, so each begins with an
        // empty folder.
        for (const QString& f : QDir(out.path()).entryList(QDir::Files)) QFile::remove(out.filePath(f));
        prompts = ScriptedPrompter();
        printDialogs = 0;
        ApplicationContext& ctx = appContext();
        // The context is global and outlives a test, so the fields that tests alter are set again
        // here. receiptPrintMode isn't among them: a test that prints through the application has
        // to set it first.
        ctx.currentMemberNumber = QStringLiteral("M001");
        ctx.currentUserName = QStringLiteral("收款员甲");
        ctx.receiptTitle = QStringLiteral("工会会费收据");
        ctx.receiptIssuer = QStringLiteral("某某市总工会");
        ctx.stampImagePath.clear();
        ctx.receiptPreview = true;
        ctx.stubCopyStamp = ctx.accountingCopyStamp = ctx.receiptCopyStamp = false;
        // Receipts print this moment without leading zeros, as 2016年5月15日9时30分5秒; the single-digit
        // month, hour and second make padding show.
        Clock::set(QDateTime(QDate(2016, 5, 15), QTime(9, 30, 5)));
    }

    void a4Receipt() {
        // Modes used throughout: 0 is the small ticket, 1 the half-page voucher, 2 the third-page
        // voucher and 3 the A4 sheet with three copies.
        appContext().receiptPrintMode = 3;
        appContext().receiptPreview = false;  // the A4 sheet previews whatever the switch says
        const QString pdf = payAndPrint();
        // The prefix tells the way taken: preview- for a preview, print- for a print through the
        // dialog.
        QCOMPARE(QFileInfo(pdf).fileName(), QStringLiteral("preview-0001.pdf"));
        QCOMPARE(printDialogs, 0);
        QCOMPARE(pageSize(pdf), QStringLiteral("210x297mm"));
        const QString text = flat(pdfText(pdf));
        // Each text has to stand exactly three times, once per copy, so a copy left blank and a
        // value printed twice both fail. The amount appears in figures and in words: 3 × 411.50 =
        // 1234.50, 壹仟贰佰叁拾肆元伍角.
        for (const QString& part :
             {QStringLiteral("NO：ZZ201601"), QStringLiteral("￥1,234.50"), QStringLiteral("壹仟贰佰叁拾肆元伍角"),
              QStringLiteral("2016年1月至2016年3月会费"), QStringLiteral("2016年5月15日"), QStringLiteral("收款员甲"),
              QStringLiteral("某某市总工会"), QStringLiteral("工会会费收据")})
            QVERIFY2(text.count(flat(part)) == 3, qPrintable(part + QStringLiteral(" in ") + text));
        // The copies differ in these names alone, so each occurs once; three stub copies would
        // pass the check above but not this one.
        for (const QString& copy : {QStringLiteral("存根联"), QStringLiteral("记账联"), QStringLiteral("收据联")})
            QCOMPARE(text.count(copy), 1);
    }

    void singleReceipts_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("paper");
        // No paper size is given because the ticket's height follows its lines;
        // ticketAsLongAsItsLines checks it.
        QTest::newRow("small ticket") << 0 << "";
        // The template's 148.5 mm, not A5's 148.
        QTest::newRow("half-page voucher") << 1 << "210x149mm";
        QTest::newRow("third-page voucher") << 2 << "210x99mm";
    }
    void singleReceipts() {
        QFETCH(int, mode);
        QFETCH(QString, paper);
        appContext().receiptPrintMode = mode;
        const QString pdf = payAndPrint();
        QCOMPARE(QFileInfo(pdf).fileName(), QStringLiteral("preview-0001.pdf"));
        if (!paper.isEmpty()) QCOMPARE(pageSize(pdf), paper);
        const QString text = flat(pdfText(pdf));
        // These values stand on the receipt with their labels, so the label and the value are
        // matched as one string; this also catches a value that landed in another box.
        for (const QString& part : {QStringLiteral("工会会费收据"), QStringLiteral("编号：ZZ201601"),
                                    QStringLiteral("时段：2016年1月至2016年3月"), QStringLiteral("交款人：张三"),
                                    QStringLiteral("时间：2016年5月15日9时30分5秒"), QStringLiteral("收款人：收款员甲"),
                                    QStringLiteral("收款单位某某市总工会")})
            QVERIFY2(text.contains(flat(part)), qPrintable(part + QStringLiteral(" in ") + text));
        // One line per month, in order.
        QVERIFY2(QRegularExpression(QStringLiteral("2016年1月411.50.*2016年2月411.50.*2016年3月411.50"))
                     .match(text)
                     .hasMatch(),
                 qPrintable(text));
    }

    void ticketAsLongAsItsLines() {
        // Returns nothing: it replaces the stored payment with one of that many months at 10 each.
        // A failing QVERIFY leaves only the lambda, not the test function.
        const auto ticketHeight = [this](int months) {
            QVERIFY(session.empty({"收费明细表", "收费登记表"}));
            QStringList list;
            // Counts on past December: m = 13 gives 2016 + 1 and 1 + 1, so 2017年2月.
            for (int m = 0; m < months; ++m) list << QStringLiteral("%1年%2月").arg(2016 + m / 12).arg(m % 12 + 1);
            QVERIFY(seedDuesPayment(c(), QStringLiteral("ZZ201601"), QStringLiteral("M001"), Clock::now(), list, 10));
        };
        QList<double> heights;
        for (int months : {3, 24}) {
            ticketHeight(months);
            Report r;
            QVERIFY(r.load(ReceiptTemplateName(0)));
            FillDuesReceipt(r, c(), QStringLiteral("时段"), QStringLiteral("时间"), QStringLiteral("张三"),
                            QStringLiteral("甲"), QStringLiteral("ZZ201601"));
            // Comes after filling, when the lines are known, and before layout, which takes the
            // page size from the report.
            FitReceiptToContent(r);
            const ReportPages pages = r.layout();
            // Even 24 months stay on one page: a ticket grows and isn't broken.
            QCOMPARE(pages.pages.size(), 1);
            QCOMPARE(pages.pageSize.width(), 80.0);
            double bottom = 0;
            // The lowest edge of anything placed on the page. Content must end above the paper's
            // end, yet by less than 5 mm, so neither a cut-off line nor a long blank tail passes.
            for (const ReportItem& item : pages.pages.first().items) bottom = std::max(bottom, item.rect.bottom());
            QVERIFY(bottom <= pages.pageSize.height());
            QVERIFY(pages.pageSize.height() - bottom < 5);  // the bottom margin only
            // At least, not exactly, since other texts on the ticket may contain the sign too.
            QCOMPARE(pages.pages.first().texts().filter(QStringLiteral("月")).size() >= months, true);
            heights << pages.pageSize.height();
        }
        QVERIFY(heights[0] < 100);
        // From 3 to 24 months are 21 lines, 105 mm; one millimetre is allowed for rounding, so the
        // second ticket must be more than 104 mm longer.
        QVERIFY(heights[1] > heights[0] + 21 * 5 - 1);  // 21 more lines of 5 mm
    }

    // Two years of months run a voucher onto further pages; each page names the payment, so a
    // page torn off can be matched to it.
    void voucherPagesNameThePayment_data() {
        QTest::addColumn<int>("mode");
        QTest::newRow("half-page voucher") << 1;
        QTest::newRow("third-page voucher") << 2;
    }
    void voucherPagesNameThePayment() {
        QFETCH(int, mode);
        appContext().receiptPrintMode = mode;
        QStringList months;
        for (int m = 0; m < 24; ++m) months << QStringLiteral("%1年%2月").arg(2016 + m / 12).arg(m % 12 + 1);
        // The amount of 10 is chosen for counting: each month prints 10.00, while the total of
        // 240.00 doesn't contain that string.
        QVERIFY(seedDuesPayment(c(), QStringLiteral("ZZ201601"), QStringLiteral("M001"), Clock::now(), months, 10));
        PrintDuesReceipt(nullptr, QStringLiteral("2016年1月至2017年12月"), QStringLiteral("2016年5月15日9时30分5秒"),
                         QStringLiteral("张三"), QStringLiteral("收款员甲"), QStringLiteral("ZZ201601"));
        // Pages are separated by form feeds in the extracted text; one after the last page leaves
        // an empty entry, which would fail the checks on each page.
        QStringList pages = pdfText(ReportOutput::lastPdf()).split(QLatin1Char('\f'));
        pages.removeAll(QString());
        // With a single page, first and last would be the same and the signature checks below
        // would contradict each other.
        QVERIFY2(pages.size() >= 2, qPrintable(pages.join(QStringLiteral("\n----\n"))));
        for (const QString& page : pages) {
            const QString text = flat(page);
            for (const QString& part : {QStringLiteral("编号：ZZ201601"), QStringLiteral("交款人：张三"),
                                        QStringLiteral("时段：2016年1月至2017年12月")})
                QVERIFY2(text.contains(flat(part)), qPrintable(part + QStringLiteral(" in ") + text));
        }
        // Every month once, the signature on the last page only.
        const QString all = flat(pages.join(QString()));
        // Counted over the joined pages, so a month lost or repeated at a page break shows as 23
        // or 25.
        QCOMPARE(all.count(QStringLiteral("10.00")), 24);
        QVERIFY(!flat(pages.first()).contains(flat(QStringLiteral("收款人：收款员甲"))));
        QVERIFY(flat(pages.last()).contains(flat(QStringLiteral("收款人：收款员甲"))));
    }

    // The amounts stand clear of the table's right rule, on the page as printed: the ink of the
    // digits ends at least a millimetre before the rule.
    void amountsClearOfTheRule_data() {
        QTest::addColumn<int>("mode");
        QTest::newRow("small ticket") << 0;
        QTest::newRow("half-page voucher") << 1;
        QTest::newRow("third-page voucher") << 2;
    }
    void amountsClearOfTheRule() {
        QFETCH(int, mode);
        // A single month with a long amount, because a right-aligned column's closeness to the
        // rule is what is measured.
        QVERIFY(seedDuesPayment(c(), QStringLiteral("ZZ201601"), QStringLiteral("M001"), Clock::now(),
                                {QStringLiteral("2016年1月")}, 8888.88));
        Report r;
        QVERIFY(r.load(ReceiptTemplateName(mode)));
        FillDuesReceipt(r, c(), QStringLiteral("2016年1月至2016年1月"), QStringLiteral("时间"), QStringLiteral("张三"),
                        QStringLiteral("甲"), QStringLiteral("ZZ201601"));
        // Only the ticket adapts its height; the vouchers keep the size of their template.
        if (mode == 0) FitReceiptToContent(r);
        const ReportPages pages = r.layout();
        // Points into pages, which therefore has to live until the last use of amount. The item is
        // found by its box name and text together.
        const ReportItem* amount = nullptr;
        for (const ReportItem& item : pages.pages.first().items)
            if (item.source == QStringLiteral("实缴金额") && item.text == QStringLiteral("8888.88")) amount = &item;
        QVERIFY(amount);
        const QString pdf = out.filePath(QStringLiteral("amount.pdf"));
        // The page is drawn from the same report that was laid out above, so the item's rectangle
        // also fits the rendered picture.
        QVERIFY(ReportOutput::writePdf(r, pdf));
        const QImage page = pdfPageImage(pdf, 600);
        QVERIFY(!page.isNull());
        const double gap = gapToInk(page, 600, amount->rect, Qt::RightEdge);
        // The lower limit is the clearance wanted; the upper one rules out that no ink was found
        // at all.
        QVERIFY2(gap >= 1.0 && gap < amount->rect.width(), qPrintable(QString::number(gap)));
    }

    // The A4 receipt's values keep off the rule at their left as a grid's cells do: the first ink
    // of each stands at least the cell padding (1 mm, less the glyph's own bearing) inside it.
    void a4ValuesKeepOffTheirRules() {
        Report r;
        QVERIFY(r.load(ReceiptTemplateName(3)));
        FillA4DuesReceipt(r, QStringLiteral("2016年1月至2016年3月会费"), QStringLiteral("2016年5月15日"),
                          QStringLiteral("张三"), QStringLiteral("甲"), QStringLiteral("ZZ201601"),
                          Money::fromCents(123450));
        const ReportPages pages = r.layout();
        QCOMPARE(pages.pages.size(), 1);
        const QString pdf = out.filePath(QStringLiteral("a4.pdf"));
        QVERIFY(ReportOutput::writePdf(r, pdf));
        const QImage page = pdfPageImage(pdf, 300);
        QVERIFY(!page.isNull());
        int values = 0;
        for (const ReportItem& item : pages.pages.first().items) {
            // Takes bordered boxes that hold text and aren't labels, as only values are to keep
            // this distance.
            if (!item.border || item.text.isEmpty() || item.source.startsWith(QStringLiteral("标签_"))) continue;
            ++values;
            const double gap = gapToInk(page, 300, item.rect, Qt::LeftEdge);
            // The limit lies a tenth below the padding; at 300 dpi a pixel is about 0.085 mm, so
            // this leaves room for one pixel of rounding.
            QVERIFY2(gap >= 0.9 && gap < item.rect.width(),
                     qPrintable(QStringLiteral("%1: %2 mm").arg(item.source).arg(gap)));
        }
        // Also guards the loop: were the boxes renamed or left empty, it would check nothing and
        // still pass.
        QCOMPARE(values, 12);  // 交款人, 交款事由, 费用大写 and 费用小写 of the three copies
    }

    void stampsPerFlag_data() {
        // Both lists run in the order stub, accounting, receipt copy, the order of the picture
        // boxes 图章1 to 图章3.
        QTest::addColumn<QList<bool>>("flags");
        QTest::addColumn<bool>("readable");
        QTest::addColumn<QList<bool>>("stamped");
        QTest::newRow("all three") << QList<bool>{true, true, true} << true << QList<bool>{true, true, true};
        QTest::newRow("receipt copy only")
            << QList<bool>{false, false, true} << true << QList<bool>{false, false, true};
        QTest::newRow("none") << QList<bool>{false, false, false} << true << QList<bool>{false, false, false};
        // With all flags on and a file that is no picture, the receipt must still be made, only
        // without stamps.
        QTest::newRow("unreadable stamp file")
            << QList<bool>{true, true, true} << false << QList<bool>{false, false, false};
    }
    void stampsPerFlag() {
        QFETCH(QList<bool>, flags);
        QFETCH(bool, readable);
        QFETCH(QList<bool>, stamped);
        ApplicationContext& ctx = appContext();
        ctx.stampImagePath = out.filePath(QStringLiteral("章.png"));
        if (readable) {
            QImage stamp(60, 60, QImage::Format_ARGB32);
            stamp.fill(Qt::red);
            QVERIFY(stamp.save(ctx.stampImagePath));
        } else {
            // Plain text under a .png name: the file exists and opens, but can't be decoded as an
            // image.
            QFile f(ctx.stampImagePath);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("no picture");
        }
        ctx.stubCopyStamp = flags[0];
        ctx.accountingCopyStamp = flags[1];
        ctx.receiptCopyStamp = flags[2];
        Report r;
        QVERIFY(r.load(ReceiptTemplateName(3)));
        // 3600 cents print as ￥36.00 and, there being no 角, as 叁拾陆元整.
        FillA4DuesReceipt(r, QStringLiteral("事由"), QStringLiteral("2016年5月15日"), QStringLiteral("张三"),
                          QStringLiteral("甲"), QStringLiteral("ZZ201601"), Money::fromCents(3600));
        const ReportPages pages = r.layout();
        QCOMPARE(pages.pages.size(), 1);
        // A picture box without a picture puts nothing on the page.
        QList<bool> seen{false, false, false};
        // Copy 1 goes to seen[0]. A box missing from the page and one with a null picture both
        // leave false, so either way of leaving out a stamp is accepted.
        for (const ReportItem& item : pages.pages.first().items)
            for (int copy = 1; copy <= 3; ++copy)
                if (item.source == QStringLiteral("图章%1").arg(copy)) seen[copy - 1] = !item.picture.isNull();
        QCOMPARE(seen, stamped);
        const QStringList texts = pages.pages.first().texts();
        // Texts come from the page model here, so the full-width signs are compared as they are.
        // They must stand on all three copies whatever the stamps do.
        QCOMPARE(texts.count(QStringLiteral("NO：ZZ201601")), 3);
        QCOMPARE(texts.count(QStringLiteral("￥36.00")), 3);
        QCOMPARE(texts.count(QStringLiteral("叁拾陆元整")), 3);
    }

    void printAtOnceAndModeChange() {
        // Mode 1 without preview: the print dialog, then the printer; no preview.
        appContext().receiptPrintMode = 1;
        appContext().receiptPreview = false;
        DuesPaymentWindow w;
        chooseItem(w, QStringLiteral("组合框_截止月份"), QStringLiteral("3月"));
        click(w, QStringLiteral("按钮_保存缴费记录"));
        click(w, QStringLiteral("按钮_打印收据"));
        QCOMPARE(printDialogs, 1);
        QCOMPARE(QFileInfo(ReportOutput::lastPdf()).fileName(), QStringLiteral("print-0001.pdf"));
        QCOMPARE(pageSize(ReportOutput::lastPdf()), QStringLiteral("210x149mm"));

        // The mode changed in its window applies to the next print of the same payment.
        ReceiptPrintModeWindow settings;
        // Choosing the button isn't enough; the mode reaches the context with 按钮_确定.
        settings.findChild<QRadioButton*>(QStringLiteral("单选框_三分空白凭证模式"))->click();
        click(settings, QStringLiteral("按钮_确定"));
        QCOMPARE(appContext().receiptPrintMode, 2);
        // The payment window was opened while mode 1 applied, so this passes only if the mode is
        // read at each print and not kept from the window's start.
        click(w, QStringLiteral("按钮_打印收据"));
        QCOMPARE(QFileInfo(ReportOutput::lastPdf()).fileName(), QStringLiteral("print-0002.pdf"));
        QCOMPARE(pageSize(ReportOutput::lastPdf()), QStringLiteral("210x99mm"));
    }

    void reprintNamesTheStoredCollector() {
        appContext().receiptPrintMode = 0;
        // Stored under another collector and an earlier date than the context and clock give, so a
        // reprint that took today's values would be noticed.
        QVERIFY(seedDuesPayment(
            c(), QStringLiteral("ZZ201607"), QStringLiteral("M001"), QDateTime(QDate(2016, 3, 1), QTime(8, 0)),
            {QStringLiteral("2016年1月"), QStringLiteral("2016年2月")}, 411.5, QStringLiteral("收款员乙")));
        DuesHistoryWindow w;
        click(w, QStringLiteral("按钮_打印会费收据"));
        const QString text = flat(pdfText(ReportOutput::lastPdf()));
        QVERIFY2(text.contains(flat(QStringLiteral("收款人：收款员乙"))), qPrintable(text));
        // The user signed in now must not appear as the one who took the money.
        QVERIFY(!text.contains(QStringLiteral("收款员甲")));
        QVERIFY(text.contains(flat(QStringLiteral("时段：2016年1月至2016年2月"))));
        QVERIFY(text.contains(flat(QStringLiteral("时间：2016年3月1日8时0分0秒"))));

        // The A4 reprint takes the total of the history window.
        appContext().receiptPrintMode = 3;
        // Same window, other mode: 2 × 411.50 = 823.00, with 捌佰贰拾叁元整 in words, once on each of the
        // three copies.
        click(w, QStringLiteral("按钮_打印会费收据"));
        const QString a4 = flat(pdfText(ReportOutput::lastPdf()));
        QCOMPARE(a4.count(flat(QStringLiteral("￥823.00"))), 3);
        QCOMPARE(a4.count(QStringLiteral("捌佰贰拾叁元整")), 3);
        QCOMPARE(a4.count(QStringLiteral("2016年3月1日")), 3);
    }
};

// Supplies main with the application object that widgets need. The .moc include below is required
// because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(DuesReceiptsTest)
#include "tst_db_duesreceipts.moc"
