#pragma once

#include <QDateTime>
#include <QString>
#include <QVariant>

namespace lumetra {

// The stored form of every date: "YYYY-MM-DD HH:MM:SS".
QString canonicalDateTimeText(const QDateTime& dt);
// The empty date as stored (1899-12-30 00:00:00).
QDateTime emptyDate();
// A stored or typed value as a date-time; accepts the canonical form, unpadded
// "Y-M-D[ h:m:s]", "Y年M月D日[h时m分s秒]" and ISO forms. Invalid when unreadable.
QDateTime toDateTime(const QVariant& v);
QDateTime parseDateTimeText(const QString& text);
// Whether a stored date shows as an empty field (NULL, year 1899 or earlier, or text "100...").
bool isEmptyDate(const QVariant& v);
// "2016年3月5日", followed by "8时5分0秒" when the time of day is not 00:00:00. Empty for a
// value that is no date, of the year 1899 or earlier, or a text beginning with "100".
QString LongDateText(const QVariant& value);

}  // namespace lumetra
