#pragma once

#include <QString>

namespace lumetra {

// The family's yearly income per person as the box shows it: the total's number divided by the
// persons, with all the decimals of the quotient; empty unless the persons are a whole number
// above 0. A total that is no number counts as 0.
QString ComputePerCapitaIncome(const QString& total, const QString& persons);

}  // namespace lumetra
