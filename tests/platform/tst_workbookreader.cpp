#include <sys/resource.h>
#include <zip.h>

#include <QDateTime>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include "platform/xlsx/ShownNumber.h"
#include "platform/xlsx/WorkbookReader.h"
#include "platform/xlsx/XlsxWriter.h"
#include "platform/xlsx/ZipPackage.h"

using namespace lumetra;

namespace {
QString fixture(const QString& name) {
    return QStringLiteral(LUMETRA_SOURCE_DIR "/tests/data/") + name;
}
long peakMemoryKiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}
// A memory figure of the process in KiB (Linux): "VmRSS:" resident now, "VmHWM:" the peak since
// resetPeakMemory().
long statusKiB(const char* field) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(field)) return line.mid(qstrlen(field)).trimmed().split(' ').value(0).toLong();
    return -1;
}
// Resets the peak; the resident memory at the reset.
long resetPeakMemory() {
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly)) clear.write("5");
    return statusKiB("VmRSS:");
}
QDateTime day(int y, int m, int d) {
    return QDateTime(QDate(y, m, d), QTime(0, 0));
}

// The package `base` written to `path` with texts put into its parts: each before the last
// `marker` of its part (by default its last closing tag).
struct Insert {
    QString part;
    QByteArray text;
    QByteArray marker = "</";
};
bool repack(const QString& base, const QString& path, const QList<Insert>& inserts) {
    int error = 0;
    zip_t* from = zip_open(QFile::encodeName(base).constData(), ZIP_RDONLY, &error);
    zip_t* to = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    bool ok = from && to;
    QList<QByteArray> bodies;  // kept until the package is written
    bodies.reserve(zip_get_num_entries(from, 0));
    for (zip_int64_t i = 0; ok && i < zip_get_num_entries(from, 0); ++i) {
        zip_stat_t st;
        zip_file_t* f = zip_fopen_index(from, zip_uint64_t(i), 0);
        ok = f && zip_stat_index(from, zip_uint64_t(i), 0, &st) == 0;
        QByteArray body(ok ? qsizetype(st.size) : 0, Qt::Uninitialized);
        ok = ok && zip_fread(f, body.data(), st.size) == zip_int64_t(st.size);
        if (f) zip_fclose(f);
        if (!ok) break;
        for (const Insert& in : inserts)
            if (QString::fromUtf8(st.name) == in.part) body.insert(body.lastIndexOf(in.marker), in.text);
        bodies << body;
        zip_source_t* source = zip_source_buffer(to, bodies.last().constData(), zip_uint64_t(body.size()), 0);
        ok = source && zip_file_add(to, st.name, source, ZIP_FL_ENC_UTF_8) >= 0;
    }
    if (from) zip_discard(from);
    if (!to) return false;
    if (!ok) {
        zip_discard(to);
        return false;
    }
    return zip_close(to) == 0;
}

// `levels` elements, each inside the one before.
QByteArray nested(int levels) {
    return QByteArray("<x>").repeated(levels) + QByteArray("</x>").repeated(levels);
}

// What a read of one sheet came to in a process of its own (this test run again with
// --read): its peak resident memory, and the error text or the number of data rows.
struct OwnProcessRead {
    long peakKiB = -1;
    QString outcome;
};
OwnProcessRead readInOwnProcess(const QString& path, const QString& sheet) {
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--read"), path, sheet});
    if (!child.waitForFinished(300000)) return {};
    const QList<QByteArray> lines = child.readAllStandardOutput().split('\n');
    return {lines.value(0).toLong(), QString::fromUtf8(lines.value(1))};
}
int readAndReport(const QString& path, const QString& sheet) {
    WorkbookReader reader;
    std::optional<WorkbookTable> table;
    if (reader.open(path)) table = reader.readRange(sheet);
    // Every value handed out once, a row at a time; the characters of the texts among them.
    qint64 characters = 0;
    for (qsizetype r = 0; table && r < table->rows.size(); ++r)
        for (const QVariant& v : table->rows[r])
            if (v.typeId() == QMetaType::QString) characters += v.toString().size();
    const QByteArray outcome =
        table ? "rows " + QByteArray::number(table->rows.size()) + ", characters " + QByteArray::number(characters)
              : reader.errorText().toUtf8();
    // The peak of this process's own memory: getrusage would count the parent's at the fork.
    std::printf("%ld\n%s\n", statusKiB("VmHWM:"), outcome.constData());
    return 0;
}
}  // namespace

