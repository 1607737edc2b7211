#include "platform/report/Report.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QHash>
#include <QImageReader>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <algorithm>
#include <cmath>
#include <numeric>
#include <optional>

#include "platform/Connection.h"
#include "platform/DateText.h"
#include "platform/ProgramFolder.h"
#include "platform/report/TextLayerFont.h"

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

// Page number and count are known only once every page is laid out: until then template texts
// carry these marks in their place. Data values never carry them.
constexpr char16_t kPageMark = 0xE000;
constexpr char16_t kPagesMark = 0xE001;
constexpr double kEps = 1e-6;

QString dataText(QString value) {
    value.remove(QChar(kPageMark));
    value.remove(QChar(kPagesMark));
    return value;
}

// Pictures of records are kept at this resolution: enough for print, small in memory.
constexpr double kPictureDpi = 150;

QImage decodePicture(const QByteArray& bytes, const QSizeF& boxMm) {
    if (bytes.isEmpty()) return {};
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize full = reader.size();
    const QSize box = (boxMm * kPictureDpi / 25.4).toSize().expandedTo(QSize(1, 1));
    if (full.isValid() && (full.width() > box.width() || full.height() > box.height()))
        reader.setScaledSize(full.scaled(box, Qt::KeepAspectRatio));
    QImage picture = reader.read();
    if (picture.format() == QImage::Format_RGB32) picture.convertTo(QImage::Format_RGB888);
    return picture;
}

// Replaces each {name} that resolve gives a value for; other names stay as written.
template <typename Resolve>
QString substitute(const QString& text, Resolve&& resolve) {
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
        const std::optional<QString> value = resolve(text.mid(open + 1, close - open - 1));
        out += value ? *value : text.mid(open, close - open + 1);
        i = close + 1;
    }
    return out;
}

QStringList referencedNames(const QString& text) {
    QStringList names;
    substitute(text, [&](const QString& name) {
        names << name;
        return std::optional<QString>();
    });
    return names;
}

int textFlags(Qt::Alignment alignment, bool wrap) {
    return int(alignment) | (wrap ? int(Qt::TextWordWrap) : 0);
}

// {name}, {name:format} or a summary {sum:field}, {sum:field:format}, {count}, {count:field},
// {avg:...}, {min:...}, {max:...}.
struct Token {
    enum class Summary { None, Sum, Count, Average, Min, Max };
    Summary summary = Summary::None;
    QString field;
    QString format;
    bool hasFormat = false;
};

Token parseToken(const QString& name) {
    static const QHash<QString, Token::Summary> summaries = {{QStringLiteral("sum"), Token::Summary::Sum},
                                                             {QStringLiteral("count"), Token::Summary::Count},
                                                             {QStringLiteral("avg"), Token::Summary::Average},
                                                             {QStringLiteral("min"), Token::Summary::Min},
                                                             {QStringLiteral("max"), Token::Summary::Max}};
    Token t;
    QStringList parts = name.split(QLatin1Char(':'));
    const auto it = summaries.constFind(parts.first());
    if (it != summaries.constEnd() && (parts.size() > 1 || *it == Token::Summary::Count)) {
        t.summary = *it;
        parts.removeFirst();
    }
    t.field = parts.value(0);
    t.hasFormat = parts.size() > 1;
    t.format = parts.mid(1).join(QLatin1Char(':'));
    return t;
}

bool isPageName(const QString& name) {
    return name == QLatin1String("page") || name == QLatin1String("pages") || name == QLatin1String("copy");
}

// Lays out one report; positions in millimetres.
class Layout {
public:
    Layout(const ReportTemplate& t, const Recordset& rows, const QHash<QString, QString>& params, QSizeF pageMm,
           ReportPictureCache* pictures)
        : m_t(t), m_rows(rows), m_params(params), m_pictures(pictures) {
        m_out.pageSize = pageMm;
        m_left = t.margins.left() * kMmPerCm;
        m_top = t.margins.top() * kMmPerCm;
        m_bottom = pageMm.height() - t.margins.bottom() * kMmPerCm;
        m_width = pageMm.width() - m_left - t.margins.right() * kMmPerCm;
        const ReportBand& footer = t.band(ReportBandKind::PageFooter);
        m_footerTop = m_bottom - (footer.present ? footer.height * kMmPerCm : 0);
    }

