/*
 * Upgrades databases made by earlier creation scripts and checks that they end up like a new one,
 * that failures leave them unchanged and that no stored row is lost. openOlder builds such a
 * database beside the fixture's own and opens it; the test then runs PrepareDatabaseSchema, which
 * speaks to the operator, or SchemaVersion::upgrade, which only returns a result. Afterwards
 * shapeOf and texts read tables, indexes and rows for comparison, with the fixture's database as
 * the model. The sibling database has one fixed name, so cleanup drops it after every run. The
 * program can also start itself as a child process that plays a second workstation.
 */
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <QTextStream>
#include <QtTest>

#include "admin/DatabaseMaintenance.h"
#include "core/ApplicationContext.h"
#include "dues/DuesPayments.h"
#include "members/DeletedMembersStore.h"
#include "members/MemberSave.h"
#include "platform/ColumnCatalogue.h"
#include "platform/ProgramFolder.h"
#include "platform/SchemaVersion.h"
#include "platform/ui/Prompter.h"
#include "reference/MemberNumbering.h"
#include "shell/SchemaUpgrade.h"
#include "support/ChildRun.h"
#include "support/TestSupport.h"

using namespace lumetra;
using namespace lumetra::test;

namespace {
// Suffix of the sibling database. The parent and the child process both build their connection
// target from it, which is how they reach the same database.
const QString kOlder = QStringLiteral("_older");

// The source folder is a string macro set by the build and joined to the literal at compile time,
// so the scripts are found from any working directory.
QString fixture(const QString& commit) {
    return QStringLiteral(LUMETRA_SOURCE_DIR "/tests/data/schema/sqldb-%1.db").arg(commit);
}

// Returns the first column of every row in the order the engine delivers it. A failed query gives
// one entry holding the engine's error in angle brackets, so a comparison shows the reason and
// does not mistake it for an empty result.
QStringList texts(Connection& c, const QString& sql) {
    Recordset rs;
    QStringList out;
    if (!c.query(rs, sql)) return {QStringLiteral("<%1>").arg(c.lastError())};
    for (rs.moveFirst(); !rs.eof(); rs.moveNext()) out << rs.value(0).toString();
    return out;
}

// The catalogue tables and columns a database holds, and its indexes of the creation script.
QStringList shapeOf(Connection& c) {
    // The result is one line per catalogue table followed by the index names, so a failed
    // comparison points at the table or index that differs.
    QStringList shape;
    for (const CatalogueTable& table : ColumnCatalogue::mainTables()) {
        const QString name = QString::fromUtf8(table.name);
        QStringList columns =
            c.engine() == Engine::Embedded
                ? texts(c, QStringLiteral("SELECT name FROM pragma_table_info('%1')").arg(name))
                : texts(c, QStringLiteral("SELECT column_name FROM information_schema.columns WHERE table_schema = "
                                          "current_schema() AND table_name = '%1'")
                               .arg(name));
        // An upgrade adds columns at the end while a creation script may place them elsewhere, so
        // the order is taken out of the comparison.
        columns.sort();
        shape << name + QStringLiteral(": ") + columns.join(QLatin1Char(','));
    }
    // Only names starting with ix or ux are read, which leaves out the indexes the engines create
    // themselves for keys, as their names differ from one engine to the other.
    QStringList indexes = c.engine() == Engine::Embedded
                              ? texts(c, QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index' AND "
                                                        "(name LIKE 'ix%' OR name LIKE 'ux%')"))
                              : texts(c, QStringLiteral("SELECT indexname FROM pg_indexes WHERE schemaname = "
                                                        "current_schema() AND (indexname LIKE 'ix%' OR indexname LIKE "
                                                        "'ux%')"));
    // Node ids are unique by the table's own constraint in a new database, by an index in an
    // upgraded one.
    indexes.removeAll(QStringLiteral("ux_组织机构信息表_本ID"));
    indexes.sort();
    shape << indexes;
    // The server's storage options of the tables (room on the member rows' pages).
    if (c.engine() == Engine::Server)
        shape << texts(c, QStringLiteral("SELECT relname || ': ' || array_to_string(reloptions, ',') FROM pg_class "
                                         "WHERE relkind = 'r' AND reloptions IS NOT NULL AND relnamespace = "
                                         "current_schema()::regnamespace ORDER BY relname"));
    return shape;
}

