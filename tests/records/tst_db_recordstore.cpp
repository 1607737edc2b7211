// Record numbers, the record store's writes and the attendance and discipline summary
// statements, on the test engine.

#include <QtTest>

#include "platform/Clock.h"
#include "platform/ColumnCatalogue.h"
#include "platform/DateText.h"
#include "platform/SqlDialect.h"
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
#include "services/TextFormat.h"
#include "support/RecordSeed.h"
#include "support/RefusingTable.h"
#include "support/TestSupport.h"

using namespace lumetra;
using namespace lumetra::test;

// Qt Test carries a row's column values by metatype, so the pointer has to be declared as one
// before addColumn and QFETCH can use it. The declaration stands at global scope, outside the
// namespace below, as the macro requires. A row holds the address of a kind's spec, not a copy of
// it.
Q_DECLARE_METATYPE(const RecordKindSpec*)

namespace {
// These names are shared by the seeding, refusing and reading helpers below. Several SQL literals
// in the tests spell the same names out again, so a renamed table or column has to be changed in
// both places.
const QString kDiscipline = QStringLiteral("违纪记录表");
const QString kAttendance = QStringLiteral("考勤记录表");
const QString kNumberColumn = QStringLiteral("记录编号");
const QString kMemberColumn = QStringLiteral("会员编号");

// Midnight local time at the start of the day. A day that does not exist, such as 32 March, gives
// an invalid date-time and no error, so callers have to keep their arguments in range.
QDateTime day(int y, int m, int d) {
    return QDate(y, m, d).startOfDay();
}

// The keys are column names of the attendance table. The date and the remark stay fixed while type
// and count can be varied, so a test can tell a changed record (早退, 5) from an untouched one (迟到,
// 2).
RecordValues attendanceValues(const QString& type = QStringLiteral("迟到"), qint64 count = 2) {
    return {{QStringLiteral("考勤时间"), day(2016, 3, 5)},
            {QStringLiteral("考勤类型"), type},
            {QStringLiteral("次数"), count},
            {QStringLiteral("备注"), QStringLiteral("备注")}};
}

}  // namespace

// Runs the numberer and the store against a real test database, then reads the tables back to see
// what was written. Most tests are table driven: a _data slot lists the cases, and the slot of the
// same name seeds rows, calls the store and compares. The cases share one connection and a clock
// held in June 2016, and each starts with the discipline, attendance and member tables empty.
// Tests that go through other kinds empty those tables themselves. Where a write is made to fail,
// the refusal is lifted before the results are checked, so that it cannot reach the next case.
class RecordStoreTest : public QObject {
    Q_OBJECT
    DatabaseFixture db;
    // Usable only once initTestCase has set the fixture up, since it dereferences the fixture's
    // connection at every call.
    Connection& c() { return *db.connection; }

private slots:
    void initTestCase() {
        QString error;
        QVERIFY2(db.setUp(&error), qPrintable(error));
        // Yearly numbers contain the current year, so the expected values (WJ2016..., KQ2016...)
        // hold only while the clock stands in 2016. cleanupTestCase replaces this moment with an
        // empty one.
        Clock::set(QDateTime(QDate(2016, 6, 1), QTime(10, 0)));
    }
    void cleanupTestCase() { Clock::set({}); }
    // Qt Test calls this before every data row, not just once per test function, so rows of one
    // table cannot see each other's records. Only these three tables are covered.
    void init() { emptyTables(c(), {kDiscipline, kAttendance, QStringLiteral("会员信息表")}); }

