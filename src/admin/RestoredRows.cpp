#include "admin/RestoredRows.h"

#include <QFile>
#include <QList>
#include <limits>
#include <utility>

#include "admin/BackupInspection.h"
#include "core/MemberScope.h"
#include "platform/ColumnCatalogue.h"
#include "platform/EngineRefusal.h"
#include "platform/PrivateFile.h"

namespace lumetra::maintenance {

namespace {
// The keys a step adds that older rows may break (see SchemaVersion::addedKeys), on a database
// just filled from a backup of `version`, inside the caller's transaction: each is added when no
// row breaks it; one broken by rows of a version before its step stays pending, as an upgrade
// leaves it; one broken in a backup that already had the rule is no backup this program wrote.
MaintenanceResult restoreKeys(Connection& c, int version) {
    for (const SchemaVersion::AddedKey& key : SchemaVersion::addedKeys()) {
        QList<QStringList> groups;
        if (!SchemaVersion::duplicatesOf(c, key, groups)) return failed(c.lastError());
        if (!groups.isEmpty() && version < key.version) continue;
        if (!groups.isEmpty()) {
            QStringList columns;
            for (const QString& column : key.columns) columns << QStringLiteral("“%1”").arg(column);
            return failed(QStringLiteral("%1 broken").arg(key.index),
                          QStringLiteral("备份文件中数据表“%1”有多行的列%2同为“%3”，违反本系统的规则，不能恢复该备份。")
                              .arg(key.table, columns.join(QString()), groups.first().join(QStringLiteral("”“"))));
        }
        const ExecResult added = SchemaVersion::addKey(c, key);
        if (!added) return failed(added.error);
    }
    return {true, {}, {}};
}

// The column that names a row of `table` to the operator: its first, or the one after an
// identity column.
QString rowKeyColumn(const CatalogueTable& table) {
    const CatalogueColumn& first = table.columns[0];
    const bool identity =
        first.kind == FieldKind::Integer && QString::fromUtf8(first.name).endsWith(u"ID") && table.columnCount > 1;
    return QString::fromUtf8(table.columns[identity ? 1 : 0].name);
}

// The largest identity value a restore takes: the engine's integer maximum less 1,000,000.
constexpr qint64 kEmbeddedIdentityLimit = std::numeric_limits<qint64>::max() - 1000000;
constexpr qint64 kServerIdentityLimit = std::numeric_limits<qint32>::max() - 1000000;

// A value as the operator is shown it: control characters as "?".
QString shown(const QVariant& value) {
    QString text = value.toString();
    for (QChar& ch : text)
        if (ch.category() == QChar::Other_Control) ch = QLatin1Char('?');
    return text;
}

// Every value of the restored rows is one a save could write: money within its bounds, finite
// numbers, and on the embedded file (which stores any value in any column) values of the
// column's kind and dates in the stored form. The first that is not refuses the restore, named.
MaintenanceResult checkValues(Connection& c, const RowsChecked& of) {
    const bool embedded = c.engine() == Engine::Embedded;
    for (const CatalogueTable& table : ColumnCatalogue::mainTables()) {
        const QString name = QString::fromUtf8(table.name);
        const QString key = rowKeyColumn(table);
        for (int i = 0; i < table.columnCount; ++i) {
            const QString column = QString::fromUtf8(table.columns[i].name);
            const QString q = SqlDialect::quote(column);
            QList<std::pair<QString, QString>> rules;  // condition a wrong value meets, what it is not
            const FieldKind kind = table.columns[i].kind;
            // On the embedded file a value of another kind first: a word in a money column is no
            // number, whatever it compares as.
            if (embedded) {
                QString types = QStringLiteral("'text'");
                QString what = QStringLiteral("不是文字");
                if (kind == FieldKind::Integer) {
                    types = QStringLiteral("'integer'");
                    what = QStringLiteral("不是整数");
                } else if (kind == FieldKind::Real || kind == FieldKind::Currency) {
                    types = QStringLiteral("'real', 'integer'");
                    what = QStringLiteral("不是数");
                } else if (kind == FieldKind::Bytes) {
                    types = QStringLiteral("'blob'");
                    what = QStringLiteral("不是图片或文件的数据");
                }
                rules.append({QStringLiteral("typeof(%1) NOT IN (%2, 'null')").arg(q, types), what});
            }
            // Identity values leave room below the engine's integer maximum, as every save does.
            if (i == 0 && rowKeyColumn(table) != column)
                rules.append(
                    {QStringLiteral("%1 > %2").arg(q).arg(embedded ? kEmbeddedIdentityLimit : kServerIdentityLimit),
                     QStringLiteral("超过本系统编号的上限（数据库整数上限减 1,000,000）")});
            // Dates every window and the import accept: 1900-01-01 to 9999-12-31, or the empty date.
            if (kind == FieldKind::DateTime)
                rules.append(
                    {(embedded ? QStringLiteral("%1 IS NOT NULL AND substr(%1, 1, 10) <> '1899-12-30'")
                               : QStringLiteral("%1 IS NOT NULL AND %1::date <> '1899-12-30'"))
                             .arg(q) +
                         QStringLiteral(" AND (%1 < '1900-01-01 00:00:00' OR %1 > '9999-12-31 23:59:59')").arg(q),
                     QStringLiteral("不在 1900年1月1日 至 9999年12月31日 之间")});
            // Numbers that key a row or name a member: never empty, no control characters.
            const bool keyText = kind == FieldKind::Text &&
                                 (column == QLatin1String("会员编号") || (column == key && column.endsWith(u"编号")));
            if (keyText && column == key)
                rules.append({QStringLiteral("coalesce(%1, '') = ''").arg(q), QStringLiteral("是空的")});
            if (keyText)
                rules.append({embedded ? QStringLiteral("instr(CAST(%1 AS BLOB), x'00') > 0 OR %1 GLOB '*[' || "
                                                        "char(1) || '-' || char(31) || char(127) || ']*'")
                                             .arg(q)
                                       : QStringLiteral("%1 ~ '[[:cntrl:]]'").arg(q),
                              QStringLiteral("含有控制字符")});
            if (ColumnCatalogue::isMoneyColumn(name, column))
                rules.append({QStringLiteral("%1 IS NOT NULL AND NOT (%1 >= 0 AND %1 <= 999999999.99)").arg(q),
                              QStringLiteral("超出金额 0 至 999,999,999.99 的范围")});
            if (kind == FieldKind::Real || kind == FieldKind::Currency)
                rules.append(
                    {embedded ? QStringLiteral("%1 IN (9e999, -9e999)").arg(q)
                              : QStringLiteral("%1 IN ('NaN'::float8, 'Infinity'::float8, '-Infinity'::float8)").arg(q),
                     QStringLiteral("不是有限的数")});
            if (embedded && kind == FieldKind::DateTime)
                rules.append({QStringLiteral("%1 IS NOT NULL AND datetime(%1) IS NOT %1").arg(q),
                              QStringLiteral("不是可读的日期")});
            for (const auto& [condition, what] : rules) {
                Recordset rs;
                if (!c.query(rs, QStringLiteral("SELECT %1, %2 FROM %3 WHERE %4 LIMIT 1")
                                     .arg(SqlDialect::quote(key), q, SqlDialect::quote(name), condition)))
                    return failed(c.lastError());
                rs.moveFirst();
                if (rs.eof()) continue;
                return failed(
                    QStringLiteral("%1.%2: %3").arg(name, column, rs.value(1).toString()),
                    QStringLiteral("%1数据表“%2”里%3为“%4”的一行，列“%5”的值“%6”%7，这是任何保存都不会写入的值，%8")
                        .arg(of.where, name, key, shown(rs.value(0)), column, shown(rs.value(1)), what, of.outcome));
            }
        }
    }
    return {true, {}, {}};
}

// No two nodes of the restored tree share a path, as no save of the tree lets them (nodes that
// share their number, which an older database may hold, are left to the pending key).
MaintenanceResult checkPaths(Connection& c, const RowsChecked& of) {
    Recordset rs;
    if (!c.query(rs, QStringLiteral("SELECT \"本ID\", \"父ID\", \"机构名称\" FROM \"组织机构信息表\" ORDER BY \"ID\"")))
        return failed(c.lastError());
    QList<OrganisationNode> nodes;
    for (rs.moveFirst(); !rs.eof(); rs.moveNext())
        nodes << OrganisationNode{rs.value(0).toInt(), rs.value(1).toInt(), rs.value(2).toString()};
    const QStringList paths = organisationPaths(nodes);
    QHash<QString, int> idOfPath;
    for (qsizetype i = 0; i < nodes.size(); ++i) {
        const auto it = idOfPath.constFind(paths[i]);
        if (it == idOfPath.constEnd()) {
            idOfPath.insert(paths[i], nodes[i].id);
        } else if (*it != nodes[i].id) {
            return failed(QStringLiteral("two nodes on the path %1").arg(paths[i]),
                          QStringLiteral("%1组织机构“%2”与另一机构的路径同为“%3”，%4")
                              .arg(of.where, nodes[i].name, paths[i], of.outcome));
        }
    }
    return {true, {}, {}};
}

// Identity counters go on after the rows restored, whatever counter the backup held.
MaintenanceResult resetCounters(Connection& c) {
    if (c.engine() == Engine::Embedded) {
        // Without its row a table's next identity follows its highest.
        const ExecResult r = c.execute(QStringLiteral("DELETE FROM sqlite_sequence"));
        return r ? MaintenanceResult{true, {}, {}} : failed(r.error);
    }
    for (const CatalogueTable& table : ColumnCatalogue::mainTables()) {
        const QString name = QString::fromUtf8(table.name);
        for (int i = 0; i < table.columnCount; ++i) {
            const QString column = QString::fromUtf8(table.columns[i].name);
            if (c.scalar(QStringLiteral("SELECT pg_get_serial_sequence(?, ?)"), {SqlDialect::quote(name), column})
                    .isNull())
                continue;
            if (!c.scalar(QStringLiteral("SELECT setval(pg_get_serial_sequence(?, ?), coalesce(max(%1), 0) + 1, false) "
                                         "FROM %2")
                              .arg(SqlDialect::quote(column), SqlDialect::quote(name)),
                          {SqlDialect::quote(name), column})
                     .isValid())
                return failed(c.lastError());
        }
    }
    return {true, {}, {}};
}
}  // namespace

MaintenanceResult privateCopy(const QString& from, const QString& to) {
    if (!CreateOwnerOnlyFile(to)) return failed(QStringLiteral("cannot create ") + to);
    QFile::remove(to);
    if (!QFile::copy(from, to)) return failed(QStringLiteral("cannot copy ") + from);
    if (!QFile::setPermissions(to, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return failed(QStringLiteral("cannot restrict ") + to);
    return {true, {}, {}};
}

MaintenanceResult requireWhole(const BackupRows& backup, const QList<SchemaVersion::Step>& steps) {
    const QStringList later = SchemaVersion::tablesMadeAfter(steps, backup.version);
    const QStringList added = SchemaVersion::columnsAddedAfter(steps, backup.version);
    for (const CatalogueTable& table : ColumnCatalogue::mainTables()) {
        const QString name = QString::fromUtf8(table.name);
        if (name == SchemaVersion::table() || later.contains(name)) continue;
        for (int i = 0; i < table.columnCount; ++i) {
            const QString column = QString::fromUtf8(table.columns[i].name);
            if (!backup.columns.value(name).contains(column) && !added.contains(name + QLatin1Char('.') + column))
                return failed(QStringLiteral("backup lacks %1.%2").arg(name, column), NotABackupReason());
        }
    }
    return {true, {}, {}};
}

MaintenanceResult fillRestored(Connection& c, const BackupRows& backup, const RowLoader& load) {
    for (const SchemaVersion::AddedKey& key : SchemaVersion::addedKeys()) {
        const ExecResult dropped =
            c.execute(QStringLiteral("DROP INDEX IF EXISTS %1").arg(SqlDialect::quote(key.index)));
        if (!dropped) return failed(dropped.error);
    }
    for (const CatalogueTable& table : ColumnCatalogue::mainTables()) {
        const QString name = QString::fromUtf8(table.name);
        const ExecResult emptied = c.execute(QStringLiteral("DELETE FROM %1").arg(SqlDialect::quote(name)));
        if (!emptied) return failed(emptied.error);
        if (name == SchemaVersion::table() || !backup.columns.contains(name)) continue;
        QStringList columns;
        for (int i = 0; i < table.columnCount; ++i) {
            const QString column = QString::fromUtf8(table.columns[i].name);
            if (backup.columns.value(name).contains(column)) columns << column;
        }
        if (MaintenanceResult loaded = load(name, columns); !loaded) return loaded;
    }
    if (MaintenanceResult rows = checkRows(c, RowsChecked::backup()); !rows) return rows;
    if (MaintenanceResult counters = resetCounters(c); !counters) return counters;
    if (MaintenanceResult keys = restoreKeys(c, backup.version); !keys) return keys;
    const QString versionTable = SqlDialect::quote(SchemaVersion::table());
    const ExecResult version = c.execute(
        QStringLiteral("INSERT INTO %1 (%2) VALUES (?)").arg(versionTable, SqlDialect::quote(SchemaVersion::column())),
        {SchemaVersion::kCurrent});
    return version ? MaintenanceResult{true, {}, {}} : failed(version.error);
}

MaintenanceResult checkRows(Connection& c, const RowsChecked& of) {
    if (MaintenanceResult values = checkValues(c, of); !values) return values;
    return checkPaths(c, of);
}

MaintenanceResult requireLiveCatalogue(Connection& c) {
    const bool embedded = c.engine() == Engine::Embedded;
    Recordset rs;
    if (!c.query(rs, embedded ? QStringLiteral("SELECT name, type FROM sqlite_master WHERE type IN ('table', 'view')")
                              : QStringLiteral("SELECT relname::text, relkind::text FROM pg_catalog.pg_class WHERE "
                                               "relnamespace = current_schema()::regnamespace AND relkind IN "
                                               "('r', 'p', 'v', 'm', 'f')")))
        return failed(c.lastError());
    QHash<QString, QString> kinds;
    for (rs.moveFirst(); !rs.eof(); rs.moveNext()) kinds.insert(rs.value(0).toString(), rs.value(1).toString());
    for (const CatalogueTable& table : ColumnCatalogue::mainTables()) {
        const QString name = QString::fromUtf8(table.name);
        const QString kind = kinds.value(name);
        if (kind == QLatin1String("table") || kind == QLatin1String("r")) continue;
        const QString what = kind.isEmpty()               ? QStringLiteral("已不存在")
                             : kind == QLatin1String("m") ? QStringLiteral("被换成了物化视图")
                             : kind == QLatin1String("f") ? QStringLiteral("被换成了外部表")
                             : kind == QLatin1String("p") ? QStringLiteral("被换成了分区表")
                                                          : QStringLiteral("被换成了视图");
        return failed(
            QStringLiteral("catalogue table %1: %2").arg(name, kind.isEmpty() ? QStringLiteral("missing") : kind),
            QStringLiteral("数据库中本系统的数据表“%1”%2，数据库已被本系统以外的程序改动，不能继续。"
                           "请联系系统管理员检查数据库。")
                .arg(name, what));
    }
    return {true, {}, {}};
}

MaintenanceResult refusedRows(const QString& table, const QString& error) {
    if (isConnectionLost(error)) return failed(table + QStringLiteral(": ") + error, connectionLostReason());
    const QString why = engineRefusalReason(error);
    return failed(table + QStringLiteral(": ") + error,
                  QStringLiteral("备份文件中数据表“%1”的数据不能放入本系统的表%2，不能恢复该备份。")
                      .arg(table, why.isEmpty() ? QString() : QStringLiteral("（%1）").arg(why)));
}

}  // namespace lumetra::maintenance