// The option lists the upgrade from the first script builds anew, with their one column.
const QList<std::pair<QString, QString>> kRebuiltLists = {
    {QStringLiteral("档案所在选项表"), QStringLiteral("档案所在")},
    {QStringLiteral("会员考评项目表"), QStringLiteral("考评项目")},
    {QStringLiteral("考察类别表"), QStringLiteral("考察类别")}};

// A workstation of the earlier release: inserts into every rebuilt list in turn, each insert a
// statement of its own, for the given milliseconds; prints "stored\t<table>\t<value>" for each
// insert the engine said it stored.
int insertIntoLists(const QStringList& arguments) {
    // The child opens a connection of its own. Exit code 3 reports that this failed, and the
    // parent expects 0.
    Connection c;
    if (!c.open(siblingTarget(kOlder))) return 3;
    QTextStream out(stdout);
    // Qt::endl flushes, so the parent sees each line as soon as it is written; buffered output
    // could keep it waiting until the child ends.
    out << "ready\t" << Qt::endl;
    QElapsedTimer running;
    running.start();
    // A missing argument converts to 0, so the loop ends at once without inserting anything.
    for (int i = 0; running.elapsed() < arguments.value(0).toInt(); ++i) {
        // The remainder walks through the three lists in turn: w0 and w3 go to the first, w1 and
        // w4 to the second. The running number keeps values unique, so a lost row can be named.
        const auto& [table, column] = kRebuiltLists[i % kRebuiltLists.size()];
        const QString value = QStringLiteral("w%1").arg(i);
        // Only an insert reported as successful is printed. One that the engine refused during the
        // upgrade was never promised, so its absence is no loss.
        if (c.execute(QStringLiteral("INSERT INTO \"%1\" (\"%2\") VALUES (?)").arg(table, column), {value}).ok)
            out << "stored\t" << table << '\t' << value << Qt::endl;
    }
    return 0;
}

// A member form with the three fields these tests fill in; the member number is not among them,
// and the tests take it from the save result.
MemberForm newMember() {
    MemberForm form;
    form.texts.insert(QStringLiteral("姓名"), QStringLiteral("新会员"));
    form.texts.insert(QStringLiteral("当前身份"), QStringLiteral("S01*在职会员"));
    form.texts.insert(QStringLiteral("入会时间"), QStringLiteral("2010年6月1日"));
    return form;
}
}  // namespace

class SchemaUpgradeTest : public QObject {
    Q_OBJECT
    DatabaseFixture db;
    // Stands in for the operator: it collects the messages shown and can run code while one is on
    // screen.
    ScriptedPrompter prompts;
    Prompter* previous = nullptr;

    // Returns false with a warning because QVERIFY cannot be used in a function that returns a
    // value; callers wrap the call in QVERIFY instead. The sibling must not exist yet, or must
    // have been dropped.
    bool openOlder(Connection& c, const QString& script) {
        QString error;
        if (!createSiblingDatabase(kOlder, script, &error)) {
            qWarning("%s", qPrintable(error));
            return false;
        }
        return c.open(siblingTarget(kOlder));
    }

private slots:
    void initTestCase() {
        QString error;
        QVERIFY2(db.setUp(&error), qPrintable(error));
        previous = setPrompter(&prompts);
    }
    void cleanupTestCase() { setPrompter(previous); }
    // Runs before every data row as well, so the messages of one row never reach the next.
    void init() { prompts = ScriptedPrompter(); }
    // Runs after every row, also after a failed one. The connections local to a test are already
    // destroyed by then, so they do not hold the database open.
    void cleanup() { dropSiblingDatabase(kOlder); }

