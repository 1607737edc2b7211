#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <optional>

#include "platform/FieldKind.h"

class QWidget;

namespace lumetra {

class Connection;
class Recordset;
class Report;

// One field column of the list report, as the width rules make it.
struct ListReportColumn {
    QString name;
    double width = 2.2;  // centimetres
    bool wrap = false;
    bool dateFormat = false;  // dates print as yyyy/MM/dd
    Qt::Alignment titleAlignment = Qt::AlignHCenter | Qt::AlignVCenter;
    std::optional<Qt::Alignment> contentAlignment;  // none: the template's
};

// The field columns for a query's fields, in field order (the running number comes first and
// is not among them): width rules, shared budget, wrap, alignment and date display.
QList<ListReportColumn> ListReportColumns(const QStringList& fieldNames);

// The report engine's field type (1 text ... 7 bytes) of a field of that kind.
int ReportFieldTypeFromKind(FieldKind kind);

// Fills a loaded report/mxbb.grf: title, unit name, the running number and one column per
// field of rows; the rows become the report's detail rows.
void BuildQueryListReport(Report& report, const QString& title, const QString& unitName, const Recordset& rows);

// The unit name a list prints: the receipts' issuing unit, or the unit name of the settings when
// that is empty.
QString ListReportUnitName(const QString& receiptIssuer, const QString& unitName);

// Prints a query as a list and shows the preview. title is the context's listReportTitle,
// unitName its receiptIssuer. The query runs on the connection with bound values; a failing
// query or a missing template shows the engine's error instead of the preview.
void PrintQueryListReport(const QString& title, const QString& unitName, Connection& connection, const QString& sql,
                          const QVariantList& params, QWidget* parent = nullptr);
// The same for rows already fetched; the recordset is closed afterwards.
void PrintQueryListReport(const QString& title, const QString& unitName, Recordset& rows, QWidget* parent = nullptr);

}  // namespace lumetra
