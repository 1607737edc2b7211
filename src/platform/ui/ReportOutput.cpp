#include "platform/ui/ReportOutput.h"

#include <QAbstractTextDocumentLayout>
#include <QDir>
#include <QFileInfo>
#include <QGlyphRun>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>
#include <QSemaphore>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QThreadPool>
#include <vector>

#include "platform/PrivateFile.h"
#include "platform/report/Report.h"
#include "platform/ui/Desktop.h"
#include "platform/ui/Prompter.h"
#include "platform/ui/ReportPreview.h"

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

// The part of the rich text the item shows, its fragments painted as glyph runs for the same
// reason as plain text (the documents of the reports draw nothing but text).
void paintRichText(QPainter& painter, const ReportItem& item, const QRectF& r) {
    const std::unique_ptr<QTextDocument> doc = reportRichText(item.text, item.font, item.rect.width());
    const double offset = item.offset * kReportUnitsPerMm / kReportUnitsPerPoint;
    const QRectF shown(0, offset, r.width() / kReportUnitsPerPoint, r.height() / kReportUnitsPerPoint);
    painter.save();
    painter.translate(r.topLeft());
    painter.scale(kReportUnitsPerPoint, kReportUnitsPerPoint);
    painter.translate(0, -offset);
    painter.setClipRect(shown, Qt::IntersectClip);
    const QAbstractTextDocumentLayout* layout = doc->documentLayout();
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
        // Glyph positions are relative to the block's layout, which this corner places.
        const QPointF at = layout->blockBoundingRect(block).topLeft();
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QBrush ink = fragment.charFormat().foreground();
            painter.setPen(ink.style() == Qt::NoBrush ? QColor(Qt::black) : ink.color());
            for (const QGlyphRun& run : fragment.glyphRuns()) painter.drawGlyphRun(at, run);
        }
    }
    painter.restore();
}

// Plain text laid out in the box as drawText would (alignment, word or anywhere wrap, line
// breaks) and painted as glyph runs: every run of a line, a fallback font's as well, keeps the
// line's one baseline on any device. A print preview re-sets text it is handed as strings on
// its own baselines, one per font, so CJK would stand below the Latin text beside it. Lines sit
// on the font's one line box, so boxes side by side share their baseline whatever their script.
void paintPlainText(QPainter& painter, const QRectF& box, int flags, const QString& text, const QFont& font) {
    QTextLayout layout(text, font, painter.device());
    const ReportLineBox line = reportLineBox(font);
    const qreal height = layoutReportText(layout, box.width(), flags, line);
    qreal top = box.top();
    if (flags & Qt::AlignVCenter) top += (box.height() - height) / 2;
    if (flags & Qt::AlignBottom) top += box.height() - height;
    for (int i = 0; i < layout.lineCount(); ++i) {
        const QTextLine l = layout.lineAt(i);
        qreal left = box.left();
        if (flags & Qt::AlignHCenter) left += (box.width() - l.naturalTextWidth()) / 2;
        if (flags & Qt::AlignRight) left += box.width() - l.naturalTextWidth();
        const QPointF at(left, top + line.ascent - l.ascent());
        for (const QGlyphRun& run : l.glyphRuns()) painter.drawGlyphRun(at, run);
    }
}

// The pictures of a page that are fetched for its painting: their bytes read in turn on this
// thread when it is made (a source may read the database), decoded on the thread pool meanwhile;
// take() waits for them and gives them by item.
class PagePictures {
public:
    PagePictures() = default;
    explicit PagePictures(const QList<ReportItem>& items) : m_state(std::make_unique<State>()) {
        for (int i = 0; i < items.size(); ++i) {
            const ReportItem& item = items[i];
            if (item.kind != ReportItem::Kind::Picture || !item.picture.isNull() || !item.bytes) continue;
            QByteArray bytes = item.bytes();
            if (!bytes.isEmpty()) m_state->work.push_back({i, std::move(bytes), item.rect.size(), {}});
        }
        State* state = m_state.get();
        for (Work& one : state->work)
            QThreadPool::globalInstance()->start([state, &one] {
                one.picture = decodeReportPicture(one.bytes, one.boxMm, false);
                state->done.release();
            });
    }
    PagePictures(PagePictures&&) = default;
    PagePictures& operator=(PagePictures&& other) {
        wait();
        m_state = std::move(other.m_state);
        return *this;
    }
    ~PagePictures() { wait(); }