    ReportPages run() {
        m_out.error = check();
        if (!m_out.error.isEmpty()) return m_out;
        const int count = m_rows.recordCount();
        startPage();
        placeBand(m_t.band(ReportBandKind::ReportHeader), Scope{-1, 0, count, true, false, {}});
        const bool grid = m_t.grid.present && !m_t.grid.columns.isEmpty();
        if (grid) {
            prepareGrid();
            placeTitles();
            m_gridActive = true;
        }
        if (grid || m_t.record.present || !m_t.groups.isEmpty()) placeRecords(grid);
        m_gridActive = false;
        placeBand(m_t.band(ReportBandKind::ReportFooter), Scope{-1, 0, count, true, false, {}});
        finishPage();
        const QString pages = QString::number(m_out.pages.size());
        for (const auto& [p, i] : m_marked) {
            QString& text = m_out.pages[p].items[i].text;
            text.replace(QChar(kPageMark), QString::number(p + 1));
            text.replace(QChar(kPagesMark), pages);
        }
        return m_out;
    }

private:
    // What a band's texts may name: the fields of one record, summaries over a run of
    // records, the caption of the copy being printed.
    struct Scope {
        int row = -1;
        int from = 0, to = 0;
        bool summaries = false;
        bool data = false;  // a record or group band: every name must be a field or parameter
        QString copy;
    };

    struct FieldRef {
        int index = -1;
        FieldKind kind = FieldKind::Text;
        QString format;
    };

    // One element of a band being laid out; y counts from the band's top until it is put on a page.
    struct Piece {
        ReportItem item;
        bool growing = false;
        double needed = 0;  // growing: the height its content needs
        bool marked = false;
    };

    // ---- names and values

    const FieldRef& fieldRef(const QString& name) {
        auto it = m_fields.find(name);
        if (it != m_fields.end()) return *it;
        FieldRef f;
        f.index = m_rows.fieldIndex(name);
        f.kind = m_rows.fieldKind(f.index);
        for (const ReportField& d : m_t.grid.fields)
            if (d.name == name) {
                f.kind = d.kind;
                f.format = d.format;
            }
        return *m_fields.insert(name, f);
    }

    const Token& token(const QString& name) {
        auto it = m_tokens.find(name);
        if (it == m_tokens.end()) it = m_tokens.insert(name, parseToken(name));
        return *it;
    }

    std::optional<QString> resolve(const QString& name, const Scope& s) {
        if (name == QLatin1String("page")) return QString(QChar(kPageMark));
        if (name == QLatin1String("pages")) return QString(QChar(kPagesMark));
        if (name == QLatin1String("copy") && !s.copy.isNull()) return s.copy;
        const Token& t = token(name);
        if (t.summary != Token::Summary::None) {
            if (!s.summaries) return std::nullopt;
            return dataText(summary(t, s.from, s.to));
        }
        if (s.row >= 0) {
            const FieldRef& f = fieldRef(t.field);
            if (f.index >= 0)
                return dataText(
                    Report::valueText(m_rows.valueAt(s.row, f.index), f.kind, t.hasFormat ? t.format : f.format));
        }
        const auto p = m_params.constFind(name);
        if (p != m_params.constEnd()) return dataText(*p);
        return std::nullopt;
    }

    QString summary(const Token& t, int from, int to) {
        if (t.summary == Token::Summary::Count && t.field.isEmpty()) return QString::number(to - from);
        const FieldRef& f = fieldRef(t.field);
        const QString format = t.hasFormat ? t.format : f.format;
        const bool money = f.kind == FieldKind::Currency;
        int n = 0;
        qint64 cents = 0, whole = 0;
        double sum = 0, compensation = 0;
        QVariant best;
        double bestNumber = 0;
        for (int r = from; r < to; ++r) {
            const QVariant v = m_rows.valueAt(r, f.index);
            if (!v.isValid() || v.isNull()) continue;
            if (f.kind == FieldKind::DateTime || f.kind == FieldKind::Text) {
                if (Report::valueText(v, f.kind, QString()).isEmpty()) continue;
                ++n;
                if (t.summary == Token::Summary::Min || t.summary == Token::Summary::Max) {
                    const bool less = f.kind == FieldKind::DateTime ? toDateTime(v) < toDateTime(best)
                                                                    : v.toString() < best.toString();
                    if (!best.isValid() || (t.summary == Token::Summary::Min) == less) best = v;
                }
                continue;
            }
            bool ok = false;
            const double d = v.toDouble(&ok);
            if (!ok) continue;
            ++n;
            if (money) cents += std::llround(d * 100.0);
            if (f.kind == FieldKind::Integer) whole += v.toLongLong();
            // Compensated sum: reals that are not money keep their precision.
            const double y = d - compensation;
            const double next = sum + y;
            compensation = (next - sum) - y;
            sum = next;
            if (!best.isValid() || (t.summary == Token::Summary::Min ? d < bestNumber : d > bestNumber)) {
                best = v;
                bestNumber = d;
            }
        }
        switch (t.summary) {
            case Token::Summary::Count:
                return QString::number(n);
            case Token::Summary::Min:
            case Token::Summary::Max:
                return best.isValid() ? Report::valueText(best, f.kind, format) : QString();
            case Token::Summary::Sum:
                if (money) return Report::valueText(double(cents) / 100.0, FieldKind::Currency, format);
                if (f.kind == FieldKind::Integer) return Report::valueText(whole, FieldKind::Integer, format);
                return Report::valueText(sum, FieldKind::Real, format);
            case Token::Summary::Average:
                if (n == 0) return {};
                if (money) return Report::valueText(std::round(double(cents) / n) / 100.0, FieldKind::Currency, format);
                return Report::valueText(sum / n, FieldKind::Real, format);
            case Token::Summary::None:
                break;
        }
        return {};
    }