// The committed fixtures are made from tests/data/workbook.fods by LibreOffice, and by openpyxl
// (see README there).
class TestWorkbookReader : public QObject {
    Q_OBJECT

private slots:
    void detectsByFirstBytes_data() {
        QTest::addColumn<QByteArray>("head");
        QTest::addColumn<int>("format");
        QTest::newRow("zip") << QByteArray("PK\x03\x04rest", 8) << int(WorkbookFormat::Xlsx);
        QTest::newRow("ole2") << QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) << int(WorkbookFormat::Xls);
        QTest::newRow("text") << QByteArray("会员编号,姓名") << int(WorkbookFormat::Unknown);
        QTest::newRow("empty") << QByteArray() << int(WorkbookFormat::Unknown);
        QTest::newRow("short zip") << QByteArray("PK") << int(WorkbookFormat::Unknown);
    }
    void detectsByFirstBytes() {
        QFETCH(QByteArray, head);
        QFETCH(int, format);
        QCOMPARE(int(WorkbookReader::detectFormat(head)), format);
    }

    void columnLetters_data() {
        QTest::addColumn<QString>("letters");
        QTest::addColumn<int>("number");
        QTest::newRow("A") << "A" << 1;
        QTest::newRow("Z") << "Z" << 26;
        QTest::newRow("AA") << "AA" << 27;
        QTest::newRow("AD") << "AD" << 30;
        QTest::newRow("CZ") << "CZ" << 104;
        QTest::newRow("XFD") << "XFD" << 16384;
    }
    void columnLetters() {
        QFETCH(QString, letters);
        QFETCH(int, number);
        QCOMPARE(WorkbookReader::columnNumber(letters), number);
        QCOMPARE(WorkbookReader::columnLetters(number), letters);
    }

    void columnNumberRefusesOtherTexts_data() {
        QTest::addColumn<QString>("letters");
        QTest::newRow("empty") << "";
        QTest::newRow("lower case") << "a";
        QTest::newRow("digit") << "A1";
        QTest::newRow("full-width") << "Ａ";
    }
    void columnNumberRefusesOtherTexts() {
        QFETCH(QString, letters);
        QCOMPARE(WorkbookReader::columnNumber(letters), 0);
    }

    void readsBothFormats_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("format");
        QTest::newRow("xlsx") << "workbook.xlsx" << int(WorkbookFormat::Xlsx);
        QTest::newRow("xls") << "workbook.xls" << int(WorkbookFormat::Xls);
        // Absolute relationship targets, inline strings, no shared-strings part.
        QTest::newRow("xlsx by a second writer") << "openpyxl.xlsx" << int(WorkbookFormat::Xlsx);
    }
    void readsBothFormats() {
        QFETCH(QString, file);
        QFETCH(int, format);
        WorkbookReader reader;
        QVERIFY2(reader.open(fixture(file)), qPrintable(reader.errorText()));
        QCOMPARE(int(reader.format()), format);
        QCOMPARE(reader.sheetNames(), QStringList({"会员", "Sheet2"}));

        const auto table = reader.readRange(QStringLiteral("会员"));
        QVERIFY2(table.has_value(), qPrintable(reader.errorText()));
        QCOMPARE(table->titles, QStringList({"会员编号", "姓名", "出生日期", "会费", "备注"}));
        // The empty third row of the sheet is left out; each row keeps its sheet row number.
        QCOMPARE(table->rows.size(), 3);
        QCOMPARE(table->rowNumbers, QList<int>({2, 4, 5}));
        const QVariantList first = table->rows[0];
        QCOMPARE(first[0], QVariant(QStringLiteral("0012")));  // text keeps its leading zeros
        QCOMPARE(first[1], QVariant(QStringLiteral("张三")));
        QCOMPARE(first[2], QVariant(day(1980, 5, 6)));
        QCOMPARE(first[3], QVariant(12.5));
        QVERIFY(!first[4].isValid());
        QCOMPARE(table->rows[1][0], QVariant(QStringLiteral("0100")));
        QCOMPARE(table->rows[1][4], QVariant(QStringLiteral("退休")));
        QCOMPARE(table->rows[2][0], QVariant(QStringLiteral("A-7")));
        QVERIFY(!table->rows[2][2].isValid());
        QCOMPARE(table->rows[2][3], QVariant(0.0));
        QCOMPARE(table->rows[2][4], QVariant(QStringLiteral("中文备注")));
    }

    // A formula cell gives the result its file stores: a text (long ones too), a number, a date
    // by its format, a truth value; an empty text result is an empty cell.
    void formulaCellsGiveTheirStoredResults_data() {
        QTest::addColumn<QString>("file");
        QTest::newRow("xls by LibreOffice") << "formulas-libreoffice.xls";
        QTest::newRow("xlsx by LibreOffice") << "formulas-libreoffice.xlsx";
    }
    void formulaCellsGiveTheirStoredResults() {
        QFETCH(QString, file);
        WorkbookReader reader;
        QVERIFY2(reader.open(fixture(file)), qPrintable(reader.errorText()));
        const auto table = reader.readRange(QStringLiteral("会员"));
        QVERIFY2(table.has_value(), qPrintable(reader.errorText()));
        QCOMPARE(table->rows.size(), 2);
        const QVariantList expected[] = {
            {QStringLiteral("0012"), QStringLiteral("张三"), QStringLiteral("张三部"), 2000.5, day(1980, 5, 6), true,
             QVariant()},
            {QStringLiteral("0100"), QStringLiteral("李四"), QStringLiteral("长").repeated(300), 2001.5,
             day(2016, 3, 5), false, QStringLiteral("x")},
        };
        for (int r = 0; r < 2; ++r) QCOMPARE(table->rows[r], expected[r]);
    }

    // Every row of a LibreOffice .xls whose texts go on over several records of the file.
    void manyFormulaRowsOfAnXls() {
        WorkbookReader reader;
        QVERIFY(reader.open(fixture("formulas-many-libreoffice.xls")));
        const auto table = reader.readRange(QStringLiteral("会员"));
        QVERIFY2(table.has_value(), qPrintable(reader.errorText()));
        QCOMPARE(table->rows.size(), 600);
        for (int i = 1; i <= 600; ++i) {
            const QVariantList& row = table->rows[i - 1];
            const QVariantList expected{QStringLiteral("GH%1").arg(i, 4, 10, QLatin1Char('0')),
                                        QStringLiteral("会员%1号").arg(i), QStringLiteral("会员%1号的部门").arg(i),
                                        i * 1.5};
            QCOMPARE(row, expected);
        }
    }

    // A formula whose result the file does not hold (written by a program that computes nothing)
    // refuses the read of any range that holds it, naming the cell; other ranges read.
    void formulaWithoutResultRefusesTheRead_data() {
        QTest::addColumn<QString>("file");
        QTest::newRow("xlsx by openpyxl") << "formulas-openpyxl.xlsx";
        QTest::newRow("xls by xlwt") << "formulas-xlwt.xls";
    }
    void formulaWithoutResultRefusesTheRead() {
        QFETCH(QString, file);
        WorkbookReader reader;
        QVERIFY(reader.open(fixture(file)));
        QVERIFY(!reader.readRange(QStringLiteral("会员")).has_value());
        QCOMPARE(reader.errorText(),
                 QStringLiteral("工作表“会员”第 2 行 C 列（单元格 C2）是公式，文件中没有保存它的计算结果，无法导入。"
                                "请先用电子表格程序打开该文件并保存，再重新导入。"));
        const auto names = reader.readRange(QStringLiteral("会员"), {1, 1, 2, 0});
        QVERIFY2(names.has_value(), qPrintable(reader.errorText()));
        QCOMPARE(names->rows.value(0), QVariantList({QStringLiteral("0012"), QStringLiteral("张三")}));
    }

    // An error result (#DIV/0!, #N/A) refuses the read of a range that holds it, naming the cell
    // and the error; other ranges read.
    void errorResultRefusesTheRead_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("cell");
        for (const char* file : {"formulas-errors-libreoffice.xls", "formulas-errors-libreoffice.xlsx"}) {
            QTest::newRow(qPrintable(QStringLiteral("%1, #DIV/0!").arg(file)))
                << file << 3 << "第 2 行 C 列（单元格 C2）是错误值 #DIV/0!";
            QTest::newRow(qPrintable(QStringLiteral("%1, #N/A").arg(file)))
                << file << 4 << "第 3 行 D 列（单元格 D3）是错误值 #N/A";
        }
    }
    void errorResultRefusesTheRead() {
        QFETCH(QString, file);
        QFETCH(int, column);
        QFETCH(QString, cell);
        WorkbookReader reader;
        QVERIFY(reader.open(fixture(file)));
        QVERIFY(!reader.readRange(QStringLiteral("会员"), {column, 1, column, 0}).has_value());
        QCOMPARE(reader.errorText(), QStringLiteral("工作表“会员”") + cell +
                                         QStringLiteral("，无法导入。请先在电子表格程序中更正该单元格，再重新导入。"));
        const auto names = reader.readRange(QStringLiteral("会员"), {1, 1, 2, 0});
        QVERIFY2(names.has_value(), qPrintable(reader.errorText()));
        QCOMPARE(names->rows.value(1), QVariantList({QStringLiteral("0100"), QStringLiteral("李四")}));
    }

    // A value the file holds but that cannot be read refuses the read of a range that holds it,
    // naming the cell and what is wrong; it is never an empty cell. Other ranges read.
    void damagedCellsRefuseTheRead_data() {
        QTest::addColumn<QString>("base");
        QTest::addColumn<QByteArray>("row10");   // cells put into a row 10 of the sheet; empty: .xls
        QTest::addColumn<QByteArray>("record");  // .xls: the start of the cell's record
        QTest::addColumn<QByteArray>("value");   // .xls: the 4 bytes written at its tenth byte
        QTest::addColumn<QString>("error");
        QTest::newRow("shared-string index past the table")
            << "workbook.xlsx" << QByteArray(R"(<c r="A10" t="s"><v>999</v></c>)") << QByteArray() << QByteArray()
            << "第 10 行 A 列（单元格 A10）已损坏（它引用的文字不在文件的共享文字表中）";
        QTest::newRow("shared-string index that is no number")
            << "workbook.xlsx" << QByteArray(R"(<c r="A10" t="s"><v>x</v></c>)") << QByteArray() << QByteArray()
            << "第 10 行 A 列（单元格 A10）已损坏（它引用的文字不在文件的共享文字表中）";
        QTest::newRow("shared-string cell, no shared strings")
            << "openpyxl.xlsx" << QByteArray(R"(<c r="B10" t="s"><v>0</v></c>)") << QByteArray() << QByteArray()
            << "第 10 行 B 列（单元格 B10）已损坏（它引用共享文字，而文件中没有共享文字表）";
        QTest::newRow("number with a decimal comma")
            << "workbook.xlsx" << QByteArray(R"(<c r="D10"><v>12,5</v></c>)") << QByteArray() << QByteArray()
            << "第 10 行 D 列（单元格 D10）已损坏（它保存的数字无法读取）";
        QTest::newRow("number that is not finite")
            << "openpyxl.xlsx" << QByteArray(R"(<c r="D10" t="n"><v>inf</v></c>)") << QByteArray() << QByteArray()
            << "第 10 行 D 列（单元格 D10）已损坏（它保存的数字无法读取）";
        QTest::newRow("date cell that is no date")
            << "workbook.xlsx" << QByteArray(R"(<c r="C10" t="d"><v>2016-13-45</v></c>)") << QByteArray()
            << QByteArray() << "第 10 行 C 列（单元格 C10）已损坏（它保存的日期无法读取）";
        QTest::newRow("truth value that is neither")
            << "openpyxl.xlsx" << QByteArray(R"(<c r="E10" t="b"><v>2</v></c>)") << QByteArray() << QByteArray()
            << "第 10 行 E 列（单元格 E10）已损坏（它保存的逻辑值无法读取）";
        // LABELSST of B2 (row 1, column 1) pointing past the shared strings; RK of D5 holding infinity.
        QTest::newRow("xls string index past the table")
            << "workbook.xls" << QByteArray() << QByteArray("\xFD\x00\x0A\x00\x01\x00\x01\x00", 8)
            << QByteArray("\xFF\xFF\xFF\x00", 4)
            << "第 2 行 B 列（单元格 B2）已损坏（它引用的文字不在文件的共享文字表中）";
        QTest::newRow("xls number that is not finite")
            << "workbook.xls" << QByteArray() << QByteArray("\x7E\x02\x0A\x00\x04\x00\x03\x00", 8)
            << QByteArray("\x00\x00\xF0\x7F", 4) << "第 5 行 D 列（单元格 D5）已损坏（它保存的数字无法读取）";
    }
    void damagedCellsRefuseTheRead() {
        QFETCH(QString, base);
        QFETCH(QByteArray, row10);
        QFETCH(QByteArray, record);
        QFETCH(QByteArray, value);
        QFETCH(QString, error);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("坏单元格.") + QFileInfo(base).suffix());
        if (row10.isEmpty()) {
            QFile in(fixture(base));
            QVERIFY(in.open(QIODevice::ReadOnly));
            QByteArray bytes = in.readAll();
            const qsizetype at = bytes.indexOf(record);
            QVERIFY(at > 0);
            bytes.replace(at + 10, 4, value);
            QFile out(path);
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(bytes);
        } else {
            QVERIFY(repack(
                fixture(base), path,
                {{QStringLiteral("xl/worksheets/sheet1.xml"), "<row r=\"10\">" + row10 + "</row>", "</sheetData>"}}));
        }
        WorkbookReader reader;
        QVERIFY2(reader.open(path), qPrintable(reader.errorText()));
        QVERIFY(!reader.readRange(QStringLiteral("会员")).has_value());
        QCOMPARE(reader.errorText(), QStringLiteral("工作表“会员”") + error +
                                         QStringLiteral("，无法导入。请先用电子表格程序打开该文件，更正该单元格并保存，"
                                                        "再重新导入。"));
        // The cells around it read.
        const auto above = reader.readRange(QStringLiteral("会员"), {1, 1, 1, 3});
        QVERIFY2(above.has_value(), qPrintable(reader.errorText()));
        QCOMPARE(above->rows.value(0).value(0), QVariant(QStringLiteral("0012")));
    }

    // A sheet's number cells name their formats in a table of the sheet, up to 4,096 formats: one
    // more makes the sheet unreadable rather than a cell shown under another's format.
    void formatsOfASheetAreCapped_data() {
        QTest::addColumn<int>("formats");
        QTest::newRow("4,000 and the fixture's own") << 4000;
        QTest::newRow("4,096 and the fixture's own") << 4096;
    }
    void formatsOfASheetAreCapped() {
        QFETCH(int, formats);
        // The fixture's styles hold 4 cell styles; each new one has a format of its own.
        QByteArray codes, styles, cells;
        for (int i = 0; i < formats; ++i) {
            codes += "<numFmt numFmtId=\"" + QByteArray::number(1000 + i) + "\" formatCode=\"&quot;F" +
                     QByteArray::number(i) + "&quot;0\"/>";
            styles += "<xf numFmtId=\"" + QByteArray::number(1000 + i) + "\"/>";
            const QByteArray row = QByteArray::number(10 + i);
            cells += "<row r=\"" + row + "\"><c r=\"D" + row + "\" s=\"" + QByteArray::number(4 + i) + "\"><v>" + row +
                     "</v></c></row>";
        }
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("格式.xlsx"));
        QVERIFY(repack(fixture("workbook.xlsx"), path,
                       {{QStringLiteral("xl/styles.xml"), codes, "</numFmts>"},
                        {QStringLiteral("xl/styles.xml"), styles, "</cellXfs>"},
                        {QStringLiteral("xl/worksheets/sheet1.xml"), cells, "</sheetData>"}}));
        WorkbookReader reader;
        QVERIFY2(reader.open(path), qPrintable(reader.errorText()));
        const auto table = reader.readRange(QStringLiteral("会员"), {4, 1, 4, 0});
        if (formats == 4096) {
            QVERIFY(!table.has_value());
            QCOMPARE(reader.errorText(), QStringLiteral("工作表“会员”无法读取。"));
            return;
        }
        QVERIFY2(table.has_value(), qPrintable(reader.errorText()));
        const qsizetype last = table->rows.size() - 1;
        QCOMPARE(table->rows.value(last, 0), QVariant(double(10 + formats - 1)));
        QCOMPARE(table->rows.numberFormat(last, 0), QStringLiteral("\"F%1\"0").arg(formats - 1));
        QCOMPARE(shownNumberText(table->rows.value(last, 0).toDouble(), table->rows.numberFormat(last, 0)),
                 QStringLiteral("F%1%2").arg(formats - 1).arg(10 + formats - 1));
    }

    // Elements whose namespace a writer binds to a prefix of its own read as those of the default.
    void prefixedElementsRead() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("前缀.xlsx"));
        QVERIFY(repack(fixture("workbook.xlsx"), path,
                       {{QStringLiteral("xl/worksheets/sheet1.xml"),
                         R"(<x:row r="10" xmlns:x="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)"
                         R"(<x:c r="A10" t="inlineStr"><x:is><x:t>K010</x:t></x:is></x:c>)"
                         R"(<x:c r="D10"><x:v>30.5</x:v></x:c></x:row>)",
                         "</sheetData>"}}));
        WorkbookReader reader;
        QVERIFY(reader.open(path));
        const auto table = reader.readRange(QStringLiteral("会员"));
        QVERIFY2(table.has_value(), qPrintable(reader.errorText()));
        QCOMPARE(table->rowNumbers.last(), 10);
        QCOMPARE(table->rows.last(), QVariantList({QStringLiteral("K010"), {}, {}, 30.5, {}}));
    }

    // Office's escapes are decoded: the carriage return of a multi-line cell, and a literal
    // "_x0041_" kept by its escaped "_".
    void escapesAreDecoded() {
        WorkbookReader reader;
        QVERIFY(reader.open(fixture("openpyxl-escapes.xlsx")));
        const auto table = reader.readRange(QStringLiteral("会员"));
        QVERIFY2(table.has_value(), qPrintable(reader.errorText()));
        QCOMPARE(table->rows.toList(),
                 QList<QVariantList>({{QStringLiteral("第一行\r\n第二行")}, {QStringLiteral("_x0041_与A")}}));
    }

    // What an export writes reads back as it was: control characters, escape-like texts, blanks.
    void exportedTextsReadBackIdentical() {
        const QStringList texts{QStringLiteral("a\x01b\x1F"), QStringLiteral("第一行\r\n第二行\t末"),
                                QStringLiteral("_x0041_"), QStringLiteral("_x005F_ 与 _x00"),
                                QStringLiteral("  两边  ")};
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("texts.xlsx"));
        XlsxWriter w(path);
        w.writeText(0, 0, QStringLiteral("文字"), XlsxWriter::CellFormat::Text);
        for (int i = 0; i < texts.size(); ++i) w.writeText(i + 1, 0, texts[i], XlsxWriter::CellFormat::Text);
        QString error;
        QVERIFY2(w.close(&error), qPrintable(error));
        WorkbookReader reader;
        QVERIFY(reader.open(path));
        const auto table = reader.readRange(reader.sheetNames().value(0));
        QVERIFY2(table.has_value(), qPrintable(reader.errorText()));
        QStringList read;
        for (const QVariantList& row : table->rows.toList()) read << row.value(0).toString();
        QCOMPARE(read, texts);
    }

    // Serial days of the 1900 system count the 29 February 1900 that never was; 1904 has no gap.
    void serialDays_data() {
        QTest::addColumn<double>("serial");
        QTest::addColumn<bool>("date1904");
        QTest::addColumn<QDateTime>("value");
        QTest::newRow("1900-01-01") << 1.0 << false << day(1900, 1, 1);
        QTest::newRow("1900-02-28") << 59.0 << false << day(1900, 2, 28);
        QTest::newRow("1900-03-01") << 61.0 << false << day(1900, 3, 1);
        QTest::newRow("1980-05-06 12:00") << 29347.5 << false << QDateTime(QDate(1980, 5, 6), QTime(12, 0));
        QTest::newRow("1904 system") << 0.0 << true << day(1904, 1, 1);
        QTest::newRow("a time of day alone") << 0.25 << false << QDateTime(QDate(1899, 12, 30), QTime(6, 0));
    }
    void serialDays() {
        QFETCH(double, serial);
        QFETCH(bool, date1904);
        QFETCH(QDateTime, value);
        QCOMPARE(WorkbookReader::serialDateTime(serial, date1904), value);
        QCOMPARE(WorkbookReader::dateTimeSerial(value, date1904), serial);
    }

    // Early dates read as their writers meant them, and an export writes the serials Excel reads.
    void earlyDatesReadAndWritten_data() {
        QTest::addColumn<QString>("file");
        QTest::newRow("xlsx by openpyxl") << "formulas-openpyxl.xlsx";
        QTest::newRow("xls by LibreOffice") << "formulas-libreoffice.xls";
        QTest::newRow("written here") << "";
    }
    void earlyDatesReadAndWritten() {
        QFETCH(QString, file);
        const QList<QDateTime> dates{day(1900, 1, 1), day(1900, 2, 28), day(1900, 3, 1)};
        QTemporaryDir dir;
        QString path = fixture(file);
        if (file.isEmpty()) {
            path = dir.filePath(QStringLiteral("dates.xlsx"));
            XlsxWriter writer(path);
            writer.writeText(0, 0, QStringLiteral("日期"), XlsxWriter::CellFormat::Text);
            for (int i = 0; i < dates.size(); ++i) writer.writeDateTime(i + 1, 0, dates[i]);
            QVERIFY(writer.close());
            ZipPackage zip;
            QCOMPARE(zip.open(path), ZipPackage::Status::Ok);
            const QString xml =
                QString::fromUtf8(zip.read(QStringLiteral("xl/worksheets/sheet1.xml"), 1 << 20).value());
            for (const char* serial : {"<v>1</v>", "<v>59</v>", "<v>61</v>"})
                QVERIFY2(xml.contains(QLatin1String(serial)), serial);
        }
        WorkbookReader reader;
        QVERIFY(reader.open(path));
        const auto table = reader.readRange(reader.sheetNames().last());
        QVERIFY2(table.has_value(), qPrintable(reader.errorText()));
        QList<QDateTime> read;
        for (const QVariantList& row : table->rows) read << row.value(0).toDateTime();
        QCOMPARE(read, dates);
    }

    void readsRanges_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("sheet");
        QTest::addColumn<int>("firstColumn");
        QTest::addColumn<int>("firstRow");
        QTest::addColumn<int>("lastColumn");
        QTest::addColumn<int>("lastRow");
        QTest::addColumn<QStringList>("titles");
        QTest::addColumn<QStringList>("firstColumnValues");
        for (const char* file : {"workbook.xlsx", "workbook.xls", "openpyxl.xlsx"}) {
            const QString f = QLatin1String(file);
            // The import windows' default range: the title row alone when the end row is 1.
            QTest::addRow("%s titles only", file)
                << f << "会员" << 1 << 1 << 6 << 1
                << QStringList({"会员编号", "姓名", "出生日期", "会费", "备注", "F6"}) << QStringList();
            QTest::addRow("%s default A1:F10, sheet name in other case", file)
                << f << "sHEET2" << 1 << 1 << 6 << 10 << QStringList({"F1", "列二", "F3", "F4", "F5", "F6"})
                << QStringList({"1"});
            QTest::addRow("%s middle B2:C4", file)
                << f << "会员" << 2 << 2 << 3 << 4 << QStringList({"张三", "1980-05-06"}) << QStringList({"李四"});
            QTest::addRow("%s start row below the data", file)
                << f << "会员" << 1 << 9 << 2 << 12 << QStringList({"F1", "F2"}) << QStringList();
        }
    }
    void readsRanges() {
        QFETCH(QString, file);
        QFETCH(QString, sheet);
        QFETCH(int, firstColumn);
        QFETCH(int, firstRow);
        QFETCH(int, lastColumn);
        QFETCH(int, lastRow);
        QFETCH(QStringList, titles);
        QFETCH(QStringList, firstColumnValues);
        WorkbookReader reader;
        QVERIFY(reader.open(fixture(file)));
        const auto table = reader.readRange(sheet, {firstColumn, firstRow, lastColumn, lastRow});
        QVERIFY2(table.has_value(), qPrintable(reader.errorText()));
        QCOMPARE(table->titles, titles);
        QStringList values;
        for (const QVariantList& row : table->rows) {
            QCOMPARE(row.size(), titles.size());
            values << row[0].toString();
        }
        QCOMPARE(values, firstColumnValues);
    }

    void missingSheetIsAnError() {
        WorkbookReader reader;
        QVERIFY(reader.open(fixture("workbook.xlsx")));
        QVERIFY(!reader.readRange(QStringLiteral("sheet9")).has_value());
        QCOMPARE(reader.errorText(), QStringLiteral("工作簿中没有名为“sheet9”的工作表。"));
        // Named by the workbook but its part is gone from the package: an error, not an empty table.
        QVERIFY(reader.open(fixture("openpyxl-nosheet.xlsx")));
        QCOMPARE(reader.sheetNames(), QStringList({"会员", "Sheet2"}));
        QVERIFY(!reader.readRange(QStringLiteral("会员")).has_value());
        QCOMPARE(reader.errorText(), QStringLiteral("工作表“会员”无法读取。"));
        QVERIFY(reader.readRange(QStringLiteral("Sheet2")).has_value());
    }

    // One cell at the sheet's last row and column: the range reaches it without walking the
    // rectangle up to it.
    void farCellEndsTheRange() {
        WorkbookReader reader;
        QVERIFY(reader.open(fixture("openpyxl-farcell.xlsx")));
        const auto table = reader.readRange(QStringLiteral("会员"));
        QVERIFY2(table.has_value(), qPrintable(reader.errorText()));
        QCOMPARE(table->titles.size(), 16384);
        QCOMPARE(table->titles.first(), QStringLiteral("会员编号"));
        QCOMPARE(table->titles.last(), QStringLiteral("F16384"));
        QCOMPARE(table->rows.size(), 1);
        QCOMPARE(table->rows[0].size(), 16384);
        QCOMPARE(table->rows[0].last(), QVariant(QStringLiteral("末")));
        QVERIFY(!table->rows[0].first().isValid());
        const auto narrow = reader.readRange(QStringLiteral("会员"), {1, 1, 3, 0});
        QVERIFY(narrow.has_value());
        QCOMPARE(narrow->titles, QStringList({"会员编号", "F2", "F3"}));
        QVERIFY(narrow->rows.isEmpty());
    }

    // About 2 MB of distinct shared strings read back whole, without the memory running away.
    void largeSharedStrings() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("strings.xlsx"));
        const int rows = 20000;
        const auto text = [](int r, int c) { return QStringLiteral("会员%1-%2-").arg(r).arg(c).repeated(4); };
        {
            XlsxWriter writer(path);
            for (int r = 0; r < rows; ++r)
                for (int c = 0; c < 3; ++c) writer.writeText(r, c, text(r, c), XlsxWriter::CellFormat::Text);
            QVERIFY(writer.close());
        }
        [[maybe_unused]] const long before = peakMemoryKiB();
        WorkbookReader reader;
        QVERIFY(reader.open(path));
        const auto table = reader.readRange(reader.sheetNames().value(0));
        QVERIFY2(table.has_value(), qPrintable(reader.errorText()));
        QCOMPARE(table->rows.size(), rows - 1);
        QCOMPARE(table->titles[2], text(0, 2));
        QCOMPARE(table->rows.last()[1].toString(), text(rows - 1, 1));
