/*
 * Checks the finance ledger's rules on a real embedded file: running balances, filters, numbering,
 * saving and deletion. Every test function and data row starts with a new folder and finance file
 * from init, which cleanup removes again, so no rows carry over and the numbers can start at
 * CW20160001 each time. Most tests add rows directly with addLedgerRow, then read them back
 * through the ledger statement or the entry store. The list's 余额 column and the separately
 * computed total are compared with the same expected sums.
 */
#include <QtTest>

#include "finance/FinanceDatabase.h"
#include "finance/FinanceEntryStore.h"
#include "finance/FinanceLedger.h"
#include "platform/Clock.h"
#include "support/FinanceSeed.h"
#include "support/RefusingTable.h"
#include "support/TestSupport.h"

using namespace lumetra;
using namespace lumetra::test;

namespace {

// Number → 余额 of the listed rows, in list order.
QList<QPair<QString, double>> balances(Connection& c, LedgerView view, const LedgerFilter& filter = {}) {
    const BoundQuery q = LedgerStatement(view, filter);
    Recordset rs;
    // A failed query is logged and gives an empty list, so a comparison with expected rows fails
    // and the engine's message is in the log.
    if (!c.query(rs, q.sql, q.params, QStringLiteral("财务信息表"))) {
        qWarning("%s", qPrintable(c.lastError()));
        return {};
    }
    QList<QPair<QString, double>> out;
    // The value -1.0 marks a result that has no 余额 column at all, as in the income and expense
    // views. A test that expects a real balance of -1 could not tell the two apart.
    for (rs.moveFirst(); !rs.eof(); rs.moveNext())
        out.append({rs.text(QStringLiteral("财务编号")),
                    rs.fieldIndex(QStringLiteral("余额")) >= 0 ? rs.real(QStringLiteral("余额")) : -1.0});
    return out;
}

// A balance that could not be read becomes "failed", which keeps it distinct from a true balance
// of 0.00.
QString balanceText(Connection& c) {
    const std::optional<Money> balance = LedgerBalance(c);
    return balance ? LedgerBalanceText(*balance) : QStringLiteral("failed");
}

int rowCount(Connection& c) {
    return c.scalar(QStringLiteral("SELECT COUNT(*) FROM \"财务信息表\"")).toInt();
}

}  // namespace

class FinanceLedgerTest : public QObject {
    Q_OBJECT
    std::unique_ptr<FinanceFolder> m_folder;
    // Valid only between init and cleanup, since the folder object owns the connection and is
    // replaced for each test.
    Connection& db() { return m_folder->db(); }

private slots:
    void init() {
        m_folder = std::make_unique<FinanceFolder>();
        QString error;
        QVERIFY2(m_folder->finance.setUp(&error), qPrintable(error));
    }
    // Runs after a failed test too, so a clock fixed by one test does not reach the next.
    void cleanup() {
        m_folder.reset();
        Clock::set({});
    }

    void theFileIsMadeWhenMissingAndReopened() {
        QVERIFY(QFile::exists(m_folder->folder.file(QStringLiteral("data/cw.db"))));
        QVERIFY(addLedgerRow(db(), "CW20160001", "2016-03-05", 10, 0));
        // A second connection to the same file, opened while the first is still open. It must find
        // the row that the first one wrote.
        Connection again;
        QVERIFY(OpenFinanceDatabase(again));
        QCOMPARE(rowCount(again), 1);  // opened, not made again
        QCOMPARE(again.engine(), Engine::Embedded);
    }

