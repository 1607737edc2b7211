/*
 * Shows a laid-out report as a scrolling column of pages under a toolbar for printing, paging and
 * zooming. One scale, in pixels per millimetre, drives the geometry: pageRect places the pages by
 * it, the canvas paints the exposed ones from pageImage, and setScale changes it, drops the kept
 * images and resizes the canvas. The current page is worked out from the scroll position, so the
 * page buttons and the page box move the scroll bar, and followScroll writes the outcome back to
 * the box.
 */
#include "platform/ui/ReportPreview.h"

#include <QEvent>
#include <QLabel>
#include <QPageSetupDialog>
#include <QPaintEvent>
#include <QPainter>
#include <QPrinter>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QToolBar>
#include <QVBoxLayout>
#include <cmath>

#include "platform/ui/Desktop.h"
#include "platform/ui/ReportOutput.h"

namespace lumetra {

namespace {

constexpr int kGap = 12;       // pixels around and between pages
constexpr int kKeptPages = 4;  // screen images of the pages last painted
constexpr double kZoomStep = 1.25;
constexpr double kMinPxPerMm = 0.3, kMaxPxPerMm = 20;

}  // namespace

// The pages one below the other; paints the ones its event covers.
class ReportPreviewWindow::Canvas : public QWidget {
public:
    // Qt does not erase an opaque widget before painting, so paintEvent has to fill the whole
    // exposed area itself.
    explicit Canvas(ReportPreviewWindow& window) : m_window(window) { setAttribute(Qt::WA_OpaquePaintEvent); }

protected:
    void paintEvent(QPaintEvent* event) override {
        QPainter painter(this);
        painter.fillRect(event->rect(), palette().dark());
        // Pages are ordered from top to bottom, so the first one below the exposed area ends the
        // loop, and pages outside it are not rendered.
        for (int i = 0; i < m_window.pageCount(); ++i) {
            const QRectF r = m_window.pageRect(i);
            if (r.top() > event->rect().bottom()) break;
            if (r.bottom() < event->rect().top()) continue;
            painter.drawImage(r.topLeft(), m_window.pageImage(i));
        }
    }

private:
    ReportPreviewWindow& m_window;
};

ReportPreviewWindow::ReportPreviewWindow(const Report& report, ReportPages pages, QPrinter& printer, QWidget* parent)
    : QDialog(parent), m_report(report), m_pages(std::move(pages)), m_printer(printer) {
    setWindowTitle(QStringLiteral("打印预览"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* bar = new QToolBar(this);
    layout->addWidget(bar);
    m_scroll = new QScrollArea(this);
    m_scroll->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_scroll->setBackgroundRole(QPalette::Dark);
    m_canvas = new Canvas(*this);
    m_scroll->setWidget(m_canvas);
    layout->addWidget(m_scroll, 1);

    bar->addAction(QStringLiteral("打印"), this, [this] { print(); });
    bar->addAction(QStringLiteral("页面设置"), this, [this] { pageSetup(); });
    bar->addSeparator();
    bar->addAction(QStringLiteral("适合宽度"), this, [this] { setScale(m_pxPerMm, Fit::Width); });
    bar->addAction(QStringLiteral("适合页面"), this, [this] { setScale(m_pxPerMm, Fit::Page); });
    bar->addAction(QStringLiteral("放大"), this, [this] { setScale(m_pxPerMm * kZoomStep, Fit::None); });
    bar->addAction(QStringLiteral("缩小"), this, [this] { setScale(m_pxPerMm / kZoomStep, Fit::None); });
    bar->addSeparator();
    bar->addAction(QStringLiteral("第一页"), this, [this] { showPage(0); });
    bar->addAction(QStringLiteral("上一页"), this, [this] { showPage(currentPage() - 1); });
    m_pageBox = new QSpinBox(bar);
    m_pageBox->setRange(1, qMax(1, pageCount()));
    // Without this, typing 12 would jump to page 1 before the 2 is entered.
    m_pageBox->setKeyboardTracking(false);
    bar->addWidget(m_pageBox);
    bar->addWidget(new QLabel(QStringLiteral(" / %1 ").arg(pageCount()), bar));
    connect(m_pageBox, &QSpinBox::valueChanged, this, [this](int page) { showPage(page - 1); });
    bar->addAction(QStringLiteral("下一页"), this, [this] { showPage(currentPage() + 1); });
    bar->addAction(QStringLiteral("最后一页"), this, [this] { showPage(pageCount() - 1); });
    bar->addSeparator();
    bar->addAction(QStringLiteral("关闭"), this, &QDialog::reject);
    connect(m_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { followScroll(); });
    m_scroll->viewport()->installEventFilter(this);
    refit();
}

QSizeF ReportPreviewWindow::pageSizePx() const {
    return m_pages.pageSize * m_pxPerMm;
}

// The size is rounded up so that pages start on whole pixels. With a height of 1000.2 a page takes
// 1001, so page 0 starts at 12 and page 1 at 12 + 1013 = 1025.
QRectF ReportPreviewWindow::pageRect(int index) const {
    const QSizeF size = pageSizePx();
    const double height = std::ceil(size.height());
    return QRectF(kGap, kGap + index * (height + kGap), std::ceil(size.width()), height);
}

// A page counts as current once the scroll position is within a third of a step of its top. With a
// step of 1013, page 1 takes over at 676, as (676 + 337.7) / 1013 just passes 1.
int ReportPreviewWindow::currentPage() const {
    const double step = pageRect(1).top() - pageRect(0).top();
    const int at = step > 0 ? int((m_scroll->verticalScrollBar()->value() + step / 3) / step) : 0;
    return qBound(0, at, qMax(0, pageCount() - 1));
}

void ReportPreviewWindow::showPage(int index) {
    if (pageCount() == 0) return;
    index = qBound(0, index, pageCount() - 1);
    m_scroll->verticalScrollBar()->setValue(int(pageRect(index).top()) - kGap);
    // The scroll bar sends no signal when its value stays the same, for example at its end, so the
    // page box is corrected here as well.
    followScroll();
}

void ReportPreviewWindow::followScroll() {
    // Otherwise the box's valueChanged would call showPage and snap the view to a page top while
    // the user scrolls.
    const QSignalBlocker quiet(m_pageBox);
    m_pageBox->setValue(currentPage() + 1);
}

// Painted with the report's own page painter at the screen's scale; the oldest of the kept
// images makes room.
const QImage& ReportPreviewWindow::pageImage(int index) {
    for (qsizetype k = 0; k < m_shown.size(); ++k)
        if (m_shown[k].first == index) {
            // A hit moves to the front, so the image dropped from the end is the one unused for
            // longest. The returned reference holds only until the next call or change of scale,
            // since both alter the list.
            if (k > 0) m_shown.move(k, 0);
            return m_shown.first().second;
        }
    const QSizeF size = pageRect(index).size();
    const double ratio = devicePixelRatioF();
    QImage image((size * ratio).toSize(), QImage::Format_RGB32);
    // The image has device pixels, but with the ratio set the painter works in logical ones, which
    // is why pageSizePx is passed on without the ratio.
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    paintReportPage(painter, m_pages, index, pageSizePx());
    painter.end();
    if (m_shown.size() >= kKeptPages) m_shown.removeLast();
    m_shown.prepend({index, std::move(image)});
    return m_shown.first().second;
}

// With Fit::Width or Fit::Page the passed scale is replaced by one computed from the viewport,
// unless the paper size is empty. The current page is read first because it depends on the old
// scale.
void ReportPreviewWindow::setScale(double pxPerMm, Fit fit) {
    const int page = currentPage();
    m_fit = fit;
    const QSize room = m_scroll->viewport()->size() - QSize(2 * kGap, 2 * kGap);
    const QSizeF mm = m_pages.pageSize;
    if (fit != Fit::None && !mm.isEmpty()) {
        // The vertical scroll bar is always there when pages stand one below the other.
        const double wide =
            (room.width() -
             (m_scroll->verticalScrollBar()->isVisible() ? 0 : m_scroll->verticalScrollBar()->sizeHint().width())) /
            mm.width();
        // For a 210 x 297 mm page in 960 x 676 pixels of room, with the scroll bar visible, the
        // width gives 4.57 and the height 2.28, so Fit::Page takes 2.28.
        pxPerMm = fit == Fit::Width ? wide : qMin(wide, room.height() / mm.height());
    }
    pxPerMm = qBound(kMinPxPerMm, pxPerMm, kMaxPxPerMm);
    // An unchanged scale keeps the rendered images and the exact scroll position; a canvas still
    // without width is laid out regardless.
    if (qFuzzyCompare(pxPerMm, m_pxPerMm) && m_canvas->width() > 0) return;
    m_pxPerMm = pxPerMm;
    // Images are looked up by page index alone, so those of the old scale must go.
    m_shown.clear();
    const QRectF last = pageRect(qMax(0, pageCount() - 1));
    // The canvas size determines the scroll range, so it is set before showPage moves the scroll
    // bar.
    m_canvas->resize(int(last.right()) + kGap, pageCount() ? int(last.bottom()) + kGap : 2 * kGap);
    m_canvas->update();
    showPage(page);
}

void ReportPreviewWindow::refit() {
    setScale(m_pxPerMm, m_fit);
}

// The event is passed on after the refit, so the viewport still gets its own resize handling.
bool ReportPreviewWindow::eventFilter(QObject* watched, QEvent* event) {
    // A fitted scale follows the room the pages have.
    if (watched == m_scroll->viewport() && event->type() == QEvent::Resize && m_fit != Fit::None) refit();
    return QDialog::eventFilter(watched, event);
}

// Settings go to the printer only; the pages on screen are not laid out again, and printing sets
// the report's own paper once more.
void ReportPreviewWindow::pageSetup() {
    QPageSetupDialog dialog(&m_printer, this);
    Desktop::runModal(dialog);
}

// Prints the pages already laid out for the screen, without a new layout; the window stays open
// whatever the result.
bool ReportPreviewWindow::print() {
    return ReportOutput::printWithDialog(m_report, m_pages, m_printer, this);
}

}  // namespace lumetra
