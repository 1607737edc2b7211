#include "services/TextFormat.h"

#include <QLocale>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>

#include "platform/DateText.h"

namespace lumetra {

QString EscapeLikeKeyword(const QString& keyword) {
    QString out;
    out.reserve(keyword.size() + 4);
    for (const QChar c : keyword) {
        if (c.isNull()) continue;  // a NUL would cut the pattern short on one engine and fail on the other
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
    return plainDateTimeText(value, dateOnly);
}

double PlainNumber(const QString& text) {
    // The candidate characters, blanks dropped, up to the first that no number holds; short
    // amounts stay in the string's own buffer.
    std::string s;
    for (const QChar qc : text) {
        const char16_t c = qc.unicode();
        if (c == u' ' || c == u'\t' || c == u'\n' || c == u'\r') continue;
        const bool numeric = (c >= u'0' && c <= u'9') || c == u'+' || c == u'-' || c == u'.' || c == u'e' || c == u'E';
        if (!numeric) break;
        s += char(c);
    }
    const int len = int(s.size());
    const auto isDigit = [&](int i) { return i < len && s[i] >= '0' && s[i] <= '9'; };
    int i = 0;
    if (i < len && (s[i] == '+' || s[i] == '-')) ++i;
    int digits = 0;
    while (isDigit(i)) ++i, ++digits;
    if (i < len && s[i] == '.') {
        ++i;
        while (isDigit(i)) ++i, ++digits;
    }
    if (digits == 0) return 0;
    int end = i;
    if (i < len && (s[i] == 'e' || s[i] == 'E')) {
        int j = i + 1;
        if (j < len && (s[j] == '+' || s[j] == '-')) ++j;
        if (isDigit(j)) {
            while (isDigit(j)) ++j;
            end = j;
        }
    }
    const int from = s[0] == '+' ? 1 : 0;  // from_chars takes "-" but not "+"
    double v = 0;
    const auto r = std::from_chars(s.data() + from, s.data() + end, v);
    return r.ec == std::errc() ? v : 0;
}

namespace {

constexpr char16_t kCapitalDigits[] = u"零壹贰叁肆伍陆柒捌玖";

// A number below 10000: every digit with its unit, a run of inner zeros as one "零", trailing
// zeros dropped.
QString capitalSection(qint64 n) {
    static constexpr char16_t units[] = u"\0拾佰仟";
    QString out;
    bool zeroPending = false;
    for (int pos = 3; pos >= 0; --pos) {
        qint64 scale = 1;
        for (int i = 0; i < pos; ++i) scale *= 10;
        const int d = int(n / scale % 10);
        if (d == 0) {
            zeroPending = !out.isEmpty();
            continue;
        }
        if (zeroPending) out += QChar(kCapitalDigits[0]);
        zeroPending = false;
        out += QChar(kCapitalDigits[d]);
        if (pos > 0) out += QChar(units[pos]);
    }
    return out;
}

// A positive whole number: sections of 亿 and 万, a "零" where a lower part starts below its
// highest digit.
QString capitalInteger(qint64 n) {
    constexpr qint64 yi = 100000000;
    if (n >= yi) {
        const qint64 low = n % yi;
        QString out = capitalInteger(n / yi) + QChar(u'亿');
        if (low == 0) return out;
        if (low < yi / 10) out += QChar(kCapitalDigits[0]);
        return out + capitalInteger(low);
    }
    const qint64 high = n / 10000, low = n % 10000;
    QString out;
    if (high > 0) out = capitalSection(high) + QChar(u'万');
    if (low == 0) return out;
    if (high > 0 && low < 1000) out += QChar(kCapitalDigits[0]);
    return out + capitalSection(low);
}

}  // namespace

QString CapitalMoneyText(Money amount) {
    const qint64 cents = amount.cents();
    if (cents == 0) return QStringLiteral("零元整");
    QString out;
    // The magnitude as unsigned, so the most negative amount has one too.
    const quint64 magnitude = cents < 0 ? 0 - quint64(cents) : quint64(cents);
    if (cents < 0) out += QChar(u'负');
    const qint64 yuan = qint64(magnitude / 100);
    const int jiao = int(magnitude / 10 % 10), fen = int(magnitude % 10);
    if (yuan > 0) out += capitalInteger(yuan) + QChar(u'元');
    if (jiao == 0 && fen == 0) return out + QChar(u'整');
    const auto digitWithUnit = [&out](int d, char16_t unit) {
        out += QChar(kCapitalDigits[d]);
        out += QChar(unit);
    };
    if (jiao > 0)
        digitWithUnit(jiao, u'角');
    else if (yuan > 0)
        out += QChar(kCapitalDigits[0]);
    if (fen > 0) digitWithUnit(fen, u'分');
    return out;
}

}  // namespace lumetra
