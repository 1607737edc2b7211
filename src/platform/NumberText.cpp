#include "platform/NumberText.h"

#include <QLocale>

namespace lumetra {

QString NumberText(double value) {
    if (value == 0) return QStringLiteral("0");  // never "-0"
    return QString::number(value, 'f', QLocale::FloatingPointShortest);
}

QString MoneyText(qint64 cents) {
    const quint64 whole = cents < 0 ? 0 - static_cast<quint64>(cents) : static_cast<quint64>(cents);
    return QStringLiteral("%1%2.%3")
        .arg(cents < 0 ? QStringLiteral("-") : QString())
        .arg(whole / 100)
        .arg(whole % 100, 2, 10, QLatin1Char('0'));
}

}  // namespace lumetra