    // A field the template names that the rows lack stops the print with the file and line.
    QString check() {
        const auto missing = [&](int line, const QString& field) {
            return line > 0
                       ? QStringLiteral("报表模板 %1 第 %2 行：数据中没有字段 %3").arg(m_t.origin).arg(line).arg(field)
                       : QStringLiteral("报表模板 %1：数据中没有字段 %2").arg(m_t.origin, field);
        };
        const auto has = [&](const QString& field) { return m_rows.fieldIndex(field) >= 0; };
        if (m_t.grid.present)
            for (const ReportColumn& c : m_t.grid.columns)
                if (!c.rowNumber && !has(c.field)) return missing(c.line, c.field);
        QList<std::pair<const ReportBand*, bool>> bands = {{&m_t.band(ReportBandKind::ReportHeader), false},
                                                           {&m_t.band(ReportBandKind::ReportFooter), false},
                                                           {&m_t.record, true}};
        for (const ReportGroup& g : m_t.groups) {
            if (!has(g.field)) return missing(g.header.present ? g.header.line : g.footer.line, g.field);
            bands.append({&g.header, true});
            bands.append({&g.footer, true});
        }
        for (const auto& [band, data] : bands) {
            if (!band->present) continue;
            for (const ReportBox& b : band->boxes) {
                if (data && !b.field.isEmpty() && !has(b.field)) return missing(b.line, b.field);
                for (const QString& name : referencedNames(b.kind == ReportBoxKind::RichText ? b.html : b.text)) {
                    if (isPageName(name)) continue;
                    const Token& t = token(name);
                    if (t.summary != Token::Summary::None) {
                        if (!t.field.isEmpty() && !has(t.field)) return missing(b.line, t.field);
                    } else if (data && !has(t.field) && !m_params.contains(name)) {
                        return missing(b.line, t.field);
                    }
                }
            }
        }
        return {};
    }

    // ---- pages

    void startPage() {
        m_out.pages.append(ReportPage());
        m_y = m_top;
        m_pageHasContent = false;
        const ReportBand& header = m_t.band(ReportBandKind::PageHeader);
        if (header.present) {
            double height = 0;
            for (Piece& p : build(header, Scope(), m_left, height)) put(p, m_y);
            m_y += header.height * kMmPerCm;
        }
        if (m_gridActive) placeTitles();
        m_capacity = m_footerTop - m_y;
    }

    void finishPage() {
        const ReportBand& footer = m_t.band(ReportBandKind::PageFooter);
        if (!footer.present) return;
        double height = 0;
        for (Piece& p : build(footer, Scope(), m_left, height)) put(p, m_footerTop);
    }

    void newPage() {
        finishPage();
        startPage();
    }

    void put(Piece& p, double top) {
        p.item.rect.translate(0, top);
        page().items.append(p.item);
        if (p.marked) m_marked.append({int(m_out.pages.size()) - 1, int(page().items.size()) - 1});
    }

    // ---- bands

