/*
 * Checks how member rows are written to and read from the register: single inserts, refused
 * values, soft delete and undelete, restoring to the register, and writes over many members at
 * once. The rule tested throughout is that a write over several members takes effect for all of
 * them or for none. Tests seed rows through MemberTable, run one operation, then read the stored
 * columns back with plain SQL, so a wrong result cannot hide behind the class's own reading.
 * Writes that share a transaction pass the Held token that WriteUnit::run hands to its callback.
 */
#include <QtTest>

#include "members/IdentityShown.h"
#include "members/MemberTable.h"
#include "platform/Recordset.h"
#include "platform/SqlDialect.h"
#include "support/TestSupport.h"

using namespace lumetra;
using namespace lumetra::test;

namespace {

// These two dates are written into every seeded member and must still be there after a restore,
// which empties the cause or the destination but not the time.
const QDateTime kDeath(QDate(2023, 2, 3), QTime(0, 0));
const QDateTime kTransfer(QDate(2022, 11, 30), QTime(0, 0));

// Builds a member with both a cause of death and a destination filled in, whatever the state. A
// restore that empties the wrong one, or both, therefore shows up in the comparison.
QHash<QString, QVariant> member(const QString& number, const QString& state = QStringLiteral("在册")) {
    return {{QStringLiteral("会员编号"), number},
            {QStringLiteral("姓名"), QStringLiteral("会员") + number},
            {QStringLiteral("在册状态"), state},
            {QStringLiteral("删除状态"), QStringLiteral("")},
            {QStringLiteral("当前身份"), QStringLiteral("S01")},
            {QStringLiteral("所属工会"), QStringLiteral("总工会一分会")},
            {QStringLiteral("亡故时间"), kDeath},
            {QStringLiteral("亡故原因"), QStringLiteral("病故")},
            {QStringLiteral("转出时间"), kTransfer},
            {QStringLiteral("去向工会"), QStringLiteral("市教育工会")}};
}

}  // namespace

// The database is shared by all the tests, but those that write members first empty 会员信息表, so they
// do not depend on one another's rows.
class MemberTableTest : public QObject {
    Q_OBJECT
    DatabaseFixture db;

    // 在册状态, 删除状态 (with NULL shown as "<NULL>"), 亡故原因, 去向工会 of each member.
    QStringList states(const QStringList& numbers) {
        // Each member becomes one line joined by slashes. "在册//病故/市教育工会" is a registered member
        // whose 删除状态 is empty text; a NULL there would read "在册/<NULL>/病故/市教育工会".
        QStringList out;
        for (const QString& n : numbers) {
            Recordset rs;
            // If the query fails, the database's message is returned as the whole list, so the
            // failing comparison prints the reason.
            if (!db.connection->query(
                    rs,
                    QStringLiteral("SELECT \"在册状态\", \"删除状态\", \"亡故原因\", \"去向工会\" FROM \"会员信息表\" "
                                   "WHERE \"会员编号\" = ?"),
                    {n}))
                return {db.connection->lastError()};
            rs.moveFirst();
            const QString deleted =
                rs.isNull(QStringLiteral("删除状态")) ? QStringLiteral("<NULL>") : rs.text(QStringLiteral("删除状态"));
            out << QStringList{rs.text(QStringLiteral("在册状态")), deleted, rs.text(QStringLiteral("亡故原因")),
                               rs.text(QStringLiteral("去向工会"))}
                       .join(QLatin1Char('/'));
        }
        return out;
    }
    // Leaves the table with exactly the given numbers, all in the same state. Callers count on
    // this when they compare row counts or update without a WHERE.
    void reseed(const QStringList& numbers, const QString& state) {
        QVERIFY(db.connection->execute(QStringLiteral("DELETE FROM \"会员信息表\"")).ok);
        MemberTable t(*db.connection);
        for (const QString& n : numbers) QVERIFY(t.insert(member(n, state)));
    }

private slots:
    void initTestCase() {
        QString error;
        QVERIFY2(db.setUp(&error), qPrintable(error));
    }

