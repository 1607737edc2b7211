#include "platform/report/Report.h"

#include <QFile>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QHash>
#include <cmath>

#include "platform/Connection.h"
#include "platform/DateText.h"
#include "platform/ProgramFolder.h"

namespace lumetra {

namespace {

constexpr double kMmPerCm = 10.0;

QString numberText(double value, const QString& format) {
    const int point = format.indexOf(QLatin1Char('.'));
    int decimals = 0;
    if (point >= 0)
        for (int i = point + 1; i < format.size() && (format[i] == QLatin1Char('0') || format[i] == QLatin1Char('#'));
             ++i)
            ++decimals;
    QString s = QString::number(value, 'f', decimals);
    if (format.contains(QLatin1Char(','))) {
        const int start = s.startsWith(QLatin1Char('-')) ? 1 : 0;
        int end = s.indexOf(QLatin1Char('.'));
        if (end < 0) end = s.size();
        for (int i = end - 3; i > start; i -= 3) s.insert(i, QLatin1Char(','));
    }
    return s;
}

QString parameterText(const QVariant& v) {
    if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float)
        return QString::number(v.toDouble(), 'g', 15);
    if (v.typeId() == QMetaType::QDateTime || v.typeId() == QMetaType::QDate)
        return Report::valueText(v, FieldKind::DateTime, QString());
    return v.toString();
}

// Replaces {name} by the parameter's text; unknown names stay as written.
QString substitute(const QString& text, const QHash<QString, QString>& values) {
    if (!text.contains(QLatin1Char('{'))) return text;
    QString out;
    int i = 0;
    while (i < text.size()) {
        const int open = text.indexOf(QLatin1Char('{'), i);
        const int close = open < 0 ? -1 : text.indexOf(QLatin1Char('}'), open);
        if (close < 0) {
            out += text.mid(i);
            break;
        }
        out += text.mid(i, open - i);
        const QString name = text.mid(open + 1, close - open - 1);
        const auto it = values.constFind(name);
        out += it != values.constEnd() ? *it : text.mid(open, close - open + 1);
        i = close + 1;
    }
    return out;
}

int textFlags(Qt::Alignment alignment, bool wrap) {
    return int(alignment) | (wrap ? int(Qt::TextWordWrap) : 0);
}

// Lays out one report; positions in millimetres.
class Layout {
public:
    Layout(const ReportTemplate& t, const Recordset& rows, const QHash<QString, QString>& params, QSizeF pageMm)
        : m_t(t), m_rows(rows), m_params(params) {
        m_out.pageSize = pageMm;
        m_left = t.margins.left() * kMmPerCm;
        m_top = t.margins.top() * kMmPerCm;
        m_bottom = pageMm.height() - t.margins.bottom() * kMmPerCm;
        m_width = pageMm.width() - m_left - t.margins.right() * kMmPerCm;
        const ReportBand& footer = t.band(ReportBandKind::PageFooter);
        m_footerTop = m_bottom - (footer.present ? footer.height * kMmPerCm : 0);
    }

    ReportPages run() {
        startPage();
        placeBand(ReportBandKind::ReportHeader);
        if (m_t.grid.present && !m_t.grid.columns.isEmpty()) placeGrid();
        const ReportBand& summary = m_t.band(ReportBandKind::ReportFooter);
        if (summary.present && m_y + summary.height * kMmPerCm > m_footerTop && m_pageHasContent) {
            finishPage();
            startPage();
        }
        placeBand(ReportBandKind::ReportFooter);
        finishPage();
        const QString count = QString::number(m_out.pages.size());
        for (int p = 0; p < m_out.pages.size(); ++p) {
            const QHash<QString, QString> pageValues{{QStringLiteral("page"), QString::number(p + 1)},
                                                     {QStringLiteral("pages"), count}};
            for (ReportItem& item : m_out.pages[p].items)
                if (item.kind == ReportItem::Kind::Text) item.text = substitute(item.text, pageValues);
        }
        return m_out;
    }

private:
    void startPage() {
        m_out.pages.append(ReportPage());
        m_y = m_top;
        m_pageHasContent = false;
        placeBand(ReportBandKind::PageHeader);
    }

    void finishPage() {
        const ReportBand& footer = m_t.band(ReportBandKind::PageFooter);
        if (footer.present) placeBoxes(footer, m_footerTop);
    }

    void placeBand(ReportBandKind kind) {
        const ReportBand& band = m_t.band(kind);
        if (!band.present) return;
        placeBoxes(band, m_y);
        m_y += band.height * kMmPerCm;
        if (kind != ReportBandKind::PageHeader) m_pageHasContent = true;
    }

