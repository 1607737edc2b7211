#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "platform/Connection.h"
#include "platform/Recordset.h"

namespace lumetra {

// One row of 用户权限信息表 without its password.
struct OperatorAccount {
    QString number;      // 用户编号
    QString name;        // 用户名称
    QString position;    // 用户职位
    QString department;  // 所属部门
    QString rights;      // 操作权限, one right per line
};

// The line of the operator list: number "-" name "(" position ")".
QString OperatorListLine(const OperatorAccount& account);

// Every operator in the table's own order (number, name, position). False when the query fails.
bool ReadOperatorList(Connection& connection, Recordset& rs, QList<OperatorAccount>& rows);
// The operator of that number; false when the query fails or no row holds it.
bool ReadOperator(Connection& connection, Recordset& rs, const QString& number, OperatorAccount& account);
// The number a new operator is shown: "YH" and one more than the highest sequence of at least
// three digits (YH001 when none); none when the numbers cannot be read.
std::optional<QString> ProposeOperatorNumber(Connection& connection);

// Adds the operator with the hash of `password`; a success inserted exactly one row (a number
// another operator holds fails). Without a number (none could be proposed) the next is taken
// inside the save (`storedNumber`), and a failed read of the numbers fails it with its reason.
ExecResult AddOperator(Connection& connection, const OperatorAccount& account, const QString& password,
                       QString* storedNumber = nullptr);
// Rewrites every field but the number of the operator `number`; an empty `password` keeps the
// stored hash; a new name is also written into the 管理人 of the members he managed, in the same
// transaction. A success changed exactly one operator row.
ExecResult UpdateOperator(Connection& connection, const QString& number, const OperatorAccount& account,
                          const QString& password);
// A success deleted exactly one row; members keep the name as their 管理人.
ExecResult DeleteOperator(Connection& connection, const QString& number);

// The password hash of a login name: admin's row of 管理员表, or the operator's row. Empty
// when no row holds the name; false when the query fails.
bool ReadPasswordHash(Connection& connection, Recordset& rs, const QString& userName, QString& hash);
// Stores the hash of `password` in that row; a success changed exactly one row.
ExecResult WritePassword(Connection& connection, const QString& userName, const QString& password);

// 权限项目 of every row of 权限项目表 in 排序号 order.
bool ReadRightsCatalogue(Connection& connection, Recordset& rs, QStringList& names);

// Operator names in name order ("admin" is none of them).
bool ReadOperatorNames(Connection& connection, Recordset& rs, QStringList& names);
// Makes `manager` the 管理人 of every member of `memberNumbers`, all in one transaction;
// numbers without a member are passed over.
ExecResult AssignManagerToMembers(Connection& connection, const QString& manager, const QStringList& memberNumbers);

}  // namespace lumetra
