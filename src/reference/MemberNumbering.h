#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace lumetra {

class Connection;

// Reads the rule named ruleName of 数据自动编号规则表 into numberingPrefix, numberingDatePart
// and numberingDigits of the context. Without such a row (or when the query fails) they become
// empty and 0, and false is returned.
bool LoadNumberingRule(Connection& connection, const QString& ruleName);

// The stem of a number: the prefix and, per the date part, nothing ("无"), the year ("年度"),
// year and two-digit month ("年月") or year, month and day ("年月日"). Any other date part gives
// an empty stem, without the prefix.
QString NumberingStem(const QString& prefix, const QString& datePart, const QDate& date);

// The numeric maximum of the sequences of those numbers that are the stem followed by digits
// only, at least `digits` of them (a stem that has run past its width keeps counting); 0 when
// none is.
qint64 HighestSequence(const QStringList& numbers, const QString& stem, int digits);

// Numbers that are the stem followed by a digit lie in [stem + "0", stem + ":") in byte order
// (both engines compare text so), a range an index on the column serves. Given the text-highest
// number of that range and the greatest length in it, whether that number is also the numeric
// maximum (then its sequence goes into `value`): it must be the longest and its rest digits with
// no leading zero past the width. Otherwise the range has to be read whole.
bool TopIsNumericMaximum(const QString& top, qint64 longest, const QString& stem, int digits, qint64& value);

// The numeric maximum of the sequences of the 记录编号 values of `table` that are the stem
// followed by at least `width` digits, over the rows of that 会员编号 when `member` is not null;
// none when the query fails.
std::optional<qint64> HighestRecordSequence(Connection& connection, const QString& table, const QString& stem,
                                            int width, const QString& member = QString());

// The next member number for the rule values, from today's date: one more than the highest
// sequence of the stem among the member numbers of 会员信息表 and every number still carried by
// records and payments, so that a purged member's number is not given out again. Writes nothing.
QString NextMemberNumber(Connection& connection, const QString& prefix, const QString& datePart, int digits);

// Whether a row of `table` holds `number` in `column` (names of the system's own); none when
// the read fails.
std::optional<bool> NumberTaken(Connection& connection, const QString& table, const QString& column,
                                const QString& number);

// The number a new row gets, inside a transaction that holds the write lock of `table`: the
// number proposed when it is still free, otherwise (another workstation stored it since it was
// shown, or none was proposed) the one `next` gives. None when the check fails.
std::optional<QString> FreeNumber(Connection& connection, const QString& table, const QString& column,
                                  const QString& proposed, const std::function<QString()>& next);

}  // namespace lumetra
