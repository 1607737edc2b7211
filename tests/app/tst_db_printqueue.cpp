#include <QAction>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPageSize>
#include <QPrintDialog>
#include <QTimer>
#include <QToolBar>
#include <QtTest>

#include "core/ApplicationContext.h"
#include "dues/DuesReceipts.h"
#include "dues/OtherFeeStore.h"
#include "platform/Clock.h"
#include "platform/report/Report.h"
#include "platform/ui/Desktop.h"
#include "platform/ui/ReportOutput.h"
#include "platform/ui/ReportPreview.h"
#include "records/TransferRecords.h"
#include "services/ListReport.h"
#include "support/DuesSeed.h"
#include "support/PdfText.h"
#include "support/RecordSeed.h"

using namespace lumetra;
using namespace lumetra::test;

namespace {

// The print dialog as the operator's OK leaves it: its choices set on the printer.
int acceptPrintDialog(QDialog& d) {
    if (!qobject_cast<QPrintDialog*>(&d)) return int(QDialog::Rejected);
    d.show();
    d.accept();
    return d.result();
}

// The preview's own print button, pressed: it opens the print dialog, which is accepted, and prints.
int printFromPreview(QDialog& d) {
    if (qobject_cast<QPrintDialog*>(&d)) return acceptPrintDialog(d);
    if (!qobject_cast<ReportPreviewWindow*>(&d)) return int(QDialog::Rejected);
    if (auto* bar = d.findChild<QToolBar*>())
        for (QAction* a : bar->actions())
            if (a->text() == QStringLiteral("打印")) a->trigger();
    return d.result();
}

// How far apart two renderings of a page are: the ink of blocks of about 3 mm compared, over the
// area both cover (a queue rounds custom paper to whole points), against the ink of b: 0 the same,
// 1 as far as a blank page. turned: a is b turned a quarter either way.
double pageDistance(const QImage& a, const QImage& b, bool turned, int block) {
    const auto inkBlocks = [block](const QImage& i, const QSize& area) {
        QList<int> ink((area.width() / block + 1) * (area.height() / block + 1), 0);
        for (int y = 0; y < area.height(); ++y)
            for (int x = 0; x < area.width(); ++x)
                if (qGray(i.pixel(x, y)) < 160) ++ink[(y / block) * (area.width() / block + 1) + x / block];
        return ink;
    };
    QList<QImage> candidates;
    if (turned)
        for (const int angle : {90, -90}) candidates << b.transformed(QTransform().rotate(angle));
    else
        candidates << b;
    double best = 1;
    for (const QImage& candidate : candidates) {
        const QSize area = a.size().boundedTo(candidate.size());
        if ((a.size() - area).width() > 2 || (a.size() - area).height() > 2 || (candidate.size() - area).width() > 2 ||
            (candidate.size() - area).height() > 2)
            continue;
        const QList<int> x = inkBlocks(a, area), y = inkBlocks(candidate, area);
        qint64 differ = 0, ink = 0;
        for (qsizetype k = 0; k < x.size(); ++k) {
            differ += qAbs(x[k] - y[k]);
            ink += y[k];
        }
        if (ink > 0) best = qMin(best, double(differ) / double(ink));
    }
    return best;
}

}  // namespace

// Prints go through the program's own print path (print dialog or preview, then the printer) to a
// private CUPS server whose default queue is cups-pdf; the PDF that queue writes has the report's
// paper, orientation and pages. The queue's PDF comes from PostScript, so its text layer is not
// the program's: the page is compared, rendered, with the report's own PDF of the same print.
class PrintQueueTest : public QObject {
    Q_OBJECT
    DuesSession session;
    QTemporaryDir scratch;
    QString outFolder;

    Connection& c() { return session.c(); }

