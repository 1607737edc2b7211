#include "platform/DateText.h"

#include <QRegularExpression>

namespace lumetra {

QString canonicalDateTimeText(const QDateTime& dt) {
    if (!dt.isValid()) return {};
    return dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QDateTime emptyDate() {
    return QDateTime(QDate(1899, 12, 30), QTime(0, 0, 0));
}

namespace {
// The stored form "YYYY-MM-DD HH:MM:SS", read without a regular expression: lists read it
// once per date cell.
bool parseCanonical(const QString& t, QDateTime& out) {
    if (t.size() != 19 || t[4] != u'-' || t[7] != u'-' || t[10] != u' ' || t[13] != u':' || t[16] != u':') return false;
    const auto number = [&t](int from, int length, int& value) {
        value = 0;
        for (int i = from; i < from + length; ++i) {
            const char16_t c = t[i].unicode();
            if (c < u'0' || c > u'9') return false;
            value = value * 10 + (c - u'0');
        }
        return true;
    };
    int y, mo, d, h, mi, s;
    if (!number(0, 4, y) || !number(5, 2, mo) || !number(8, 2, d) || !number(11, 2, h) || !number(14, 2, mi) ||
        !number(17, 2, s))
        return false;
    const QDate date(y, mo, d);
    const QTime time(h, mi, s);
    out = date.isValid() && time.isValid() ? QDateTime(date, time) : QDateTime();
    return true;
}
}  // namespace

QDateTime parseDateTimeText(const QString& input) {
    QDateTime canonical;
    if (parseCanonical(input, canonical)) return canonical;
    const QString text = input.trimmed();
    if (text.isEmpty()) return {};
    static const QRegularExpression re(QStringLiteral(
        R"(^(\d{1,4})\s*[-/.年]\s*(\d{1,2})\s*[-/.月]\s*(\d{1,2})\s*日?(?:[ T]*(\d{1,2})\s*[:时]\s*(\d{1,2})(?:\s*[:分]\s*(\d{1,2})(?:\.\d+)?\s*秒?)?\s*分?)?\s*$)"));
    const auto m = re.match(text);
    if (m.hasMatch()) {
        const QDate d(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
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

}  // namespace lumetra
