#include "reference/UnitName.h"

#include "core/WriteUnit.h"

namespace lumetra {

ExecResult WriteUnitName(Connection& connection, const QString& name) {
    // The table's lock keeps the count and the insert together.
    return WriteUnit(connection).tables({QStringLiteral("使用单位")}).run([&](const WriteUnit::Held&) -> WriteResult {
        const QVariant rows = connection.scalar(QStringLiteral("SELECT COUNT(*) FROM \"使用单位\""));
        if (!rows.isValid()) return ExecResult{false, 0, connection.lastError()};
        if (rows.toInt() == 0)
            return requireRows(
                connection.execute(QStringLiteral("INSERT INTO \"使用单位\" (\"使用单位\") VALUES (?)"), {name}));
        // The server moves an updated row to the end of the table; rewriting every row in one
        // statement keeps the first row first.
        const QString rid = connection.dialect().rowIdentity();
        return requireRows(connection.execute(QStringLiteral("UPDATE \"使用单位\" SET \"使用单位\" = CASE WHEN %1 "
                                                             "= (SELECT %1 FROM \"使用单位\" ORDER BY %1 "
                                                             "LIMIT 1) THEN ? ELSE \"使用单位\" END")
                                                  .arg(rid),
                                              {name}),
                           RowsChanged::AtLeastOne);
    });
}

QString ReadUnitName(Connection& connection) {
    Recordset rs;
    if (!connection.query(rs,
                          QStringLiteral("SELECT \"使用单位\" FROM \"使用单位\" ORDER BY %1 LIMIT 1")
                              .arg(connection.dialect().rowIdentity()),
                          {}, QStringLiteral("使用单位")) ||
        rs.eof())
        return {};
    return rs.text(QStringLiteral("使用单位"));
}

}  // namespace lumetra