    void balanceOfADayIsItsEnd() {
        QVERIFY(addLedgerRow(db(), "CW20160001", "2016-03-04", 500, 0));
        QVERIFY(addLedgerRow(db(), "CW20160002", "2016-03-05", 100, 0));
        QVERIFY(addLedgerRow(db(), "CW20160003", "2016-03-05", 0, 30));
        // Both rows of 5 March show the balance at the end of that day, 500 + 100 - 30 = 570. The
        // first of them does not show an intermediate 600.
        const QList<QPair<QString, double>> want{{"CW20160001", 500}, {"CW20160002", 570}, {"CW20160003", 570}};
        QCOMPARE(balances(db(), LedgerView::All), want);
        QCOMPARE(balanceText(db()), QStringLiteral("当前余额：570.00"));
    }

    void anEarlierEntryAddedLastShiftsTheLaterOnes() {
        QVERIFY(addLedgerRow(db(), "CW20160001", "2016-03-04", 500, 0));
        QVERIFY(addLedgerRow(db(), "CW20160002", "2016-03-06", 0, 30.5));
        QVERIFY(addLedgerRow(db(), "CW20160003", "2016-01-01", 70, 0));
        // The order follows the date, not the number or the order of insertion: 70, then 70 + 500
        // = 570, then 570 - 30.5 = 539.5.
        const QList<QPair<QString, double>> want{{"CW20160003", 70}, {"CW20160001", 570}, {"CW20160002", 539.5}};
        QCOMPARE(balances(db(), LedgerView::All), want);
        QCOMPARE(balanceText(db()), QStringLiteral("当前余额：539.50"));
    }

    void emptyAmountsCountAsNothing() {
        QVERIFY(addLedgerRow(db(), "CW20160001", "2016-03-04", 100, 0));
        QVERIFY(addLedgerRow(db(), "CW20160002", "2016-03-05", QVariant(), 20));
        QVERIFY(addLedgerRow(db(), "CW20160003", "2016-03-06", 0, 0));  // never listed, adds nothing
        // The null income of CW20160002 counts as zero, giving 100 - 20 = 80. A plain SQL sum with
        // a null operand would give null instead.
        const QList<QPair<QString, double>> all{{"CW20160001", 100}, {"CW20160002", 80}};
        QCOMPARE(balances(db(), LedgerView::All), all);
        const QList<QPair<QString, double>> expense{{"CW20160002", -1}};  // no 余额 in a single-kind view
        QCOMPARE(balances(db(), LedgerView::Expense), expense);
        // Only CW20160001 has an income. Neither the null income nor the zero one brings its row
        // into this view.
        QCOMPARE(balances(db(), LedgerView::Income).size(), 1);
        QCOMPARE(balanceText(db()), QStringLiteral("当前余额：80.00"));
    }

    void entriesWithoutADateCountFirst() {
        QVERIFY(addLedgerRow(db(), "CW20160001", "2016-03-04", 500, 0));
        QVERIFY(addLedgerRow(db(), "CW20160002", QString(), 40, 0));
        QVERIFY(addLedgerRow(db(), "CW20160003", "2016-03-05", 0, 30));
        QVERIFY(addLedgerRow(db(), "CW20160004", QString(), 0, 5));
        const BoundQuery q = LedgerStatement(LedgerView::All, {});
        Recordset rs;
        QVERIFY2(db().query(rs, q.sql, q.params, QStringLiteral("财务信息表")), qPrintable(db().lastError()));
        QStringList order;
        QList<QVariant> shown;
        for (rs.moveFirst(); !rs.eof(); rs.moveNext()) {
            order << rs.text(QStringLiteral("财务编号"));
            // A null balance is kept as an invalid QVariant, so it cannot pass for a number in the
            // comparison below.
            shown << (rs.isNull(QStringLiteral("余额")) ? QVariant() : QVariant(rs.real(QStringLiteral("余额"))));
        }
        // The undated amounts count before every dated one, so the last 余额 is the ledger's balance.
        QCOMPARE(order, (QStringList{"CW20160002", "CW20160004", "CW20160001", "CW20160003"}));
        // Undated rows come first, in number order: 40, then 40 - 5 = 35. The dated ones go on
        // from there: 35 + 500 = 535, then 535 - 30 = 505.
        QCOMPARE(shown, (QList<QVariant>{40.0, 35.0, 535.0, 505.0}));
        QCOMPARE(balanceText(db()), QStringLiteral("当前余额：505.00"));
    }