    // A database from the current script states its version itself and passes through
    // PrepareDatabaseSchema without any message.
    void newDatabaseRecordsItsVersion() {
        const SchemaVersion::Reading reading = SchemaVersion::read(*db.connection);
        QVERIFY(reading.ok);
        QVERIFY(reading.recorded);
        QCOMPARE(reading.version, SchemaVersion::kCurrent);
        QVERIFY(PrepareDatabaseSchema(nullptr, *db.connection));
        QCOMPARE(prompts.messages, QStringList());
    }

    // A database made by any earlier creation script is recognised by its shape, upgraded after
    // the operator is told, and then holds what a new database holds, its option lists in order.
    void earlierDatabasesUpgraded_data() {
        QTest::addColumn<QString>("commit");
        QTest::addColumn<int>("version");
        // False where the version is not stored and has to be worked out from the tables and
        // indexes; in these scripts a stored version appears from 5 on.
        QTest::addColumn<bool>("recorded");
        QTest::newRow("first script") << "6a14482" << 1 << false;
        QTest::newRow("option lists ordered, node ids unique") << "df40d2a" << 2 << false;
        QTest::newRow("one payment per month") << "392a9ba" << 3 << false;
        QTest::newRow("purged member numbers") << "55ea904" << 4 << false;
        QTest::newRow("managers' index, version recorded") << "ad43eef" << 5 << true;
        QTest::newRow("numbers in byte order, room on member pages") << "b97a821" << 6 << true;
    }
    void earlierDatabasesUpgraded() {
        QFETCH(QString, commit);
        QFETCH(int, version);
        QFETCH(bool, recorded);
        Connection older;
        QVERIFY(openOlder(older, fixture(commit)));
        // One row is added after the script's own, so the order check also covers a value that an
        // operator entered later.
        QVERIFY(older.execute(QStringLiteral("INSERT INTO \"档案所在选项表\" (\"档案所在\") VALUES ('后加的')")).ok);
        // Read without ORDER BY because the oldest list has only this one column. After the
        // upgrade the same sequence must come from sorting by ID, so the IDs have to be given out
        // in the old row order.
        const QStringList options = texts(older, QStringLiteral("SELECT \"档案所在\" FROM \"档案所在选项表\""));
        const SchemaVersion::Reading before = SchemaVersion::read(older);
        QVERIFY(before.ok);
        QCOMPARE(before.recorded, recorded);
        QCOMPARE(before.version, version);

        QVERIFY(PrepareDatabaseSchema(nullptr, older));
        // Exactly one message is expected, naming the version found and the version to come; a
        // second entry would mean an error or a list of rows to mend.
        QCOMPARE(prompts.messages,
                 QStringList{QStringLiteral("该数据库由本程序的较早版本建立（数据库版本 %1），现在将升级到版本 %2。")
                                 .arg(version)
                                 .arg(SchemaVersion::kCurrent)});
        QVERIFY(older.isOpen());
        const SchemaVersion::Reading after = SchemaVersion::read(older);
        QVERIFY(after.recorded);
        QCOMPARE(after.version, SchemaVersion::kCurrent);
        QCOMPARE(shapeOf(older), shapeOf(*db.connection));
        QCOMPARE(texts(older, QStringLiteral("SELECT \"档案所在\" FROM \"档案所在选项表\" ORDER BY \"ID\"")), options);
        // Node ids stay unique.
        const QString node = QStringLiteral("INSERT INTO \"组织机构信息表\" (\"本ID\", \"机构名称\") VALUES (41, ?)");
        QVERIFY(older.execute(node, {QStringLiteral("甲")}).ok);
        QVERIFY(!older.execute(node, {QStringLiteral("乙")}).ok);
        // Opened again, nothing more is asked.
        prompts = ScriptedPrompter();
        QVERIFY(PrepareDatabaseSchema(nullptr, older));
        QCOMPARE(prompts.messages, QStringList());
    }

