/*
 * Holds one report between its loading and its layout: the template, the rows, the picture sources
 * and the last error. Callers load a template first, then change parameters, boxes, columns and
 * rows in place, since loading resets them all. layout() hands this state to layoutReport and
 * changes nothing but the picture cache. valueText turns a single value into its printed text and
 * also serves date parameters.
 */
#include "platform/report/Report.h"

#include <QFile>
#include <QFileInfo>
#include <cmath>

#include "platform/Connection.h"
#include "platform/DateText.h"
#include "platform/EngineRefusal.h"
#include "platform/Money.h"
#include "platform/ProgramFolder.h"
#include "platform/report/ReportNames.h"

namespace lumetra {

namespace {

constexpr double kMmPerCm = 10.0;

// Reals are written with up to 15 significant digits, which hides binary rounding: 0.1 + 0.2 gives
// 0.3. Dates take the long date text of valueText.
QString parameterText(const QVariant& v) {
    if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float)
        return QString::number(v.toDouble(), 'g', 15);
    if (v.typeId() == QMetaType::QDateTime || v.typeId() == QMetaType::QDate)
        return Report::valueText(v, FieldKind::DateTime, QString());
    return v.toString();
}

}  // namespace

QStringList ReportPage::texts() const {
    QStringList t;
    for (const ReportItem& i : items)
        if (i.kind == ReportItem::Kind::Text) t << i.text;
    return t;
}

// Returns false so that a caller can keep the message and leave in one statement.
bool Report::fail(const QString& text) {
    m_error = text;
    return false;
}

bool Report::load(const QString& name) {
    return loadFile(ProgramFolder::file(QStringLiteral("report/") + name));
}

bool Report::loadFile(const QString& path) {
    // Everything is reset before the file is looked at, so a failed load leaves an empty report
    // and its error, not the report loaded before.
    m_template = ReportTemplate();
    m_rows = Recordset();
    m_pictures.clear();
    m_pictureSources.clear();
    m_loaded = false;
    m_error.clear();
    QFile f(path);
    if (!QFileInfo(path).isFile() || !f.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("报表模板文件不存在：%1").arg(path));
    // Parsed into a local template: a file that fails halfway leaves nothing of itself in
    // m_template.
    ReportTemplate t;
    QString error;
    if (!parseReportTemplate(QString::fromUtf8(f.readAll()), path, QFileInfo(path).absolutePath(), t, &error))
        return fail(error);
    m_template = std::move(t);
    m_loaded = true;
    return true;
}

bool Report::setParameter(const QString& name, const QVariant& value) {
    for (ReportParameter& p : m_template.parameters)
        if (p.name == name) {
            p.value = value;
            return true;
        }
    return false;
}

QVariant Report::parameter(const QString& name) const {
    for (const ReportParameter& p : m_template.parameters)
        if (p.name == name) return p.value;
    return {};
}

// Looks through the record band, the page and report bands, then each group's header and footer;
// the first box with the name wins. The pointer leads into m_template, so it must not be kept
// across another load.
ReportBox* Report::box(const QString& name) {
    QList<ReportBand*> bands = {&m_template.record};
    for (ReportBand& band : m_template.bands) bands << &band;
    for (ReportGroup& g : m_template.groups) bands << &g.header << &g.footer;
    for (ReportBand* band : bands)
        for (ReportBox& b : band->boxes)
            if (b.name == name) return &b;
    return nullptr;
}

const ReportBox* Report::box(const QString& name) const {
    return const_cast<Report*>(this)->box(name);
}

bool Report::setBoxText(const QString& name, const QString& text) {
    ReportBox* b = box(name);
    if (!b || b->kind != ReportBoxKind::Text) return false;
    b->text = text;
    return true;
}

QString Report::boxText(const QString& name) const {
    const ReportBox* b = box(name);
    return b ? b->text : QString();
}

bool Report::setBoxPicture(const QString& name, const QImage& picture) {
    ReportBox* b = box(name);
    if (!b || b->kind != ReportBoxKind::Picture) return false;
    b->picture = picture;
    return true;
}

bool Report::setBoxPictureBytes(const QString& name, const QByteArray& bytes) {
    // Empty bytes give a null image, and the layout leaves out a picture box that has neither an
    // image nor a loader.
    return setBoxPicture(name, bytes.isEmpty() ? QImage() : QImage::fromData(bytes));
}

bool Report::setBoxPictureFile(const QString& name, const QString& path) {
    return setBoxPicture(name, QImage(path));
}

bool Report::setBoxRichText(const QString& name, const QString& html) {
    ReportBox* b = box(name);
    if (!b || b->kind != ReportBoxKind::RichText) return false;
    b->html = html;
    return true;
}

bool Report::loadBoxRichText(const QString& name, const QString& fileName) {
    QFile f(ProgramFolder::file(QStringLiteral("report/") + fileName));
    if (!f.open(QIODevice::ReadOnly)) return fail(QStringLiteral("报表文件不存在：%1").arg(f.fileName()));
    return setBoxRichText(name, QString::fromUtf8(f.readAll()));
}

void Report::setPaperSize(const QSizeF& sizeCm, bool landscape) {
    // The size is stored as given; layout() asks the template for the oriented size, so a caller
    // must not swap the sides for landscape.
    m_template.pageSize = sizeCm;
    m_template.landscape = landscape;
}

