/*
 * Checks that record numbers run on without gaps or repeats, and that a save cut off midway leaves
 * nothing behind. The long test builds a separate database for each locale, saves three members,
 * and puts every record kind through single and batch saves, comparing the numbers with a fixed
 * table. An import then continues from the attendance numbers those saves left, so its steps
 * depend on their order. The clock is fixed because the year and month are part of the numbers.
 * The second test uses the run's ordinary database and breaks the connection from a hook inside
 * the save.
 */
#include <QtTest>

#include "members/MemberSave.h"
#include "platform/Clock.h"
#include "platform/DatabaseCreator.h"
#include "records/AssistanceRecords.h"
#include "records/AttendanceRecords.h"
#include "records/CondolenceRecords.h"
#include "records/DisciplineRecords.h"
#include "records/EvaluationRecords.h"
#include "records/FamilyMemberRecords.h"
#include "records/InspectionRecords.h"
#include "records/PoliticalReviewRecords.h"
#include "records/PostRecords.h"
#include "records/RecordNumberer.h"
#include "records/RecordStore.h"
#include "records/ResumeRecords.h"
#include "records/RewardRecords.h"
#include "records/TalkRecords.h"
#include "records/TrainingRecords.h"
#include "records/TransferRecords.h"
#include "reference/MemberNumbering.h"
#include "services/TextFormat.h"
#include "statistics/ExcelImportStore.h"
#include "statistics/ImportNumbering.h"
#include "support/RecordSeed.h"
#include "support/TestSupport.h"

using namespace lumetra;
using namespace lumetra::test;

// Numbers given out on a database made beforehand under a linguistic collation, where ':'
// sorts before the digits, and saves whose connection drops midway.
class CollatedNumbersTest : public QObject {
    Q_OBJECT
    TestProgramFolder folder;
    // Creating, opening and dropping must all use this same suffix, as it is what tells this
    // database from the run's ordinary one.
    const QString kSuffix = QStringLiteral("_coll");

    // A kind added here also needs an entry in expectedNumbers under its table name, or the
    // contains check in the test fails.
    static QList<const RecordKindSpec*> kinds() {
        return {&assistanceKind(),   &attendanceKind(), &condolenceKind(),      &disciplineKind(), &evaluationKind(),
                &familyMemberKind(), &inspectionKind(), &politicalReviewKind(), &postKind(),       &resumeKind(),
                &rewardKind(),       &talkKind(),       &trainingKind(),        &transferKind()};
    }

    // The run's database made on the server as an administrator would make it beforehand (under
    // `locale`), then filled from the creation script; on the embedded engine the usual file.
    bool makeDatabase(const QString& locale, Connection& c, QString& error) {
        // The locale plays no part on this engine.
        if (testEngine() == Engine::Embedded) {
            return createSiblingDatabase(kSuffix, folder.file(QStringLiteral("sqldb.db")), &error) &&
                   c.open(siblingTarget(kSuffix));
        }
        // All server rows share one database name, and CREATE DATABASE fails if the name exists,
        // so a leftover from an earlier row or a broken run has to go first.
        dropSiblingDatabase(kSuffix);
        // CREATE DATABASE has to be issued from a session on some other existing database, here
        // the server's usual "postgres".
        ConnectionTarget maintenance = serverTarget();
        maintenance.database = QStringLiteral("postgres");
        Connection admin;
        if (!admin.open(maintenance, Connection::EmptyDatabase::Opened)) {
            error = admin.lastError();
            return false;
        }
        // PostgreSQL accepts a locale that differs from the template's only when copying
        // template0. The name is quoted as an identifier, while the locale goes in as a raw piece
        // of SQL, so each data row must supply a complete clause.
        const ExecResult made =
            admin.execute(QStringLiteral("CREATE DATABASE %1 %2 TEMPLATE template0")
                              .arg(SqlDialect::quote(siblingTarget(kSuffix).databaseName()), locale));
        if (!made) {
            error = made.error;
            return false;
        }
        QFile script(folder.file(QStringLiteral("sqldb.db")));
        // The new database has no tables until the script below has run, hence the flag for
        // opening an empty one.
        if (!script.open(QIODevice::ReadOnly) || !c.open(siblingTarget(kSuffix), Connection::EmptyDatabase::Opened)) {
            error = c.lastError();
            return false;
        }
        return DatabaseCreator::runScript(c, QString::fromUtf8(script.readAll()), {}, &error);
    }