    // The previous release's database: a new member, a purge and the initialisation fail on it
    // as it is, and work once it is upgraded.
    void previousReleaseWorksUpgraded() {
        Connection older;
        QVERIFY(openOlder(older, fixture(QStringLiteral("392a9ba"))));
        // The same object is used before and after the upgrade, so it must not hold on to anything
        // it learned about the old tables.
        SaveMember save(older);
        const MemberSaveResult refused =
            save.insert(newMember(), QStringLiteral("HY"), QStringLiteral("年月"), 4, QStringLiteral("甲"));
        QCOMPARE(refused.kind, MemberSaveResult::Kind::Failed);
        // The operator's sentence is compared exactly, while the technical line is only required
        // to be present, because its wording depends on the engine.
        QCOMPARE(withoutTechnicalLine(refused.message), QStringLiteral("数据保存失败！"));
        QVERIFY(hasTechnicalLine(refused.message));
        QVERIFY(!EmptySystemTables(older).ok);

        QVERIFY(PrepareDatabaseSchema(nullptr, older));
        // Numbering is tried on its own before the save, so a failure here tells the two apart.
        QVERIFY(!NextMemberNumber(older, QStringLiteral("HY"), QStringLiteral("年月"), 4).isEmpty());
        const MemberSaveResult saved =
            save.insert(newMember(), QStringLiteral("HY"), QStringLiteral("年月"), 4, QStringLiteral("甲"));
        QVERIFY2(saved.saved(), qPrintable(saved.message + u' ' + saved.error));
        // The member is marked as deleted first, so the purge finds it in the state its list of
        // deleted members is about.
        QVERIFY(older
                    .execute(QStringLiteral("UPDATE \"会员信息表\" SET \"删除状态\" = '已删除' WHERE \"会员编号\" = ?"),
                             {saved.number})
                    .ok);
        const ExecResult purged = DeletedMembersStore(older).purge({saved.number}, QStringLiteral("甲"),
                                                                   QDateTime(QDate(2026, 3, 5), QTime(9, 0)));
        QVERIFY2(purged.ok, qPrintable(purged.error));
        // The member row is gone after the purge, but its number has to be kept in this table.
        QCOMPARE(texts(older, QStringLiteral("SELECT \"会员编号\" FROM \"已删除会员编号表\"")),
                 QStringList{saved.number});
        const ExecResult emptied = EmptySystemTables(older);
        QVERIFY2(emptied.ok, qPrintable(emptied.error));
        // Emptying the system clears the kept numbers too, yet it must not touch the recorded
        // version, or the next start would take the database for an older one.
        QCOMPARE(older.scalar(QStringLiteral("SELECT count(*) FROM \"已删除会员编号表\"")).toInt(), 0);
        QCOMPARE(SchemaVersion::read(older).version, SchemaVersion::kCurrent);
    }

    // Two workstations start on the same older database: the one whose operator is still reading
    // the notice finds the upgrade done by the other and goes on.
    void upgradedMeanwhileByAnotherWorkstation() {
        Connection first;
        QVERIFY(openOlder(first, fixture(QStringLiteral("392a9ba"))));
        Connection second;
        QVERIFY(second.open(siblingTarget(kOlder)));
        bool otherDone = false;
        // Called while the second connection's notice is on screen, that is after it has read
        // version 3 and before it starts its own upgrade. The flag keeps a later message from
        // starting another upgrade.
        prompts.onMessage = [&](const QString&) {
            if (otherDone) return;
            otherDone = true;
            const SchemaVersion::UpgradeResult r = SchemaVersion::upgrade(first);
            // Inside the lambda this returns only from the lambda; the checks after
            // PrepareDatabaseSchema still run and look at the final state.
            QVERIFY2(r.ok, qPrintable(r.error));
        };
        QVERIFY(PrepareDatabaseSchema(nullptr, second));
        QVERIFY(otherDone);
        QCOMPARE(prompts.messages, QStringList{SchemaVersion::upgradeNotice(3)});  // no failure after it
        QVERIFY(second.isOpen());
        QCOMPARE(SchemaVersion::read(second).version, SchemaVersion::kCurrent);
        // A single version row shows that the second upgrade noticed the first and did not record
        // the version again.
        QCOMPARE(second.scalar(QStringLiteral("SELECT count(*) FROM \"数据库版本表\"")).toInt(), 1);
        QCOMPARE(shapeOf(second), shapeOf(*db.connection));
    }

