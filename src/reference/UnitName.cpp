#include "reference/UnitName.h"

namespace lumetra {

ExecResult WriteUnitName(Connection& connection, const QString& name) {
    ExecResult r;
    TransactionGuard transaction(connection);
    const QVariant rows = connection.scalar(QStringLiteral("SELECT COUNT(*) FROM \"使用单位\""));
    if (!transaction.active() || !rows.isValid()) {
        r.error = connection.lastError();
        return r;
    }
    if (rows.toInt() == 0) {
        r = connection.execute(QStringLiteral("INSERT INTO \"使用单位\" (\"使用单位\") VALUES (?)"), {name});
    } else {
        // The server moves an updated row to the end of the table; rewriting every row in one
        // statement keeps the first row first.
        const QString rid = connection.dialect().rowIdentity();
        r = connection.execute(
            QStringLiteral(
                "UPDATE \"使用单位\" SET \"使用单位\" = CASE WHEN %1 = (SELECT %1 FROM \"使用单位\" ORDER BY %1 "
                "LIMIT 1) THEN ? ELSE \"使用单位\" END")
                .arg(rid),
            {name});
    }
    if (r.ok && r.rowsAffected < 1) {
        r.ok = false;
        r.error = QStringLiteral("no row written");
    }
    if (r.ok && !transaction.commit()) {
        r.ok = false;
        r.error = connection.lastError();
    }
    return r;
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
