#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <functional>
#include <memory>

class QPainter;
class QTextDocument;
class QTextLayout;

namespace lumetra {

// What a laid-out report puts on paper, page by page, in millimetres from the page's top left.
// Painting and the tests both read this model.
struct ReportItem {
    enum class Kind { Text, Picture, RichText, Line, Rect };
    Kind kind = Kind::Text;
    QRectF rect;
    QString source;      // box or column name; "#title" for a grid title cell
    QString text;        // Text: the printed text; RichText: HTML
    QFont font;          // pixel size in hundredths of a millimetre
    int flags = 0;       // Qt alignment and wrap flags
    double padding = 0;  // text inset from rect, millimetres
    bool border = false;
    QColor fill;  // invalid: none
    QImage picture;
    // Picture, when `picture` is null: its bytes fetched when painted, and `load` that fetches and
    // decodes them (paintReportPage fetches a page's in turn and decodes them side by side).
    std::function<QByteArray()> bytes;
    std::function<QImage()> load;
    double offset = 0;                      // RichText: the part shown starts this far down the text (a continuation)
    Qt::PenStyle penStyle = Qt::SolidLine;  // Line (from the rect's top left to its bottom right), Rect
    double penWidth = 0;                    // Line, Rect: millimetres
};

struct ReportPage {
    QList<ReportItem> items;
    int firstRow = 0;  // running numbers of the detail rows on this page (0, 0: none)
    int lastRow = 0;
    QStringList texts() const;  // the Text items in order
};

struct ReportPages {
    QSizeF pageSize;  // millimetres, as oriented
    QList<ReportPage> pages;
    QString error;  // a field the template names that the rows lack: nothing is printed
};

// Font sizes of the page model: pixels of a hundredth of a millimetre.
constexpr double kReportUnitsPerMm = 100.0;
QFont reportFont(const QString& family, double points, bool bold);

// A rich-text item's HTML laid out as it prints: one layout pixel is one point.
std::unique_ptr<QTextDocument> reportRichText(const QString& html, const QFont& font, double widthMm);
constexpr double kReportUnitsPerPoint = 25.4 / 72.0 * kReportUnitsPerMm;

// The line of a report font: the largest ascent, descent and leading of its families (pixels of the
// font), so that a line takes the same height and baseline whether its glyphs are Latin or CJK.
struct ReportLineBox {
    double ascent = 0;
    double descent = 0;
    double leading = 0;
    double height() const { return ascent + descent; }
};
ReportLineBox reportLineBox(const QFont& font);

// Lays a plain text out as it prints: lines widthPx wide, wrapped as flags say (Qt::TextWordWrap,
// Qt::TextWrapAnywhere, otherwise at its line breaks only), line i placed i lines (and leadings)
// down. Returns the height of the lines in the font's pixels. A line's glyphs stand on its
// baseline at line.y() + line.ascent(); the text prints on line.y() + box.ascent instead.
double layoutReportText(QTextLayout& layout, double widthPx, int flags, const ReportLineBox& box);

// A picture's bytes decoded for a box of boxMm (millimetres) at the resolution pictures print at,
// never larger than the picture; compact keeps three bytes a pixel (for pictures kept while a
// report is laid out) instead of four (for one painting; the form paint devices take as it is).
QImage decodeReportPicture(const QByteArray& bytes, const QSizeF& boxMm, bool compact);

// Paints one page on a painter whose device covers the page (origin at the top left).
void paintReportPage(QPainter& painter, const ReportPages& pages, int index, const QSizeF& deviceSizePx);

}  // namespace lumetra
