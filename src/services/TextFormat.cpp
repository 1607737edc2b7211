#include "services/TextFormat.h"

#include "platform/DateText.h"

#include <QLocale>
#include <cmath>
#include <limits>

namespace lumetra {

QString EscapeLikeKeyword(const QString& keyword) {
    QString out;
    out.reserve(keyword.size() + 4);
    for (const QChar c : keyword) {
        if (c == QLatin1Char('%') || c == QLatin1Char('_') || c == QLatin1Char('\\')) out += QLatin1Char('\\');
        out += c;
    }
    return out;
}

QString MakeSerialNumber(const QString& prefix, int width, qint64 last) {
    const QString digits = QString::number(last + 1);
    return prefix + digits.rightJustified(width, QLatin1Char('0'));
}

QString FormatDateText(const QDateTime& value, bool dateOnly) {
    const QDate d = value.date();
    QString text = QStringLiteral("%1-%2-%3").arg(d.year()).arg(d.month()).arg(d.day());
    if (dateOnly) return text;
    const QTime t = value.time();
    return text + QStringLiteral(" %1:%2:%3").arg(t.hour()).arg(t.minute()).arg(t.second());
}

QString LongDateText(const QVariant& value) {
    if (isEmptyDate(value)) return {};
    const QDateTime dt = toDateTime(value);
    const QDate d = dt.date();
    QString text = QString::number(d.year()) + QStringLiteral("年") + QString::number(d.month()) + QStringLiteral("月") +
                   QString::number(d.day()) + QStringLiteral("日");
    const QTime t = dt.time();
    if (t.hour() != 0 || t.minute() != 0 || t.second() != 0)
        text += QString::number(t.hour()) + QStringLiteral("时") + QString::number(t.minute()) + QStringLiteral("分") +
                QString::number(t.second()) + QStringLiteral("秒");
    return text;
}

double PlainNumber(const QString& text) {
    QString s;
    s.reserve(text.size());
    for (const QChar c : text)
        if (c != QLatin1Char(' ') && c != QLatin1Char('\t') && c != QLatin1Char('\n') && c != QLatin1Char('\r'))
            s += c;
    const auto isDigit = [&](int i) { return i < s.size() && s[i] >= QLatin1Char('0') && s[i] <= QLatin1Char('9'); };
    int i = 0;
    if (i < s.size() && (s[i] == QLatin1Char('+') || s[i] == QLatin1Char('-'))) ++i;
    int digits = 0;
    while (isDigit(i)) ++i, ++digits;
    if (i < s.size() && s[i] == QLatin1Char('.')) {
        ++i;
        while (isDigit(i)) ++i, ++digits;
    }
    if (digits == 0) return 0;
    int end = i;
    if (i < s.size() && (s[i] == QLatin1Char('e') || s[i] == QLatin1Char('E'))) {
        int j = i + 1;
        if (j < s.size() && (s[j] == QLatin1Char('+') || s[j] == QLatin1Char('-'))) ++j;
        if (isDigit(j)) {
            while (isDigit(j)) ++j;
            end = j;
        }
    }
    bool ok = false;
    const double v = s.left(end).toDouble(&ok);
    return ok ? v : 0;
}

qint64 WholeCents(double amount) {
    if (!std::isfinite(amount)) return 0;
    const double a = std::abs(amount);
    // Beyond this a double carries no cents and the decimal text no longer fits an integer.
    constexpr double decimalLimit = 1e15;
    constexpr double centLimit = static_cast<double>(std::numeric_limits<qint64>::max() / 100);
    qint64 cents;
    if (a >= centLimit) {
        cents = std::numeric_limits<qint64>::max();
    } else if (a >= decimalLimit) {
        cents = std::llround(a * 100);
    } else {
        const QString t = QString::number(a, 'f', QLocale::FloatingPointShortest);
        const qsizetype dot = t.indexOf(QLatin1Char('.'));
        const QString frac = dot < 0 ? QString() : t.mid(dot + 1);
        cents = (dot < 0 ? t : t.left(dot)).toLongLong() * 100;
        if (!frac.isEmpty()) cents += frac.at(0).digitValue() * 10;
        if (frac.size() > 1) cents += frac.at(1).digitValue();
        if (frac.size() > 2 && frac.at(2).digitValue() >= 5) ++cents;
    }
    return amount < 0 ? -cents : cents;
}

}  // namespace lumetra
