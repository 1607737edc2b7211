#pragma once

#include <QDateTime>
#include <QString>
#include <QVariantMap>

#include "platform/Connection.h"

namespace lumetra {
class DataGrid;
}

namespace lumetra::test {

// Seed rows for record tests; each returns the write's result.
// A member with 姓名, 当前身份 (a code), 在册状态 and 出生日期 (invalid: the empty date); 性别 男
// and 工作单位 "单位" + number.
ExecResult seedMember(Connection& c, const QString& number, const QString& name,
                      const QString& identity = QStringLiteral("S01"), const QString& state = QStringLiteral("在册"),
                      const QDateTime& birth = {});
// A row of a record table: 记录编号, 会员编号 and further columns (dates as QDateTime).
ExecResult seedRecord(Connection& c, const QString& table, const QString& number, const QString& member,
                      const QVariantMap& columns = {});
// A node of 组织机构信息表 with further columns (通讯地址 …); its row's ID, 0 when the insert fails.
int seedOrganisation(Connection& c, int nodeId, int parentId, const QString& name, const QString& treeCode,
                     const QVariantMap& columns = {});
// The texts of a grid column, data rows from the top.
QStringList gridColumnTexts(const DataGrid& grid, int col);
// The texts of a grid row, from column 0 (row 0 holds the titles).
QStringList gridRowTexts(const DataGrid& grid, int row);
// Empties the tables.
void emptyTables(Connection& c, const QStringList& tables);

}  // namespace lumetra::test