    QHash<int, QImage> take() {
        wait();
        QHash<int, QImage> pictures;
        if (m_state)
            for (Work& one : m_state->work) pictures.insert(one.item, std::move(one.picture));
        m_state.reset();
        return pictures;
    }

private:
    struct Work {
        int item;
        QByteArray bytes;
        QSizeF boxMm;
        QImage picture;
    };
    struct State {
        std::vector<Work> work;
        QSemaphore done;
        bool finished = false;
    };
    void wait() {
        if (!m_state || m_state->finished) return;
        m_state->done.acquire(int(m_state->work.size()));
        m_state->finished = true;
    }
    std::unique_ptr<State> m_state;  // where the decoding jobs write
};

QPen rulePen(const ReportItem& item) {
    QPen pen(Qt::black);
    pen.setWidthF(qMax(0.05, item.penWidth) * kReportUnitsPerMm);
    pen.setStyle(item.penStyle);
    pen.setCapStyle(Qt::FlatCap);
    return pen;
}

QPageLayout pageLayoutFor(const ReportPages& pages) {
    const QSizeF mm = pages.pageSize;
    const bool landscape = mm.width() > mm.height();
    // A standard sheet on its side prints landscape on that sheet. Paper of the report's own (a
    // ticket roll, a voucher form) is fed as it is: that size, width first, upright. Exact: a near
    // standard size (a fitted ticket close to C7) would be taken instead and spill onto a second page.
    const QPageSize::PageSizeId standard =
        QPageSize::id(landscape ? mm.transposed() : mm, QPageSize::Millimeter, QPageSize::ExactMatch);
    if (standard != QPageSize::Custom)
        return QPageLayout(QPageSize(standard), landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                           QMarginsF(0, 0, 0, 0));
    return QPageLayout(QPageSize(mm, QPageSize::Millimeter, QString(), QPageSize::ExactMatch), QPageLayout::Portrait,
                       QMarginsF(0, 0, 0, 0));
}