    QList<Piece> build(const ReportBand& band, const Scope& s, double x, double& height) {
        QList<Piece> pieces;
        for (const ReportBox& b : band.boxes) {
            Piece p;
            ReportItem& item = p.item;
            item.rect = QRectF(x + b.rect.x() * kMmPerCm, b.rect.y() * kMmPerCm, b.rect.width() * kMmPerCm,
                               b.rect.height() * kMmPerCm);
            item.source = b.name;
            item.border = b.border;
            switch (b.kind) {
                case ReportBoxKind::Text: {
                    item.text = substitute(b.text, [&](const QString& n) { return resolve(n, s); });
                    item.font = font(b.font);
                    const Qt::Alignment a =
                        b.grow ? (b.alignment & Qt::AlignHorizontal_Mask) | Qt::AlignTop : b.alignment;
                    item.flags = textFlags(a, b.wrap);
                    if (b.grow) {
                        p.growing = true;
                        p.needed = item.text.isEmpty() ? 0 : measure(item.font, item.rect.width(), item.text, 0);
                    }
                    break;
                }
                case ReportBoxKind::Picture:
                    item.kind = ReportItem::Kind::Picture;
                    item.picture = b.picture;
                    if (!b.field.isEmpty() && s.row >= 0) item.picture = fieldPicture(s.row, b, item.rect.size());
                    if (item.picture.isNull()) continue;
                    break;
                case ReportBoxKind::RichText: {
                    if (b.html.isEmpty()) continue;
                    item.kind = ReportItem::Kind::RichText;
                    item.text = substitute(b.html, [&](const QString& n) {
                        std::optional<QString> v = resolve(n, s);
                        if (v) *v = v->toHtmlEscaped();
                        return v;
                    });
                    item.font = font(b.font);
                    if (b.grow) {
                        p.growing = true;
                        p.needed = reportRichText(item.text, item.font, item.rect.width())->size().height() *
                                   kReportUnitsPerPoint / kReportUnitsPerMm;
                    }
                    break;
                }
                case ReportBoxKind::Line:
                case ReportBoxKind::Rect:
                    item.kind = b.kind == ReportBoxKind::Line ? ReportItem::Kind::Line : ReportItem::Kind::Rect;
                    item.penStyle = b.penStyle;
                    item.penWidth = b.penWidth * 25.4 / 72.0;
                    item.border = false;
                    break;
            }
            p.marked = item.text.contains(QChar(kPageMark)) || item.text.contains(QChar(kPagesMark));
            pieces.append(p);
        }
        std::stable_sort(pieces.begin(), pieces.end(),
                         [](const Piece& a, const Piece& b) { return a.item.rect.top() < b.item.rect.top(); });
        height = band.height * kMmPerCm;
        // A box that grows pushes the boxes below it down and stretches those around it.
        for (int i = 0; i < pieces.size(); ++i) {
            QRectF& r = pieces[i].item.rect;
            const double extra = pieces[i].needed - r.height();
            if (!pieces[i].growing || extra <= kEps) continue;
            const double top = r.top(), bottom = r.bottom();
            r.setHeight(pieces[i].needed);
            for (int j = 0; j < pieces.size(); ++j) {
                if (j == i) continue;
                QRectF& o = pieces[j].item.rect;
                if (o.top() >= bottom - kEps)
                    o.translate(0, extra);
                else if (o.top() <= top + kEps && o.bottom() >= bottom - kEps)
                    o.setBottom(o.bottom() + extra);
            }
            height += extra;
        }
        return pieces;
    }

    // A record's picture, decoded once per report and kept at the box's size.
    QImage fieldPicture(int row, const ReportBox& box, const QSizeF& sizeMm) {
        const std::pair<int, QString> key{row, box.name};
        if (m_pictures) {
            const auto it = m_pictures->constFind(key);
            if (it != m_pictures->constEnd()) return *it;
        }
        const QImage picture = decodePicture(m_rows.valueAt(row, fieldRef(box.field).index).toByteArray(), sizeMm);
        if (m_pictures) m_pictures->insert(key, picture);
        return picture;
    }

    static bool hasGrowth(const ReportBand& band) {
        return std::any_of(band.boxes.begin(), band.boxes.end(), [](const ReportBox& b) { return b.grow; });
    }

    QStringList copies(const ReportBand& band) const {
        return band.copies.isEmpty() ? QStringList{QString()} : band.copies;
    }

    // A band at the current position: once per copy; a band without growing boxes moves whole
    // to a new page when it does not fit, one with them continues on the next page.
    void placeBand(const ReportBand& band, Scope s, double keepWith = 0) {
        if (!band.present) return;
        closeCards();
        for (const QString& copy : copies(band)) {
            s.copy = copy;
            double height = 0;
            QList<Piece> pieces = build(band, s, m_left, height);
            if (!hasGrowth(band) && m_pageHasContent && m_y + height + keepWith > m_footerTop + kEps) newPage();
            flow(pieces, height);
        }
    }

