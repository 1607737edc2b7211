#pragma once

#include <QHash>
#include <QImage>
#include <QSizeF>
#include <QString>
#include <functional>

#include "platform/Recordset.h"
#include "platform/report/ReportPages.h"
#include "platform/report/ReportTemplate.h"

namespace lumetra {

// Pictures of records decoded for a report, by record and box.
using ReportPictureCache = QHash<std::pair<int, QString>, QImage>;

// Pictures of a field that the rows do not hold, fetched by the record's key (the value of
// keyField) only when a page is painted, so that no laid-out page keeps a picture: prints of
// thousands of records with photos take the memory of one page's.
struct ReportPictureSource {
    QString keyField;
    std::function<QByteArray(const QVariant& key)> fetch;
};
using ReportPictureSources = QHash<QString, ReportPictureSource>;  // by the picture boxes' field

// Places a template's bands on pages of pageMm (millimetres, as oriented): the report header,
// page headers and footers, groups, records (alone or as cards side by side), the detail grid
// with its titles repeated on each page, and the report footer; growing boxes push what is
// below them and continue on the next page. params are the parameters' printed texts.
// Pictures of records are decoded once into pictures (may be null), those of `sources` when
// their page is painted.
ReportPages layoutReport(const ReportTemplate& t, const Recordset& rows, const QHash<QString, QString>& params,
                         QSizeF pageMm, ReportPictureCache* pictures, const ReportPictureSources& sources = {});

}  // namespace lumetra
