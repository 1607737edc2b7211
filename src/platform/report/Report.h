#pragma once

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include "platform/Recordset.h"
#include "platform/report/ReportLayout.h"
#include "platform/report/ReportPages.h"
#include "platform/report/ReportTemplate.h"

namespace lumetra {

class Connection;

// The report object: a template loaded by name from report/, its parameters and named boxes
// set by the caller, the detail grid's columns and fields rebuilt at run time and its rows
// taken from a bound query or a fetched recordset. A failure is kept in errorText(); the
// preview shows it instead of pages.
class Report {
public:
    // Loads report/<name> from the program folder, replacing everything set before.
    bool load(const QString& name);
    bool loadFile(const QString& path);
    bool isLoaded() const { return m_loaded; }
    QString errorText() const { return m_error; }
    const ReportTemplate& layoutTemplate() const { return m_template; }

    // Named parameters ({name} in text boxes and rich text) and boxes; false when absent.
    bool setParameter(const QString& name, const QVariant& value);
    QVariant parameter(const QString& name) const;
    bool setBoxText(const QString& box, const QString& text);
    QString boxText(const QString& box) const;
    bool setBoxPicture(const QString& box, const QImage& picture);
    bool setBoxPictureBytes(const QString& box, const QByteArray& bytes);  // empty bytes: no picture
    bool setBoxPictureFile(const QString& box, const QString& path);
    bool setBoxRichText(const QString& box, const QString& html);
    // Loads report/<fileName> (an HTML part) into a rich-text box.
    bool loadBoxRichText(const QString& box, const QString& fileName);

    // Paper (the portrait size in centimetres, turned for landscape) and margins (centimetres)
    // of this print in place of the template's, e.g. receipt paper from the settings.
    void setPaperSize(const QSizeF& sizeCm, bool landscape);
    void setMargins(const QMarginsF& marginsCm);

    // Detail grid.
    void clearColumns();
    ReportColumn& addColumn(const QString& name, const QString& title, const QString& field, double widthCm);
    ReportColumn* column(const QString& name);
    QList<ReportColumn>& columns() { return m_template.grid.columns; }
    ReportField& addField(const QString& name, FieldKind kind);
    ReportField* field(const QString& name);

    // Detail rows: a query run at once on the connection with bound values, or a copy of a
    // fetched recordset. A failing query keeps its error and leaves the grid empty.
    bool setQuery(Connection& connection, const QString& sql, const QVariantList& params = {});
    void setRecordset(const Recordset& rows);
    const Recordset& rows() const { return m_rows; }
    // The pictures of a picture field the rows do not hold, fetched by the record's keyField
    // value when each page is painted (see ReportPictureSource); a fetch gives empty bytes for
    // no picture.
    void setPictureSource(const QString& field, const QString& keyField,
                          std::function<QByteArray(const QVariant& key)> fetch);

    // Lays the report out on its paper (the template's or setPaperSize's). A field the template
    // names that the rows lack gives no pages and the message in ReportPages::error.
    ReportPages layout() const;

    // The printed text of a value of a field with that kind and display format.
    static QString valueText(const QVariant& value, FieldKind kind, const QString& format);

private:
    ReportBox* box(const QString& name);
    const ReportBox* box(const QString& name) const;
    bool fail(const QString& text);

    ReportTemplate m_template;
    Recordset m_rows;
    mutable ReportPictureCache m_pictures;  // filled by layout(), emptied with new rows
    ReportPictureSources m_pictureSources;
    bool m_loaded = false;
    QString m_error;
};

}  // namespace lumetra
