/*
 * Reads and writes the operator accounts, their password hashes and the managers assigned to
 * members. The readers fill the caller's output through the caller's Recordset and close it before
 * returning, so one Recordset can serve successive calls. The writers run inside a WriteUnit,
 * whose result tells whether the change was stored. Passwords are hashed before they reach a
 * statement. Members refer to their manager by name and not by number, which is why renaming an
 * operator also touches the member table.
 */
#include "admin/OperatorAccounts.h"

#include "core/WriteUnit.h"
#include "platform/BulkStatements.h"
#include "platform/Cipher.h"
#include "reference/MemberNumbering.h"
#include "reference/NumberSequence.h"
#include "services/TextFormat.h"

namespace lumetra {

namespace {
const QString kAdmin = QStringLiteral("admin");
}  // namespace

// Number YH001, name Front and position Cashier give "YH001-Front(Cashier)".
QString OperatorListLine(const OperatorAccount& account) {
    return account.number + QLatin1Char('-') + account.name + QLatin1Char('(') + account.position + QLatin1Char(')');
}

// The list is cleared first, so a failed query leaves it empty rather than stale. Department and
// rights are not selected and stay empty: an account from this list must not be handed to
// UpdateOperator, which would write those blanks; use ReadOperator for editing.
bool ReadOperatorList(Connection& connection, Recordset& rs, QList<OperatorAccount>& rows) {
    rows.clear();
    const bool ok =
        connection.query(rs, QStringLiteral("SELECT \"用户编号\", \"用户名称\", \"用户职位\" FROM \"用户权限信息表\""));
    if (ok)
        for (rs.moveFirst(); !rs.eof(); rs.moveNext())
            rows << OperatorAccount{rs.text(QStringLiteral("用户编号")),
                                    rs.text(QStringLiteral("用户名称")),
                                    rs.text(QStringLiteral("用户职位")),
                                    {},
                                    {}};
    rs.close();
    return ok;
}

bool ReadOperator(Connection& connection, Recordset& rs, const QString& number, OperatorAccount& account) {
    // Reset before the query, so when the result is false the caller holds a blank account and not
    // the previous operator's data.
    account = {};
    bool found =
        connection.query(rs,
                         QStringLiteral("SELECT \"用户编号\", \"用户名称\", \"用户职位\", \"所属部门\", \"操作权限\" "
                                        "FROM \"用户权限信息表\" WHERE \"用户编号\" = ?"),
                         {number});
    found = found && !rs.eof();
    if (found)
        account = {rs.text(QStringLiteral("用户编号")), rs.text(QStringLiteral("用户名称")),
                   rs.text(QStringLiteral("用户职位")), rs.text(QStringLiteral("所属部门")),
                   rs.text(QStringLiteral("操作权限"))};
    rs.close();
    return found;
}

namespace {
const QString kOperators = QStringLiteral("用户权限信息表");

// One more than the numeric maximum, so YH999 is followed by YH1000 and then YH1001.
NumberSequence operatorNumbers(Connection& connection) {
    return NumberSequence(connection, QStringLiteral("YH"), 3, {{kOperators, QStringLiteral("用户编号"), QString()}});
}
}  // namespace

// Only a suggestion for display: it is read outside a write unit, so another session may store the
// same number before the save. AddOperator with that number then fails, while an empty number
// makes it take one under the lock.
std::optional<QString> ProposeOperatorNumber(Connection& connection) {
    const std::optional<QStringList> next = operatorNumbers(connection).next();
    if (!next) return std::nullopt;
    return next->first();
}

ExecResult AddOperator(Connection& connection, const OperatorAccount& account, const QString& password,
                       QString* storedNumber) {
    // Hashed before the unit starts, so the table lock is not held during the work.
    const QString hashed = PasswordHash::hash(password);
    QString number;
    // The table's write lock keeps the numbers' read and the insert together.
    const WriteResult r = WriteUnit(connection).tables({kOperators}).run([&](const WriteUnit::Held&) -> WriteResult {
        // Assigned inside the lambda so that each run starts from the account's own number and not
        // from one taken by an earlier run.
        number = account.number;
        if (number.isEmpty()) {
            NumberSequence numbers = operatorNumbers(connection);
            const std::optional<QString> free = numbers.take();
            // Returning a failed result here ends the save before the insert and carries the
            // sequence's error text to the caller.
            if (!free) return ExecResult{false, 0, numbers.error()};
            number = *free;
        }
        return requireRows(connection.execute(
            QStringLiteral("INSERT INTO \"用户权限信息表\" (\"用户编号\", \"用户名称\", \"用户密码\", \"用户职位\", "
                           "\"所属部门\", \"操作权限\") VALUES (?, ?, ?, ?, ?, ?)"),
            {number, account.name, hashed, account.position, account.department, account.rights}));
    });
    // The caller's variable is written only after success; on failure it keeps its old value. A
    // null pointer means the number is not wanted.
    if (r && storedNumber) *storedNumber = number;
    return r;
}

ExecResult UpdateOperator(Connection& connection, const QString& number, const OperatorAccount& account,
                          const QString& password) {
    // An empty password selects the statement below that leaves 用户密码 out, so no hash of an empty
    // string is ever stored by this method.
    const QString hashed = password.isEmpty() ? QString() : PasswordHash::hash(password);
    // The members he manages may follow a new name: every member row, before anything else.
    return WriteUnit(connection).allMembers().run([&](const WriteUnit::Held&) -> WriteResult {
        // The old name has to be read before the UPDATE overwrites it; it is the only link to the
        // members to be changed.
        const QVariant before = connection.scalar(
            QStringLiteral("SELECT \"用户名称\" FROM \"用户权限信息表\" WHERE \"用户编号\" = ?"), {number});
        ExecResult r;
        if (password.isEmpty())
            r = requireRows(connection.execute(
                QStringLiteral("UPDATE \"用户权限信息表\" SET \"用户名称\" = ?, \"用户职位\" = ?, \"所属部门\" = ?, "
                               "\"操作权限\" = ? WHERE \"用户编号\" = ?"),
                {account.name, account.position, account.department, account.rights, number}));
        else
            r = requireRows(connection.execute(
                QStringLiteral("UPDATE \"用户权限信息表\" SET \"用户名称\" = ?, \"用户密码\" = ?, \"用户职位\" = ?, "
                               "\"所属部门\" = ?, \"操作权限\" = ? WHERE \"用户编号\" = ?"),
                {account.name, hashed, account.position, account.department, account.rights, number}));
        // Stops before the member table is touched when the operator row was not updated.
        if (!r.ok) return r;
        // The members he manages follow a new name.
        const QString oldName = before.toString();
        // The empty test matters: with an empty old name the statement would match the members
        // whose 管理人 is empty and give them all to this operator. Renaming "A" to "B" turns each
        // 管理人 "A" into "B"; an unchanged name skips the statement.
        if (!oldName.isEmpty() && oldName != account.name) {
            const ExecResult members =
                connection.execute(QStringLiteral("UPDATE \"会员信息表\" SET \"管理人\" = ? WHERE \"管理人\" = ?"),
                                   {account.name, oldName});
            if (!members.ok) return members;
        }
        return r;
    });
}

ExecResult DeleteOperator(Connection& connection, const QString& number) {
    return WriteUnit(connection).run([&](const WriteUnit::Held&) -> WriteResult {
        return requireRows(
            connection.execute(QStringLiteral("DELETE FROM \"用户权限信息表\" WHERE \"用户编号\" = ?"), {number}));
    });
}

namespace {
// The comparison is exact and case-sensitive: "admin" reads 管理员表, "Admin" the operator table. The
// result is one of two fixed, already quoted names, so it can be put into the SQL text, while the
// user name itself is bound as a parameter.
QString passwordTable(const QString& userName) {
    return userName == kAdmin ? QStringLiteral("\"管理员表\"") : QStringLiteral("\"用户权限信息表\"");
}
}  // namespace

bool ReadPasswordHash(Connection& connection, Recordset& rs, const QString& userName, QString& hash) {
    // Cleared first, so true with an empty hash means that no row holds the name, and false means
    // that the query failed.
    hash.clear();
    const bool ok = connection.query(
        rs, QStringLiteral("SELECT \"用户密码\" FROM %1 WHERE \"用户名称\" = ?").arg(passwordTable(userName)),
        {userName});
    if (ok && !rs.eof()) hash = rs.text(QStringLiteral("用户密码"));
    rs.close();
    return ok;
}

// Uses the same table choice as ReadPasswordHash, so a stored password is read back from the row
// it was written to.
ExecResult WritePassword(Connection& connection, const QString& userName, const QString& password) {
    const QString hashed = PasswordHash::hash(password);
    return WriteUnit(connection).run([&](const WriteUnit::Held&) -> WriteResult {
        return requireRows(connection.execute(
            QStringLiteral("UPDATE %1 SET \"用户密码\" = ? WHERE \"用户名称\" = ?").arg(passwordTable(userName)),
            {hashed, userName}));
    });
}

bool ReadRightsCatalogue(Connection& connection, Recordset& rs, QStringList& names) {
    names.clear();
    // The order comes from 排序号, and callers receive the names in that sequence.
    const bool ok = connection.query(rs, QStringLiteral("SELECT * FROM \"权限项目表\" ORDER BY \"排序号\""));
    if (ok)
        for (rs.moveFirst(); !rs.eof(); rs.moveNext()) names << rs.text(QStringLiteral("权限项目"));
    rs.close();
    return ok;
}

bool ReadOperatorNames(Connection& connection, Recordset& rs, QStringList& names) {
    names.clear();
    const bool ok =
        connection.query(rs, QStringLiteral("SELECT \"用户名称\" FROM \"用户权限信息表\" ORDER BY \"用户名称\" ASC"));
    if (ok)
        for (rs.moveFirst(); !rs.eof(); rs.moveNext()) names << rs.text(QStringLiteral("用户名称"));
    rs.close();
    return ok;
}

ExecResult AssignManagerToMembers(Connection& connection, const QString& manager, const QStringList& memberNumbers) {
    // A member gone meanwhile is passed over: the unit is repeated without the members it named.
    QStringList members = memberNumbers;
    // Each repeat works on a shorter list. With members 1, 2 and 3 where 2 has vanished, the first
    // pass reports 2 and the second runs with 1 and 3.
    for (;;) {
        const WriteResult r =
            WriteUnit(connection).members(members, MemberHold::Change).run([&](const WriteUnit::Held&) -> WriteResult {
                return BulkStatements(connection)
                    .execute(QStringLiteral("UPDATE \"会员信息表\" SET \"管理人\" = ? WHERE %1"),
                             QStringLiteral("\"会员编号\""), members, {manager});
            });
        // A failure that names no vanished member would not be cured by a shorter list, so it is
        // returned at once instead of being retried.
        if (r.ok || r.vanished.isEmpty()) return r;
        // removeAll also drops duplicates of a number, which would otherwise make the next pass
        // fail on the same member.
        for (const QString& gone : r.vanished) members.removeAll(gone);
    }
}

}  // namespace lumetra