    void aFilterChangesNoBalance() {
        QVERIFY(addLedgerRow(db(), "CW20160001", "2016-03-04", 500, 0, "会费", "上级拨款"));
        QVERIFY(addLedgerRow(db(), "CW20160002", "2016-03-05", 0, 30, "活动费", "春游"));
        QVERIFY(addLedgerRow(db(), "CW20160003", "2016-03-08", 0, 70, "活动费", "春游车费"));
        // The first member selects which conditions apply: 1 goes with a keyword, 2 with a period
        // and 3 with both.
        LedgerFilter keyword{1, QStringLiteral("收支摘要"), QStringLiteral("春游"), {}, {}};
        // The keyword matches anywhere in the text, so 春游 also finds 春游车费. The hidden row of 500
        // still counts: 500 - 30 = 470, then 470 - 70 = 400. Filtering before summing would give
        // -30 and -100.
        const QList<QPair<QString, double>> matches{{"CW20160002", 470}, {"CW20160003", 400}};
        QCOMPARE(balances(db(), LedgerView::All, keyword), matches);
        // Both ends of a period are included, so the same date twice means that one day.
        LedgerFilter period{2, {}, {}, QDate(2016, 3, 5), QDate(2016, 3, 5)};
        const QList<QPair<QString, double>> oneDay{{"CW20160002", 470}};
        QCOMPARE(balances(db(), LedgerView::All, period), oneDay);
        // CW20160002 also matches 活动 but lies before 6 March. It drops out of the list, while its
        // 30 stays in the balance of 400.
        LedgerFilter both{3, QStringLiteral("经费类别"), QStringLiteral("活动"), QDate(2016, 3, 6), QDate(2016, 3, 8)};
        const QList<QPair<QString, double>> last{{"CW20160003", 400}};
        QCOMPARE(balances(db(), LedgerView::All, both), last);
        QCOMPARE(balances(db(), LedgerView::Expense, both).size(), 1);
    }

    void keywordsMatchLiterally_data() {
        QTest::addColumn<QString>("keyword");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QStringList>("numbers");
        // The keywords are characters with a meaning of their own in SQL patterns or literals. An
        // unescaped percent sign, for example, would match all four rows instead of only the one
        // containing 100%.
        QTest::newRow("percent") << "%"
                                 << "收支摘要" << QStringList{"CW20160002"};
        QTest::newRow("underscore") << "a_b"
                                    << "收支摘要" << QStringList{"CW20160003"};
        QTest::newRow("backslash") << "\\"
                                   << "收支摘要" << QStringList{"CW20160004"};
        QTest::newRow("quote") << "'"
                               << "经手人" << QStringList{"CW20160001"};
        // A column the filter does not offer must give no rows. Ignoring the condition would list
        // all four, and falling back to 收支摘要 would find the x in CW20160003.
        QTest::newRow("column not offered") << "x"
                                            << "财务编号" << QStringList{};
    }
    void keywordsMatchLiterally() {
        QFETCH(QString, keyword);
        QFETCH(QString, column);
        QFETCH(QStringList, numbers);
        QVERIFY(addLedgerRow(db(), "CW20160001", "2016-03-01", 1, 0, "会费", "plain", "O'Neil"));
        QVERIFY(addLedgerRow(db(), "CW20160002", "2016-03-02", 1, 0, "会费", "100%"));
        QVERIFY(addLedgerRow(db(), "CW20160003", "2016-03-03", 1, 0, "会费", "a_b axb"));
        QVERIFY(addLedgerRow(db(), "CW20160004", "2016-03-04", 1, 0, "会费", "c:\\dir"));
        QStringList got;
        for (const auto& [number, balance] : balances(db(), LedgerView::All, {1, column, keyword, {}, {}}))
            got << number;
        QCOMPARE(got, numbers);
    }

