#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>

#include "platform/ColumnCatalogue.h"
#include "platform/Connection.h"
#include "platform/DateText.h"
#include "platform/Recordset.h"
#include "support/TestSupport.h"

using namespace lumetra;
using namespace lumetra::test;

namespace {

// The rows as a plain forward-only QSqlQuery reads them, with the recordset's own rule for
// dates applied: a date field's value becomes a date-time when it reads as one.
struct PlainRead {
    QStringList names;
    QList<QList<QVariant>> rows;
};

PlainRead plainRead(Connection& c, const QString& sql, const QString& tableHint, const QVariantList& params = {}) {
    PlainRead out;
    QSqlQuery q(c.database());
    q.setForwardOnly(true);
    bool ok;
    if (params.isEmpty()) {
        ok = q.exec(sql);
    } else {
        ok = q.prepare(sql);
        for (int i = 0; i < params.size(); ++i) q.bindValue(i, c.bindable(params[i]));
        ok = ok && q.exec();
    }
    if (!ok) {
        qWarning("%s", qPrintable(q.lastError().text()));
        return out;
    }
    const QSqlRecord rec = q.record();
    for (int i = 0; i < rec.count(); ++i) out.names << rec.fieldName(i);
    while (q.next()) {
        QList<QVariant> row;
        for (int i = 0; i < rec.count(); ++i) {
            QVariant v = q.value(i);
            if (ColumnCatalogue::kindOf(tableHint, out.names[i]) == FieldKind::DateTime && !v.isNull()) {
                const QDateTime dt = toDateTime(v);
                if (dt.isValid()) v = dt;
            }
            row << v;
        }
        out.rows << row;
    }
    return out;
}

// The first member's photo: 600 bytes, NUL and 0xff among them.
QByteArray photoBytes() {
    QByteArray bytes;
    for (int i = 0; i < 600; ++i) bytes.append(char(i % 256));
    return bytes;
}

QString describe(const QVariant& v) {
    return QStringLiteral("%1 %2 %3")
        .arg(QString::fromLatin1(v.typeName() ? v.typeName() : "invalid"))
        .arg(v.isNull() ? QStringLiteral("null") : QStringLiteral("value"))
        .arg(Recordset::valueText(v).left(40));
}

}  // namespace

