/*
 * Enciphers settings with libsodium's secretbox, hashes passwords with its crypto_pwhash and draws
 * random installation keys. The key for the settings is derived anew from the installation key on
 * each call, so a text opens only under the installation key it was sealed with. Functions that
 * need the library set up ask sodiumReady first and return an empty text or false when that fails.
 */
#include "platform/Cipher.h"

#include <sodium.h>

#include <QByteArray>
#include <optional>

namespace lumetra {

namespace {
bool sodiumReady() {
    // The static runs sodium_init once, on first use, even with several threads. It returns 1 when
    // the library was already set up, hence >= 0.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

QByteArray deriveKey(const QString& installationKey) {
    QByteArray key(crypto_secretbox_KEYBYTES, '\0');
    const QByteArray material = installationKey.toUtf8();
    // Serves as the key of the hash, without its closing zero byte. Changing it changes every
    // derived key, and texts enciphered before could no longer be read.
    static const char context[] = "lumetra-settings";
    crypto_generichash(reinterpret_cast<unsigned char*>(key.data()), key.size(),
                       reinterpret_cast<const unsigned char*>(material.constData()), material.size(),
                       reinterpret_cast<const unsigned char*>(context), sizeof(context) - 1);
    return key;
}
// The nonce, tag and cipher text of a value in encipher()'s form.
std::optional<QByteArray> sealedBytes(const QString& cipherText) {
    const auto decoded =
        QByteArray::fromBase64Encoding(cipherText.trimmed().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    // 24 bytes of nonce and 16 of tag make 40, the size of a sealed empty text. Anything shorter
    // would give decipher a negative length.
    if (!decoded || (*decoded).size() < int(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES)) return {};
    return *decoded;
}
}  // namespace

QString SettingsCipher::encipher(const QString& plain, const QString& installationKey) {
    if (!sodiumReady()) return {};
    const QByteArray key = deriveKey(installationKey);
    const QByteArray message = plain.toUtf8();
    // Laid out as nonce, tag, cipher text: a message of 10 bytes takes 50.
    QByteArray out(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + message.size(), '\0');
    auto* nonce = reinterpret_cast<unsigned char*>(out.data());
    // secretbox needs a fresh nonce for each message under one key. The same text therefore
    // enciphers differently each time, and results cannot be compared for equality.
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES,
                          reinterpret_cast<const unsigned char*>(message.constData()), message.size(), nonce,
                          reinterpret_cast<const unsigned char*>(key.constData()));
    return QString::fromLatin1(out.toBase64());
}

QString SettingsCipher::decipher(const QString& cipherText, const QString& installationKey) {
    if (!sodiumReady()) return {};
    const std::optional<QByteArray> sealed = sealedBytes(cipherText);
    if (!sealed) return {};
    const QByteArray& data = *sealed;
    const int overhead = crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES;
    const QByteArray key = deriveKey(installationKey);
    QByteArray plain(data.size() - overhead, '\0');
    const auto* nonce = reinterpret_cast<const unsigned char*>(data.constData());
    // The tag is checked first, so a wrong key or altered bytes give an empty text. An enciphered
    // empty text also comes back empty.
    if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(plain.data()), nonce + crypto_secretbox_NONCEBYTES,
                                   data.size() - crypto_secretbox_NONCEBYTES, nonce,
                                   reinterpret_cast<const unsigned char*>(key.constData())) != 0)
        return {};
    return QString::fromUtf8(plain);
}

bool SettingsCipher::isEnciphered(const QString& text) {
    // Judges the form alone, without a key: Base64 that decodes to at least 40 bytes counts.
    return sealedBytes(text).has_value();
}

QString PasswordHash::hash(const QString& password) {
    if (!sodiumReady()) return {};
    const QByteArray p = password.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    // The result carries its salt and limits, so verify needs nothing else; a new salt each time
    // means hashes must not be compared as texts.
    if (crypto_pwhash_str(out, p.constData(), p.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        return {};
    return QString::fromLatin1(out);
}

bool PasswordHash::verify(const QString& stored, const QString& password) {
    if (!sodiumReady()) return false;
    const QByteArray s = stored.toLatin1();
    // STRBYTES includes the closing zero, so a stored hash has to be shorter.
    if (s.isEmpty() || s.size() >= crypto_pwhash_STRBYTES) return false;
    const QByteArray p = password.toUtf8();
    return crypto_pwhash_str_verify(s.constData(), p.constData(), p.size()) == 0;
}

QString generateInstallationKey() {
    static const char alphabet[] = "ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz23456789";
    if (!sodiumReady()) return {};
    QString key;
    // sizeof counts the closing zero too; the - 1 keeps the index within the 57 characters, 0 to
    // 56.
    for (int i = 0; i < 12; ++i) key += QLatin1Char(alphabet[randombytes_uniform(sizeof(alphabet) - 1)]);
    return key;
}

}  // namespace lumetra
