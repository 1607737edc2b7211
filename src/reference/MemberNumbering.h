#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <optional>

#include "reference/NumberSequence.h"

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

// Today's member numbers of the rule values, over every column that holds a member number.
NumberSequence MemberNumbers(Connection& connection, const QString& prefix, const QString& datePart, int digits);

// The next member number for the rule values, as shown before a save; empty when the read
// fails. Writes nothing.
QString NextMemberNumber(Connection& connection, const QString& prefix, const QString& datePart, int digits);

}  // namespace lumetra
