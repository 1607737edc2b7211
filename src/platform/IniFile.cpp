/*
 * Reads and edits INI files as lists of text lines, so comments, blank lines and unknown entries
 * survive a write. Each call reads the file afresh and nothing is cached. Reading walks the lines
 * and tracks the current section; writing changes the lines in memory through setEntry() and then
 * replaces the whole file. Section and key names are compared with case.
 */
#include "platform/IniFile.h"

#include <QFile>
#include <QSaveFile>
#include <QStringList>

namespace lumetra {

namespace {
QStringList readLines(const QString& path, bool& exists) {
    QFile f(path);
    exists = f.open(QIODevice::ReadOnly);
    if (!exists) return {};
    QString text = QString::fromUtf8(f.readAll());
    // A byte order mark left in front would keep a first line such as "[Main]" from being seen as
    // a section.
    if (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    QStringList lines = text.split(QLatin1Char('\n'));
    // Text ending in a line break splits into one empty extra line; kept, it would add a blank
    // line at each write.
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return lines;
}

bool isSection(const QString& line, QString* name) {
    const QString t = line.trimmed();
    if (t.size() < 2 || !t.startsWith(QLatin1Char('[')) || !t.endsWith(QLatin1Char(']'))) return false;
    if (name) *name = t.mid(1, t.size() - 2).trimmed();
    return true;
}

// Key of a "key=value" line, or empty for comments and other lines.
QString keyOf(const QString& line, QString* value) {
    const QString t = line.trimmed();
    if (t.isEmpty() || t.startsWith(QLatin1Char(';')) || t.startsWith(QLatin1Char('#'))) return {};
    // The first equals sign separates, so "a=b=c" is key a with value "b=c". A line starting with
    // the sign has no key.
    const int eq = t.indexOf(QLatin1Char('='));
    if (eq <= 0) return {};
    if (value) *value = t.mid(eq + 1).trimmed();
    return t.left(eq).trimmed();
}
}  // namespace

QStringList IniFile::values(const QString& path) {
    bool exists = false;
    QStringList out;
    for (const QString& line : readLines(path, exists)) {
        QString value;
        // Values of all sections are taken in file order, empty ones and duplicates included.
        if (!keyOf(line, &value).isEmpty()) out << value;
    }
    return out;
}

QString IniFile::read(const QString& path, const QString& section, const QString& key) {
    bool exists = false;
    const QStringList lines = readLines(path, exists);
    bool inSection = false;
    for (const QString& line : lines) {
        QString name;
        if (isSection(line, &name)) {
            // A section that occurs twice is searched in both places, and the first matching key
            // wins.
            inSection = name == section;
            continue;
        }
        QString value;
        if (inSection && keyOf(line, &value) == key) return value;
    }
    return {};
}

int IniFile::readInt(const QString& path, const QString& section, const QString& key) {
    bool ok = false;
    const int v = read(path, section, key).toInt(&ok);
    // Missing, empty, non-numeric ("12a") and overflowing values all give 0, the same as a stored
    // 0.
    return ok ? v : 0;
}

namespace {
// Sets the key of the section in the lines, adding the section or the key where missing.
void setEntry(QStringList& lines, const QString& section, const QString& key, const QString& value) {
    const QString entry = key + QLatin1Char('=') + value;
    int sectionStart = -1;
    // Stays at the end of the list when the section is the last one in the file.
    int sectionEnd = lines.size();
    for (int i = 0; i < lines.size(); ++i) {
        QString name;
        if (isSection(lines[i], &name)) {
            if (sectionStart >= 0) {
                sectionEnd = i;
                break;
            }
            if (name == section) sectionStart = i;
        }
    }
    if (sectionStart < 0) {
        if (!lines.isEmpty() && !lines.last().trimmed().isEmpty()) lines << QString();
        lines << QLatin1Char('[') + section + QLatin1Char(']') << entry;
    } else {
        bool replaced = false;
        for (int i = sectionStart + 1; i < sectionEnd; ++i)
            if (keyOf(lines[i], nullptr) == key) {
                // The first matching key is replaced, the one read() finds in this section.
                lines[i] = entry;
                replaced = true;
                break;
            }
        if (!replaced) {
            // Steps back over blank lines: for "[A]", "x=1", "", "[B]" the position goes from 3 to
            // 2, so the new entry follows x=1 and the blank line still precedes [B].
            int at = sectionEnd;
            while (at > sectionStart + 1 && lines[at - 1].trimmed().isEmpty()) --at;
            lines.insert(at, entry);
        }
    }
}
}  // namespace

bool IniFile::write(const QString& path, const QString& section, const QString& key, const QString& value) {
    return write(path, {{section, key, value}});
}

bool IniFile::write(const QString& path, const QList<IniEntry>& entries) {
    bool exists = false;
    QStringList lines = readLines(path, exists);
    for (const IniEntry& e : entries) setEntry(lines, e.section, e.key, e.value);
    // The settings files hold enciphered connection values and the installation key: readable
    // by their owner only, a file written before that rule included.
    const QFileDevice::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    // QSaveFile writes to a temporary file and commit() renames it, so a failure before that
    // leaves the old file in place.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || !f.setPermissions(ownerOnly)) return false;
    // The result is not tested here because QSaveFile remembers a write error and commit() then
    // returns false.
    f.write((lines.join(QLatin1String("\r\n")) + QLatin1String("\r\n")).toUtf8());
    return f.commit() && QFile::setPermissions(path, ownerOnly);
}

}  // namespace lumetra
