#pragma once

#include <QDateTime>
#include <QString>
#include <QVariant>

#include "platform/DateText.h"  // LongDateText, the long text of a stored date
#include "platform/Money.h"
#include "platform/NumberText.h"  // NumberText, the shortest text of a real

namespace lumetra {

// A search keyword made safe as the value of "LIKE ? ESCAPE '\'": every "%", "_" and "\" gets a
// "\" in front, so the keyword matches only as typed. The caller adds the surrounding "%".
QString EscapeLikeKeyword(const QString& keyword);

// The prefix followed by last + 1, left-padded with "0" to width digits and never cut.
QString MakeSerialNumber(const QString& prefix, int width, qint64 last);

// "2016-3-5", or "2016-3-5 14:7:9" unless dateOnly; no part padded.
QString FormatDateText(const QDateTime& value, bool dateOnly);

// The plain text-to-number rule: blanks are ignored, the longest leading number is read
// (sign, digits, one point, exponent); 0 when the text holds no number ("12元" gives 12).
double PlainNumber(const QString& text);

// An amount of cents in the Chinese financial capital numerals, unabbreviated: 50 yuan reads
// "伍拾元整", 1.05 "壹元零伍分", 0.50 "伍角"; "整" closes an amount without 角 and 分, a run of
// zeros between digits reads as one "零" and a negative amount starts with "负".
QString CapitalMoneyText(Money amount);

}  // namespace lumetra