// The recordset's own read (straight from the engine on the embedded file) gives what a plain
// QSqlQuery read gives, cell by cell: value, type and NULL, over every kind of field.
class FastReadTest : public QObject {
    Q_OBJECT
    DatabaseFixture db;
    Connection& c() { return *db.connection; }

private slots:
    void initTestCase() {
        QString error;
        QVERIFY2(db.setUp(&error), qPrintable(testEngineName() + QStringLiteral(": ") + error));
        Connection& c = *db.connection;
        const QString insert = QStringLiteral(
            "INSERT INTO \"会员信息表\" (\"会员编号\", \"姓名\", \"出生日期\", \"入会时间\", \"月固定收入\", "
            "\"自定义排序号\", \"照片\", \"备注\") VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
        const QString longText = QStringLiteral("工会会员档案备注，").repeated(800) + QStringLiteral("完");
        const QByteArray bytes = photoBytes();
        const QDateTime empty(QDate(1899, 12, 30), QTime(0, 0));
        const QList<QVariantList> rows = {
            {QStringLiteral("HY0001"), QStringLiteral("张三"), QDateTime(QDate(1980, 2, 29), QTime(0, 0)),
             QDateTime(QDate(2016, 3, 5), QTime(14, 7, 9)), 3456.78, 7, bytes, longText},
            // NULLs everywhere they are allowed.
            {QStringLiteral("HY0002"), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(),
             QVariant()},
            // The empty date, a date of 1899 that is not it, a negative real, zero, empty texts.
            {QStringLiteral("HY0003"), QString(QLatin1String("")), empty, QDateTime(QDate(1899, 1, 1), QTime(8, 0)),
             -0.1, 0, QByteArray(""), QStringLiteral("ＡＢＣ　全角与\"引号\"'单引号'")},
            {QStringLiteral("HY0004"), QStringLiteral("O'Brien 𠀀"), QDateTime(QDate(2000, 1, 1), QTime(23, 59, 59)),
             empty, 1e15 + 0.5, 2147483647, QByteArray("\0\x01\xff", 3), QStringLiteral("a\nb\tc")},
        };
        for (const QVariantList& r : rows) QVERIFY2(c.execute(insert, r).ok, qPrintable(c.lastError()));
    }

    void sameCellsAsAPlainRead_data() {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QVariantList>("params");
        QTest::addColumn<QString>("tableHint");
        QTest::addColumn<QList<int>>("kinds");
        const bool server = testEngine() == Engine::Server;
        const auto k = [](std::initializer_list<FieldKind> list) {
            QList<int> out;
            for (FieldKind f : list) out << int(f);
            return out;
        };
        QTest::newRow("catalogue fields")
            << QStringLiteral(
                   "SELECT \"会员编号\", \"姓名\", \"出生日期\", \"入会时间\", "
                   "\"月固定收入\", \"自定义排序号\", \"照片\", \"备注\", \"会员ID\" "
                   "FROM \"会员信息表\" ORDER BY \"会员编号\"")
            << QVariantList() << QStringLiteral("会员信息表")
            << k({FieldKind::Text, FieldKind::Text, FieldKind::DateTime, FieldKind::DateTime, FieldKind::Real,
                  FieldKind::Integer, FieldKind::Bytes, FieldKind::Text, FieldKind::Integer});
        QTest::newRow("computed fields take their values' kinds")
            << QStringLiteral(
                   "SELECT count(*) AS n, sum(\"月固定收入\") AS s, max(\"姓名\") AS m, 1.5 AS r, NULL AS z "
                   "FROM \"会员信息表\"")
            << QVariantList() << QString()
            << k({FieldKind::Integer, FieldKind::Real, FieldKind::Text, FieldKind::Real, FieldKind::Text});
        // A date field's NULL stays NULL whatever type the engine gives the field: a time stamp, a
        // date, a text (the second member has no birth date).
        QTest::newRow("date fields' NULLs of each type")
            << QStringLiteral(
                   "SELECT \"会员编号\", \"出生日期\", %1 AS \"入学时间\", CAST(\"出生日期\" AS VARCHAR(30)) AS "
                   "\"毕业时间\" FROM \"会员信息表\" ORDER BY \"会员编号\"")
                   .arg(server ? QStringLiteral("CAST(\"出生日期\" AS DATE)") : QStringLiteral("\"出生日期\""))
            << QVariantList() << QStringLiteral("会员信息表")
            << k({FieldKind::Text, FieldKind::DateTime, FieldKind::DateTime, FieldKind::DateTime});
        QTest::newRow("no rows")
            << QStringLiteral("SELECT \"会员编号\", \"出生日期\", \"月固定收入\" FROM \"会员信息表\" WHERE 1 = 0")
            << QVariantList() << QStringLiteral("会员信息表")
            << k({FieldKind::Text, FieldKind::DateTime, FieldKind::Real});
        // Each type the server's driver reads apart from text, NULLs among them (the second row),
        // as computed fields: their kinds come from the values, or without rows from the types.
        const QString typed =
            QStringLiteral(
                "SELECT CAST(\"自定义排序号\" AS BIGINT) AS i8, \"自定义排序号\" - 3000000000 AS neg8, "
                "CAST(\"自定义排序号\" % 100 AS SMALLINT) AS i2, \"自定义排序号\" > 5 AS b, "
                "CAST(\"月固定收入\" AS NUMERIC(20, 4)) AS num, CAST(\"月固定收入\" AS REAL) AS f4, "
                "\"月固定收入\" AS f8, CAST(\"出生日期\" AS DATE) AS d, \"入会时间\" AS ts, "
                "CAST(\"入会时间\" AS TIME) AS t, \"照片\" AS by, \"姓名\" AS tx, "
                "CAST(NULL AS %1) AS nb FROM \"会员信息表\"")
                .arg(c().dialect().bytesType());
        const QList<int> typedKinds =
            server ? k({FieldKind::Integer, FieldKind::Integer, FieldKind::Integer, FieldKind::Boolean, FieldKind::Real,
                        FieldKind::Real, FieldKind::Real, FieldKind::DateTime, FieldKind::DateTime, FieldKind::Text,
                        FieldKind::Bytes, FieldKind::Text, FieldKind::Text})
                   : k({FieldKind::Integer, FieldKind::Integer, FieldKind::Integer, FieldKind::Integer, FieldKind::Real,
                        FieldKind::Real, FieldKind::Real, FieldKind::Integer, FieldKind::Text, FieldKind::Integer,
                        FieldKind::Bytes, FieldKind::Text, FieldKind::Text});
        QTest::newRow("typed expressions")
            << typed + QStringLiteral(" ORDER BY \"会员编号\"") << QVariantList() << QString() << typedKinds;
        QTest::newRow("typed expressions, no rows")
            << typed + QStringLiteral(" WHERE 1 = 0") << QVariantList() << QString()
            << (server ? k({FieldKind::Integer, FieldKind::Integer, FieldKind::Integer, FieldKind::Boolean,
                            FieldKind::Real, FieldKind::Real, FieldKind::Real, FieldKind::DateTime, FieldKind::DateTime,
                            FieldKind::Text, FieldKind::Bytes, FieldKind::Text, FieldKind::Bytes})
                       : k({FieldKind::Text, FieldKind::Text, FieldKind::Text, FieldKind::Text, FieldKind::Text,
                            FieldKind::Text, FieldKind::Real, FieldKind::Text, FieldKind::Text, FieldKind::Text,
                            FieldKind::Bytes, FieldKind::Text, FieldKind::Text}));
        // Quotes and a question mark in the values, and a question mark in the statement's own text;
        // each condition finds its own member.
        QTest::newRow("parameters with quotes")
            << QStringLiteral(
                   "SELECT ? AS p, '?' AS q, \"会员编号\", \"出生日期\" FROM \"会员信息表\" "
                   "WHERE \"姓名\" = ? OR \"备注\" = ? OR \"照片\" = ? ORDER BY 3")
            << QVariantList{QStringLiteral("it's \"quoted\" ?"), QStringLiteral("O'Brien 𠀀"),
                            QStringLiteral("ＡＢＣ　全角与\"引号\"'单引号'"), photoBytes()}
            << QStringLiteral("会员信息表")
            << k({FieldKind::Text, FieldKind::Text, FieldKind::Text, FieldKind::DateTime});
        // Enough rows for several blocks of cells and several chunks of text, one text larger
        // than a chunk among them (the long remark thirty times over).
        const QString bigRemark = server ? QStringLiteral("repeat(\"备注\", 30)")
                                         : QStringLiteral("replace(hex(zeroblob(15)), '0', \"备注\")");
        QTest::newRow("many rows")
            << QStringLiteral(
                   "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 700) "
                   "SELECT n.i AS i, \"会员编号\", \"备注\", \"照片\", \"出生日期\", \"月固定收入\", "
                   "CASE WHEN n.i = 350 AND \"会员编号\" = 'HY0001' THEN %1 END AS big "
                   "FROM n, \"会员信息表\" ORDER BY n.i, \"会员编号\"")
                   .arg(bigRemark)
            << QVariantList() << QStringLiteral("会员信息表")
            << k({FieldKind::Integer, FieldKind::Text, FieldKind::Text, FieldKind::Bytes, FieldKind::DateTime,
                  FieldKind::Real, FieldKind::Text});
        if (server) {
            // Types only the server has: a time stamp with its zone, the special reals, an array
            // (read as text), escaped bytes.
            QTest::newRow("server types")
                << QStringLiteral(
                       "SELECT CAST(\"入会时间\" AS TIMESTAMP WITH TIME ZONE) AS tz, CAST('NaN' AS NUMERIC) AS nan, "
                       "CAST('-Infinity' AS DOUBLE PRECISION) AS inf, ARRAY[1, 2] AS arr, "
                       "CAST(E'\\\\000a\\\\\\\\' AS BYTEA) AS esc, CAST('2020-01-02' AS DATE) AS d "
                       "FROM \"会员信息表\" ORDER BY \"会员编号\"")
                << QVariantList() << QString()
                << k({FieldKind::DateTime, FieldKind::Real, FieldKind::Real, FieldKind::Text, FieldKind::Bytes,
                      FieldKind::DateTime});
        }
    }
    void sameCellsAsAPlainRead() {
        QFETCH(QString, sql);
        QFETCH(QVariantList, params);
        QFETCH(QString, tableHint);
        QFETCH(QList<int>, kinds);
        Connection& c = *db.connection;
        const PlainRead plain = plainRead(c, sql, tableHint, params);
        QVERIFY(!plain.names.isEmpty());
        Recordset rs;
        QVERIFY2(c.query(rs, sql, params, tableHint), qPrintable(c.lastError()));
        QCOMPARE(rs.fieldNames(), plain.names);
        QCOMPARE(rs.recordCount(), plain.rows.size());
        for (int f = 0; f < rs.fieldCount(); ++f) QCOMPARE(int(rs.fieldKind(f)), kinds.value(f));
        for (int r = 0; r < rs.recordCount(); ++r)
            for (int f = 0; f < rs.fieldCount(); ++f) {
                const QVariant want = plain.rows[r][f];
                const QVariant got = rs.valueAt(r, f);
                const QString where =
                    QStringLiteral("row %1 %2: %3 / %4").arg(r).arg(rs.fieldName(f), describe(got), describe(want));
                QVERIFY2(got.typeId() == want.typeId(), qPrintable(where));
                QVERIFY2(got.isNull() == want.isNull(), qPrintable(where));
                QVERIFY2(rs.isNullAt(r, f) == want.isNull(), qPrintable(where));
                QVERIFY2(got == want || (got.typeId() == QMetaType::Double && std::isnan(got.toDouble()) &&
                                         std::isnan(want.toDouble())),
                         qPrintable(where));
                // Date-times compare as instants; the time of day shown must be the same too.
                if (got.typeId() == QMetaType::QDateTime)
                    QVERIFY2(
                        got.toDateTime().toString(Qt::ISODateWithMs) == want.toDateTime().toString(Qt::ISODateWithMs),
                        qPrintable(where));
            }
    }

    void boundValuesReachTheStatement() {
        Connection& c = *db.connection;
        Recordset rs;
        QVERIFY(c.query(rs,
                        QStringLiteral("SELECT \"会员编号\" FROM \"会员信息表\" WHERE \"出生日期\" = ? OR "
                                       "\"姓名\" = ? OR \"自定义排序号\" = ? OR \"月固定收入\" = ? ORDER BY 1"),
                        {QDateTime(QDate(2000, 1, 1), QTime(23, 59, 59)), QStringLiteral("张三"), 0, -0.1}));
        QStringList numbers;
        for (rs.moveFirst(); !rs.eof(); rs.moveNext()) numbers << rs.text(QStringLiteral("会员编号"));
        QCOMPARE(numbers, QStringList({"HY0001", "HY0003", "HY0004"}));
        // A null text binds as NULL, and a failing statement says why.
        QVERIFY(c.query(rs, QStringLiteral("SELECT count(*) FROM \"会员信息表\" WHERE \"姓名\" = ?"), {QString()}));
        QCOMPARE(rs.value(0).toInt(), 0);
        QVERIFY(!c.query(rs, QStringLiteral("SELECT nothing FROM \"会员信息表\"")));
        QVERIFY(!c.lastError().isEmpty());
        QVERIFY(!rs.isOpen());
    }

    // Keyed bytes (photos by member) come back byte for byte, NUL and 0xff among them, NULL and
    // empty bytes as empty, in the statement's order; a statement of another shape or one that
    // fails says why.
    void keyedBytesComeBackAsStored() {
        QList<std::pair<QString, QByteArray>> read;
        QVERIFY2(
            c().queryBytes(QStringLiteral("SELECT \"会员编号\", \"照片\" FROM \"会员信息表\" WHERE \"会员编号\" IN "
                                          "(?, ?, ?, ?) ORDER BY \"会员编号\" DESC"),
                           {QStringLiteral("HY0001"), QStringLiteral("HY0002"), QStringLiteral("HY0003"),
                            QStringLiteral("HY0004")},
                           [&read](const QString& key, const QByteArray& bytes) {
                               read.append({key, bytes});
                           }),
            qPrintable(c().lastError()));
        const QList<std::pair<QString, QByteArray>> expected = {{QStringLiteral("HY0004"), QByteArray("\0\x01\xff", 3)},
                                                                {QStringLiteral("HY0003"), QByteArray()},
                                                                {QStringLiteral("HY0002"), QByteArray()},
                                                                {QStringLiteral("HY0001"), photoBytes()}};
        QCOMPARE(read, expected);
        const auto ignore = [](const QString&, const QByteArray&) {};
        QVERIFY(!c().queryBytes(QStringLiteral("SELECT nothing FROM \"会员信息表\""), {}, ignore));
        QVERIFY(!c().lastError().isEmpty());
        if (c().engine() == Engine::Server)
            QVERIFY(
                !c().queryBytes(QStringLiteral("SELECT \"自定义排序号\", \"照片\" FROM \"会员信息表\""), {}, ignore));
    }

    // A statement that fails after some of its rows came fails the read: no rows of it are
    // kept, the connection says why and reads the next statement.
    void failureAfterTheFirstRowsFailsTheRead() {
        Recordset rs;
        QVERIFY(c().query(rs, QStringLiteral("SELECT 1")));
        // The third member's 0 overflows; the first two read.
        QVERIFY(!c().query(rs, QStringLiteral("SELECT \"会员编号\", abs(\"自定义排序号\" - 9223372036854775807 - 1) "
                                              "FROM \"会员信息表\"")));
        QVERIFY(!c().lastError().isEmpty());
        QVERIFY(!rs.isOpen());
        QVERIFY2(c().query(rs, QStringLiteral("SELECT \"姓名\" FROM \"会员信息表\" WHERE \"会员编号\" = ?"),
                           {QStringLiteral("HY0001")}),
                 qPrintable(c().lastError()));
        QCOMPARE(rs.text(QStringLiteral("姓名")), QStringLiteral("张三"));
    }

    // The day texts of a summary: a field's dates become texts, once per distinct date, and
    // neither the field beside it holding the same dates nor a copy made before changes.
    void convertedFieldLeavesItsNeighbourAndEarlierCopies() {
        Recordset rs;
        QVERIFY2(c().query(rs,
                           QStringLiteral("SELECT \"出生日期\", \"出生日期\" AS \"入会时间\" FROM \"会员信息表\" "
                                          "ORDER BY \"会员编号\""),
                           {}, QStringLiteral("会员信息表")),
                 qPrintable(c().lastError()));
        const Recordset before = rs;
        int converted = 0;
        rs.convertFields({0}, FieldKind::Text, [&converted](const QVariant& v) {
            ++converted;
            return QVariant(v.toDateTime().toString(QStringLiteral("yyyy-MM-dd")));
        });
        QCOMPARE(rs.fieldKind(0), FieldKind::Text);
        QCOMPARE(rs.fieldKind(1), FieldKind::DateTime);
        QCOMPARE(before.fieldKind(0), FieldKind::DateTime);
        QCOMPARE(rs.valueAt(0, 0), QVariant(QStringLiteral("1980-02-29")));
        QCOMPARE(rs.valueAt(0, 1), QVariant(QDateTime(QDate(1980, 2, 29), QTime(0, 0))));
        QCOMPARE(before.valueAt(0, 0), QVariant(QDateTime(QDate(1980, 2, 29), QTime(0, 0))));
        QVERIFY(rs.isNullAt(1, 0));
        QCOMPARE(rs.valueAt(2, 0), QVariant(QStringLiteral("1899-12-30")));
        QCOMPARE(rs.valueAt(3, 0), QVariant(QStringLiteral("2000-01-01")));
        QCOMPARE(converted, 3);
    }

    // A summary's positional fields renamed: the rows read under the new names, a field beyond
    // the names keeps its own, and a copy made before keeps the old ones.
    void renamedFieldsKeepTheRowsAndEarlierCopies() {
        Recordset rs;
        QVERIFY2(c().query(rs,
                           QStringLiteral("SELECT \"会员编号\" AS f1, \"姓名\" AS f2, \"出生日期\" AS f3 "
                                          "FROM \"会员信息表\" ORDER BY \"会员编号\""),
                           {}, QStringLiteral("会员信息表")),
                 qPrintable(c().lastError()));
        const Recordset before = rs;
        rs.renameFields({QStringLiteral("编号"), QStringLiteral("考评项目1")});
        rs.moveFirst();
        QCOMPARE(rs.fieldNames(), (QStringList{"编号", "考评项目1", "f3"}));
        QCOMPARE(rs.text(QStringLiteral("考评项目1")), QStringLiteral("张三"));
        QCOMPARE(rs.fieldIndex(QStringLiteral("f2")), -1);
        QCOMPARE(rs.fieldKind(2), before.fieldKind(2));
        QCOMPARE(rs.recordCount(), before.recordCount());
        QCOMPARE(rs.rows(), before.rows());
        QCOMPARE(before.fieldNames(), (QStringList{"f1", "f2", "f3"}));
        // Renamed again with no copy beside it.
        rs.renameFields({QStringLiteral("f1"), QStringLiteral("f1")});
        QCOMPARE(rs.fieldIndex(QStringLiteral("f1")), 0);
        QCOMPARE(rs.fieldIndex(QStringLiteral("考评项目1")), -1);
    }

    // The read runs in the connection's own session: it sees its open transaction's rows.
    void readsInTheConnectionsSession() {
        const QString count = QStringLiteral("SELECT count(*) FROM \"会员信息表\" WHERE \"会员编号\" LIKE ?");
        {
            TransactionGuard tx(c());
            QVERIFY(tx.active());
            QVERIFY(c().execute(QStringLiteral("INSERT INTO \"会员信息表\" (\"会员编号\") VALUES ('HY9999')")).ok);
            QCOMPARE(c().scalar(count, {QStringLiteral("HY%")}).toInt(), 5);
        }
        QCOMPARE(c().scalar(count, {QStringLiteral("HY%")}).toInt(), 4);
    }

    // A driver query still reading its rows holds the server connection: every statement is
    // refused with the same reason until that query is gone, and the query reads on undisturbed.
    // The embedded engine runs statements beside it.
    void statementBesideADriverQuery_data() {
        QTest::addColumn<QString>("call");
        for (const char* call : {"query", "execute", "executeEach"}) QTest::newRow(call) << QString::fromLatin1(call);
    }
    void statementBesideADriverQuery() {
        QFETCH(QString, call);
        const QVariantList member{QStringLiteral("HY0004")};
        const auto run = [&]() -> std::pair<bool, QString> {
            if (call == QLatin1String("query")) {
                Recordset rs;
                const bool ok =
                    c().query(rs, QStringLiteral("SELECT \"姓名\" FROM \"会员信息表\" WHERE \"会员编号\" = ?"), member);
                return {ok && rs.recordCount() == 1 && rs.text(QStringLiteral("姓名")) == QStringLiteral("O'Brien 𠀀"),
                        c().lastError()};
            }
            const QString touch =
                QStringLiteral("UPDATE \"会员信息表\" SET \"姓名\" = \"姓名\" WHERE \"会员编号\" = ?");
            const ExecResult r =
                call == QLatin1String("execute") ? c().execute(touch, member) : c().executeEach(touch, {member});
            return {r.ok && r.rowsAffected == 1, r.error};
        };
        {
            QSqlQuery other(c().database());
            other.setForwardOnly(true);
            QVERIFY(other.exec(QStringLiteral("SELECT \"会员编号\" FROM \"会员信息表\" ORDER BY 1")));
            QVERIFY(other.next());
            const auto [ok, error] = run();
            if (c().engine() == Engine::Server) {
                QVERIFY(!ok);
                QCOMPARE(error, QStringLiteral("server connection busy with another statement"));
                QCOMPARE(c().lastError(), error);
            } else {
                QVERIFY2(ok, qPrintable(error));
            }
            QStringList read{other.value(0).toString()};
            while (other.next()) read << other.value(0).toString();
            QCOMPARE(read, (QStringList{"HY0001", "HY0002", "HY0003", "HY0004"}));
        }
        const auto [ok, error] = run();
        QVERIFY2(ok, qPrintable(error));
    }
};

QTEST_GUILESS_MAIN(FastReadTest)
#include "tst_db_fastread.moc"