    // The queue's files for jobs named stem, with the time each was last written. A new server
    // numbers its jobs from 1 again, so a job can rewrite a file an earlier run left behind.
    QHash<QString, QDateTime> queuePdfs(const QString& stem) const {
        QHash<QString, QDateTime> files;
        for (const QFileInfo& f :
             QDir(outFolder).entryInfoList({stem + QStringLiteral("*.pdf")}, QDir::Files, QDir::Time))
            files.insert(f.fileName(), f.lastModified());
        return files;
    }
    // The file the queue writes for the next job named stem, once it is complete.
    QString awaitQueuePdf(const QString& stem, const QHash<QString, QDateTime>& before) const {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 90000) {
            const QHash<QString, QDateTime> now = queuePdfs(stem);
            for (auto f = now.cbegin(); f != now.cend(); ++f) {
                const QString path = QDir(outFolder).filePath(f.key());
                if (before.value(f.key()) != f.value() && !pdfPageSizeMm(path).isEmpty()) return path;
            }
            QTest::qWait(200);
        }
        return {};
    }

    // Prints with the hook answering the windows; the queue's PDF for the job named stem has the
    // paper and the page of own, the same print written by the program straight to a PDF file.
    void checkQueued(const QString& stem, const QString& own, bool standardLandscape,
                     const std::function<void()>& print, const std::function<int(QDialog&)>& hook) {
        const QHash<QString, QDateTime> before = queuePdfs(stem);
        Desktop::setModalHook(hook);
        print();
        Desktop::setModalHook({});
        const QString queued = awaitQueuePdf(stem, before);
        QVERIFY2(!queued.isEmpty(),
                 qPrintable(QStringLiteral("no PDF from the queue for %1 in %2").arg(stem, outFolder)));
        const QSizeF size = pdfPageSizeMm(queued);
        const QSizeF paper = standardLandscape ? pdfPageSizeMm(own).transposed() : pdfPageSizeMm(own);
        QVERIFY2(!paper.isEmpty() && qAbs(size.width() - paper.width()) < 1 && qAbs(size.height() - paper.height()) < 1,
                 qPrintable(QStringLiteral("%1: %2 x %3 mm, the report has %4 x %5 mm")
                                .arg(stem)
                                .arg(size.width())
                                .arg(size.height())
                                .arg(paper.width())
                                .arg(paper.height())));
        // The same page: every line of text in the same place and size. A standard sheet printed
        // landscape comes out upright with the page turned a quarter on it.
        const QImage a = pdfPageImage(queued, 60), b = pdfPageImage(own, 60);
        QVERIFY(!a.isNull() && !b.isNull());
        const double apart = pageDistance(a, b, standardLandscape, 7);
        QVERIFY2(apart < 0.35,
                 qPrintable(QStringLiteral("%1: the queue's page is %2 apart from the report's").arg(stem).arg(apart)));
        QFile::remove(queued);
    }
    void checkQueued(const Report& expected, const std::function<void()>& print,
                     const std::function<int(QDialog&)>& hook) {
        const QString stem = QFileInfo(expected.layoutTemplate().origin).completeBaseName();
        const QString own = scratch.filePath(stem + QStringLiteral("-own.pdf"));
        QVERIFY(ReportOutput::writePdf(expected, own));
        const QSizeF paper = expected.layout().pageSize;
        // A4 and the other standard sheets on their side; a ticket or a voucher form is paper of its own.
        const bool standardLandscape =
            paper.width() > paper.height() &&
            QPageSize::id(paper.transposed(), QPageSize::Millimeter, QPageSize::ExactMatch) != QPageSize::Custom;
        checkQueued(stem, own, standardLandscape, print, hook);
    }

