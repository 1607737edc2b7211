/*
 * Turns a template and its rows into pages of positioned items, in millimetres from the page's
 * corner. Layout::run places the report header, the grid titles, the records with their group
 * bands and the report footer, all moving one position, m_y, down the page. build makes a band's
 * pieces in the band's own coordinates, and flow puts them on pages and carries over what passes
 * the foot. Grid rows and cards have their own placing code. Page numbers stay as marks in the
 * text until the end, when the number of pages is known.
 */
#include "platform/report/ReportLayout.h"

#include <QBuffer>
#include <QImageReader>
#include <QTextDocument>
#include <algorithm>

#include "platform/report/ReportColumnFit.h"
#include "platform/report/ReportNames.h"
#include "platform/report/ReportTextFit.h"

namespace lumetra {

namespace {

constexpr double kMmPerCm = 10.0;

// Pictures of records are kept at this resolution: enough for print, small in memory.
constexpr double kPictureDpi = 150;

}  // namespace

// The box's size at kPictureDpi limits the pixels: 50.8 mm gives 300. Empty bytes give a null
// image.
QImage decodeReportPicture(const QByteArray& bytes, const QSizeF& boxMm, bool compact) {
    if (bytes.isEmpty()) return {};
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize full = reader.size();
    const QSize box = (boxMm * kPictureDpi / 25.4).toSize().expandedTo(QSize(1, 1));
    // Only larger pictures are scaled, within the box and in proportion: 600 by 300 pixels in a
    // box of 300 by 300 become 300 by 150. Setting the size on the reader lets it scale while
    // reading, so the full picture need not be kept.
    if (full.isValid() && (full.width() > box.width() || full.height() > box.height()))
        reader.setScaledSize(full.scaled(box, Qt::KeepAspectRatio));
    QImage picture = reader.read();
    // RGB888 takes three bytes a pixel instead of four, which counts when pictures of many records
    // stay in the cache.
    if (compact && picture.format() == QImage::Format_RGB32) picture.convertTo(QImage::Format_RGB888);
    return picture;
}

namespace {

int textFlags(Qt::Alignment alignment, bool wrap) {
    return int(alignment) | (wrap ? int(Qt::TextWordWrap) : 0);
}

// Lays out one report; positions in millimetres.
class Layout {
public:
    Layout(const ReportTemplate& t, const Recordset& rows, const QHash<QString, QString>& params, QSizeF pageMm,
           ReportPictureCache* pictures, const ReportPictureSources& sources)
        : m_t(t), m_rows(rows), m_pictures(pictures), m_sources(sources), m_names(t, rows, params) {
        // The sourced fields have to be known to m_names before run() checks the template's fields
        // against the rows.
        for (auto it = sources.begin(); it != sources.end(); ++it) m_names.provide(it.key(), it->keyField);
        m_out.pageSize = pageMm;
        m_left = t.margins.left() * kMmPerCm;
        m_top = t.margins.top() * kMmPerCm;
        m_bottom = pageMm.height() - t.margins.bottom() * kMmPerCm;
        m_width = pageMm.width() - m_left - t.margins.right() * kMmPerCm;
        const ReportBand& footer = t.band(ReportBandKind::PageFooter);
        // The body ends where the page footer begins. On a page 297 high with a bottom margin of 1
        // cm and a footer of 1.5 cm, m_bottom is 287 and m_footerTop 272.
        m_footerTop = m_bottom - (footer.present ? footer.height * kMmPerCm : 0);
    }

