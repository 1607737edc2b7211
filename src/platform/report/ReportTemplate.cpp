/*
 * Turns the text of a report template into a ReportTemplate, one line at a time. splitLine breaks
 * a line into keyword, name and attributes, an Attributes object hands those out typed, and the
 * branch for the keyword stores them. A helper that meets bad input throws ParseError, which
 * parseReportTemplate catches and turns into a message with origin and line number. Order matters:
 * the report line comes first because its font is the default for what follows, a band precedes
 * its boxes, and the grid precedes its columns.
 */
#include "platform/report/ReportTemplate.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QPageSize>
#include <algorithm>
#include <optional>

namespace lumetra {

// The stored size is the upright one, for custom paper too, so landscape swaps its sides: 21.0 x
// 29.7 becomes 29.7 x 21.0.
QSizeF ReportTemplate::orientedPageSize() const {
    return landscape ? pageSize.transposed() : pageSize;
}

namespace {

// One line of a template: its keyword, an optional name and key=value attributes.
struct Line {
    QString keyword;
    QString name;
    QHash<QString, QString> attributes;
};

// Carries the reason alone; the catch in parseReportTemplate adds the origin and line number, so
// the helpers need not know where they are in the template.
class ParseError {
public:
    explicit ParseError(QString text) : message(std::move(text)) {}
    QString message;
};

// Walks the characters once, toggling inQuotes, and drops the quote marks themselves. Whitespace
// ends a token outside quotes and is kept inside them, so title="Unit price" becomes the single
// token title=Unit price.
Line splitLine(const QString& text) {
    QStringList tokens;
    QString current;
    bool inQuotes = false;
    // Tells an empty quoted token from no token at all: "" counts as a token, while a run of
    // several spaces adds none.
    bool hasToken = false;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (inQuotes) {
            if (c == QLatin1Char('\\') && i + 1 < text.size()) {
                const QChar n = text[++i];
                // Inside quotes \n gives a line break and any other escaped character stands for
                // itself, which is how a value can hold a quote mark or a backslash. Outside
                // quotes a backslash is an ordinary character.
                current += n == QLatin1Char('n') ? QChar(QLatin1Char('\n')) : n;
            } else if (c == QLatin1Char('"')) {
                inQuotes = false;
            } else {
                current += c;
            }
        } else if (c == QLatin1Char('"')) {
            inQuotes = true;
            hasToken = true;
        } else if (c.isSpace()) {
            if (hasToken) tokens << current;
            current.clear();
            hasToken = false;
        } else {
            current += c;
            hasToken = true;
        }
    }
    if (inQuotes) throw ParseError(QStringLiteral("引号未闭合"));
    // The last token has no space after it to end it, so it is added here.
    if (hasToken) tokens << current;

    Line line;
    line.keyword = tokens.value(0);
    for (int i = 1; i < tokens.size(); ++i) {
        // A quoted token keeps any "=" it holds; only an unquoted key= splits.
        const int eq = tokens[i].indexOf(QLatin1Char('='));
        // The first "=" splits, so a value may hold more of them: a=b=c gives key a and value b=c.
        // When a key is repeated, the last value replaces the earlier ones.
        if (eq > 0) {
            line.attributes.insert(tokens[i].left(eq), tokens[i].mid(eq + 1));
        } else if (i == 1) {
            // A bare word is a name only directly after the keyword; later on it is an error,
            // which also catches a value with spaces that was left unquoted.
            line.name = tokens[i];
        } else {
            throw ParseError(QStringLiteral("无法理解“%1”").arg(tokens[i]));
        }
    }
    return line;
}

// Reads the attributes of one line; every attribute must be read, so that a misspelt key
// is reported instead of silently ignored.
class Attributes {
public:
    // Keeps a reference, so the Line must outlive this object; parseReportTemplate declares both
    // in the same block, the Line first.
    explicit Attributes(const Line& line) : m_line(line) {}