    // The numbers each kind gives on the fresh database: three single saves for the first member,
    // then two batch saves for the other two (a yearly form numbers on where the single form
    // stopped when they share letters; a form without letters is the year alone).
    static const QHash<QString, QPair<QStringList, QStringList>>& expectedNumbers() {
        // Keyed by table name; the first list belongs to the single saves, the second to the
        // batches. Assistance goes from member number plus BF001 to BF20160001, so its batch
        // starts afresh, while attendance goes from KQ20160003 to KQ20160004. The condolence batch
        // counts per member, so its four numbers alternate between members 2 and 3: 0001, 0001,
        // 0002, 0002.
        static const QHash<QString, QPair<QStringList, QStringList>> numbers{
            {QStringLiteral("帮扶记录表"),
             {{"HY2016030001BF001", "HY2016030001BF002", "HY2016030001BF003"},
              {"BF20160001", "BF20160002", "BF20160003", "BF20160004"}}},
            {QStringLiteral("考勤记录表"),
             {{"KQ20160001", "KQ20160002", "KQ20160003"}, {"KQ20160004", "KQ20160005", "KQ20160006", "KQ20160007"}}},
            {QStringLiteral("会员慰问记录表"),
             {{"HY2016030001WW001", "HY2016030001WW002", "HY2016030001WW003"},
              {"HY2016030002WW0001", "HY2016030003WW0001", "HY2016030002WW0002", "HY2016030003WW0002"}}},
            {QStringLiteral("违纪记录表"),
             {{"HY2016030001WJ001", "HY2016030001WJ002", "HY2016030001WJ003"},
              {"WJ20160001", "WJ20160002", "WJ20160003", "WJ20160004"}}},
            {QStringLiteral("会员考评记录表"),
             {{"KP20160001", "KP20160002", "KP20160003"}, {"KP20160004", "KP20160005", "KP20160006", "KP20160007"}}},
            {QStringLiteral("家庭成员表"),
             {{"HY2016030001CY01", "HY2016030001CY02", "HY2016030001CY03"},
              {"20160001", "20160002", "20160003", "20160004"}}},
            {QStringLiteral("会员考察记录表"),
             {{"KC20160001", "KC20160002", "KC20160003"}, {"KC20160004", "KC20160005", "KC20160006", "KC20160007"}}},
            {QStringLiteral("会员政审对象信息表"),
             {{"ZS20160001", "ZS20160002", "ZS20160003"}, {"20160001", "20160002", "20160003", "20160004"}}},
            {QStringLiteral("会员任职记录表"),
             {{"ZW20160001", "ZW20160002", "ZW20160003"}, {"20160001", "20160002", "20160003", "20160004"}}},
            {QStringLiteral("会员简历表"),
             {{"HY2016030001JL01", "HY2016030001JL02", "HY2016030001JL03"},
              {"20160001", "20160002", "20160003", "20160004"}}},
            {QStringLiteral("会员奖惩记录表"),
             {{"JC20160001", "JC20160002", "JC20160003"}, {"JC20160004", "JC20160005", "JC20160006", "JC20160007"}}},
            {QStringLiteral("被谈话记录表"),
             {{"TH20160001", "TH20160002", "TH20160003"}, {"TH20160004", "TH20160005", "TH20160006", "TH20160007"}}},
            {QStringLiteral("培训记录表"),
             {{"PX20160001", "PX20160002", "PX20160003"}, {"PX20160004", "PX20160005", "PX20160006", "PX20160007"}}},
            {QStringLiteral("会员转出记录表"),
             {{"ZC20160001", "ZC20160002", "ZC20160003"}, {"20160001", "20160002", "20160003", "20160004"}}},
        };
        return numbers;
    }

private slots:
    void initTestCase() {
        QString error;
        QVERIFY2(folder.createDatabase(&error), qPrintable(error));
        // March 2016 gives the "2016" in the yearly numbers and the "201603" in the member
        // numbers.
        Clock::set(QDateTime(QDate(2016, 3, 5), QTime(9, 0)));
    }
    void cleanupTestCase() {
        // The test drops the database itself at its end, but a failed check returns before that
        // point, so it is dropped here as well.
        dropSiblingDatabase(kSuffix);
        Clock::set({});
    }

