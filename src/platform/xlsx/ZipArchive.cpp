/*
 * Reads members of a zip archive held in memory. open() finds the end record, walks the central
 * directory and indexes its entries by lowercased name; read() then looks one up, copies or
 * inflates its data and checks the CRC. Only a pointer to the caller's bytes is kept, so they must
 * stay alive and unchanged for as long as read() is used. Offsets and lengths from the archive are
 * tested against the buffer before they are followed.
 */
#include "platform/xlsx/ZipArchive.h"

#include <zlib.h>

#include <cstring>

namespace lumetra {

namespace {

constexpr quint32 kEndSignature = 0x06054b50;
constexpr quint32 kCentralSignature = 0x02014b50;
constexpr quint32 kLocalSignature = 0x04034b50;
// Lengths of the fixed part of each record; names, extra fields and comments come after it.
constexpr qsizetype kEndSize = 22;
constexpr qsizetype kCentralSize = 46;
constexpr qsizetype kLocalSize = 30;

// Assembles little-endian values byte by byte, which works at any alignment. The unsigned bytes
// prevent sign extension; the caller checks the range.
quint16 u16(const char* p) {
    const auto* b = reinterpret_cast<const unsigned char*>(p);
    return static_cast<quint16>(b[0] | (b[1] << 8));
}
quint32 u32(const char* p) {
    const auto* b = reinterpret_cast<const unsigned char*>(p);
    return static_cast<quint32>(b[0]) | (static_cast<quint32>(b[1]) << 8) | (static_cast<quint32>(b[2]) << 16) |
           (static_cast<quint32>(b[3]) << 24);
}

bool fits(const QByteArray& bytes, qint64 offset, qint64 length) {
    // Subtracting from the size, once `offset` is known to be within it, avoids a sum that could
    // overflow.
    return offset >= 0 && length >= 0 && offset <= bytes.size() && length <= bytes.size() - offset;
}

}  // namespace

ZipArchive::Status ZipArchive::open(const QByteArray& bytes) {
    m_bytes = &bytes;
    m_entries.clear();
    // An archive must begin with a member, so an empty one, which starts with its end record, is
    // NotZip.
    if (bytes.size() < 4 || u32(bytes.constData()) != kLocalSignature) return Status::NotZip;
    // The end record sits in the last 22 bytes plus a comment of at most 64 KiB.
    qsizetype end = -1;
    // Searching backwards from the last place where a whole record fits finds the one nearest the
    // end. Input under 22 bytes skips the loop and is Damaged.
    for (qsizetype at = bytes.size() - kEndSize; at >= 0 && at >= bytes.size() - kEndSize - 0xFFFF; --at)
        if (u32(bytes.constData() + at) == kEndSignature) {
            end = at;
            break;
        }
    if (end < 0) return Status::Damaged;
    const char* e = bytes.constData() + end;
    const quint16 count = u16(e + 10);
    const quint32 directorySize = u32(e + 12);
    const quint32 directoryOffset = u32(e + 16);
    if (!fits(bytes, directoryOffset, directorySize)) return Status::Damaged;
    qint64 at = directoryOffset;
    for (int i = 0; i < count; ++i) {
        if (!fits(bytes, at, kCentralSize)) return Status::Damaged;
        const char* h = bytes.constData() + at;
        if (u32(h) != kCentralSignature) return Status::Damaged;
        Entry entry;
        const quint16 flags = u16(h + 8);
        entry.method = u16(h + 10);
        entry.crc = u32(h + 16);
        entry.compressedSize = u32(h + 20);
        entry.size = u32(h + 24);
        const quint16 nameLength = u16(h + 28);
        const quint16 extraLength = u16(h + 30);
        const quint16 commentLength = u16(h + 32);
        entry.localOffset = u32(h + 42);
        // The variable part is checked as a whole before the name is read from it.
        if (!fits(bytes, at + kCentralSize, qint64(nameLength) + extraLength + commentLength)) return Status::Damaged;
        const QString name = QString::fromUtf8(h + kCentralSize, nameLength).toLower();
        // Moves on before the encryption test, so that a skipped member still leads to the next
        // record.
        at += kCentralSize + nameLength + extraLength + commentLength;
        if (flags & 0x1) continue;  // encrypted members are never read
        m_entries.insert(name, entry);
    }
    return Status::Ok;
}

bool ZipArchive::contains(const QString& name) const {
    return m_entries.contains(name.toLower());
}

std::optional<QByteArray> ZipArchive::read(const QString& name, qint64 maxBytes, Status* status) const {
    const auto fail = [&](Status s) -> std::optional<QByteArray> {
        if (status) *status = s;
        return std::nullopt;
    };
    const auto it = m_entries.constFind(name.toLower());
    if (!m_bytes || it == m_entries.constEnd()) return fail(Status::Damaged);
    const Entry& entry = *it;
    // Refused by its stated size, before any output is allocated.
    if (entry.size > maxBytes) return fail(Status::TooLarge);
    const QByteArray& bytes = *m_bytes;
    if (!fits(bytes, entry.localOffset, kLocalSize)) return fail(Status::Damaged);
    const char* h = bytes.constData() + entry.localOffset;
    if (u32(h) != kLocalSignature) return fail(Status::Damaged);
    // The local header's own name and extra lengths count here, as they may differ from the
    // directory's. With a name of 8 bytes and no extra field, data starts 38 bytes after the
    // header.
    const qint64 dataOffset = qint64(entry.localOffset) + kLocalSize + u16(h + 26) + u16(h + 28);
    if (!fits(bytes, dataOffset, entry.compressedSize)) return fail(Status::Damaged);
    const char* data = bytes.constData() + dataOffset;
    QByteArray out;
    if (entry.method == 0) {
        if (entry.compressedSize != entry.size) return fail(Status::Damaged);
        out = QByteArray(data, entry.size);
    } else if (entry.method == 8) {
        // The stated size is only trusted as far as the output: inflation stops at it.
        out.resize(entry.size);
        z_stream z;
        std::memset(&z, 0, sizeof z);
        // Negative window bits select raw deflate, since zip members carry no zlib header.
        if (inflateInit2(&z, -MAX_WBITS) != Z_OK) return fail(Status::Damaged);
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
        z.avail_in = entry.compressedSize;
        z.next_out = reinterpret_cast<Bytef*>(out.data());
        z.avail_out = entry.size;
        const int rc = inflate(&z, Z_FINISH);
        const uLong produced = z.total_out;
        inflateEnd(&z);
        // A stream longer than stated runs out of room before its end, and a shorter one produces
        // too little; both are Damaged.
        if (rc != Z_STREAM_END || produced != entry.size) return fail(Status::Damaged);
    } else {
        return fail(Status::Damaged);
    }
    // The checksum covers the uncompressed bytes, so it applies to stored and deflated members
    // alike.
    if (crc32(0L, reinterpret_cast<const Bytef*>(out.constData()), static_cast<uInt>(out.size())) != entry.crc)
        return fail(Status::Damaged);
    if (status) *status = Status::Ok;
    return out;
}

}  // namespace lumetra