    void centsAddUpExactly() {
        QVERIFY(addLedgerRow(db(), "CW20160001", "2016-03-01", 0.1, 0));
        QVERIFY(addLedgerRow(db(), "CW20160002", "2016-03-02", 0.2, 0));
        // Added as binary doubles, 0.1 and 0.2 come to 0.30000000000000004, so the amounts need
        // exact cents or rounding to reach 0.30.
        QCOMPARE(balanceText(db()), QStringLiteral("当前余额：0.30"));
        QCOMPARE(balances(db(), LedgerView::All).last().second, 0.3);
    }

    void emptyLedger() {
        // With no rows to add up, the balance must be zero and not a failure.
        QCOMPARE(balanceText(db()), QStringLiteral("当前余额：0.00"));
        QVERIFY(balances(db(), LedgerView::All).isEmpty());
    }

    void tickedEntriesGoInOneTransaction() {
        for (int i = 1; i <= 3; ++i)
            QVERIFY(addLedgerRow(db(), QStringLiteral("CW2016000%1").arg(i), "2016-03-01", i, 0));
        // The keys as the list reads them.
        QHash<QString, qint64> listed;
        QVERIFY(ReadLedgerEntryIds(db(), LedgerView::All, {}, listed));
        QCOMPARE(listed.size(), 3);
        const auto entries = [&listed](const QStringList& numbers) {
            QList<LedgerEntryKey> out;
            // A number that was not listed gets the key -1, so the same helper can also build an
            // entry that does not exist.
            for (const QString& n : numbers) out << LedgerEntryKey{n, listed.value(n, -1)};
            return out;
        };
        // The second delete is refused: the first is undone with it.
        QVERIFY(refuseWrites(db(), QStringLiteral("财务信息表"), QStringLiteral("财务编号"),
                             QStringLiteral("CW20160002"), nullptr, true));
        // CW20160001 could be deleted by itself, so the count of 3 afterwards shows that its
        // deletion was rolled back.
        QVERIFY(!DeleteFinanceEntries(db(), entries({"CW20160001", "CW20160002"})).ok);
        QCOMPARE(rowCount(db()), 3);
        // A number that is gone removes nothing, nor a number now on another row (that row
        // stays); the entries still stored as listed go.
        QVERIFY(allowWrites(db(), QStringLiteral("财务信息表")));
        // An entry goes only if its number and key both belong to the same row. Here CW20160003 is
        // paired with the key of CW20160002. Finding nothing is no error: the result is ok with 0
        // rows affected, so a caller has to look at the count.
        ExecResult r = DeleteFinanceEntries(db(), {{"CW20169999", 1}, {"CW20160003", listed["CW20160002"]}});
        QVERIFY(r.ok);
        QCOMPARE(r.rowsAffected, 0);
        QCOMPARE(rowCount(db()), 3);
        // The count adds up over the whole batch: two of the three entries exist, and CW20160002
        // is the row that remains.
        r = DeleteFinanceEntries(db(), entries({"CW20160001", "CW20169999", "CW20160003"}));
        QVERIFY(r.ok);
        QCOMPARE(r.rowsAffected, 2);
        QCOMPARE(rowCount(db()), 1);
    }

