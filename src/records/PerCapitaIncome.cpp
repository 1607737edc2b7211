/*
 * Calculates the per-capita income shown in the family window and reads the typed number of
 * persons.
 */
#include "records/PerCapitaIncome.h"

#include "platform/Money.h"
#include "platform/NumberText.h"

namespace lumetra {

QString ComputePerCapitaIncome(const QString& total, const QString& persons) {
    bool whole = false;
    const int count = persons.trimmed().toInt(&whole);
    const std::optional<Money> income = readMoney(total);
    // Zero persons is refused here to avoid dividing by it, although ReadPersonCount accepts 0 for
    // storing.
    if (!whole || count <= 0 || !income) return {};
    // A per-capita figure keeps every decimal of the quotient.
    return NumberText(income->amount() / count);
}

std::optional<qint64> ReadPersonCount(const QString& typed) {
    const QString text = typed.trimmed();
    if (text.isEmpty()) return 0;
    bool whole = false;
    const qint64 count = text.toLongLong(&whole);
    // toLongLong would accept a leading plus, so +3 is refused explicitly, as are -1 and 2.5.
    if (!whole || count < 0 || text.startsWith(QLatin1Char('+'))) return std::nullopt;
    return count;
}

}  // namespace lumetra