    void insertAndRead() {
        QVERIFY(db.connection->execute(QStringLiteral("DELETE FROM \"会员信息表\"")).ok);
        MemberTable t(*db.connection);
        // The values below are picked to break careless storage: raw bytes, a zero date, a time
        // just before midnight, decimals, a backslash and both kinds of quote.
        QHash<QString, QVariant> v = member(QStringLiteral("HY2024010001"));
        // The length is given because the data contains a zero byte. Taken as a plain C string it
        // would stop there and keep 8 of the 10 bytes.
        const QByteArray photo("\x89PNG\r\n\x1a\n\0\xff", 10);
        // The zero date must come back as that date and not as NULL. Treating it as empty is left
        // to whoever displays it.
        v.insert(QStringLiteral("出生日期"), QDateTime(QDate(1899, 12, 30), QTime(0, 0)));
        v.insert(QStringLiteral("入会时间"), QDateTime(QDate(2010, 3, 31), QTime(23, 59, 59)));
        v.insert(QStringLiteral("每月应缴会费"), 12.35);
        v.insert(QStringLiteral("自定义排序号"), 7);
        v.insert(QStringLiteral("会员类别"), QStringLiteral("女职工\\劳模"));
        v.insert(QStringLiteral("照片"), photo);
        v.insert(QStringLiteral("工作单位"), QStringLiteral("O'Brien \"王\" 100%"));
        QString error;
        QVERIFY2(t.insert(v, &error), qPrintable(error));

        const std::optional<MemberRecord> r = t.read(QStringLiteral("HY2024010001"));
        QVERIFY(r.has_value());
        QCOMPARE(r->number(), QStringLiteral("HY2024010001"));
        QCOMPARE(r->registerState(), QStringLiteral("在册"));
        QVERIFY(!r->isDeleted());
        QCOMPARE(r->organisationPath(), QStringLiteral("总工会一分会"));
        QCOMPARE(r->identityCode(), QStringLiteral("S01"));
        QCOMPARE(r->identityName, QStringLiteral("在职会员"));
        QCOMPARE(r->value(QStringLiteral("出生日期")).toDateTime(), QDateTime(QDate(1899, 12, 30), QTime(0, 0)));
        QCOMPARE(r->value(QStringLiteral("入会时间")).toDateTime(), QDateTime(QDate(2010, 3, 31), QTime(23, 59, 59)));
        QCOMPARE(r->value(QStringLiteral("每月应缴会费")).toDouble(), 12.35);
        QCOMPARE(r->value(QStringLiteral("自定义排序号")).toInt(), 7);
        QCOMPARE(r->text(QStringLiteral("会员类别")), QStringLiteral("女职工\\劳模"));
        QCOMPARE(r->value(QStringLiteral("照片")).toByteArray(), photo);
        QCOMPARE(r->text(QStringLiteral("工作单位")), QStringLiteral("O'Brien \"王\" 100%"));
        // A column that the insert did not name stays NULL and is still present in the record.
        QVERIFY(r->value(QStringLiteral("管理人")).isNull());
        // The database allots this number itself, so the test can ask for a positive value but not
        // for a particular one.
        QVERIFY(r->value(QStringLiteral("会员ID")).toInt() > 0);
        // The record holds the whole row, not just the values inserted above. Changing the set of
        // columns that read() fetches means changing this count.
        QCOMPARE(r->values.size(), 86);
        QVERIFY(t.exists(QStringLiteral("HY2024010001")));

        QVERIFY(!t.read(QStringLiteral("HY2024010002")).has_value());
        QVERIFY(!t.exists(QStringLiteral("HY2024010002")));
        // The text is compared as a number like any other and matches no member. Were it pasted
        // into the statement, the OR would match every row.
        QVERIFY(!t.read(QStringLiteral("HY2024010001' OR '1'='1")).has_value());
    }

