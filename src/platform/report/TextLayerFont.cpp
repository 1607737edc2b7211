/*
 * Makes a copy of a font family in memory, without the radical code points that share a glyph with
 * another character, and registers it with Qt. textLayerFamily looks in a cache shared by all
 * callers and runs registerCopy on a miss. That reads each weight's character map, drops entries,
 * and has the map, a new name table and the font's other tables assembled into one file. Numbers
 * are read and written big-endian, as OpenType stores them.
 */
#include "platform/report/TextLayerFont.h"

#include <QFont>
#include <QFontDatabase>
#include <QHash>
#include <QMap>
#include <QMutex>
#include <QRawFont>
#include <QtEndian>
#include <algorithm>

namespace lumetra {

namespace {

bool isRadical(quint32 c) {
    return c >= 0x2E80 && c <= 0x2FDF;
}

// A read past the end gives 0, so a truncated table looks like one with no entries.
quint16 u16(const QByteArray& b, qsizetype at) {
    return at + 2 <= b.size() ? qFromBigEndian<quint16>(b.constData() + at) : 0;
}
quint32 u32(const QByteArray& b, qsizetype at) {
    return at + 4 <= b.size() ? qFromBigEndian<quint32>(b.constData() + at) : 0;
}
void put16(QByteArray& b, quint16 v) {
    char c[2];
    qToBigEndian(v, c);
    b.append(c, 2);
}
void put32(QByteArray& b, quint32 v) {
    char c[4];
    qToBigEndian(v, c);
    b.append(c, 4);
}

// The code point to glyph map of a font's Unicode format 12 subtable; empty when it has none.
QMap<quint32, quint32> unicodeMap(const QByteArray& cmap) {
    QMap<quint32, quint32> map;
    const int count = u16(cmap, 2);
    for (int i = 0; i < count; ++i) {
        const qsizetype rec = 4 + i * 8;
        const quint16 platform = u16(cmap, rec), encoding = u16(cmap, rec + 2);
        const quint32 offset = u32(cmap, rec + 4);
        // Only subtables for the full Unicode range are taken, under the Windows (3, 10) or the
        // Unicode (0, 4) platform.
        if (u16(cmap, offset) != 12 || !((platform == 3 && encoding == 10) || (platform == 0 && encoding == 4)))
            continue;
        const quint32 groups = u32(cmap, offset + 12);
        // A subtable whose 12-byte groups would run past the end of the table is passed over
        // whole.
        if (offset + 16 + qsizetype(groups) * 12 > cmap.size()) continue;
        for (quint32 g = 0; g < groups; ++g) {
            const qsizetype at = offset + 16 + g * 12;
            const quint32 first = u32(cmap, at), last = u32(cmap, at + 4), glyph = u32(cmap, at + 8);
            // A group maps consecutive code points to consecutive glyphs: first 0x41, last 0x43,
            // glyph 36 gives 36, 37 and 38. The bound 0x10FFFF also ends the loop when last is
            // 0xFFFFFFFF, which c could never exceed.
            for (quint32 c = first; c <= last && c <= 0x10FFFF; ++c) map.insert(c, glyph + (c - first));
        }
        if (!map.isEmpty()) break;
    }
    return map;
}

// A cmap with one format 12 subtable.
QByteArray cmapTable(const QMap<quint32, quint32>& map) {
    QByteArray groups;
    quint32 count = 0, first = 0, last = 0, glyph = 0;
    bool open = false;
    const auto close = [&] {
        if (!open) return;
        put32(groups, first);
        put32(groups, last);
        put32(groups, glyph);
        ++count;
    };
    for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
        // A run grows only while code point and glyph both rise by one: 0x41→5, 0x42→6, 0x44→8
        // makes two groups. QMap iterates in ascending key order, which the format requires of its
        // groups.
        if (open && it.key() == last + 1 && it.value() == glyph + (it.key() - first)) {
            last = it.key();
            continue;
        }
        close();
        open = true;
        first = last = it.key();
        glyph = it.value();
    }
    // The last run is still open here; for an empty map this writes nothing.
    close();
    // Both Windows Unicode encodings name the one subtable: without the BMP one FreeType adds
    // a charmap of its own to a CFF font, and Qt would take that one.
    QByteArray t;
    put16(t, 0);  // version
    put16(t, 2);  // encodings
    for (const quint16 encoding : {quint16(1), quint16(10)}) {
        put16(t, 3);  // Windows
        put16(t, encoding);
        // 4 bytes of header and two records of 8 bytes come before it.
        put32(t, 20);  // offset of the subtable
    }
    put16(t, 12);  // format
    put16(t, 0);
    put32(t, quint32(16 + groups.size()));
    put32(t, 0);  // language
    put32(t, count);
    t.append(groups);
    return t;
}

// A name table with the family, style, full and PostScript names.
QByteArray nameTable(const QString& family, const QString& style) {
    const QString postScript = QString(family + QLatin1Char('-') + style).remove(QLatin1Char(' '));
    const QList<std::pair<quint16, QString>> names = {
        {1, family}, {2, style}, {4, family + QLatin1Char(' ') + style}, {6, postScript}};
    QByteArray strings;
    QByteArray t;
    put16(t, 0);
    put16(t, quint16(names.size()));
    // Where the strings start: after 6 bytes of header and 12 per record, 54 for the four names.
    put16(t, quint16(6 + names.size() * 12));
    for (const auto& [id, text] : names) {
        QByteArray utf16;
        for (const QChar c : text) put16(utf16, c.unicode());
        put16(t, 3);
        put16(t, 1);
        put16(t, 0x409);
        put16(t, id);
        put16(t, quint16(utf16.size()));
        // Counted from the start of the strings, so it must be taken before this one is appended.
        put16(t, quint16(strings.size()));
        strings.append(utf16);
    }
    t.append(strings);
    return t;
}

// Adds the table up as big-endian 32-bit words, wrapping on overflow, the last word filled with
// zeros: bytes 00 00 00 01 02 give 0x02000001.
quint32 checksum(const QByteArray& t) {
    quint32 sum = 0;
    for (qsizetype i = 0; i < t.size(); i += 4) {
        char c[4] = {0, 0, 0, 0};
        std::copy_n(t.constData() + i, std::min<qsizetype>(4, t.size() - i), c);
        sum += qFromBigEndian<quint32>(c);
    }
    return sum;
}

// An OpenType file of the raw font's tables with the cmap and name tables replaced.
QByteArray fontFile(const QRawFont& raw, const QByteArray& cmap, const QByteArray& name) {
    // Kept in ascending order, because the table directory must be sorted by tag and is written in
    // this order.
    static const char* const tags[] = {"BASE", "CFF ", "CFF2", "DSIG", "GDEF", "GPOS", "GSUB", "JSTF", "MATH",
                                       "OS/2", "VORG", "cmap", "cvt ", "fpgm", "gasp", "glyf", "head", "hhea",
                                       "hmtx", "kern", "loca", "maxp", "name", "post", "prep", "vhea", "vmtx"};
    QList<std::pair<QByteArray, QByteArray>> tables;
    for (const char* tag : tags) {
        const QByteArray t = QByteArray(tag) == "cmap" ? cmap : QByteArray(tag) == "name" ? name : raw.fontTable(tag);
        if (!t.isEmpty()) tables.append({QByteArray(tag), t});
    }
    const quint16 n = quint16(tables.size());
    quint16 power = 1, log = 0;
    // Finds the largest power of two not above n for the directory's search fields: 17 tables give
    // power 16 and log 4, so 256, 4 and 16 are written.
    while (power * 2 <= n) {
        power *= 2;
        ++log;
    }
    QByteArray out;
    const bool cff = !raw.fontTable("CFF ").isEmpty() || !raw.fontTable("CFF2").isEmpty();
    put32(out, cff ? 0x4F54544F : 0x00010000);
    put16(out, n);
    put16(out, quint16(power * 16));
    put16(out, log);
    put16(out, quint16(n * 16 - power * 16));
    quint32 offset = 12 + n * 16;
    for (const auto& [tag, t] : tables) {
        out.append(tag);
        put32(out, checksum(t));
        put32(out, offset);
        put32(out, quint32(t.size()));
        // Offsets count each table rounded up to 4 bytes, 5 as 8, and must match the padding
        // written below.
        offset += quint32((t.size() + 3) & ~3);
    }
    for (const auto& [tag, t] : tables) {
        out.append(t);
        out.append(QByteArray((4 - t.size() % 4) % 4, '\0'));
    }
    return out;
}

QString registerCopy(const QString& family) {
    const QString copyFamily = family + QStringLiteral(" Lumetra");
    bool registered = false;
    for (const bool bold : {false, true}) {
        QFont f(family);
        f.setBold(bold);
        const QRawFont raw = QRawFont::fromFont(f);
        // Qt may answer with a substitute font; copying that would put another family's glyphs
        // under this name.
        if (!raw.isValid() || raw.familyName() != family) continue;
        QMap<quint32, quint32> map = unicodeMap(raw.fontTable("cmap"));
        QHash<quint32, int> users;  // glyph: how many code points outside the radicals map to it
        for (auto it = map.constBegin(); it != map.constEnd(); ++it)
            if (!isRadical(it.key())) ++users[it.value()];
        bool dropped = false;
        // A radical goes only if a character outside the radicals keeps its glyph reachable: with
        // U+2F2F and U+5DE5 on one glyph, U+2F2F is dropped. A radical alone on its glyph stays,
        // or it could no longer be printed.
        for (auto it = map.begin(); it != map.end();)
            if (isRadical(it.key()) && users.value(it.value()) > 0) {
                it = map.erase(it);
                dropped = true;
            } else {
                ++it;
            }
        // Also the way out for a font without a usable subtable, whose map is empty.
        if (!dropped) continue;
        const QByteArray file = fontFile(
            raw, cmapTable(map), nameTable(copyFamily, bold ? QStringLiteral("Bold") : QStringLiteral("Regular")));
        const int id = QFontDatabase::addApplicationFontFromData(file);
        if (id >= 0 && QFontDatabase::applicationFontFamilies(id).contains(copyFamily)) registered = true;
    }
    return registered ? copyFamily : family;
}

}  // namespace

// The lock is held through registerCopy, so two threads cannot register the same family twice. A
// family that needs no copy is cached too, under its own name.
QString textLayerFamily(const QString& family) {
    static QMutex mutex;
    static QHash<QString, QString> families;
    QMutexLocker lock(&mutex);
    auto it = families.constFind(family);
    if (it == families.constEnd()) it = families.insert(family, registerCopy(family));
    return *it;
}

}  // namespace lumetra
