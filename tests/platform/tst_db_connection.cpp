/*
 * Exercises connections, recordsets and database creation on the engine chosen for the run: the
 * created schema, values written and read back, refused statements, rollback, concurrent writers,
 * LIKE matching, and the ways opening can fail. The slots share one database, and most of them one
 * connection, both set up in initTestCase. Tests that add scratch tables or rows to shared tables
 * therefore remove them before they end. The member row HY0001 is the exception: it stays, and
 * failingScriptLeavesNoDatabase later expects that table to hold at least one row.
 */
#include <QFile>
#include <QTemporaryDir>
#include <QUuid>
#include <QtTest>

#include "platform/ColumnCatalogue.h"
#include "platform/Connection.h"
#include "platform/DatabaseCreator.h"
#include "platform/ProgramFolder.h"
#include "support/ConnectionRace.h"
#include "support/TestSupport.h"

using namespace lumetra;
using namespace lumetra::test;

class ConnectionTest : public QObject {
    Q_OBJECT
    DatabaseFixture db;

private slots:
    // If this fails, Qt Test skips the remaining tests. The engine's name goes in front of the
    // error so that a report tells which of the two setups is broken.
    void initTestCase() {
        QString error;
        QVERIFY2(db.setUp(&error), qPrintable(testEngineName() + QStringLiteral(": ") + error));
    }

    void createdDatabaseHasEveryTableAndSeedRows() {
        Connection& c = *db.connection;
        for (const CatalogueTable& t : ColumnCatalogue::mainTables()) {
            Recordset rs;
            // The condition 1 = 0 returns no rows but still gives the field names. They are
            // compared as a list, so the order of the columns counts as well as their names.
            QVERIFY2(
                c.query(
                    rs,
                    QStringLiteral("SELECT * FROM %1 WHERE 1 = 0").arg(SqlDialect::quote(QString::fromUtf8(t.name)))),
                t.name);
            QCOMPARE(rs.fieldNames(), ColumnCatalogue::columns(QString::fromUtf8(t.name)));
        }
        // These counts mirror the seed rows of the creation script and must change with them.
        // queryRetriesReopenTheConnection expects the same 36.
        QCOMPARE(c.scalar(QStringLiteral("SELECT count(*) FROM \"权限项目表\"")).toInt(), 36);
        QCOMPARE(c.scalar(QStringLiteral("SELECT count(*) FROM \"会员身份选项表\"")).toInt(), 9);
        QCOMPARE(c.scalar(QStringLiteral("SELECT count(*) FROM \"会员类别表\"")).toInt(), 9);
        QCOMPARE(c.scalar(QStringLiteral("SELECT count(*) FROM \"数据自动编号规则表\"")).toInt(), 2);
        QCOMPARE(c.scalar(QStringLiteral("SELECT count(*) FROM \"档案所在选项表\"")).toInt(), 5);
        QCOMPARE(c.scalar(QStringLiteral("SELECT count(*) FROM \"用户单位信息\"")).toInt(), 1);
        const QString hash = c.scalar(QStringLiteral("SELECT \"用户密码\" FROM \"管理员表\" WHERE \"用户名称\" = ?"),
                                      {QStringLiteral("admin")})
                                 .toString();
        // The prefix shows that the seeded password is stored as an encoded Argon2id hash and not
        // as plain text.
        QVERIFY(hash.startsWith(QLatin1String("$argon2id$")));
        // The eighth and ninth identities are the deceased and transferred-out tabs.
        Recordset rs;
        QVERIFY(c.query(rs, QStringLiteral("SELECT \"身份名称\" FROM \"会员身份选项表\" ORDER BY \"身份ID\"")));
        // Positions count from zero, so 7 is the eighth row in the order of 身份ID.
        rs.setPosition(7);
        QCOMPARE(rs.text(QStringLiteral("身份名称")), QStringLiteral("亡故会员"));
        rs.setPosition(8);
        QCOMPARE(rs.text(QStringLiteral("身份名称")), QStringLiteral("转出会员"));
    }

