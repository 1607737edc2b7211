#include "records/PerCapitaIncome.h"

#include "platform/NumberText.h"
#include "services/TextFormat.h"

namespace lumetra {

QString ComputePerCapitaIncome(const QString& total, const QString& persons) {
    bool whole = false;
    const int count = persons.trimmed().toInt(&whole);
    if (!whole || count <= 0) return {};
    return NumberText(PlainNumber(total.trimmed()) / count);
}

}  // namespace lumetra
