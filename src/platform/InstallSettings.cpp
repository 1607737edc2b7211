#include "platform/InstallSettings.h"

#include <QFile>

#include "platform/Cipher.h"
#include "platform/IniFile.h"
#include "platform/ProgramFolder.h"

namespace lumetra {

namespace {
const QString kSection = QStringLiteral("安装");
}

QString InstallSettings::path() {
    return ProgramFolder::file(QStringLiteral("ini/install.ini"));
}

QString InstallSettings::value(const QString& key) {
    return IniFile::read(path(), kSection, key);
}

QString InstallSettings::installationKey() {
    QString key = value(QStringLiteral("安装密钥"));
    if (key.size() == 12) return key;
    key = generateInstallationKey();
    if (IniFile::write(path(), kSection, QStringLiteral("安装密钥"), key))
        QFile::setPermissions(path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return key;
}

QString InstallSettings::initialAdminPassword() {
    return value(QStringLiteral("初始管理员密码"));
}
QString InstallSettings::financeDatabasePassword() {
    return value(QStringLiteral("财务数据库密码"));
}
QString InstallSettings::helpAddress() {
    return value(QStringLiteral("操作说明网址"));
}
QString InstallSettings::supportContact() {
    return value(QStringLiteral("客服联系方式"));
}

}  // namespace lumetra