    void flow(QList<Piece> pieces, double height) {
        double base = m_y;
        for (int guard = 0;; ++guard) {
            const double cut = m_footerTop - base;  // the page foot in band coordinates
            QList<Piece> rest;
            for (int i = 0; i < pieces.size(); ++i) {
                Piece& p = pieces[i];
                QRectF& r = p.item.rect;
                if (r.bottom() <= cut + kEps) {
                    put(p, base);
                    continue;
                }
                if (r.top() >= cut - kEps) {
                    rest << p;
                    continue;
                }
                const double top = r.top(), bottom = r.bottom();
                double unused = 0;  // band space the piece leaves empty above the foot
                const bool splits =
                    p.growing || p.item.kind == ReportItem::Kind::Line || p.item.kind == ReportItem::Kind::Rect;
                Piece tail = p;
                const double used = splits ? splitAt(p, tail, cut - top) : 0;
                if (splits && (used > kEps || !p.growing)) {
                    put(p, base);
                    unused = cut - top - used;
                    if (tail.item.rect.height() > kEps &&
                        (tail.item.kind != ReportItem::Kind::Text || !tail.item.text.isEmpty()))
                        rest << tail;
                } else if (!splits && r.height() > m_capacity + kEps) {
                    // Taller than a whole page: cut at the foot.
                    r.setBottom(cut);
                    put(p, base);
                } else {
                    unused = cut - top;
                    r.moveTop(cut);
                    rest << p;
                }
                if (unused > kEps) {
                    for (int j = i + 1; j < pieces.size(); ++j)
                        if (pieces[j].item.rect.top() >= bottom - kEps) pieces[j].item.rect.translate(0, unused);
                    height += unused;
                }
            }
            m_pageHasContent = true;
            if (rest.isEmpty() || guard > 10000) break;
            newPage();
            base = m_y - cut;
            pieces = rest;
        }
        m_y = base + height;
    }

    // Splits a growing text, a frame or a line so that its first part takes at most room
    // millimetres: head keeps the first part, tail the rest; returns the height of the head.
    double splitAt(Piece& head, Piece& tail, double room) {
        ReportItem& h = head.item;
        ReportItem& t = tail.item;
        const QRectF r = h.rect;
        double used = room;
        if (h.kind == ReportItem::Kind::Line) {
            // A line crossing the foot continues from where it was cut.
            const QPointF from = r.topLeft(), to = r.bottomRight();
            const QPointF mid = from + (to - from) * (room / (to.y() - from.y()));
            h.rect = QRectF(from, mid);
            t.rect = QRectF(mid, to);
            return room;
        }
        if (h.kind == ReportItem::Kind::Text) {
            const auto [chars, height] = fittingText(h.font, r.width(), h.text, room);
            used = height;
            t.text = h.text.mid(chars);
            h.text = h.text.left(chars);
            while (h.text.endsWith(QLatin1Char('\n'))) h.text.chop(1);
        } else if (h.kind == ReportItem::Kind::RichText) {
            used = fittingRichText(h, room);
            t.offset = h.offset + used;
        }
        h.rect.setHeight(used);
        t.rect = QRectF(r.x(), r.top() + room, r.width(), qMax(0.0, r.height() - used));
        return used;
    }