#ifndef __SANITIZE_ADDRESS__  // the sanitizer's shadow memory and freed-block quarantine swell the peak
        QVERIFY2(peakMemoryKiB() - before < 256 * 1024, qPrintable(QString::number(peakMemoryKiB() - before)));
#endif
    }

    // Small packages that unpack to very large parts: read or refused, the memory bounded (MB).
    // Blanks between elements mean nothing and are passed over; a text no cell can hold is refused;
    // texts are held up to their caps, in number and in characters, and no further.
    void hugePartsOfSmallPackages_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("error");
        QTest::addColumn<int>("memory");
        const QString tooManyTexts =
            QStringLiteral("%1 中的文字过多（超过 10000000 条或共 50331648 个字符），无法读取。");
        QTest::newRow("500 MB of blanks in the sheet") << "openpyxl-blanks.xlsx"
                                                       << "" << 64;
        QTest::newRow("20 million shared strings, no count stated") << "openpyxl-strings.xlsx" << tooManyTexts << 256;
        QTest::newRow("300 shared strings of a million characters") << "openpyxl-manychars.xlsx" << tooManyTexts << 160;
        QTest::newRow("a text of 5 million characters") << "openpyxl-longtext.xlsx"
                                                        << "工作表“会员”无法读取。" << 64;
        QTest::newRow("a tag of 5 million characters") << "openpyxl-longtag.xlsx"
                                                       << "工作表“会员”无法读取。" << 64;
        QTest::newRow("a sheet stating 3.75 GB unpacked")
            << "openpyxl-statedsize.xlsx"
            << "%1 中的工作表数据过大（解压后超过 2048 MB），无法读取。" << 64;
    }
    void hugePartsOfSmallPackages() {
        QFETCH(QString, file);
        QFETCH(QString, error);
        const QString path = fixture(file);
        [[maybe_unused]] const long before = resetPeakMemory();
        WorkbookReader reader;
        std::optional<WorkbookTable> table;
        if (reader.open(path)) table = reader.readRange(QStringLiteral("会员"));
        if (error.isEmpty()) {
            QVERIFY2(table.has_value(), qPrintable(reader.errorText()));
            QCOMPARE(table->titles, QStringList({"会员编号", "姓名"}));
            QCOMPARE(table->rows, QList<QVariantList>({{"0012", "张三"}, {"0100", "李四"}}));
        } else {
            QVERIFY(!table.has_value());
            QCOMPARE(reader.errorText(), error.arg(path));
        }
#ifndef __SANITIZE_ADDRESS__  // the sanitizer's shadow memory and freed-block quarantine swell the peak
        QFETCH(int, memory);
        const long peak = statusKiB("VmHWM:") - before;
        QVERIFY2(peak < memory * 1024, qPrintable(QString::number(peak)));
#endif
    }

    // Elements nested deeper than 64 levels refuse the read in every part, before the parser
    // spends memory on them: in a sheet, in the shared strings and in the workbook part that Qt's
    // XML reader reads. Each read runs in a process of its own, whose peak is measured (MB).
    void deepNestingIsRefused_data() {
        QTest::addColumn<QString>("part");
        QTest::addColumn<int>("levels");  // inside the part's root element
        QTest::addColumn<bool>("refused");
        const QString sheet = QStringLiteral("xl/worksheets/sheet1.xml");
        const QString strings = QStringLiteral("xl/sharedStrings.xml");
        const QString workbook = QStringLiteral("xl/workbook.xml");
        QTest::newRow("sheet, 64 levels in all") << sheet << 63 << false;
        QTest::newRow("sheet, 65 levels") << sheet << 64 << true;
        QTest::newRow("sheet, 2 million levels") << sheet << 2'000'000 << true;
        QTest::newRow("shared strings, 64 levels in all") << strings << 63 << false;
        QTest::newRow("shared strings, 2 million levels") << strings << 2'000'000 << true;
        QTest::newRow("workbook part, 65 levels") << workbook << 64 << true;
        QTest::newRow("workbook part, 2 million levels") << workbook << 2'000'000 << true;
    }
    void deepNestingIsRefused() {
        QFETCH(QString, part);
        QFETCH(int, levels);
        QFETCH(bool, refused);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("深.xlsx"));
        QVERIFY(repack(fixture("workbook.xlsx"), path, {{part, nested(levels)}}));
        QVERIFY(QFileInfo(path).size() < 1024 * 1024);
        const OwnProcessRead read = readInOwnProcess(path, QStringLiteral("会员"));
        QCOMPARE(read.outcome,
                 refused
                     ? QStringLiteral("%1 中的数据层层嵌套超过 64 层，不是正常的 EXCEL 工作簿，无法读取。").arg(path)
                     : QStringLiteral("rows 3, characters 23"));