    void identityNames_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("name");
        // A code found in the identity table gives its name, and one that is not found gives empty
        // text instead of an error.
        QTest::newRow("first") << "S01"
                               << "在职会员";
        QTest::newRow("deceased") << "S08"
                                  << "亡故会员";
        QTest::newRow("unknown") << "S99"
                                 << "";
        QTest::newRow("quote") << "S01' OR '1'='1"
                               << "";
    }
    void identityNames() {
        QFETCH(QString, code);
        QFETCH(QString, name);
        QCOMPARE(MemberTable(*db.connection).identityName(code), name);
    }

    // What a person is shown of a stored code: the identity's name, else the code as stored.
    void identityShown_data() {
        // S50 exists in the identity table with an empty name, which the test arranges itself. It
        // must fall back to the code just as the missing S99 does.
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("shown");
        QTest::newRow("named") << "S02"
                               << "在职非会员";
        QTest::newRow("no such identity") << "S99"
                                          << "S99";
        QTest::newRow("identity without a name") << "S50"
                                                 << "S50";
        QTest::newRow("empty") << ""
                               << "";
    }
    void identityShown() {
        QFETCH(QString, code);
        QFETCH(QString, shown);
        Connection& c = *db.connection;
        // Clears a leftover S50 first, so the insert below cannot collide with a row from an
        // interrupted run.
        QVERIFY(c.execute(QStringLiteral("DELETE FROM \"会员身份选项表\" WHERE \"身份编号\" = 'S50'")).ok);
        QVERIFY(
            c.execute(QStringLiteral("INSERT INTO \"会员身份选项表\" (\"身份编号\", \"身份名称\") VALUES ('S50', '')"))
                .ok);
        reseed({QStringLiteral("M1")}, QStringLiteral("在册"));
        // No WHERE is needed, as M1 is the sole member. The code is written straight to the table,
        // so unknown and empty codes get in as well.
        QVERIFY(c.execute(QStringLiteral("UPDATE \"会员信息表\" SET \"当前身份\" = ?"), {code}).ok);
        // identityShownSql returns an SQL expression built around the column it is given. The
        // column carries the alias m, which the surrounding SELECT has to declare.
        const QVariant read = c.scalar(
            QStringLiteral("SELECT %1 FROM \"会员信息表\" m").arg(identityShownSql(QStringLiteral("m.\"当前身份\""))));
        // Removed before the comparisons, because a failing QCOMPARE leaves the test at once and
        // S50 would stay behind for the next data row.
        QVERIFY(c.execute(QStringLiteral("DELETE FROM \"会员身份选项表\" WHERE \"身份编号\" = 'S50'")).ok);
        QCOMPARE(read.toString(), shown);
        QCOMPARE(MemberTable(c).read(QStringLiteral("M1"))->identityCode(), code);  // the stored value stays
    }

    void insertRefused_data() {
        // Each row spoils one column of an otherwise valid member, so the refusal can be traced to
        // that column.
        QTest::addColumn<QString>("column");
        QTest::addColumn<QVariant>("value");
        QTest::newRow("unknown column") << "家庭住址" << QVariant(QStringLiteral("x"));
        // A column name cannot be sent as a bound value and has to become part of the statement,
        // so the name itself must be refused.
        QTest::newRow("statement text as a name") << "姓名\") VALUES ('x'); --" << QVariant(QStringLiteral("x"));
        QTest::newRow("identity column") << "会员ID" << QVariant(5);
        QTest::newRow("empty number") << "会员编号" << QVariant(QStringLiteral(""));
        // HY01 is the member seeded before the insert, which makes this the duplicate case.
        QTest::newRow("number already taken") << "会员编号" << QVariant(QStringLiteral("HY01"));
        QTest::newRow("negative dues") << "每月应缴会费" << QVariant(-10.0);
        QTest::newRow("dues base past the bounds") << "会费计算基数" << QVariant(1e12);
    }
    void insertRefused() {
        QFETCH(QString, column);
        QFETCH(QVariant, value);
        reseed({QStringLiteral("HY01")}, QStringLiteral("在册"));
        MemberTable t(*db.connection);
        QHash<QString, QVariant> v = member(QStringLiteral("HY02"));
        // Replaces the entry if member() already set that column. The rows for 会员编号 thus swap HY02
        // for an empty or a taken number.
        v.insert(column, value);
        QString error;
        QVERIFY(!t.insert(v, &error));
        QVERIFY(!error.isEmpty());
        // Still the one seeded member: a refused insert leaves no row behind.
        QCOMPARE(db.connection->scalar(QStringLiteral("SELECT COUNT(*) FROM \"会员信息表\"")).toInt(), 1);
    }

    // The amounts a money box refuses are refused by every write, whoever calls it.
    void amountsOutOfBoundsRefused_data() {
        // The third column says whether the amount is accepted. Accepted and refused values sit
        // close together on both sides of the limits, 0 and 999999999.99.
        QTest::addColumn<QString>("column");
        QTest::addColumn<QVariant>("amount");
        QTest::addColumn<bool>("stored");
        QTest::newRow("the largest amount") << "会费计算基数" << QVariant(999999999.99) << true;
        QTest::newRow("nothing") << "每月应缴会费" << QVariant(0.0) << true;
        QTest::newRow("a whole number") << "每月应缴会费" << QVariant(qint64(25)) << true;
        QTest::newRow("a cent below nothing") << "每月应缴会费" << QVariant(-0.01) << false;
        QTest::newRow("a milliard") << "月固定收入" << QVariant(1e9) << false;
        // Less than a milliard as written, but rounded to two decimals it becomes 1000000000.00,
        // so the limit has to hold for the rounded amount.
        QTest::newRow("rounds past the bounds") << "月固定收入" << QVariant(999999999.995) << false;
        // The amount itself is below the 64-bit integer limit of about 9.22e18, but a hundred
        // times as much, its value in cents, is far above it.
        QTest::newRow("an overflowing amount") << "家庭年总收入" << QVariant(9.2e18) << false;
        // Every ordering comparison with NaN is false, so a check that merely asks "below the
        // minimum or above the maximum" would let it pass.
        QTest::newRow("not a number") << "家庭年总收入" << QVariant(qQNaN()) << false;
        QTest::newRow("a text that is no number") << "会费计算基数" << QVariant(QStringLiteral("abc")) << false;
        // The money limits belong to particular columns. This one is numeric too but is not
        // treated as money, so a negative value is stored.
        QTest::newRow("a ratio is no amount") << "会费计算比例" << QVariant(-1.0) << true;
    }
    // Sends the same amount through update() for HY01 and setColumns() for HY02, since both ways
    // of writing must agree on what they refuse.
    void amountsOutOfBoundsRefused() {
        QFETCH(QString, column);
        QFETCH(QVariant, amount);
        QFETCH(bool, stored);
        reseed({QStringLiteral("HY01"), QStringLiteral("HY02")}, QStringLiteral("在册"));
        MemberTable t(*db.connection);
        // The column name is quoted into the statement because it cannot be bound, while the
        // member's number can be and is.
        const auto value = [&](const QString& n) {
            return db.connection
                ->scalar(QStringLiteral("SELECT %1 FROM \"会员信息表\" WHERE \"会员编号\" = ?")
                             .arg(SqlDialect::quote(column)),
                         {n})
                .toDouble();
        };
        // Both members are seeded alike, so the old value of HY01 also serves as the expected
        // value for HY02 after a refusal.
        const double before = value(QStringLiteral("HY01"));
        QString error;
        bool updated = false;
        // update() asks for the Held token, which run() supplies, so it has to be called from
        // inside a unit. The returned result carries a refusal on to the unit.
        WriteUnit(*db.connection).run([&](const WriteUnit::Held& held) -> WriteResult {
            updated = t.update(held, QStringLiteral("HY01"), {{column, amount}}, &error);
            return ExecResult{updated, 1, {}};
        });
        QCOMPARE(updated, stored);
        QCOMPARE(t.setColumns({QStringLiteral("HY02")}, {{column, amount}}, {}, &error), stored);
        QCOMPARE(error.isEmpty(), stored);
        // Reads the stored value instead of relying on the returned flags: the new amount if
        // accepted, the old one if refused.
        for (const QString& n : {QStringLiteral("HY01"), QStringLiteral("HY02")})
            QCOMPARE(value(n), stored ? amount.toDouble() : before);
    }

    void softDelete_data() {
        QTest::addColumn<QStringList>("ticked");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QStringList>("after");
        // A2 is not ticked and keeps its empty 删除状态, which shows that the write stays with the
        // ticked members.
        QTest::newRow("two of three") << QStringList{"A1", "A3"} << true
                                      << QStringList{"在册/已删除/病故/市教育工会", "在册//病故/市教育工会",
                                                     "在册/已删除/病故/市教育工会"};
        // A9 stands between two real members, so a write that went one by one and stopped there
        // would leave A1 deleted. All three must be unchanged.
        QTest::newRow("an unknown number rolls back all")
            << QStringList{"A1", "A9", "A3"} << false
            << QStringList{"在册//病故/市教育工会", "在册//病故/市教育工会", "在册//病故/市教育工会"};
        QTest::newRow("a number with a quote matches nobody")
            << QStringList{"A1' OR '1'='1"} << false
            << QStringList{"在册//病故/市教育工会", "在册//病故/市教育工会", "在册//病故/市教育工会"};
    }
    void softDelete() {
        QFETCH(QStringList, ticked);
        QFETCH(bool, ok);
        QFETCH(QStringList, after);
        const QStringList all{"A1", "A2", "A3"};
        reseed(all, QStringLiteral("在册"));
        QString error;
        QCOMPARE(MemberTable(*db.connection).softDelete(ticked, &error), ok);
        QCOMPARE(error.isEmpty(), ok);
        QCOMPARE(states(all), after);
    }

    void restore_data() {
        // "seeded" may hold more members than "ticked", as in the row with three states, where B3
        // must stay as it was.
        QTest::addColumn<QStringList>("seeded");  // 在册状态 of B1, B2, ...
        QTest::addColumn<QStringList>("ticked");
        QTest::addColumn<QStringList>("granted");
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("missing");
        QTest::addColumn<QStringList>("after");
        const QStringList rights{"亡故管理", "转出登记"};
        // Only the cause is emptied; the destination remains, although this member has one too.
        QTest::newRow("deceased: 亡故管理, the cause emptied")
            << QStringList{"亡故"} << QStringList{"B1"} << QStringList{"亡故管理"} << int(RestoreOutcome::Restored)
            << "" << QStringList{"在册///市教育工会"};
        QTest::newRow("transferred: 转出登记, the destination emptied")
            << QStringList{"转出"} << QStringList{"B1"} << QStringList{"转出登记"} << int(RestoreOutcome::Restored)
            << "" << QStringList{"在册//病故/"};
        QTest::newRow("registered: no right asked, nothing emptied")
            << QStringList{"在册"} << QStringList{"B1"} << QStringList() << int(RestoreOutcome::Restored) << ""
            << QStringList{"在册//病故/市教育工会"};
        // B1 loses its cause and B2 its destination within the same call, so the columns to empty
        // are chosen per member and not once for the whole batch.
        QTest::newRow("each member by its own state")
            << QStringList{"亡故", "转出", "亡故"} << QStringList{"B1", "B2"} << rights << int(RestoreOutcome::Restored)
            << "" << QStringList{"在册///市教育工会", "在册//病故/", "亡故//病故/市教育工会"};
        // B1 could be restored with the right granted, but B2 needs another one. The call is
        // refused as a whole and names the right that is missing.
        QTest::newRow("a deceased member among the ticked needs 亡故管理; nobody changes")
            << QStringList{"转出", "亡故"} << QStringList{"B1", "B2"} << QStringList{"转出登记"}
            << int(RestoreOutcome::Refused) << "亡故管理"
            << QStringList{"转出//病故/市教育工会", "亡故//病故/市教育工会"};
        QTest::newRow("a transferred member needs 转出登记")
            << QStringList{"转出"} << QStringList{"B1"} << QStringList{"亡故管理"} << int(RestoreOutcome::Refused)
            << "转出登记" << QStringList{"转出//病故/市教育工会"};
        // An unknown number gives Failed, not Refused: all rights are granted here, so no missing
        // right is reported.
        QTest::newRow("an unknown member changes nobody")
            << QStringList{"亡故"} << QStringList{"B1", "B7"} << rights << int(RestoreOutcome::Failed) << ""
            << QStringList{"亡故//病故/市教育工会"};
    }
    void restore() {
        QFETCH(QStringList, seeded);
        QFETCH(QStringList, ticked);
        QFETCH(QStringList, granted);
        QFETCH(int, result);
        QFETCH(QString, missing);
        QFETCH(QStringList, after);
        QVERIFY(db.connection->execute(QStringLiteral("DELETE FROM \"会员信息表\"")).ok);
        MemberTable t(*db.connection);
        QStringList all;
        for (int i = 0; i < seeded.size(); ++i) {
            // Numbers start at B1 for index 0, matching the names used in the data rows.
            all << QStringLiteral("B%1").arg(i + 1);
            QVERIFY(t.insert(member(all.last(), seeded[i])));
        }
        // The table does not know the user's rights. It asks this callback by name, and the answer
        // comes from the granted list of the data row.
        const RestoreOutcome out =
            t.restoreToRegister(ticked, [&granted](const QString& right) { return granted.contains(right); });
        QCOMPARE(int(out.result), result);
        QCOMPARE(out.missingRight, missing);
        // An error text goes with Failed alone. A refusal leaves it empty and explains itself
        // through missingRight.
        QCOMPARE(out.error.isEmpty(), out.result != RestoreOutcome::Failed);
        QCOMPARE(states(all), after);
        // The dates of death and transfer stay.
        const std::optional<MemberRecord> r = t.read(QStringLiteral("B1"));
        QVERIFY(r.has_value());
        QCOMPARE(r->value(QStringLiteral("亡故时间")).toDateTime(), kDeath);
        QCOMPARE(r->value(QStringLiteral("转出时间")).toDateTime(), kTransfer);
    }

    // More members than one statement takes on the embedded file: every one changes, or, with the
    // last one gone from the register, nobody does and the write fails. Only undelete writes into
    // members in the recycle bin; every other write of them fails whole.
    void bulkWritesOverManyMembers_data() {
        // The expected result is a summary such as "亡故//新工会 × 1200", one entry per distinct
        // combination. A half-finished write would give two entries and fail the comparison.
        QTest::addColumn<QString>("operation");
        QTest::addColumn<bool>("inBin");
        QTest::addColumn<bool>("lastVanished");
        QTest::addColumn<QStringList>("after");  // 在册状态/删除状态/所属工会 × members
        // The two starting situations. A refused operation must end in the one it began with, so
        // these lists also serve as the expected result of the failing rows.
        const QStringList listed{"亡故//总工会一分会 × 1200"}, binned{"亡故/已删除/总工会一分会 × 1200"};
        for (const bool vanished : {false, true}) {
            const char* tag = vanished ? ", last one gone" : "";
            QTest::newRow(qPrintable(QStringLiteral("soft delete%1").arg(QLatin1String(tag))))
                << "soft delete" << false << vanished << (vanished ? listed : binned);
            // Undelete starts in the recycle bin, so its lists are the other way round: binned if
            // it fails, listed if it succeeds.
            QTest::newRow(qPrintable(QStringLiteral("undelete%1").arg(QLatin1String(tag))))
                << "undelete" << true << vanished << (vanished ? binned : listed);
            QTest::newRow(qPrintable(QStringLiteral("set columns%1").arg(QLatin1String(tag))))
                << "set columns" << false << vanished << (vanished ? listed : QStringList{"亡故//新工会 × 1200"});
            QTest::newRow(qPrintable(QStringLiteral("restore%1").arg(QLatin1String(tag))))
                << "restore" << false << vanished << (vanished ? listed : QStringList{"在册//总工会一分会 × 1200"});
        }
        // These three start in the recycle bin with every number present, so the bin is the sole
        // reason for the refusal.
        for (const char* operation : {"soft delete", "set columns", "restore"})
            QTest::newRow(qPrintable(QString::fromLatin1(operation) + QStringLiteral(", in the recycle bin")))
                << QString::fromLatin1(operation) << true << false << binned;
    }
    void bulkWritesOverManyMembers() {
        QFETCH(QString, operation);
        QFETCH(bool, inBin);
        QFETCH(bool, lastVanished);
        QFETCH(QStringList, after);
        Connection& c = *db.connection;
        QVERIFY(c.execute(QStringLiteral("DELETE FROM \"会员信息表\"")).ok);
        MemberTable t(c);
        QStringList all;
        // One unit for the 1200 rows.
        QVERIFY(WriteUnit(c)
                    .run([&](const WriteUnit::Held& held) -> WriteResult {
                        // The insert that takes the held token joins the unit already open instead
                        // of starting its own. The first failure ends the loop and is returned as
                        // the unit's result.
                        for (int i = 0; i < 1200; ++i) {
                            // Four digits with leading zeros, M0000 to M1199. M9999, added later
                            // as the vanished member, is therefore certain not to exist.
                            all << QStringLiteral("M%1").arg(i, 4, 10, QLatin1Char('0'));
                            // The members are seeded as deceased so that a restore has a state to
                            // change.
                            QHash<QString, QVariant> v = member(all.last(), QStringLiteral("亡故"));
                            v.insert(QStringLiteral("删除状态"), inBin ? QStringLiteral("已删除") : QStringLiteral(""));
                            QString error;
                            if (!t.insert(held, v, &error)) return ExecResult{false, 0, error};
                        }
                        return ExecResult{true, 0, {}};
                    })
                    .ok);
        // A vanished member makes any operation fail; the recycle bin makes all but undelete fail.
        // A restore with inBin set is refused, an undelete with inBin set and nobody missing is
        // not.
        const bool refused = lastVanished || (inBin && operation != QStringLiteral("undelete"));
        QStringList ticked = all;
        if (lastVanished) ticked << QStringLiteral("M9999");
        // A number ticked twice is one member.
        ticked << all.first();
        QString error;
        bool ok = false;
        // -1 means that progress never reached the total. The callback stores the count when done
        // equals total and otherwise leaves the variable alone.
        int lastProgress = -1;
        if (operation == QStringLiteral("soft delete")) {
            ok = t.softDelete(ticked, &error);
        } else if (operation == QStringLiteral("undelete")) {
            ok = t.undelete(ticked, &error);
        } else if (operation == QStringLiteral("set columns")) {
            ok = t.setColumns(
                ticked, {{QStringLiteral("所属工会"), QStringLiteral("新工会")}},
                [&lastProgress](int done, int total) { lastProgress = done == total ? done : lastProgress; }, &error);
        } else {
            // Grants every right, so that success depends on the members alone.
            const RestoreOutcome out = t.restoreToRegister(ticked, [](const QString&) { return true; });
            ok = out.result == RestoreOutcome::Restored;
            error = out.error;
        }
        QCOMPARE(ok, !refused);
        QCOMPARE(error.isEmpty(), !refused);
        // The list has 1201 entries because of the repeated first number, but the total reported
        // is 1200: repeats are dropped before the members are counted.
        if (operation == QStringLiteral("set columns") && !refused) QCOMPARE(lastProgress, 1200);
        Recordset rs;
        // Grouping over all the rows checks 1200 members with one comparison, and the ORDER BY
        // keeps the entries in a fixed order should there be several.
        QVERIFY(c.query(
            rs, QStringLiteral("SELECT \"在册状态\", \"删除状态\", \"所属工会\", COUNT(*) AS n FROM \"会员信息表\" "
                               "GROUP BY \"在册状态\", \"删除状态\", \"所属工会\" ORDER BY 1, 2, 3")));
        QStringList groups;
        // The three-argument arg() fills %1 to %3 in one pass, and the second call puts the count
        // into %4.
        for (rs.moveFirst(); !rs.eof(); rs.moveNext())
            groups << QStringLiteral("%1/%2/%3 × %4")
                          .arg(rs.text(QStringLiteral("在册状态")), rs.text(QStringLiteral("删除状态")),
                               rs.text(QStringLiteral("所属工会")))
                          .arg(rs.value(QStringLiteral("n")).toInt());
        QCOMPARE(groups, after);
    }

    // Undelete must write empty text into 删除状态, the value a new member has, and not NULL, which
    // states() would show as "<NULL>".
    void undeleteLeavesEmptyText() {
        const QStringList all{"C1", "C2"};
        reseed(all, QStringLiteral("亡故"));
        MemberTable t(*db.connection);
        QVERIFY(t.softDelete(all));
        // C1 is left in the recycle bin for comparison: undelete must bring back the named member
        // and no other. The state 亡故 stays, as undelete does not restore to the register.
        QVERIFY(t.undelete({QStringLiteral("C2")}));
        QCOMPARE(states(all), (QStringList{"亡故/已删除/病故/市教育工会", "亡故//病故/市教育工会"}));
        QVERIFY(!t.read(QStringLiteral("C2"))->isDeleted());
        QVERIFY(t.read(QStringLiteral("C1"))->isDeleted());
    }
};

QTEST_MAIN(MemberTableTest)
#include "tst_db_membertable.moc"
