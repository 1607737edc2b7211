#pragma once

#include <QString>

namespace lumetra {

// Installation settings in ini/install.ini, section "安装".
class InstallSettings {
public:
    static QString path();
    // The 12-character installation key, read once per process (per program folder). Generated
    // and stored (mode 0600) only when the file exists and holds none, and no settings file holds
    // a value enciphered under a key; otherwise (a missing file, a stored key of another form, a
    // lost key, a new one that cannot be stored) nothing is replaced: the key is then empty and
    // installationKeyProblem() says what is wrong.
    static QString installationKey();
    static QString installationKeyProblem();
    // Forgets the key read, so the next call reads the file again (tests).
    static void forgetInstallationKey();
    static QString initialAdminPassword();
    // Why no database can be created with the file as it is; empty when it holds a password.
    static QString initialAdminPasswordProblem();
    static QString financeDatabasePassword();
    static QString helpAddress();
    static QString supportContact();
    static QString value(const QString& key);
};

}  // namespace lumetra
