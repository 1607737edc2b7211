/*
 * Reads the installation settings from one INI section and settles which installation key is in
 * force. The key and the reason for its absence are found together by readKey() and kept in one
 * static record, so installationKey() and installationKeyProblem() answer from the same attempt,
 * whichever is called first. The other settings are read from the file again at each call.
 */
#include "platform/InstallSettings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>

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

namespace {
// After readKey() exactly one of key and problem is filled; both are empty while folder is empty.
struct KeyRead {
    QString folder;  // the program folder it was read from; empty before the first read
    QString key;
    QString problem;
};
// Handed out by reference, so that readKey() fills and forgetInstallationKey() empties the same
// record.
KeyRead& keyRead() {
    static KeyRead read;
    return read;
}

// The limit of 127 is needed because isLetterOrNumber() also accepts letters and digits of other
// scripts, such as 安.
bool isKeyText(const QString& key) {
    if (key.size() != 12) return false;
    for (const QChar c : key)
        if (c.unicode() > 127 || !QChar::isLetterOrNumber(c.unicode())) return false;
    return true;
}

bool holdsEncipheredValues(const QString& settingsFile) {
    const QStringList values = IniFile::values(settingsFile);
    return std::any_of(values.cbegin(), values.cend(), SettingsCipher::isEnciphered);
}

const KeyRead& readKey() {
    KeyRead& read = keyRead();
    const QString folder = ProgramFolder::path();
    // A failed attempt is kept as well: after the file is restored, the old problem is still
    // reported until the folder changes or forgetInstallationKey() is called.
    if (!read.folder.isEmpty() && read.folder == folder) return read;
    read = {folder, {}, {}};
    const QString file = InstallSettings::path();
    // Empty text means a missing file as well as a missing entry, so the branches below tell the
    // two apart by the file's existence.
    const QString stored = InstallSettings::value(QStringLiteral("安装密钥"));
    if (isKeyText(stored)) {
        read.key = stored;
    } else if (!QFileInfo::exists(file)) {
        // A new key would make the settings stored under the old one unreadable, and the file
        // holds the initial admin password too.
        read.problem =
            QStringLiteral("安装设置文件 %1 不存在，已保存的设置无法读取。请从备份或安装程序中恢复该文件，或联系客服。")
                .arg(QDir::toNativeSeparators(file));
    } else if (!stored.isEmpty()) {
        read.problem = QStringLiteral(
                           "安装密钥已损坏（%1 中的“安装密钥”），已保存的设置无法读取。"
                           "请从备份中恢复该文件，或联系客服。")
                           .arg(QDir::toNativeSeparators(file));
    } else if (holdsEncipheredValues(ProgramFolder::file(QStringLiteral("ini/sysdata.ini"))) ||
               holdsEncipheredValues(ProgramFolder::file(QStringLiteral("main.ini")))) {
        // Values were enciphered under a key this file no longer holds. Settings of another form
        // (copied from elsewhere) do not count: the connection window asks for them anew.
        read.problem = QStringLiteral(
                           "安装密钥已丢失（%1 中没有“安装密钥”），已保存的设置无法读取。"
                           "请从备份中恢复该文件，或联系客服。")
                           .arg(QDir::toNativeSeparators(file));
    } else {
        // The new key counts only once it reads back from the file unchanged; otherwise values
        // could be enciphered under a key that the next start does not find.
        const QString fresh = generateInstallationKey();
        if (!fresh.isEmpty() && IniFile::write(file, kSection, QStringLiteral("安装密钥"), fresh) &&
            QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner) &&
            InstallSettings::value(QStringLiteral("安装密钥")) == fresh)
            read.key = fresh;
        else
            read.problem =
                QStringLiteral("安装密钥无法保存到 %1，请检查该文件夹的写入权限。").arg(QDir::toNativeSeparators(file));
    }
    return read;
}
}  // namespace

QString InstallSettings::installationKey() {
    return readKey().key;
}

QString InstallSettings::installationKeyProblem() {
    return readKey().problem;
}

void InstallSettings::forgetInstallationKey() {
    // The emptied folder is what marks the record as unread.
    keyRead() = {};
}

QString InstallSettings::initialAdminPassword() {
    return value(QStringLiteral("初始管理员密码"));
}
QString InstallSettings::initialAdminPasswordProblem() {
    if (!initialAdminPassword().isEmpty()) return {};
    return QStringLiteral(
               "%1 中的“初始管理员密码”为空或已损坏，无法建立数据库。请从备份或安装程序中恢复该文件，或联系客服。")
        .arg(QDir::toNativeSeparators(path()));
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