    void boundValuesAndTypedFields() {
        Connection& c = *db.connection;
        const QDateTime born(QDate(1980, 2, 29), QTime(0, 0));
        // The texts hold quotes and statement marks. Bound as values they must come back character
        // for character; pasted into the SQL they would end the literal early. 会员ID is left out,
        // so the database has to number the row.
        const ExecResult r = c.execute(QStringLiteral("INSERT INTO \"会员信息表\" (\"会员编号\", \"姓名\", "
                                                      "\"出生日期\", \"月固定收入\", \"备注\") VALUES (?, ?, ?, ?, ?)"),
                                       {QStringLiteral("HY0001"), QStringLiteral("O'Brien \"张\""), born, 3456.78,
                                        QStringLiteral("'); DROP TABLE x; --")});
        QVERIFY2(r.ok, qPrintable(r.error));
        QCOMPARE(r.rowsAffected, 1);
        Recordset rs;
        // The bounds are the first and last second of one day, so a date-time bound in a form that
        // compares wrongly with the stored one would lose the row.
        QVERIFY(c.query(
            rs,
            QStringLiteral("SELECT \"会员编号\", \"姓名\", \"出生日期\", \"月固定收入\", \"备注\", \"会员ID\" FROM "
                           "\"会员信息表\" WHERE \"出生日期\" BETWEEN ? AND ?"),
            {QDateTime(QDate(1980, 2, 29), QTime(0, 0)), QDateTime(QDate(1980, 2, 29), QTime(23, 59, 59))}));
        QCOMPARE(rs.recordCount(), 1);
        // The kinds have to be known from the query's result, as the typed readers below depend on
        // what each field holds.
        QCOMPARE(rs.fieldKind(rs.fieldIndex(QStringLiteral("出生日期"))), FieldKind::DateTime);
        QCOMPARE(rs.fieldKind(rs.fieldIndex(QStringLiteral("月固定收入"))), FieldKind::Real);
        QCOMPARE(rs.fieldKind(rs.fieldIndex(QStringLiteral("会员ID"))), FieldKind::Integer);
        QCOMPARE(rs.dateTime(QStringLiteral("出生日期")), born);
        QCOMPARE(rs.text(QStringLiteral("姓名")), QStringLiteral("O'Brien \"张\""));
        QCOMPARE(rs.text(QStringLiteral("备注")), QStringLiteral("'); DROP TABLE x; --"));
        QCOMPARE(rs.real(QStringLiteral("月固定收入")), 3456.78);
        QVERIFY(rs.integer(QStringLiteral("会员ID")) > 0);
        rs.moveNext();
        QVERIFY(rs.eof());
        QCOMPARE(rs.text(QStringLiteral("姓名")), QString());  // past the end reads empty
    }

    // The scripts' type spellings become column types that keep what is stored: numbers given
    // by the database, reals at double precision, date-times to the second, any bytes.
    void scriptTypesKeepTheirValues() {
        // The bracketed type words are turned into the engine's own types by runScript. 编号 is
        // never written by the inserts, so the values 1 and 2 read back come from the database.
        Connection& c = *db.connection;
        QString error;
        QVERIFY2(
            DatabaseCreator::runScript(c,
                                       QStringLiteral("CREATE TABLE \"类型表\" (\"编号\" [IDENTITY], \"实数\" [REAL], "
                                                      "\"时间\" [DATETIME], \"内容\" [BYTES])\nGO\n"),
                                       {}, &error),
            qPrintable(error));
        const QDateTime when(QDate(2016, 3, 5), QTime(8, 5, 7));
        // The explicit length keeps the leading zero byte; without it the array would be taken as
        // a C string and end up empty. The other bytes are ones that a text conversion or quoting
        // could change.
        const QByteArray bytes("\0\xff\x01'\\", 5);
        const QString insert = QStringLiteral("INSERT INTO \"类型表\" (\"实数\", \"时间\", \"内容\") VALUES (?, ?, ?)");
        QVERIFY2(c.execute(insert, {0.1, when, bytes}).ok, qPrintable(c.lastError()));
        // One third has no short decimal form, so a column of single precision, or a detour
        // through a shortened text, would alter it.
        QVERIFY2(c.execute(insert, {1.0 / 3.0, when.addDays(1), QByteArray()}).ok, qPrintable(c.lastError()));
        Recordset rs;
        QVERIFY2(c.query(rs, QStringLiteral("SELECT \"编号\", \"实数\", \"时间\", \"内容\" FROM \"类型表\" ORDER BY "
                                            "\"编号\"")),
                 qPrintable(c.lastError()));
        QCOMPARE(rs.recordCount(), 2);
        QCOMPARE(rs.integer(QStringLiteral("编号")), 1);
        QCOMPARE(rs.real(QStringLiteral("实数")), 0.1);
        QCOMPARE(rs.dateTime(QStringLiteral("时间")), when);
        QCOMPARE(rs.bytes(QStringLiteral("内容")), bytes);
        rs.moveNext();
        QCOMPARE(rs.integer(QStringLiteral("编号")), 2);
        QCOMPARE(rs.real(QStringLiteral("实数")), 1.0 / 3.0);
        QCOMPARE(rs.dateTime(QStringLiteral("时间")), when.addDays(1));
        QVERIFY(c.execute(QStringLiteral("DROP TABLE \"类型表\"")).ok);
    }

