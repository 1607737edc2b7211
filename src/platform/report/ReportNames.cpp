/*
 * Turns the names in braces of a report's texts into printed values. Each name is split once into
 * summary, field and format, then resolved against the scope it is given: page marks first, then
 * the copy caption, summaries, the current record's field and last the parameters. Parsed names
 * and field lookups are cached for the life of the object, so the rows must keep their columns
 * while it is in use. A separate check walks the template for fields the rows lack; picture fields
 * held elsewhere must be provided before it runs, or they count as missing.
 */
#include "platform/report/ReportNames.h"

#include <cmath>

#include "platform/DateText.h"
#include "platform/Money.h"
#include "platform/report/Report.h"

namespace lumetra {

namespace {

// A stray mark character inside a record or parameter would otherwise be indistinguishable from a
// page number placeholder.
QString dataText(QString value) {
    value.remove(QChar(kReportPageMark));
    value.remove(QChar(kReportPagesMark));
    return value;
}

bool isPageName(const QString& name) {
    return name == QLatin1String("page") || name == QLatin1String("pages") || name == QLatin1String("copy");
}

// Collects names through the same substitution that prints them, so both agree on what counts as a
// name. Resolving nothing is deliberate: the resulting text is thrown away.
QStringList referencedNames(const QString& text) {
    QStringList names;
    substituteReportNames(text, [&](const QString& name) {
        names << name;
        return std::optional<QString>();
    });
    return names;
}

}  // namespace

// With "#,##0.00", 1234567.891 becomes "1234567.89" and then "1,234,567.89". A # after the point
// counts like a 0, so "0.##" prints 1.5 as "1.50".
QString reportNumberText(double value, const QString& format) {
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
        // Working from the right keeps the positions still to be visited unshifted by the inserts.
        // Stopping at start keeps "-123" from becoming "-,123".
        for (int i = end - 3; i > start; i -= 3) s.insert(i, QLatin1Char(','));
    }
    return s;
}

ReportNames::Token ReportNames::parseToken(const QString& name) {
    static const QHash<QString, Token::Summary> summaries = {{QStringLiteral("sum"), Token::Summary::Sum},
                                                             {QStringLiteral("count"), Token::Summary::Count},
                                                             {QStringLiteral("avg"), Token::Summary::Average},
                                                             {QStringLiteral("min"), Token::Summary::Min},
                                                             {QStringLiteral("max"), Token::Summary::Max}};
    Token t;
    QStringList parts = name.split(QLatin1Char(':'));
    const auto it = summaries.constFind(parts.first());
    // A summary word alone is an ordinary field name, so {sum} reads a field called sum; count is
    // the exception, as {count} needs no field.
    if (it != summaries.constEnd() && (parts.size() > 1 || *it == Token::Summary::Count)) {
        t.summary = *it;
        parts.removeFirst();
    }
    t.field = parts.value(0);
    t.hasFormat = parts.size() > 1;
    // Joined again because a format may hold colons itself: "time:hh:mm" gives the field time and
    // the format "hh:mm".
    t.format = parts.mid(1).join(QLatin1Char(':'));
    return t;
}

