#include "platform/DateText.h"

#include <QRegularExpression>

namespace lumetra {

QString canonicalDateTimeText(const QDateTime& dt) {
    if (!dt.isValid()) return {};
    return dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QDateTime emptyDate() { return QDateTime(QDate(1899, 12, 30), QTime(0, 0, 0)); }

QDateTime parseDateTimeText(const QString& input) {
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
        return QDateTime(dt.date(), dt.time());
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
