#pragma once

#include <QString>

namespace lumetra {

// Settings values: libsodium secret box under a key derived from the installation key,
// text form base64 (nonce + cipher text). Deciphering anything else gives empty text.
class SettingsCipher {
public:
    static QString encipher(const QString& plain, const QString& installationKey);
    static QString decipher(const QString& cipherText, const QString& installationKey);
    // Whether `text` has the form encipher() writes, whatever key it was made with.
    static bool isEnciphered(const QString& text);
};

// Operators' passwords: Argon2id hashes, verified, never deciphered.
class PasswordHash {
public:
    static QString hash(const QString& password);
    static bool verify(const QString& stored, const QString& password);
};

// A random installation key of 12 characters.
QString generateInstallationKey();

}  // namespace lumetra