    // A row lists the records already there, the form asked for and the members to number. The
    // expected numbers stand in the order of those members, one for each.
    void numbering_data() {
        QTest::addColumn<QStringList>("rows");  // 记录编号/会员编号
        // False builds letters, year and digits in one sequence for everybody (WJ20160001); true
        // builds member number, letters and digits with a sequence for each member (M1WJ001).
        QTest::addColumn<bool>("perMember");
        QTest::addColumn<QString>("letters");
        // The least number of digits, filled with zeros on the left. It is no upper limit: with
        // width 4, 9999 is followed by 10000.
        QTest::addColumn<int>("width");
        QTest::addColumn<QStringList>("members");
        QTest::addColumn<QStringList>("expected");
        const QStringList none;
        QTest::newRow("empty table, yearly")
            << none << false << "WJ" << 4 << QStringList{"M1"} << QStringList{"WJ20160001"};
        QTest::newRow("empty table, per member")
            << none << true << "WJ" << 3 << QStringList{"M1"} << QStringList{"M1WJ001"};
        // The stem includes the year, so 9999 from 2015 does not count and the sequence starts
        // again at 0001.
        QTest::newRow("last year's highest") << QStringList{"WJ20159999/M1", "WJ20150002/M2"} << false << "WJ" << 4
                                             << QStringList{"M1"} << QStringList{"WJ20160001"};
        // The yearly sequence does not depend on the member: after 0004 the three members take 5,
        // 6 and 7, although M1 owns the highest number and M3 has none.
        QTest::newRow("this year goes on")
            << QStringList{"WJ20160004/M1", "WJ20150099/M2"} << false << "WJ" << 4 << QStringList{"M1", "M2", "M3"}
            << QStringList{"WJ20160005", "WJ20160006", "WJ20160007"};
        // X1's single numbers sort after "WJ2016" in text; the batch form does not see them.
        QTest::newRow("mixed forms, yearly") << QStringList{"X1WJ001/X1", "X1WJ002/X1", "WJ20160004/A1"} << false
                                             << "WJ" << 4 << QStringList{"X1"} << QStringList{"WJ20160005"};
        // WJ20160009 belongs to X1 but has the yearly form, so only X1WJ001 counts and 002
        // follows. A1's 007 is another member's sequence.
        QTest::newRow("mixed forms, per member") << QStringList{"X1WJ001/X1", "WJ20160009/X1", "A1WJ007/A1"} << true
                                                 << "WJ" << 3 << QStringList{"X1"} << QStringList{"X1WJ002"};
        QTest::newRow("member with only batch numbers")
            << QStringList{"WJ20160012/M1"} << true << "WJ" << 3 << QStringList{"M1"} << QStringList{"M1WJ001"};
        // The part after WJ2016 simply grows to five digits: 9999 + 1 gives WJ201610000, and the
        // second member gets WJ201610001.
        QTest::newRow("9999 goes on to 10000") << QStringList{"WJ20169999/M1", "WJ20160010/M2"} << false << "WJ" << 4
                                               << QStringList{"M1", "M2"} << QStringList{"WJ201610000", "WJ201610001"};
        // As text WJ20169999 sorts after WJ201610000. Taking the text-highest number would give
        // 10000 a second time; comparing 9999 with 10000 as numbers gives 10001.
        QTest::newRow("past 10000 in numeric order") << QStringList{"WJ20169999/M1", "WJ201610000/M2"} << false << "WJ"
                                                     << 4 << QStringList{"M1"} << QStringList{"WJ201610001"};
        // The text-highest is not the numeric maximum: the whole range is read.
        QTest::newRow("leading zeros past the width") << QStringList{"WJ201600012/M1", "WJ20160009/M2"} << false << "WJ"
                                                      << 4 << QStringList{"M1"} << QStringList{"WJ20160013"};
        // The per-member form meets the same turn at three digits: M1WJ999 sorts after M1WJ1000 as
        // text, yet the next number is 1001.
        QTest::newRow("member past 999") << QStringList{"M1WJ999/M1", "M1WJ1000/M1"} << true << "WJ" << 3
                                         << QStringList{"M1"} << QStringList{"M1WJ1001"};
        // A0007 is not all digits after the stem; counting its 7 would give 0008. The short 00
        // does not move the sequence either, so it starts at 0001.
        QTest::newRow("other digits after the stem are not its form")
            << QStringList{"WJ2016A0007/M1", "WJ201600/M2"} << false << "WJ" << 4 << QStringList{"M1"}
            << QStringList{"WJ20160001"};
        // Each member goes on from their own highest number, 4 to 5 and 10 to 11, and M3, who has
        // none, starts at 1.
        QTest::newRow("per member, several members from one query")
            << QStringList{"M1WJ0004/M1", "M2WJ0010/M2"} << true << "WJ" << 4 << QStringList{"M1", "M2", "M3"}
            << QStringList{"M1WJ0005", "M2WJ0011", "M3WJ0001"};
    }
    void numbering() {
        QFETCH(QStringList, rows);
        QFETCH(bool, perMember);
        QFETCH(QString, letters);
        QFETCH(int, width);
        QFETCH(QStringList, members);
        QFETCH(QStringList, expected);
        // Each entry is split into record number and member number at the slash. The members
        // themselves are not put in the register, as numbering looks at the record table alone.
        for (const QString& r : rows) {
            const QStringList parts = r.split(QLatin1Char('/'));
            QVERIFY(seedRecord(c(), kDiscipline, parts[0], parts[1]).ok);
        }
        const RecordNumberer numberer(c(), kDiscipline);
        const RecordNumbering form{perMember, letters, width};
        // An empty optional means the numbers could not be worked out, which is why it is checked
        // before it is dereferenced.
        const std::optional<QStringList> given = numberer.nextForMembers(form, members);
        QVERIFY(given);
        QCOMPARE(*given, expected);
        // Asking for numbers reserves nothing: no record was stored in between, so the single call
        // gives the batch's first number again.
        const std::optional<QString> first = numberer.next(form, members.first());
        QVERIFY(first);
        QCOMPARE(*first, expected.first());
    }