    void numbering_data() {
        QTest::addColumn<QStringList>("existing");
        QTest::addColumn<int>("year");
        QTest::addColumn<QString>("next");
        QTest::newRow("empty") << QStringList{} << 2016 << "CW20160001";
        // The next number follows the highest one in use, 41, and gaps below it are not filled.
        QTest::newRow("after 41") << QStringList{"CW20160041", "CW20160007"} << 2016 << "CW20160042";
        // Numbers run separately for each year, so 9998 in 2015 has no effect on 2016.
        QTest::newRow("new year") << QStringList{"CW20159998"} << 2016 << "CW20160001";
        // Four digits are the minimum width, not a limit: 9999 + 1 gives the five-digit 10000.
        QTest::newRow("past 9999") << QStringList{"CW20169999"} << 2016 << "CW201610000";
        // Compared as text, CW20169999 would rank above CW201610000, and the next number would be
        // CW201610000 again. Comparing the values gives 10000 + 1 = 10001.
        QTest::newRow("numeric maximum") << QStringList{"CW201610000", "CW20169999"} << 2016 << "CW201610001";
        // Letters after the year, fewer than four digits and another prefix are all skipped. Only
        // CW20160003 counts, so 4 follows.
        QTest::newRow("other forms ignored")
            << QStringList{"CW2016ABCD", "CW201612", "XX20169000", "CW20160003"} << 2016 << "CW20160004";
    }
    void numbering() {
        QFETCH(QStringList, existing);
        QFETCH(int, year);
        QFETCH(QString, next);
        for (const QString& n : existing) QVERIFY(addLedgerRow(db(), n, "2016-03-01", 1, 0));
        QCOMPARE(FinanceEntryStore(db()).NextFinanceNumber(year), next);
    }

    void saveLoadAndMoveBetweenKinds() {
        FinanceEntry e{"CW20160001", QDate(2016, 3, 5), "收入", "会费", "三月会费", "李四", Money::fromCents(123450)};
        // The clock is held in 2016, the year of both the entry's date and the expected numbers.
        Clock::set(QDateTime(QDate(2016, 3, 10), QTime(9, 0)));
        QVERIFY(FinanceEntryStore(db()).insert(e).ok);
        QCOMPARE(e.number, QStringLiteral("CW20160001"));
        // The number is taken: the entry goes under the next free one, and only once.
        FinanceEntry again = e;
        // The insert writes the number it finally used back into its argument, so a caller must
        // read the number after saving.
        QVERIFY(FinanceEntryStore(db()).insert(again).ok);
        QCOMPARE(again.number, QStringLiteral("CW20160002"));
        QCOMPARE(db().scalar(QStringLiteral("SELECT COUNT(*) FROM \"财务信息表\" WHERE \"财务编号\" = 'CW20160001'"))
                     .toInt(),
                 1);
        // With the second entry gone, the single-value queries below need no condition to read
        // CW20160001.
        QVERIFY(db().execute(QStringLiteral("DELETE FROM \"财务信息表\" WHERE \"财务编号\" = 'CW20160002'")).ok);
        FinanceEntry loaded;
        QVERIFY(FinanceEntryStore(db()).load("CW20160001", loaded));
        QCOMPARE(loaded.date, QDate(2016, 3, 5));
        QCOMPARE(loaded.amount, Money::fromCents(123450));
        QCOMPARE(loaded.handler, QStringLiteral("李四"));
        // The concatenation turns the column into a text expression, so this checks the stored
        // form: the date followed by midnight.
        QCOMPARE(db().scalar(QStringLiteral("SELECT \"发生时间\" || '' FROM \"财务信息表\"")).toString(),
                 QStringLiteral("2016-03-05 00:00:00"));

        e.kind = QStringLiteral("支出");
        e.amount = Money::fromCents(2000);
        QVERIFY(FinanceEntryStore(db()).update(e).ok);
        // Changing the kind moves the amount to the other column and must clear the old one. An
        // income left at 1234.50 would count beside the expense of 20.00.
        QCOMPARE(db().scalar(QStringLiteral("SELECT \"收入\" FROM \"财务信息表\"")).toDouble(), 0.0);
        QCOMPARE(db().scalar(QStringLiteral("SELECT \"支出\" FROM \"财务信息表\"")).toDouble(), 20.0);
        // Another typed kind counts as an expense and is kept as typed.
        e.kind = QStringLiteral("其他");
        QVERIFY(FinanceEntryStore(db()).update(e).ok);
        QVERIFY(FinanceEntryStore(db()).load("CW20160001", loaded));
        QCOMPARE(loaded.kind, QStringLiteral("其他"));
        QCOMPARE(loaded.amount, Money::fromCents(2000));

        e.number = QStringLiteral("CW20169999");  // vanished meanwhile
        // Unlike a deletion, an update that finds no row is reported as a failure.
        QVERIFY(!FinanceEntryStore(db()).update(e).ok);
        QVERIFY(!FinanceEntryStore(db()).load("CW20169999", loaded));
        // A failed load resets the amount: loaded still held 20.00 from the load before.
        QCOMPARE(loaded.amount, Money());
    }

