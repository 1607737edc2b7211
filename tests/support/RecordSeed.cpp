/*
 * Writes test rows straight through a Connection with INSERT statements, and reads a DataGrid's
 * texts back as string lists for comparison. The record and organisation seeders build their
 * statements from a fixed set of columns plus the caller's map, with quoted names and positional
 * placeholders. Values are bound, not spliced into the SQL.
 */
#include "support/RecordSeed.h"

#include "platform/DateText.h"
#include "platform/SqlDialect.h"
#include "platform/ui/DataGrid.h"

namespace lumetra::test {

ExecResult seedMember(Connection& c, const QString& number, const QString& name, const QString& identity,
                      const QString& state, const QDateTime& birth) {
    return c.execute(QStringLiteral("INSERT INTO \"会员信息表\" (\"会员编号\", \"姓名\", \"当前身份\", \"在册状态\", "
                                    "\"出生日期\", \"性别\", \"工作单位\") VALUES (?, ?, ?, ?, ?, ?, ?)"),
                     {number, name, identity, state, c.bindable(birth.isValid() ? birth : emptyDate()),
                      QStringLiteral("男"), QStringLiteral("单位") + number});
}

ExecResult seedRecord(Connection& c, const QString& table, const QString& number, const QString& member,
                      const QVariantMap& columns) {
    QStringList names{SqlDialect::quote(QStringLiteral("记录编号")), SqlDialect::quote(QStringLiteral("会员编号"))};
    QStringList marks{QStringLiteral("?"), QStringLiteral("?")};
    QVariantList params{number, member};
    // The three lists grow in step, since placeholders are bound by position: one further column
    // gives three names, "?, ?, ?" and three parameters.
    for (auto it = columns.begin(); it != columns.end(); ++it) {
        names << SqlDialect::quote(it.key());
        marks << QStringLiteral("?");
        params << c.bindable(it.value());
    }
    return c.execute(
        QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
            .arg(SqlDialect::quote(table), names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))),
        params);
}

int seedOrganisation(Connection& c, int nodeId, int parentId, const QString& name, const QString& treeCode,
                     const QVariantMap& columns) {
    QStringList names{QStringLiteral("\"本ID\""), QStringLiteral("\"父ID\""), QStringLiteral("\"机构名称\""),
                      QStringLiteral("\"TreeCode\"")};
    QStringList marks{QStringLiteral("?"), QStringLiteral("?"), QStringLiteral("?"), QStringLiteral("?")};
    QVariantList params{nodeId, parentId, name, treeCode};
    for (auto it = columns.begin(); it != columns.end(); ++it) {
        names << SqlDialect::quote(it.key());
        marks << QStringLiteral("?");
        // Bound as given, without the bindable() step that seedRecord applies.
        params << it.value();
    }
    const QString table = QStringLiteral("组织机构信息表");
    if (!c.execute(
            QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                .arg(SqlDialect::quote(table), names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))),
            params))
        return 0;
    // The row's own ID differs in meaning from nodeId, so it is read back through 本ID; nodeId must
    // be unique in the table for this to find the new row.
    return c.scalar(QStringLiteral("SELECT \"ID\" FROM \"组织机构信息表\" WHERE \"本ID\" = ?"), {nodeId}).toInt();
}

QStringList gridColumnTexts(const DataGrid& grid, int col) {
    QStringList out;
    // Starts below the title row: a grid of three rows gives the texts of rows 1 and 2, and one
    // with titles alone gives an empty list.
    for (int r = 1; r < grid.rowCount(); ++r) out << grid.text(r, col);
    return out;
}

QStringList gridRowTexts(const DataGrid& grid, int row) {
    QStringList out;
    for (int c = 0; c < grid.colCount(); ++c) out << grid.text(row, c);
    return out;
}

void emptyTables(Connection& c, const QStringList& tables) {
    // Runs in the order given and goes on to the next table when a delete fails.
    for (const QString& t : tables) c.execute(QStringLiteral("DELETE FROM %1").arg(SqlDialect::quote(t)));
}

}  // namespace lumetra::test
