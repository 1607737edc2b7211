#pragma once

#include <QColor>
#include <QImage>
#include <QList>
#include <QMarginsF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QVariant>

#include "platform/FieldKind.h"

namespace lumetra {

// A report template as loaded from report/<name>.grf (format: docs/report-templates.md).
// Lengths are centimetres, font sizes points.

struct ReportFont {
    QString family;
    double size = 10;
    bool bold = false;
};

enum class ReportBoxKind { Text, Picture, RichText, Line, Rect };

struct ReportBox {
    QString name;
    ReportBoxKind kind = ReportBoxKind::Text;
    QRectF rect;  // within its band: x from the left margin, y from the band's top; Line: from
                  // the top left to the bottom right corner (width or height may be 0 or negative)
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
    ReportFont font;
    bool border = false;
    bool wrap = false;
    bool grow = false;                      // Text, RichText: grows with its content and pushes the boxes below down
    bool shrink = false;                    // Text: a text too large for the box is set smaller until it fits
    double padding = 0;                     // Text that does not grow: the text's inset from the rect
    QString text;                           // Text: may hold {name}, {page} and {pages}
    QString html;                           // RichText: may hold {name}
    QImage picture;                         // Picture
    QString field;                          // Picture: a bytes field of the record that holds the image
    Qt::PenStyle penStyle = Qt::SolidLine;  // Line, Rect
    double penWidth = 0.5;                  // Line, Rect: points
    int line = 0;                           // line of the template
};

enum class ReportBandKind { ReportHeader, PageHeader, ReportFooter, PageFooter };

struct ReportBand {
    bool present = false;
    double height = 0;
    QList<ReportBox> boxes;
    int line = 0;
    // Record band: records side by side (columns, width 0: the width shared), the gaps between
    // them, one record per page.
    int columns = 1;
    double width = 0;
    double columnGap = 0;
    double rowGap = 0;
    bool pageBreak = false;
    QStringList copies;  // the band is printed once per caption, {copy} giving the caption
};

// A group of consecutive records with the same printed value of a field; groups nest in the
// order they are declared.
struct ReportGroup {
    QString field;
    ReportBand header;
    ReportBand footer;
};

struct ReportParameter {
    QString name;
    QVariant value;
};

// A field of the detail recordset: its kind and display format decide how a value prints.
struct ReportField {
    QString name;
    FieldKind kind = FieldKind::Text;
    QString format;  // Qt date format ("yyyy/MM/dd") or number pattern ("0.00", "#,##0.00")
};

struct ReportColumn {
    QString name;
    QString title;
    QString field;
    double width = 2;
    Qt::Alignment titleAlignment = Qt::AlignHCenter | Qt::AlignVCenter;
    Qt::Alignment contentAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    bool wrap = false;       // content wraps and the row grows
    bool rowNumber = false;  // content is the running row number
    int line = 0;            // line of the template; 0 for a column added by the program
};

struct ReportGrid {
    bool present = false;
    double titleHeight = 0.8;
    double rowHeight = 0.6;
    double padding = 0.1;
    ReportFont titleFont;
    ReportFont font;
    QColor titleFill = QColor(0xE8, 0xE8, 0xE8);
    Qt::Alignment titleAlignment = Qt::AlignHCenter | Qt::AlignVCenter;
    Qt::Alignment contentAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    bool fitWidth = true;  // a grid wider than the page is narrowed to fit
    QList<ReportColumn> columns;
    QList<ReportField> fields;
};

struct ReportTemplate {
    QSizeF pageSize{21.0, 29.7};  // portrait size; landscape swaps it
    bool landscape = false;
    QMarginsF margins{1.5, 1.5, 1.5, 1.5};
    ReportFont font{QStringLiteral("Noto Sans CJK SC"), 10, false};
    QList<ReportParameter> parameters;
    ReportBand bands[4];
    ReportBand record;  // repeated once per record
    QList<ReportGroup> groups;
    ReportGrid grid;
    QString origin;  // the template's file, for messages

    QSizeF orientedPageSize() const;
    ReportBand& band(ReportBandKind kind) { return bands[static_cast<int>(kind)]; }
    const ReportBand& band(ReportBandKind kind) const { return bands[static_cast<int>(kind)]; }
};

// Parses a template; pictures and rich-text parts named by "source" are read from folder.
// On failure returns false with a message naming the origin and the line.
bool parseReportTemplate(const QString& text, const QString& origin, const QString& folder, ReportTemplate& out,
                         QString* error);

}  // namespace lumetra