    // On the server, two ICU and two libc locales are tried, each on a database of its own. The
    // embedded engine needs a single row, as makeDatabase ignores the locale there.
    void numbersFollowEachOther_data() {
        QTest::addColumn<QString>("locale");
        if (testEngine() == Engine::Embedded) {
            QTest::newRow("embedded file") << QString();
            return;
        }
        QTest::newRow("icu zh") << QStringLiteral("LOCALE_PROVIDER icu ICU_LOCALE 'zh'");
        QTest::newRow("icu en-US") << QStringLiteral("LOCALE_PROVIDER icu ICU_LOCALE 'en-US'");
        QTest::newRow("libc zh_CN") << QStringLiteral("LOCALE 'zh_CN.UTF-8'");
        QTest::newRow("libc en_US") << QStringLiteral("LOCALE 'en_US.UTF-8'");
    }
    void numbersFollowEachOther() {
        QFETCH(QString, locale);
        Connection c;
        QString error;
        // The libc locales are made by scripts/packages; a machine without them fails here.
        QVERIFY2(makeDatabase(locale, c, error), qPrintable(error));
        // The two texts first differ at '0' against ':'. In byte order ':' comes right after '9',
        // so the comparison would be true and "HY201603:" would work as an upper bound for all
        // numbers of that month. Getting false proves the database really has the collation this
        // test is about.
        if (testEngine() == Engine::Server)
            // The database's own collation puts ':' before the digits: a text range would be empty.
            QCOMPARE(c.scalar(QStringLiteral("SELECT 'HY2016030001' < 'HY201603:'")).toBool(), false);

        SaveMember save(c);
        MemberForm form;
        form.texts.insert(QStringLiteral("姓名"), QStringLiteral("甲"));
        form.texts.insert(QStringLiteral("当前身份"), QStringLiteral("S01*在职会员"));
        form.texts.insert(QStringLiteral("入会时间"), QStringLiteral("2010-1-1"));
        QStringList members;
        for (int i = 0; i < 3; ++i) {
            // The arguments show up in the number: HY, then year and month, then a counter of four
            // digits, giving HY2016030001. The same form is saved three times, so only the counter
            // changes.
            const MemberSaveResult r = save.insert(form, QStringLiteral("HY"), QStringLiteral("年月"), 4, "甲");
            QVERIFY2(r.saved(), qPrintable(r.message + r.error));
            members << r.number;
        }
        QCOMPARE(members, QStringList({"HY2016030001", "HY2016030002", "HY2016030003"}));

        for (const RecordKindSpec* spec : kinds()) {
            const RecordStore store(c, *spec);
            const RecordNumberer numberer(c, spec->table);
            // value() on a missing key would quietly return two empty lists; this check names the
            // table instead.
            QVERIFY2(expectedNumbers().contains(spec->table), qPrintable(spec->table));
            // value() returns a copy, which the const reference keeps alive for the rest of the
            // loop body.
            const auto& [single, batch] = expectedNumbers().value(spec->table);
            // The single form: each save shows the next number and stores it.
            QStringList given;
            for (int i = 0; i < 3; ++i) {
                // Each round depends on the one before: the shown number moves on only because add
                // has stored the previous one. The list collects the number add reports, not the
                // one shown, so a silent renumbering would be noticed.
                const std::optional<QString> shown = store.nextNumber(members[0], false);
                QVERIFY2(shown, qPrintable(spec->table + numberer.error()));
                const RecordAddResult r = store.add(members[0], *shown, {});
                QVERIFY2(r.result.ok, qPrintable(spec->table + r.result.error));
                given << r.number;
            }
            QCOMPARE(given, single);
            // The batch form, twice for the same members.
            given.clear();
            // mid(1) leaves out the first member, who has the single saves, so numbers counted per
            // member start at 1 here. Two rounds for two members give the four numbers expected,
            // and the second round shows that a batch continues after an earlier one.
            for (int round = 0; round < 2; ++round) {
                QStringList numbers;
                const WriteResult r = store.addBatch(members.mid(1), {}, &numbers);
                QVERIFY2(r.ok, qPrintable(spec->table + r.error));
                given << numbers;
            }
            QCOMPARE(given, batch);
        }

        // An import numbers on from the table's highest, each row once.
        ImportRunSpec spec;
        spec.table = QStringLiteral("考勤记录表");
        // Fields and titles pair up by position: the sheet column 号 feeds 记录编号.
        spec.fields = {"记录编号", "会员编号", "次数"};
        spec.titles = {"号", "会员编号", "次数"};
        spec.autoNumber = true;
        bool perMember = false;
        QString letters;
        int width = 0;
        QVERIFY(importRecordNumbering(spec.table, perMember, letters, width));
        QVERIFY(!perMember);
        // Letters and width are joined so that one comparison covers both: KQ with a counter of
        // four digits.
        QCOMPARE(letters + QString::number(width), QStringLiteral("KQ4"));
        WorkbookTable rows;
        rows.titles = spec.titles;
        // The number cells are left blank for the import to fill in. The counts 1, 2 and 3 differ
        // so that the query below can put the rows back in sheet order.
        rows.rows = {{QString(), members[0], 1.0}, {QString(), members[1], 2.0}, {QString(), members[2], 3.0}};
        rows.rowNumbers = {2, 3, 4};
        const ImportRunResult imported = ExcelImportStore(c).run(spec, rows);
        QCOMPARE(imported.message, QString());
        QStringList stored;
        // The attendance records saved earlier were given no values, so a filled 次数 picks out the
        // imported rows alone.
        QVERIFY(columnTexts(c,
                            QStringLiteral("SELECT \"记录编号\" FROM \"考勤记录表\" WHERE \"次数\" IS NOT NULL "
                                           "ORDER BY \"次数\""),
                            stored));
        // After the attendance kind's seven above.
        QCOMPARE(stored, (QStringList{"KQ20160008", "KQ20160009", "KQ20160010"}));
        // PostgreSQL refuses an ordinary DROP DATABASE while a session is connected, so the
        // connection is closed first. The next row then creates the database anew.
        c.close();
        dropSiblingDatabase(kSuffix);
    }

