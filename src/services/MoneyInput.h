#pragma once

#include <QString>
#include <optional>

namespace lumetra {

// The largest amount a money field holds, in cents: 999,999,999.99.
inline constexpr qint64 kMoneyMaxCents = 99'999'999'999;

// Whether an amount in whole cents, or a real amount, lies in 0 to 999,999,999.99: the check the
// stores make before they write one.
bool moneyCentsInBounds(qint64 cents);
bool moneyAmountInBounds(double amount);

// Where an amount's text comes from: a money box, or a workbook cell, which may also carry a
// leading ¥ (or full-width ￥) and a trailing 元, as a spreadsheet shows amounts.
enum class MoneySource { Typed, Workbook };

// A typed amount in whole cents. Blanks around it are ignored and an empty text reads 0;
// full-width digits, point and comma read as their ASCII forms; the whole part (none before a
// leading point) may group its digits by three with ","; decimals are rounded to the cent, a
// half upward (0.005 gives 1). Anything else gives nothing: a sign, letters, an exponent, a
// misplaced ",", an amount that rounds above 999,999,999.99.
std::optional<qint64> ReadMoneyCents(const QString& text, MoneySource from = MoneySource::Typed);

// The error of a store's write refused for an amount out of bounds.
QString moneyBoundsError();

// The refusal of a money field's text: "<field>应为0至999,999,999.99之间的金额！"
QString moneyRefusal(const QString& field);

}  // namespace lumetra
