/*
 * Reads the accounts a login is checked against. All reads share the one recordset given to the
 * store, so each copies what it needs and closes the recordset before returning, also after a
 * failed query.
 */
#include "shell/LoginStore.h"

namespace lumetra {

std::optional<QStringList> LoginStore::operatorEntries() {
    if (!m_c.query(m_rs, QStringLiteral("SELECT \"用户编号\", \"用户名称\" FROM \"用户权限信息表\""))) {
        m_rs.close();
        return std::nullopt;
    }
    QStringList entries;
    // A row with number 12 and name A becomes "12|A"; an empty table gives an empty list, not
    // nullopt.
    for (m_rs.moveFirst(); !m_rs.eof(); m_rs.moveNext())
        entries << m_rs.text(QStringLiteral("用户编号")) + QLatin1Char('|') + m_rs.text(QStringLiteral("用户名称"));
    m_rs.close();
    return entries;
}

LoginLookup LoginStore::operatorAccount(const QString& name) {
    LoginLookup found;
    found.ok =
        m_c.query(m_rs,
                  QStringLiteral(
                      "SELECT \"用户编号\", \"用户密码\", \"所属部门\" FROM \"用户权限信息表\" WHERE \"用户名称\" = ?"),
                  {name});
    // With no matching row ok stays true and account stays empty, which keeps an unknown name
    // apart from a failed read.
    if (found.ok && !m_rs.eof())
        found.account = LoginAccount{m_rs.text(QStringLiteral("用户编号")), m_rs.text(QStringLiteral("用户密码")),
                                     m_rs.text(QStringLiteral("所属部门"))};
    m_rs.close();
    return found;
}

LoginLookup LoginStore::adminAccount() {
    LoginLookup found;
    found.ok = m_c.query(m_rs, QStringLiteral("SELECT \"用户密码\" FROM \"管理员表\" WHERE \"用户名称\" = ?"),
                         {QStringLiteral("admin")});
    // Only the password is read here, so number and department stay empty.
    if (found.ok && !m_rs.eof()) found.account = LoginAccount{{}, m_rs.text(QStringLiteral("用户密码")), {}};
    m_rs.close();
    return found;
}

}  // namespace lumetra