#ifndef __SANITIZE_ADDRESS__  // the sanitizer's shadow memory and freed-block quarantine swell the peak
        QVERIFY2(read.peakKiB > 0 && read.peakKiB < 100 * 1024, qPrintable(QString::number(read.peakKiB)));
#endif
    }

    // Texts are held up to their cap in characters and no further; a workbook at the cap, its
    // texts handed out by the cells of the range, reads within 400 MB (in a process of its own).
    void textCapReadsWithinItsMemory_data() {
        QTest::addColumn<int>("extra");  // characters past the cap
        QTest::newRow("at the cap") << 0;
        QTest::newRow("one character more") << 1;
    }
    void textCapReadsWithinItsMemory() {
        QFETCH(int, extra);
        const QString base = fixture("workbook.xlsx");
        ZipPackage zip;
        QCOMPARE(zip.open(base), ZipPackage::Status::Ok);
        const auto sst = zip.read(QStringLiteral("xl/sharedStrings.xml"), 1 << 20);
        QVERIFY(sst.has_value());
        const int stored = int(sst->count("<si>"));
        qint64 characters = 0;
        for (const QByteArray& si : sst->split('<'))
            if (si.startsWith("t>") || si.startsWith("t "))
                characters += QString::fromUtf8(si.mid(si.indexOf('>') + 1)).size();
        // Texts of a million characters up to the cap, each in a cell of column A from row 10.
        constexpr qint64 kCap = 48LL * 1024 * 1024;
        constexpr int kText = 1 << 20;
        QByteArray items, rows;
        int added = 0;
        for (qint64 left = kCap - characters + extra; left > 0; left -= kText, ++added) {
            items += "<si><t>" + QByteArray(int(qMin<qint64>(left, kText)), 'a') + "</t></si>";
            const QByteArray row = QByteArray::number(10 + added);
            rows += "<row r=\"" + row + "\"><c r=\"A" + row + "\" t=\"s\"><v>" + QByteArray::number(stored + added) +
                    "</v></c></row>";
        }
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("文字.xlsx"));
        QVERIFY(repack(base, path,
                       {{QStringLiteral("xl/sharedStrings.xml"), items, "</sst>"},
                        {QStringLiteral("xl/worksheets/sheet1.xml"), rows, "</sheetData>"}}));
        const OwnProcessRead read = readInOwnProcess(path, QStringLiteral("会员"));
        // The three rows of the fixture hold 23 characters of text.
        QCOMPARE(read.outcome,
                 extra == 0
                     ? QStringLiteral("rows %1, characters %2").arg(3 + added).arg(23 + kCap - characters)
                     : QStringLiteral("%1 中的文字过多（超过 10000000 条或共 50331648 个字符），无法读取。").arg(path));