    // One statement for many rows: every kind of value stored as a single write stores it, the
    // rows written before a refused one are counted, and a write changing no row fails when one
    // row each is required.
    void executeEachWritesRowsAndCountsThem() {
        Connection& c = *db.connection;
        QString error;
        QVERIFY2(DatabaseCreator::runScript(
                     c,
                     QStringLiteral("CREATE TABLE \"多行表\" (\"编号\" INTEGER PRIMARY KEY, \"文字\" VARCHAR(50), "
                                    "\"实数\" [REAL], \"时间\" [DATETIME], \"内容\" [BYTES], \"是否\" BOOLEAN)\nGO\n"),
                     {}, &error),
                 qPrintable(error));
        const QString insert = QStringLiteral(
            "INSERT INTO \"多行表\" (\"编号\", \"文字\", \"实数\", \"时间\", \"内容\", \"是否\") VALUES (?, ?, ?, ?, "
            "?, ?)");
        const QDateTime when(QDate(2016, 3, 5), QTime(8, 5, 7));
        const QByteArray bytes("\0\xff'", 3);
        // The second row holds a null text, an invalid date-time and empty bytes, and the third an
        // empty text that is not null. The two texts look alike when read as strings, which is why
        // the query below also asks for IS NULL.
        const QList<QVariantList> rows{
            {qint64(1), QStringLiteral("O'Brien \"张\""), 0.1, when, bytes, true},
            {qint64(2), QString(), 1.0 / 3.0, QDateTime(), QByteArray(), false},
            {qint64(3), QStringLiteral(""), -2.5, when.addDays(1), QByteArray("x"), true},
        };
        const ExecResult written = c.executeEach(insert, rows);
        QVERIFY2(written.ok, qPrintable(written.error));
        QCOMPARE(written.rowsAffected, 3);
        Recordset rs;
        QVERIFY2(
            c.query(rs, QStringLiteral("SELECT \"编号\", \"文字\", \"实数\", \"时间\", \"内容\", \"是否\", "
                                       "\"文字\" IS NULL AS \"无字\", \"时间\" IS NULL AS \"无时\" FROM \"多行表\" "
                                       "ORDER BY \"编号\"")),
            qPrintable(c.lastError()));
        QCOMPARE(rs.recordCount(), 3);
        for (const QVariantList& row : rows) {
            QCOMPARE(rs.integer(QStringLiteral("编号")), row[0].toLongLong());
            QCOMPARE(rs.text(QStringLiteral("文字")), row[1].toString());
            // A null QString must be stored as NULL and an empty one as an empty text: true for
            // row 2, false for row 3.
            QCOMPARE(rs.value(QStringLiteral("无字")).toBool(), row[1].toString().isNull());
            QCOMPARE(rs.real(QStringLiteral("实数")), row[2].toDouble());
            // An invalid QDateTime must be stored as NULL too. The second test is needed because a
            // QVariant holding such a date-time need not report itself as null.
            QCOMPARE(rs.value(QStringLiteral("无时")).toBool(), row[3].isNull() || !row[3].toDateTime().isValid());
            if (row[3].toDateTime().isValid()) QCOMPARE(rs.dateTime(QStringLiteral("时间")), row[3].toDateTime());
            QCOMPARE(rs.bytes(QStringLiteral("内容")), row[4].toByteArray());
            QCOMPARE(rs.value(QStringLiteral("是否")).toBool(), row[5].toBool());
            rs.moveNext();
        }
        {
            TransactionGuard tx(c);
            // Number 1 is already stored, so the third row is refused after two were accepted, and
            // the count is 2. The guard is not committed, so rows 4 and 5 go again and the updates
            // below start from rows 1 to 3.
            const ExecResult refused =
                c.executeEach(insert, {{qint64(4), QStringLiteral("a"), 1.0, when, bytes, true},
                                       {qint64(5), QStringLiteral("b"), 1.0, when, bytes, true},
                                       {qint64(1), QStringLiteral("c"), 1.0, when, bytes, true},
                                       {qint64(6), QStringLiteral("d"), 1.0, when, bytes, true}});
            QVERIFY(!refused.ok);
            QCOMPARE(refused.rowsAffected, 2);
            QVERIFY(!refused.error.isEmpty());
            QCOMPARE(c.lastError(), refused.error);
        }
        const QString update = QStringLiteral("UPDATE \"多行表\" SET \"实数\" = ? WHERE \"编号\" = ?");
        // No row has number 99. By default each entry must change a row, so the run stops there
        // with one row counted; with RowsChanged::Any the entry is passed over and rows 1 and 3
        // give a count of 2.
        const QList<QVariantList> updates{{7.0, qint64(1)}, {7.0, qint64(99)}, {7.0, qint64(3)}};
        const ExecResult one = c.executeEach(update, updates);
        QVERIFY(!one.ok);
        QCOMPARE(one.rowsAffected, 1);
        const ExecResult any = c.executeEach(update, updates, RowsChanged::Any);
        QVERIFY2(any.ok, qPrintable(any.error));
        QCOMPARE(any.rowsAffected, 2);
        QCOMPARE(c.scalar(QStringLiteral("SELECT count(*) FROM \"多行表\" WHERE \"实数\" = 7")).toInt(), 2);
        QVERIFY(c.execute(QStringLiteral("DROP TABLE \"多行表\"")).ok);
    }