void paintPage(QPainter& painter, const ReportPages& pages, int index, const QSizeF& deviceSizePx,
               const QHash<int, QImage>& fetched) {
    if (index < 0 || index >= pages.pages.size() || pages.pageSize.isEmpty()) return;
    painter.save();
    const double pxPerMm = deviceSizePx.width() / pages.pageSize.width();
    painter.scale(pxPerMm / kReportUnitsPerMm, pxPerMm / kReportUnitsPerMm);
    QPen pen(Qt::black);
    pen.setWidthF(0.15 * kReportUnitsPerMm);
    const QList<ReportItem>& items = pages.pages[index].items;
    for (int at = 0; at < items.size(); ++at) {
        const ReportItem& item = items[at];
        const QRectF r(item.rect.topLeft() * kReportUnitsPerMm, item.rect.size() * kReportUnitsPerMm);
        switch (item.kind) {
            case ReportItem::Kind::Text: {
                if (item.fill.isValid()) painter.fillRect(r, item.fill);
                if (!item.text.isEmpty()) {
                    const double p = item.padding * kReportUnitsPerMm;
                    painter.setPen(Qt::black);
                    paintPlainText(painter, r.adjusted(p, p, -p, -p), item.flags, item.text, item.font);
                }
                break;
            }
            case ReportItem::Kind::Picture: {
                // A picture fetched for this painting only is released with it.
                const QImage picture = item.picture.isNull() ? fetched.value(at) : item.picture;
                if (picture.isNull()) break;
                const QSizeF fitted = QSizeF(picture.size()).scaled(r.size(), Qt::KeepAspectRatio);
                const QRectF target(r.x() + (r.width() - fitted.width()) / 2,
                                    r.y() + (r.height() - fitted.height()) / 2, fitted.width(), fitted.height());
                painter.drawImage(target, picture);
                break;
            }
            case ReportItem::Kind::RichText:
                paintRichText(painter, item, r);
                break;
            case ReportItem::Kind::Line:
                painter.setPen(rulePen(item));
                painter.drawLine(r.topLeft(), r.bottomRight());
                break;
            case ReportItem::Kind::Rect:
                painter.setPen(rulePen(item));
                painter.setBrush(Qt::NoBrush);
                painter.drawRect(r);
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

// Each page is painted at the report's own size at the device's resolution, from the paper's
// top left: paper of another size gets the report unscaled, never laid out again.
void paintPages(QPainter& painter, const ReportPages& pages, QPagedPaintDevice& device, int first, int last, int copies,
                bool collate) {
    const QSizeF px = pages.pageSize * (device.logicalDpiX() / 25.4);
    QList<int> order;
    for (int c = 0; c < (collate ? copies : 1); ++c)
        for (int i = first; i <= last; ++i)
            for (int k = 0; k < (collate ? 1 : copies); ++k) order << i;
    // The next page's pictures are decoded while a page is painted.
    PagePictures next = order.isEmpty() ? PagePictures() : PagePictures(pages.pages[order[0]].items);
    QHash<int, QImage> pictures;
    for (qsizetype n = 0; n < order.size(); ++n) {
        if (n == 0 || order[n] != order[n - 1]) {
            pictures = next.take();
            qsizetype after = n + 1;
            while (after < order.size() && order[after] == order[n]) ++after;
            next = after < order.size() ? PagePictures(pages.pages[order[after]].items) : PagePictures();
        }
        if (n > 0) device.newPage();
        paintPage(painter, pages, order[n], px, pictures);
    }
}

void paintAll(QPainter& painter, const ReportPages& pages, QPagedPaintDevice& device) {
    paintPages(painter, pages, device, 0, int(pages.pages.size()) - 1, 1, true);
}

// The next numbered file "<stem>-0001.pdf", "<stem>-0002.pdf", ... in folder.
QString nextPdfFile(const QString& folder, const QString& stem) {
    QDir dir(folder);
    dir.mkpath(QStringLiteral("."));
    int n = 0;
    for (const QString& f : dir.entryList({stem + QStringLiteral("-*.pdf")}, QDir::Files))
        n = qMax(n, f.mid(stem.size() + 1, f.size() - stem.size() - 5).toInt());
    return dir.filePath(QStringLiteral("%1-%2.pdf").arg(stem).arg(n + 1, 4, 10, QLatin1Char('0')));
}

// The message that keeps a report from printing: a failed load or query, or a field the
// template names that the rows lack.
QString reportError(const Report& report, const ReportPages* pages) {
    if (!report.isLoaded())
        return report.errorText().isEmpty() ? QStringLiteral("报表模板未载入。") : report.errorText();
    if (!report.errorText().isEmpty()) return report.errorText();
    return pages ? pages->error : QString();
}

}  // namespace

void paintReportPage(QPainter& painter, const ReportPages& pages, int index, const QSizeF& deviceSizePx) {
    if (index < 0 || index >= pages.pages.size()) return;
    paintPage(painter, pages, index, deviceSizePx, PagePictures(pages.pages[index].items).take());
}

namespace {

bool writePages(const ReportPages& pages, const QString& path, QString* error) {
    if (!CreateOwnerOnlyFile(path)) {
        if (error) *error = QStringLiteral("PDF 文件无法写入：%1").arg(path);
        return false;
    }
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

bool printPages(const Report& report, const ReportPages& pages, QPrinter& printer) {
    if (!reportError(report, &pages).isEmpty() || pages.pages.isEmpty()) return false;
    // The print dialog and the queue pick paper of their own (A4, Letter); the report's paper
    // goes to the printer instead. A printer that refuses it keeps its own paper.
    printer.setFullPage(true);
    printer.setPageLayout(pageLayoutFor(pages));
    // The job is named after the template (a queue that writes files names them so).
    if (printer.docName().isEmpty()) printer.setDocName(QFileInfo(report.layoutTemplate().origin).completeBaseName());
    const int count = int(pages.pages.size());
    int first = 0, last = count - 1;
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        first = qBound(0, printer.fromPage() - 1, count - 1);
        last = qBound(first, printer.toPage() > 0 ? printer.toPage() - 1 : count - 1, count - 1);
    }
    // A printer that makes the copies itself gets the pages once.
    const bool ownCopies = printer.outputFormat() == QPrinter::PdfFormat || !printer.supportsMultipleCopies();
    const int copies = ownCopies ? qMax(1, printer.copyCount()) : 1;
    if (printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty() &&
        !CreateOwnerOnlyFile(printer.outputFileName()))
        return false;
    QPainter painter;
    if (!painter.begin(&printer)) return false;
    paintPages(painter, pages, printer, first, last, copies, printer.collateCopies());
    painter.end();
    return true;
}

// A printer on the report's paper, full page.
void preparePrinter(QPrinter& printer, const ReportPages& pages) {
    printer.setPageLayout(pageLayoutFor(pages));
    printer.setFullPage(true);
}

}  // namespace

bool ReportOutput::writePdf(const Report& report, const QString& path, QString* error) {
    const ReportPages pages = report.layout();
    if (const QString e = reportError(report, &pages); !e.isEmpty()) {
        if (error) *error = e;
        return false;
    }
    return writePages(pages, path, error);
}

bool ReportOutput::print(const Report& report, QPrinter& printer) {
    return printPages(report, report.layout(), printer);
}

bool ReportOutput::print(const Report& report, QWidget* parent) {
    const ReportPages pages = report.layout();
    if (const QString e = reportError(report, &pages); !e.isEmpty()) {
        prompter().information(parent, e);
        return false;
    }
    QPrinter printer(QPrinter::HighResolution);
    preparePrinter(printer, pages);
    return printWithDialog(report, pages, printer, parent);
}

bool ReportOutput::printWithDialog(const Report& report, const ReportPages& pages, QPrinter& printer, QWidget* parent) {
    const QString folder = pdfFolder();
    const QString file = folder.isEmpty() ? QString() : nextPdfFile(folder, QStringLiteral("print"));
    const auto toFile = [&] {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(file);
    };
    if (!file.isEmpty()) toFile();
    QPrintDialog dialog(&printer, parent);
    dialog.setMinMax(1, int(pages.pages.size()));
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
    dialog.setOption(QAbstractPrintDialog::PrintCollateCopies, true);
    if (Desktop::runModal(dialog) != QDialog::Accepted) return false;
    // The dialog selects a printer of the system when there is one; the PDF switch still holds.
    if (!file.isEmpty()) toFile();
    if (!printPages(report, pages, printer)) {
        prompter().information(parent, QStringLiteral("打印失败。"));
        return false;
    }
    if (!folder.isEmpty()) lastPdfPath() = printer.outputFileName();
    return true;
}

void ReportOutput::preview(const Report& report, QWidget* parent) {
    ReportPages pages = report.layout();
    if (const QString e = reportError(report, &pages); !e.isEmpty()) {
        prompter().information(parent, e);
        return;
    }
    const QString folder = pdfFolder();
    if (!folder.isEmpty()) {
        const QString path = nextPdfFile(folder, QStringLiteral("preview"));
        QString error;
        if (writePages(pages, path, &error))
            lastPdfPath() = path;
        else
            prompter().information(parent, error);
        return;
    }
    QPrinter printer(QPrinter::HighResolution);
    preparePrinter(printer, pages);
    ReportPreviewWindow window(report, std::move(pages), printer, parent);
    window.resize(1100, 800);
    Desktop::runModal(window);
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
