#pragma once

#include <QString>

namespace lumetra {

// Installation settings in ini/install.ini, section "安装".
class InstallSettings {
public:
    static QString path();
    // The 12-character installation key; generated and stored (mode 0600) when missing.
    static QString installationKey();
    static QString initialAdminPassword();
    static QString financeDatabasePassword();
    static QString helpAddress();
    static QString supportContact();
    static QString value(const QString& key);
};

}  // namespace lumetra
