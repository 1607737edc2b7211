#include "platform/Money.h"

#include <QLocale>
#include <QStringList>
#include <cmath>
#include <limits>

namespace lumetra {

namespace {

// The ASCII form of a digit, point, comma or minus typed full-width.
char16_t narrow(char16_t c) {
    if (c >= u'\uFF10' && c <= u'\uFF19') return char16_t(u'0' + (c - u'\uFF10'));
    if (c == u'\uFF0E') return u'.';
    if (c == u'\uFF0C') return u',';
    if (c == u'\uFF0D') return u'-';
    return c;
}

bool isDigit(char16_t c) {
    return c >= u'0' && c <= u'9';
}

// The cents of an unsigned amount text: the whole part (none before a leading point) in digits,
// or in groups of three after a first group of one to three, at most `wholeDigits` of them past
// leading zeros; decimals rounded to the cent, a half upward.
std::optional<qint64> centsOfDigits(const QString& s, int wholeDigits) {
    const qsizetype point = s.indexOf(QLatin1Char('.'));
    const QString whole = point < 0 ? s : s.left(point);
    const QString fraction = point < 0 ? QString() : s.mid(point + 1);
    if (whole.isEmpty() && fraction.isEmpty()) return std::nullopt;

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
            // Leading zeros count for nothing.
            if (yuan > 0 && ++digits > wholeDigits) return std::nullopt;
        }
    }

    qint64 cents = 0;
    for (qsizetype i = 0; i < fraction.size(); ++i) {
        const char16_t c = fraction.at(i).unicode();
        if (!isDigit(c)) return std::nullopt;
        if (i < 2) cents = cents * 10 + (c - u'0');
        if (i == 2 && c >= u'5') ++cents;
    }
    if (fraction.size() == 1) cents *= 10;
    return yuan * 100 + cents;
}

}  // namespace

Money Money::fromAmount(double amount) {
    if (!std::isfinite(amount)) return {};
    const double a = std::abs(amount);
    // Beyond this a double carries no cents and the decimal text no longer fits an integer.
    constexpr double decimalLimit = 1e15;
    constexpr double centLimit = static_cast<double>(std::numeric_limits<qint64>::max() / 100);
    const double scaled = a * 100;
    qint64 cents;
    if (a >= centLimit) {
        cents = std::numeric_limits<qint64>::max();
    } else if (a >= decimalLimit || std::abs(scaled - std::floor(scaled) - 0.5) > 1e-6 + scaled * 1e-15) {
        // Clear of a half cent by more than the text's and the product's errors: rounds as the text would.
        cents = std::llround(scaled);
    } else {
        const QString t = QString::number(a, 'f', QLocale::FloatingPointShortest);
        const qsizetype dot = t.indexOf(QLatin1Char('.'));
        const QString frac = dot < 0 ? QString() : t.mid(dot + 1);
        cents = (dot < 0 ? t : t.left(dot)).toLongLong() * 100;
        if (!frac.isEmpty()) cents += frac.at(0).digitValue() * 10;
        if (frac.size() > 1) cents += frac.at(1).digitValue();
        if (frac.size() > 2 && frac.at(2).digitValue() >= 5) ++cents;
    }
    return fromCents(amount < 0 ? -cents : cents);
}

Money Money::fromValue(const QVariant& value) {
    return fromBound(value).value_or(Money());
}

std::optional<Money> Money::fromBound(const QVariant& value) {
    if (!value.isValid() || value.isNull()) return Money();
    if (value.typeId() == QMetaType::LongLong || value.typeId() == QMetaType::Int)
        return fromCents(value.toLongLong() * 100);
    bool ok = false;
    const double d = value.toDouble(&ok);
    if (!ok || !std::isfinite(d)) return std::nullopt;
    return fromAmount(d);
}

std::optional<Money> Money::fromCurrencyText(const QString& text) {
    if (text.trimmed().isEmpty()) return Money();
    if (!text.startsWith(u'\uFFE5')) return std::nullopt;
    const bool negative = text.mid(1).startsWith(QLatin1Char('-'));
    // Sixteen whole digits stay within 64-bit cents.
    const std::optional<qint64> cents = centsOfDigits(text.mid(negative ? 2 : 1), 16);
    if (!cents) return std::nullopt;
    return fromCents(negative ? -*cents : *cents);
}

QString Money::text() const {
    const quint64 whole = m_cents < 0 ? 0 - static_cast<quint64>(m_cents) : static_cast<quint64>(m_cents);
    return QStringLiteral("%1%2.%3")
        .arg(m_cents < 0 ? QStringLiteral("-") : QString())
        .arg(whole / 100)
        .arg(whole % 100, 2, 10, QLatin1Char('0'));
}

QString Money::currencyText() const {
    const bool negative = m_cents < 0;
    quint64 whole = negative ? 0 - static_cast<quint64>(m_cents) : static_cast<quint64>(m_cents);
    // Written backwards from the end: cents, point, grouped units, sign, currency sign.
    char16_t buf[40];
    char16_t* out = buf + sizeof buf / sizeof *buf;
    const auto put = [&out](char16_t c) { *--out = c; };
    put(char16_t(u'0' + whole % 10));
    put(char16_t(u'0' + whole / 10 % 10));
    put(u'.');
    whole /= 100;
    int digits = 0;
    do {
        if (digits > 0 && digits % 3 == 0) put(u',');
        put(char16_t(u'0' + whole % 10));
        whole /= 10;
        ++digits;
    } while (whole > 0);
    if (negative) put(u'-');
    put(u'\uFFE5');
    return QString(reinterpret_cast<const QChar*>(out), buf + sizeof buf / sizeof *buf - out);
}

std::optional<Money> readMoney(const QString& text, MoneySign sign) {
    QString s;
    s.reserve(text.size());
    for (const QChar c : text) s += QChar(narrow(c.unicode()));
    s = s.trimmed();
    if (s.isEmpty()) return Money();
    if (s.startsWith(u'\u00A5') || s.startsWith(u'\uFFE5')) s = s.mid(1).trimmed();
    if (s.endsWith(u'元')) s = s.chopped(1).trimmed();
    const bool negative = s.startsWith(QLatin1Char('-'));
    if (negative) {
        if (sign == MoneySign::NonNegative) return std::nullopt;
        s = s.mid(1);
    }

    // More than nine whole digits is out of bounds anyway.
    const std::optional<qint64> cents = centsOfDigits(s, 9);
    if (!cents) return std::nullopt;
    const Money amount = Money::fromCents(*cents);
    if (!amount.inBounds()) return std::nullopt;
    return negative ? Money() - amount : amount;
}

TypedMoney readMoneyField(const QString& field, const QString& text, MoneySign sign) {
    const std::optional<Money> m = readMoney(text, sign);
    return m ? TypedMoney{*m, QString()} : TypedMoney{Money(), moneyRefusal(field)};
}

QString moneyRefusal(const QString& field) {
    return field + QStringLiteral("应为0至999,999,999.99之间的金额！");
}

QString moneyBoundsError() {
    return QStringLiteral("amount outside 0 to 999,999,999.99");
}

}  // namespace lumetra
