#include "services/MoneyInput.h"

#include <QStringList>
#include <cmath>

namespace lumetra {

namespace {

// The ASCII form of a digit, point or comma typed full-width.
char16_t narrow(char16_t c) {
    if (c >= u'\uFF10' && c <= u'\uFF19') return char16_t(u'0' + (c - u'\uFF10'));
    if (c == u'\uFF0E') return u'.';
    if (c == u'\uFF0C') return u',';
    return c;
}

bool isDigit(char16_t c) {
    return c >= u'0' && c <= u'9';
}

}  // namespace

bool moneyCentsInBounds(qint64 cents) {
    return cents >= 0 && cents <= kMoneyMaxCents;
}

bool moneyAmountInBounds(double amount) {
    // Half a cent of slack: a stored double of 999999999.99 lies a little either side of it.
    return std::isfinite(amount) && amount >= 0 && amount * 100.0 <= double(kMoneyMaxCents) + 0.5;
}

std::optional<qint64> ReadMoneyCents(const QString& text, MoneySource from) {
    QString s;
    s.reserve(text.size());
    for (const QChar c : text) s += QChar(narrow(c.unicode()));
    s = s.trimmed();
    if (from == MoneySource::Workbook && !s.isEmpty()) {
        const qsizetype before = s.size();
        if (s.startsWith(u'\u00A5') || s.startsWith(u'\uFFE5')) s = s.mid(1).trimmed();
        if (s.endsWith(u'元')) s = s.chopped(1).trimmed();
        if (s.isEmpty() && s.size() != before) return std::nullopt;  // a sign or unit and no amount
    }
    if (s.isEmpty()) return 0;

    const qsizetype point = s.indexOf(QLatin1Char('.'));
    const QString whole = point < 0 ? s : s.left(point);
    const QString fraction = point < 0 ? QString() : s.mid(point + 1);
    if (whole.isEmpty() && fraction.isEmpty()) return std::nullopt;

    // The whole part (".5" has none): digits, or groups of three after a first group of one to
    // three.
    const QStringList groups = whole.isEmpty() ? QStringList() : whole.split(QLatin1Char(','));
    qint64 yuan = 0;
    int digits = 0;
    for (qsizetype g = 0; g < groups.size(); ++g) {
        const QString& group = groups.at(g);
        if (group.isEmpty() || (groups.size() > 1 && (g == 0 ? group.size() > 3 : group.size() != 3)))
            return std::nullopt;
        for (const QChar c : group) {
            if (!isDigit(c.unicode())) return std::nullopt;
            yuan = yuan * 10 + (c.unicode() - u'0');
            // Leading zeros count for nothing; more than nine digits is out of bounds anyway.
            if (yuan > 0 && ++digits > 9) return std::nullopt;
        }
    }

    // Rounded to the cent, a half upward, on the decimals as typed.
    qint64 cents = 0;
    for (qsizetype i = 0; i < fraction.size(); ++i) {
        const char16_t c = fraction.at(i).unicode();
        if (!isDigit(c)) return std::nullopt;
        if (i < 2) cents = cents * 10 + (c - u'0');
        if (i == 2 && c >= u'5') ++cents;
    }
    if (fraction.size() == 1) cents *= 10;

    const qint64 total = yuan * 100 + cents;
    if (!moneyCentsInBounds(total)) return std::nullopt;
    return total;
}

QString moneyBoundsError() {
    return QStringLiteral("amount outside 0 to 999,999,999.99");
}

QString moneyRefusal(const QString& field) {
    return field + QStringLiteral("应为0至999,999,999.99之间的金额！");
}

}  // namespace lumetra