    // Another workstation holds the database: the upgrade gives up after a bounded wait, says why
    // in the operator's words, and leaves the database as it was.
    void upgradeGivesUpWhileAnotherWorkstationHoldsTheDatabase() {
        Connection older;
        QVERIFY(openOlder(older, fixture(QStringLiteral("392a9ba"))));
        const QStringList before = shapeOf(older);
        Connection other;
        QVERIFY(other.open(siblingTarget(kOlder)));
        QVERIFY(other.beginTransaction());
        // On the server an open transaction by itself locks no table. This mode is the one an
        // ordinary insert takes, and it conflicts with the stronger locks that changing a table
        // needs.
        if (testEngine() == Engine::Server)
            QVERIFY(other.execute(QStringLiteral("LOCK TABLE \"会员信息表\" IN ROW EXCLUSIVE MODE")).ok);
        QVERIFY(!PrepareDatabaseSchema(nullptr, older));
        QCOMPARE(
            prompts.messages,
            (QStringList{SchemaVersion::upgradeNotice(3),
                         QStringLiteral("数据库升级失败，数据库保持原样。\n数据库正被其他工作站使用，请稍后再试。")}));
        // The other workstation lets go first, so that the version and tables can be read without
        // waiting for it.
        QVERIFY(other.rollback());
        // Opened afresh, so the check reads what is stored in the database and not what a failed
        // attempt may have left in the session.
        QVERIFY(older.open(siblingTarget(kOlder)));
        QCOMPARE(SchemaVersion::read(older).version, 3);
        QCOMPARE(shapeOf(older), before);
    }

    // A workstation still on the earlier release inserts into the lists the upgrade builds anew
    // while it runs: every row it was told is stored is there afterwards.
    void rowsWrittenDuringTheUpgradeKept() {
        // A few rounds: a row lost between the copy and the drop of a list is a matter of timing.
        for (int round = 0; round < 3; ++round) {
            Connection older;
            QVERIFY(openOlder(older, fixture(QStringLiteral("6a14482"))));
            // The writer runs for 1500 milliseconds, long enough to overlap the upgrade started
            // below.
            const std::unique_ptr<QProcess> writer = startChild(QStringLiteral("lists"), {QStringLiteral("1500")});
            QByteArray output;
            // The upgrade waits for 30 reported inserts, about ten in each list, so the writer is
            // known to be at work. If nothing arrives for 20 seconds the loop ends and the check
            // after it fails with the output so far.
            while (output.count("stored\t") < 30 && writer->waitForReadyRead(20000))
                output += writer->readAllStandardOutput();
            QVERIFY2(output.count("stored\t") >= 30, output.constData());
            const SchemaVersion::UpgradeResult upgraded = SchemaVersion::upgrade(older);
            QVERIFY2(upgraded.ok, qPrintable(SchemaVersion::failureText(upgraded)));
            // The comparison has to wait for the writer's end: inserts may still follow the
            // upgrade, and the last lines can be read only then.
            QVERIFY(writer->waitForFinished(30000));
            QCOMPARE(writer->exitCode(), 0);
            output += writer->readAllStandardOutput();
            QHash<QString, QSet<QString>> told;
            for (const QByteArray& line : output.split('\n')) {
                const QStringList parts = QString::fromUtf8(line).split(QLatin1Char('\t'));
                // A report has exactly three parts, so the ready line with two and the empty piece
                // after the last line break are passed over.
                if (parts.size() == 3 && parts[0] == QLatin1String("stored")) told[parts[1]].insert(parts[2]);
            }
            for (const auto& [table, column] : kRebuiltLists) {
                QStringList listed;
                QVERIFY(columnTexts(older, QStringLiteral("SELECT \"%1\" FROM \"%2\"").arg(column, table), listed));
                const QSet<QString> stored(listed.cbegin(), listed.cend());
                // Guards against an empty proof: a list that received hardly any inserts could not
                // have lost any.
                QVERIFY2(told.value(table).size() > 10, qPrintable(table));
                // Only rows that were reported and are missing count. Extra rows are expected,
                // since the script brings its own.
                QSet<QString> lost = told.value(table);
                lost.subtract(stored);
                QVERIFY2(lost.isEmpty(), qPrintable(table + QStringLiteral(" lost ") +
                                                    QStringList(lost.cbegin(), lost.cend()).join(QLatin1Char(' '))));
            }
            QCOMPARE(SchemaVersion::read(older).version, SchemaVersion::kCurrent);
            // cleanup runs only after the whole test, so each round closes and drops its database
            // itself to free the name for the next.
            older.close();
            dropSiblingDatabase(kOlder);
        }
    }

