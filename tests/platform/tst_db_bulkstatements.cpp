/*
 * Runs BulkStatements against the engine chosen for the test run and checks what it leaves in
 * three scratch tables. initTestCase opens the database and creates the tables once; a test that
 * uses a table deletes its rows first, so it does not depend on what an earlier test left there.
 * Most checks compare the returned ExecResult and then read the table back through a plain query
 * on the same connection, because a right count alone does not show which rows were written. The
 * queries state no row order, so results are sorted in memory or looked up by key.
 */
#include <QtTest>

#include "platform/BulkStatements.h"
#include "platform/DatabaseCreator.h"
#include "platform/Money.h"
#include "platform/Recordset.h"
#include "support/TestSupport.h"

using namespace lumetra;
using namespace lumetra::test;

namespace {
// Keys that an array text or a list of marks could get wrong.
const QStringList kAwkwardKeys{QStringLiteral("A\"1"),    QStringLiteral("B\\2"),          QStringLiteral("{C,3}"),
                               QStringLiteral(" D 4 "),   QStringLiteral("NULL"),          QStringLiteral(""),
                               QStringLiteral("会员'五"), QStringLiteral("x') OR ('1'='1")};

// 1,234 keys: more than two runs of keys on the embedded file.
QStringList manyKeys() {
    QStringList keys;
    // Padding to five digits, K00000 to K01233, makes text order the same as creation order.
    // insertRowsWritesEveryRow relies on that when it compares a sorted result with this list as
    // it stands.
    for (int i = 0; i < 1234; ++i) keys << QStringLiteral("K%1").arg(i, 5, 10, QLatin1Char('0'));
    return keys;
}
}  // namespace

// Qt Test runs the slots on one object, so the connection and the tables made in initTestCase last
// for all of them. A slot ending in _data supplies the rows for the test of the same name.
class BulkStatementsTest : public QObject {
    Q_OBJECT
    DatabaseFixture db;

    // Valid only once initTestCase has set up the fixture, since it dereferences the fixture's
    // pointer.
    Connection& c() { return *db.connection; }

    // Replaces the table's contents with one row per key, each with 值 0. The keys must be distinct
    // because 键 is the primary key. A failed check returns from this helper only: the calling test
    // is marked as failed but runs on.
    void fill(const QStringList& keys) {
        QVERIFY(c().execute(QStringLiteral("DELETE FROM \"批量表\"")).ok);
        QList<QVariantList> rows;
        for (const QString& k : keys) rows << QVariantList{k, 0};
        const ExecResult r = BulkStatements(c()).insertRows(QStringLiteral("批量表"), {"键", "值"}, rows);
        QVERIFY2(r.ok, qPrintable(r.error));
        QCOMPARE(r.rowsAffected, int(keys.size()));
    }
    // The keys whose 值 is `value`, sorted.
    QStringList keysWith(int value) {
        Recordset rs;
        // A failed query comes back as a list holding the error text, so the caller's comparison
        // fails and prints the reason.
        if (!c().query(rs, QStringLiteral("SELECT \"键\" FROM \"批量表\" WHERE \"值\" = ?"), {value}))
            return {c().lastError()};
        QStringList out;
        for (rs.moveFirst(); !rs.eof(); rs.moveNext()) out << rs.text(QStringLiteral("键"));
        // Sorting here rather than in SQL keeps the order independent of the database's collation;
        // callers sort their expected lists the same way.
        out.sort();
        return out;
    }

private slots:
    void initTestCase() {
        QString error;
        QVERIFY2(db.setUp(&error), qPrintable(testEngineName() + QStringLiteral(": ") + error));
        // The primary key matters to the tests below: they provoke refusals by writing a key that
        // is already stored.
        QVERIFY2(
            DatabaseCreator::runScript(
                c(), QStringLiteral("CREATE TABLE \"批量表\" (\"键\" VARCHAR(40) PRIMARY KEY, \"值\" INTEGER)\nGO\n"),
                {}, &error),
            qPrintable(error));
        QVERIFY2(DatabaseCreator::runScript(c(),
                                            QStringLiteral("CREATE TABLE \"批量对表\" (\"键\" VARCHAR(40) PRIMARY KEY, "
                                                           "\"名\" TEXT, \"值\" INTEGER, \"注\" TEXT)\nGO\n"),
                                            {}, &error),
                 qPrintable(error));
        // 金额 is a double column so that a stored amount can be compared bit for bit with the
        // double that Money gives.
        QVERIFY2(
            DatabaseCreator::runScript(c(),
                                       QStringLiteral("CREATE TABLE \"批量金额表\" (\"键\" VARCHAR(40) PRIMARY KEY, "
                                                      "\"金额\" DOUBLE PRECISION, \"名\" TEXT)\nGO\n"),
                                       {}, &error),
            qPrintable(error));
    }

