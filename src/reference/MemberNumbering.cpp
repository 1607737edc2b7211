/*
 * Turns a stored numbering rule into the member numbers built from it. LoadNumberingRule puts a
 * rule's values into the shared application context; the other functions take such values as
 * arguments and leave the context alone, so the caller passes them on. NumberingStem makes the
 * fixed front part, MemberNumbers counts on from it for today's date, and NextMemberNumber asks
 * for one number.
 */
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
    // The fields are overwritten on failure too, so the values of a rule loaded earlier do not
    // linger.
    ctx.numberingPrefix = found ? rs.text(QStringLiteral("编号前缀")) : QString();
    ctx.numberingDatePart = found ? rs.text(QStringLiteral("前缀附加")) : QString();
    ctx.numberingDigits = found ? static_cast<int>(rs.integer(QStringLiteral("编号位数"))) : 0;
    return found;
}

QString NumberingStem(const QString& prefix, const QString& datePart, const QDate& date) {
    const QString year = QString::number(date.year());
    // Month and day are padded so that dates stay distinct: month 1, day 12 gives 0112 and month
    // 11, day 2 gives 1102, where both would otherwise read 112.
    const QString month = QStringLiteral("%1").arg(date.month(), 2, 10, QLatin1Char('0'));
    const QString day = QStringLiteral("%1").arg(date.day(), 2, 10, QLatin1Char('0'));
    if (datePart == QStringLiteral("无")) return prefix;
    if (datePart == QStringLiteral("年度")) return prefix + year;
    if (datePart == QStringLiteral("年月")) return prefix + year + month;
    if (datePart == QStringLiteral("年月日")) return prefix + year + month + day;
    return {};
}

NumberSequence MemberNumbers(Connection& connection, const QString& prefix, const QString& datePart, int digits) {
    return NumberSequence(connection, NumberingStem(prefix, datePart, Clock::today()), digits,
                          NumberSequence::memberNumberColumns());
}

QString NextMemberNumber(Connection& connection, const QString& prefix, const QString& datePart, int digits) {
    // next() uses its default count of one, so a successful read leaves an entry for first().
    const std::optional<QStringList> next = MemberNumbers(connection, prefix, datePart, digits).next();
    return next ? next->first() : QString();
}

}  // namespace lumetra