    // Databases of versions 1 and 2 may hold a month paid twice and (version 1) a node id used
    // twice, written before either was refused. They open and upgrade with every row kept; the
    // operator is told which rows break the rule and where to mend them, at every connection until
    // they are mended; then the next connection adds the key, and the rule holds again.
    void olderRowsBreakingAKeyAreKept_data() {
        QTest::addColumn<QString>("commit");
        QTest::addColumn<int>("version");
        QTest::newRow("first script") << "6a14482" << 1;
        QTest::newRow("node ids unique") << "df40d2a" << 2;
    }
    void olderRowsBreakingAKeyAreKept() {
        QFETCH(QString, commit);
        QFETCH(int, version);
        Connection older;
        QVERIFY(openOlder(older, fixture(commit)));
        // Version 2 already refuses a repeated node id, so only a version 1 database can be given
        // one.
        const bool nodesTwice = version < 2;
        // Member HY01 pays for March 2019 under two ledger numbers, ZZ201901 and ZZ201902. Detail
        // numbers differ as well, so the month is the only thing repeated.
        QStringList rows = {
            QStringLiteral("INSERT INTO \"会员信息表\" (\"会员编号\", \"姓名\") VALUES ('HY01', '甲')"),
            QStringLiteral(
                "INSERT INTO \"收费登记表\" (\"总账编号\", \"人员编号\", \"缴费月数\") VALUES ('ZZ201901', 'HY01', 1)"),
            QStringLiteral(
                "INSERT INTO \"收费登记表\" (\"总账编号\", \"人员编号\", \"缴费月数\") VALUES ('ZZ201902', 'HY01', 1)"),
            QStringLiteral("INSERT INTO \"收费明细表\" (\"明细编号\", \"总账编号\", \"人员编号\", \"缴费年月\") "
                           "VALUES ('ZZ201901MX01', 'ZZ201901', 'HY01', '2019年3月')"),
            QStringLiteral("INSERT INTO \"收费明细表\" (\"明细编号\", \"总账编号\", \"人员编号\", \"缴费年月\") "
                           "VALUES ('ZZ201902MX01', 'ZZ201902', 'HY01', '2019年3月')"),
            QStringLiteral("INSERT INTO \"组织机构信息表\" (\"本ID\", \"父ID\", \"机构名称\", \"TreeCode\") "
                           "VALUES (1, 0, '总会', '0>1')"),
            QStringLiteral("INSERT INTO \"组织机构信息表\" (\"本ID\", \"父ID\", \"机构名称\", \"TreeCode\") "
                           "VALUES (7, 1, '一车间', '0>1>7')"),
        };
        if (nodesTwice)
            rows << QStringLiteral(
                "INSERT INTO \"组织机构信息表\" (\"本ID\", \"父ID\", \"机构名称\", \"TreeCode\") "
                "VALUES (7, 1, '二车间', '0>1>7')");
        for (const QString& sql : rows) QVERIFY2(older.execute(sql).ok, qPrintable(sql + u' ' + older.lastError()));
        // Counted after the inserts and before the upgrade, to show later that no row was removed
        // to make a key fit.
        const int details = older.scalar(QStringLiteral("SELECT count(*) FROM \"收费明细表\"")).toInt();
        const int nodes = older.scalar(QStringLiteral("SELECT count(*) FROM \"组织机构信息表\"")).toInt();

        const QString payments = QStringLiteral(
            "会员编号 HY01 的 2019年3月 缴费多次（总账编号 ZZ201901、ZZ201902）\n"
            "请在“缴费历史”中删除多余的缴费。");
        // Each node is shown with its path from the root, 总会 followed by 一车间, because the repeated
        // id alone would not tell the two apart.
        const QString nodeIds = QStringLiteral(
            "机构编号 7 被多个机构使用：“一车间”（总会一车间）、“二车间”（总会二车间）\n"
            "请在“工会机构设置”中为这些机构改用不同的编号。");
        const QString notice = QStringLiteral(
            "数据库中有以下早先写入的数据不符合本系统的规则，数据都已保留；改正之前，新的保存仍按规则检查：\n");
        // Rows that break a rule do not stop the upgrade: the call succeeds, and the operator gets
        // the notice first and the list second, with nodes before payments.
        QVERIFY(PrepareDatabaseSchema(nullptr, older));
        QCOMPARE(prompts.messages, (QStringList{SchemaVersion::upgradeNotice(version),
                                                notice + (nodesTwice ? nodeIds + u'\n' : QString()) + payments}));
        QVERIFY(older.isOpen());
        // The version is current although a key is still missing. The version alone therefore
        // cannot show whether the keys exist, and they are looked at again on every connection.
        QCOMPARE(SchemaVersion::read(older).version, SchemaVersion::kCurrent);
        QCOMPARE(older.scalar(QStringLiteral("SELECT count(*) FROM \"收费明细表\"")).toInt(), details);
        QCOMPARE(older.scalar(QStringLiteral("SELECT count(*) FROM \"组织机构信息表\"")).toInt(), nodes);

        // Told again at the next connection while nothing is mended.
        prompts = ScriptedPrompter();
        QVERIFY(older.open(siblingTarget(kOlder)));
        QVERIFY(PrepareDatabaseSchema(nullptr, older));
        // One message only: there is nothing left to upgrade, so just the list of rows comes back.
        QCOMPARE(prompts.messages.size(), 1);

        // Mended in the program: the extra payment deleted, the node given another number.
        QVERIFY(DeletePayment(older, QStringLiteral("HY01"), QStringLiteral("ZZ201902")).ok);
        // The tree path ends in the node's own number, so it is changed together with the id, from
        // 0>1>7 to 0>1>8.
        if (nodesTwice)
            QVERIFY(older
                        .execute(QStringLiteral("UPDATE \"组织机构信息表\" SET \"本ID\" = 8, \"TreeCode\" = '0>1>8' "
                                                "WHERE \"机构名称\" = '二车间'"))
                        .ok);
        prompts = ScriptedPrompter();
        QVERIFY(older.open(siblingTarget(kOlder)));
        // This call adds the missing keys as well as checking, which is why it comes before hasKey
        // and the refused inserts.
        QVERIFY(PrepareDatabaseSchema(nullptr, older));
        QCOMPARE(prompts.messages, QStringList());
        for (const SchemaVersion::AddedKey& key : SchemaVersion::addedKeys())
            QVERIFY(SchemaVersion::hasKey(older, key));
        // Ledger and detail numbers are new here, so only the repeated member and month can cause
        // the refusal.
        QVERIFY(!older
                     .execute(QStringLiteral("INSERT INTO \"收费明细表\" (\"明细编号\", \"总账编号\", \"人员编号\", "
                                             "\"缴费年月\") VALUES ('ZZ201903MX01', 'ZZ201903', 'HY01', '2019年3月')"))
                     .ok);
        QVERIFY(!older
                     .execute(QStringLiteral("INSERT INTO \"组织机构信息表\" (\"本ID\", \"父ID\", \"机构名称\") "
                                             "VALUES (7, 1, '三车间')"))
                     .ok);
    }