    void statementsMustMatchTheirValues_data() {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QVariantList>("params");
        const QString insert = QStringLiteral("INSERT INTO \"句子表\" (\"文字\") VALUES (?)");
        const QString second = QStringLiteral("; INSERT INTO \"句子表\" (\"文字\") VALUES ('尾句')");
        QTest::newRow("too few") << insert << QVariantList{};
        QTest::newRow("too many") << insert << QVariantList{QStringLiteral("多一"), QStringLiteral("多二")};
        // One placeholder and one value agree here, so a check of the counts alone would let this
        // text through. It must be refused for holding a second statement.
        QTest::newRow("two statements") << insert + second << QVariantList{QStringLiteral("首句")};
        QTest::newRow("two statements, no values")
            << QStringLiteral("INSERT INTO \"句子表\" (\"文字\") VALUES ('首句')") + second << QVariantList{};
    }
    void statementsMustMatchTheirValues() {
        QFETCH(QString, sql);
        QFETCH(QVariantList, params);
        Connection& c = *db.connection;
        // The test runs once per data row and drops the table at its end. A failed check returns
        // before that, and IF NOT EXISTS lets the next data row go on with the table left behind.
        QVERIFY2(c.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS \"句子表\" (\"文字\" TEXT)")).ok,
                 qPrintable(c.lastError()));
        const auto stored = [&c] { return c.scalar(QStringLiteral("SELECT count(*) FROM \"句子表\"")).toInt(); };
        Recordset rs;
        // The same text goes through query, execute and executeEach, as each of them has to refuse
        // it. The count of 0 afterwards shows that no first statement was carried out before the
        // refusal.
        QVERIFY(!c.query(rs, sql, params));
        QVERIFY(!c.lastError().isEmpty());
        QVERIFY(!c.execute(sql, params).ok);
        QVERIFY(!c.executeEach(sql, {params}).ok);
        QCOMPARE(stored(), 0);
        QVERIFY(c.execute(QStringLiteral("DROP TABLE \"句子表\"")).ok);
    }

    void duplicateKeyFailsAndTransactionRollsBack() {
        Connection& c = *db.connection;
        const QString insert =
            QStringLiteral("INSERT INTO \"用户权限信息表\" (\"用户编号\", \"用户名称\") VALUES (?, ?)");
        {
            TransactionGuard tx(c);
            QVERIFY(tx.active());
            QVERIFY(c.execute(insert, {QStringLiteral("YH001"), QStringLiteral("张三")}).ok);
            // no commit: rolled back here
        }
        // Expects the table to be empty before this test, so tests that run earlier must not leave
        // rows in it.
        QCOMPARE(c.scalar(QStringLiteral("SELECT count(*) FROM \"用户权限信息表\"")).toInt(), 0);
        QVERIFY(c.execute(insert, {QStringLiteral("YH001"), QStringLiteral("张三")}).ok);
        // YH002 is a new number, so it is the repeated name that is refused.
        const ExecResult dup = c.execute(insert, {QStringLiteral("YH002"), QStringLiteral("张三")});
        QVERIFY(!dup.ok);
        QVERIFY(!dup.error.isEmpty());
        // The delete also shows that the connection still works after a refused statement outside
        // a transaction.
        QCOMPARE(c.execute(QStringLiteral("DELETE FROM \"用户权限信息表\" WHERE \"用户编号\" = ?"),
                           {QStringLiteral("YH001")})
                     .rowsAffected,
                 1);
    }

    // A refused write names its statement in the server's log, never the values it carried.
    void refusedWritesKeepValuesOutOfTheServerLog_data() {
        QTest::addColumn<bool>("each");
        QTest::newRow("execute") << false;
        QTest::newRow("executeEach") << true;
    }
    void refusedWritesKeepValuesOutOfTheServerLog() {
        QFETCH(bool, each);
        Connection& c = *db.connection;
        const bool server = testEngine() == Engine::Server;
        // Only a run against the server needs this variable, which must name the server's log
        // file. On the embedded engine the file is never opened.
        QFile log(qEnvironmentVariable("LUMETRA_PG_LOG"));
        qint64 logStart = 0;
        if (server) {
            QVERIFY2(log.open(QIODevice::ReadOnly), "LUMETRA_PG_LOG names no readable server log");
            // Remembers the end of the log so that lines from earlier tests are not searched.
            logStart = log.size();
        }
        const QString tag = QStringLiteral("refused-%1").arg(QString::fromLatin1(QTest::currentDataTag()));
        // The tag sits in an SQL comment inside the statement, so the log line can be recognised
        // without any of its values.
        const QString insert =
            QStringLiteral("INSERT INTO \"用户权限信息表\" (\"用户编号\", \"用户名称\") /* %1 */ VALUES (?, ?)")
                .arg(tag);
        // A fresh UUID makes the text unique to this run, so finding it in the log can only mean
        // that this write put it there.
        const QString marker =
            QStringLiteral("$argon2id$v=19$m=65536,t=2,p=1$") + QUuid::createUuid().toString(QUuid::WithoutBraces);
        QVERIFY(c.execute(insert, {QStringLiteral("LOG01"), QStringLiteral("first")}).ok);
        ExecResult refused;
        {
            TransactionGuard tx(c);
            // Both forms end in a refusal for the stored number LOG01. With executeEach the row
            // LOG02 comes first and may be accepted; the guard's rollback removes it, which the
            // count of 0 below checks.
            refused =
                each ? c.executeEach(insert, {{QStringLiteral("LOG02"), marker}, {QStringLiteral("LOG01"), marker}})
                     : c.execute(insert, {QStringLiteral("LOG01"), marker});
        }
        QVERIFY(!refused.ok);
        QVERIFY(!refused.error.isEmpty());
        // The guard has already rolled back here, so this also requires that a rollback leaves the
        // last error in place.
        QCOMPARE(c.lastError(), refused.error);
        QCOMPARE(c.scalar(QStringLiteral("SELECT count(*) FROM \"用户权限信息表\" WHERE \"用户名称\" = ?"), {marker})
                     .toInt(),
                 0);
        QVERIFY(c.execute(QStringLiteral("DELETE FROM \"用户权限信息表\" WHERE \"用户编号\" = ?"),
                          {QStringLiteral("LOG01")})
                    .ok);
        if (!server) return;
        // The server writes its log lines as it refuses; wait for the refused statement's line.
        QByteArray written;
        // The macro evaluates the whole expression again until it holds or five seconds pass. Each
        // attempt seeks back to the remembered start and reads all that has been added, so a line
        // caught half written is read in full next time.
        QTRY_VERIFY_WITH_TIMEOUT((log.seek(logStart), written = log.readAll(), written.contains("STATEMENT:")), 5000);
        QVERIFY2(!written.contains(marker.toUtf8()), written.constData());
        // Finding the tag shows that the log text read is really that of the refused statement.
        // Without this the missing marker above would prove nothing.
        QVERIFY2(written.contains(tag.toUtf8()), written.constData());
    }

    // Three program instances writing at once, each transaction reading before it writes (as
    // the saves do): on one embedded file they wait for each other instead of failing with
    // "database is locked"; the finance file is an embedded file of its own on either engine.
    void threeConnectionsWriteTogether_data() {
        QTest::addColumn<bool>("financeFile");
        QTest::addColumn<QString>("table");
        QTest::newRow("main database") << false << QStringLiteral("用户权限信息表");
        QTest::newRow("finance file") << true << QStringLiteral("经费类别表");
    }
    void threeConnectionsWriteTogether() {
        QFETCH(bool, financeFile);
        QFETCH(QString, table);
        // A finance file of its own, apart from the one the program folder's test creates.
        QTemporaryDir files;
        const QString financePath = files.filePath(QStringLiteral("cw.db"));
        QString error;
        // Only the finance case needs a new file, which the temporary folder removes at the end of
        // the test. The main case uses the database that the fixture has already created.
        if (financeFile)
            QVERIFY2(DatabaseCreator::createFile(financePath, ProgramFolder::file(QStringLiteral("cwdb.sql")), &error),
                     qPrintable(error));
        const QString column = financeFile ? QStringLiteral("经费类别") : QStringLiteral("用户名称");
        const QString insert =
            financeFile ? QStringLiteral("INSERT INTO \"经费类别表\" (\"经费类别\") VALUES (?)")
                        : QStringLiteral("INSERT INTO \"用户权限信息表\" (\"用户编号\", \"用户名称\") VALUES (?, ?)");
        const auto open = [&](Connection& mine) {
            return financeFile ? mine.openFile(financePath) : db.folder->open(mine);
        };
        // Each side works on a connection of its own and notes its failures and committed names in
        // its own RaceSide. What the sides share from outside is only read, except for the counter
        // below.
        const QList<RaceSide> sides = raceOnConnections(3, open, [&](Connection& mine, RaceSide& side) {
            // The counter is shared by the three sides and by both data rows, hence atomic. Each
            // insert gets a name of its own, so a failure cannot come from a duplicate.
            static QAtomicInt next;
            for (int i = 0; i < 30; ++i) {
                const QString name = QStringLiteral("并发%1").arg(next.fetchAndAddRelaxed(1));
                // The guard lives for one pass of the loop, so each continue below also rolls back
                // the transaction and the next pass starts clean.
                TransactionGuard tx(mine);
                if (!tx.active()) {
                    side.failures << QStringLiteral("begin: ") + mine.lastError();
                    continue;
                }
                Recordset rs;
                // Reading first is the point of the test: the transaction starts as a reader and
                // must then become a writer while two others try the same.
                if (!mine.query(rs, QStringLiteral("SELECT COUNT(*) FROM %1").arg(SqlDialect::quote(table)))) {
                    side.failures << QStringLiteral("read: ") + mine.lastError();
                    continue;
                }
                const QVariantList values =
                    financeFile ? QVariantList{name} : QVariantList{QStringLiteral("YH") + name, name};
                const ExecResult w = mine.execute(insert, values);
                if (!w) {
                    side.failures << QStringLiteral("write: ") + w.error;
                    continue;
                }
                if (!tx.commit()) {
                    side.failures << QStringLiteral("commit: ") + mine.lastError();
                    continue;
                }
                // A name is noted only after its commit succeeded, which makes the list comparable
                // with what is stored.
                side.saved << name;
            }
        });
        QCOMPARE(raceFailures(sides), QStringList());
        // A new connection reads the result, so it sees only what was committed.
        Connection look;
        QVERIFY(financeFile ? look.openFile(financePath) : db.folder->open(look));
        Recordset rs;
        // Both texts are passed in one arg() call, which fills each %1 with the column. The %
        // before the closing quote has no digit after it, so arg() leaves it as the LIKE wildcard.
        QVERIFY(look.query(rs, QStringLiteral("SELECT %1 FROM %2 WHERE %1 LIKE '并发%'")
                                   .arg(SqlDialect::quote(column), SqlDialect::quote(table))));
        QStringList stored;
        for (rs.moveFirst(); !rs.eof(); rs.moveNext()) stored << rs.text(column);
        stored.sort();
        QStringList saved = raceSaved(sides);
        saved.sort();
        // Equal lists mean that no commit was lost and none stored twice. The next line adds that
        // all 3 × 30 = 90 passes got through.
        QCOMPARE(stored, saved);
        QCOMPARE(saved.size(), 90);
        QVERIFY(look.execute(QStringLiteral("DELETE FROM %1 WHERE %2 LIKE '并发%'")
                                 .arg(SqlDialect::quote(table), SqlDialect::quote(column)))
                    .ok);
    }

    // A server whose default quotes backslashes the old way: every connection still reads
    // "ESCAPE '\'" as one backslash and escaped keywords match.
    void likeWithEscapeOnServerWithOldStringQuoting() {
        Connection& c = *db.connection;
        const bool server = testEngine() == Engine::Server;
        // The database default applies only to sessions started later. That is why the checks run
        // on a connection opened after the change and not on the shared one.
        if (server)
            QVERIFY(c.execute(QStringLiteral("ALTER DATABASE %1 SET standard_conforming_strings = off")
                                  .arg(SqlDialect::quote(db.folder->databaseName())))
                        .ok);
        Connection fresh;
        QVERIFY(db.folder->open(fresh));
        if (server) {
            // The database default is off at this moment, so "on" can only come from the way the
            // connection is opened.
            QCOMPARE(fresh.scalar(QStringLiteral("SHOW standard_conforming_strings")).toString(), QStringLiteral("on"));
            // Puts the default back as soon as the new session has been checked, so that a failure
            // further down does not leave it changed for other tests.
            QVERIFY(c.execute(QStringLiteral("ALTER DATABASE %1 RESET standard_conforming_strings")
                                  .arg(SqlDialect::quote(db.folder->databaseName())))
                        .ok);
        }
        QVERIFY(
            fresh
                .execute(QStringLiteral("INSERT INTO \"用户权限信息表\" (\"用户编号\", \"用户名称\") VALUES (?, ?)"),
                         {QStringLiteral("YH9"), QStringLiteral("a_b\\c%d")})
                .ok);
        const QString sql = QStringLiteral("SELECT \"用户编号\" FROM \"用户权限信息表\" WHERE \"用户名称\" %1 ?%2")
                                .arg(fresh.dialect().likeOperator(), fresh.dialect().likeEscapeClause());
        Recordset rs;
        // Without the C++ escapes the pattern is %\_b\\c\%%, which means anything, then the
        // literal text _b\c%, then anything. It matches the stored a_b\c%d only if each escaped
        // character stands for itself.
        QVERIFY2(fresh.query(rs, sql, {QStringLiteral("%\\_b\\\\c\\%%")}), qPrintable(fresh.lastError()));
        QCOMPARE(rs.recordCount(), 1);
        // This pattern asks for a_bc at the start. The stored name has a backslash between b and
        // c, so a match would mean that the backslash had been lost.
        QVERIFY(fresh.query(rs, sql, {QStringLiteral("a\\_bc%")}));
        QCOMPARE(rs.recordCount(), 0);
        QVERIFY(fresh.execute(QStringLiteral("DELETE FROM \"用户权限信息表\" WHERE \"用户编号\" = 'YH9'")).ok);
    }

    // Texts lose their NUL characters before they reach either engine: a stored text keeps the
    // rest, and a keyword with a NUL matches as the keyword without it, not as everything.
    void textsLoseNulCharacters_data() {
        QTest::addColumn<QString>("keyword");
        QTest::addColumn<QStringList>("found");
        const QChar nul(0);
        // The telling case: a pattern cut off at the NUL would be just "%" and find both rows.
        // Only YH7 may be found.
        QTest::newRow("NUL first") << QString(nul) + "李" << QStringList{"YH7"};
        QTest::newRow("NUL inside") << QString("张") + nul + "三" << QStringList{"YH8"};
        QTest::newRow("NUL last") << QString("三") + nul << QStringList{"YH8"};
    }
    void textsLoseNulCharacters() {
        QFETCH(QString, keyword);
        QFETCH(QStringList, found);
        Connection& c = *db.connection;
        // Clears rows that a failed run of another data row may have left, since a failed check
        // returns before the delete at the end.
        QVERIFY(c.execute(QStringLiteral("DELETE FROM \"用户权限信息表\" WHERE \"用户编号\" IN ('YH7', 'YH8')")).ok);
        const ExecResult r =
            c.executeEach(QStringLiteral("INSERT INTO \"用户权限信息表\" (\"用户编号\", \"用户名称\") VALUES (?, ?)"),
                          {{QStringLiteral("YH7"), QStringLiteral("李四")},
                           {QStringLiteral("YH8"), QString("张") + QChar(0) + "三"}});
        QVERIFY2(r.ok, qPrintable(r.error));
        // Reading 张三 shows that only the NUL was removed; a text cut at it would be 张.
        QCOMPARE(c.scalar(QStringLiteral("SELECT \"用户名称\" FROM \"用户权限信息表\" WHERE \"用户编号\" = 'YH8'"))
                     .toString(),
                 QStringLiteral("张三"));
        Recordset rs;
        // The keyword is bound between two % signs, so this covers NULs in a query's values, while
        // the insert above covers those in executeEach.
        QVERIFY2(
            c.query(rs,
                    QStringLiteral("SELECT \"用户编号\" FROM \"用户权限信息表\" WHERE \"用户名称\" %1 ?%2 ORDER BY 1")
                        .arg(c.dialect().likeOperator(), c.dialect().likeEscapeClause()),
                    {QStringLiteral("%") + keyword + QStringLiteral("%")}),
            qPrintable(c.lastError()));
        QStringList numbers;
        for (rs.moveFirst(); !rs.eof(); rs.moveNext()) numbers << rs.text(QStringLiteral("用户编号"));
        QCOMPARE(numbers, found);
        QVERIFY(c.execute(QStringLiteral("DELETE FROM \"用户权限信息表\" WHERE \"用户编号\" IN ('YH7', 'YH8')")).ok);
    }

    void queryRetriesReopenTheConnection() {
        Connection c;
        QVERIFY(c.open(engineTarget()));
        c.close();
        Recordset rs;
        // A plain query on a closed connection fails and does not reopen it. Only the call with
        // retries opens it again, and the 36 seed rows show that it reached the same database.
        QVERIFY(!c.query(rs, QStringLiteral("SELECT count(*) FROM \"权限项目表\"")));
        QVERIFY(c.queryWithRetries(rs, QStringLiteral("SELECT count(*) FROM \"权限项目表\"")));
        QCOMPARE(rs.value(0).toInt(), 36);
        int reopened = 0;
        c.close();
        // The callback stands in for reopening, and its false reports that this failed. The call
        // must try exactly three times and then give up.
        QVERIFY(!c.queryWithRetries(rs, QStringLiteral("SELECT 1"), {}, {}, [&](Connection&) {
            ++reopened;
            return false;
        }));
        QCOMPARE(reopened, 3);
        // The recordset still held the earlier result when the call began. A failed query must
        // close it, so that old rows are not taken for the answer.
        QVERIFY(!rs.isOpen());
    }

    void openNeverCreates() {
        ConnectionTarget t = engineTarget();
        t.database = QStringLiteral("lumetra_absent_db");
        Connection c;
        QVERIFY(!c.open(t));
        QCOMPARE(c.lastOpenFailure(), OpenFailure::Missing);
        QVERIFY(c.serverSaysMissing());
        // On the embedded engine a missing database is a missing file, and opening must not create
        // an empty one in its place.
        if (testEngine() == Engine::Embedded)
            QVERIFY(!QFile::exists(ProgramFolder::file(QStringLiteral("data/lumetra_absent_db.db"))));
        else {
            bool reachable = false;
            // A false result alone is ambiguous. reachable tells a server that answered "no such
            // database" from one that did not answer.
            QVERIFY(!Connection::serverDatabaseExists(t, t.database, reachable));
            QVERIFY(reachable);
        }
    }

    void wrongPasswordIsRefusedNotMissing() {
        if (testEngine() == Engine::Embedded) {
            // A file that is not a database is refused, and left alone.
            const QString path = ProgramFolder::file(QStringLiteral("data/notadb.db"));
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // These 47 bytes are plain text without a database header. The size check below shows
            // that the refused open left the file as it was.
            f.write("this is not a database file at all, just text. ");
            f.close();
            ConnectionTarget t = engineTarget();
            t.database = QStringLiteral("notadb");
            Connection c;
            QVERIFY(!c.open(t));
            QCOMPARE(c.lastOpenFailure(), OpenFailure::Refused);
            QCOMPARE(QFileInfo(path).size(), qint64(47));
            return;
        }
        ConnectionTarget t = engineTarget();
        t.password += QStringLiteral("wrong");
        Connection c;
        QVERIFY(!c.open(t));
        QCOMPARE(c.lastOpenFailure(), OpenFailure::Refused);
        // A refused login must not count as a missing database: the two are reported apart so that
        // callers can treat them differently.
        QVERIFY(!c.serverSaysMissing());
    }

    void failingScriptLeavesNoDatabase() {
        const QString script = ProgramFolder::file(QStringLiteral("broken.sql"));
        QFile f(script);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The second CREATE TABLE repeats the first, so the script fails when the database and one
        // table already exist. Creation then has to remove what it made, which the Missing result
        // below confirms.
        f.write(
            "CREATE DATABASE \"[DataName]\" [DatabaseOptions]\nGO\nUSE \"[DataName]\"\nGO\n"
            "CREATE TABLE \"a\" (\"x\" TEXT)\nGO\nCREATE TABLE \"a\" (\"x\" TEXT)\nGO\n");
        f.close();
        ConnectionTarget t = engineTarget();
        // The process id keeps test runs that share one server from using the same database name.
        t.database = QStringLiteral("lumetra_broken_%1").arg(QCoreApplication::applicationPid());
        QString error;
        QVERIFY(!DatabaseCreator::createMainDatabase(t, script, QStringLiteral("x"), {}, &error));
        QVERIFY(!error.isEmpty());
        Connection c;
        QVERIFY(!c.open(t));
        QCOMPARE(c.lastOpenFailure(), OpenFailure::Missing);
        // The existing database is never created over.
        QVERIFY(!DatabaseCreator::createMainDatabase(engineTarget(), ProgramFolder::file(QStringLiteral("sqldb.db")),
                                                     QStringLiteral("x"), {}, &error));
        // The member row stored by boundValuesAndTypedFields is still there, so the refused
        // creation did not replace the database.
        QVERIFY(db.connection->scalar(QStringLiteral("SELECT count(*) FROM \"会员信息表\"")).toInt() >= 1);
    }

    void financeFileFromItsScript() {
        const QString path = ProgramFolder::file(QStringLiteral("data/cw.db"));
        QString error;
        QVERIFY2(DatabaseCreator::createFile(path, ProgramFolder::file(QStringLiteral("cwdb.sql")), &error),
                 qPrintable(error));
        Connection c;
        QVERIFY(c.openFile(path));
        // Selecting from each catalogue table fails if the script did not create it. Rows are not
        // checked, as only the presence of the tables matters here.
        for (const CatalogueTable& t : ColumnCatalogue::financeTables()) {
            Recordset rs;
            QVERIFY(c.query(rs, QStringLiteral("SELECT * FROM %1").arg(SqlDialect::quote(QString::fromUtf8(t.name)))));
        }
        // The file exists by now, so a second creation must be refused instead of writing over it.
        QVERIFY(!DatabaseCreator::createFile(path, ProgramFolder::file(QStringLiteral("cwdb.sql")), &error));
    }
};

QTEST_GUILESS_MAIN(ConnectionTest)
#include "tst_db_connection.moc"
