/*
 * Exercises backup and restore end to end: the tests plant data or objects in a live database,
 * write a backup, change the database, restore, and compare text snapshots of the catalogue
 * tables. A refused restore must leave the snapshot as it was just before; an accepted one must
 * bring back what the backup held. The same tests run on either engine, and server() picks the
 * SQL, the data rows and the expected texts. The tests share one database connection, one
 * temporary folder and one counter, so a test that plants something has to take it out again or
 * rely on a restore to replace it. Backups come from the program itself or from a separate tool,
 * the latter where the program would leave out or refuse what the test needs in the file.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include "admin/DatabaseMaintenance.h"
#include "core/ApplicationContext.h"
#include "members/MemberSave.h"
#include "platform/ColumnCatalogue.h"
#include "platform/EngineRefusal.h"
#include "platform/SchemaVersion.h"
#include "platform/SqlDialect.h"
#include "support/SharedSession.h"
#include "support/TestSupport.h"

using namespace lumetra;
using namespace lumetra::test;

namespace {
// True on the server engine, whose branches use PostgreSQL SQL; the other branches use SQLite SQL.
bool server() {
    return testEngine() == Engine::Server;
}

// Every row of every catalogue table, each value as text, in a fixed order.
QStringList snapshot(Connection& c) {
    // Reads only what the catalogue lists, so a foreign table or an extra column never shows here;
    // tests that plant one count it separately.
    QStringList out;
    for (const CatalogueTable& table : ColumnCatalogue::mainTables()) {
        QStringList columns;
        for (int i = 0; i < table.columnCount; ++i)
            columns << SqlDialect::quote(QString::fromUtf8(table.columns[i].name));
        QStringList order;
        // Sorts by position over the full column list, "ORDER BY 1, 2, 3" for three columns. Rows
        // that still tie are identical as text or nearly so, which keeps the list independent of
        // the order in which a restore wrote them.
        for (int i = 1; i <= table.columnCount; ++i) order << QString::number(i);
        Recordset rs;
        const QString name = QString::fromUtf8(table.name);
        if (!c.query(
                rs,
                QStringLiteral("SELECT %1 FROM %2 ORDER BY %3")
                    .arg(columns.join(QStringLiteral(", ")), SqlDialect::quote(name), order.join(QStringLiteral(", "))),
                {}, name)) {
            // A table that cannot be read adds its error as a line instead of ending the snapshot,
            // so the remaining tables are still compared.
            out << name + QStringLiteral(": ") + c.lastError();
            continue;
        }
        for (rs.moveFirst(); !rs.eof(); rs.moveNext()) {
            QStringList values;
            for (int i = 0; i < table.columnCount; ++i) {
                const QVariant v = rs.value(i);
                // Null is tested first so that it differs from an empty text. Bytes become hex,
                // since reading them as text could lose some: 00 01 fe ff gives "0001feff".
                values << (v.isNull()                            ? QStringLiteral("NULL")
                           : v.typeId() == QMetaType::QByteArray ? QString::fromLatin1(v.toByteArray().toHex())
                                                                 : v.toString());
            }
            out << name + QStringLiteral(": ") + values.join(QLatin1Char('|'));
        }
    }
    return out;
}

// One row in every catalogue table with a value in every column, of the column's kind.
bool fillEveryTable(Connection& c, const QString& seed, QString* error) {
    // The seed makes two fills differ: "甲" has length 1 and gives integers of 701, "乙乙" gives 702,
    // and texts start with the seed. That lets a second fill go in beside the first without
    // repeating its text or integer keys.
    for (const CatalogueTable& table : ColumnCatalogue::mainTables()) {
        const QString name = QString::fromUtf8(table.name);
        // The version row decides whether a backup is accepted, so it is left as it stands.
        if (name == SchemaVersion::table()) continue;
        QStringList columns, marks;
        QVariantList values;
        for (int i = 0; i < table.columnCount; ++i) {
            const CatalogueColumn& column = table.columns[i];
            // An identity column (the first, "…ID") takes its value from its counter.
            if (i == 0 && column.kind == FieldKind::Integer && QString::fromUtf8(column.name).endsWith(u"ID")) continue;
            // Names, marks and values grow together, one each per column; the n-th mark is bound
            // to the n-th value.
            columns << SqlDialect::quote(QString::fromUtf8(column.name));
            marks << QStringLiteral("?");
            switch (column.kind) {
                case FieldKind::Integer:
                    // Addition binds tighter than <<, so the sum is appended as one value.
                    values << 700 + seed.size();
                    break;
                case FieldKind::Real:
                    values << 12.25;
                    break;
                case FieldKind::DateTime:
                    values << QDateTime(QDate(2026, 3, 5), QTime(8, 5, 7));
                    break;
                case FieldKind::Bytes:
                    // The length is given because the data starts with a zero byte; without it the
                    // array would end there and be empty.
                    values << QByteArray("\x00\x01\xfe\xff", 4);
                    break;
                default:
                    // Column kinds not listed above get text, for example "甲" before the column's
                    // name.
                    values << seed + QString::fromUtf8(column.name);
                    break;
            }
        }
        const ExecResult r = c.execute(
            QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                .arg(SqlDialect::quote(name), columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))),
            values);
        // Stops at the first table that fails and names it; rows already inserted stay in the
        // database.
        if (!r) {
            if (error) *error = name + QStringLiteral(": ") + r.error;
            return false;
        }
    }
    return true;
}
}  // namespace

// Qt Test runs the slots in the order they are declared and calls a test once for each row of its
// _data slot. A failed QVERIFY or QCOMPARE returns from the function at once, so statements after
// it, the clearing up included, do not run.
class RestoreContentsTest : public QObject {
    Q_OBJECT
    DatabaseFixture db;
    // Holds the backups and is deleted with them when the test object goes.
    QTemporaryDir folder;
    // Numbers folders and files for all helpers and tests. Backups use a fixed time and so share
    // one file name; only the number keeps them apart.
    int backups = 0;

    // Dereferenced without a check, so it can be used only once initTestCase has shared the
    // fixture's connection.
    Connection& shared() { return *appContext().sharedConnection; }
    // Returns the path of the file written. On failure it returns the error in angle brackets
    // instead, so a caller checks isFile() and prints the returned text as the reason.
    QString backUp(Connection& c) {
        QDir dir(folder.path());
        const QString sub = QStringLiteral("b%1").arg(++backups);
        dir.mkdir(sub);
        const MaintenanceResult r = BackupMainDatabase(c, dir.filePath(sub), QDateTime(QDate(2026, 3, 5), QTime(9, 0)));
        if (!r) return QStringLiteral("<backup failed: %1>").arg(r.error);
        // The name is derived from the time, so this must be the same time as the one given to the
        // backup above.
        return QDir(dir.filePath(sub)).filePath(BackupFileName(QDateTime(QDate(2026, 3, 5), QTime(9, 0))));
    }
    // A backup written by a tool rather than by this program.
    QString toolBackup(Connection& c) {
        // Follows backUp in returning either a path or a bracketed error.
        const QString file = folder.filePath(QStringLiteral("tool%1.bak").arg(++backups));
        QString error;
        // The full qualification is needed: inside the class the plain name means this member,
        // which would hide the support function.
        return lumetra::test::toolBackup(c, file, &error) ? file : QStringLiteral("<%1>").arg(error);
    }
    // Unlike backUp it hands back the whole result and lets the caller choose the folder, for
    // tests that inspect the refusal and check that no file was left.
    MaintenanceResult backUpInto(const QString& sub) {
        QDir dir(folder.path());
        dir.mkdir(sub);
        return BackupMainDatabase(shared(), dir.filePath(sub), QDateTime(QDate(2026, 3, 5), QTime(9, 0)));
    }
    // Restores over the live database. The shared connection is reopened if the restore left it
    // closed, so the caller can take a snapshot straight away, after a failure too.
    MaintenanceResult restore(const QString& file) {
        const MaintenanceResult r = RestoreMainDatabase(shared(), engineTarget(), file);
        if (!shared().isOpen()) shared().open(engineTarget());
        return r;
    }
    bool exec(const QString& sql) {
        // An empty statement counts as done; the "missing" row of
        // catalogueTableNotATableRefused_data relies on it.
        if (sql.isEmpty()) return true;
        const ExecResult r = shared().execute(sql);
        // QVERIFY(exec(...)) would report only a false value, so the statement and the engine's
        // error are logged here.
        if (!r) qWarning("%s: %s", qPrintable(sql), qPrintable(r.error));
        return r.ok;
    }
    // Reads the first value as an integer, so it also serves for single values such as max("ID");
    // a null value reads as 0.
    int count(const QString& sql) { return shared().scalar(sql).toInt(); }

private slots:
    // The fixture must be set up before its connection is shared, and every helper below depends
    // on that sharing.
    void initTestCase() {
        QString error;
        QVERIFY2(db.setUp(&error), qPrintable(error));
        shareFixtureConnection(db);
    }
    // Runs after each test and each data row, also when the test stopped early. The connection has
    // to be open before the DELETE, and a leftover '后来的会员' would make the next test's insert of
    // the same unique number fail.
    void cleanup() {
        if (!shared().isOpen()) shared().open(engineTarget());
        exec(QStringLiteral("DELETE FROM \"会员信息表\" WHERE \"会员编号\" = '后来的会员'"));
    }

    // A backup (written by a tool) that holds anything beside the system's tables, columns, keys
    // and rows is refused with the object named, and the database stays as it was.
    void foreignObjectsRefused_data() {
        QTest::addColumn<QStringList>("plant");   // made before the backup
        QTest::addColumn<QStringList>("remove");  // undone after it
        QTest::addColumn<QString>("named");
        QTest::addColumn<QString>("present");  // counts the object in the database
        // Both queries are patterns: %1 becomes the object's name. pg_class lists tables, views
        // and indexes but neither triggers nor functions, which is why those rows query pg_trigger
        // and pg_proc instead.
        const QString master = QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name = '%1'");
        const QString relation = QStringLiteral("SELECT count(*) FROM pg_class WHERE relname = '%1'");
        const QString& objects = server() ? relation : master;
        // The trigger that undid every later admin password change.
        if (server()) {
            // The trigger depends on its function, so the function is created first and dropped
            // last.
            QTest::newRow("trigger")
                << QStringList{"CREATE FUNCTION \"保留旧密码\"() RETURNS trigger LANGUAGE plpgsql AS "
                               "$$BEGIN NEW.\"用户密码\" := OLD.\"用户密码\"; RETURN NEW; END$$",
                               "CREATE TRIGGER \"撤销改密\" BEFORE UPDATE ON \"管理员表\" FOR EACH ROW EXECUTE "
                               "FUNCTION \"保留旧密码\"()"}
                << QStringList{"DROP TRIGGER \"撤销改密\" ON \"管理员表\"", "DROP FUNCTION \"保留旧密码\"()"}
                << "触发器“管理员表 撤销改密”"
                << "SELECT count(*) FROM pg_trigger WHERE tgname = '撤销改密'";
            // A function belongs to no table, so it shows that the check looks beyond the tables
            // and what hangs on them. The expected name includes the argument list, "()".
            QTest::newRow("function") << QStringList{"CREATE FUNCTION \"外来函数\"() RETURNS integer LANGUAGE sql "
                                                     "AS 'SELECT 1'"}
                                      << QStringList{"DROP FUNCTION \"外来函数\"()"} << "函数“外来函数()”"
                                      << "SELECT count(*) FROM pg_proc WHERE proname = '外来函数'";
            // Beside the record numbers' index by length: any other expression is a foreign one.
            QTest::newRow("index on another expression")
                << QStringList{"CREATE INDEX \"外来索引\" ON \"考勤记录表\" (lower(\"记录编号\"), \"记录编号\")"}
                << QStringList{"DROP INDEX \"外来索引\""} << "索引“外来索引”"
                << relation.arg(QStringLiteral("外来索引"));
        } else {
            // A SQLite trigger cannot assign to the new row, so this one writes the old password
            // back afterwards. Its expected name lacks the table that the server's name carries.
            QTest::newRow("trigger") << QStringList{"CREATE TRIGGER \"撤销改密\" AFTER UPDATE ON \"管理员表\" BEGIN "
                                                    "UPDATE \"管理员表\" SET \"用户密码\" = old.\"用户密码\" "
                                                    "WHERE \"用户名称\" = old.\"用户名称\"; END"}
                                     << QStringList{"DROP TRIGGER \"撤销改密\""} << "触发器“撤销改密”"
                                     << master.arg(QStringLiteral("撤销改密"));
        }
        QTest::newRow("view") << QStringList{"CREATE VIEW \"会员视图\" AS SELECT \"会员编号\" FROM \"会员信息表\""}
                              << QStringList{"DROP VIEW \"会员视图\""} << "视图“会员视图”"
                              << objects.arg(QStringLiteral("会员视图"));
        // The table is given a row, so it holds data as well as a definition.
        QTest::newRow("table outside the catalogue")
            << QStringList{"CREATE TABLE \"外来表\" (\"内容\" TEXT)", "INSERT INTO \"外来表\" VALUES ('x')"}
            << QStringList{"DROP TABLE \"外来表\""} << "数据表“外来表”" << objects.arg(QStringLiteral("外来表"));
        // A column has no entry of its own in sqlite_master, so it is counted through the column
        // listing of each engine.
        QTest::newRow("column outside the catalogue")
            << QStringList{"ALTER TABLE \"收费时段表\" ADD COLUMN \"外来列\" TEXT"}
            << QStringList{"ALTER TABLE \"收费时段表\" DROP COLUMN \"外来列\""} << "数据表“收费时段表”的列“外来列”"
            << (server()
                    ? QStringLiteral("SELECT count(*) FROM information_schema.columns WHERE column_name = '外来列'")
                    : QStringLiteral("SELECT count(*) FROM pragma_table_info('收费时段表') WHERE name = '外来列'"));
    }
    void foreignObjectsRefused() {
        QFETCH(QStringList, plant);
        QFETCH(QStringList, remove);
        QFETCH(QString, named);
        QFETCH(QString, present);
        for (const QString& sql : plant) QVERIFY(exec(sql));
        // Proves that planting worked and that the counting query finds the object; without this
        // the zero expected after the restore would prove nothing.
        QCOMPARE(count(present), 1);
        // The tool is needed here: the program's own backup leaves such objects out or is refused,
        // as plantedObjectsLeftOutOfBackup shows.
        const QString file = toolBackup(shared());
        QVERIFY2(QFileInfo(file).isFile(), qPrintable(file));
        for (const QString& sql : remove) QVERIFY(exec(sql));
        // Makes the database differ from the backup. If the restore replaced anything, this member
        // would be gone and the snapshots would differ.
        QVERIFY(exec(QStringLiteral("INSERT INTO \"会员信息表\" (\"会员编号\") VALUES ('后来的会员')")));
        const QStringList before = snapshot(shared());

        const MaintenanceResult r = restore(file);
        QVERIFY(!r.ok);
        // The prefix ties the refusal to foreign objects, so a restore failing for some other
        // reason does not pass.
        QVERIFY2(r.reason.startsWith(QStringLiteral("备份文件含有本系统数据以外的对象：")),
                 qPrintable(r.reason + QLatin1Char(' ') + r.error));
        QVERIFY2(r.reason.contains(named), qPrintable(r.reason));
        // The snapshot cannot show a foreign object, so its absence is checked by count.
        QCOMPARE(count(present), 0);
        QCOMPARE(snapshot(shared()), before);
        QVERIFY(exec(QStringLiteral("DELETE FROM \"会员信息表\" WHERE \"会员编号\" = '后来的会员'")));
    }

    // The same objects left in the live database (by a tool or an administrator) never enter a
    // backup this program writes: it restores, every row as it was backed up; the embedded
    // backup's message names what it left out. A column the server's tables carry beyond the
    // catalogue would make the backup one the restore refuses: it is not written.
    void plantedObjectsLeftOutOfBackup_data() { foreignObjectsRefused_data(); }
    void plantedObjectsLeftOutOfBackup() {
        QFETCH(QStringList, plant);
        QFETCH(QStringList, remove);
        QFETCH(QString, named);
        for (const QString& sql : plant) QVERIFY(exec(sql));
        // Taken with the object still planted; the restore must reproduce these rows although the
        // object itself was not written.
        const QStringList backedUp = snapshot(shared());
        const QString sub = QStringLiteral("planted%1").arg(++backups);
        const MaintenanceResult written = backUpInto(sub);
        const QString file =
            QDir(folder.filePath(sub)).filePath(BackupFileName(QDateTime(QDate(2026, 3, 5), QTime(9, 0))));
        // Only the column row has "的列" in its expected name, as in 数据表“收费时段表”的列“外来列”, so this
        // branch takes that single case on the server.
        if (server() && named.contains(QStringLiteral("的列"))) {
            QVERIFY(!written.ok);
            QVERIFY2(written.reason.contains(named), qPrintable(written.reason));
            // A refused backup must not leave a partial file that could later be taken for a good
            // one.
            QVERIFY(QDir(folder.filePath(sub)).isEmpty());
            // No restore follows on this path, so the planted column has to be dropped by hand
            // before returning.
            for (const QString& sql : remove) QVERIFY(exec(sql));
            return;
        }
        QVERIFY2(written.ok, qPrintable(written.reason + u' ' + written.error));
        // A successful backup can still carry a reason: on the embedded engine it lists what was
        // left out. On the server only success is checked.
        if (!server()) {
            QVERIFY2(written.reason.startsWith(QStringLiteral("以下对象不属于本系统的数据，未写入备份：")),
                     qPrintable(written.reason));
            QVERIFY2(written.reason.contains(named), qPrintable(written.reason));
        }
        // This row is newer than the backup, so the restore has to remove it for the snapshots to
        // match.
        QVERIFY(exec(QStringLiteral("INSERT INTO \"会员信息表\" (\"会员编号\") VALUES ('后来的会员')")));
        const MaintenanceResult r = restore(file);
        QVERIFY2(r.ok, qPrintable(r.reason + u' ' + r.error));
        QCOMPARE(snapshot(shared()), backedUp);
        // What the restore replaced went with it; a function stays in the server's database.
        for (const QString& sql : remove) shared().execute(sql);
    }

    // A catalogue table replaced by a view, or gone: backup and restore refuse naming it.
    void catalogueTableNotATableRefused_data() {
        QTest::addColumn<QString>("replace");
        QTest::addColumn<QString>("named");
        QTest::newRow("a view in its place") << "CREATE VIEW \"会员类别表\" AS SELECT * FROM \"会员类别表_原\""
                                             << "数据表“会员类别表”被换成了视图";
        // With no statement to run, the table simply stays renamed and nothing has its name.
        QTest::newRow("missing") << ""
                                 << "数据表“会员类别表”已不存在";
    }
    void catalogueTableNotATableRefused() {
        QFETCH(QString, replace);
        QFETCH(QString, named);
        // Made while the table is still in place, so the later refusal can only come from the
        // state of the live database, not from the file.
        const QString good = backUp(shared());
        QVERIFY2(QFileInfo(good).isFile(), qPrintable(good));
        // Renaming instead of dropping keeps the table's rows and keys, so it can be put back
        // unchanged.
        QVERIFY(exec(QStringLiteral("ALTER TABLE \"会员类别表\" RENAME TO \"会员类别表_原\"")));
        QVERIFY(exec(replace));
        // Backup and restore both run before either result is checked. A failed check returns at
        // once, and cleanup() does not undo the rename.
        const MaintenanceResult written = backUpInto(QStringLiteral("replaced%1").arg(++backups));
        const MaintenanceResult restored = restore(good);
        // The view holds the table's name and must go before the table can take it back.
        if (!replace.isEmpty()) QVERIFY(exec(QStringLiteral("DROP VIEW \"会员类别表\"")));
        QVERIFY(exec(QStringLiteral("ALTER TABLE \"会员类别表_原\" RENAME TO \"会员类别表\"")));
        QVERIFY(!written.ok);
        QVERIFY2(written.reason.contains(named), qPrintable(written.reason + u' ' + written.error));
        QVERIFY(!restored.ok);
        QVERIFY2(restored.reason.contains(named), qPrintable(restored.reason + u' ' + restored.error));
        // The line after the heading has to speak of the database, as the backup file is not at
        // fault here.
        QVERIFY(MaintenanceMessage(restored, QStringLiteral("恢复成功！"), QStringLiteral("恢复失败！"))
                    .startsWith(QStringLiteral("恢复失败！\n数据库中本系统的")));
    }

    // A pg_dump archive whose table entry carries a statement of its own beside the table's
    // definition (the archive's entries are written by whoever made the file): nothing of it runs.
    void tamperedArchiveEntryRefused() {
        if (!server()) QSKIP("pg_dump archives are the server's");
        const QString file = backUp(shared());
        QFile in(file);
        QVERIFY(in.open(QIODevice::ReadOnly));
        QByteArray bytes = in.readAll();
        in.close();
        // Must match the archive byte for byte, spaces and line ends included, because it is
        // searched for as plain bytes.
        const QByteArray definition =
            "CREATE TABLE public.\"收费时段表\" (\n    \"时段编号\" text,\n    \"时段名称\" text\n);\n";
        const qsizetype at = bytes.indexOf(definition);
        // Fails when the text is not found (-1), and makes sure there is room in front of it for
        // the five bytes read below.
        QVERIFY(at > 5);
        // A string is a sign byte and its length in four bytes, then the text.
        const auto lengthBytes = [](qsizetype n) {
            // The first byte stays 0 for a positive sign and the length follows with its lowest
            // byte first: 300 gives 00 2c 01 00 00.
            QByteArray b(5, '\0');
            for (int i = 0; i < 4; ++i) b[1 + i] = char((n >> (8 * i)) & 0xff);
            return b;
        };
        // Confirms the assumed layout on the untouched file, so the change below is known to hit
        // the real length field.
        QCOMPARE(bytes.mid(at - 5, 5), lengthBytes(definition.size()));
        // The server runs as an account of its own: the folder lets it leave its mark.
        QTemporaryDir marks;
        // Each hexadecimal digit is one class of user and 7 means read, write and execute, so
        // everyone may create files in the folder.
        QVERIFY(QFile::setPermissions(marks.path(), QFileDevice::Permissions(0x7777)));
        const QString mark = marks.filePath(QStringLiteral("ran"));
        // COPY ... TO PROGRAM runs a command on the server's host. The command creates the mark
        // file, so the existence of that file tells whether the added statement ran.
        const QByteArray tampered =
            definition + "COPY (SELECT 1) TO PROGRAM 'touch " + QFile::encodeName(mark) + "';\n";
        // The length covers the added statement too; with the old length a reader would stop
        // before it and misread what follows.
        const QByteArray length = lengthBytes(tampered.size());
        // Replaces the prefix and the text together: with the text at 1000, the replaced range
        // starts at 995 and is five bytes longer than the definition.
        bytes.replace(at - 5, definition.size() + 5, length + tampered);
        const QString hostile = folder.filePath(QStringLiteral("tampered.bak"));
        QFile out(hostile);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(bytes);
        out.close();
        QVERIFY(exec(QStringLiteral("INSERT INTO \"会员信息表\" (\"会员编号\") VALUES ('后来的会员')")));
        const QStringList before = snapshot(shared());

        const MaintenanceResult r = restore(hostile);
        // Checked before the result, since a restore could run the statement and still report a
        // failure.
        QVERIFY2(!QFile::exists(mark), "the archive ran a program on the database host");
        QVERIFY(!r.ok);
        // The refusal must name the table whose entry was changed, not just reject the file.
        QVERIFY2(r.reason.contains(QStringLiteral("数据表“收费时段表”")), qPrintable(r.reason + u' ' + r.error));
        QCOMPARE(snapshot(shared()), before);
        QVERIFY(exec(QStringLiteral("DELETE FROM \"会员信息表\" WHERE \"会员编号\" = '后来的会员'")));
    }

    // Every catalogue table, every column kind, rows of the creation script and rows of the
    // operators: the restore brings back exactly what the backup held.
    void everyTableRoundTrip() {
        QString error;
        QVERIFY2(fillEveryTable(shared(), QStringLiteral("甲"), &error), qPrintable(error));
        // A table emptied before the backup, its counter past its rows.
        for (int i = 0; i < 3; ++i)
            QVERIFY(exec(QStringLiteral("INSERT INTO \"考察类别表\" (\"考察类别\") VALUES ('旧的')")));
        // The highest number handed out before the table is emptied. It must be above 0 for the
        // check at the end, that numbering starts again at 1, to mean anything.
        const int emptiedId = shared().scalar(QStringLiteral("SELECT max(\"ID\") FROM \"考察类别表\"")).toInt();
        QVERIFY(emptiedId > 0);
        QVERIFY(exec(QStringLiteral("DELETE FROM \"考察类别表\"")));
        const QStringList backedUp = snapshot(shared());
        const QString file = backUp(shared());
        // Together with the second fill this covers rows that were removed and rows that were
        // added since the backup.
        QVERIFY(exec(QStringLiteral("DELETE FROM \"档案所在选项表\"")));
        QVERIFY(exec(QStringLiteral("DELETE FROM \"会员信息表\"")));
        QVERIFY2(fillEveryTable(shared(), QStringLiteral("乙乙"), &error), qPrintable(error));
        // Guards the comparison after the restore: if nothing had changed, a restore that did
        // nothing would pass.
        QVERIFY(snapshot(shared()) != backedUp);

        const MaintenanceResult r = restore(file);
        QVERIFY2(r.ok, qPrintable(r.error));
        QCOMPARE(snapshot(shared()), backedUp);
        // The identity counters go on after the restored rows.
        QVERIFY(exec(QStringLiteral("INSERT INTO \"档案所在选项表\" (\"档案所在\") VALUES ('新的')")));
        // The new row must have the highest ID, which holds only if the counter was moved past the
        // restored rows.
        QCOMPARE(shared().scalar(QStringLiteral("SELECT max(\"ID\") FROM \"档案所在选项表\"")).toInt(),
                 shared()
                     .scalar(QStringLiteral("SELECT \"ID\" FROM \"档案所在选项表\" WHERE \"档案所在\" = '新的'"))
                     .toInt());
        QVERIFY(exec(QStringLiteral("DELETE FROM \"档案所在选项表\" WHERE \"档案所在\" = '新的'")));
        // Counters follow the rows restored, not the backup's own counter.
        QVERIFY(exec(QStringLiteral("INSERT INTO \"考察类别表\" (\"考察类别\") VALUES ('新的')")));
        // The backup held no rows of this table, so numbering starts at 1 although its counter had
        // already reached emptiedId. The query needs no WHERE because the new row is the only one.
        QCOMPARE(shared().scalar(QStringLiteral("SELECT \"ID\" FROM \"考察类别表\"")).toInt(), 1);
        QVERIFY(exec(QStringLiteral("DELETE FROM \"考察类别表\"")));
    }

    // A backup of a database made by the creation script of an earlier commit, holding the rows
    // `statements` add; the database itself is gone again.
    QString olderBackup(const QString& commit, const QStringList& statements, int version) {
        // The old script runs in a sibling database, so the shared one is not touched while the
        // backup is made. Failures come back as bracketed text, as with backUp.
        const QString suffix = QStringLiteral("_older");
        QString error;
        if (!createSiblingDatabase(
                suffix, QStringLiteral(LUMETRA_SOURCE_DIR "/tests/data/schema/sqldb-%1.db").arg(commit), &error))
            return QStringLiteral("<%1>").arg(error);
        QString file;
        {
            // The inner block destroys this connection before the database is dropped; PostgreSQL
            // refuses to drop a database that still has sessions.
            Connection older;
            if (!older.open(siblingTarget(suffix))) return QStringLiteral("<%1>").arg(older.lastError());
            for (const QString& sql : statements)
                if (const ExecResult r = older.execute(sql); !r) return QStringLiteral("<%1: %2>").arg(sql, r.error);
            // Makes sure the script really yields the version the test is about; otherwise the
            // restore would go through a different upgrade unnoticed.
            if (const int found = SchemaVersion::read(older).version; found != version)
                return QStringLiteral("<version %1>").arg(found);
            file = toolBackup(older);
        }
        dropSiblingDatabase(suffix);
        return file;
    }

    // A backup made by the creation script of an earlier release restores and is upgraded.
    void olderBackupRestoresUpgraded() {
        // The data row is written with the columns the old script had, and the script is expected
        // to read as version 3.
        const QString file =
            olderBackup(QStringLiteral("392a9ba"),
                        {QStringLiteral("INSERT INTO \"会员信息表\" (\"会员编号\", \"姓名\", \"管理人\") "
                                        "VALUES ('HY2019010007', '老会员', '甲')")},
                        3);
        QVERIFY2(QFileInfo(file).isFile(), qPrintable(file));
        const MaintenanceResult r = restore(file);
        QVERIFY2(r.ok, qPrintable(r.error));
        // The version must be both recorded in the database and current, which shows that the
        // restore ended with an upgraded schema.
        const SchemaVersion::Reading reading = SchemaVersion::read(shared());
        QVERIFY(reading.recorded);
        QCOMPARE(reading.version, SchemaVersion::kCurrent);
        QCOMPARE(
            shared().scalar(QStringLiteral("SELECT \"姓名\" FROM \"会员信息表\" WHERE \"管理人\" = '甲'")).toString(),
            QStringLiteral("老会员"));
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM \"已删除会员编号表\"")), 0);
        // The upgrade must replace the recorded version, not add a second row beside the old one.
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM \"数据库版本表\"")), 1);
    }

    // An older backup whose rows break a key a later step adds (two payments of one month, from
    // before that was refused) restores with every row, as its upgrade would keep them: the key
    // waits until the rows are mended. A backup of a version that had the key cannot hold them.
    void olderBackupBreakingAKeyRestoresEveryRow_data() {
        QTest::addColumn<QString>("commit");
        QTest::addColumn<int>("version");
        QTest::newRow("first script: a month paid twice, a node id used twice") << "6a14482" << 1;
        QTest::newRow("node ids unique: a month paid twice") << "df40d2a" << 2;
    }
    void olderBackupBreakingAKeyRestoresEveryRow() {
        QFETCH(QString, commit);
        QFETCH(int, version);
        QStringList rows;
        // Two payments of one person for 201903 that differ only in 明细编号, so they break only the
        // key on person and month.
        for (const QString& number : {QStringLiteral("MX01"), QStringLiteral("MX02")})
            rows << QStringLiteral(
                        "INSERT INTO \"收费明细表\" (\"明细编号\", \"人员编号\", \"缴费年月\") "
                        "VALUES ('%1', 'HY2019010007', '201903')")
                        .arg(number);
        // Version 2 already has the key on node ids and would refuse the second row, so the double
        // node is planted for version 1 alone.
        const bool nodesTwice = version < 2;
        if (nodesTwice)
            for (const QString& name : {QStringLiteral("一车间"), QStringLiteral("二车间")})
                rows << QStringLiteral("INSERT INTO \"组织机构信息表\" (\"本ID\", \"机构名称\") VALUES (7, '%1')")
                            .arg(name);
        const QString file = olderBackup(commit, rows, version);
        QVERIFY2(QFileInfo(file).isFile(), qPrintable(file));
        const MaintenanceResult r = restore(file);
        QVERIFY2(r.ok, qPrintable(r.reason + u' ' + r.error));
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM \"收费明细表\" WHERE \"缴费年月\" = '201903'")), 2);
        // For version 2 no node was planted, so the expected count is 0.
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM \"组织机构信息表\" WHERE \"本ID\" = 7")),
                 nodesTwice ? 2 : 0);
        QCOMPARE(SchemaVersion::read(shared()).version, SchemaVersion::kCurrent);
        QList<SchemaVersion::PendingKey> pending;
        // Succeeds although keys are still waiting: clashing rows are reported through pending,
        // not as a failure. Version 1 leaves two keys waiting, payments and nodes; version 2
        // leaves only the payments.
        QVERIFY(SchemaVersion::completeKeys(shared(), pending, nullptr));
        QCOMPARE(pending.size(), nodesTwice ? 2 : 1);
        // Mended, the keys are added and hold.
        QVERIFY(exec(QStringLiteral("DELETE FROM \"收费明细表\" WHERE \"明细编号\" = 'MX02'")));
        // For version 2 there is no '二车间'; the UPDATE then changes no row and still succeeds.
        QVERIFY(exec(QStringLiteral("UPDATE \"组织机构信息表\" SET \"本ID\" = 8 WHERE \"机构名称\" = '二车间'")));
        // The second call must bring the list up to date, as it still holds the keys found waiting
        // by the first.
        QVERIFY(SchemaVersion::completeKeys(shared(), pending, nullptr));
        QVERIFY(pending.isEmpty());
        // An empty pending list says only that nothing waits, so each key is also looked up in the
        // database itself.
        for (const SchemaVersion::AddedKey& key : SchemaVersion::addedKeys())
            QVERIFY(SchemaVersion::hasKey(shared(), key));
        // The restored rows are now part of the shared database, and the next data row and later
        // tests expect these tables empty.
        QVERIFY(exec(QStringLiteral("DELETE FROM \"收费明细表\"")));
        QVERIFY(exec(QStringLiteral("DELETE FROM \"组织机构信息表\"")));
    }

    // A backup whose tables have other column types, no NOT NULL, no keys, no identity, a counter
    // at its maximum and a key of their own restores into the creation script's shape: member
    // numbers are unique again, a new member saves, and a new node gets the next identity.
    void weakerShapeRestoresIntoScriptShape() {
        QVERIFY(
            exec(QStringLiteral("INSERT INTO \"会员信息表\" (\"会员编号\", \"姓名\", \"家庭人口数\") "
                                "VALUES ('HY01', '同名', 3)")));
        QVERIFY(
            exec(QStringLiteral("INSERT INTO \"组织机构信息表\" (\"本ID\", \"机构名称\", \"TreeCode\") "
                                "VALUES (1, '总会', '0>1')")));
        // The highest node ID before the backup; the node added after the restore must get the
        // number right after it.
        const int nodeId = count(QStringLiteral("SELECT max(\"ID\") FROM \"组织机构信息表\""));
        QString file;
        if (server()) {
            // The server's archive is not a database that SQL can alter, so the live tables are
            // weakened before the backup and the restore has to bring their shape back. 2147483647
            // is the largest 32-bit integer, so the next member number drawn from that counter
            // would fail.
            for (const char* sql : {"ALTER TABLE \"会员信息表\" DROP CONSTRAINT \"会员信息表_会员编号_key\"",
                                    "ALTER TABLE \"会员信息表\" ALTER COLUMN \"会员编号\" DROP NOT NULL",
                                    "ALTER TABLE \"会员信息表\" ALTER COLUMN \"家庭人口数\" TYPE text",
                                    "CREATE UNIQUE INDEX \"ix_外加的唯一\" ON \"会员信息表\" (\"姓名\")",
                                    "SELECT setval(pg_get_serial_sequence('\"会员信息表\"', '会员ID'), 2147483647)",
                                    "ALTER TABLE \"组织机构信息表\" ALTER COLUMN \"ID\" DROP IDENTITY"})
                QVERIFY(exec(QString::fromUtf8(sql)));
            file = backUp(shared());
        } else {
            // An embedded backup is itself a database file, so it is weakened directly and the
            // live tables keep their shape.
            file = backUp(shared());
            Connection weak;
            QVERIFY(weak.openFile(file));
            // CREATE TABLE ... AS SELECT copies names and rows but no keys, NOT NULL or identity.
            // 9223372036854775807 is the largest row number SQLite has, so a node counter restored
            // as it stands could give out no further ID.
            for (const char* sql :
                 {"CREATE TABLE \"会员信息表_弱\" AS SELECT * FROM \"会员信息表\"", "DROP TABLE \"会员信息表\"",
                  "ALTER TABLE \"会员信息表_弱\" RENAME TO \"会员信息表\"",
                  "CREATE UNIQUE INDEX \"ix_外加的唯一\" ON \"会员信息表\" (\"姓名\")",
                  "UPDATE sqlite_sequence SET seq = 9223372036854775807 WHERE name = '组织机构信息表'"})
                QVERIFY2(weak.execute(QString::fromUtf8(sql)).ok, qPrintable(weak.lastError()));
        }
        const MaintenanceResult r = restore(file);
        QVERIFY2(r.ok, qPrintable(r.reason + u' ' + r.error));
        // Reads the value, not a number of rows: on the server the text '3' has to come back as
        // the integer 3.
        QCOMPARE(count(QStringLiteral("SELECT \"家庭人口数\" FROM \"会员信息表\" WHERE \"会员编号\" = 'HY01'")), 3);
        // The weakened table would accept this second 'HY01'; a refusal shows the unique key is
        // back.
        QVERIFY(!shared()
                     .execute(QStringLiteral(
                         "INSERT INTO \"会员信息表\" (\"会员编号\", \"姓名\") VALUES ('HY01', '另一个')"))
                     .ok);
        // Leaves the member number null, which is refused only if NOT NULL is back as well.
        QVERIFY(!shared().execute(QStringLiteral("INSERT INTO \"会员信息表\" (\"姓名\") VALUES ('无编号')")).ok);
        // Uses the name of the existing member on purpose: the save can succeed only if the added
        // unique index on 姓名 did not come along with the backup.
        MemberForm form;
        form.texts.insert(QStringLiteral("姓名"), QStringLiteral("同名"));
        form.texts.insert(QStringLiteral("当前身份"), QStringLiteral("S01*在职会员"));
        form.texts.insert(QStringLiteral("入会时间"), QStringLiteral("2010年6月1日"));
        const MemberSaveResult saved =
            SaveMember(shared()).insert(form, QStringLiteral("HY"), QStringLiteral("年月"), 4, QStringLiteral("甲"));
        QVERIFY2(saved.saved(), qPrintable(saved.message + u' ' + saved.error));
        QVERIFY(exec(QStringLiteral("INSERT INTO \"组织机构信息表\" (\"本ID\", \"机构名称\") VALUES (2, '分会')")));
        // Shows that the counter was set from the rows: a highest ID of 5 gives 6, whatever
        // counter the backup carried.
        QCOMPARE(count(QStringLiteral("SELECT \"ID\" FROM \"组织机构信息表\" WHERE \"本ID\" = 2")), nodeId + 1);
        QVERIFY(exec(QStringLiteral("DELETE FROM \"会员信息表\"")));
        QVERIFY(exec(QStringLiteral("DELETE FROM \"组织机构信息表\"")));
    }

    // A value no save could write refuses the restore before anything is replaced, naming the
    // table, the row's key and the column.
    void valuesNoSaveWritesRefused_data() {
        QTest::addColumn<QStringList>("plant");  // before the backup
        // Empty where the test's own reset of the amounts and the date is enough. The identity row
        // on the embedded engine also clears sqlite_sequence, because deleting a row does not
        // lower its counter.
        QTest::addColumn<QStringList>("undo");   // after it
        QTest::addColumn<QString>("reason");     // how the refusal begins
        // Ends right after the opening quote of the value, so the comparison does not depend on
        // how each engine prints it.
        const QString row = QStringLiteral("备份文件中数据表“收费明细表”里明细编号为“MX91”的一行，列“%1”的值“");
        // Changes the row MX91, which the test inserts before it runs these statements.
        const QString set = QStringLiteral("UPDATE \"收费明细表\" SET \"%1\" = %2 WHERE \"明细编号\" = 'MX91'");
        QTest::newRow("amount past the bound")
            << QStringList{set.arg(u"实缴金额", u"1000000000000")} << QStringList{} << row.arg(u"实缴金额");
        QTest::newRow("negative amount") << QStringList{set.arg(u"应缴金额", u"-0.01")} << QStringList{}
                                         << row.arg(u"应缴金额");
        // PostgreSQL has a literal for infinity; in SQLite 9e999 is too large for a double and
        // becomes infinite.
        QTest::newRow("infinite amount") << QStringList{set.arg(u"实缴金额", server() ? u"'Infinity'" : u"9e999")}
                                         << QStringList{} << row.arg(u"实缴金额");
        if (server()) {
            QTest::newRow("not a number")
                << QStringList{set.arg(u"实缴金额", u"'NaN'")} << QStringList{} << row.arg(u"实缴金额");
            // The server refuses text in a number column, so the column is turned into text first.
            // The way back uses USING NULL because '十元' cannot be converted to a number.
            QTest::newRow("text in a number column")
                << QStringList{"ALTER TABLE \"收费明细表\" ALTER COLUMN \"实缴金额\" TYPE text",
                               set.arg(u"实缴金额", u"'十元'")}
                << QStringList{"ALTER TABLE \"收费明细表\" ALTER COLUMN \"实缴金额\" TYPE double precision USING NULL"}
                << QStringLiteral("备份文件中数据表“收费明细表”的列“实缴金额”有不能转换为本系统数据类型的值");
        } else {
            // SQLite stores such text in a date or number column as it is, so these values need no
            // change of the column there.
            QTest::newRow("unreadable date")
                << QStringList{set.arg(u"发生时间", u"'2026-13-45 99:00:00'")} << QStringList{} << row.arg(u"发生时间");
            QTest::newRow("text in a number column") << QStringList{set.arg(u"实缴金额", u"'十元'")} << QStringList{}
                                                     << row.arg(u"实缴金额") + QStringLiteral("十元”不是数");
        }
        // Identity values at the engine's maximum: every later save would fail.
        QTest::newRow("identity at the maximum")
            << QStringList{QStringLiteral("INSERT INTO \"会员信息表\" (\"会员ID\", \"会员编号\") VALUES (%1, 'HY91')")
                               .arg(server() ? QStringLiteral("2147483647") : QStringLiteral("9223372036854775807"))}
            << (server() ? QStringList{"DELETE FROM \"会员信息表\" WHERE \"会员编号\" = 'HY91'"}
                         : QStringList{"DELETE FROM \"会员信息表\" WHERE \"会员编号\" = 'HY91'",
                                       "DELETE FROM sqlite_sequence WHERE name = '会员信息表'"})
            << QStringLiteral(
                   "备份文件中数据表“会员信息表”里会员编号为“HY91”的一行，列“会员ID”的值“%1”超过本系统编号的上限")
                   .arg(server() ? QStringLiteral("2147483647") : QStringLiteral("9223372036854775807"));
        // The dates are listed per engine because each writes years before 1 in its own way, "BC"
        // on the server and a leading minus in SQLite's text.
        const QString date = QStringLiteral("备份文件中数据表“收费明细表”里明细编号为“MX91”的一行，列“发生时间”的值“");
        const QList<std::pair<const char*, QString>> dates =
            server() ? QList<std::pair<const char*, QString>>{{"year 500", "'0500-06-01'"},
                                                              {"year 1 BC", "'0001-06-01 BC'"},
                                                              {"44 BC", "'0044-03-15 BC'"},
                                                              {"infinity", "'infinity'"},
                                                              {"year 10000", "'10000-01-01'"}}
                     : QList<std::pair<const char*, QString>>{{"year 500", "'0500-06-01 00:00:00'"},
                                                              {"year 0", "'0000-06-01 00:00:00'"},
                                                              {"44 BC", "'-0044-03-15 00:00:00'"},
                                                              {"infinity", "'infinity'"}};
        for (const auto& [name, value] : dates)
            QTest::newRow(name) << QStringList{set.arg(u"发生时间", value)} << QStringList{} << date;
        // %1 stands for the member number in both places and %2 for the complaint. An empty number
        // therefore gives two empty pairs of quotes followed by 是空的.
        const QString member =
            QStringLiteral("备份文件中数据表“会员信息表”里会员编号为“%1”的一行，列“会员编号”的值“%1”%2");
        QTest::newRow("empty member number")
            << QStringList{"INSERT INTO \"会员信息表\" (\"会员编号\", \"姓名\") VALUES ('', '无编号')"}
            << QStringList{"DELETE FROM \"会员信息表\" WHERE \"姓名\" = '无编号'"} << member.arg(QString(), u"是空的");
        // PostgreSQL text cannot hold a zero character, so the server uses character 1 and SQLite
        // character 0. The expected reason stops at the S, before the unprintable character.
        QTest::newRow("control character in a member number")
            << QStringList{server() ? "INSERT INTO \"会员信息表\" (\"会员编号\", \"姓名\") VALUES ('S' || chr(1) || "
                                      "'2', '坏编号')"
                                    : "INSERT INTO \"会员信息表\" (\"会员编号\", \"姓名\") VALUES ('S' || char(0) || "
                                      "'2', '坏编号')"}
            << QStringList{"DELETE FROM \"会员信息表\" WHERE \"姓名\" = '坏编号'"}
            << QStringLiteral("备份文件中数据表“会员信息表”里会员编号为“S");
        // The two nodes have different IDs but the same parent and name, so their paths are equal
        // and neither can be told from the other by path.
        QTest::newRow("two nodes on one path")
            << QStringList{"INSERT INTO \"组织机构信息表\" (\"本ID\", \"父ID\", \"机构名称\") VALUES (91, 0, '同名分会')",
                           "INSERT INTO \"组织机构信息表\" (\"本ID\", \"父ID\", \"机构名称\") VALUES (92, 0, '同名分会')"}
            << QStringList{"DELETE FROM \"组织机构信息表\" WHERE \"本ID\" IN (91, 92)"}
            << QStringLiteral("备份文件中组织机构“同名分会”与另一机构的路径同为“同名分会”");
        // The unique index has to go before the second payment can be inserted. The undo deletes
        // that payment first, since the index cannot be created while the two rows clash.
        QTest::newRow("a month paid twice")
            << QStringList{"DROP INDEX \"ux_收费明细表_人员编号_缴费年月\"",
                           "INSERT INTO \"收费明细表\" (\"明细编号\", \"人员编号\", \"缴费年月\") "
                           "VALUES ('MX92', 'HY91', '2026年3月')"}
            << QStringList{"DELETE FROM \"收费明细表\" WHERE \"明细编号\" = 'MX92'",
                           "CREATE UNIQUE INDEX \"ux_收费明细表_人员编号_缴费年月\" ON \"收费明细表\" (\"人员编号\", "
                           "\"缴费年月\")"}
            << QStringLiteral("备份文件中数据表“收费明细表”有多行的列“人员编号”“缴费年月”同为“HY91”“2026年3月”");
    }
    void valuesNoSaveWritesRefused() {
        QFETCH(QStringList, plant);
        QFETCH(QStringList, undo);
        QFETCH(QString, reason);
        // The row that most of the planted statements change, with values a normal save could
        // write. It also is the first of the two payments in "a month paid twice".
        QVERIFY(
            exec(QStringLiteral("INSERT INTO \"收费明细表\" (\"明细编号\", \"人员编号\", \"缴费年月\", \"实缴金额\") "
                                "VALUES ('MX91', 'HY91', '2026年3月', 12.5)")));
        for (const QString& sql : plant) QVERIFY(exec(sql));
        // The program writes no backup its restore would refuse; a tool's copy is tried instead.
        const QString sub = QStringLiteral("refused%1").arg(++backups);
        const MaintenanceResult backedUp = backUpInto(sub);
        // Rows breaking a key the live database lacks are left to the restore: a key an older
        // release left pending looks the same there.
        if (!reason.contains(u"有多行的列")) {
            QVERIFY(!backedUp.ok);
            // The refusal must come without leaving a file behind.
            QVERIFY(QDir(folder.filePath(sub)).isEmpty());
            // The backup's complaint is expected to be the restore's with 数据库中 in place of 备份文件中.
            // replace() edits in place, so it works on a copy and reason stays intact for the
            // check after the restore.
            const QString live = QString(reason).replace(QStringLiteral("备份文件中"), QStringLiteral("数据库中"));
            if (!reason.contains(u"不能转换"))  // the server cannot compare a column of another type
                QVERIFY2(backedUp.reason.startsWith(live), qPrintable(backedUp.reason + u' ' + backedUp.error));
        }
        const QString file = toolBackup(shared());
        for (const QString& sql : undo) QVERIFY(exec(sql));
        // Comes after the undo, which may first have to give 实缴金额 its number type back. It clears
        // the planted amounts and dates, so the live database is clean of them and only the file
        // still holds them.
        QVERIFY(exec(
            QStringLiteral("UPDATE \"收费明细表\" SET \"实缴金额\" = 12.5, \"应缴金额\" = NULL, \"发生时间\" = NULL")));
        const QStringList before = snapshot(shared());
        const MaintenanceResult r = restore(file);
        QVERIFY(!r.ok);
        // Compares the beginning only, since the rows' reasons stop at or before the offending
        // value.
        QVERIFY2(r.reason.startsWith(reason), qPrintable(r.reason + u' ' + r.error));
        QCOMPARE(snapshot(shared()), before);
        // The next data row inserts MX91 again and needs the table empty.
        QVERIFY(exec(QStringLiteral("DELETE FROM \"收费明细表\"")));
    }

    // The server session ended while the restore fills the tables: the message names the lost
    // connection (not the file), and the database is as it was.
    void sessionEndedDuringRestore() {
        if (!server()) QSKIP("a server session only");
        const QString file = backUp(shared());
        QVERIFY(exec(QStringLiteral("INSERT INTO \"会员信息表\" (\"会员编号\") VALUES ('后来的会员')")));
        const QStringList before = snapshot(shared());
        // A second session is needed because the restore's own session is the one to be ended.
        Connection other;
        QVERIFY(other.open(engineTarget()));
        // The restore calls the hook with the name of each step. At "filling" the other session
        // ends every session on this database except itself, found by its own pid.
        setRestoreStepHook([&other](const QString& step) {
            if (step == QStringLiteral("filling"))
                other.scalar(
                    QStringLiteral("SELECT count(pg_terminate_backend(pid)) FROM pg_stat_activity WHERE "
                                   "datname = current_database() AND pid <> pg_backend_pid()"));
        });
        const MaintenanceResult r = restore(file);
        // Removed before the first check: the hook refers to the local connection, which is gone
        // once a failed check returns.
        setRestoreStepHook({});
        QVERIFY(!r.ok);
        const QString shown = MaintenanceMessage(r, QStringLiteral("恢复成功！"), QStringLiteral("恢复失败！"));
        // The technical line varies with the engine's error, so it is cut off here and only its
        // presence is checked next.
        QCOMPARE(withoutTechnicalLine(shown), QStringLiteral("恢复失败！\n") + connectionLostReason());
        QVERIFY(hasTechnicalLine(shown));
        // restore() has reopened the shared connection by now, so this reads the database through
        // a new session.
        QCOMPARE(snapshot(shared()), before);
    }

    // A backup of a newer release than this program is refused before anything is replaced.
    void newerBackupRefused() {
        // The live database is marked as newer only while the backup is made; afterwards its own
        // version is put back, so only the file is too new.
        QVERIFY(exec(QStringLiteral("UPDATE \"数据库版本表\" SET \"版本号\" = %1").arg(SchemaVersion::kCurrent + 1)));
        const QString file = toolBackup(shared());  // as a newer program writes it
        QVERIFY(exec(QStringLiteral("UPDATE \"数据库版本表\" SET \"版本号\" = %1").arg(SchemaVersion::kCurrent)));
        QVERIFY(exec(QStringLiteral("INSERT INTO \"会员信息表\" (\"会员编号\") VALUES ('后来的会员')")));
        const QStringList before = snapshot(shared());
        const MaintenanceResult r = restore(file);
        QVERIFY(!r.ok);
        // The first number is the version found in the backup and the second the highest this
        // program can use, one less in this test.
        QCOMPARE(r.reason,
                 QStringLiteral("该备份由较新版本的程序建立（数据库版本 %1），本程序只能使用到版本 %2 的数据库，"
                                "请先升级本程序。")
                     .arg(SchemaVersion::kCurrent + 1)
                     .arg(SchemaVersion::kCurrent));
        QCOMPARE(snapshot(shared()), before);
    }
};

// The class is declared in this .cpp file, so the code moc generates for its Q_OBJECT has to be
// included after it; without that the program would not link.
QTEST_MAIN(RestoreContentsTest)
#include "tst_db_restorecontents.moc"
