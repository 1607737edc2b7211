#pragma once

#include <QString>

#include "platform/Connection.h"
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

    // False when the query fails or finds no such member; empty columns read as 0 and "".
    bool load(const QString& member, FamilyStatus& status) const;
    // Writes the six columns of the member's row: exactly one row.
    ExecResult save(const QString& member, const FamilyStatus& status) const;

private:
    Connection& m_connection;
};

}  // namespace lumetra