    // The two number forms of the condolence and assistance kinds over their own tables.
    void kindNumbering_data() {
        QTest::addColumn<const RecordKindSpec*>("spec");
        QTest::addColumn<QStringList>("rows");  // 记录编号/会员编号
        QTest::addColumn<bool>("batch");
        QTest::addColumn<QStringList>("members");
        QTest::addColumn<QStringList>("expected");
        const RecordKindSpec* ww = &condolenceKind();
        const RecordKindSpec* bf = &assistanceKind();
        // M1 has two three-digit numbers and one four-digit number, 0012. The single form counts
        // all three (12, so 013), the batch form only the last (12, so 0013). M9's 0040 must not
        // raise either.
        const QStringList visits{"M1WW001/M1", "M1WW002/M1", "M1WW0012/M1", "M9WW0040/M9"};
        QTest::newRow("condolence single: own numbers, batch ones included")
            << ww << visits << false << QStringList{"M1"} << QStringList{"M1WW013"};
        QTest::newRow("condolence batch: own four-digit numbers only")
            << ww << visits << true << QStringList{"M1", "M2"} << QStringList{"M1WW0013", "M2WW0001"};
        QTest::newRow("condolence single: only a batch number")
            << ww << QStringList{"M1WW0012/M1"} << false << QStringList{"M1"} << QStringList{"M1WW013"};
        // Past 999 a single number has four digits and looks like a batch one. The single form
        // still goes by the highest value, 999 + 1, and is not held back by the lower 0005.
        QTest::newRow("condolence single past 999")
            << ww << QStringList{"M1WW999/M1", "M1WW0005/M1"} << false << QStringList{"M1"} << QStringList{"M1WW1000"};
        QTest::newRow("condolence single after 1000")
            << ww << QStringList{"M1WW999/M1", "M1WW1000/M1"} << false << QStringList{"M1"} << QStringList{"M1WW1001"};
        QTest::newRow("condolence batch past 9999")
            << ww << QStringList{"M1WW9999/M1"} << true << QStringList{"M1"} << QStringList{"M1WW10000"};
        // Member numbers that sort after (or begin like) "BF2016" do not disturb the yearly form.
        const QStringList aid{"Z1BF004/Z1", "BF20160003/A1", "BF20161BF009/BF20161"};
        // BF20161BF009 begins with BF2016, but what follows is 1BF009 and not digits alone, so it
        // is not taken for a yearly number. Only 0003 counts, and the two members get 0004 and
        // 0005.
        QTest::newRow("assistance batch: member numbers sort after the year")
            << bf << aid << true << QStringList{"Z1", "A1"} << QStringList{"BF20160004", "BF20160005"};
        QTest::newRow("assistance single: the member's own")
            << bf << aid << false << QStringList{"Z1"} << QStringList{"Z1BF005"};
        // Here the same text is read the other way: BF20161 is the member number, and its 009 is
        // followed by 010.
        QTest::newRow("assistance single: a member number like the year")
            << bf << aid << false << QStringList{"BF20161"} << QStringList{"BF20161BF010"};
    }
    void kindNumbering() {
        QFETCH(const RecordKindSpec*, spec);
        QFETCH(QStringList, rows);
        QFETCH(bool, batch);
        QFETCH(QStringList, members);
        QFETCH(QStringList, expected);
        // init does not empty these kinds' tables, so records from an earlier row would otherwise
        // count towards this row's numbers.
        emptyTables(c(), {spec->table});
        for (const QString& r : rows) {
            const QStringList parts = r.split(QLatin1Char('/'));
            QVERIFY(seedRecord(c(), spec->table, parts[0], parts[1]).ok);
        }
        const RecordStore store(c(), *spec);
        // With one member the store is asked, which has to pick the right form from the batch
        // flag. Its call takes a single member, so rows with several go to the numberer with the
        // form taken from the spec.
        if (members.size() == 1) {
            QCOMPARE(store.nextNumber(members.first(), batch), std::optional<QString>(expected.first()));
            return;
        }
        const RecordNumberer numberer(c(), spec->table);
        QCOMPARE(numberer.nextForMembers(batch ? spec->batchNumbering : spec->singleNumbering, members),
                 std::optional<QStringList>(expected));
    }

