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
    doc->documentLayout()->setPaintDevice(&pointDevice);
    QFont f = font;
    f.setPointSizeF(font.pixelSize() / kReportUnitsPerPoint);
    doc->setDefaultFont(f);
    doc->setDocumentMargin(0);
    doc->setHtml(html);
    doc->setTextWidth(widthMm * kReportUnitsPerMm / kReportUnitsPerPoint);
    return doc;
}

QFontMetricsF& ReportTextFit::metrics(const QFont& f) {
    auto it = m_metrics.find(f.key());
    if (it == m_metrics.end()) it = m_metrics.insert(f.key(), QFontMetricsF(f));
    return *it;
}

double ReportTextFit::measure(const QFont& f, double widthMm, const QString& text, double padding, int wrap) {
    const double inner = qMax(1.0, widthMm - 2 * padding) * kReportUnitsPerMm;
    return metrics(f).boundingRect(QRectF(0, 0, inner, 1e9), wrap, text).height() / kReportUnitsPerMm;
}

std::pair<int, double> ReportTextFit::fittingText(const QFont& f, double widthMm, const QString& text, double room) {
    QString laid = text;
    laid.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(laid, f);
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    const double leading = metrics(f).leading();
    double y = 0;
    int chars = 0;
    double used = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(widthMm * kReportUnitsPerMm);
        y += leading;
        line.setPosition(QPointF(0, y));
        y += line.height();
        if (y / kReportUnitsPerMm > room + kReportEps) break;
        chars = line.textStart() + line.textLength();
        used = y / kReportUnitsPerMm;
    }
    layout.endLayout();
    return {chars, used};
}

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
        if (bottom > limit + kReportEps || bottom <= best) continue;
        const bool cutsNone = std::none_of(lines.begin(), lines.end(), [&](const std::pair<double, double>& o) {
            return o.first < bottom - kReportEps && o.second > bottom + kReportEps;
        });
        if (cutsNone) best = bottom;
    }
    return best - offset;
}

}  // namespace lumetra
