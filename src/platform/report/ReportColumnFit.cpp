/*
 * Finds column widths and a cell font that bring a detail grid within the page. It first works out
 * the least width each column needs, shrinking the font and at last wrapping every value while
 * those needs exceed the page, and then shares out what is left by the wanted widths.
 */
#include "platform/report/ReportColumnFit.h"

#include <numeric>

#include "platform/report/ReportPages.h"
#include "platform/report/ReportTextFit.h"

namespace lumetra {

ReportColumnWidths fitReportColumns(const QList<ReportFitColumn>& columns, const QFont& titleFont,
                                    const QFont& cellFont, double paddingMm, double pageWidthMm, ReportTextFit& text) {
    const auto sum = [](const QList<double>& v) { return std::accumulate(v.begin(), v.end(), 0.0); };
    ReportColumnWidths fit;
    fit.cellFont = cellFont;
    QList<double> wanted;
    for (const ReportFitColumn& c : columns) wanted << c.wanted;
    fit.widths = wanted;
    if (sum(wanted) <= 0) return fit;
    const auto needs = [&](const QFont& cell, bool wrapAll) {
        QList<double> n;
        const double slack = 0.05;  // rounding of the painted advance
        const double twoGlyphs = text.metrics(cell).horizontalAdvance(QStringLiteral("中中")) / kReportUnitsPerMm;
        for (const ReportFitColumn& c : columns) {
            // Half the title's width, because a title may take two lines.
            const double title = text.metrics(titleFont).horizontalAdvance(c.title) / 2 / kReportUnitsPerMm;
            const double value =
                c.wrap || wrapAll ? twoGlyphs : text.metrics(cell).horizontalAdvance(c.widest) / kReportUnitsPerMm;
            n << qMax(title, value) + 2 * paddingMm + slack;
        }
        return n;
    };
    QFont cell = cellFont;
    QList<double> need = needs(cell, false);
    bool wrapAll = false;
    // The shares tried are 0.95, 0.90, 0.85, 0.80 and 0.75 of the original size. The next step
    // keeps the 0.75 font and turns on wrapping, which ends the loop even if the needs are still
    // too wide.
    for (double share = 0.95; sum(need) > pageWidthMm + kReportEps && !wrapAll; share -= 0.05) {
        if (share < 0.75 - kReportEps) {
            wrapAll = true;
        } else {
            cell = cellFont;
            cell.setPixelSize(qMax(1, qRound(cellFont.pixelSize() * share)));
        }
        need = needs(cell, wrapAll);
    }
    // No column falls below its need. With wanted widths 80 and 60, needs 20 and 50 and a page of
    // 100, the scale ends near 0.625 and both columns get 50.
    const auto widths = [&](double scale) {
        QList<double> w;
        for (int i = 0; i < columns.size(); ++i) w << qMax(need[i], wanted[i] * scale);
        return w;
    };
    // The largest share of the wanted widths (at most all of them) that fits, by halving.
    double low = 0, high = 1;
    if (sum(widths(1)) > pageWidthMm + kReportEps)
        for (int step = 0; step < 50; ++step) {
            const double mid = (low + high) / 2;
            (sum(widths(mid)) > pageWidthMm + kReportEps ? high : low) = mid;
        }
    else
        low = 1;
    fit.widths = widths(low);
    fit.cellFont = cell;
    fit.wrapAll = wrapAll;
    return fit;
}

}  // namespace lumetra
