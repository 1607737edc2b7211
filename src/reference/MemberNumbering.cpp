#include "reference/MemberNumbering.h"

#include "core/ApplicationContext.h"
#include "platform/Clock.h"
#include "platform/Connection.h"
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

NumberSequence MemberNumbers(Connection& connection, const QString& prefix, const QString& datePart, int digits) {
    return NumberSequence(connection, NumberingStem(prefix, datePart, Clock::today()), digits,
                          NumberSequence::memberNumberColumns());
}

QString NextMemberNumber(Connection& connection, const QString& prefix, const QString& datePart, int digits) {
    const std::optional<QStringList> next = MemberNumbers(connection, prefix, datePart, digits).next();
    return next ? next->first() : QString();
}

}  // namespace lumetra
