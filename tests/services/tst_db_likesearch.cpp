/*
 * Runs LIKE searches for keywords holding wildcards, quotes and backslashes, and compares the IDs
 * found. The table is created and filled once; the searches just read it, so the data rows do not
 * depend on each other. Each pattern joins the escaped keyword with the operator and escape clause
 * of the connection's dialect, and these have to agree on the escape character.
 */
#include <QtTest>

#include "platform/Connection.h"
#include "services/TextFormat.h"
#include "support/TestSupport.h"

using namespace lumetra;
using namespace lumetra::test;

// An escaped keyword inside "%...%" matches only as typed, on both engines.
class LikeSearchTest : public QObject {
    Q_OBJECT
    DatabaseFixture db;
    // Quoted for use in SQL text. Reading a field from the recordset takes the plain name.
    const QString table = SqlDialect::quote(QStringLiteral("检索测试表"));
    const QString idColumn = SqlDialect::quote(QStringLiteral("编号"));
    const QString textColumn = SqlDialect::quote(QStringLiteral("关键字"));

private slots:
    void initTestCase() {
        QString error;
        QVERIFY2(db.setUp(&error), qPrintable(testEngineName() + QStringLiteral(": ") + error));
        Connection& c = *db.connection;
        ExecResult r =
            c.execute(QStringLiteral("CREATE TABLE %1 (%2 INTEGER, %3 VARCHAR(50))").arg(table, idColumn, textColumn));
        QVERIFY2(r.ok, qPrintable(r.error));
        // IDs are the position plus one. Several texts have a neighbour that a wildcard would also
        // match: 张_三 is 3 and 张三三 is 4, so an unescaped underscore would find both.
        const QStringList texts{"100%纯棉", "1000纯棉",   "张_三", "张三三", "C:\\temp", "C:temp",
                                "O'Neil",   "say \"hi\"", "abc",   "[x]",    "x"};
        for (int i = 0; i < texts.size(); ++i) {
            r = c.execute(QStringLiteral("INSERT INTO %1 (%2, %3) VALUES (?, ?)").arg(table, idColumn, textColumn),
                          {i + 1, texts[i]});
            QVERIFY2(r.ok, qPrintable(r.error));
        }
    }

    void containsKeyword_data() {
        QTest::addColumn<QString>("keyword");
        QTest::addColumn<QList<int>>("ids");
        QTest::newRow("percent is literal") << QStringLiteral("100%") << QList<int>{1};
        QTest::newRow("percent alone") << QStringLiteral("%") << QList<int>{1};
        QTest::newRow("underscore is literal") << QStringLiteral("张_三") << QList<int>{3};
        QTest::newRow("underscore alone") << QStringLiteral("_") << QList<int>{3};
        // Were the backslash lost, the search would be for "C:t" and find row 6 instead of 5.
        QTest::newRow("backslash is literal") << QStringLiteral("C:\\t") << QList<int>{5};
        QTest::newRow("backslash alone") << QStringLiteral("\\") << QList<int>{5};
        QTest::newRow("single quote") << QStringLiteral("O'Neil") << QList<int>{7};
        QTest::newRow("double quotes") << QStringLiteral("\"hi\"") << QList<int>{8};
        QTest::newRow("brackets") << QStringLiteral("[x") << QList<int>{10};
        QTest::newRow("ASCII case ignored") << QStringLiteral("ABC") << QList<int>{9};
        QTest::newRow("plain keyword") << QStringLiteral("纯棉") << QList<int>{1, 2};
        // Taken as wildcards, the two percent signs would match rows 1 and 2.
        QTest::newRow("no match") << QStringLiteral("100%%") << QList<int>{};
        // The pattern becomes "%%", which matches any text.
        QTest::newRow("empty keyword matches all") << QString() << QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    }
    void containsKeyword() {
        QFETCH(QString, keyword);
        QFETCH(QList<int>, ids);
        Connection& c = *db.connection;
        // Sorting by ID gives the fixed order that the list comparison needs.
        const QString sql =
            QStringLiteral("SELECT %1 FROM %2 WHERE %3 %4 ?%5 ORDER BY %1")
                .arg(idColumn, table, textColumn, c.dialect().likeOperator(), c.dialect().likeEscapeClause());
        Recordset rs;
        // The two outer percent signs stay wildcards, as they are added after the keyword has been
        // escaped.
        QVERIFY2(c.query(rs, sql, {QLatin1Char('%') + EscapeLikeKeyword(keyword) + QLatin1Char('%')}),
                 qPrintable(c.lastError()));
        QList<int> found;
        for (rs.moveFirst(); !rs.eof(); rs.moveNext()) found << int(rs.integer(QStringLiteral("编号")));
        QCOMPARE(found, ids);
    }
};

QTEST_MAIN(LikeSearchTest)
#include "tst_db_likesearch.moc"
