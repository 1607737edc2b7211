#pragma once

#include <QString>
#include <QVariant>
#include <compare>
#include <optional>

namespace lumetra {

// An amount of money in whole cents (fen), 64 bits wide. The database keeps money as a real;
// every amount is read, shown, bound to a statement and summed through this type, so that sums
// are exact and every window, print and store shows and checks the same value.
class Money {
public:
    // The largest amount a money field holds: 999,999,999.99.
    static constexpr qint64 kMaxCents = 99'999'999'999;

    constexpr Money() = default;
    static constexpr Money fromCents(qint64 cents) {
        Money m;
        m.m_cents = cents;
        return m;
    }
    // A real amount (stored or computed) to the nearest cent, a half away from zero on the
    // real's shortest decimal text, so 1.005 gives 1.01 although the double lies just below it.
    // A real too large for 64-bit cents saturates; not a number gives 0.
    static Money fromAmount(double amount);
    // A value read from the database: a real, an integer or a number's text; NULL, empty or
    // not a number gives 0.
    static Money fromValue(const QVariant& value);
    // The amount of a value a store is given for a money column: a finite real, an integer or a
    // number's text (NULL is no amount, 0); nothing for anything else.
    static std::optional<Money> fromBound(const QVariant& value);
    // A text of currencyText()'s form back to its amount, exact to the cent at any size; blanks
    // read 0; nothing for any other text.
    static std::optional<Money> fromCurrencyText(const QString& text);

    constexpr qint64 cents() const { return m_cents; }
    // The real nearest the amount, as a statement binds money and a chart plots it.
    double amount() const { return double(m_cents) / 100.0; }
    QVariant bound() const { return QVariant(amount()); }

    // Two decimals, no separators: "17.10", "-0.50", "1500.00"; how windows, labels, legends,
    // grids and prints show money.
    QString text() const;
    // The grid's currency form: "￥1,234.50", "￥-12.00".
    QString currencyText() const;

    // Whether the amount lies in 0 to 999,999,999.99, what a money field holds.
    constexpr bool inBounds() const { return m_cents >= 0 && m_cents <= kMaxCents; }

    constexpr Money& operator+=(Money o) {
        m_cents += o.m_cents;
        return *this;
    }
    constexpr Money& operator-=(Money o) {
        m_cents -= o.m_cents;
        return *this;
    }
    friend constexpr Money operator+(Money a, Money b) { return a += b; }
    friend constexpr Money operator-(Money a, Money b) { return a -= b; }
    friend constexpr Money operator*(Money a, qint64 times) { return fromCents(a.m_cents * times); }
    friend constexpr auto operator<=>(Money, Money) = default;

private:
    qint64 m_cents = 0;
};

// Whether a typed amount may carry a sign: money fields take none unless their window asks for it.
enum class MoneySign { NonNegative, Signed };

// A typed amount. Blanks around it are ignored and an empty text reads 0; full-width digits,
// point, comma and minus read as their ASCII forms; a leading "¥" or "￥" and a trailing "元" are
// dropped; the whole part (none before a leading point) may group its digits by three with ",";
// decimals are rounded to the cent, a half upward (0.005 gives 0.01). Anything else gives
// nothing: letters, an exponent, a misplaced ",", a sign where none is taken, an amount that
// rounds beyond 999,999,999.99.
std::optional<Money> readMoney(const QString& text, MoneySign sign = MoneySign::NonNegative);

// The amount typed into a money field, or the refusal that names the field and its bounds.
struct TypedMoney {
    Money value;
    QString refusal;  // empty when the text was read
    bool ok() const { return refusal.isEmpty(); }
};
TypedMoney readMoneyField(const QString& field, const QString& text, MoneySign sign = MoneySign::NonNegative);

// The refusal of a money field's text: "<field>应为0至999,999,999.99之间的金额！"
QString moneyRefusal(const QString& field);

// The error of a store's write refused for an amount out of bounds.
QString moneyBoundsError();

}  // namespace lumetra
