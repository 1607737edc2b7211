/*
 * Lays out plain and rich text to find how high it is, what font size fits a box and how much of
 * it fits the room left. Plain text goes through layoutReportText, so measuring, shrinking and
 * splitting break lines alike. Its fonts count in hundredths of a millimetre, so millimetres are
 * multiplied by 100 on the way in and divided on the way out; rich text is laid out in points
 * instead. ReportTextFit keeps line boxes and metrics by font key, as the same fonts recur.
 */
#include "platform/report/ReportTextFit.h"

#include <QAbstractTextDocumentLayout>
#include <QImage>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <algorithm>

#include "platform/report/ReportPages.h"
#include "platform/report/TextLayerFont.h"

namespace lumetra {

QFont reportFont(const QString& family, double points, bool bold) {
    QFont f;
    // Latin letters and digits come from DejaVu Sans: the CJK font's digit forms after a Latin
    // letter carry no text in the PDF, so a searched or copied member number would be lost.
    f.setFamilies({QStringLiteral("DejaVu Sans"), textLayerFamily(family)});
    // 10 points become 10 * 25.4 / 72 * 100 = 352.8, rounded to 353 pixels. Qt does not accept a
    // pixel size of 0, hence the minimum of 1.
    f.setPixelSize(qMax(1, qRound(points * 25.4 / 72.0 * kReportUnitsPerMm)));
    f.setBold(bold);
    f.setStyleStrategy(QFont::PreferOutline);
    return f;
}

std::unique_ptr<QTextDocument> reportRichText(const QString& html, const QFont& font, double widthMm) {
    // Laid out at 72 dots per inch so that one layout pixel is one point.
    static QImage pointDevice = [] {
        QImage img(1, 1, QImage::Format_ARGB32);
        img.setDotsPerMeterX(qRound(72 / 0.0254));
        img.setDotsPerMeterY(qRound(72 / 0.0254));
        return img;
    }();
    auto doc = std::make_unique<QTextDocument>();
    // The document keeps this pointer, so the device is static and outlives the documents
    // returned.
    doc->documentLayout()->setPaintDevice(&pointDevice);
    QFont f = font;
    // Turns the pixel size back into points: 353 / 35.28 is about 10.
    f.setPointSizeF(font.pixelSize() / kReportUnitsPerPoint);
    doc->setDefaultFont(f);
    // Qt's default margin would shift the text and narrow its lines.
    doc->setDocumentMargin(0);
    doc->setHtml(html);
    doc->setTextWidth(widthMm * kReportUnitsPerMm / kReportUnitsPerPoint);
    return doc;
}

ReportLineBox reportLineBox(const QFont& font) {
    ReportLineBox box;
    // Metrics of the whole font would describe its first family, so the families are measured one
    // at a time.
    for (const QString& family : font.families()) {
        QFont one = font;
        one.setFamilies({family});
        const QFontMetricsF m(one);
        box.ascent = qMax(box.ascent, m.ascent());
        box.descent = qMax(box.descent, m.descent());
        box.leading = qMax(box.leading, m.leading());
    }
    return box;
}

double layoutReportText(QTextLayout& layout, double widthPx, int flags, const ReportLineBox& box) {
    QString text = layout.text();
    // QTextLayout breaks at a line separator, not at \n. One character replaces one, so positions
    // in the layout still hold for the caller's text, as fittingText needs.
    if (text.contains(QLatin1Char('\n'))) layout.setText(text.replace(QLatin1Char('\n'), QChar::LineSeparator));
    QTextOption option;
    option.setWrapMode((flags & Qt::TextWrapAnywhere) ? QTextOption::WrapAnywhere
                       : (flags & Qt::TextWordWrap)   ? QTextOption::WordWrap
                                                      : QTextOption::ManualWrap);
    layout.setTextOption(option);
    double y = 0;
    int lines = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine(), ++lines) {
        line.setLineWidth(widthPx);
        line.setPosition(QPointF(0, y));
        y += box.height() + box.leading;
    }
    layout.endLayout();
    // Leading stands between lines, not after the last: three lines give three heights and two
    // leadings.
    return lines == 0 ? 0 : y - box.leading;
}

const ReportLineBox& ReportTextFit::lineBox(const QFont& f) {
    auto it = m_lineBoxes.find(f.key());
    if (it == m_lineBoxes.end()) it = m_lineBoxes.insert(f.key(), reportLineBox(f));
    return *it;
}