#ifndef __SANITIZE_ADDRESS__  // the sanitizer's shadow memory and freed-block quarantine swell the peak
        QVERIFY2(read.peakKiB > 0 && read.peakKiB < 400 * 1024, qPrintable(QString::number(read.peakKiB)));
#endif
    }

    // One shared text of 4,000,000 letters shown by 1,000 cells: the book holds it once, and the
    // range is refused at the cell where the texts its cells hand out pass their cap (the 37
    // characters of the fixture's own cells, then 4,000,000 a row from row 10), within 400 MB.
    void oneLongSharedTextInManyCells() {
        const QString base = fixture("workbook.xlsx");
        ZipPackage zip;
        QCOMPARE(zip.open(base), ZipPackage::Status::Ok);
        const auto sst = zip.read(QStringLiteral("xl/sharedStrings.xml"), 1 << 20);
        QVERIFY(sst.has_value());
        const QByteArray index = QByteArray::number(sst->count("<si>"));
        QByteArray rows;
        for (int r = 10; r < 1010; ++r) {
            const QByteArray row = QByteArray::number(r);
            rows += "<row r=\"" + row + "\"><c r=\"A" + row + "\" t=\"s\"><v>" + index + "</v></c></row>";
        }
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("长文字.xlsx"));
        QVERIFY(repack(
            base, path,
            {{QStringLiteral("xl/sharedStrings.xml"), "<si><t>" + QByteArray(4'000'000, 'a') + "</t></si>", "</sst>"},
             {QStringLiteral("xl/worksheets/sheet1.xml"), rows, "</sheetData>"}}));
        QVERIFY(QFileInfo(path).size() < 64 * 1024);
        const OwnProcessRead read = readInOwnProcess(path, QStringLiteral("会员"));
        QCOMPARE(read.outcome,
                 QStringLiteral("工作表“会员”第 22 行 A 列（单元格 A22）处，读取范围内单元格的文字累计超过 "
                                "50331648 个字符，无法读取。请把工作表分成几个较小的文件，再分别导入。"));
