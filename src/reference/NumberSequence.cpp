#include "reference/NumberSequence.h"

#include <QPair>

#include "platform/ColumnCatalogue.h"
#include "platform/Connection.h"
#include "platform/SqlDialect.h"
#include "reference/MemberNumbering.h"
#include "services/TextFormat.h"

namespace lumetra {

NumberSequence::NumberSequence(Connection& connection, QString stem, int width, QList<NumberColumn> columns)
    : m_c(connection), m_stem(std::move(stem)), m_width(qMax(width, 1)), m_columns(std::move(columns)) {}

QList<NumberColumn> NumberSequence::memberNumberColumns() {
    QList<NumberColumn> columns;
    for (const CatalogueTable& t : ColumnCatalogue::mainTables()) {
        const QString table = QString::fromUtf8(t.name);
        for (const QString& column :
             {QStringLiteral("会员编号"), QStringLiteral("人员编号"), QStringLiteral("缴费会员")})
            if (ColumnCatalogue::hasColumn(table, column)) columns.append({table, column, QString()});
    }
    return columns;
}

std::optional<qint64> NumberSequence::failed() {
    m_error = m_c.lastError();
    if (m_error.isEmpty()) m_error = QStringLiteral("the numbers of %1 could not be read").arg(m_stem);
    return std::nullopt;
}

namespace {
// Every table's 记录编号 has an index on its length and its text (the creation script's
// "…_记录编号长度"): there the longest, then greatest number of a stem is one seek per length.
// One member's own numbers are few: they are read in one pass.
bool seekByLength(const NumberColumn& nc) {
    return nc.column == QStringLiteral("记录编号") && nc.member.isNull();
}
// Rests longer than this are no numbers a sequence gives (a 64-bit count).
constexpr int kMaxDigits = 19;

// The numeric maximum of the sequences of those numbers that are the stem followed by digits
// only, at least `digits` of them (a stem that has run past its width keeps counting); 0 when
// none is.
qint64 HighestSequence(const QStringList& numbers, const QString& stem, int digits) {
    qint64 highest = 0;
    for (const QString& number : numbers) {
        if (!number.startsWith(stem)) continue;
        const QString rest = number.mid(stem.size());
        if (rest.size() < qMax(digits, 1)) continue;
        bool allDigits = true;
        for (const QChar c : rest) allDigits = allDigits && c >= QLatin1Char('0') && c <= QLatin1Char('9');
        bool ok = false;
        const qint64 value = allDigits ? rest.toLongLong(&ok) : 0;
        if (ok && value > highest) highest = value;
    }
    return highest;
}

// Given the text-highest number of a stem's range and the greatest length in it, whether that
// number is also the numeric maximum (then its sequence goes into `value`): it must be the
// longest and its rest digits with no leading zero past the width. Otherwise the range has to
// be read whole.
bool TopIsNumericMaximum(const QString& top, qint64 longest, const QString& stem, int digits, qint64& value) {
    const int width = qMax(digits, 1);
    const QString rest = top.mid(stem.size());
    value = HighestSequence({top}, stem, digits);
    return value > 0 && top.size() == longest && (rest.size() == width || rest[0] != QLatin1Char('0'));
}
}  // namespace

std::optional<qint64> NumberSequence::highest() {
    m_error.clear();
    // Numbers that are the stem and then a digit lie in [stem + "0", stem + ":") in byte order.
    const QVariantList bounds = {m_stem + QLatin1Char('0'), m_stem + QLatin1Char(':')};
    QStringList ranges, tops;
    QList<QVariantList> rangeParams;
    QVariantList params;
    for (const NumberColumn& nc : m_columns) {
        const QString column = SqlDialect::quote(nc.column);
        const QString c = m_c.dialect().inByteOrder(column);
        QString where = QStringLiteral(" FROM %1 WHERE %2 >= ? AND %2 < ?").arg(SqlDialect::quote(nc.table), c);
        QVariantList p = bounds;
        if (!nc.member.isNull()) {
            where += QStringLiteral(" AND %1 = ?").arg(SqlDialect::quote(QStringLiteral("会员编号")));
            p << nc.member;
        }
        ranges << QStringLiteral("SELECT %1").arg(c) + where;
        rangeParams << p;
        const int at = int(ranges.size() - 1);
        if (seekByLength(nc)) {
            // The greatest number of each length a sequence can reach.
            for (int length = int(m_stem.size()) + kMaxDigits; length >= m_stem.size() + m_width; --length) {
                tops << QStringLiteral(
                            "SELECT %1 AS n, %2 AS len, (SELECT %3%4 AND length(%5) = %2 ORDER BY %3 DESC "
                            "LIMIT 1) AS top")
                            .arg(at)
                            .arg(length)
                            .arg(c, where, column);
                params << p;
            }
        } else {
            tops << QStringLiteral("SELECT %1 AS n, max(length(%2)) AS len, max(%2) AS top%3").arg(at).arg(c, where);
            params << p;
        }
    }
    Recordset rs;
    if (!m_c.query(rs, tops.join(QStringLiteral(" UNION ALL ")), params)) return failed();
    // Each column's longest number (its length) and the greatest of that length.
    QList<QPair<qint64, QString>> best(m_columns.size());
    for (rs.moveFirst(); !rs.eof(); rs.moveNext()) {
        const int at = rs.value(0).toInt();
        const qint64 length = rs.value(1).toLongLong();
        const QString top = rs.value(2).toString();
        if (!top.isEmpty() && at >= 0 && at < best.size() && length > best[at].first) best[at] = {length, top};
    }
    qint64 highest = 0;
    for (int at = 0; at < best.size(); ++at) {
        const auto& [longest, top] = best[at];
        if (top.isEmpty() || longest < m_stem.size() + m_width) continue;
        // The highest is the numeric maximum when it is also the longest and its rest has no
        // leading zero past the width; otherwise that column's range is read whole.
        qint64 value = 0;
        if (!TopIsNumericMaximum(top, longest, m_stem, m_width, value)) {
            Recordset range;
            if (!m_c.query(range, ranges.value(at), rangeParams.value(at))) return failed();
            QStringList numbers;
            numbers.reserve(range.recordCount());
            for (const QList<QVariant>& row : range.rows()) numbers << row.value(0).toString();
            value = HighestSequence(numbers, m_stem, m_width);
        }
        highest = qMax(highest, value);
    }
    return highest;
}

std::optional<QStringList> NumberSequence::next(int count) {
    std::optional<qint64> last = highest();
    if (!last) return std::nullopt;
    QStringList numbers;
    numbers.reserve(count);
    for (int i = 0; i < count; ++i) numbers << MakeSerialNumber(m_stem, m_width, (*last)++);
    return numbers;
}

std::optional<QString> NumberSequence::take(const QString& proposed) {
    m_error.clear();
    if (!proposed.isEmpty() && !m_columns.isEmpty()) {
        const NumberColumn& nc = m_columns.first();
        Recordset rs;
        if (!m_c.query(rs,
                       QStringLiteral("SELECT %1 FROM %2 WHERE %1 = ?")
                           .arg(SqlDialect::quote(nc.column), SqlDialect::quote(nc.table)),
                       {proposed}, nc.table)) {
            failed();
            return std::nullopt;
        }
        if (rs.recordCount() == 0) return proposed;
    }
    const std::optional<QStringList> numbers = next();
    if (!numbers) return std::nullopt;
    return numbers->first();
}

}  // namespace lumetra