    // A set of keys picks exactly its rows, whatever characters the keys hold and however many; as
    // rows of their own they come back as named.
    void setConditionPicksExactlyItsKeys_data() {
        QTest::addColumn<QStringList>("stored");
        QTest::addColumn<QStringList>("picked");
        // The five extra stored keys are near misses, what an awkward key becomes if its special
        // characters are lost: "{C,3}" without its braces is "C,3", " D 4 " trimmed is "D 4". They
        // must stay unpicked.
        QTest::newRow("awkward keys") << (kAwkwardKeys + QStringList{"A", "B", "C,3", "D 4", "1"}) << kAwkwardKeys;
        const QStringList many = manyKeys();
        QStringList everyOther;
        // Takes indexes 0, 2 and so on up to 1232, which is 617 keys. The 617 left out lie between
        // them, so a condition that picked a range instead of a set would show.
        for (qsizetype i = 0; i < many.size(); i += 2) everyOther << many[i];
        QTest::newRow("many keys, every other one") << many << everyOther;
        QTest::newRow("control characters")
            << QStringList{"tab\there", "line\nend", "A"} << QStringList{"tab\there", "line\nend"};
        // An empty set must succeed and touch nothing, rather than turn into a condition that
        // matches all rows.
        QTest::newRow("no keys") << QStringList{"A", "B"} << QStringList();
    }
    void setConditionPicksExactlyItsKeys() {
        QFETCH(QStringList, stored);
        QFETCH(QStringList, picked);
        fill(stored);
        BulkStatements bulk(c());
        QList<qsizetype> progress;
        // The condition on the keys replaces %1. The values follow the order of the placeholders
        // around it: 7 is bound before the keys, 0 after them.
        const ExecResult r =
            bulk.execute(QStringLiteral("UPDATE \"批量表\" SET \"值\" = ? WHERE %1 AND \"值\" = ?"),
                         QStringLiteral("\"键\""), picked, {7}, {0}, [&progress](qsizetype done) { progress << done; });
        QVERIFY2(r.ok, qPrintable(r.error));
        // The count is the sum over all runs of keys, not that of the last run.
        QCOMPARE(r.rowsAffected, int(picked.size()));
        QStringList expected = picked;
        expected.sort();
        QCOMPARE(keysWith(7), expected);
        // The last report must equal the number of keys. With no keys the list may be empty, and
        // last() must not be called on an empty list.
        if (!picked.isEmpty()) QCOMPARE(progress.last(), picked.size());
        QStringList read;
        // The callback appends to read, so rows handed over in several calls add up to one list.
        QVERIFY2(bulk.query(QStringLiteral("SELECT \"键\" FROM \"批量表\" WHERE %1"), QStringLiteral("\"键\""), picked,
                            QString(),
                            [&read](Recordset& rs) {
                                for (rs.moveFirst(); !rs.eof(); rs.moveNext()) read << rs.text(QStringLiteral("键"));
                            }),
                 qPrintable(c().lastError()));
        read.sort();
        QCOMPARE(read, expected);
        // The keys as rows of one bound value, each as often as it is named.
        const BulkStatements::Statement rows = BulkStatements::keyRows(c().engine(), picked + picked);
        // Holds for the empty list too: it still binds one value and yields no rows.
        QCOMPARE(rows.params.size(), 1);
        Recordset rs;
        QVERIFY2(c().query(rs, QStringLiteral("SELECT k.value AS v FROM ") + rows.sql, rows.params),
                 qPrintable(c().lastError()));
        read.clear();
        for (rs.moveFirst(); !rs.eof(); rs.moveNext()) read << rs.text(QStringLiteral("v"));
        read.sort();
        QStringList twice = picked + picked;
        twice.sort();
        QCOMPARE(read, twice);
    }

