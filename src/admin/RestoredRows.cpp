#include "admin/RestoredRows.h"

#include <QFile>
#include <QList>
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

// Every value of the restored rows is one a save could write: money within its bounds, finite
// numbers, and on the embedded file (which stores any value in any column) values of the
// column's kind and dates in the stored form. The first that is not refuses the restore, named.
MaintenanceResult checkValues(Connection& c) {
    const bool embedded = c.engine() == Engine::Embedded;
    for (const CatalogueTable& table : ColumnCatalogue::mainTables()) {
        const QString name = QString::fromUtf8(table.name);
        const QString key = rowKeyColumn(table);
        for (int i = 0; i < table.columnCount; ++i) {
            const QString column = QString::fromUtf8(table.columns[i].name);
            const QString q = SqlDialect::quote(column);
            QList<std::pair<QString, QString>> rules;  // condition a wrong value meets, what it is not
            const FieldKind kind = table.columns[i].kind;
            if (ColumnCatalogue::isMoneyColumn(name, column))
                rules.append({QStringLiteral("%1 IS NOT NULL AND NOT (%1 >= 0 AND %1 <= 999999999.99)").arg(q),
                              QStringLiteral("超出金额 0 至 999,999,999.99 的范围")});
            if (kind == FieldKind::Real || kind == FieldKind::Currency)
                rules.append(
                    {embedded ? QStringLiteral("%1 IN (9e999, -9e999)").arg(q)
                              : QStringLiteral("%1 IN ('NaN'::float8, 'Infinity'::float8, '-Infinity'::float8)").arg(q),
                     QStringLiteral("不是有限的数")});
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
                if (kind == FieldKind::DateTime)
                    rules.append({QStringLiteral("%1 IS NOT NULL AND datetime(%1) IS NOT %1").arg(q),
                                  QStringLiteral("不是可读的日期")});
            }
            for (const auto& [condition, what] : rules) {
                Recordset rs;
                if (!c.query(rs, QStringLiteral("SELECT %1, %2 FROM %3 WHERE %4 LIMIT 1")
                                     .arg(SqlDialect::quote(key), q, SqlDialect::quote(name), condition)))
                    return failed(c.lastError());
                rs.moveFirst();
                if (rs.eof()) continue;
                return failed(QStringLiteral("%1.%2: %3").arg(name, column, rs.value(1).toString()),
                              QStringLiteral("备份文件中数据表“%1”里%2为“%3”的一行，列“%4”的值“%5”%6，"
                                             "这是任何保存都不会写入的值，不能恢复该备份。")
                                  .arg(name, key, rs.value(0).toString(), column, rs.value(1).toString(), what));
            }
        }
    }
    return {true, {}, {}};
}

// No two nodes of the restored tree share a path, as no save of the tree lets them (nodes that
// share their number, which an older database may hold, are left to the pending key).
MaintenanceResult checkPaths(Connection& c) {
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
                          QStringLiteral("备份文件中组织机构“%1”与另一机构的路径同为“%2”，不能恢复该备份。")
                              .arg(nodes[i].name, paths[i]));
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
    for (const auto& step : {checkValues, checkPaths, resetCounters})
        if (MaintenanceResult r = step(c); !r) return r;
    if (MaintenanceResult keys = restoreKeys(c, backup.version); !keys) return keys;
    const QString versionTable = SqlDialect::quote(SchemaVersion::table());
    const ExecResult version = c.execute(
        QStringLiteral("INSERT INTO %1 (%2) VALUES (?)").arg(versionTable, SqlDialect::quote(SchemaVersion::column())),
        {SchemaVersion::kCurrent});
    return version ? MaintenanceResult{true, {}, {}} : failed(version.error);
}

MaintenanceResult refusedRows(const QString& table, const QString& error) {
    const QString why = engineRefusalReason(error);
    return failed(table + QStringLiteral(": ") + error,
                  QStringLiteral("备份文件中数据表“%1”的数据不能放入本系统的表%2，不能恢复该备份。")
                      .arg(table, why.isEmpty() ? QString() : QStringLiteral("（%1）").arg(why)));
}

}  // namespace lumetra::maintenance