    // The characters of text that fit in room millimetres, cut after a whole line, and their height.
    std::pair<int, double> fittingText(const QFont& f, double widthMm, const QString& text, double room) {
        QString laid = text;
        laid.replace(QLatin1Char('\n'), QChar::LineSeparator);
        QTextLayout layout(laid, f);
        QTextOption option;
        option.setWrapMode(QTextOption::WordWrap);
        layout.setTextOption(option);
        const double leading = metrics(f).leading();
        double y = 0;
        int chars = 0;
        double used = 0;
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(widthMm * kReportUnitsPerMm);
            y += leading;
            line.setPosition(QPointF(0, y));
            y += line.height();
            if (y / kReportUnitsPerMm > room + kEps) break;
            chars = line.textStart() + line.textLength();
            used = y / kReportUnitsPerMm;
        }
        layout.endLayout();
        return {chars, used};
    }

    // The height, from the item's offset, of the rich text that fits in room millimetres,
    // cut where no line is cut.
    double fittingRichText(const ReportItem& item, double room) {
        const std::unique_ptr<QTextDocument> doc = reportRichText(item.text, item.font, item.rect.width());
        const double toMm = kReportUnitsPerPoint / kReportUnitsPerMm;
        QList<std::pair<double, double>> lines;
        for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
            const QRectF box = doc->documentLayout()->blockBoundingRect(b);
            const QTextLayout* l = b.layout();
            for (int i = 0; l && i < l->lineCount(); ++i) {
                const QTextLine line = l->lineAt(i);
                lines.append({(box.top() + line.y()) * toMm, (box.top() + line.y() + line.height()) * toMm});
            }
        }
        const double limit = item.offset + room;
        double best = item.offset;
        for (const auto& [top, bottom] : lines) {
            if (bottom > limit + kEps || bottom <= best) continue;
            const bool cutsNone = std::none_of(lines.begin(), lines.end(), [&](const std::pair<double, double>& o) {
                return o.first < bottom - kEps && o.second > bottom + kEps;
            });
            if (cutsNone) best = bottom;
        }
        return best - item.offset;
    }

    // ---- records, groups, cards

    QString groupKey(int level, int row) {
        const FieldRef& f = fieldRef(m_t.groups[level].field);
        return Report::valueText(m_rows.valueAt(row, f.index), f.kind, f.format);
    }

    void placeRecords(bool grid) {
        const int count = m_rows.recordCount();
        const int levels = int(m_t.groups.size());
        QStringList keys(levels);
        QList<int> starts(levels, 0);
        // The least height that follows a group header on its page.
        const double next =
            grid ? m_t.grid.rowHeight * kMmPerCm : (m_t.record.present ? m_t.record.height * kMmPerCm : 0.0);
        for (int r = 0; r < count; ++r) {
            QStringList now;
            for (int g = 0; g < levels; ++g) now << groupKey(g, r);
            int changed = r == 0 ? 0 : levels;
            for (int g = 0; g < levels && r > 0; ++g)
                if (now[g] != keys[g]) {
                    changed = g;
                    break;
                }
            for (int g = levels - 1; g >= changed && r > 0; --g) placeGroupFooter(g, starts[g], r);
            for (int g = changed; g < levels; ++g) {
                keys[g] = now[g];
                starts[g] = r;
                int end = r + 1;
                while (end < count && [&] {
                    for (int k = 0; k <= g; ++k)
                        if (groupKey(k, end) != now[k]) return false;
                    return true;
                }())
                    ++end;
                placeBand(m_t.groups[g].header, Scope{r, r, end, true, true, {}}, next);
            }
            if (grid) placeGridRow(r);
            if (m_t.record.present) placeRecord(r);
        }
        for (int g = levels - 1; g >= 0 && count > 0; --g) placeGroupFooter(g, starts[g], count);
        closeCards();
    }

    void placeGroupFooter(int level, int from, int to) {
        placeBand(m_t.groups[level].footer, Scope{to - 1, from, to, true, true, {}});
    }

    void placeRecord(int row) {
        const ReportBand& band = m_t.record;
        if (band.pageBreak && m_records > 0) {
            closeCards();
            newPage();
        }
        ++m_records;
        if (band.columns <= 1) {
            placeBand(band, Scope{row, 0, 0, false, true, {}});
            m_y += band.rowGap * kMmPerCm;
            return;
        }
        // Cards side by side and down the page; a card never splits across pages.
        const double gap = band.columnGap * kMmPerCm;
        const double width =
            band.width > 0 ? band.width * kMmPerCm : (m_width - gap * (band.columns - 1)) / band.columns;
        for (const QString& copy : copies(band)) {
            double height = 0;
            QList<Piece> pieces = build(band, Scope{row, 0, 0, false, true, copy}, 0, height);
            if (m_card == 0) m_cardTop = m_y;
            if (m_cardTop + height > m_footerTop + kEps && (m_pageHasContent || m_card > 0)) {
                closeCards();
                newPage();
                m_cardTop = m_y;
            }
            const double x = m_left + m_card * (width + gap);
            for (Piece& p : pieces) {
                p.item.rect.translate(x, 0);
                if (p.item.rect.bottom() + m_cardTop > m_footerTop) p.item.rect.setBottom(m_footerTop - m_cardTop);
                put(p, m_cardTop);
            }
            m_pageHasContent = true;
            m_cardHeight = m_card == 0 ? height : qMax(m_cardHeight, height);
            if (++m_card == band.columns) closeCards();
        }
    }

    void closeCards() {
        if (m_card == 0) return;
        m_y = m_cardTop + m_cardHeight + m_t.record.rowGap * kMmPerCm;
        m_card = 0;
    }

    // ---- grid

    struct Col {
        const ReportColumn* column = nullptr;
        double width = 0;
        bool wrap = false;
        bool wrapAnywhere = false;  // a value too long for any width the page leaves
        int wrapFlag() const { return int(wrapAnywhere ? Qt::TextWrapAnywhere : Qt::TextWordWrap); }
        int fieldIndex = -1;
        FieldKind kind = FieldKind::Text;
        QString format;
    };

    void prepareGrid() {
        const ReportGrid& g = m_t.grid;
        m_padding = g.padding * kMmPerCm;
        for (const ReportColumn& c : g.columns) {
            Col col;
            col.column = &c;
            col.width = qMax(0.0, c.width) * kMmPerCm;
            col.wrap = c.wrap;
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
        if (g.fitWidth) fitColumns();
        m_titleHeight = g.titleHeight * kMmPerCm;
        for (const Col& c : m_cols)
            m_titleHeight =
                qMax(m_titleHeight, measure(m_titleFont, c.width, c.column->title, m_padding) + 2 * m_padding);
    }

    QString cellText(const Col& c, int row) const {
        return c.column->rowNumber ? QString::number(row + 1)
                                   : Report::valueText(m_rows.valueAt(row, c.fieldIndex), c.kind, c.format);
    }

    // Narrows a grid wider than the page. A column keeps the width its title needs on two lines
    // and its longest single-line value needs, and the others give up width in proportion; when
    // those needs alone are wider than the page the cell font shrinks, to three quarters of its
    // size, and then every value wraps (anywhere, so a long number breaks rather than clips).
    void fitColumns() {
        QList<double> wanted;
        double total = 0;
        for (const Col& c : m_cols) {
            wanted << c.width;
            total += c.width;
        }
        if (total <= 0) return;
        // The value of each single-line column that is widest at the template's font.
        QStringList widest(m_cols.size());
        QList<double> widestAdvance(m_cols.size(), 0.0);
        for (int i = 0; i < m_cols.size(); ++i) {
            if (m_cols[i].wrap) continue;
            for (int r = 0; r < m_rows.recordCount(); ++r) {
                const QString t = cellText(m_cols[i], r);
                const double a = metrics(m_cellFont).horizontalAdvance(t);
                if (a > widestAdvance[i]) {
                    widestAdvance[i] = a;
                    widest[i] = t;
                }
            }
        }
        const auto needs = [&](const QFont& cell, bool wrapAll) {
            QList<double> n;
            const double slack = 0.05;  // rounding of the painted advance
            const double twoGlyphs = metrics(cell).horizontalAdvance(QStringLiteral("中中")) / kReportUnitsPerMm;
            for (int i = 0; i < m_cols.size(); ++i) {
                const double title =
                    metrics(m_titleFont).horizontalAdvance(m_cols[i].column->title) / 2 / kReportUnitsPerMm;
                const double value = m_cols[i].wrap || wrapAll
                                         ? twoGlyphs
                                         : metrics(cell).horizontalAdvance(widest[i]) / kReportUnitsPerMm;
                n << qMax(title, value) + 2 * m_padding + slack;
            }
            return n;
        };
        const auto sum = [](const QList<double>& v) { return std::accumulate(v.begin(), v.end(), 0.0); };
        QFont cell = m_cellFont;
        QList<double> need = needs(cell, false);
        bool wrapAll = false;
        for (double share = 0.95; sum(need) > m_width + kEps && !wrapAll; share -= 0.05) {
            if (share < 0.75 - kEps) {
                wrapAll = true;
            } else {
                cell = m_cellFont;
                cell.setPixelSize(qMax(1, qRound(m_cellFont.pixelSize() * share)));
            }
            need = needs(cell, wrapAll);
        }
        const auto widths = [&](double scale) {
            QList<double> w;
            for (int i = 0; i < m_cols.size(); ++i) w << qMax(need[i], wanted[i] * scale);
            return w;
        };
        // The largest share of the wanted widths (at most all of them) that fits, by halving.
        double low = 0, high = 1;
        if (sum(widths(1)) > m_width + kEps)
            for (int step = 0; step < 50; ++step) {
                const double mid = (low + high) / 2;
                (sum(widths(mid)) > m_width + kEps ? high : low) = mid;
            }
        else
            low = 1;
        const QList<double> w = widths(low);
        for (int i = 0; i < m_cols.size(); ++i) {
            m_cols[i].width = w[i];
            if (wrapAll) m_cols[i].wrap = m_cols[i].wrapAnywhere = true;
        }
        m_cellFont = cell;
    }

    void placeGridRow(int r) {
        closeCards();
        double height = m_t.grid.rowHeight * kMmPerCm;
        m_texts.clear();
        for (const Col& c : m_cols) {
            const QString t = cellText(c, r);
            m_texts << t;
            // Only text that needs more than one line makes its row grow.
            if (c.wrap && !t.isEmpty()) {
                const double needed = measure(m_cellFont, c.width, t, m_padding, c.wrapFlag());
                if (needed > lineHeight(m_cellFont) * 1.5) height = qMax(height, needed + 2 * m_padding);
            }
        }
        if (m_y + height > m_footerTop && page().lastRow > 0) newPage();
        // A row taller than a whole page is cut at the page's foot.
        height = qMin(height, qMax(m_footerTop - m_y, 1.0));
        double x = m_left;
        for (int i = 0; i < m_cols.size(); ++i) {
            const Col& c = m_cols[i];
            ReportItem item;
            item.rect = QRectF(x, m_y, c.width, height);
            item.source = c.column->name;
            item.text = m_texts[i];
            item.font = m_cellFont;
            item.flags = int(c.column->contentAlignment) | (c.wrap ? c.wrapFlag() : 0);
            item.padding = m_padding;
            item.border = true;
            page().items.append(item);
            x += c.width;
        }
        m_y += height;
        ReportPage& p = page();
        if (p.firstRow == 0) p.firstRow = r + 1;
        p.lastRow = r + 1;
        m_pageHasContent = true;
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

    double measure(const QFont& f, double widthMm, const QString& text, double padding,
                   int wrap = int(Qt::TextWordWrap)) {
        const double inner = qMax(1.0, widthMm - 2 * padding) * kReportUnitsPerMm;
        return metrics(f).boundingRect(QRectF(0, 0, inner, 1e9), wrap, text).height() / kReportUnitsPerMm;
    }

    double lineHeight(const QFont& f) { return metrics(f).height() / kReportUnitsPerMm; }

    QFont font(const ReportFont& f) const { return reportFont(f.family, f.size, f.bold); }
    ReportPage& page() { return m_out.pages.last(); }

    const ReportTemplate& m_t;
    const Recordset& m_rows;
    const QHash<QString, QString>& m_params;
    ReportPictureCache* m_pictures;
    ReportPages m_out;
    double m_left = 0, m_top = 0, m_bottom = 0, m_width = 0, m_footerTop = 0;
    double m_y = 0;
    double m_capacity = 0;  // the height a page offers below its header
    double m_padding = 0;
    double m_titleHeight = 0;
    bool m_pageHasContent = false;
    bool m_gridActive = false;
    int m_records = 0;
    int m_card = 0;  // the next card's place in its row
    double m_cardTop = 0, m_cardHeight = 0;
    QList<Col> m_cols;
    QStringList m_texts;
    QFont m_titleFont, m_cellFont;
    QHash<QString, QFontMetricsF> m_metrics;
    QHash<QString, FieldRef> m_fields;
    QHash<QString, Token> m_tokens;
    QList<std::pair<int, int>> m_marked;  // (page, item) of texts with page marks
};

}  // namespace

