/*
 * Registers an opener that builds a new ledger window on each call and has Qt delete it on
 * closing.
 */
#include "finance/FinanceEntries.h"

#include "finance/FinanceLedgerWindow.h"

namespace lumetra {

void registerFinanceEntries(EntryTable& entries) {
    entries.set(QStringLiteral("图形按钮3"), [](QWidget* parent) -> QWidget* {
        auto* ledger = new FinanceLedgerWindow(parent);
        ledger->setAttribute(Qt::WA_DeleteOnClose);
        return ledger;
    });
}

}  // namespace lumetra
