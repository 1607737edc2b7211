/*
 * Writes a number as a sheet would show it, or returns nothing when the format is not one it fully
 * understands. readPattern splits the format into prefix, digit pattern and suffix. The value then
 * becomes 15 decimal digits in text, and generalText or scaledDigits rounds and places them, so no
 * binary fraction takes part in the rounding. shownNumberText finally adds padding, commas, sign
 * and literals.
 */
#include "platform/xlsx/ShownNumber.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/xlsx/WorkbookReader.h"

namespace lumetra {

namespace {

// A format this routine writes: literal text around General or a run of digit placeholders.
struct Pattern {
    bool general = false;  // General or @
    int integerZeros = 0;  // digits shown before the point at least
    int decimals = 0;
    bool grouping = false;  // thousands separated by commas
    QString prefix;
    QString suffix;
};

// A run such as "0000", "#,##0.00": '#' placeholders (only before the first '0'), commas between
// placeholders and one point followed by zeros. A comma at the end (which divides by a thousand)
// or a '#' after the point are not read.
bool readDigits(QStringView run, Pattern& p) {
    // "#,##0.00" gives one integer zero, two decimals and grouping.
    const qsizetype point = run.indexOf(QLatin1Char('.'));
    const QStringView integer = point < 0 ? run : run.left(point);
    if (point >= 0) {
        const QStringView decimals = run.mid(point + 1);
        if (decimals.isEmpty() || decimals.size() > 30) return false;
        for (const QChar c : decimals)
            if (c != QLatin1Char('0')) return false;
        p.decimals = int(decimals.size());
    }
    // The last integer placeholder must be '0'. This refuses "#", ".00" and a trailing comma, and
    // ensures integerZeros is at least 1, so a zero still shows a digit.
    if (integer.isEmpty() || integer.back() != QLatin1Char('0')) return false;
    QChar before;
    for (const QChar c : integer) {
        if (c == QLatin1Char('#') && p.integerZeros > 0) return false;
        if (c == QLatin1Char(',')) {
            // A comma needs a placeholder before it; a leading or doubled one is refused.
            if (before.isNull() || before == QLatin1Char(',')) return false;
            p.grouping = true;
        }
        if (c == QLatin1Char('0')) ++p.integerZeros;
        before = c;
    }
    return p.integerZeros <= 30;
}

// Literals collect in the prefix until the digits or General are met, then in the suffix:
// "\"HY\"00000" gives the prefix HY and five zeros.
std::optional<Pattern> readPattern(const QString& f) {
    Pattern p;
    bool body = false;
    QString* literal = &p.prefix;
    const QLatin1StringView general("General");
    for (qsizetype i = 0; i < f.size();) {
        const QChar c = f[i];
        if (c == QLatin1Char('"')) {
            const qsizetype end = f.indexOf(QLatin1Char('"'), i + 1);
            if (end < 0) return std::nullopt;
            *literal += QStringView(f).mid(i + 1, end - i - 1);
            i = end + 1;
        } else if (c == QLatin1Char('\\')) {
            if (i + 1 >= f.size()) return std::nullopt;
            // A character outside the basic plane takes two UTF-16 units, and both must be copied
            // together.
            const qsizetype n = f[i + 1].isHighSurrogate() && i + 2 < f.size() ? 2 : 1;
            *literal += QStringView(f).mid(i + 1, n);
            i += 1 + n;
        } else if (c == QLatin1Char('@') ||
                   QStringView(f).mid(i, general.size()).compare(general, Qt::CaseInsensitive) == 0) {
            if (body) return std::nullopt;
            body = true;
            p.general = true;
            literal = &p.suffix;
            i += c == QLatin1Char('@') ? 1 : general.size();
        } else if (c == QLatin1Char('0') || c == QLatin1Char('#')) {
            // Only one number body is allowed; a second run of placeholders would leave its digits
            // undefined.
            if (body) return std::nullopt;
            body = true;
            literal = &p.suffix;
            qsizetype end = i;
            while (end < f.size() && QStringView(u"0#,.").contains(f[end])) ++end;
            if (!readDigits(QStringView(f).mid(i, end - i), p)) return std::nullopt;
            i = end;
        } else {
            // Any other character outside quotes, such as '%', ';' or '[', may change the meaning
            // of the whole format, so the format is refused.
            return std::nullopt;
        }
    }
    // Literal text alone, or an empty format, has no place for the number.
    if (!body) return std::nullopt;
    return p;
}

// |value| to 15 significant digits, as spreadsheets hold it: value = 0.digits × 10^point.
struct Decimal {
    QByteArray digits;  // 15 digits, the first not 0 (unless the value is 0)
    // For 1234.5 the digits are 123450000000000 and point is 4.
    int point = 0;
};
Decimal decimalOf(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.14e", std::fabs(value));
    // "d.dddddddddddddde+XX"
    Decimal d;
    // The mantissa without its point: one digit, then the 14 after it. The exponent starts at
    // index 17, and one is added because the digits are read as 0.digits.
    d.digits = QByteArray(text, 1) + QByteArray(text + 2, 14);
    d.point = std::atoi(text + 17) + 1;
    return d;
}

// The decimal digits of |value| × 10^decimals rounded half away from zero; empty for zero.
QByteArray scaledDigits(const Decimal& d, int decimals) {
    // 1.005 with two decimals keeps 3 digits, "100"; the next one is 5, so the result is "101",
    // shown as 1.01. The binary value lies just below 1.005 and would round down.
    const int keep = d.point + decimals;  // digits before the cut
    const int stored = int(d.digits.size());
    QByteArray out;
    if (keep >= stored) {
        out = d.digits + QByteArray(keep - stored, '0');
    } else if (keep >= 0) {
        out = d.digits.left(keep);
        if (d.digits[keep] >= '5') {
            // The carry runs left over nines: 9.995 keeps "999", which turns to "000" and gets a 1
            // in front, giving "1000" for 10.00. With no digit kept, 0.5 without decimals becomes
            // "1" the same way.
            int i = keep - 1;
            while (i >= 0 && out[i] == '9') out[i--] = '0';
            if (i < 0)
                out.prepend('1');
            else
                ++out[i];
        }
    }
    qsizetype zeros = 0;
    while (zeros < out.size() && out[zeros] == '0') ++zeros;
    return out.mid(zeros);
}

QString grouped(const QByteArray& integer) {
    QString out;
    for (qsizetype i = 0; i < integer.size(); ++i) {
        // A comma goes where the digits still to come are a multiple of three: 1234567 gives
        // 1,234,567.
        if (i > 0 && (integer.size() - i) % 3 == 0) out += QLatin1Char(',');
        out += QLatin1Char(integer[i]);
    }
    return out;
}

// General, of |value|: up to 15 significant digits, without trailing zeros; nothing where the
// sheet uses an exponent.
std::optional<QString> generalText(double value) {
    if (value == 0) return QStringLiteral("0");
    const double a = std::fabs(value);
    if (a >= 1e15 || a < 1e-4) return std::nullopt;
    Decimal d = decimalOf(value);
    while (d.digits.endsWith('0')) d.digits.chop(1);
    QByteArray text;
    // For 0.00012 point is -3, so three zeros go between "0." and "12".
    if (d.point <= 0)
        text = "0." + QByteArray(-d.point, '0') + d.digits;
    else if (d.point >= d.digits.size())
        text = d.digits + QByteArray(d.point - d.digits.size(), '0');
    else
        text = d.digits.left(d.point) + '.' + d.digits.mid(d.point);
    return QString::fromLatin1(text);
}

}  // namespace

std::optional<QString> shownNumberText(double value, const QString& format) {
    if (!std::isfinite(value)) return std::nullopt;
    const std::optional<Pattern> p = readPattern(format);
    if (!p) return std::nullopt;
    QString number;
    bool negative = value < 0;
    if (p->general) {
        const std::optional<QString> g = generalText(value);
        if (!g) return std::nullopt;
        number = *g;
    } else {
        const QByteArray digits = scaledDigits(decimalOf(value), p->decimals);
        // -0.004 under "0.00" rounds to no digits at all and is shown as 0.00 without a minus.
        negative = negative && !digits.isEmpty();
        // 0.05 under "0.00" has the single digit "5": the integer part is empty and padded to "0",
        // the fraction is padded to "05".
        const qsizetype integerDigits = qMax<qsizetype>(digits.size() - p->decimals, 0);
        QByteArray integer = digits.left(integerDigits);
        if (integer.size() < p->integerZeros) integer.prepend(QByteArray(p->integerZeros - integer.size(), '0'));
        // Padding comes before grouping, so commas also run through the added zeros: 12 under
        // "0,000" shows 0,012.
        number = p->grouping ? grouped(integer) : QString::fromLatin1(integer);
        if (p->decimals > 0) {
            QByteArray fraction = digits.mid(integerDigits);
            fraction.prepend(QByteArray(p->decimals - fraction.size(), '0'));
            number += QLatin1Char('.') + QString::fromLatin1(fraction);
        }
    }
    // -5 under "\"HY\"00000" gives -HY00005.
    return (negative ? QStringLiteral("-") : QString()) + p->prefix + number + p->suffix;
}

QString numberFormatRefusedText(const QString& sheet, int row, int column, const QString& format) {
    return WorkbookReader::cellName(sheet, row, column) +
           QStringLiteral(
               "是数字格式为“%1”的数字，无法确定它在工作表中显示的文字，无法导入。"
               "请先在电子表格程序中把该单元格设为常规、数值或文本格式，再重新导入。")
               .arg(format);
}

}  // namespace lumetra
