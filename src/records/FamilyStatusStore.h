#pragma once

#include <QString>

#include "core/WriteUnit.h"
#include "platform/Connection.h"
#include "platform/LoadedRow.h"
#include "platform/Money.h"

namespace lumetra {

// The family income and hardship columns of a member's row of 会员信息表, with the header's
// name and identity.
struct FamilyStatus {
    QString name;
    QString identity;
    QString condition;  // 经济状况
    Money totalIncome;
    qint64 persons = 0;
    double perCapitaIncome = 0;  // a per-capita figure, not money: kept at its precision
    QString cause;               // 致困原因
    QString description;         // 家庭状况说明
};

class FamilyStatusStore {
public:
    explicit FamilyStatusStore(Connection& connection) : m_connection(connection) {}
    Connection& connection() const { return m_connection; }

    // The member's row as a window loads it, for a save over it to compare.
    static LoadedRow loadedRow();

    // False when a read fails (`readFailed`) or finds no such member; empty columns read as 0
    // and "". `loaded` (may be null) gets the member's whole row first, so that a change between
    // the two reads makes the save refuse.
    bool load(const QString& member, FamilyStatus& status, LoadedRow* loaded = nullptr,
              bool* readFailed = nullptr) const;
    // Writes the six columns of the member's row, held, while it is still stored as `loaded`
    // (the result's rowChange tells otherwise; a member gone counts as removed); `loaded` then
    // holds the row as written.
    WriteResult save(const QString& member, const FamilyStatus& status, LoadedRow& loaded) const;

private:
    Connection& m_connection;
};

}  // namespace lumetra