QFontMetricsF& ReportTextFit::metrics(const QFont& f) {
    auto it = m_metrics.find(f.key());
    if (it == m_metrics.end()) it = m_metrics.insert(f.key(), QFontMetricsF(f));
    return *it;
}

// Returns the height of the lines without the padding. The text width is kept to at least 1 mm,
// however narrow the cell.
double ReportTextFit::measure(const QFont& f, double widthMm, const QString& text, double padding, int wrap) {
    QTextLayout layout(text, f);
    const double inner = qMax(1.0, widthMm - 2 * padding) * kReportUnitsPerMm;
    return layoutReportText(layout, inner, wrap, lineBox(f)) / kReportUnitsPerMm;
}

QFont ReportTextFit::shrunkFont(const QFont& f, const QSizeF& sizeMm, const QString& text, bool wrap) {
    const QSizeF room = sizeMm * kReportUnitsPerMm;
    const int wrapFlag = wrap ? int(Qt::TextWordWrap) : 0;
    const auto fits = [&](const QFont& candidate) {
        QTextLayout layout(text, candidate);
        // Without wrapping the line gets a practically endless width, and the check below compares
        // its natural width with the box. With wrapping that check catches a single word wider
        // than the box.
        const double height = layoutReportText(layout, wrap ? room.width() : 1e9, wrapFlag, lineBox(candidate));
        // One line always fits the height: a box is never too low for its own font.
        if (layout.lineCount() > 1 && height > room.height() + kReportEps) return false;
        for (int i = 0; i < layout.lineCount(); ++i)
            if (layout.lineAt(i).naturalTextWidth() > room.width() + kReportEps) return false;
        return true;
    };
    if (text.isEmpty() || fits(f)) return f;
    // In steps of a twentieth, the largest size that fits.
    QFont smaller = f;
    for (int step = 1; step <= 10; ++step) {
        // Computed from the original size so that rounding does not add up: 353 gives 335, then
        // 318, down to 177. If even half size does not fit, it is returned all the same.
        smaller.setPixelSize(qMax(1, qRound(f.pixelSize() * (1.0 - step / 20.0))));
        if (fits(smaller)) break;
    }
    return smaller;
}

// Returns how many characters from the start of the text fit the room, and the height they take in
// millimetres; 0 and 0 when not even the first line fits.
std::pair<int, double> ReportTextFit::fittingText(const QFont& f, double widthMm, const QString& text, double room) {
    QTextLayout layout(text, f);
    const ReportLineBox& box = lineBox(f);
    layoutReportText(layout, widthMm * kReportUnitsPerMm, int(Qt::TextWordWrap), box);
    int chars = 0;
    double used = 0;
    for (int i = 0; i < layout.lineCount(); ++i) {
        const QTextLine line = layout.lineAt(i);
        const double bottom = (line.y() + box.height()) / kReportUnitsPerMm;
        if (bottom > room + kReportEps) break;
        chars = line.textStart() + line.textLength();
        used = bottom;
    }
    return {chars, used};
}

// Returns how much further the text can be shown from offset without cutting a line, or 0 if
// nothing more fits. The offset counts from the top of the whole text, so the width and font must
// stay the same from page to page.
double ReportTextFit::fittingRichText(const QString& html, const QFont& f, double widthMm, double offset, double room) {
    const std::unique_ptr<QTextDocument> doc = reportRichText(html, f, widthMm);
    const double toMm = kReportUnitsPerPoint / kReportUnitsPerMm;
    QList<std::pair<double, double>> lines;
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
        const QRectF box = doc->documentLayout()->blockBoundingRect(b);
        const QTextLayout* l = b.layout();
        for (int i = 0; l && i < l->lineCount(); ++i) {
            const QTextLine line = l->lineAt(i);
            lines.append({(box.top() + line.y()) * toMm, (box.top() + line.y() + line.height()) * toMm});
        }
    }
    const double limit = offset + room;
    double best = offset;
    for (const auto& [top, bottom] : lines) {
        // Table cells stand side by side, so bottoms need not rise in list order and the search
        // goes on past a line that is too low.
        if (bottom > limit + kReportEps || bottom <= best) continue;
        const bool cutsNone = std::none_of(lines.begin(), lines.end(), [&](const std::pair<double, double>& o) {
            return o.first < bottom - kReportEps && o.second > bottom + kReportEps;
        });
        if (cutsNone) best = bottom;
    }
    return best - offset;
}

}  // namespace lumetra