void Report::setMargins(const QMarginsF& marginsCm) {
    m_template.margins = marginsCm;
}

void Report::clearColumns() {
    m_template.grid.columns.clear();
}

// The new column starts with the grid's alignments, and the grid counts as present from here on,
// even if the template had none. The reference points into the list, so finish with it before the
// next column is added.
ReportColumn& Report::addColumn(const QString& name, const QString& title, const QString& field, double widthCm) {
    ReportColumn c;
    c.name = name;
    c.title = title;
    c.field = field;
    c.width = widthCm;
    c.titleAlignment = m_template.grid.titleAlignment;
    c.contentAlignment = m_template.grid.contentAlignment;
    m_template.grid.present = true;
    m_template.grid.columns.append(c);
    return m_template.grid.columns.last();
}

ReportColumn* Report::column(const QString& name) {
    for (ReportColumn& c : m_template.grid.columns)
        if (c.name == name) return &c;
    return nullptr;
}

// A name that is already listed only changes its kind and keeps its other settings, so no field
// appears twice. As with addColumn, the reference holds only until the list grows.
ReportField& Report::addField(const QString& name, FieldKind kind) {
    if (ReportField* existing = field(name)) {
        existing->kind = kind;
        return *existing;
    }
    m_template.grid.fields.append({name, kind, QString()});
    return m_template.grid.fields.last();
}

ReportField* Report::field(const QString& name) {
    for (ReportField& f : m_template.grid.fields)
        if (f.name == name) return &f;
    return nullptr;
}

bool Report::setQuery(Connection& connection, const QString& sql, const QVariantList& params) {
    // Cached pictures are keyed by row number and would show up beside the wrong records once the
    // rows change.
    m_pictures.clear();
    if (!connection.query(m_rows, sql, params)) {
        // Rows left from before or from a partly read result are dropped, so a failed query can't
        // print old data.
        m_rows = Recordset();
        return fail(failureText(QStringLiteral("报表数据查询失败，请检查数据库连接后重试。"), connection.lastError()));
    }
    return true;
}

void Report::setRecordset(const Recordset& rows) {
    m_rows = rows;
    m_pictures.clear();
}

void Report::setPictureSource(const QString& field, const QString& keyField,
                              std::function<QByteArray(const QVariant& key)> fetch) {
    m_pictureSources.insert(field, ReportPictureSource{keyField, std::move(fetch)});
}

// Parameters are turned to text once for the whole report, and the page goes from centimetres to
// millimetres: 21 by 29.7 becomes 210 by 297. The cache is passed on so that a second layout of
// the same rows need not decode their pictures again.
ReportPages Report::layout() const {
    QHash<QString, QString> params;
    for (const ReportParameter& p : m_template.parameters) params.insert(p.name, parameterText(p.value));
    const QSizeF page = m_template.orientedPageSize() * kMmPerCm;
    return layoutReport(m_template, m_rows, params, page, &m_pictures, m_pictureSources);
}

QString Report::valueText(const QVariant& value, FieldKind kind, const QString& format) {
    if (!value.isValid() || value.isNull()) return {};
    switch (kind) {
        case FieldKind::DateTime: {
            if (isEmptyDate(value)) return {};
            const QDateTime dt = toDateTime(value);
            // Text that can't be read as a date prints as it stands rather than vanishing.
            if (!dt.isValid()) return value.toString();
            if (!format.isEmpty()) return dt.toString(format);
            // Without a format of its own a date prints as the long date text.
            const QString day = dt.toString(QStringLiteral("yyyy年M月d日"));
            // Midnight counts as a date without a time and prints the day alone; a time of
            // 14:05:09 adds 14时5分9秒.
            return dt.time() == QTime(0, 0) ? day : day + dt.toString(QStringLiteral("H时m分s秒"));
        }
        case FieldKind::Integer: {
            bool ok = false;
            const qint64 n = value.toLongLong(&ok);
            // A value that is no whole number prints as its own text, not as 0.
            return ok ? QString::number(n) : value.toString();
        }
        case FieldKind::Real:
        case FieldKind::Currency: {
            bool ok = false;
            const double d = value.toDouble(&ok);
            if (!ok) return value.toString();
            if (kind == FieldKind::Currency) {
                // The amount passes through Money before either way of printing, so a display
                // format gets Money's amount and not the raw double.
                const Money amount = Money::fromAmount(d);
                return format.isEmpty() ? amount.text() : reportNumberText(amount.amount(), format);
            }
            return format.isEmpty() ? QString::number(d, 'g', 15) : reportNumberText(d, format);
        }
        case FieldKind::Boolean: {
            // Besides real booleans, a non-zero whole number or the exact text "true" counts as
            // true: " 2 " gives 真, while "0", "yes" and an empty text give 假.
            const bool b = value.typeId() == QMetaType::Bool ? value.toBool()
                                                             : value.toString().trimmed().toLongLong() != 0 ||
                                                                   value.toString() == QLatin1String("true");
            return b ? QStringLiteral("真") : QStringLiteral("假");
        }
        case FieldKind::Bytes:
            return {};
        case FieldKind::Text:
            break;
    }
    return Recordset::valueText(value);
}

}  // namespace lumetra
