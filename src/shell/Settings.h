#pragma once

#include <QString>

namespace lumetra {

// The settings files of the program folder and their enciphered values.
class Settings {
public:
    static QString sysdataPath();  // ini/sysdata.ini
    static QString mainIniPath();  // main.ini
    // Deciphered value; empty when missing or not our cipher text.
    static QString readSecret(const QString& path, const QString& section, const QString& key);
    static bool writeSecret(const QString& path, const QString& section, const QString& key, const QString& value);
};

}  // namespace lumetra