    void placeBoxes(const ReportBand& band, double top) {
        for (const ReportBox& b : band.boxes) {
            ReportItem item;
            item.rect = QRectF(m_left + b.rect.x() * kMmPerCm, top + b.rect.y() * kMmPerCm, b.rect.width() * kMmPerCm,
                               b.rect.height() * kMmPerCm);
            item.source = b.name;
            item.border = b.border;
            switch (b.kind) {
                case ReportBoxKind::Text:
                    // {page} and {pages} are filled in once the page count is known.
                    item.text = substitute(b.text, m_params);
                    item.font = font(b.font);
                    item.flags = textFlags(b.alignment, b.wrap);
                    break;
                case ReportBoxKind::Picture:
                    if (b.picture.isNull()) continue;
                    item.kind = ReportItem::Kind::Picture;
                    item.picture = b.picture;
                    break;
                case ReportBoxKind::RichText: {
                    if (b.html.isEmpty()) continue;
                    QHash<QString, QString> escaped;
                    for (auto it = m_params.constBegin(); it != m_params.constEnd(); ++it)
                        escaped.insert(it.key(), it.value().toHtmlEscaped());
                    item.kind = ReportItem::Kind::RichText;
                    item.text = substitute(b.html, escaped);
                    item.font = font(b.font);
                    break;
                }
            }
            page().items.append(item);
        }
    }

    void placeGrid() {
        const ReportGrid& g = m_t.grid;
        double total = 0;
        for (const ReportColumn& c : g.columns) total += qMax(0.0, c.width) * kMmPerCm;
        const double scale = g.fitWidth && total > m_width && total > 0 ? m_width / total : 1.0;
        m_padding = g.padding * kMmPerCm;
        for (const ReportColumn& c : g.columns) {
            Col col;
            col.column = &c;
            col.width = qMax(0.0, c.width) * kMmPerCm * scale;
            col.fieldIndex = m_rows.fieldIndex(c.field);
            col.kind = m_rows.fieldKind(col.fieldIndex);
            for (const ReportField& f : g.fields)
                if (f.name == c.field) {
                    col.kind = f.kind;
                    col.format = f.format;
                }
            m_cols.append(col);
        }
        m_titleFont = font(g.titleFont);
        m_cellFont = font(g.font);
        m_titleHeight = g.titleHeight * kMmPerCm;
        for (const Col& c : m_cols)
            m_titleHeight = qMax(m_titleHeight, measure(m_titleFont, c.width, c.column->title) + 2 * m_padding);
        placeTitles();
        const int count = m_rows.recordCount();
        QStringList texts;
        for (int r = 0; r < count; ++r) {
            texts.clear();
            double height = g.rowHeight * kMmPerCm;
            for (const Col& c : m_cols) {
                const QString t = c.column->rowNumber
                                      ? QString::number(r + 1)
                                      : Report::valueText(m_rows.valueAt(r, c.fieldIndex), c.kind, c.format);
                texts << t;
                // Only text that needs more than one line makes its row grow.
                if (c.column->wrap && !t.isEmpty()) {
                    const double needed = measure(m_cellFont, c.width, t);
                    if (needed > lineHeight(m_cellFont) * 1.5) height = qMax(height, needed + 2 * m_padding);
                }
            }
            if (m_y + height > m_footerTop && page().lastRow > 0) {
                finishPage();
                startPage();
                placeTitles();
            }
            // A row taller than a whole page is cut at the page's foot.
            height = qMin(height, qMax(m_footerTop - m_y, 1.0));
            double x = m_left;
            for (int i = 0; i < m_cols.size(); ++i) {
                const Col& c = m_cols[i];
                ReportItem item;
                item.rect = QRectF(x, m_y, c.width, height);
                item.source = c.column->name;
                item.text = texts[i];
                item.font = m_cellFont;
                item.flags = textFlags(c.column->contentAlignment, c.column->wrap);
                item.padding = m_padding;
                item.border = true;
                page().items.append(item);
                x += c.width;
            }
            m_y += height;
            ReportPage& p = page();
            if (p.firstRow == 0) p.firstRow = r + 1;
            p.lastRow = r + 1;
        }
    }

    void placeTitles() {
        double x = m_left;
        for (const Col& c : m_cols) {
            ReportItem item;
            item.rect = QRectF(x, m_y, c.width, m_titleHeight);
            item.source = QStringLiteral("#title");
            item.text = c.column->title;
            item.font = m_titleFont;
            item.flags = textFlags(c.column->titleAlignment, true);
            item.padding = m_padding;
            item.border = true;
            item.fill = m_t.grid.titleFill;
            page().items.append(item);
            x += c.width;
        }
        m_y += m_titleHeight;
        m_pageHasContent = true;
    }

    QFontMetricsF& metrics(const QFont& f) {
        auto it = m_metrics.find(f.key());
        if (it == m_metrics.end()) it = m_metrics.insert(f.key(), QFontMetricsF(f));
        return *it;
    }

