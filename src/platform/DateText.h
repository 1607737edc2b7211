#pragma once

#include <QDateTime>
#include <QString>
#include <QVariant>

namespace lumetra {

// Names the system's zone file as the process's time zone when TZ is not set, before any
// local date-time is made (first thing in main). Without TZ the C library checks that file
// again at every local date-time conversion (a stat), which costs more than the rest of a
// long list's read; with it the zone is read once. The zone itself is the same.
void pinLocalTimeZone();

// The stored form of every date: "YYYY-MM-DD HH:MM:SS".
QString canonicalDateTimeText(const QDateTime& dt);
// "2016-3-5", or "2016-3-5 14:7:9" unless dateOnly; no part padded.
QString plainDateTimeText(const QDateTime& dt, bool dateOnly);
// The empty date as stored (1899-12-30 00:00:00).
QDateTime emptyDate();
// A stored or typed value as a date-time; accepts the canonical form, unpadded
// "Y-M-D[ h:m:s]", "Y年M月D日[h时m分s秒]" and ISO forms; a year of one or two digits is read as a
// spreadsheet reads it (00–29 → 20xx, 30–99 → 19xx). Invalid when unreadable.
QDateTime toDateTime(const QVariant& v);
QDateTime parseDateTimeText(const QString& text);
// Whether a stored date shows as an empty field (NULL, year 1899 or earlier, or text "100...").
bool isEmptyDate(const QVariant& v);
// "2016年3月5日", followed by "8时5分0秒" when the time of day is not 00:00:00. Empty for a
// value that is no date, of the year 1899 or earlier, or a text beginning with "100".
QString LongDateText(const QVariant& value);

// What the text of a date box denotes: nothing (empty or blank), a date, or no readable date.
struct TypedDate {
    enum class State { Empty, Valid, Invalid };
    State state = State::Empty;
    QDate date;  // the date part only; valid exactly when state is Valid

    bool isEmpty() const { return state == State::Empty; }
    bool isValid() const { return state == State::Valid; }
    // The value to bind: the date at 00:00:00, or the stored empty date (1899-12-30) for an
    // empty text. Only meaningful when the text is not Invalid.
    QDateTime storedValue() const;
};

// Reads a typed date: long date text ("2016年3月5日", time of day allowed and dropped),
// "2016-3-5", "2016/03/05", "95-11-29" and the stored forms; a year below 1000 is Invalid.
// Blanks alone read as Empty.
TypedDate readTypedDate(const QString& text);
// The refusal for an unreadable date: "<label>不是有效的日期，请重新录入！".
QString invalidDateMessage(const QString& label);
// The refusal of a period whose end (the box labelled `endLabel`) lies before its start.
QString periodEndsBeforeStartMessage(const QString& startLabel, const QString& endLabel);

}  // namespace lumetra
