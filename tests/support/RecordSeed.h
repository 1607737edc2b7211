#pragma once

#include <QDateTime>
#include <QString>
#include <QVariantMap>

#include "platform/Connection.h"

namespace lumetra::test {

// Seed rows for record tests; each returns the write's result.
struct SeedMemberRow {
    QString number;
    QString name;
    QString identity = QStringLiteral("S01");  // 当前身份 code
    QString state = QStringLiteral("在册");
    QDateTime birth;  // invalid: the empty date
    QString sex = QStringLiteral("男");
};
ExecResult seedMember(Connection& c, const SeedMemberRow& m);
// A row of a record table: 记录编号, 会员编号 and further columns (dates as QDateTime).
ExecResult seedRecord(Connection& c, const QString& table, const QString& number, const QString& member,
                      const QVariantMap& columns = {});
// Empties the tables.
void emptyTables(Connection& c, const QStringList& tables);

}  // namespace lumetra::test