    void newerDatabaseRefused() {
        Connection newer;
        // Built from the program's own script and then marked one version higher, so it differs
        // from a usable database in nothing but the number.
        QVERIFY(openOlder(newer, ProgramFolder::file(QStringLiteral("sqldb.db"))));
        QVERIFY(
            newer.execute(QStringLiteral("UPDATE \"数据库版本表\" SET \"版本号\" = ?"), {SchemaVersion::kCurrent + 1})
                .ok);
        QVERIFY(!PrepareDatabaseSchema(nullptr, newer));
        QCOMPARE(prompts.messages,
                 QStringList{
                     QStringLiteral("该数据库由较新版本的程序建立（数据库版本 %1），本程序只能使用到版本 %2 的数据库，"
                                    "请先升级本程序。")
                         .arg(SchemaVersion::kCurrent + 1)
                         .arg(SchemaVersion::kCurrent)});
        // The refused connection is closed, which keeps the program from going on to work with
        // tables it does not know. The database itself is not changed, as the reopened connection
        // shows.
        QVERIFY(!newer.isOpen());
        QVERIFY(newer.open(siblingTarget(kOlder)));
        QCOMPARE(SchemaVersion::read(newer).version, SchemaVersion::kCurrent + 1);
    }

    // A step that fails undoes the steps before it: version and tables stay as they were.
    void failedStepChangesNothing() {
        Connection older;
        QVERIFY(openOlder(older, fixture(QStringLiteral("392a9ba"))));
        const QStringList before = shapeOf(older);
        QFile steps(SchemaVersion::stepsPath());
        QVERIFY(steps.open(QIODevice::ReadOnly));
        QString text = QString::fromUtf8(steps.readAll());
        const QString last = QStringLiteral("CREATE INDEX \"ix_会员信息表_管理人\" ON \"会员信息表\" (\"管理人\")");
        // replace() does nothing when the text is absent, and the test would then upgrade
        // normally; this check catches a changed script first.
        QVERIFY(text.contains(last));
        // An index on a table that does not exist makes the engine refuse the statement. It
        // belongs to the step to version 5, so the step from 3 to 4 has already run and has to be
        // undone too.
        text.replace(last, QStringLiteral("CREATE INDEX \"ix_无此表\" ON \"无此表\" (\"管理人\")"));
        QTemporaryDir dir;
        QFile broken(dir.filePath(QStringLiteral("steps.sql")));
        QVERIFY(broken.open(QIODevice::WriteOnly));
        broken.write(text.toUtf8());
        // Closed before the upgrade reads it, because the text may still sit in the file's buffer
        // until then.
        broken.close();

        const SchemaVersion::UpgradeResult r = SchemaVersion::upgrade(older, broken.fileName());
        QVERIFY(!r.ok);
        QCOMPARE(r.failedVersion, 5);
        // In the operator's words: the step, the database as it was, what to do; the engine's
        // own text only on the last line.
        const QStringList lines = SchemaVersion::failureText(r).split(QLatin1Char('\n'));
        QCOMPARE(lines.mid(0, 2),
                 (QStringList{QStringLiteral("数据库升级失败：升级到版本 5 的一步未能完成，数据库保持原样。"),
                              QStringLiteral("请继续使用较早版本的程序，或恢复数据库备份后再试。")}));
        QVERIFY(!r.error.isEmpty());
        // simplified() turns line breaks inside the engine's text into blanks, so it always fits
        // the one last line.
        QCOMPARE(lines.last(), QStringLiteral("技术信息：") + r.error.simplified());
        // The operator's lines must be free of Latin letters, which would be a sign of engine text
        // or SQL slipping into them.
        for (const QString& line : lines.mid(0, lines.size() - 1))
            QVERIFY2(!line.contains(QRegularExpression(QStringLiteral("[A-Za-z]"))), qPrintable(line));
        const SchemaVersion::Reading reading = SchemaVersion::read(older);
        // The record of the version is undone with the rest, and version 3 is again recognised by
        // shape alone.
        QVERIFY(!reading.recorded);
        QCOMPARE(reading.version, 3);
        QCOMPARE(shapeOf(older), before);
    }
};

// Written out because a child start has to be caught before the test begins. runAsChild gives an
// exit code only when the program was started as a child; the child then ends without creating a
// QApplication or running a test.
int main(int argc, char** argv) {
    if (const std::optional<int> code = runAsChild(argc, argv, {{QStringLiteral("lists"), insertIntoLists}}))
        return *code;
    QApplication app(argc, argv);
    SchemaUpgradeTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_db_schemaupgrade.moc"
