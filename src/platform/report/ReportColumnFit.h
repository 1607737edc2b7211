#pragma once

#include <QFont>
#include <QList>
#include <QString>

namespace lumetra {

class ReportTextFit;

// A detail grid column as the fitting sees it.
struct ReportFitColumn {
    double wanted = 0;  // the template's width, millimetres
    QString title;
    bool wrap = false;
    QString widest;  // a single-line column: its value that is widest at the template's cell font
};

struct ReportColumnWidths {
    QList<double> widths;  // millimetres, one per column
    QFont cellFont;
    bool wrapAll = false;  // every value wraps, anywhere
};

// Narrows a grid wider than the page. A column keeps the width its title needs on two lines
// and its longest single-line value needs, and the others give up width in proportion; when
// those needs alone are wider than the page the cell font shrinks, to three quarters of its
// size, and then every value wraps (anywhere, so a long number breaks rather than clips).
// A grid that fits keeps the wanted widths.
ReportColumnWidths fitReportColumns(const QList<ReportFitColumn>& columns, const QFont& titleFont,
                                    const QFont& cellFont, double paddingMm, double pageWidthMm, ReportTextFit& text);

}  // namespace lumetra