    std::optional<QString> text(const QString& key) {
        // The key is noted even when the line lacks it: m_used holds what the code asked for, and
        // finish() compares the line with that.
        m_used << key;
        const auto it = m_line.attributes.constFind(key);
        // An absent key gives nullopt and key="" gives an empty string, so callers can tell the
        // two apart.
        if (it == m_line.attributes.constEnd()) return std::nullopt;
        return *it;
    }
    QString text(const QString& key, const QString& fallback) { return text(key).value_or(fallback); }

    double number(const QString& key, double fallback) {
        const auto t = text(key);
        if (!t) return fallback;
        bool ok = false;
        const double v = t->toDouble(&ok);
        // Rejects a negative value from the template; the fallback is returned above without this
        // check.
        if (!ok || v < 0) throw ParseError(QStringLiteral("%1 应为不小于 0 的数：%2").arg(key, *t));
        return v;
    }

    // Returns an empty list when the key is absent and otherwise exactly count numbers, so callers
    // test isEmpty() to see whether it was given. Unlike number(), it accepts negative values, so
    // a rect or point may start left of the margin.
    QList<double> numbers(const QString& key, int count) {
        const auto t = text(key);
        if (!t) return {};
        const QStringList parts = t->split(QLatin1Char(','));
        QList<double> values;
        for (const QString& p : parts) {
            bool ok = false;
            values << p.trimmed().toDouble(&ok);
            // Emptying the list makes the size check below report the bad part as well: 1,x,3,4
            // ends with 0 values instead of 4 and throws.
            if (!ok) values.clear();
            if (!ok) break;
        }
        if (values.size() != count)
            throw ParseError(QStringLiteral("%1 应为 %2 个以逗号分隔的数：%3").arg(key).arg(count).arg(*t));
        return values;
    }

    bool flag(const QString& key, bool fallback) {
        const auto t = text(key);
        if (!t) return fallback;
        if (*t == QLatin1String("yes")) return true;
        if (*t == QLatin1String("no")) return false;
        throw ParseError(QStringLiteral("%1 应为 yes 或 no：%2").arg(key, *t));
    }

    template <typename T>
    T choice(const QString& key, const QList<std::pair<const char*, T>>& options, T fallback) {
        const auto t = text(key);
        if (!t) return fallback;
        for (const auto& [word, value] : options)
            if (*t == QLatin1String(word)) return value;
        throw ParseError(QStringLiteral("%1 的值无效：%2").arg(key, *t));
    }

    // The two directions are read separately and each falls back on its own half of the default:
    // align=right over a default of left and middle gives right and middle.
    Qt::Alignment alignment(const QString& hKey, const QString& vKey, Qt::Alignment fallback) {
        const Qt::Alignment h = choice<Qt::Alignment>(
            hKey, {{"left", Qt::AlignLeft}, {"center", Qt::AlignHCenter}, {"right", Qt::AlignRight}},
            fallback & Qt::AlignHorizontal_Mask);
        const Qt::Alignment v = choice<Qt::Alignment>(
            vKey, {{"top", Qt::AlignTop}, {"middle", Qt::AlignVCenter}, {"bottom", Qt::AlignBottom}},
            fallback & Qt::AlignVertical_Mask);
        return h | v;
    }

    // The prefix lets one line describe two fonts: the grid line reads font, size and bold for its
    // rows, and titlefont, titlesize and titlebold for its titles. Keys left out keep the
    // fallback's value one by one.
    ReportFont font(const QString& prefix, const ReportFont& fallback) {
        ReportFont f = fallback;
        f.family = text(prefix + QStringLiteral("font"), f.family);
        f.size = number(prefix + QStringLiteral("size"), f.size);
        f.bold = flag(prefix + QStringLiteral("bold"), f.bold);
        // number() lets 0 through, which is no usable font size, so it is refused here.
        if (f.size <= 0) throw ParseError(QStringLiteral("字号应大于 0"));
        return f;
    }