// A name the rows lack is cached too, with a negative index that callers test. Don't hold the
// reference across a lookup of another name, since an insert may move the hash's entries.
const ReportNames::FieldRef& ReportNames::fieldRef(const QString& name) {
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

QString ReportNames::valueText(const FieldRef& f, int row) const {
    return Report::valueText(m_rows.valueAt(row, f.index), f.kind, f.format);
}

const ReportNames::Token& ReportNames::token(const QString& name) {
    auto it = m_tokens.find(name);
    if (it == m_tokens.end()) it = m_tokens.insert(name, parseToken(name));
    return *it;
}

// Only the values are escaped, so the template's own markup still works while a value such as "A &
// B" goes in as "A &amp; B".
QString ReportNames::html(const QString& html, const ReportScope& s) {
    return substituteReportNames(html, [&](const QString& n) {
        std::optional<QString> v = resolve(n, s);
        if (v) *v = v->toHtmlEscaped();
        return v;
    });
}

std::optional<QString> ReportNames::resolve(const QString& name, const ReportScope& s) {
    if (name == QLatin1String("page")) return QString(QChar(kReportPageMark));
    if (name == QLatin1String("pages")) return QString(QChar(kReportPagesMark));
    // A null caption lets the name fall through to a field or parameter called copy; an empty but
    // non-null one prints as nothing.
    if (name == QLatin1String("copy") && !s.copy.isNull()) return s.copy;
    const Token& t = token(name);
    if (t.summary != Token::Summary::None) {
        if (!s.summaries) return std::nullopt;
        return dataText(summary(t, s.from, s.to));
    }
    // The record's field wins over a parameter of the same name.
    if (s.row >= 0) {
        const FieldRef& f = fieldRef(t.field);
        if (f.index >= 0)
            return dataText(
                Report::valueText(m_rows.valueAt(s.row, f.index), f.kind, t.hasFormat ? t.format : f.format));
    }
    // Parameters are looked up by the whole name, colons included, and are already text, so no
    // format is applied to them.
    const auto p = m_params.constFind(name);
    if (p != m_params.constEnd()) return dataText(*p);
    return std::nullopt;
}

// Covers the rows from `from` up to but not including `to`. {count} counts rows, while
// {count:field} counts only rows with a usable value.
QString ReportNames::summary(const Token& t, int from, int to) {
    if (t.summary == Token::Summary::Count && t.field.isEmpty()) return QString::number(to - from);
    const FieldRef& f = fieldRef(t.field);
    const QString format = t.hasFormat ? t.format : f.format;
    const bool money = f.kind == FieldKind::Currency;
    int n = 0;
    Money moneySum;
    qint64 whole = 0;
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
                const bool less =
                    f.kind == FieldKind::DateTime ? toDateTime(v) < toDateTime(best) : v.toString() < best.toString();
                // The first value is taken whatever the comparison gave, since best is still
                // invalid then. Among equal values Min keeps the earliest and Max the latest.
                if (!best.isValid() || (t.summary == Token::Summary::Min) == less) best = v;
            }
            continue;
        }
        bool ok = false;
        const double d = v.toDouble(&ok);
        // Values that are not numbers are left out of n as well, so they don't pull the average
        // down.
        if (!ok) continue;
        ++n;
        if (money) moneySum += Money::fromAmount(d);
        // Kept apart from the double sum, which stops being exact for whole numbers beyond 2^53.
        if (f.kind == FieldKind::Integer) whole += v.toLongLong();
        // Compensated sum: reals that are not money keep their precision.
        const double y = d - compensation;
        const double next = sum + y;
        // Holds the rounding error of this addition, to be taken off the next value. The order of
        // operations matters: simplified algebraically, it would always be zero.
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
            if (money) return Report::valueText(moneySum.amount(), FieldKind::Currency, format);
            if (f.kind == FieldKind::Integer) return Report::valueText(whole, FieldKind::Integer, format);
            return Report::valueText(sum, FieldKind::Real, format);
        case Token::Summary::Average:
            if (n == 0) return {};
            // Rounds to a whole cent, halves away from zero: 0.01 and 0.02 make 3 cents, 1.5 on
            // average, printed from 2 cents.
            if (money)
                return Report::valueText(Money::fromCents(std::llround(double(moneySum.cents()) / n)).amount(),
                                         FieldKind::Currency, format);
            return Report::valueText(sum / n, FieldKind::Real, format);
        case Token::Summary::None:
            break;
    }
    return {};
}

// Stops at the first missing field, looking at grid columns first, then group fields, then the
// boxes of the bands.
QString ReportNames::check() {
    const auto missing = [&](int line, const QString& field) {
        return line > 0 ? QStringLiteral("报表模板 %1 第 %2 行：数据中没有字段 %3").arg(m_t.origin).arg(line).arg(field)
                        : QStringLiteral("报表模板 %1：数据中没有字段 %2").arg(m_t.origin, field);
    };
    const auto has = [&](const QString& field) { return m_rows.fieldIndex(field) >= 0; };
    if (m_t.grid.present)
        for (const ReportColumn& c : m_t.grid.columns)
            if (!c.rowNumber && !has(c.field)) return missing(c.line, c.field);
    // The flag marks bands printed for records, where a plain name must be a field or parameter.
    // In the report header and footer only the fields of summaries are checked.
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
            if (data && !b.field.isEmpty() && !has(b.field)) {
                const auto provided = m_provided.constFind(b.field);
                // Only a picture box may use a field the rows lack, and then the rows must hold
                // its key field, by which the picture is found.
                if (b.kind != ReportBoxKind::Picture || provided == m_provided.constEnd())
                    return missing(b.line, b.field);
                if (!has(*provided)) return missing(b.line, *provided);
            }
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

}  // namespace lumetra