    // A failing statement stops the run and says why; in a transaction nothing stays written.
    void failureStopsAndRollsBack() {
        const QStringList many = manyKeys();
        fill(many);
        {
            // The guard is never committed, so leaving this block rolls back. The checks after the
            // block therefore see the table as it was before the update.
            TransactionGuard tx(c());
            QVERIFY(tx.active());
            // The last key's new value collides with a stored key: the last run fails.
            const ExecResult r = BulkStatements(c()).execute(
                QStringLiteral("UPDATE \"批量表\" SET \"键\" = CASE WHEN \"键\" = ? THEN ? ELSE \"键\" END, \"值\" = 1 "
                               "WHERE %1"),
                QStringLiteral("\"键\""), many, {many.last(), many.first()});
            QVERIFY(!r.ok);
            QVERIFY(!r.error.isEmpty());
        }
        QCOMPARE(keysWith(1), QStringList());
        QCOMPARE(keysWith(0).size(), many.size());
    }

    // Many rows per insert statement; a row of the wrong width or a refused row writes nothing.
    void insertRowsWritesEveryRow() {
        const QStringList many = manyKeys();
        fill(many);
        QCOMPARE(keysWith(0), many);
        BulkStatements bulk(c());
        {
            TransactionGuard tx(c());
            // The first row is acceptable by itself and the second repeats K00003. The guard drops
            // anything written before the refusal.
            const ExecResult dup =
                bulk.insertRows(QStringLiteral("批量表"), {"键", "值"}, {{QStringLiteral("new"), 2}, {many[3], 2}});
            QVERIFY(!dup.ok);
        }
        QCOMPARE(keysWith(2), QStringList());
        // The second row has one value for two columns. No transaction is open here, so the check
        // after it shows that the first row was not written either.
        const ExecResult narrow = bulk.insertRows(QStringLiteral("批量表"), {"键", "值"},
                                                  {{QStringLiteral("new"), 2}, {QStringLiteral("n2")}});
        QVERIFY(!narrow.ok);
        QCOMPARE(keysWith(2), QStringList());
    }

    // One statement writes a row per element: the key columns side by side in order, the values in
    // every row, whatever characters the texts hold; a refused row, lists of unequal length or a
    // value short write nothing.
    void insertEachWritesEveryRowOnce() {
        const QStringList keys =
            kAwkwardKeys + QStringList{QStringLiteral("tab\there"), QStringLiteral("line\nend")} + manyKeys();
        QStringList names = keys;
        // There are 8 + 2 + 1234 = 1244 distinct keys, an even number, so reversing gives no key
        // its own text as name. A column shifted or read from the wrong list would show.
        std::reverse(names.begin(), names.end());
        const auto stored = [this] {
            Recordset rs;
            if (!c().query(rs, QStringLiteral("SELECT \"键\", \"名\", \"值\", \"注\" FROM \"批量对表\"")))
                return QStringList{c().lastError()};
            QStringList out;
            // 注 is reduced to "null" or "text" because text() alone could not tell a null from an
            // empty text.
            for (rs.moveFirst(); !rs.eof(); rs.moveNext())
                out << rs.text(QStringLiteral("键")) + QLatin1Char('|') + rs.text(QStringLiteral("名")) +
                           QLatin1Char('|') + rs.text(QStringLiteral("值")) + QLatin1Char('|') +
                           (rs.value(QStringLiteral("注")).isNull() ? QStringLiteral("null") : QStringLiteral("text"));
            out.sort();
            return out;
        };
        QVERIFY(c().execute(QStringLiteral("DELETE FROM \"批量对表\"")).ok);
        BulkStatements bulk(c());
        // The first two lists give one element per row, while 7 and the null QVariant are repeated
        // in each row.
        const ExecResult r =
            bulk.insertEach(QStringLiteral("批量对表"), {"键", "名"}, {keys, names}, {"值", "注"}, {7, QVariant()});
        QVERIFY2(r.ok, qPrintable(r.error));
        QCOMPARE(r.rowsAffected, int(keys.size()));
        QStringList expected;
        for (qsizetype i = 0; i < keys.size(); ++i)
            expected << keys[i] + QLatin1Char('|') + names[i] + QStringLiteral("|7|null");
        expected.sort();
        QCOMPARE(stored(), expected);

        // A key already stored in the middle of the list: the statement writes none of the others.
        const QStringList clash{QStringLiteral("new1"), keys[40], QStringLiteral("new2")};
        QVERIFY(!bulk.insertEach(QStringLiteral("批量对表"), {"键", "名"}, {clash, clash}, {"值", "注"}, {8, 0}).ok);
        QVERIFY(
            !bulk.insertEach(QStringLiteral("批量对表"), {"键", "名"}, {{"new1", "new2"}, {"n"}}, {"值", "注"}, {8, 0})
                 .ok);
        // Two value columns with a single value: the call must fail instead of leaving 注 unset.
        QVERIFY(!bulk.insertEach(QStringLiteral("批量对表"), {"键", "名"}, {{"new1"}, {"n"}}, {"值", "注"}, {8}).ok);
        QCOMPARE(stored(), expected);
        const ExecResult none = bulk.insertEach(QStringLiteral("批量对表"), {"键"}, {QStringList()}, {"值"}, {8});
        QVERIFY(none.ok);
        QCOMPARE(none.rowsAffected, 0);
    }