    ReportPages run() {
        // A failed check returns the message with no pages at all, before anything is placed.
        m_out.error = m_names.check();
        if (!m_out.error.isEmpty()) return m_out;
        const int count = m_rows.recordCount();
        startPage();
        // Row -1 means that the band belongs to no single record; the range 0 to count covers all
        // of them.
        placeBand(m_t.band(ReportBandKind::ReportHeader), ReportScope{-1, 0, count, true, false, {}});
        const bool grid = m_t.grid.present && !m_t.grid.columns.isEmpty();
        if (grid) {
            // The titles need the column widths, fonts and title height that are worked out here.
            prepareGrid();
            placeTitles();
            // Set only now, so that pages begun by a long report header carry no grid titles; from
            // here on startPage repeats them. It is cleared again before the report footer for the
            // same reason.
            m_gridActive = true;
        }
        if (grid || m_t.record.present || !m_t.groups.isEmpty()) placeRecords(grid);
        m_gridActive = false;
        placeBand(m_t.band(ReportBandKind::ReportFooter), ReportScope{-1, 0, count, true, false, {}});
        finishPage();
        const QString pages = QString::number(m_out.pages.size());
        // Marked items are kept as page and item indexes because pointers would not survive the
        // growth of the lists. Page indexes count from 0, printed numbers from 1.
        for (const auto& [p, i] : m_marked) {
            QString& text = m_out.pages[p].items[i].text;
            text.replace(QChar(kReportPageMark), QString::number(p + 1));
            text.replace(QChar(kReportPagesMark), pages);
        }
        return m_out;
    }

private:
    // One element of a band being laid out; y counts from the band's top until it is put on a page.
    struct Piece {
        ReportItem item;
        bool growing = false;
        double needed = 0;  // growing: the height its content needs
        bool marked = false;
    };

    // ---- pages

    void startPage() {
        m_out.pages.append(ReportPage());
        m_y = m_top;
        // A page header does not count as content. placeBand leaves only a page that has content,
        // so a band too tall for any page starts here instead of leaving a bare page behind.
        m_pageHasContent = false;
        const ReportBand& header = m_t.band(ReportBandKind::PageHeader);
        if (header.present) {
            double height = 0;
            for (Piece& p : build(header, ReportScope(), m_left, height)) put(p, m_y);
            m_y += header.height * kMmPerCm;
        }
        if (m_gridActive) placeTitles();
        // Taken after the header and titles, so it is the height a piece can really have on a page
        // like this one.
        m_capacity = m_footerTop - m_y;
    }

    void finishPage() {
        const ReportBand& footer = m_t.band(ReportBandKind::PageFooter);
        if (!footer.present) return;
        double height = 0;
        for (Piece& p : build(footer, ReportScope(), m_left, height)) put(p, m_footerTop);
    }

    void newPage() {
        finishPage();
        startPage();
    }

    void put(Piece& p, double top) {
        // Moves the piece itself from band to page coordinates, so a piece may be put only once.
        p.item.rect.translate(0, top);
        page().items.append(p.item);
        if (p.marked) m_marked.append({int(m_out.pages.size()) - 1, int(page().items.size()) - 1});
    }

    // ---- bands