private slots:
    void initTestCase() {
        QString error;
        QVERIFY2(session.setUp(&error), qPrintable(error));
        // scripts/test starts the server (scripts/cups-test-server); without it this test fails.
        QVERIFY2(qEnvironmentVariableIsSet("CUPS_SERVER") && qEnvironmentVariableIsSet("LUMETRA_CUPS_OUT"),
                 "no private CUPS server: start scripts/cups-test-server");
        outFolder = qEnvironmentVariable("LUMETRA_CUPS_OUT");
        ReportOutput::setPdfFolder({});
        qunsetenv("LUMETRA_PRINT_TO_PDF");
        QVERIFY(session.empty({"收费明细表", "收费登记表", "会员信息表", "会员缴费记录表", "会员缴费项目表"}));
        QVERIFY(seedDuesMember(c(), QStringLiteral("M001"), QStringLiteral("张建国"), 12));
        QVERIFY(seedDuesPayment(c(), QStringLiteral("ZZ202604"), QStringLiteral("M001"),
                                QDateTime(QDate(2026, 4, 2), QTime(9, 30)),
                                {QStringLiteral("2026年4月"), QStringLiteral("2026年5月")}, 12));
        ApplicationContext& ctx = appContext();
        ctx.receiptTitle = QStringLiteral("工会会费收据");
        ctx.receiptIssuer = QStringLiteral("某某市总工会");
        ctx.currentUserName = QStringLiteral("收款员甲");
        ctx.stampImagePath.clear();
    }
    void cleanupTestCase() { Desktop::setModalHook({}); }

    // Modes 0–2 print at once (the print dialog, then the printer); the A4 sheet is previewed and
    // printed from the preview.
    void receiptModes_data() {
        QTest::addColumn<int>("mode");
        QTest::newRow("ticket") << 0;
        QTest::newRow("half-page voucher") << 1;
        QTest::newRow("third-page voucher") << 2;
        QTest::newRow("A4 sheet") << 3;
    }
    void receiptModes() {
        QFETCH(int, mode);
        ApplicationContext& ctx = appContext();
        ctx.receiptPrintMode = mode;
        ctx.receiptPreview = false;
        Report expected;
        QVERIFY(expected.load(ReceiptTemplateName(mode)));
        const QString period = QStringLiteral("2026年4月至2026年5月");
        if (mode == 3) {
            FillA4DuesReceipt(expected, period + QStringLiteral("会费"), QStringLiteral("2026年4月2日"),
                              QStringLiteral("张建国"), QStringLiteral("收款员甲"), QStringLiteral("ZZ202604"),
                              Money::fromCents(2400));
            checkQueued(
                expected,
                [&] {
                    PrintA4DuesReceipt(nullptr, period + QStringLiteral("会费"), QStringLiteral("2026年4月2日"),
                                       QStringLiteral("张建国"), QStringLiteral("收款员甲"), QStringLiteral("ZZ202604"),
                                       Money::fromCents(2400));
                },
                printFromPreview);
            return;
        }
        FillDuesReceipt(expected, c(), period, QStringLiteral("2026年4月2日9时30分0秒"), QStringLiteral("张建国"),
                        QStringLiteral("收款员甲"), QStringLiteral("ZZ202604"));
        if (mode == 0) FitReceiptToContent(expected);
        checkQueued(
            expected,
            [&] {
                PrintDuesReceipt(nullptr, period, QStringLiteral("2026年4月2日9时30分0秒"), QStringLiteral("张建国"),
                                 QStringLiteral("收款员甲"), QStringLiteral("ZZ202604"));
            },
            acceptPrintDialog);
    }

    // A voucher of two years of months runs onto a second page that names the payment and its
    // payer; the queue prints that page as the program lays it out (the queue's text layer is
    // not the program's, so the page is compared rendered).
    void voucherSecondPageNamesThePayment() {
        QStringList months;
        for (int m = 0; m < 24; ++m) months << QStringLiteral("%1年%2月").arg(2024 + m / 12).arg(m % 12 + 1);
        QVERIFY(seedDuesPayment(c(), QStringLiteral("ZZ202401"), QStringLiteral("M001"),
                                QDateTime(QDate(2026, 4, 2), QTime(9, 30)), months, 12));
        ApplicationContext& ctx = appContext();
        ctx.receiptPrintMode = 1;
        ctx.receiptPreview = false;
        const QString period = QStringLiteral("2024年1月至2025年12月"), time = QStringLiteral("2026年4月2日9时30分0秒");
        Report expected;
        QVERIFY(expected.load(ReceiptTemplateName(1)));
        FillDuesReceipt(expected, c(), period, time, QStringLiteral("张建国"), QStringLiteral("收款员甲"),
                        QStringLiteral("ZZ202401"));
        const QString own = scratch.filePath(QStringLiteral("voucher-own.pdf"));
        QVERIFY(ReportOutput::writePdf(expected, own));
        const QStringList pages = pdfText(own).split(QLatin1Char('\f'));
        QVERIFY(pages.size() >= 2);
        QString second = pages[1];
        second.remove(QRegularExpression(QStringLiteral("\\s")));
        for (const QString& part : {QStringLiteral("编号:ZZ202401"), QStringLiteral("交款人:张建国")})
            QVERIFY2(second.contains(part), qPrintable(part + QStringLiteral(" in ") + second));

        const QString stem = QFileInfo(expected.layoutTemplate().origin).completeBaseName();
        const QHash<QString, QDateTime> before = queuePdfs(stem);
        Desktop::setModalHook(acceptPrintDialog);
        PrintDuesReceipt(nullptr, period, time, QStringLiteral("张建国"), QStringLiteral("收款员甲"),
                         QStringLiteral("ZZ202401"));
        Desktop::setModalHook({});
        const QString queued = awaitQueuePdf(stem, before);
        QVERIFY2(!queued.isEmpty(), qPrintable(outFolder));
        const QImage a = pdfPageImage(queued, 60, 2), b = pdfPageImage(own, 60, 2);
        QFile::remove(queued);
        QVERIFY(!a.isNull() && !b.isNull());
        const double apart = pageDistance(a, b, false, 7);
        QVERIFY2(apart < 0.35, qPrintable(QStringLiteral("page 2 is %1 apart").arg(apart)));
    }

    void otherFeeReceipt() {
        QVERIFY(c().execute(QStringLiteral("INSERT INTO \"会员缴费项目表\" VALUES ('JF001', '工会活动费', '月', 12.5)"))
                    .ok);
        QVERIFY(c().execute(QStringLiteral("INSERT INTO \"会员缴费记录表\" (\"缴费编号\", \"缴费会员\", \"缴费时间\", "
                                           "\"交款人\", \"收费员\", \"缴费项目\", \"缴费周期数\", \"周期缴费标准\", "
                                           "\"缴费金额\") VALUES ('JF2026040001', 'M001', ?, '本人', '甲', 'JF001', "
                                           "2, 12.5, 25)"),
                            {QDateTime(QDate(2026, 4, 2), QTime(0, 0))})
                    .ok);
        Report expected;
        QVERIFY(expected.load(QStringLiteral("shouju.grf")));
        Recordset row;
        QVERIFY(ReadFeeReceiptRow(c(), QStringLiteral("M001"), QStringLiteral("JF2026040001"), row));
        expected.setRecordset(row);
        checkQueued(
            expected, [] { PrintOtherFeeReceipt(nullptr, QStringLiteral("M001"), QStringLiteral("JF2026040001")); },
            printFromPreview);
    }

    void listReport() {
        const QString sql = QStringLiteral("SELECT \"会员编号\", \"姓名\", \"性别\" FROM \"会员信息表\" ORDER BY 1");
        Report expected;
        QVERIFY(expected.load(QStringLiteral("mxbb.grf")));
        QVERIFY(expected.setQuery(c(), sql));
        BuildQueryListReport(expected, QStringLiteral("会员名册"), QStringLiteral("某某市总工会"), expected.rows());
        checkQueued(
            expected,
            [&] { PrintQueryListReport(QStringLiteral("会员名册"), QStringLiteral("某某市总工会"), c(), sql, {}); },
            printFromPreview);
    }

    void transferLetter() {
        QVERIFY(seedRecord(c(), QStringLiteral("会员转出记录表"), QStringLiteral("ZC20260001"), QStringLiteral("M001"),
                           {{QStringLiteral("转出时间"), QDateTime(QDate(2026, 4, 20), QTime(0, 0))},
                            {QStringLiteral("接收组织名称"), QStringLiteral("市机械工会")},
                            {QStringLiteral("转出组织名称"), QStringLiteral("总工会")}})
                    .ok);
        Clock::set(QDateTime(QDate(2026, 4, 21), QTime(9, 0)));
        QString letterPdf;
        {
            // The letter as the program builds it, for the comparison.
            const QString folder = scratch.filePath(QStringLiteral("letter"));
            ReportOutput::setPdfFolder(folder);
            PrintTransferLetter(nullptr, c(), QStringLiteral("M001"), QStringLiteral("ZC20260001"));
            ReportOutput::setPdfFolder({});
            letterPdf = ReportOutput::lastPdf();
        }
        QVERIFY(!letterPdf.isEmpty());
        checkQueued(
            QStringLiteral("jsx"), letterPdf, false,
            [&] { PrintTransferLetter(nullptr, c(), QStringLiteral("M001"), QStringLiteral("ZC20260001")); },
            printFromPreview);
        Clock::set({});
    }
};

QTEST_MAIN(PrintQueueTest)
#include "tst_db_printqueue.moc"
