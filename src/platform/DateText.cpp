#include "platform/DateText.h"

#include <QRegularExpression>

namespace lumetra {

void pinLocalTimeZone() {
    if (!qEnvironmentVariableIsSet("TZ")) qputenv("TZ", ":/etc/localtime");
}

QDateTime emptyDate() {
    return QDateTime(QDate(1899, 12, 30), QTime(0, 0, 0));
}

namespace {

struct DateParts {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};

DateParts partsOf(const QDateTime& dt) {
    const QDate d = dt.date();
    const QTime t = dt.time();
    return {d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second()};
}

// The stored form "YYYY-MM-DD HH:MM:SS" (or its date alone), read without building a local
// QDateTime: grids show tens of thousands of them and every local QDateTime consults the zone.
bool readCanonical(QStringView t, DateParts& p) {
    if (t.size() != 19 && t.size() != 10) return false;
    const auto num = [&t](int from, int len, int& out) {
        out = 0;
        for (int i = from; i < from + len; ++i) {
            const char16_t c = t[i].unicode();
            if (c < u'0' || c > u'9') return false;
            out = out * 10 + (c - u'0');
        }
        return true;
    };
    if (t[4] != u'-' || t[7] != u'-' || !num(0, 4, p.year) || !num(5, 2, p.month) || !num(8, 2, p.day)) return false;
    if (!QDate::isValid(p.year, p.month, p.day)) return false;
    if (t.size() == 10) return true;
    return t[10] == u' ' && t[13] == u':' && t[16] == u':' && num(11, 2, p.hour) && num(14, 2, p.minute) &&
           num(17, 2, p.second) && QTime::isValid(p.hour, p.minute, p.second);
}

// The decimal digits of n >= 0, at least `width` of them.
void appendNumber(char16_t*& out, int n, int width = 1) {
    char16_t digits[12];
    int len = 0;
    do {
        digits[len++] = char16_t(u'0' + n % 10);
        n /= 10;
    } while (n > 0 || len < width);
    while (len > 0) *out++ = digits[--len];
}

// "Y-M-D h:m:s" (or its date alone), each part at least `widths` digits wide; the year from 0.
// Imports and bound dates write one for every date they handle, without the locale's formatter.
QString partsText(const DateParts& p, bool dateOnly, const int (&widths)[6]) {
    char16_t buf[32];
    char16_t* out = buf;
    const int values[6] = {p.year, p.month, p.day, p.hour, p.minute, p.second};
    const char16_t before[6] = {0, u'-', u'-', u' ', u':', u':'};
    for (int i = 0; i < (dateOnly ? 3 : 6); ++i) {
        if (before[i]) *out++ = before[i];
        appendNumber(out, values[i], widths[i]);
    }
    return QString(reinterpret_cast<const QChar*>(buf), out - buf);
}

}  // namespace

QString canonicalDateTimeText(const QDateTime& dt) {
    if (!dt.isValid()) return {};
    const DateParts p = partsOf(dt);
    if (p.year < 1000 || p.year > 9999) return dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    return partsText(p, false, {4, 2, 2, 2, 2, 2});
}

QString plainDateTimeText(const QDateTime& dt, bool dateOnly) {
    const DateParts p = partsOf(dt);
    if (p.year < 0 || p.hour < 0) {  // the year before 1, or no date-time
        const QString text = QStringLiteral("%1-%2-%3").arg(p.year).arg(p.month).arg(p.day);
        return dateOnly ? text : text + QStringLiteral(" %1:%2:%3").arg(p.hour).arg(p.minute).arg(p.second);
    }
    return partsText(p, dateOnly, {1, 1, 1, 1, 1, 1});
}

QDateTime parseDateTimeText(const QString& input) {
    DateParts p;
    if (readCanonical(input, p)) return QDateTime(QDate(p.year, p.month, p.day), QTime(p.hour, p.minute, p.second));
    const QString text = input.trimmed();
    if (text.isEmpty()) return {};
    static const QRegularExpression re(QStringLiteral(
        R"(^(\d{1,4})\s*[-/.年]\s*(\d{1,2})\s*[-/.月]\s*(\d{1,2})\s*日?(?:[ T]*(\d{1,2})\s*[:时]\s*(\d{1,2})(?:\s*[:分]\s*(\d{1,2})(?:\.\d+)?\s*秒?)?\s*分?)?\s*$)"));
    const auto m = re.match(text);
    if (m.hasMatch()) {
        // A year of one or two digits as a spreadsheet reads it: 00 to 29 in this century,
        // 30 to 99 in the last.
        int year = m.captured(1).toInt();
        if (m.capturedLength(1) <= 2) year += year < 30 ? 2000 : 1900;
        const QDate d(year, m.captured(2).toInt(), m.captured(3).toInt());
        const QTime t(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt());
        if (d.isValid() && t.isValid()) return QDateTime(d, t);
        return {};
    }
    // Dates without a day of the month in other forms are not accepted; ISO with zone last.
    QDateTime iso = QDateTime::fromString(text, Qt::ISODate);
    if (iso.isValid()) return QDateTime(iso.date(), iso.time());
    return {};
}

QDateTime toDateTime(const QVariant& v) {
    if (v.isNull()) return {};
    if (v.typeId() == QMetaType::QDateTime) {
        const QDateTime dt = v.toDateTime();
        return dt.timeSpec() == Qt::LocalTime ? dt : QDateTime(dt.date(), dt.time());
    }
    if (v.typeId() == QMetaType::QDate) return v.toDate().startOfDay();
    return parseDateTimeText(v.toString());
}

bool isEmptyDate(const QVariant& v) {
    if (v.isNull()) return true;
    if (v.typeId() == QMetaType::QString && v.toString().trimmed().startsWith(QLatin1String("100"))) return true;
    const QDateTime dt = toDateTime(v);
    return !dt.isValid() || dt.date().year() <= 1899;
}

QString LongDateText(const QVariant& value) {
    DateParts p;
    if (value.typeId() == QMetaType::QDateTime) {
        const QDateTime dt = value.toDateTime();
        if (!dt.isValid()) return {};
        p = partsOf(dt);
    } else if (value.typeId() != QMetaType::QString || !readCanonical(value.toString(), p)) {
        if (isEmptyDate(value)) return {};
        p = partsOf(toDateTime(value));
    }
    if (p.year <= 1899) return {};  // also every text beginning with "100"
    char16_t buf[40];
    char16_t* out = buf;
    const auto part = [&out](int n, char16_t unit) {
        appendNumber(out, n);
        *out++ = unit;
    };
    part(p.year, u'年');
    part(p.month, u'月');
    part(p.day, u'日');
    if (p.hour != 0 || p.minute != 0 || p.second != 0) {
        part(p.hour, u'时');
        part(p.minute, u'分');
        part(p.second, u'秒');
    }
    return QString(reinterpret_cast<const QChar*>(buf), out - buf);
}

QDateTime TypedDate::storedValue() const {
    return state == State::Valid ? QDateTime(date, QTime(0, 0)) : emptyDate();
}

TypedDate readTypedDate(const QString& text) {
    if (text.trimmed().isEmpty()) return {};
    const QDateTime dt = parseDateTimeText(text);
    // A year below 1000 is a typing slip, never a date the register holds.
    if (!dt.isValid() || dt.date().year() < 1000) return {TypedDate::State::Invalid, {}};
    return {TypedDate::State::Valid, dt.date()};
}

QString invalidDateMessage(const QString& label) {
    return label + QStringLiteral("不是有效的日期，请重新录入！");
}

QString periodEndsBeforeStartMessage(const QString& startLabel, const QString& endLabel) {
    return endLabel + QStringLiteral("不能早于") + startLabel + QStringLiteral("，请重新录入！");
}

}  // namespace lumetra