    // A key column written through its form: cents made amounts land on the very real the amount
    // binds as; a column without a form takes its text as is.
    void insertEachWritesKeysThroughTheirForms() {
        // Amounts such as 10.05 and 140.76 have no exact double, so a form that rounds differently
        // from Money would be caught. The largest amount checks the far end of the range.
        const QList<qint64> cents{0, 1, 10, 101, 1005, 14076, 33333, Money::kMaxCents};
        QStringList keys, centsTexts;
        for (const qint64 one : cents) {
            keys << QStringLiteral("K%1").arg(one);
            centsTexts << QString::number(one);
        }
        QVERIFY(c().execute(QStringLiteral("DELETE FROM \"批量金额表\"")).ok);
        // The forms go with the columns by position. 键 has an empty one, 金额 casts and divides
        // ("1005" becomes 1005, then 10.05), and 名 lies past the end of the list, so both 键 and 名
        // take their text unchanged.
        const ExecResult r = BulkStatements(c()).insertEach(
            QStringLiteral("批量金额表"), {"键", "金额", "名"}, {keys, centsTexts, centsTexts}, {}, {},
            {QString(), QStringLiteral("CAST(%1 AS DOUBLE PRECISION) / 100")});
        QVERIFY2(r.ok, qPrintable(r.error));
        QCOMPARE(r.rowsAffected, int(cents.size()));
        Recordset rs;
        QVERIFY(c().query(rs, QStringLiteral("SELECT \"键\", \"金额\", \"名\" FROM \"批量金额表\"")));
        QCOMPARE(rs.recordCount(), int(cents.size()));
        for (rs.moveFirst(); !rs.eof(); rs.moveNext()) {
            const qsizetype at = keys.indexOf(rs.text(QStringLiteral("键")));
            QVERIFY(at >= 0);
            const double stored = rs.real(QStringLiteral("金额"));
            // Plain == is needed because QCOMPARE allows doubles a small difference. The message
            // prints 17 digits, enough to tell any two doubles apart.
            QVERIFY2(stored == Money::fromCents(cents[at]).amount(),
                     qPrintable(QString::number(stored, 'g', 17) + QStringLiteral(" for ") + centsTexts[at]));
            QCOMPARE(rs.text(QStringLiteral("名")), centsTexts[at]);
        }
    }

    void requireCountTurnsAMismatchIntoAFailure_data() {
        QTest::addColumn<int>("changed");
        QTest::addColumn<int>("expected");
        QTest::addColumn<bool>("ok");
        QTest::newRow("as many") << 3 << 3 << true;
        QTest::newRow("one short") << 2 << 3 << false;
        QTest::newRow("one more") << 4 << 3 << false;
        QTest::newRow("none of none") << 0 << 0 << true;
    }
    void requireCountTurnsAMismatchIntoAFailure() {
        QFETCH(int, changed);
        QFETCH(int, expected);
        QFETCH(bool, ok);
        // A successful result becomes a failure with an error text when the count differs in
        // either direction: 2 or 4 changed rows fail where 3 are expected.
        const ExecResult r = BulkStatements::requireCount(ExecResult{true, changed, {}}, expected);
        QCOMPARE(r.ok, ok);
        QCOMPARE(r.error.isEmpty(), ok);
        // A statement that already failed stays failed even when its count happens to match.
        QVERIFY(!BulkStatements::requireCount(ExecResult{false, expected, QStringLiteral("refused")}, expected).ok);
    }

    void distinctKeepsFirstOrder() {
        // The first occurrence decides the place, and an empty text counts as a key like the
        // others: it is kept once, not dropped.
        QCOMPARE(BulkStatements::distinct({"b", "a", "b", "", "a", ""}), (QStringList{"b", "a", ""}));
    }
};

QTEST_GUILESS_MAIN(BulkStatementsTest)
#include "tst_db_bulkstatements.moc"
