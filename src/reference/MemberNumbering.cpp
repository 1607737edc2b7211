#include "reference/MemberNumbering.h"

#include <QList>
#include <QPair>

#include "core/ApplicationContext.h"
#include "platform/Clock.h"
#include "platform/ColumnCatalogue.h"
#include "platform/Connection.h"
#include "platform/SqlDialect.h"
#include "services/TextFormat.h"

namespace lumetra {

bool LoadNumberingRule(Connection& connection, const QString& ruleName) {
    ApplicationContext& ctx = appContext();
    Recordset rs;
    const bool found =
        connection.query(rs, QStringLiteral("SELECT * FROM \"数据自动编号规则表\" WHERE \"规则名称\" = ?"), {ruleName},
                         QStringLiteral("数据自动编号规则表")) &&
        !rs.eof();
    ctx.numberingPrefix = found ? rs.text(QStringLiteral("编号前缀")) : QString();
    ctx.numberingDatePart = found ? rs.text(QStringLiteral("前缀附加")) : QString();
    ctx.numberingDigits = found ? static_cast<int>(rs.integer(QStringLiteral("编号位数"))) : 0;
    return found;
}

QString NumberingStem(const QString& prefix, const QString& datePart, const QDate& date) {
    const QString year = QString::number(date.year());
    const QString month = QStringLiteral("%1").arg(date.month(), 2, 10, QLatin1Char('0'));
    const QString day = QStringLiteral("%1").arg(date.day(), 2, 10, QLatin1Char('0'));
    if (datePart == QStringLiteral("无")) return prefix;
    if (datePart == QStringLiteral("年度")) return prefix + year;
    if (datePart == QStringLiteral("年月")) return prefix + year + month;
    if (datePart == QStringLiteral("年月日")) return prefix + year + month + day;
    return {};
}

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

bool TopIsNumericMaximum(const QString& top, qint64 longest, const QString& stem, int digits, qint64& value) {
    const int width = qMax(digits, 1);
    const QString rest = top.mid(stem.size());
    value = HighestSequence({top}, stem, digits);
    return value > 0 && top.size() == longest && (rest.size() == width || rest[0] != QLatin1Char('0'));
}

namespace {
// Every column that holds a member number: 会员编号 wherever it stands, and the dues tables'
// own names for it.
QList<QPair<QString, QString>> memberNumberColumns() {
    QList<QPair<QString, QString>> columns;
    for (const CatalogueTable& t : ColumnCatalogue::mainTables()) {
        const QString table = QString::fromUtf8(t.name);
        for (const QString& column :
             {QStringLiteral("会员编号"), QStringLiteral("人员编号"), QStringLiteral("缴费会员")})
            if (ColumnCatalogue::hasColumn(table, column)) columns.append({table, column});
    }
    return columns;
}

// The numeric maximum of one column's numbers of the stem, from all of them.
qint64 highestOfRange(Connection& connection, const QString& range, const QVariantList& bounds, const QString& stem,
                      int digits) {
    Recordset rs;
    QStringList numbers;
    if (connection.query(rs, range, bounds))
        for (rs.moveFirst(); !rs.eof(); rs.moveNext()) numbers << rs.value(0).toString();
    return HighestSequence(numbers, stem, digits);
}
}  // namespace

std::optional<qint64> HighestRecordSequence(Connection& connection, const QString& table, const QString& stem,
                                            int width, const QString& member) {
    // The stem's numbers lie in one range of the key's index: its top and greatest length tell
    // the numeric maximum, unless odd numbers in it make the whole range worth reading.
    QString where = QStringLiteral(" FROM %1 WHERE %2 >= ? AND %2 < ?")
                        .arg(SqlDialect::quote(table), SqlDialect::quote(QStringLiteral("记录编号")));
    QVariantList params{stem + QLatin1Char('0'), stem + QLatin1Char(':')};
    if (!member.isNull()) {
        where += QStringLiteral(" AND %1 = ?").arg(SqlDialect::quote(QStringLiteral("会员编号")));
        params << member;
    }
    Recordset rs;
    if (!connection.query(rs, QStringLiteral("SELECT max(\"记录编号\"), max(length(\"记录编号\"))") + where, params))
        return std::nullopt;
    rs.moveFirst();
    const QString top = rs.value(0).toString();
    qint64 value = 0;
    if (top.isEmpty() || TopIsNumericMaximum(top, rs.value(1).toLongLong(), stem, width, value)) return value;
    if (!connection.query(rs, QStringLiteral("SELECT \"记录编号\"") + where, params)) return std::nullopt;
    QStringList numbers;
    numbers.reserve(rs.recordCount());
    for (const QList<QVariant>& row : rs.rows()) numbers << row.value(0).toString();
    return HighestSequence(numbers, stem, width);
}

QString NextMemberNumber(Connection& connection, const QString& prefix, const QString& datePart, int digits) {
    const QString stem = NumberingStem(prefix, datePart, Clock::today());
    // Numbers that are the stem and then a digit lie in [stem + "0", stem + ":") in byte order
    // (both engines compare text so: the server database is created with collation C), a range
    // each column's index serves. One statement reads, per column, the highest number of the
    // range and the greatest length in it (a scan of the range in the index only).
    // The highest is the numeric maximum when it is also the longest and its rest is all digits
    // with no leading zero past the width; otherwise that column's range is read whole.
    const QVariantList bounds = {stem + QLatin1Char('0'), stem + QLatin1Char(':')};
    QStringList ranges, tops;
    QVariantList params;
    for (const auto& [table, column] : memberNumberColumns()) {
        const QString c = SqlDialect::quote(column);
        const QString where = QStringLiteral(" FROM %1 WHERE %2 >= ? AND %2 < ?").arg(SqlDialect::quote(table), c);
        ranges << QStringLiteral("SELECT %1").arg(c) + where;
        tops << QStringLiteral("SELECT %1 AS n, max(%2) AS top, max(length(%2)) AS len%3")
                    .arg(ranges.size() - 1)
                    .arg(c, where);
        params << bounds;
    }
    Recordset rs;
    if (!connection.query(rs, tops.join(QStringLiteral(" UNION ALL ")), params)) return {};
    const int width = qMax(digits, 1);
    qint64 highest = 0;
    for (rs.moveFirst(); !rs.eof(); rs.moveNext()) {
        const QString top = rs.value(1).toString();
        const qint64 longest = rs.value(2).toLongLong();
        if (top.isEmpty() || longest < stem.size() + width) continue;
        qint64 value = 0;
        const bool isMaximum = TopIsNumericMaximum(top, longest, stem, digits, value);
        highest = qMax(
            highest,
            isMaximum ? value : highestOfRange(connection, ranges.value(rs.value(0).toInt()), bounds, stem, digits));
    }
    return MakeSerialNumber(stem, digits, highest);
}

std::optional<bool> NumberTaken(Connection& connection, const QString& table, const QString& column,
                                const QString& number) {
    Recordset rs;
    if (!connection.query(
            rs,
            QStringLiteral("SELECT %1 FROM %2 WHERE %1 = ?").arg(SqlDialect::quote(column), SqlDialect::quote(table)),
            {number}, table))
        return std::nullopt;
    return rs.recordCount() > 0;
}

std::optional<QString> FreeNumber(Connection& connection, const QString& table, const QString& column,
                                  const QString& proposed, const std::function<QString()>& next) {
    if (proposed.isEmpty()) return next();
    const std::optional<bool> taken = NumberTaken(connection, table, column, proposed);
    if (!taken) return std::nullopt;
    return *taken ? next() : proposed;
}

}  // namespace lumetra