    double measure(const QFont& f, double widthMm, const QString& text) {
        const double inner = qMax(1.0, widthMm - 2 * m_padding) * kReportUnitsPerMm;
        return metrics(f).boundingRect(QRectF(0, 0, inner, 1e9), int(Qt::TextWordWrap), text).height() /
               kReportUnitsPerMm;
    }

    double lineHeight(const QFont& f) { return metrics(f).height() / kReportUnitsPerMm; }

    QFont font(const ReportFont& f) const { return reportFont(f.family, f.size, f.bold); }
    ReportPage& page() { return m_out.pages.last(); }

    struct Col {
        const ReportColumn* column = nullptr;
        double width = 0;
        int fieldIndex = -1;
        FieldKind kind = FieldKind::Text;
        QString format;
    };

    const ReportTemplate& m_t;
    const Recordset& m_rows;
    const QHash<QString, QString>& m_params;
    ReportPages m_out;
    double m_left = 0, m_top = 0, m_bottom = 0, m_width = 0, m_footerTop = 0;
    double m_y = 0;
    double m_padding = 0;
    double m_titleHeight = 0;
    bool m_pageHasContent = false;
    QList<Col> m_cols;
    QFont m_titleFont, m_cellFont;
    QHash<QString, QFontMetricsF> m_metrics;
};

}  // namespace

QFont reportFont(const QString& family, double points, bool bold) {
    QFont f;
    // Latin letters and digits come from DejaVu Sans: the CJK font's digit forms after a Latin
    // letter carry no text in the PDF, so a searched or copied member number would be lost.
    f.setFamilies({QStringLiteral("DejaVu Sans"), family});
    f.setPixelSize(qMax(1, qRound(points * 25.4 / 72.0 * kReportUnitsPerMm)));
    f.setBold(bold);
    f.setStyleStrategy(QFont::PreferOutline);
    return f;
}

QStringList ReportPage::texts() const {
    QStringList t;
    for (const ReportItem& i : items)
        if (i.kind == ReportItem::Kind::Text) t << i.text;
    return t;
}

bool Report::fail(const QString& text) {
    m_error = text;
    return false;
}

bool Report::load(const QString& name) {
    return loadFile(ProgramFolder::file(QStringLiteral("report/") + name));
}

bool Report::loadFile(const QString& path) {
    m_template = ReportTemplate();
    m_rows = Recordset();
    m_loaded = false;
    m_error.clear();
    QFile f(path);
    if (!QFileInfo(path).isFile() || !f.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("报表模板文件不存在：%1").arg(path));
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

ReportBox* Report::box(const QString& name) {
    for (ReportBand& band : m_template.bands)
        for (ReportBox& b : band.boxes)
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

void Report::clearColumns() {
    m_template.grid.columns.clear();
}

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
    if (!connection.query(m_rows, sql, params)) {
        m_rows = Recordset();
        return fail(QStringLiteral("报表数据查询失败：%1").arg(connection.lastError()));
    }
    return true;
}

void Report::setRecordset(const Recordset& rows) {
    m_rows = rows;
}

ReportPages Report::layout(std::optional<QSizeF> pageSizeMm) const {
    QHash<QString, QString> params;
    for (const ReportParameter& p : m_template.parameters) params.insert(p.name, parameterText(p.value));
    const QSizeF page = pageSizeMm.value_or(m_template.orientedPageSize() * kMmPerCm);
    return Layout(m_template, m_rows, params, page).run();
}

QString Report::valueText(const QVariant& value, FieldKind kind, const QString& format) {
    if (!value.isValid() || value.isNull()) return {};
    switch (kind) {
        case FieldKind::DateTime: {
            if (isEmptyDate(value)) return {};
            const QDateTime dt = toDateTime(value);
            if (!dt.isValid()) return value.toString();
            if (!format.isEmpty()) return dt.toString(format);
            // Without a format of its own a date prints as the long date text.
            const QString day = dt.toString(QStringLiteral("yyyy年M月d日"));
            return dt.time() == QTime(0, 0) ? day : day + dt.toString(QStringLiteral("H时m分s秒"));
        }
        case FieldKind::Integer: {
            bool ok = false;
            const qint64 n = value.toLongLong(&ok);
            return ok ? QString::number(n) : value.toString();
        }
        case FieldKind::Real:
        case FieldKind::Currency: {
            bool ok = false;
            double d = value.toDouble(&ok);
            if (!ok) return value.toString();
            if (kind == FieldKind::Currency) d = std::round(d * 100.0) / 100.0;
            if (!format.isEmpty()) return numberText(d, format);
            return kind == FieldKind::Currency ? QString::number(d, 'f', 2) : QString::number(d, 'g', 15);
        }
        case FieldKind::Boolean: {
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
