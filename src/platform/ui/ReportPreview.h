#pragma once

#include <QDialog>
#include <QImage>
#include <QList>
#include <utility>

#include "platform/report/ReportPages.h"

class QPrinter;
class QScrollArea;
class QSpinBox;

namespace lumetra {

class Report;

// The print preview of a laid-out report: pages one below the other, each painted only when it
// comes into view (its pictures fetched and decoded for that painting and released after), the
// few pages last shown kept as screen images. A preview of thousands of records holds the page
// model and those images, never every page's pictures. The operator prints (the print dialog,
// then the printer), sets up the page, zooms, steps through the pages and closes it.
class ReportPreviewWindow : public QDialog {
    Q_OBJECT
public:
    ReportPreviewWindow(const Report& report, ReportPages pages, QPrinter& printer, QWidget* parent = nullptr);

    int pageCount() const { return int(m_pages.pages.size()); }
    // The page at the top of the view, from 0; showPage scrolls a page there.
    int currentPage() const;
    void showPage(int index);
    // The print dialog on the preview's printer, then the pages on it; false when cancelled.
    bool print();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class Canvas;
    enum class Fit { None, Width, Page };

    void setScale(double pxPerMm, Fit fit);
    void refit();
    void pageSetup();
    QSizeF pageSizePx() const;
    QRectF pageRect(int index) const;
    const QImage& pageImage(int index);
    void followScroll();

    const Report& m_report;
    const ReportPages m_pages;
    QPrinter& m_printer;
    QScrollArea* m_scroll = nullptr;
    Canvas* m_canvas = nullptr;
    QSpinBox* m_pageBox = nullptr;
    double m_pxPerMm = 3;
    Fit m_fit = Fit::Width;
    QList<std::pair<int, QImage>> m_shown;  // the pages last painted at this scale, latest first
};

}  // namespace lumetra
