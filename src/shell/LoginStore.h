#pragma once

#include <QString>
#include <QStringList>
#include <optional>

#include "platform/Connection.h"

namespace lumetra {

// The row a login name is checked against.
struct LoginAccount {
    QString number;  // 用户编号; empty for admin
    QString passwordHash;
    QString department;  // 所属部门
};

// What a login read found: `ok` false when the query failed; otherwise `account` holds the row
// of the name, or nothing when no row holds it.
struct LoginLookup {
    bool ok = false;
    std::optional<LoginAccount> account;
};

// The reads of the login window, on the given recordset.
class LoginStore {
public:
    LoginStore(Connection& connection, Recordset& rs) : m_c(connection), m_rs(rs) {}

    // "用户编号|用户名称" of every operator in table order; nothing when the read fails.
    std::optional<QStringList> operatorEntries();
    // The operator row of 用户权限信息表 that holds the name.
    LoginLookup operatorAccount(const QString& name);
    // admin's row of 管理员表.
    LoginLookup adminAccount();

private:
    Connection& m_c;
    Recordset& m_rs;
};

}  // namespace lumetra