    // The connection drops inside a record's save (the server ends its session): the save
    // reports failure and nothing is stored; nothing reopens the connection inside the write,
    // and the save tried again on a new connection stores the record once.
    void droppedConnectionNeverStoresAFailedSave() {
        Connection c;
        QVERIFY(folder.open(c));
        QVERIFY(seedMember(c, QStringLiteral("DR1"), QStringLiteral("断线")).ok);
        // This is a copy, so the hook set below does not reach the attendance kind the other test
        // uses.
        RecordKindSpec spec = attendanceKind();
        // Starts as true so that the later check for false also proves the hook was run.
        bool reopened = true;
        // The hook is called inside the save's write, on the very connection that is writing, so
        // the break comes before the save has finished.
        spec.afterSave = [&reopened](Connection& mine, const WriteUnit::Held&, const QString&, const RecordValues&) {
            // The session is ended from a second connection, using the process id the writing
            // connection reports for itself. The embedded engine has no server session to end, so
            // this step is skipped there.
            if (testEngine() == Engine::Server) {
                Connection other;
                other.open(engineTarget());
                other.scalar(QStringLiteral("SELECT pg_terminate_backend(?)"),
                             {mine.scalar(QStringLiteral("SELECT pg_backend_pid()"))});
            }
            reopened = mine.open(engineTarget());
            // On the server the hook reports success, so the save has to discover the lost
            // connection by itself. On the embedded engine the hook reports the failure "dropped",
            // and the save must fail because of that.
            return ExecResult{testEngine() == Engine::Server, 0, QStringLiteral("dropped")};
        };
        const RecordStore store(c, spec);
        // Every count opens a connection of its own, so it does not depend on the broken one and
        // sees only what was committed.
        const auto stored = [] {
            Connection look;
            look.open(engineTarget());
            return look.scalar(QStringLiteral("SELECT count(*) FROM \"考勤记录表\" WHERE \"会员编号\" = 'DR1'"))
                .toInt();
        };
        const RecordAddResult r = store.add(QStringLiteral("DR1"), QStringLiteral("KQ20160001"), {});
        QVERIFY(!reopened);
        QVERIFY(!r.result.ok);
        QCOMPARE(stored(), 0);

        spec.afterSave = nullptr;
        // The same open call that had to fail inside the write must work now that the write is
        // over. The retry uses the same number, KQ20160001, which is still free because the failed
        // save stored nothing.
        QVERIFY(c.open(engineTarget()));
        const RecordAddResult again = RecordStore(c, spec).add(QStringLiteral("DR1"), QStringLiteral("KQ20160001"), {});
        QVERIFY2(again.result.ok, qPrintable(again.result.error));
        QCOMPARE(stored(), 1);
    }
};

QTEST_MAIN(CollatedNumbersTest)
#include "tst_db_collatednumbers.moc"