    // Must run after the line's attributes have been read. Since keys are read conditionally, it
    // also rejects a known key in the wrong place, such as width on a report line with page=A4,
    // where only custom paper reads it.
    void finish() const {
        for (auto it = m_line.attributes.constBegin(); it != m_line.attributes.constEnd(); ++it)
            if (!m_used.contains(it.key())) throw ParseError(QStringLiteral("未知的属性 %1").arg(it.key()));
    }

private:
    const Line& m_line;
    QStringList m_used;
};

// Reads a file named by source relative to the template's folder. An absolute path is refused, and
// so is a name with two dots in a row anywhere in it, even a..b.png; a subfolder is accepted.
QByteArray readPart(const QString& folder, const QString& file) {
    if (file.contains(QLatin1String("..")) || QDir::isAbsolutePath(file))
        throw ParseError(QStringLiteral("文件名无效：%1").arg(file));
    QFile f(QDir(folder).filePath(file));
    if (!f.open(QIODevice::ReadOnly)) throw ParseError(QStringLiteral("找不到文件 %1").arg(f.fileName()));
    return f.readAll();
}

void parseReport(Attributes& a, ReportTemplate& t) {
    const QString page = a.text(QStringLiteral("page"), QStringLiteral("A4"));
    static const QHash<QString, QPageSize::PageSizeId> named = {{QStringLiteral("A3"), QPageSize::A3},
                                                                {QStringLiteral("A4"), QPageSize::A4},
                                                                {QStringLiteral("A5"), QPageSize::A5},
                                                                {QStringLiteral("B5"), QPageSize::B5},
                                                                {QStringLiteral("Letter"), QPageSize::Letter}};
    if (page == QLatin1String("custom")) {
        const double w = a.number(QStringLiteral("width"), 0);
        const double h = a.number(QStringLiteral("height"), 0);
        if (w <= 0 || h <= 0) throw ParseError(QStringLiteral("自定义纸张需要 width 和 height"));
        t.pageSize = QSizeF(w, h);
    } else if (named.contains(page)) {
        // Qt gives the size in millimetres and the template model is in centimetres: A4 comes as
        // 210 x 297 and is stored as 21.0 x 29.7.
        t.pageSize = QPageSize(named.value(page)).size(QPageSize::Millimeter) / 10.0;
    } else {
        throw ParseError(QStringLiteral("未知的纸张 %1").arg(page));
    }
    t.landscape = a.choice<bool>(QStringLiteral("orientation"), {{"portrait", false}, {"landscape", true}}, false);
    const QList<double> m = a.numbers(QStringLiteral("margins"), 4);
    // The four values are left, top, right and bottom, the order of QMarginsF; without the key the
    // default margins stay.
    if (!m.isEmpty()) t.margins = QMarginsF(m[0], m[1], m[2], m[3]);
    t.font = a.font(QString(), t.font);
    // Gives the grid the report's font even when the template has no grid line; a grid line sets
    // both fonts again.
    t.grid.font = t.font;
    t.grid.titleFont = t.font;
}

Qt::PenStyle parsePenStyle(Attributes& a) {
    return a.choice<Qt::PenStyle>(QStringLiteral("style"),
                                  {{"solid", Qt::SolidLine}, {"dashed", Qt::DashLine}, {"dotted", Qt::DotLine}},
                                  Qt::SolidLine);
}

QPointF parsePoint(Attributes& a, const QString& key) {
    const QList<double> p = a.numbers(key, 2);
    if (p.isEmpty()) throw ParseError(QStringLiteral("缺少 %1").arg(key));
    return {p[0], p[1]};
}

ReportBox parseRule(const Line& line, Attributes& a) {
    ReportBox box;
    box.name = line.name;
    if (line.keyword == QLatin1String("line")) {
        box.kind = ReportBoxKind::Line;
        QPointF from = parsePoint(a, QStringLiteral("from"));
        QPointF to = parsePoint(a, QStringLiteral("to"));
        // Puts the upper end first, so the height is never negative, while the width may be:
        // from=5,1 to=1,3 gives x 5, y 1, width -4, height 2. The sign of the width keeps the
        // direction of the slope, so the rect must not be normalized.
        if (to.y() < from.y()) std::swap(from, to);
        box.rect = QRectF(from, to);
    } else {
        box.kind = ReportBoxKind::Rect;
        const QList<double> r = a.numbers(QStringLiteral("rect"), 4);
        if (r.isEmpty()) throw ParseError(QStringLiteral("缺少 rect"));
        box.rect = QRectF(r[0], r[1], r[2], r[3]);
    }
    box.penStyle = parsePenStyle(a);
    // Here width is the thickness of the pen in points, not a length in centimetres like the rect.
    box.penWidth = a.number(QStringLiteral("width"), box.penWidth);
    return box;
}

ReportBox parseBox(const Line& line, Attributes& a, const ReportTemplate& t, const QString& folder) {
    ReportBox box;
    box.name = line.name;
    if (line.keyword == QLatin1String("picture")) box.kind = ReportBoxKind::Picture;
    if (line.keyword == QLatin1String("richtext")) box.kind = ReportBoxKind::RichText;
    const QList<double> r = a.numbers(QStringLiteral("rect"), 4);
    if (r.isEmpty()) throw ParseError(QStringLiteral("缺少 rect"));
    box.rect = QRectF(r[0], r[1], r[2], r[3]);
    // Falls back on the report's font, not on the grid's.
    box.font = a.font(QString(), t.font);
    box.alignment = a.alignment(QStringLiteral("align"), QStringLiteral("valign"), box.alignment);
    box.border = a.flag(QStringLiteral("border"), false);
    box.wrap = a.flag(QStringLiteral("wrap"), box.kind == ReportBoxKind::Text ? false : true);
    if (box.kind != ReportBoxKind::Picture) box.grow = a.flag(QStringLiteral("grow"), false);
    // A growing box gains height by taking more lines, so it wraps even if the line says wrap=no.
    if (box.grow) box.wrap = true;
    // Other boxes do not read shrink and padding, so finish() rejects those keys there, as it
    // rejects grow on a picture.
    if (box.kind == ReportBoxKind::Text && !box.grow) {
        box.shrink = a.flag(QStringLiteral("shrink"), false);
        // A text inside rules keeps off them as a grid's cell does; a free text sits on its rect.
        box.padding = a.number(QStringLiteral("padding"), box.border ? ReportGrid().padding : 0);
    }
    box.text = a.text(QStringLiteral("text"), QString());
    if (box.kind == ReportBoxKind::Picture) box.field = a.text(QStringLiteral("field"), QString());
    if (const auto source = a.text(QStringLiteral("source"))) {
        const QByteArray bytes = readPart(folder, *source);
        if (box.kind == ReportBoxKind::Picture) {
            // The image is decoded while the template is parsed, so an unreadable one is reported
            // with its line number.
            if (!box.picture.loadFromData(bytes)) throw ParseError(QStringLiteral("图片无法读取：%1").arg(*source));
        } else if (box.kind == ReportBoxKind::RichText) {
            box.html = QString::fromUtf8(bytes);
        } else {
            throw ParseError(QStringLiteral("文本框没有 source"));
        }
    }
    return box;
}

// Finds or creates the band that the line names and fills in its attributes. The pointer leads
// into t; appending a group can move the groups in memory, but that happens only here, and the
// caller then replaces its old pointer with the one returned.
ReportBand* parseBand(const Line& line, Attributes& a, ReportTemplate& t) {
    const QString& kind = line.name;
    ReportBand* band = nullptr;
    if (kind == QLatin1String("groupheader") || kind == QLatin1String("groupfooter")) {
        const QString field = a.text(QStringLiteral("field"), QString());
        if (field.isEmpty()) throw ParseError(QStringLiteral("分组区域缺少 field"));
        auto it =
            std::find_if(t.groups.begin(), t.groups.end(), [&](const ReportGroup& g) { return g.field == field; });
        // A group is created at the first mention of its field, by header or footer, and that
        // order is the nesting. The other half later finds the same group through the field.
        if (it == t.groups.end()) {
            t.groups.append(ReportGroup{field, {}, {}});
            // The append invalidates the iterator, so it is taken again from the list.
            it = t.groups.end() - 1;
        }
        band = kind == QLatin1String("groupheader") ? &it->header : &it->footer;
    } else if (kind == QLatin1String("record")) {
        band = &t.record;
        // The fraction is cut off before the check: 2.7 gives 2 columns, and 0.5 gives 0 and is
        // refused.
        band->columns = int(a.number(QStringLiteral("columns"), 1));
        if (band->columns < 1) throw ParseError(QStringLiteral("columns 应不小于 1"));
        band->width = a.number(QStringLiteral("width"), 0);
        band->columnGap = a.number(QStringLiteral("columngap"), 0);
        band->rowGap = a.number(QStringLiteral("rowgap"), 0);
        band->pageBreak = a.flag(QStringLiteral("pagebreak"), false);
    } else {
        static const QHash<QString, ReportBandKind> fixed = {
            {QStringLiteral("reportheader"), ReportBandKind::ReportHeader},
            {QStringLiteral("pageheader"), ReportBandKind::PageHeader},
            {QStringLiteral("reportfooter"), ReportBandKind::ReportFooter},
            {QStringLiteral("pagefooter"), ReportBandKind::PageFooter}};
        const auto it = fixed.constFind(kind);
        if (it == fixed.constEnd()) throw ParseError(QStringLiteral("未知的区域 %1").arg(kind));
        band = &t.band(*it);
    }
    // Header and footer have their own flag, so a group may have one of each but not two of
    // either.
    if (band->present) throw ParseError(QStringLiteral("区域 %1 重复").arg(kind));
    band->present = true;
    band->height = a.number(QStringLiteral("height"), 1);
    // A page header or footer does not read copies, so finish() reports the key there. For the
    // others A,B gives two captions, and an empty value leaves the list empty.
    if (band != &t.band(ReportBandKind::PageHeader) && band != &t.band(ReportBandKind::PageFooter)) {
        const QString copies = a.text(QStringLiteral("copies"), QString());
        if (!copies.isEmpty()) band->copies = copies.split(QLatin1Char(','));
    }
    return band;
}

FieldKind parseKind(Attributes& a) {
    return a.choice<FieldKind>(QStringLiteral("kind"),
                               {{"text", FieldKind::Text},
                                {"integer", FieldKind::Integer},
                                {"real", FieldKind::Real},
                                {"currency", FieldKind::Currency},
                                {"boolean", FieldKind::Boolean},
                                {"datetime", FieldKind::DateTime},
                                {"bytes", FieldKind::Bytes}},
                               FieldKind::Text);
}

}  // namespace