    // A number taken meanwhile is replaced once by the next; a second clash fails.
    void addTakesTheNextNumberOnce() {
        const RecordStore store(c(), attendanceKind());
        QVERIFY(seedMember(c(), QStringLiteral("M1"), QStringLiteral("张三")).ok);
        // The number is taken by a different member. The attendance form is yearly, so it is taken
        // for M1 as well.
        QVERIFY(seedRecord(c(), kAttendance, QStringLiteral("KQ20160001"), QStringLiteral("M9")).ok);
        // The number passed is the one a window would have shown. The store finds it in use and
        // saves under the next, and the result's number tells the caller which one was really
        // used.
        RecordAddResult r = store.add(QStringLiteral("M1"), QStringLiteral("KQ20160001"), attendanceValues());
        QVERIFY2(r.result.ok, qPrintable(r.result.error));
        QCOMPARE(r.number, QStringLiteral("KQ20160002"));
        RecordValues stored;
        QVERIFY(store.record(QStringLiteral("M1"), QStringLiteral("KQ20160002"), stored));
        QCOMPARE(stored.value(QStringLiteral("次数")).toLongLong(), 2);
        QCOMPARE(toDateTime(stored.value(QStringLiteral("考勤时间"))), day(2016, 3, 5));

        // Shown KQ20160001, taken; the next (KQ20160003) is refused as well, as when another
        // workstation takes it between the check and the insert: the save fails, nothing written.
        QVERIFY(refuseWrites(c(), kAttendance, QStringLiteral("记录编号"), QStringLiteral("KQ20160003")));
        // 0001 is taken and 0002 was stored above, so the replacement is 0003, the very number
        // being refused. No third number is tried.
        r = store.add(QStringLiteral("M1"), QStringLiteral("KQ20160001"), attendanceValues());
        // Lifted before the result is checked: a failing QVERIFY leaves the function at once, and
        // the refusal would stay on the table for later tests.
        QVERIFY(allowWrites(c(), kAttendance));
        QVERIFY(!r.result.ok);
        // M9's seeded record and M1's KQ20160002 are the two that remain.
        QCOMPARE(c().scalar(QStringLiteral("SELECT COUNT(*) FROM \"考勤记录表\"")).toInt(), 2);
    }

