#include "records/PerCapitaIncome.h"

#include "platform/Money.h"
#include "platform/NumberText.h"

namespace lumetra {

QString ComputePerCapitaIncome(const QString& total, const QString& persons) {
    bool whole = false;
    const int count = persons.trimmed().toInt(&whole);
    const std::optional<Money> income = readMoney(total);
    if (!whole || count <= 0 || !income) return {};
    // A per-capita figure keeps every decimal of the quotient.
    return NumberText(income->amount() / count);
}

}  // namespace lumetra
