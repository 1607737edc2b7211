#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

#include "platform/Connection.h"
#include "platform/LoadedRow.h"
#include "platform/Money.h"
#include "reference/NumberSequence.h"

namespace lumetra {

// One ledger entry as the editor holds it; the amount goes to 收入 when the kind is
// "收入" and to 支出 otherwise.
struct FinanceEntry {
    QString number;
    QDate date;
    QString kind;  // 收支类别
    QString fundCategory;
    QString summary;
    QString handler;
    Money amount;
};

// Reads and writes of ledger entries on the finance connection.
class FinanceEntryStore {
public:
    explicit FinanceEntryStore(Connection& connection) : m_c(connection) {}

    // "CW" + the year + one more than the numeric maximum of that year's sequences, at least four
    // digits: CW20160042 follows CW20160041, CW201610000 follows CW20169999. Empty when the read
    // fails.
    QString NextFinanceNumber(int year) const;
    // The entry of that number; false when the read fails or finds no row.
    bool load(const QString& number, FinanceEntry& entry) const;
    // A success wrote exactly one row. The insert takes the entry's number under the table's
    // lock: the number shown, or the next free one when another instance stored that meanwhile;
    // `entry.number` is then the number stored.
    // With `loaded` (a loadedRow()), the update writes only while the stored entry is still the
    // one loaded there (rowChange tells otherwise), and both leave there the entry as stored.
    ExecResult insert(FinanceEntry& entry, LoadedRow* loaded = nullptr) const;
    ExecResult update(const FinanceEntry& entry, LoadedRow* loaded = nullptr) const;
    // An entry as the editor loads it (by 财务编号).
    static LoadedRow loadedRow();
    // The fund category names in ascending order.
    QStringList fundCategories() const;
    // The distinct values of 收支摘要 or 经手人 of the ledger.
    QStringList columnValues(const QString& column) const;

private:
    NumberSequence numbers(int year) const;
    Connection& m_c;
};

}  // namespace lumetra
