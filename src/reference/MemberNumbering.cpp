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
}  // namespace

QString NextMemberNumber(Connection& connection, const QString& prefix, const QString& datePart, int digits) {
    const QString stem = NumberingStem(prefix, datePart, Clock::today());
    // substr rather than LIKE: a prefix may hold "%" or "_".
    QStringList parts;
    QVariantList params;
    for (const auto& [table, column] : memberNumberColumns()) {
        const QString c = SqlDialect::quote(column);
        QString part = QStringLiteral("SELECT %1 AS n FROM %2 WHERE %1 IS NOT NULL").arg(c, SqlDialect::quote(table));
        if (!stem.isEmpty()) {
            part += QStringLiteral(" AND substr(%1, 1, %2) = ?").arg(c).arg(stem.size());
            params << stem;
        }
        parts << part;
    }
    Recordset rs;
    QStringList numbers;
    if (connection.query(rs, parts.join(QStringLiteral(" UNION ")), params))
        for (rs.moveFirst(); !rs.eof(); rs.moveNext()) numbers << rs.text(QStringLiteral("n"));
    return MakeSerialNumber(stem, digits, HighestSequence(numbers, stem, digits));
}

}  // namespace lumetra
