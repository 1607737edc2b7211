#include "platform/ui/ReportOutput.h"

#include <QAbstractTextDocumentLayout>
#include <QDir>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QTextDocument>
#include <QToolBar>

#include "platform/report/Report.h"
#include "platform/ui/Desktop.h"
#include "platform/ui/Prompter.h"

namespace lumetra {

namespace {

QString& folderOverride() {
    static QString f;
    return f;
}
QString& lastPdfPath() {
    static QString p;
    return p;
}

constexpr double kUnitsPerPoint = 25.4 / 72.0 * kReportUnitsPerMm;

void paintRichText(QPainter& painter, const ReportItem& item, const QRectF& r) {
    // Laid out at 72 dots per inch so that one layout pixel is one point, then scaled.
    static QImage pointDevice = [] {
        QImage img(1, 1, QImage::Format_ARGB32);
        img.setDotsPerMeterX(qRound(72 / 0.0254));
        img.setDotsPerMeterY(qRound(72 / 0.0254));
        return img;
    }();
    QTextDocument doc;
    doc.documentLayout()->setPaintDevice(&pointDevice);
    QFont f = item.font;
    f.setPointSizeF(item.font.pixelSize() / kUnitsPerPoint);
    doc.setDefaultFont(f);
    doc.setDocumentMargin(0);
    doc.setHtml(item.text);
    doc.setTextWidth(r.width() / kUnitsPerPoint);
    painter.save();
    painter.translate(r.topLeft());
    painter.scale(kUnitsPerPoint, kUnitsPerPoint);
    doc.drawContents(&painter, QRectF(0, 0, r.width() / kUnitsPerPoint, r.height() / kUnitsPerPoint));
    painter.restore();
}

QPageLayout pageLayoutFor(const ReportPages& pages) {
    const QSizeF mm = pages.pageSize;
    const bool landscape = mm.width() > mm.height();
    const QPageSize size(landscape ? mm.transposed() : mm, QPageSize::Millimeter);
    return QPageLayout(size, landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0));
}

void paintAll(QPainter& painter, const ReportPages& pages, QPagedPaintDevice& device) {
    const QSizeF px(device.width(), device.height());
    for (int i = 0; i < pages.pages.size(); ++i) {
        if (i > 0) device.newPage();
        paintReportPage(painter, pages, i, px);
    }
}

// The paper the printer is set to, in millimetres as oriented.
QSizeF printerPaperMm(QPrinter& printer) {
    return printer.pageLayout().fullRect(QPageLayout::Millimeter).size();
}

QString nextPreviewFile(const QString& folder) {
    QDir dir(folder);
    dir.mkpath(QStringLiteral("."));
    int n = 0;
    for (const QString& f : dir.entryList({QStringLiteral("preview-*.pdf")}, QDir::Files))
        n = qMax(n, f.mid(8, f.size() - 12).toInt());
    return dir.filePath(QStringLiteral("preview-%1.pdf").arg(n + 1, 4, 10, QLatin1Char('0')));
}

}  // namespace

void paintReportPage(QPainter& painter, const ReportPages& pages, int index, const QSizeF& deviceSizePx) {
    if (index < 0 || index >= pages.pages.size() || pages.pageSize.isEmpty()) return;
    painter.save();
    const double pxPerMm = deviceSizePx.width() / pages.pageSize.width();
    painter.scale(pxPerMm / kReportUnitsPerMm, pxPerMm / kReportUnitsPerMm);
    QPen pen(Qt::black);
    pen.setWidthF(0.15 * kReportUnitsPerMm);
    for (const ReportItem& item : pages.pages[index].items) {
        const QRectF r(item.rect.topLeft() * kReportUnitsPerMm, item.rect.size() * kReportUnitsPerMm);
        switch (item.kind) {
            case ReportItem::Kind::Text: {
                if (item.fill.isValid()) painter.fillRect(r, item.fill);
                if (!item.text.isEmpty()) {
                    const double p = item.padding * kReportUnitsPerMm;
                    painter.setFont(item.font);
                    painter.setPen(Qt::black);
                    painter.drawText(r.adjusted(p, p, -p, -p), item.flags, item.text);
                }
                break;
            }
            case ReportItem::Kind::Picture: {
                const QSizeF fitted = QSizeF(item.picture.size()).scaled(r.size(), Qt::KeepAspectRatio);
                const QRectF target(r.x() + (r.width() - fitted.width()) / 2,
                                    r.y() + (r.height() - fitted.height()) / 2, fitted.width(), fitted.height());
                painter.drawImage(target, item.picture);
                break;
            }
            case ReportItem::Kind::RichText:
                paintRichText(painter, item, r);
                break;
        }
        if (item.border) {
            painter.setPen(pen);
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(r);
        }
    }
    painter.restore();
}

bool ReportOutput::writePdf(const Report& report, const QString& path, QString* error) {
    const ReportPages pages = report.layout();
    QPdfWriter writer(path);
    writer.setResolution(600);
    writer.setCreator(QStringLiteral("Lumetra"));
    writer.setPageLayout(pageLayoutFor(pages));
    QPainter painter;
    if (!painter.begin(&writer)) {
        if (error) *error = QStringLiteral("PDF 文件无法写入：%1").arg(path);
        return false;
    }
    paintAll(painter, pages, writer);
    painter.end();
    return true;
}

bool ReportOutput::print(const Report& report, QPrinter& printer) {
    printer.setFullPage(true);
    // The page setup may have chosen other paper; the report is laid out again on it.
    const ReportPages pages = report.layout(printerPaperMm(printer));
    QPainter painter;
    if (!painter.begin(&printer)) return false;
    paintAll(painter, pages, printer);
    painter.end();
    return true;
}

void ReportOutput::preview(const Report& report, QWidget* parent) {
    if (!report.errorText().isEmpty() || !report.isLoaded()) {
        prompter().information(parent, report.isLoaded() || !report.errorText().isEmpty()
                                           ? report.errorText()
                                           : QStringLiteral("报表模板未载入。"));
        return;
    }
    const QString folder = pdfFolder();
    if (!folder.isEmpty()) {
        const QString path = nextPreviewFile(folder);
        QString error;
        if (writePdf(report, path, &error))
            lastPdfPath() = path;
        else
            prompter().information(parent, error);
        return;
    }
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageLayout(pageLayoutFor(report.layout()));
    printer.setFullPage(true);
    QPrintPreviewDialog dialog(&printer, parent);
    dialog.resize(1100, 800);
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog,
                     [&report](QPrinter* p) { print(report, *p); });
    if (auto* bar = dialog.findChild<QToolBar*>()) {
        bar->addSeparator();
        bar->addAction(QStringLiteral("关闭"), &dialog, &QDialog::reject);
    }
    Desktop::runModal(dialog);
}

void ReportOutput::setPdfFolder(const QString& folder) {
    folderOverride() = folder;
}

QString ReportOutput::pdfFolder() {
    if (!folderOverride().isEmpty()) return folderOverride();
    return qEnvironmentVariable("LUMETRA_PRINT_TO_PDF");
}

QString ReportOutput::lastPdf() {
    return lastPdfPath();
}

}  // namespace lumetra
