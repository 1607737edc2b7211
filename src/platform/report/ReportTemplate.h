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

enum class ReportBoxKind { Text, Picture, RichText };

struct ReportBox {
    QString name;
    ReportBoxKind kind = ReportBoxKind::Text;
    QRectF rect;  // within its band: x from the left margin, y from the band's top
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
    ReportFont font;
    bool border = false;
    bool wrap = false;
    QString text;    // Text: may hold {parameter}, {page} and {pages}
    QString html;    // RichText: may hold {parameter}
    QImage picture;  // Picture
};

enum class ReportBandKind { ReportHeader, PageHeader, ReportFooter, PageFooter };

struct ReportBand {
    bool present = false;
    double height = 0;
    QList<ReportBox> boxes;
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
    ReportGrid grid;

    QSizeF orientedPageSize() const;
    ReportBand& band(ReportBandKind kind) { return bands[static_cast<int>(kind)]; }
    const ReportBand& band(ReportBandKind kind) const { return bands[static_cast<int>(kind)]; }
};

// Parses a template; pictures and rich-text parts named by "source" are read from folder.
// On failure returns false with a message naming the origin and the line.
bool parseReportTemplate(const QString& text, const QString& origin, const QString& folder, ReportTemplate& out,
                         QString* error);

}  // namespace lumetra