    QList<Piece> build(const ReportBand& band, const ReportScope& s, double x, double& height) {
        // Makes the pieces of one band with y counted from the band's top, resolves their texts
        // for the scope, and returns through `height` the band's height including growth. Boxes
        // with nothing to show give no piece.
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
                    item.text = m_names.text(b.text, s);
                    item.font = font(b.font);
                    // A growing text starts at the top of its box whatever its vertical alignment,
                    // as its height follows the content.
                    const Qt::Alignment a =
                        b.grow ? (b.alignment & Qt::AlignHorizontal_Mask) | Qt::AlignTop : b.alignment;
                    item.flags = textFlags(a, b.wrap);
                    item.padding = b.padding * kMmPerCm;
                    if (b.shrink)
                        item.font =
                            m_text.shrunkFont(item.font, item.rect.size() - QSizeF(2 * item.padding, 2 * item.padding),
                                              item.text, b.wrap);
                    if (b.grow) {
                        p.growing = true;
                        p.needed = item.text.isEmpty() ? 0 : m_text.measure(item.font, item.rect.width(), item.text, 0);
                    }
                    break;
                }
                case ReportBoxKind::Picture:
                    item.kind = ReportItem::Kind::Picture;
                    item.picture = b.picture;
                    // A picture field is looked up only for a band with a record; elsewhere the
                    // box keeps the picture set on it.
                    if (!b.field.isEmpty() && s.row >= 0) {
                        if (const auto source = m_sources.constFind(b.field); source != m_sources.constEnd()) {
                            item.picture = QImage();
                            const QVariant key = m_rows.valueAt(s.row, m_rows.fieldIndex(source->keyField));
                            // The fetch function and key are copied into the closures, so the item
                            // needs neither the recordset nor this object later. Nothing is
                            // fetched during layout.
                            item.bytes = [fetch = source->fetch, key] { return fetch(key); };
                            item.load = [bytes = item.bytes, size = item.rect.size()] {
                                return decodeReportPicture(bytes(), size, false);
                            };
                        } else {
                            item.picture = fieldPicture(s.row, b, item.rect.size());
                        }
                    }
                    // Without an image or a loader the whole box goes, its border included.
                    if (item.picture.isNull() && !item.load) continue;
                    break;
                case ReportBoxKind::RichText: {
                    if (b.html.isEmpty()) continue;
                    item.kind = ReportItem::Kind::RichText;
                    item.text = m_names.html(b.html, s);
                    item.font = font(b.font);
                    if (b.grow) {
                        p.growing = true;
                        // The document's height is in points and is turned into millimetres here.
                        p.needed = reportRichText(item.text, item.font, item.rect.width())->size().height() *
                                   kReportUnitsPerPoint / kReportUnitsPerMm;
                    }
                    break;
                }
                case ReportBoxKind::Line:
                case ReportBoxKind::Rect:
                    item.kind = b.kind == ReportBoxKind::Line ? ReportItem::Kind::Line : ReportItem::Kind::Rect;
                    item.penStyle = b.penStyle;
                    // Pen widths are in points: 1 point is 25.4 / 72, about 0.35 mm.
                    item.penWidth = b.penWidth * 25.4 / 72.0;
                    item.border = false;
                    break;
            }
            // Looked for in the finished text, after the names in it have been filled in.
            p.marked = item.text.contains(QChar(kReportPageMark)) || item.text.contains(QChar(kReportPagesMark));
            pieces.append(p);
        }
        // flow pushes down only pieces later in the list, so they must be in order from the top. A
        // stable sort keeps boxes of equal top in the template's order.
        std::stable_sort(pieces.begin(), pieces.end(),
                         [](const Piece& a, const Piece& b) { return a.item.rect.top() < b.item.rect.top(); });
        height = band.height * kMmPerCm;
        // A box that grows pushes the boxes below it down and stretches those around it.
        for (int i = 0; i < pieces.size(); ++i) {
            QRectF& r = pieces[i].item.rect;
            // A box from 10 to 15 that needs 12 has 7 extra: a box starting at 15 moves to 22, a
            // frame from 0 to 20 now ends at 27, and the band is 7 higher. A box beside it from 10
            // to 15 stretches to 22 as well.
            const double extra = pieces[i].needed - r.height();
            if (!pieces[i].growing || extra <= kReportEps) continue;
            const double top = r.top(), bottom = r.bottom();
            r.setHeight(pieces[i].needed);
            for (int j = 0; j < pieces.size(); ++j) {
                if (j == i) continue;
                QRectF& o = pieces[j].item.rect;
                if (o.top() >= bottom - kReportEps)
                    o.translate(0, extra);
                else if (o.top() <= top + kReportEps && o.bottom() >= bottom - kReportEps)
                    o.setBottom(o.bottom() + extra);
            }
            height += extra;
        }
        return pieces;
    }

    // A record's picture, decoded once per report and kept at the box's size.
    QImage fieldPicture(int row, const ReportBox& box, const QSizeF& sizeMm) {
        // The key holds the box and not the field, because the picture is decoded to the box's
        // size and two boxes may show one field. Null pictures are cached too, so a record without
        // one is not tried again.
        const std::pair<int, QString> key{row, box.name};
        if (m_pictures) {
            const auto it = m_pictures->constFind(key);
            if (it != m_pictures->constEnd()) return *it;
        }
        const QImage picture =
            decodeReportPicture(m_rows.valueAt(row, m_names.fieldRef(box.field).index).toByteArray(), sizeMm, true);
        if (m_pictures) m_pictures->insert(key, picture);
        return picture;
    }

    static bool hasGrowth(const ReportBand& band) {
        return std::any_of(band.boxes.begin(), band.boxes.end(), [](const ReportBox& b) { return b.grow; });
    }

    QStringList copies(const ReportBand& band) const {
        // A band without copies yields one empty copy name, so the loops over copies run once.
        return band.copies.isEmpty() ? QStringList{QString()} : band.copies;
    }

    // A band at the current position: once per copy; a band without growing boxes moves whole
    // to a new page when it does not fit, one with them continues on the next page.
    void placeBand(const ReportBand& band, ReportScope s, double keepWith = 0) {
        if (!band.present) return;
        // An open row of cards has not yet moved m_y, so it must be closed before the band is
        // measured against the page.
        closeCards();
        for (const QString& copy : copies(band)) {
            s.copy = copy;
            double height = 0;
            QList<Piece> pieces = build(band, s, m_left, height);
            // keepWith holds a group header to what follows it. With the foot at 272, m_y at 250,
            // a header of 10 and a next row of 15, the sum is 275 and the header moves to the next
            // page.
            if (!hasGrowth(band) && m_pageHasContent && m_y + height + keepWith > m_footerTop + kReportEps) newPage();
            flow(pieces, height);
        }
    }

    void flow(QList<Piece> pieces, double height) {
        // Pieces keep band coordinates throughout, and base says where the band's top lies on the
        // current page. With m_y at 250 and the foot at 272, cut is 22. If the next page's body
        // starts at 30, base becomes 30 - 22 = 8, so a piece at 22 lands at 30. A band 40 high
        // then ends at 8 + 40 = 48.
        double base = m_y;
        for (int guard = 0;; ++guard) {
            const double cut = m_footerTop - base;  // the page foot in band coordinates
            QList<Piece> rest;
            for (int i = 0; i < pieces.size(); ++i) {
                Piece& p = pieces[i];
                QRectF& r = p.item.rect;
                if (r.bottom() <= cut + kReportEps) {
                    put(p, base);
                    continue;
                }
                if (r.top() >= cut - kReportEps) {
                    rest << p;
                    continue;
                }
                const double top = r.top(), bottom = r.bottom();
                double unused = 0;  // band space the piece leaves empty above the foot
                const bool splits =
                    p.growing || p.item.kind == ReportItem::Kind::Line || p.item.kind == ReportItem::Kind::Rect;
                Piece tail = p;
                const double used = splits ? splitAt(p, tail, cut - top) : 0;
                // Lines and frames are cut wherever the foot falls. A growing text of which not
                // even one line fits goes whole to the next page.
                if (splits && (used > kReportEps || !p.growing)) {
                    put(p, base);
                    unused = cut - top - used;
                    if (tail.item.rect.height() > kReportEps &&
                        (tail.item.kind != ReportItem::Kind::Text || !tail.item.text.isEmpty()))
                        rest << tail;
                } else if (!splits && r.height() > m_capacity + kReportEps) {
                    // Taller than a whole page: cut at the foot.
                    r.setBottom(cut);
                    put(p, base);
                } else {
                    // A piece that can't be split moves to the cut, which is the top of the next
                    // page's body.
                    unused = cut - top;
                    r.moveTop(cut);
                    rest << p;
                }
                // What lay below the piece moves by the same amount to keep its distance. With the
                // cut at 22, a picture from 18 to 26 moves to 22, so 4 is unused, a box at 26 goes
                // to 30 and the band grows by 4.
                if (unused > kReportEps) {
                    for (int j = i + 1; j < pieces.size(); ++j)
                        if (pieces[j].item.rect.top() >= bottom - kReportEps) pieces[j].item.rect.translate(0, unused);
                    height += unused;
                }
            }
            m_pageHasContent = true;
            // The guard bounds the number of pages one band can take, so the loop ends even if
            // pieces keep being carried over.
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
            // Cuts the line in proportion: from (0, 0) to (10, 40) with a room of 10 the cut is at
            // (2.5, 10). The divisor is not zero, as flow splits only what starts above the foot
            // and ends below it.
            const QPointF mid = from + (to - from) * (room / (to.y() - from.y()));
            h.rect = QRectF(from, mid);
            t.rect = QRectF(mid, to);
            return room;
        }
        if (h.kind == ReportItem::Kind::Text) {
            const auto [chars, height] = m_text.fittingText(h.font, r.width(), h.text, room);
            used = height;
            // The tail is taken first, while h.text is still the full text. Line breaks at the end
            // of the head are then dropped, so it does not end in blank lines.
            t.text = h.text.mid(chars);
            h.text = h.text.left(chars);
            while (h.text.endsWith(QLatin1Char('\n'))) h.text.chop(1);
        } else if (h.kind == ReportItem::Kind::RichText) {
            // Both parts keep the whole HTML; offset tells how far down the document a part
            // starts, and it adds up over several pages.
            used = ReportTextFit::fittingRichText(h.text, h.font, r.width(), h.offset, room);
            t.offset = h.offset + used;
        }
        h.rect.setHeight(used);
        // The tail starts at the foot, not at the end of the head; flow accounts for the gap as
        // unused. A text 30 high with room for 20, of which whole lines fill 18, leaves a tail of
        // 12.
        t.rect = QRectF(r.x(), r.top() + room, r.width(), qMax(0.0, r.height() - used));
        return used;
    }

    // ---- records, groups, cards

    QString groupKey(int level, int row) { return m_names.valueText(m_names.fieldRef(m_t.groups[level].field), row); }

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
            // The outermost level whose key changed; every level inside it restarts too, even with
            // an equal key of its own. The first row opens all levels and closes none, and an
            // unchanged row gives `levels`, so neither loop below runs. Footers close from the
            // inside out, headers open from the outside in.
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
                // The header's scope needs the group's end before its rows are placed. All keys
                // down to this level are compared, so an equal inner key under another outer one
                // does not join the group.
                while (end < count && [&] {
                    for (int k = 0; k <= g; ++k)
                        if (groupKey(k, end) != now[k]) return false;
                    return true;
                }())
                    ++end;
                placeBand(m_t.groups[g].header, ReportScope{r, r, end, true, true, {}}, next);
            }
            if (grid) placeGridRow(r);
            if (m_t.record.present) placeRecord(r);
        }
        // The last groups have no following row to close them. Without rows no group was opened,
        // so no footer is placed.
        for (int g = levels - 1; g >= 0 && count > 0; --g) placeGroupFooter(g, starts[g], count);
        closeCards();
    }

    void placeGroupFooter(int level, int from, int to) {
        // `to` is exclusive, so the band's own record is to - 1, the last one of the group.
        placeBand(m_t.groups[level].footer, ReportScope{to - 1, from, to, true, true, {}});
    }

    void placeRecord(int row) {
        const ReportBand& band = m_t.record;
        // The first record stays on the page with the report header; the break comes before each
        // later one.
        if (band.pageBreak && m_records > 0) {
            closeCards();
            newPage();
        }
        ++m_records;
        if (band.columns <= 1) {
            placeBand(band, ReportScope{row, 0, 0, false, true, {}});
            m_y += band.rowGap * kMmPerCm;
            return;
        }
        // Cards side by side and down the page; a card never splits across pages.
        const double gap = band.columnGap * kMmPerCm;
        // Without a set width the cards share the page: 190 mm, a gap of 5 and 3 columns give (190
        // - 10) / 3 = 60, so cards start 65 apart.
        const double width =
            band.width > 0 ? band.width * kMmPerCm : (m_width - gap * (band.columns - 1)) / band.columns;
        for (const QString& copy : copies(band)) {
            double height = 0;
            // Built at x = 0, because a new page may still change which column the card falls in.
            QList<Piece> pieces = build(band, ReportScope{row, 0, 0, false, true, copy}, 0, height);
            // The first card fixes the top of its row. A later card too tall for the rest of the
            // page closes the row and opens one on the next page.
            if (m_card == 0) m_cardTop = m_y;
            if (m_cardTop + height > m_footerTop + kReportEps && (m_pageHasContent || m_card > 0)) {
                closeCards();
                newPage();
                m_cardTop = m_y;
            }
            const double x = m_left + m_card * (width + gap);
            for (Piece& p : pieces) {
                p.item.rect.translate(x, 0);
                // A card taller than the page has its pieces cut at the foot, since cards are not
                // carried over.
                if (p.item.rect.bottom() + m_cardTop > m_footerTop) p.item.rect.setBottom(m_footerTop - m_cardTop);
                put(p, m_cardTop);
            }
            m_pageHasContent = true;
            // The row is as high as its tallest card.
            m_cardHeight = m_card == 0 ? height : qMax(m_cardHeight, height);
            if (++m_card == band.columns) closeCards();
        }
    }

    // Moves m_y below the open row of cards, which it marks only while the row fills. Code that
    // places something else must call this first; with no row open it does nothing.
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
        ReportNames::FieldRef field;
    };

    void prepareGrid() {
        const ReportGrid& g = m_t.grid;
        m_padding = g.padding * kMmPerCm;
        for (const ReportColumn& c : g.columns) {
            Col col;
            col.column = &c;
            col.width = qMax(0.0, c.width) * kMmPerCm;
            col.wrap = c.wrap;
            col.field = m_names.fieldRef(c.field);
            m_cols.append(col);
        }
        m_titleFont = font(g.titleFont);
        m_cellFont = font(g.font);
        // Fitting comes before the title height, because narrower columns wrap their titles onto
        // more lines.
        if (g.fitWidth) fitColumns();
        m_titleHeight = g.titleHeight * kMmPerCm;
        for (const Col& c : m_cols)
            m_titleHeight =
                qMax(m_titleHeight, m_text.measure(m_titleFont, c.width, c.column->title, m_padding) + 2 * m_padding);
    }

    QString cellText(const Col& c, int row) const {
        // Row numbers start at 1 and run through the whole recordset, not anew for each page or
        // group.
        return c.column->rowNumber ? QString::number(row + 1) : m_names.valueText(c.field, row);
    }

    void fitColumns() {
        QList<ReportFitColumn> columns;
        for (const Col& c : m_cols) {
            ReportFitColumn f{c.width, c.column->title, c.wrap, QString()};
            double widest = 0;
            // Wrapping columns skip this pass over the rows, as their need does not depend on
            // their longest value. The widest text is found at the template's font and measured
            // again by the fitting at each smaller one.
            for (int r = 0; !c.wrap && r < m_rows.recordCount(); ++r) {
                const QString t = cellText(c, r);
                const double a = m_text.metrics(m_cellFont).horizontalAdvance(t);
                if (a > widest) {
                    widest = a;
                    f.widest = t;
                }
            }
            columns << f;
        }
        const ReportColumnWidths fit = fitReportColumns(columns, m_titleFont, m_cellFont, m_padding, m_width, m_text);
        for (int i = 0; i < m_cols.size(); ++i) {
            m_cols[i].width = fit.widths[i];
            if (fit.wrapAll) m_cols[i].wrap = m_cols[i].wrapAnywhere = true;
        }
        m_cellFont = fit.cellFont;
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
                const double needed = m_text.measure(m_cellFont, c.width, t, m_padding, c.wrapFlag());
                // With lines of 5 mm the limit is 7.5: one line keeps the set row height, while
                // two lines need 10 plus the padding on both sides.
                if (needed > m_text.lineHeight(m_cellFont) * 1.5) height = qMax(height, needed + 2 * m_padding);
            }
        }
        // Asks for a grid row on the page rather than for content, as the titles already count as
        // content. A row that fits no page thus stays on the first page without rows and is cut
        // there.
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
        // Row numbers on a page count from 1, so 0 means that the page has no grid row yet.
        if (p.firstRow == 0) p.firstRow = r + 1;
        p.lastRow = r + 1;
        m_pageHasContent = true;
    }

    void placeTitles() {
        double x = m_left;
        for (const Col& c : m_cols) {
            ReportItem item;
            // All titles take the height of the tallest, so their borders line up.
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

    QFont font(const ReportFont& f) const { return reportFont(f.family, f.size, f.bold); }
    ReportPage& page() { return m_out.pages.last(); }

    // The template, rows and sources are held by reference and must outlive this object.
    const ReportTemplate& m_t;
    const Recordset& m_rows;
    ReportPictureCache* m_pictures;
    const ReportPictureSources& m_sources;
    ReportPages m_out;
    double m_left = 0, m_top = 0, m_bottom = 0, m_width = 0, m_footerTop = 0;
    // The next free position on the current page; while a row of cards is open it stays at that
    // row's top.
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
    // The current grid row's cell texts, filled while its height is found and read again when its
    // items are made.
    QStringList m_texts;
    QFont m_titleFont, m_cellFont;
    ReportNames m_names;
    ReportTextFit m_text;
    QList<std::pair<int, int>> m_marked;  // (page, item) of texts with page marks
};

}  // namespace

ReportPages layoutReport(const ReportTemplate& t, const Recordset& rows, const QHash<QString, QString>& params,
                         QSizeF pageMm, ReportPictureCache* pictures, const ReportPictureSources& sources) {
    // A Layout serves one run: its position, pages and marks are not reset, so each call makes a
    // new one.
    return Layout(t, rows, params, pageMm, pictures, sources).run();
}

}  // namespace lumetra
