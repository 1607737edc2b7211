/*
 * Feeds damaged copies of fixture workbooks to WorkbookReader, 300 rounds for each fixture. A
 * round starts again from the intact bytes, edits them, writes them to one temporary path and
 * opens that with a new reader. A refusal must come with an error text; a file that opens has a
 * range of each sheet read, which must give a full table or an error text.
 */
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include "platform/xlsx/WorkbookReader.h"

using namespace lumetra;

// Damaged workbooks must give an error or a table, never a crash or a hang: the fixtures with
// bytes overwritten, inserted or cut, a bounded number of times with a fixed seed.
class TestWorkbookFuzz : public QObject {
    Q_OBJECT

private slots:
    void mutatedFixtures_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<quint32>("seed");
        // The seed fixes the whole sequence of edits, so a failing round comes back on the next
        // run.
        QTest::newRow("xlsx") << "workbook.xlsx" << 20240305u;
        QTest::newRow("xls") << "workbook.xls" << 19800506u;
        QTest::newRow("xlsx by a second writer") << "openpyxl.xlsx" << 20261219u;
        QTest::newRow("xls with formulas and long shared strings") << "formulas-many-libreoffice.xls" << 20261224u;
        QTest::newRow("xlsx with formulas") << "formulas-libreoffice.xlsx" << 19000301u;
    }
    void mutatedFixtures() {
        QFETCH(QString, file);
        QFETCH(quint32, seed);
        QFile f(QStringLiteral(LUMETRA_SOURCE_DIR "/tests/data/") + file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray original = f.readAll();
        QVERIFY(original.size() > 1000);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("fuzz"));
        QRandomGenerator rng(seed);
        int opened = 0;
        int refused = 0;
        for (int round = 0; round < 300; ++round) {
            QByteArray bytes = original;
            // bounded(8) gives 0 to 7, hence one to eight edits.
            const int edits = 1 + rng.bounded(8);
            for (int e = 0; e < edits; ++e) {
                // The size is taken anew for each edit, because an earlier one may have lengthened
                // or cut the bytes.
                const int at = rng.bounded(int(bytes.size()));
                switch (rng.bounded(3)) {
                    case 0:
                        bytes[at] = char(rng.bounded(256));
                        break;
                    case 1:
                        bytes.insert(at, char(rng.bounded(256)));
                        break;
                    default:
                        // At least 8 bytes stay: a cut at 3 keeps 8, so the bound above never
                        // reaches zero.
                        bytes.truncate(qMax(at, 8));
                        break;
                }
            }
            QFile out(path);
            QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
            out.write(bytes);
            // Closing flushes the bytes to disk before the reader opens the path.
            out.close();
            WorkbookReader reader;
            if (!reader.open(path)) {
                QVERIFY(!reader.errorText().isEmpty());
                ++refused;
                continue;
            }
            ++opened;
            for (const QString& sheet : reader.sheetNames()) {
                const auto table = reader.readRange(sheet, {1, 1, 8, 20});
                // Columns 1 to 8 were asked for, so eight titles are due however few the damaged
                // sheet holds.
                if (table)
                    QCOMPARE(table->titles.size(), 8);
                else
                    QVERIFY(!reader.errorText().isEmpty());
            }
        }
        QCOMPARE(opened + refused, 300);
    }
};

QTEST_GUILESS_MAIN(TestWorkbookFuzz)
#include "tst_workbookfuzz.moc"
