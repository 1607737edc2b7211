#pragma once

#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QString>
#include <utility>

#include "platform/report/ReportPages.h"

namespace lumetra {

// Lengths closer than this (millimetres) are equal in the layout.
constexpr double kReportEps = 1e-6;

// Measures and cuts the texts of a report as they print, in millimetres, with the font metrics
// of the page model kept per font.
class ReportTextFit {
public:
    QFontMetricsF& metrics(const QFont& f);

    // The height of text wrapped in a box widthMm wide with padding on each side.
    double measure(const QFont& f, double widthMm, const QString& text, double padding,
                   int wrap = int(Qt::TextWordWrap));
    const ReportLineBox& lineBox(const QFont& f);
    double lineHeight(const QFont& f) { return lineBox(f).height() / kReportUnitsPerMm; }

    // The font, f or smaller down to half its size, in which text fits a box of sizeMm: on one
    // line, or with wrap on as many lines as its height holds; the smallest when none fits.
    QFont shrunkFont(const QFont& f, const QSizeF& sizeMm, const QString& text, bool wrap);

    // The characters of text wrapped at widthMm that fit in room millimetres, cut after a whole
    // line, and their height.
    std::pair<int, double> fittingText(const QFont& f, double widthMm, const QString& text, double room);

    // The height, from offset millimetres down the laid-out HTML, of the rich text that fits in
    // room millimetres, cut where no line is cut.
    static double fittingRichText(const QString& html, const QFont& f, double widthMm, double offset, double room);

private:
    QHash<QString, QFontMetricsF> m_metrics;
    QHash<QString, ReportLineBox> m_lineBoxes;
};

}  // namespace lumetra
