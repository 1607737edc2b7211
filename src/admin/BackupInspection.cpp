/*
 * Decides whether a backup may be restored: it must hold only tables and columns the system knows,
 * and a schema version this program can take. InspectDatabaseFile asks an SQLite file through a
 * connection. For a pg_dump archive, ReadArchiveEntries first turns the table of contents into
 * entries, then InspectArchiveEntries matches their SQL against fixed forms and collects the ids
 * to restore. Both gather the foreign objects into one message instead of stopping at the first,
 * judge the version after that, and set ok only as the last step.
 */
#include "admin/BackupInspection.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include "platform/ColumnCatalogue.h"
#include "platform/Connection.h"
#include "platform/SchemaVersion.h"
#include "platform/SqlDialect.h"

namespace lumetra {

const QString& NotABackupReason() {
    static const QString text = QStringLiteral("所选文件不是本系统数据库的完整备份。");
    return text;
}

namespace {
// error takes the technical cause, while reason is the same sentence for every file that is no
// complete backup.
template <typename Result>
Result notABackup(const QString& error) {
    Result r;
    r.error = error;
    r.reason = NotABackupReason();
    return r;
}

QString named(const QString& kind, const QString& name) {
    return kind + QStringLiteral("“") + name + QStringLiteral("”");
}

// Besides being shown, this text serves as a key: knownColumns looks it up in the list of foreign
// objects. Both sides must therefore build it here.
QString columnOf(const QString& table, const QString& column) {
    return named(QStringLiteral("数据表"), table) + QStringLiteral("的") + named(QStringLiteral("列"), column);
}

// The version a backup holds must be one this program can upgrade from.
template <typename Result>
bool takeVersion(Result& r, int version) {
    // The version is stored before it is judged, so a refused result still tells which one was
    // found.
    r.version = version;
    if (version <= 0) {
        r.error = QStringLiteral("no version recognised");
        r.reason = NotABackupReason();
        return false;
    }
    // An older version passes, a newer one is refused with a text of its own, because the file is
    // a proper backup that only a newer program understands.
    if (version > SchemaVersion::kCurrent) {
        r.error = QStringLiteral("backup of version %1").arg(version);
        r.reason = SchemaVersion::newerText(version, true);
        return false;
    }
    return true;
}
}  // namespace

QString ForeignObjectsReason(const QStringList& objects) {
    return QStringLiteral("备份文件含有本系统数据以外的对象：%1。为安全起见，不能恢复该备份。")
        .arg(objects.join(QStringLiteral("、")));
}

// Each step relies on the ones before it: the file must be sound before its schema is read, and
// the tables must be known before their columns are compared. A broken file returns through
// notABackup; one with foreign objects returns the result filled so far, with ok not set.
BackupInspection InspectDatabaseFile(const QString& path) {
    using R = BackupInspection;
    Connection c;
    if (!c.openFile(path)) return notABackup<R>(c.lastError());
    // Nothing in the file may run, and nothing is written to it.
    for (const char* pragma : {"PRAGMA query_only = ON", "PRAGMA trusted_schema = OFF"})
        if (!c.execute(QString::fromLatin1(pragma))) return notABackup<R>(c.lastError());
    // The check returns the single row "ok" or one row per problem; scalar takes one value, so
    // error names one problem even if there are more.
    const QVariant integrity = c.scalar(QStringLiteral("PRAGMA integrity_check"));
    if (integrity.toString() != QStringLiteral("ok"))
        return notABackup<R>(QStringLiteral("integrity check: ") + integrity.toString());
    // A cut-off file can still pass the check when its last page reads as zeros.
    const qint64 pages = c.scalar(QStringLiteral("PRAGMA page_count")).toLongLong();
    // Ten pages of 4,096 bytes must make a file of exactly 40,960 bytes; a shorter file is
    // refused, and so is one with bytes after its last page.
    const qint64 pageSize = c.scalar(QStringLiteral("PRAGMA page_size")).toLongLong();
    if (pages * pageSize != QFileInfo(path).size())
        return notABackup<R>(QStringLiteral("file size differs from its pages"));

    R result;
    QStringList foreign;
    Recordset objects;
    if (!c.query(objects, QStringLiteral("SELECT type, name, tbl_name FROM sqlite_master ORDER BY rowid")))
        return notABackup<R>(c.lastError());
    // The tables SQLite creates for itself, for AUTOINCREMENT and ANALYZE. They are accepted but
    // not listed in result.tables, so their columns are not checked either.
    static const QRegularExpression engineTable(QStringLiteral("^sqlite_(sequence|stat[1-4])$"));
    for (objects.moveFirst(); !objects.eof(); objects.moveNext()) {
        const QString type = objects.text(QStringLiteral("type"));
        const QString name = objects.text(QStringLiteral("name"));
        const QString table = objects.text(QStringLiteral("tbl_name"));
        if (type == QStringLiteral("table")) {
            if (ColumnCatalogue::hasTable(name))
                result.tables.insert(name);
            else if (!engineTable.match(name).hasMatch())
                foreign << named(QStringLiteral("数据表"), name);
        } else if (type == QStringLiteral("index")) {
            // An index is judged by its table and not by its name, so the ones SQLite makes for
            // keys and unique columns pass under their generated names.
            if (!ColumnCatalogue::hasTable(table)) foreign << named(QStringLiteral("索引"), name);
        } else if (type == QStringLiteral("trigger")) {
            // The system's schema has no triggers or views here, so each one counts as foreign
            // whatever its name or table.
            foreign << named(QStringLiteral("触发器"), name);
        } else if (type == QStringLiteral("view")) {
            foreign << named(QStringLiteral("视图"), name);
        } else {
            foreign << named(type, name);
        }
    }
    for (const QString& table : result.tables) {
        Recordset columns;
        if (!c.query(columns, QStringLiteral("SELECT name, hidden FROM pragma_table_xinfo(?)"), {table}))
            return notABackup<R>(c.lastError());
        for (columns.moveFirst(); !columns.eof(); columns.moveNext()) {
            const QString column = columns.text(QStringLiteral("name"));
            // A generated or hidden column computes its value: never the system's own.
            if (!ColumnCatalogue::hasColumn(table, column) || columns.value(QStringLiteral("hidden")).toInt() != 0)
                foreign << columnOf(table, column);
            else
                result.columns[table].insert(column);
        }
    }
    // Returns before the version is read; tables and columns hold what was recognised until then.
    if (!foreign.isEmpty()) {
        result.error = QStringLiteral("foreign objects: ") + foreign.join(QStringLiteral(", "));
        result.reason = ForeignObjectsReason(foreign);
        return result;
    }
    const SchemaVersion::Reading reading = SchemaVersion::read(c);
    if (!reading.ok) return notABackup<R>(reading.error);
    if (!takeVersion(result, reading.version)) return result;
    result.ok = true;
    return result;
}

namespace {
// Reads the integers and strings of a pg_dump custom-format archive as pg_restore does.
class ArchiveReader {
public:
    // Keeps a reference, so the file must outlive the reader. A failure is never cleared: the
    // methods go on returning values after it, which lets callers read several fields and ask
    // failed() once before they use any.
    explicit ArchiveReader(QFile& file) : m_file(file) {}
    bool failed() const { return m_failed; }
    // Gives 0 at the end of the file and marks the failure. The cast keeps bytes above 127
    // positive, which integer() needs when it puts them together.
    int byte() {
        char c = 0;
        if (!m_file.getChar(&c)) m_failed = true;
        return static_cast<unsigned char>(c);
    }
    // One sign byte comes first, then m_intSize bytes with the lowest first. With size 4 the bytes
    // 00 2C 01 00 00 give 0x012C = 300, and a first byte of 01 gives -300.
    qint64 integer() {
        const int sign = byte();
        quint64 value = 0;
        for (int i = 0; i < m_intSize; ++i) {
            const quint64 b = static_cast<quint64>(byte());
            // The bytes are read in any case to keep the position right, but a shift by 64 bits or
            // more would be undefined.
            if (i < 8) value |= b << (8 * i);
        }
        // Values beyond 32 bits count as damage, so the ids can be cast to int without loss once
        // failed() has been checked.
        if (m_intSize > 8 || value > quint64(INT32_MAX)) m_failed = true;
        return sign ? -qint64(value) : qint64(value);
    }
    // A null string reads as empty with `isNull` set.
    QString string(bool* isNull = nullptr) {
        // A negative length means null, zero an empty string; both return an empty text, and only
        // isNull tells them apart.
        const qint64 length = integer();
        if (isNull) *isNull = length < 0;
        if (length <= 0 || m_failed) return {};
        // A damaged length could ask for up to 2 GiB; the limit of 64 MiB stops it before any
        // memory is taken.
        if (length > 64 * 1024 * 1024) {
            m_failed = true;
            return {};
        }
        const QByteArray bytes = m_file.read(length);
        if (bytes.size() != length) m_failed = true;
        return QString::fromUtf8(bytes);
    }
    void skip(qint64 count) {
        for (qint64 i = 0; i < count && !m_failed; ++i) byte();
    }
    void setIntSize(int size) { m_intSize = size; }

private:
    QFile& m_file;
    // Only a starting value: the header states the real size, and setIntSize must be called before
    // the first integer().
    int m_intSize = 4;
    bool m_failed = false;
};
}  // namespace

// Reads the header and the table of contents, not the data. The fields have no markers, so each
// one must be read in its order, even those nobody uses; one left out would shift all that follow.
// On failure entries may hold the ones read so far and must not be used. error may be null.
bool ReadArchiveEntries(const QString& path, QList<ArchiveEntry>& entries, QString* error) {
    entries.clear();
    const auto fail = [error](const QString& text) {
        if (error) *error = text;
        return false;
    };
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return fail(QStringLiteral("cannot read ") + path);
    if (file.read(5) != "PGDMP") return fail(QStringLiteral("not a pg_dump archive"));
    ArchiveReader in(file);
    const int major = in.byte();
    const int minor = in.byte();
    in.byte();  // revision
    const int intSize = in.byte();
    const int offsetSize = in.byte();
    const int format = in.byte();
    // The versions of the archive format written by the servers in use (1.12 to 1.16).
    if (in.failed() || major != 1 || minor < 12 || minor > 16 || intSize < 4 || intSize > 8 || offsetSize < 4 ||
        offsetSize > 8 || format != 1)
        return fail(QStringLiteral("archive format %1.%2 (%3) is not read here").arg(major).arg(minor).arg(format));
    // Until here the header consists of single bytes; from here on integers and strings depend on
    // this size.
    in.setIntSize(intSize);
    // The two fields differ in length: one byte for the algorithm, but five for an integer of size
    // 4 with its sign. Taking the wrong one would misplace the rest of the archive.
    if (minor >= 15)
        in.byte();  // compression algorithm
    else
        in.integer();                          // compression level
    for (int i = 0; i < 7; ++i) in.integer();  // time of the dump
    in.string();                               // database name
    in.string();                               // server version
    in.string();                               // pg_dump version
    const qint64 count = in.integer();
    // The limit keeps a damaged count from driving the loop below through millions of rounds.
    if (in.failed() || count < 0 || count > 1000000) return fail(QStringLiteral("unreadable archive header"));
    for (qint64 i = 0; i < count; ++i) {
        ArchiveEntry e;
        e.id = int(in.integer());
        in.integer();  // had a data dumper
        in.string();   // table oid
        in.string();   // oid
        e.tag = in.string();
        e.desc = in.string();
        in.integer();  // section
        e.definition = in.string();
        e.dropStatement = in.string();
        e.copyStatement = in.string();
        e.schema = in.string();
        in.string();                    // tablespace
        in.string();                    // table access method
        if (minor >= 16) in.integer();  // relation kind
        in.string();                    // owner
        in.string();                    // "with oids"
        // The dependencies have no count; a null string ends them. The test of failed() is needed
        // as well: at the end of the file byte() gives 0, which reads as an empty string and not
        // as null, and the loop would never stop.
        for (;;) {
            bool isNull = false;
            in.string(&isNull);  // a dependency
            if (isNull || in.failed()) break;
        }
        in.byte();  // data offset: flag, then the offset
        // The offset is offsetSize raw bytes without a sign byte, so integer() cannot read it.
        in.skip(offsetSize);
        // One check covers all fields of the entry, as a failure in any of them stays set. Ids
        // must be positive.
        if (in.failed() || e.id <= 0) return fail(QStringLiteral("unreadable table of contents"));
        entries << e;
    }
    return true;
}

namespace {
// An identifier as pg_dump writes it: quoted where needed.
const QString kIdent = QStringLiteral(R"((?:"(?:[^"]|"")+"|[a-z_][a-z0-9_$]*))");

constexpr auto unquote = &SqlDialect::unquote;

// Puts the identifier expression in place of %I. That expression has no capturing group of its
// own, so "(%I)" counts as exactly one capture and the numbers used below stay right. The text has
// to match from start to end: a further statement behind a known form makes the match fail.
QRegularExpression pattern(QString text) {
    text.replace(QStringLiteral("%I"), kIdent);
    return QRegularExpression(QLatin1Char('^') + text + QLatin1Char('$'));
}

// The names in a list of items ", "-separated, each matched by `item` (the name its first or
// else its second capture); an empty list when the text is not such a list.
QStringList namesOf(const QString& text, const QRegularExpression& item) {
    // Walks through the text item by item. For "a, b" the first match takes "a, ", the next starts
    // at 3 and takes "b". Each match must begin exactly at `at`, so nothing between two items is
    // passed over, and as a name has at least one character, each round moves forward.
    QStringList names;
    qsizetype at = 0;
    while (at < text.size()) {
        const QRegularExpressionMatch m =
            item.match(text, at, QRegularExpression::NormalMatch, QRegularExpression::AnchorAtOffsetMatchOption);
        if (!m.hasMatch()) return {};
        names << unquote(m.captured(1).isEmpty() ? m.captured(2) : m.captured(1));
        at = m.capturedEnd();
    }
    return names;
}

// "a", "b" → their names.
QStringList identList(const QString& text) {
    static const QRegularExpression item(QLatin1Char('(') + kIdent + QStringLiteral(")(?:, |$)"));
    return namesOf(text, item);
}

// The columns an index's key names: each item a column or the length of one (the record numbers'
// index by length).
QStringList indexedColumns(const QString& text) {
    // The first capture is a name inside length(...), the second a plain one: "length(a), b" gives
    // a and b. Any other expression in the key makes the whole list empty, and the index is then
    // refused.
    static const QRegularExpression item(QStringLiteral("(?:length\\((") + kIdent + QStringLiteral(")\\)|(") + kIdent +
                                         QStringLiteral("))(?:, |$)"));
    return namesOf(text, item);
}

QString kindName(const QString& desc) {
    // An entry and its data share one name, as TABLE and TABLE DATA do, so a foreign table with
    // data appears once in the message. A kind not listed keeps the name the archive gives it.
    static const QHash<QString, QString> names = {
        {QStringLiteral("FUNCTION"), QStringLiteral("函数")},
        {QStringLiteral("PROCEDURE"), QStringLiteral("存储过程")},
        {QStringLiteral("AGGREGATE"), QStringLiteral("聚合函数")},
        {QStringLiteral("TRIGGER"), QStringLiteral("触发器")},
        {QStringLiteral("EVENT TRIGGER"), QStringLiteral("事件触发器")},
        {QStringLiteral("RULE"), QStringLiteral("规则")},
        {QStringLiteral("VIEW"), QStringLiteral("视图")},
        {QStringLiteral("MATERIALIZED VIEW"), QStringLiteral("物化视图")},
        {QStringLiteral("MATERIALIZED VIEW DATA"), QStringLiteral("物化视图")},
        {QStringLiteral("EXTENSION"), QStringLiteral("扩展")},
        {QStringLiteral("BLOB"), QStringLiteral("大对象")},
        {QStringLiteral("BLOBS"), QStringLiteral("大对象")},
        {QStringLiteral("LARGE OBJECT"), QStringLiteral("大对象")},
        {QStringLiteral("POLICY"), QStringLiteral("行安全策略")},
        {QStringLiteral("TABLE"), QStringLiteral("数据表")},
        {QStringLiteral("TABLE DATA"), QStringLiteral("数据表")},
        {QStringLiteral("SEQUENCE"), QStringLiteral("序列")},
        {QStringLiteral("SEQUENCE SET"), QStringLiteral("序列")},
        {QStringLiteral("INDEX"), QStringLiteral("索引")},
        {QStringLiteral("CONSTRAINT"), QStringLiteral("约束")},
        {QStringLiteral("SCHEMA"), QStringLiteral("模式")},
    };
    return names.value(desc, desc);
}

// The table a tag of the form "table name" (constraints, defaults) belongs to.
QString tableOfTag(const QString& tag) {
    // "t t_pkey" gives t. A table name with a space would be cut at it, and its constraint
    // refused.
    return tag.section(QLatin1Char(' '), 0, 0);
}
}  // namespace

// Goes through the entries once, in archive order, and that order matters: a table must come
// before its data, indexes, constraints and sequences, because they are checked against the
// columns collected so far. An entry is accepted only if its statements have the exact form
// expected for its kind and name the same object as its tag.
ArchiveInspection InspectArchiveEntries(const QList<ArchiveEntry>& entries) {
    ArchiveInspection result;
    QStringList foreign;
    const auto refuse = [&](const ArchiveEntry& e, const QString& name = {}) {
        // Collects instead of returning, so the user learns of all foreign objects at once; the
        // same object is named only once.
        const QString object = named(kindName(e.desc), name.isEmpty() ? e.tag : name);
        if (!foreign.contains(object)) foreign << object;
    };
    // The storage option the member rows are made with may follow the columns.
    static const QRegularExpression createTable =
        pattern(QStringLiteral(R"(CREATE TABLE public\.(%I) \(\n([\s\S]*?)\n\)(?:\nWITH \(fillfactor='\d+'\))?;\n)"));
    // One column per line: four spaces, the name, then its type without a semicolon. An unquoted
    // name starts with a lower-case letter or an underscore, so a line beginning with CONSTRAINT
    // does not match.
    static const QRegularExpression columnLine = pattern(QStringLiteral(R"(    (%I) [^;\n]+?,?)"));
    static const QRegularExpression dropTable = pattern(QStringLiteral(R"(DROP TABLE public\.(%I);\n)"));
    static const QRegularExpression copy = pattern(QStringLiteral(R"(COPY public\.(%I) \((.+)\) FROM stdin;\n)"));
    static const QRegularExpression identity = pattern(QStringLiteral(
        R"(ALTER TABLE public\.(%I) ALTER COLUMN (%I) ADD GENERATED (?:BY DEFAULT|ALWAYS) AS IDENTITY \(\n)"
        R"(    SEQUENCE NAME public\.(%I)\n    START WITH \d+\n    INCREMENT BY \d+\n    NO MINVALUE\n)"
        R"(    NO MAXVALUE\n    CACHE \d+\n\);\n)"));
    static const QRegularExpression setval =
        pattern(QStringLiteral(R"(SELECT pg_catalog\.setval\('public\.(%I)', \d+, (?:true|false)\);\n)"));
    static const QRegularExpression constraint = pattern(
        QStringLiteral(R"(ALTER TABLE ONLY public\.(%I)\n    ADD CONSTRAINT (%I) (?:PRIMARY KEY|UNIQUE) \((.+)\);\n)"));
    static const QRegularExpression dropConstraint =
        pattern(QStringLiteral(R"(ALTER TABLE ONLY public\.(%I) DROP CONSTRAINT (%I);\n)"));
    static const QRegularExpression index =
        pattern(QStringLiteral(R"(CREATE (?:UNIQUE )?INDEX (%I) ON public\.(%I) USING btree \((.+)\);\n)"));
    static const QRegularExpression dropIndex = pattern(QStringLiteral(R"(DROP INDEX public\.(%I);\n)"));

    // A reference into the result: what the loop records here is also what the caller receives.
    QHash<QString, QSet<QString>>& columns = result.columns;
    QSet<QString> sequences;  // identity sequences of those columns
    QSet<QString> indexes;
    // Columns of a table the archive creates; one already named as foreign passes here.
    const auto knownColumns = [&](const QString& table, const QStringList& names) {
        // An empty list means namesOf could not read the text, so it must not pass as a list
        // without unknown columns.
        if (names.isEmpty()) return false;
        for (const QString& column : names)
            if (!columns.value(table).contains(column) && !foreign.contains(columnOf(table, column))) return false;
        return true;
    };
    for (const ArchiveEntry& e : entries) {
        const QString& d = e.desc;
        // Read by pg_restore whether listed or not: only the forms it writes itself.
        if (d == QStringLiteral("ENCODING") || d == QStringLiteral("STDSTRINGS") || d == QStringLiteral("SEARCHPATH")) {
            static const QSet<QString> fixed = {
                QStringLiteral("SET client_encoding = 'UTF8';\n"),
                QStringLiteral("SET standard_conforming_strings = 'on';\n"),
                QStringLiteral("SELECT pg_catalog.set_config('search_path', '', false);\n"),
            };
            // These entries get no id in restoredIds, even when they are accepted.
            if (!fixed.contains(e.definition)) refuse(e);
            continue;
        }
        // Left out of the restore: comments and rights, the public schema itself, and the
        // database's own entries (run only by a restore that creates the database).
        if (d == QStringLiteral("ACL") || d == QStringLiteral("COMMENT") || d == QStringLiteral("DATABASE") ||
            d == QStringLiteral("DATABASE PROPERTIES") ||
            (d == QStringLiteral("SCHEMA") && e.tag == QStringLiteral("public")))
            continue;
        // From here on, each kind must belong to the public schema; the statement forms name it as
        // well.
        if (e.schema != QStringLiteral("public")) {
            refuse(e);
            continue;
        }
        // Only table data may bring a COPY statement; the other kinds are refused if they have
        // one.
        const bool noCopy = e.copyStatement.isEmpty();
        if (d == QStringLiteral("TABLE")) {
            const QRegularExpressionMatch m = createTable.match(e.definition);
            const QRegularExpressionMatch drop = dropTable.match(e.dropStatement);
            // The name in the SQL is what a restore would create, while the tag is only a label.
            // The SQL therefore comes first, the tag steps in when the form is not recognised, and
            // a difference between the two is refused.
            const QString table = m.hasMatch() ? unquote(m.captured(1)) : e.tag;
            if (!ColumnCatalogue::hasTable(table) || table != e.tag) {
                refuse(e, table);
                continue;
            }
            // A known table still has to be created and dropped by the expected statements, with
            // the drop naming the same table.
            if (!m.hasMatch() || !drop.hasMatch() || unquote(drop.captured(1)) != table || !noCopy) {
                refuse(e);
                continue;
            }
            QSet<QString>& own = columns[table];
            for (const QString& line : m.captured(2).split(QLatin1Char('\n'))) {
                const QRegularExpressionMatch c = columnLine.match(line);
                // Leaves only the loop over the lines; the table and its id are still recorded
                // below. That does no harm, since the refusal empties restoredIds at the end.
                if (!c.hasMatch()) {
                    refuse(e);
                    break;
                }
                const QString column = unquote(c.captured(1));
                if (!ColumnCatalogue::hasColumn(table, column))
                    foreign << columnOf(table, column);
                else
                    own.insert(column);
            }
            result.tables.insert(table);
        } else if (d == QStringLiteral("TABLE DATA")) {
            const QRegularExpressionMatch m = copy.match(e.copyStatement);
            // The entry may do nothing but copy rows: any SQL to create or drop something refuses
            // it, and so does a column that its table does not have.
            if (!m.hasMatch() || unquote(m.captured(1)) != e.tag || !e.definition.isEmpty() ||
                !e.dropStatement.isEmpty() || !knownColumns(e.tag, identList(m.captured(2)))) {
                refuse(e);
                continue;
            }
            // The rows of the version table are kept apart from the other data, so the caller can
            // treat them separately. Both ids also enter restoredIds below.
            if (e.tag == SchemaVersion::table())
                result.versionDataId = e.id;
            else
                result.dataIds << e.id;
        } else if (d == QStringLiteral("SEQUENCE")) {
            const QRegularExpressionMatch m = identity.match(e.definition);
            // The sequence must belong to a column already accepted and carry the name of its tag.
            if (!m.hasMatch() || !knownColumns(unquote(m.captured(1)), {unquote(m.captured(2))}) ||
                unquote(m.captured(3)) != e.tag || !e.dropStatement.isEmpty() || !noCopy) {
                refuse(e);
                continue;
            }
            sequences.insert(e.tag);
        } else if (d == QStringLiteral("SEQUENCE SET")) {
            const QRegularExpressionMatch m = setval.match(e.definition);
            // Sets a value only for a sequence accepted earlier in this pass; one that comes
            // before its sequence is refused.
            if (!m.hasMatch() || !sequences.contains(unquote(m.captured(1))) || unquote(m.captured(1)) != e.tag ||
                !e.dropStatement.isEmpty() || !noCopy) {
                refuse(e);
                continue;
            }
        } else if (d == QStringLiteral("CONSTRAINT")) {
            const QRegularExpressionMatch m = constraint.match(e.definition);
            const QRegularExpressionMatch drop = dropConstraint.match(e.dropStatement);
            // The drop must undo exactly what the definition adds: the same table and the same
            // constraint name.
            if (!m.hasMatch() || !drop.hasMatch() || unquote(m.captured(1)) != tableOfTag(e.tag) ||
                unquote(drop.captured(1)) != unquote(m.captured(1)) || drop.captured(2) != m.captured(2) ||
                !knownColumns(unquote(m.captured(1)), identList(m.captured(3))) || !noCopy) {
                refuse(e);
                continue;
            }
        } else if (d == QStringLiteral("INDEX")) {
            const QRegularExpressionMatch m = index.match(e.definition);
            const QRegularExpressionMatch drop = dropIndex.match(e.dropStatement);
            // DROP INDEX names no table, so both statements are compared with the tag, and the
            // table is checked through its columns.
            if (!m.hasMatch() || !drop.hasMatch() || unquote(m.captured(1)) != e.tag ||
                unquote(drop.captured(1)) != e.tag ||
                !knownColumns(unquote(m.captured(2)), indexedColumns(m.captured(3))) || !noCopy) {
                refuse(e);
                continue;
            }
            // Remembered for the version check below, which can ask for indexes as well as tables
            // and columns.
            indexes.insert(e.tag);
        } else {
            // Whatever has no branch above is refused, such as functions, triggers, views and
            // extensions. A new kind must get its own check before it can be restored.
            refuse(e);
            continue;
        }
        // Reached by the entries that did not leave the round earlier, so the ids keep the order
        // of the archive.
        result.restoredIds << e.id;
    }
    if (!foreign.isEmpty()) {
        // One foreign object is enough to restore nothing. The other ids stay as collected, so
        // callers must go by ok and not by those lists.
        result.restoredIds.clear();
        result.error = QStringLiteral("foreign objects: ") + foreign.join(QStringLiteral(", "));
        result.reason = ForeignObjectsReason(foreign);
        return result;
    }
    // An archive cannot be queried like a database, so the version is recognised from the tables,
    // columns and indexes collected above. The functions hold references to local variables and
    // must not outlive this call.
    SchemaVersion::Shape shape;
    shape.hasTable = [&](const QString& t) { return columns.contains(t); };
    shape.hasColumn = [&](const QString& t, const QString& c) { return columns.value(t).contains(c); };
    shape.hasIndex = [&](const QString& i) { return indexes.contains(i); };
    if (!takeVersion(result, SchemaVersion::recognise(shape))) return result;
    result.ok = true;
    return result;
}

}  // namespace lumetra
