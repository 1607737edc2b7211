#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>

#include "platform/ColumnCatalogue.h"
#include "platform/Connection.h"
#include "platform/DateText.h"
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

PlainRead plainRead(Connection& c, const QString& sql, const QString& tableHint) {
    PlainRead out;
    QSqlQuery q(c.database());
    q.setForwardOnly(true);
    if (!q.exec(sql)) {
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

private slots:
    void initTestCase() {
        QString error;
        QVERIFY2(db.setUp(&error), qPrintable(testEngineName() + QStringLiteral(": ") + error));
        Connection& c = *db.connection;
        const QString insert = QStringLiteral(
            "INSERT INTO \"会员信息表\" (\"会员编号\", \"姓名\", \"出生日期\", \"入会时间\", \"月固定收入\", "
            "\"自定义排序号\", \"照片\", \"备注\") VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
        const QString longText = QStringLiteral("工会会员档案备注，").repeated(800) + QStringLiteral("完");
        QByteArray bytes;
        for (int i = 0; i < 600; ++i) bytes.append(char(i % 256));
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
        QTest::addColumn<QString>("tableHint");
        QTest::addColumn<QList<int>>("kinds");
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
            << QStringLiteral("会员信息表")
            << k({FieldKind::Text, FieldKind::Text, FieldKind::DateTime, FieldKind::DateTime, FieldKind::Real,
                  FieldKind::Integer, FieldKind::Bytes, FieldKind::Text, FieldKind::Integer});
        QTest::newRow("computed fields take their values' kinds")
            << QStringLiteral(
                   "SELECT count(*) AS n, sum(\"月固定收入\") AS s, max(\"姓名\") AS m, 1.5 AS r, NULL AS z "
                   "FROM \"会员信息表\"")
            << QString() << k({FieldKind::Integer, FieldKind::Real, FieldKind::Text, FieldKind::Real, FieldKind::Text});
        QTest::newRow("no rows")
            << QStringLiteral("SELECT \"会员编号\", \"出生日期\", \"月固定收入\" FROM \"会员信息表\" WHERE 1 = 0")
            << QStringLiteral("会员信息表") << k({FieldKind::Text, FieldKind::DateTime, FieldKind::Real});
    }
    void sameCellsAsAPlainRead() {
        QFETCH(QString, sql);
        QFETCH(QString, tableHint);
        QFETCH(QList<int>, kinds);
        Connection& c = *db.connection;
        const PlainRead plain = plainRead(c, sql, tableHint);
        Recordset rs;
        QVERIFY2(c.query(rs, sql, {}, tableHint), qPrintable(c.lastError()));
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
                QVERIFY2(got == want, qPrintable(where));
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
};

QTEST_GUILESS_MAIN(FastReadTest)
#include "tst_db_fastread.moc"