    // The store refuses an amount the editor would refuse, and writes the largest it takes.
    void storeBoundsAmounts_data() {
        QTest::addColumn<qint64>("cents");
        QTest::addColumn<bool>("written");
        // The limit in cents is 999,999,999.99, and the next row is exactly one cent above it.
        QTest::newRow("largest") << qint64(99999999999) << true;
        QTest::newRow("a cent more") << qint64(100000000000) << false;
        QTest::newRow("saturated") << std::numeric_limits<qint64>::max() << false;
        QTest::newRow("negative") << qint64(-1000) << false;
    }
    void storeBoundsAmounts() {
        QFETCH(qint64, cents);
        QFETCH(bool, written);
        FinanceEntry e{"CW20150001", QDate(2015, 1, 5), "支出", "会费", "边界", "李四", Money::fromCents(100)};
        QVERIFY(FinanceEntryStore(db()).insert(e).ok);
        e.amount = Money::fromCents(cents);
        // Updating and inserting must apply the same limits, so the amount goes through both, the
        // insert under a number of its own.
        QCOMPARE(bool(FinanceEntryStore(db()).update(e)), written);
        e.number = QStringLiteral("CW20150002");
        QCOMPARE(bool(FinanceEntryStore(db()).insert(e)), written);
        FinanceEntry loaded;
        QVERIFY(FinanceEntryStore(db()).load("CW20150001", loaded));
        // A refused update leaves the stored row alone, so the original 1.00 is read back.
        QCOMPARE(loaded.amount.cents(), written ? cents : qint64(100));
        QVERIFY(db().execute(QStringLiteral("DELETE FROM \"财务信息表\" WHERE \"财务编号\" LIKE 'CW2015%'")).ok);
    }

    void listsForTheEditor() {
        QVERIFY(db().execute(QStringLiteral("INSERT INTO \"经费类别表\" VALUES ('会费'), ('办公费'), ('会费')")).ok);
        // The duplicate is kept, but not the order of insertion: equal names stand together, and 会
        // (U+4F1A) comes before 办 (U+529E).
        QCOMPARE(FinanceEntryStore(db()).fundCategories(), (QStringList{"会费", "会费", "办公费"}));
        QVERIFY(addLedgerRow(db(), "CW20160001", "2016-03-01", 1, 0, "会费", "甲", "王五"));
        QVERIFY(addLedgerRow(db(), "CW20160002", "2016-03-02", 1, 0, "会费", "甲", "赵六"));
        // Here repeated values are merged, unlike the categories above: two rows with 甲 give one
        // item.
        QCOMPARE(FinanceEntryStore(db()).columnValues(QStringLiteral("收支摘要")), QStringList{"甲"});
        QCOMPARE(FinanceEntryStore(db()).columnValues(QStringLiteral("经手人")).size(), 2);
        // Both rows have a number, yet the list is empty, because values are offered only for
        // certain columns.
        QVERIFY(FinanceEntryStore(db()).columnValues(QStringLiteral("财务编号")).isEmpty());
    }
};

QTEST_MAIN(FinanceLedgerTest)
#include "tst_financeledger.moc"
