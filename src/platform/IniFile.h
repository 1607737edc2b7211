#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace lumetra {

struct IniEntry {
    QString section;
    QString key;
    QString value;
};

// INI files as the system uses them: UTF-8, section and key names kept as they are.
// A missing file, section or key reads as empty text (0 as a number); writing creates
// the file but not its folder, and keeps every other line as it was. A written file is readable
// and writable by its owner only (0600).
class IniFile {
public:
    static QString read(const QString& path, const QString& section, const QString& key);
    static int readInt(const QString& path, const QString& section, const QString& key);
    // The values of every entry of the file, in every section.
    static QStringList values(const QString& path);
    static bool write(const QString& path, const QString& section, const QString& key, const QString& value);
    // Every entry in one replacement of the file: all of them are written, or the file stays as
    // it was.
    static bool write(const QString& path, const QList<IniEntry>& entries);
};

}  // namespace lumetra