#ifndef __SANITIZE_ADDRESS__  // the sanitizer's shadow memory and freed-block quarantine swell the peak
        QVERIFY2(read.peakKiB > 0 && read.peakKiB < 400 * 1024, qPrintable(QString::number(read.peakKiB)));
#endif
        qInfo("peak of the read: %ld KiB, file %lld bytes", read.peakKiB, QFileInfo(path).size());
        // The rows above the long texts read.
        WorkbookReader reader;
        QVERIFY(reader.open(path));
        const auto above = reader.readRange(QStringLiteral("会员"), {1, 1, 5, 9});
        QVERIFY2(above.has_value(), qPrintable(reader.errorText()));
        QCOMPARE(above->rows.size(), 3);
    }

    void badFilesGiveClearErrors_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("fixtureFile");
        QTest::addColumn<QString>("error");
        const auto read = [](const QString& name) {
            QFile f(fixture(name));
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        };
        QTest::newRow("text file") << QByteArray("会员编号,姓名\n0012,张三\n") << ""
                                   << "%1 不是 EXCEL 工作簿。";
        QTest::newRow("empty file") << QByteArray() << ""
                                    << "%1 不是 EXCEL 工作簿。";
        QTest::newRow("xlsx truncated") << read("workbook.xlsx").left(2000) << ""
                                        << "%1 已损坏或不完整，无法读取。";
        QTest::newRow("xls truncated") << read("workbook.xls").left(1500) << ""
                                       << "%1 已损坏或不完整，无法读取。";
        QTest::newRow("zip that is no workbook") << QByteArray("PK\x03\x04", 4) + QByteArray(200, 'x') << ""
                                                 << "%1 已损坏或不完整，无法读取。";
        QTest::newRow("xls with password") << QByteArray() << "protected.xls"
                                           << "%1 设有密码保护，无法读取。";
        QTest::newRow("xlsx with password") << QByteArray() << "protected.xlsx"
                                            << "%1 设有密码保护，无法读取。";
    }
    void badFilesGiveClearErrors() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, fixtureFile);
        QFETCH(QString, error);
        QTemporaryDir dir;
        QString path = fixture(fixtureFile);
        if (fixtureFile.isEmpty()) {
            path = dir.filePath(QStringLiteral("坏文件.xlsx"));
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(bytes);
        }
        WorkbookReader reader;
        QVERIFY(!reader.open(path));
        QVERIFY(!reader.isOpen());
        QCOMPARE(reader.errorText(), error.arg(path));
        QVERIFY(reader.sheetNames().isEmpty());
        QVERIFY(!reader.readRange(QStringLiteral("会员")).has_value());
    }

    void missingFile() {
        WorkbookReader reader;
        QVERIFY(!reader.open(QStringLiteral("/nonexistent/会员.xls")));
        QCOMPARE(reader.errorText(), QStringLiteral("找不到文件：/nonexistent/会员.xls"));
    }
};

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc == 4 && qstrcmp(argv[1], "--read") == 0)
        return readAndReport(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    TestWorkbookReader test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_workbookreader.moc"
