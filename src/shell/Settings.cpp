/*
 * Locates the two settings files and keeps single values in them enciphered with the installation
 * key.
 */
#include "shell/Settings.h"

#include "platform/Cipher.h"
#include "platform/IniFile.h"
#include "platform/InstallSettings.h"
#include "platform/ProgramFolder.h"

namespace lumetra {

QString Settings::sysdataPath() {
    return ProgramFolder::file(QStringLiteral("ini/sysdata.ini"));
}
QString Settings::mainIniPath() {
    return ProgramFolder::file(QStringLiteral("main.ini"));
}

// An empty result can mean a missing value or a missing key; callers cannot tell which.
QString Settings::readSecret(const QString& path, const QString& section, const QString& key) {
    const QString stored = IniFile::read(path, section, key);
    const QString installationKey = InstallSettings::installationKey();
    if (stored.isEmpty() || installationKey.isEmpty()) return {};
    return SettingsCipher::decipher(stored, installationKey);
}

// Returns false without touching the file when there is no key, so a value is not written in plain
// text.
bool Settings::writeSecret(const QString& path, const QString& section, const QString& key, const QString& value) {
    const QString installationKey = InstallSettings::installationKey();
    if (installationKey.isEmpty()) return false;  // the problem is reported at start
    return IniFile::write(path, section, key, SettingsCipher::encipher(value, installationKey));
}

}  // namespace lumetra
