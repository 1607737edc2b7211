#pragma once

#include <QString>
#include <optional>

namespace lumetra {

// The family's yearly income per person as the box shows it: the total, read as an amount of
// money, divided by the persons, with all the decimals of the quotient (a per-capita figure is no
// amount of money); empty unless the persons are a whole number above 0 and the total an amount.
QString ComputePerCapitaIncome(const QString& total, const QString& persons);

// The persons of a family as typed: a whole number from 0 (an empty box is 0), or none.
std::optional<qint64> ReadPersonCount(const QString& typed);

}  // namespace lumetra