bool parseReportTemplate(const QString& text, const QString& origin, const QString& folder, ReportTemplate& out,
                         QString* error) {
    // Filled in locally and moved to out at the very end, so a failed parse leaves the caller's
    // template as it was.
    ReportTemplate t;
    // The band that following boxes and rules belong to, null until the first band line. Grid,
    // column and field lines leave it alone.
    ReportBand* band = nullptr;
    bool seenReport = false;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (int n = 0; n < lines.size(); ++n) {
        const QString raw = lines[n].trimmed();
        // Skipped lines still count in n, so reported numbers match the file. A # starts a comment
        // only at the beginning of a line.
        if (raw.isEmpty() || raw.startsWith(QLatin1Char('#'))) continue;
        try {
            const Line line = splitLine(raw);
            Attributes a(line);
            const QString& k = line.keyword;
            if (k == QLatin1String("report")) {
                if (seenReport) throw ParseError(QStringLiteral("report 只能有一行"));
                seenReport = true;
                parseReport(a, t);
            } else if (!seenReport) {
                throw ParseError(QStringLiteral("模板应以 report 行开始"));
            } else if (k == QLatin1String("parameter")) {
                if (line.name.isEmpty()) throw ParseError(QStringLiteral("参数缺少名称"));
                t.parameters.append({line.name, a.text(QStringLiteral("value"), QString())});
            } else if (k == QLatin1String("band")) {
                band = parseBand(line, a, t);
                band->line = n + 1;
            } else if (k == QLatin1String("text") || k == QLatin1String("picture") || k == QLatin1String("richtext")) {
                if (!band) throw ParseError(QStringLiteral("框应在 band 之后"));
                if (line.name.isEmpty()) throw ParseError(QStringLiteral("框缺少名称"));
                band->boxes.append(parseBox(line, a, t, folder));
                band->boxes.last().line = n + 1;
            } else if (k == QLatin1String("line") || k == QLatin1String("rect")) {
                if (!band) throw ParseError(QStringLiteral("线应在 band 之后"));
                // Unlike the boxes above, a rule may go without a name.
                band->boxes.append(parseRule(line, a));
                band->boxes.last().line = n + 1;
            } else if (k == QLatin1String("grid")) {
                ReportGrid& g = t.grid;
                g.present = true;
                g.titleHeight = a.number(QStringLiteral("titleheight"), g.titleHeight);
                g.rowHeight = a.number(QStringLiteral("rowheight"), g.rowHeight);
                g.padding = a.number(QStringLiteral("padding"), g.padding);
                g.font = a.font(QString(), t.font);
                // Read after g.font because the titles fall back on the font of the rows: size=9
                // alone sets both to 9.
                g.titleFont = a.font(QStringLiteral("title"), g.font);
                const QString fill = a.text(QStringLiteral("titlefill"), g.titleFill.name());
                g.titleFill = QColor(fill);
                if (!g.titleFill.isValid()) throw ParseError(QStringLiteral("颜色无效：%1").arg(fill));
                g.titleAlignment =
                    a.alignment(QStringLiteral("titlealign"), QStringLiteral("titlevalign"), g.titleAlignment);
                g.contentAlignment = a.alignment(QStringLiteral("align"), QStringLiteral("valign"), g.contentAlignment);
                g.fitWidth = a.flag(QStringLiteral("fitwidth"), g.fitWidth);
            } else if (k == QLatin1String("column")) {
                if (!t.grid.present) throw ParseError(QStringLiteral("column 应在 grid 之后"));
                if (line.name.isEmpty()) throw ParseError(QStringLiteral("列缺少名称"));
                ReportColumn c;
                c.name = line.name;
                // A column that gives only its name uses it as both title and field.
                c.title = a.text(QStringLiteral("title"), c.name);
                c.field = a.text(QStringLiteral("field"), c.name);
                c.width = a.number(QStringLiteral("width"), c.width);
                // The grid's alignments are copied as they stand now, which is why the grid line
                // must come before its columns.
                c.titleAlignment =
                    a.alignment(QStringLiteral("titlealign"), QStringLiteral("titlevalign"), t.grid.titleAlignment);
                c.contentAlignment =
                    a.alignment(QStringLiteral("align"), QStringLiteral("valign"), t.grid.contentAlignment);
                c.wrap = a.flag(QStringLiteral("wrap"), false);
                c.rowNumber = a.choice<bool>(QStringLiteral("content"), {{"field", false}, {"rownumber", true}}, false);
                c.line = n + 1;
                t.grid.columns.append(c);
            } else if (k == QLatin1String("field")) {
                if (line.name.isEmpty()) throw ParseError(QStringLiteral("字段缺少名称"));
                const FieldKind kind = parseKind(a);
                t.grid.fields.append({line.name, kind, a.text(QStringLiteral("format"), QString())});
            } else {
                throw ParseError(QStringLiteral("未知的行 %1").arg(k));
            }
            // Shared by every branch, so a new keyword gets the check for unknown attributes
            // without further code.
            a.finish();
        } catch (const ParseError& e) {
            if (error) *error = QStringLiteral("报表模板 %1 第 %2 行有误：%3").arg(origin).arg(n + 1).arg(e.message);
            return false;
        }
    }
    // Reached without an error when the text holds nothing but blank lines and comments.
    if (!seenReport) {
        if (error) *error = QStringLiteral("报表模板 %1 不是有效的模板：缺少 report 行").arg(origin);
        return false;
    }
    t.origin = origin;
    out = std::move(t);
    return true;
}

}  // namespace lumetra
