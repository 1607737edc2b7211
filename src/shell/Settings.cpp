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

QString Settings::readSecret(const QString& path, const QString& section, const QString& key) {
    const QString stored = IniFile::read(path, section, key);
    if (stored.isEmpty()) return {};
    return SettingsCipher::decipher(stored, InstallSettings::installationKey());
}

bool Settings::writeSecret(const QString& path, const QString& section, const QString& key, const QString& value) {
    return IniFile::write(path, section, key, SettingsCipher::encipher(value, InstallSettings::installationKey()));
}

}  // namespace lumetra