    // No kind stores a record without a number: such a row could never be chosen again. The
    // same values under a number are stored, so the number alone is refused.
    void emptyNumberRefused_data() {
        QTest::addColumn<const RecordKindSpec*>("spec");
        QTest::addColumn<QString>("number");
        // Every kind gets two rows, an empty number and one of blanks only, tagged with the table
        // name so that a failure shows which kind let it in.
        for (const RecordKindSpec* spec :
             {&attendanceKind(), &trainingKind(), &disciplineKind(), &talkKind(), &evaluationKind(), &inspectionKind(),
              &postKind(), &politicalReviewKind(), &condolenceKind(), &rewardKind(), &assistanceKind(),
              &familyMemberKind(), &resumeKind(), &transferKind()}) {
            // An empty box's text is an empty, not a null, text: the engine's key alone lets it in.
            QTest::newRow(qPrintable(spec->table + QStringLiteral(" empty"))) << spec << QStringLiteral("");
            QTest::newRow(qPrintable(spec->table + QStringLiteral(" blank"))) << spec << QStringLiteral("  ");
        }
    }
    void emptyNumberRefused() {
        QFETCH(const RecordKindSpec*, spec);
        QFETCH(QString, number);
        emptyTables(c(), {spec->table});
        QVERIFY(seedMember(c(), QStringLiteral("M1"), QStringLiteral("张三")).ok);
        const RecordStore store(c(), *spec);
        // No field is filled in, so the two adds below differ in the number alone.
        const RecordValues values;
        const RecordAddResult refused = store.add(QStringLiteral("M1"), number, values);
        QVERIFY(!refused.result);
        QCOMPARE(c().scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(SqlDialect::quote(spec->table))).toInt(), 0);
        // N1 has neither of the number forms, and is stored all the same: add asks for a number
        // that is not blank, not for one of the kind's own shape.
        const RecordAddResult stored = store.add(QStringLiteral("M1"), QStringLiteral("N1"), values);
        QVERIFY2(stored.result, qPrintable(stored.result.error));
        QCOMPARE(c().scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(SqlDialect::quote(spec->table))).toInt(), 1);
    }

    // A record is addressed by member and number together. The two writes treat a missing row
    // differently: change fails, because the user's values would be lost, while remove succeeds,
    // because the row is gone as wanted.
    void changeAndRemove() {
        const RecordStore store(c(), attendanceKind());
        for (const char* m : {"M1", "M2"}) QVERIFY(seedMember(c(), QString::fromUtf8(m), QStringLiteral("张三")).ok);
        QVERIFY(store.add(QStringLiteral("M1"), QStringLiteral("KQ20160001"), attendanceValues()).result.ok);
        QVERIFY(store.change(QStringLiteral("M1"), QStringLiteral("KQ20160001"), attendanceValues("早退", 5)).ok);
        RecordValues stored;
        QVERIFY(store.record(QStringLiteral("M1"), QStringLiteral("KQ20160001"), stored));
        QCOMPARE(stored.value(QStringLiteral("考勤类型")).toString(), QStringLiteral("早退"));
        // Another member's number, or a row gone: no row changes and the write fails.
        QVERIFY(!store.change(QStringLiteral("M2"), QStringLiteral("KQ20160001"), attendanceValues()).ok);
        // Reports success but must not touch M1's record of that number, which the next read
        // confirms.
        QVERIFY(store.remove(QStringLiteral("M2"), QStringLiteral("KQ20160001")).ok);
        QVERIFY(store.record(QStringLiteral("M1"), QStringLiteral("KQ20160001"), stored));
        QVERIFY(store.remove(QStringLiteral("M1"), QStringLiteral("KQ20160001")).ok);
        QVERIFY(!store.record(QStringLiteral("M1"), QStringLiteral("KQ20160001"), stored));
        // A change of a removed record does not insert it again.
        QVERIFY(!store.change(QStringLiteral("M1"), QStringLiteral("KQ20160001"), attendanceValues()).ok);
        // A member removed meanwhile (another workstation's purge): removing a record finds none
        // and is no failure.
        QVERIFY(store.remove(QStringLiteral("M9"), QStringLiteral("KQ20160001")).ok);
    }

    // One transaction: a refused record, or one the table leaves out without an error, fails the
    // batch and leaves nothing; then the same batch takes consecutive numbers in its members'
    // order, each once, and the next batch number follows them.
    void batchIsAllOrNothing_data() {
        QTest::addColumn<QStringList>("members");
        QTest::addColumn<QString>("failing");
        QTest::addColumn<bool>("silently");
        // Descending on purpose for the order checks: numbers have to follow the batch's own
        // order, and a batch that sorted its members first would give M1 the number due to M3.
        const QStringList three{"M3", "M2", "M1"};
        QTest::newRow("first refused") << three << "M3" << false;
        QTest::newRow("middle refused") << three << "M2" << false;
        QTest::newRow("last refused") << three << "M1" << false;
        QTest::newRow("one left out without an error") << three << "M2" << true;
        QStringList many;
        // The counter is padded to four digits, from M1200 down to M0001. The last one is
        // therefore M0001, and many[700] is M0500.
        for (int i = 1200; i >= 1; --i) many << QStringLiteral("M%1").arg(i, 4, 10, QLatin1Char('0'));
        QTest::newRow("1,200 members, the last refused") << many << many.last() << false;
        QTest::newRow("1,200 members, one left out") << many << many[700] << true;
    }
    void batchIsAllOrNothing() {
        QFETCH(QStringList, members);
        QFETCH(QString, failing);
        QFETCH(bool, silently);
        {
            // All members are seeded in one transaction, in a block of its own so that it has
            // ended before the store starts the batch's transaction.
            TransactionGuard tx(c());
            for (const QString& m : members) QVERIFY(seedMember(c(), m, QStringLiteral("张三")).ok);
            QVERIFY(tx.commit());
        }
        const RecordStore store(c(), disciplineKind());
        // Gives the sequence a starting point, so the batch must begin at WJ20160005. It is also
        // the one row that has to survive the failed batch.
        QVERIFY(seedRecord(c(), kDiscipline, QStringLiteral("WJ20160004"), QStringLiteral("M9")).ok);
        const RecordValues values{{QStringLiteral("违纪时间"), day(2016, 2, 1)},
                                  {QStringLiteral("违纪内容"), QStringLiteral("迟到")}};
        QString error;
        // Both helpers pick the failing record by its member. A refused insert raises an error; a
        // skipped one raises none, so the batch can notice it only by the rows that were really
        // written.
        QVERIFY2(silently ? skipInserts(c(), kDiscipline, kMemberColumn, failing, &error)
                          : refuseWrites(c(), kDiscipline, kMemberColumn, failing, &error),
                 qPrintable(error));
        // Records before the failing one may already have been inserted, up to 1,199 of them in
        // the largest case. All must be gone afterwards.
        const WriteResult refused = store.addBatch(members, values);
        QVERIFY(allowWrites(c(), kDiscipline));
        QVERIFY(!refused.ok);
        QCOMPARE(c().scalar(QStringLiteral("SELECT COUNT(*) FROM \"违纪记录表\"")).toInt(), 1);

        // The same members and values again, now with nothing in the way. Starting at 0005 also
        // shows that the failed batch used up no numbers.
        QStringList numbers;
        const WriteResult r = store.addBatch(members, values, &numbers);
        QVERIFY2(r.ok, qPrintable(r.error));
        QCOMPARE(r.rowsAffected, int(members.size()));
        QStringList expected, stored;
        // The last argument is the number before the wanted one. With 0004 seeded, the first
        // member passes 4 and expects WJ20160005, and the third passes 6 and expects WJ20160007.
        for (qsizetype i = 0; i < members.size(); ++i)
            expected << MakeSerialNumber(QStringLiteral("WJ2016"), 4, 4 + i) + u'/' + members[i];
        Recordset rs;
        // Ordering by text equals numeric order here, because even the largest batch ends at 1204,
        // still four digits.
        QVERIFY(c().query(rs, QStringLiteral("SELECT \"记录编号\", \"会员编号\" FROM \"违纪记录表\" WHERE "
                                             "\"会员编号\" <> 'M9' ORDER BY \"记录编号\"")));
        for (rs.moveFirst(); !rs.eof(); rs.moveNext()) stored << rs.text(kNumberColumn) + u'/' + rs.text(kMemberColumn);
        QCOMPARE(stored, expected);
        // value(i) gives an empty text when the list is too short, so a missing number shows as a
        // failed comparison instead of an out-of-range access.
        for (qsizetype i = 0; i < members.size(); ++i) QCOMPARE(numbers.value(i) + u'/' + members[i], expected[i]);
        // After three members the highest number is 7, so WJ20160008 comes next; after 1,200 it is
        // 1204, so WJ20161205.
        QCOMPARE(store.nextNumber(members.first(), true),
                 std::optional<QString>(MakeSerialNumber(QStringLiteral("WJ2016"), 4, 4 + members.size())));
    }

    // Single saves and batches take numbers in turn from one sequence: consecutive, none given
    // twice, a batch's in its members' order. "single" saves under the number the window shows
    // (read just before); "stale" under the first number shown, already taken by then.
    void numbersFollowOnAcrossSavesAndBatches_data() {
        QTest::addColumn<const RecordKindSpec*>("spec");
        // A step is written as kind, colon and members separated by commas. Single and stale steps
        // name one member.
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("expected");
        // The single save takes 1 and the batch 2 to 4. The stale save offers 1 again and gets 5,
        // the second batch takes 6 and 7, and the last single save 8.
        QTest::newRow("yearly form") << &attendanceKind()
                                     << QStringList{"single:M1", "batch:M3,M1,M2", "stale:M2", "batch:M2,M3",
                                                    "single:M3"}
                                     << QStringList{"KQ20160001/M1", "KQ20160002/M3", "KQ20160003/M1", "KQ20160004/M2",
                                                    "KQ20160005/M2", "KQ20160006/M2", "KQ20160007/M3", "KQ20160008/M3"};
        // The batch's own four-digit form per member, a member twice in one batch counting on.
        QTest::newRow("per member") << &condolenceKind() << QStringList{"batch:M2,M1,M2", "batch:M1,M3"}
                                    << QStringList{"M2WW0001/M2", "M1WW0001/M1", "M2WW0002/M2", "M1WW0002/M1",
                                                   "M3WW0001/M3"};
    }
    void numbersFollowOnAcrossSavesAndBatches() {
        QFETCH(const RecordKindSpec*, spec);
        QFETCH(QStringList, steps);
        QFETCH(QStringList, expected);
        emptyTables(c(), {spec->table});
        for (const char* m : {"M1", "M2", "M3"})
            QVERIFY(seedMember(c(), QString::fromUtf8(m), QStringLiteral("张三")).ok);
        const RecordStore store(c(), *spec);
        QStringList given, firstShown;
        for (const QString& step : steps) {
            const QString how = step.section(QLatin1Char(':'), 0, 0);
            const QStringList members = step.section(QLatin1Char(':'), 1).split(QLatin1Char(','));
            if (how == QStringLiteral("batch")) {
                QStringList numbers;
                const WriteResult r = store.addBatch(members, RecordValues(), &numbers);
                QVERIFY2(r.ok, qPrintable(r.error));
                QCOMPARE(r.rowsAffected, int(members.size()));
                for (qsizetype i = 0; i < members.size(); ++i) given << numbers.value(i) + u'/' + members[i];
                continue;
            }
            const std::optional<QString> shown = store.nextNumber(members.first(), false);
            QVERIFY(shown);
            // Keeps the first number a single save was shown, and no later one. A stale step
            // therefore needs a single step before it; as the first such step it would offer a
            // number that is still free.
            if (firstShown.isEmpty()) firstShown << *shown;
            const RecordAddResult r =
                store.add(members.first(), how == QStringLiteral("stale") ? firstShown.first() : *shown, {});
            QVERIFY2(r.result.ok, qPrintable(r.result.error));
            // The number recorded is the one the store reports, not the one offered, since a stale
            // save ends up under another.
            given << r.number + u'/' + members.first();
        }
        QCOMPARE(given, expected);
        // As stored: each number once, under its member.
        Recordset rs;
        QVERIFY(c().query(rs, QStringLiteral("SELECT \"记录编号\", \"会员编号\" FROM %1 ORDER BY \"记录编号\"")
                                  .arg(SqlDialect::quote(spec->table))));
        QStringList stored;
        for (rs.moveFirst(); !rs.eof(); rs.moveNext()) stored << rs.text(kNumberColumn) + u'/' + rs.text(kMemberColumn);
        // The query returns rows by number, while the expected list is in the order of saving. In
        // the per-member form these differ: M1WW0001 comes before M2WW0001 although M2 was saved
        // first.
        QStringList sorted = expected;
        sorted.sort();
        QCOMPARE(stored, sorted);
    }

    // Every kind's batch stores each of its fields' values as the kind's column holds them (and a
    // picked item's value column), in every member's record.
    void batchStoresEveryField_data() {
        QTest::addColumn<const RecordKindSpec*>("spec");
        // Kinds without a batch window are left out by the condition below. One that gains a batch
        // window name is covered with no change here, as long as it is in this list.
        for (const RecordKindSpec* spec :
             {&attendanceKind(), &trainingKind(), &disciplineKind(), &talkKind(), &evaluationKind(), &inspectionKind(),
              &postKind(), &politicalReviewKind(), &condolenceKind(), &rewardKind(), &assistanceKind(),
              &familyMemberKind(), &resumeKind(), &transferKind()})
            if (!spec->batchWindowName.isEmpty()) QTest::newRow(qPrintable(spec->table)) << spec;
    }
    void batchStoresEveryField() {
        QFETCH(const RecordKindSpec*, spec);
        emptyTables(c(), {spec->table});
        for (const char* m : {"M1", "M2"}) QVERIFY(seedMember(c(), QString::fromUtf8(m), QStringLiteral("张三")).ok);
        // A value of each column's kind, told apart by the column's place.
        RecordValues values;
        const auto sample = [&](const QString& column, int at) -> QVariant {
            // A column the catalogue does not know is treated as text.
            switch (ColumnCatalogue::kindOf(spec->table, column).value_or(FieldKind::Text)) {
                case FieldKind::Integer:
                    return 10 + at;
                case FieldKind::Real:
                case FieldKind::Currency:
                    // A quarter is exact in binary, so the value can be compared as a double
                    // without a tolerance.
                    return 12.25 + at;
                case FieldKind::DateTime:
                    // The place is added to 1 March, so a kind can have date columns up to place
                    // 30 before the date becomes invalid.
                    return day(2016, 3, 1 + at);
                default:
                    // Contains a single and a double quote, which would break the statement if the
                    // value were put into the SQL text unescaped.
                    return QStringLiteral("值'%1\"").arg(at);
            }
        };
        // Counts fields and value columns in one run, so a field and its own value column get
        // different samples. Swapped columns of the same kind would show up as different values.
        int at = 0;
        for (const RecordField& f : spec->fields) {
            values.insert(f.column, sample(f.column, at++));
            if (!f.valueColumn.isEmpty()) values.insert(f.valueColumn, sample(f.valueColumn, at++));
        }
        QStringList numbers;
        const WriteResult r = RecordStore(c(), *spec).addBatch({"M2", "M1"}, values, &numbers);
        QVERIFY2(r.ok, qPrintable(r.error));
        // Checked before the loop, which indexes the list directly.
        QCOMPARE(numbers.size(), 2);
        for (int i = 0; i < 2; ++i) {
            Recordset rs;
            QVERIFY(c().query(
                rs, QStringLiteral("SELECT * FROM %1 WHERE \"记录编号\" = ?").arg(SqlDialect::quote(spec->table)),
                {numbers[i]}, spec->table));
            rs.moveFirst();
            QVERIFY(!rs.eof());
            QCOMPARE(rs.text(kMemberColumn), i == 0 ? QStringLiteral("M2") : QStringLiteral("M1"));
            // The comparison goes by the type of the value that was given. Dates and times are
            // converted first, and numbers are compared as doubles, so it does not matter which
            // numeric type the engine hands back.
            for (auto it = values.cbegin(); it != values.cend(); ++it) {
                const QVariant stored = rs.value(it.key());
                if (it.value().typeId() == QMetaType::QDateTime)
                    QCOMPARE(toDateTime(stored), it.value().toDateTime());
                else if (it.value().typeId() == QMetaType::QString)
                    QCOMPARE(stored.toString(), it.value().toString());
                else
                    QCOMPARE(stored.toDouble(), it.value().toDouble());
            }
        }
    }

    // The member left the register meanwhile (another workstation initialised the database):
    // an add, a change and a batch naming it write nothing and name it. The batch's other
    // member is still there.
    void writesForAVanishedMember_data() {
        QTest::addColumn<QString>("write");
        QTest::newRow("add") << "add";
        QTest::newRow("change") << "change";
        QTest::newRow("batch") << "batch";
    }
    void writesForAVanishedMember() {
        QFETCH(QString, write);
        const RecordStore store(c(), attendanceKind());
        for (const char* m : {"M1", "M2"}) QVERIFY(seedMember(c(), QString::fromUtf8(m), QStringLiteral("张三")).ok);
        // Stored while M1 is still in the register, so that the change below has an existing
        // record to aim at.
        QVERIFY(store.add(QStringLiteral("M1"), QStringLiteral("KQ20160001"), attendanceValues()).result.ok);
        // Takes away the register row only. M1's attendance record stays, so a refused change is
        // due to the missing member and not to a missing record.
        QVERIFY(c().execute(QStringLiteral("DELETE FROM \"会员信息表\" WHERE \"会员编号\" = 'M1'")).ok);
        WriteResult r;
        if (write == QStringLiteral("add"))
            r = store.add(QStringLiteral("M1"), QStringLiteral("KQ20160002"), attendanceValues()).result;
        else if (write == QStringLiteral("change"))
            r = store.change(QStringLiteral("M1"), QStringLiteral("KQ20160001"), attendanceValues("早退", 5));
        else
            r = store.addBatch({QStringLiteral("M2"), QStringLiteral("M1")}, attendanceValues());
        QVERIFY(!r.ok);
        // Only M1 is named, also in the batch, where M2 is still registered.
        QCOMPARE(r.vanished, QStringList{"M1"});
        RecordValues stored;
        QVERIFY(store.record(QStringLiteral("M1"), QStringLiteral("KQ20160001"), stored));
        QCOMPARE(stored.value(QStringLiteral("考勤类型")).toString(), QStringLiteral("迟到"));
        // The record from the start is the only one: the add stored nothing, and the batch left no
        // row for M2 either, although M2 comes first in it.
        QCOMPARE(c().scalar(QStringLiteral("SELECT COUNT(*) FROM \"考勤记录表\"")).toInt(), 1);
    }

    void usedValues() {
        const RecordStore store(c(), disciplineKind());
        // Passed as the number before the wanted one, so the three records get 0001 to 0003 and do
        // not clash.
        int n = 0;
        for (const char* unit : {"厂部", "车间", "厂部"})
            QVERIFY(seedRecord(c(), kDiscipline, MakeSerialNumber(QStringLiteral("WJ2016"), 4, n++),
                               QStringLiteral("M1"), {{QStringLiteral("施罚单位"), QString::fromUtf8(unit)}})
                        .ok);
        // Sorted because the test does not rely on the order in which the values come back. 厂部 was
        // seeded twice and must be listed once.
        QStringList used = store.usedValues(QStringLiteral("施罚单位"));
        used.sort();
        QCOMPARE(used, (QStringList{"厂部", "车间"}));
        // A column the table does not have gives an empty list, the same as a column with no
        // values.
        QVERIFY(store.usedValues(QStringLiteral("没有的列")).isEmpty());
    }
};

// Runs with a core application and no GUI, which is enough as no test here creates a window.
QTEST_GUILESS_MAIN(RecordStoreTest)
#include "tst_db_recordstore.moc"