QFont reportFont(const QString& family, double points, bool bold) {
    QFont f;
    // Latin letters and digits come from DejaVu Sans: the CJK font's digit forms after a Latin
    // letter carry no text in the PDF, so a searched or copied member number would be lost.
    f.setFamilies({QStringLiteral("DejaVu Sans"), textLayerFamily(family)});
    f.setPixelSize(qMax(1, qRound(points * 25.4 / 72.0 * kReportUnitsPerMm)));
    f.setBold(bold);
    f.setStyleStrategy(QFont::PreferOutline);
    return f;
}

std::unique_ptr<QTextDocument> reportRichText(const QString& html, const QFont& font, double widthMm) {
    // Laid out at 72 dots per inch so that one layout pixel is one point.
    static QImage pointDevice = [] {
        QImage img(1, 1, QImage::Format_ARGB32);
        img.setDotsPerMeterX(qRound(72 / 0.0254));
        img.setDotsPerMeterY(qRound(72 / 0.0254));
        return img;
    }();
    auto doc = std::make_unique<QTextDocument>();
    doc->documentLayout()->setPaintDevice(&pointDevice);
    QFont f = font;
    f.setPointSizeF(font.pixelSize() / kReportUnitsPerPoint);
    doc->setDefaultFont(f);
    doc->setDocumentMargin(0);
    doc->setHtml(html);
    doc->setTextWidth(widthMm * kReportUnitsPerMm / kReportUnitsPerPoint);
    return doc;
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
    m_pictures.clear();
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
    m_template.pageSize = sizeCm;
    m_template.landscape = landscape;
}

void Report::setMargins(const QMarginsF& marginsCm) {
    m_template.margins = marginsCm;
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
    m_pictures.clear();
    if (!connection.query(m_rows, sql, params)) {
        m_rows = Recordset();
        return fail(QStringLiteral("报表数据查询失败：%1").arg(connection.lastError()));
    }
    return true;
}

void Report::setRecordset(const Recordset& rows) {
    m_rows = rows;
    m_pictures.clear();
}

ReportPages Report::layout() const {
    QHash<QString, QString> params;
    for (const ReportParameter& p : m_template.parameters) params.insert(p.name, parameterText(p.value));
    const QSizeF page = m_template.orientedPageSize() * kMmPerCm;
    return Layout(m_template, m_rows, params, page, &m_pictures).run();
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
