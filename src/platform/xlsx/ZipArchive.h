#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <optional>

namespace lumetra {

// The members of a ZIP archive held in memory (stored or deflated, no ZIP64, no encryption).
// Every offset and size is checked against the bytes; nothing is read past them.
class ZipArchive {
public:
    enum class Status { Ok, NotZip, Damaged, TooLarge };

    // Reads the central directory; the bytes must outlive the archive.
    Status open(const QByteArray& bytes);
    bool contains(const QString& name) const;
    // A member's uncompressed bytes, or nothing when missing or damaged; status tells which
    // (TooLarge when it unpacks to more than maxBytes).
    std::optional<QByteArray> read(const QString& name, qint64 maxBytes, Status* status = nullptr) const;

private:
    struct Entry {
        quint16 method = 0;
        quint32 crc = 0;
        quint32 compressedSize = 0;
        quint32 size = 0;
        quint32 localOffset = 0;
    };
    const QByteArray* m_bytes = nullptr;
    QHash<QString, Entry> m_entries;  // names in lower case: package part names ignore case
};

}  // namespace lumetra
