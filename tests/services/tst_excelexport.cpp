/*
 * Exports recordsets and grids to workbooks and reads them back, with the program's own reader and
 * once with openpyxl, to check values, cell positions, titles and progress bars. For the whole run
 * the prompter collects messages, the open hook records paths instead of starting a program, and
 * the clock stands still so that file names can be predicted. The records of messages and paths
 * are cleared before each test. One test takes the open hook out to run a real child process and
 * puts it back afterwards.
 */
#include <QLabel>
#include <QProcess>
#include <QProgressBar>
#include <QtTest>
#include <csignal>

#include "platform/Clock.h"
#include "platform/Recordset.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/Desktop.h"
#include "platform/ui/Prompter.h"
#include "platform/xlsx/WorkbookReader.h"
#include "platform/xlsx/ZipPackage.h"
#include "services/ExcelExport.h"
#include "services/ExportProgressWindow.h"
#include "support/TestSupport.h"

using namespace lumetra;

namespace {

// The time defaults to midnight, so at(1980, 5, 6) stands for a plain date.
QDateTime at(int y, int m, int d, int h = 0, int min = 0, int s = 0) {
    return QDateTime(QDate(y, m, d), QTime(h, min, s));
}

// One field of each kind, with the values the export must keep apart.
Recordset mixedRecords() {
    Recordset rs;
    // The first row has ordinary values, with a null in the last field. The second has the ones
    // easily confused with "no value": zero, false, the empty date 1899-12-30 and empty bytes. Its
    // 入会时间 is a text in a date field, which must still arrive as a date.
    rs.reset({"会员编号", "姓名", "年龄", "会费", "应交费", "在册", "出生日期", "入会时间", "照片", "备注"},
             {FieldKind::Text, FieldKind::Text, FieldKind::Integer, FieldKind::Real, FieldKind::Currency,
              FieldKind::Boolean, FieldKind::DateTime, FieldKind::DateTime, FieldKind::Bytes, FieldKind::Text},
             {{QStringLiteral("0012"), QStringLiteral("张三"), qint64(44), 12.5, 30.25, true, at(1980, 5, 6),
               at(2016, 3, 5, 14, 7, 9), QByteArray("\x89PNG"), QVariant()},
              {QStringLiteral("0100"), QStringLiteral("李四"), qint64(0), 0.0, 0.0, false, at(1899, 12, 30),
               QStringLiteral("2001-07-01 00:00:00"), QByteArray(), QStringLiteral("退休，返聘")}});
    return rs;
}

// Reads the first sheet, taking its first row as titles. A file that cannot be opened gives a
// warning and an empty table, so the caller's comparisons fail rather than this helper.
WorkbookTable readBack(const QString& path) {
    WorkbookReader reader;
    if (!reader.open(path)) qWarning("%s", qPrintable(reader.errorText()));
    return reader.readRange(reader.sheetNames().value(0)).value_or(WorkbookTable());
}

}  // namespace

class TestExcelExport : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TestProgramFolder> m_folder;
    ScriptedPrompter m_prompter;
    Prompter* m_previous = nullptr;
    // Paths handed to the open hook, in order.
    QStringList m_opened;
    // What the open hook answers; a test sets it to false to play a desktop that cannot open the
    // file.
    bool m_openResult = true;

private slots:
    void initTestCase() {
        m_folder = std::make_unique<test::TestProgramFolder>();
        m_previous = setPrompter(&m_prompter);
        // The hook captures this object, so cleanupTestCase has to remove it before the object
        // goes.
        Desktop::setOpenHook([this](const QString& path) {
            m_opened << path;
            return m_openResult;
        });
        // Both the names of new exports and the age of old ones are reckoned from this moment.
        Clock::set(at(2024, 3, 5, 9, 30, 0));
    }
    void cleanupTestCase() {
        Desktop::setOpenHook({});
        setPrompter(m_previous);
        Clock::set(QDateTime());
    }
    void init() {
        // Clears the messages alone. A handler set in onMessage stays until the test that set it
        // removes it.
        m_prompter.messages.clear();
        m_opened.clear();
        m_openResult = true;
    }

    void recordsetTypesSurviveTheRoundTrip() {
        Recordset rs = mixedRecords();
        QProgressBar columns, rows;
        const QString path = m_folder->file(QStringLiteral("tmp/mixed.xlsx"));
        QString error;
        QVERIFY2(WriteRecordsetWorkbook(rs, path, &columns, &rows, &error), qPrintable(error));
        QVERIFY(rs.isOpen());
        // Writing walks the recordset to its end and leaves it there, still open. Code that needs
        // the records afterwards has to move back to the first one.
        QVERIFY(rs.eof());
        QCOMPARE(columns.maximum(), 100);
        QCOMPARE(columns.value(), 100);
        QCOMPARE(rows.value(), 100);

        const WorkbookTable t = readBack(path);
        QCOMPARE(t.titles, rs.fieldNames());
        QCOMPARE(t.rows.size(), 2);
        const QVariantList& a = t.rows[0];
        QCOMPARE(a[0], QVariant(QStringLiteral("0012")));
        QCOMPARE(a[1], QVariant(QStringLiteral("张三")));
        // A workbook has one number type, so the integer 44 comes back as the double 44.0.
        QCOMPARE(a[2], QVariant(44.0));
        QCOMPARE(a[3], QVariant(12.5));
        QCOMPARE(a[4], QVariant(30.25));
        // Booleans are written as the texts 真 and 假, not as workbook booleans.
        QCOMPARE(a[5], QVariant(QStringLiteral("真")));
        QCOMPARE(a[6], QVariant(at(1980, 5, 6)));
        QCOMPARE(a[7], QVariant(at(2016, 3, 5, 14, 7, 9)));
        // Neither the photo's bytes nor the null remark puts a value into its cell.
        QVERIFY(!a[8].isValid());
        QVERIFY(!a[9].isValid());
        const QVariantList& b = t.rows[1];
        QCOMPARE(b[0], QVariant(QStringLiteral("0100")));
        QCOMPARE(b[2], QVariant(0.0));
        QCOMPARE(b[5], QVariant(QStringLiteral("假")));
        QVERIFY(!b[6].isValid());  // the empty date leaves its cell without value
        // Given as text in the recordset, read back as a real date.
        QCOMPARE(b[7], QVariant(at(2001, 7, 1)));
        QCOMPARE(b[9], QVariant(QStringLiteral("退休，返聘")));
    }

    // Column names gain a letter after Z: column 30 is AD (26 + 4), and CZ is column 104 (4 × 26),
    // so 110 fields run on to DF.
    void everyColumnIsWritten_data() {
        QTest::addColumn<int>("fields");
        QTest::newRow("30 fields, A to AD") << 30;
        QTest::newRow("110 fields, past CZ") << 110;
    }
    void everyColumnIsWritten() {
        QFETCH(int, fields);
        QStringList names;
        QList<FieldKind> kinds;
        QList<QVariant> row;
        for (int k = 1; k <= fields; ++k) {
            names << QStringLiteral("字段%1").arg(k);
            kinds << FieldKind::Text;
            // Each value is its column number padded to three digits, such as 007, so the last
            // cell shows that no column was lost or moved.
            row << QStringLiteral("%1").arg(k, 3, 10, QLatin1Char('0'));
        }
        Recordset rs;
        rs.reset(names, kinds, {row});
        const QString path = m_folder->file(QStringLiteral("tmp/wide.xlsx"));
        QVERIFY(WriteRecordsetWorkbook(rs, path, nullptr, nullptr));
        WorkbookReader reader;
        QVERIFY(reader.open(path));
        // The range is first column, first row, last column, last row: here the title row and the
        // single record.
        const auto t = reader.readRange(reader.sheetNames().first(), {1, 1, fields, 2});
        QVERIFY(t.has_value());
        QCOMPARE(t->titles, names);
        QCOMPARE(t->rows.size(), 1);
        QCOMPARE(t->rows[0].last(), QVariant(QStringLiteral("%1").arg(fields, 3, 10, QLatin1Char('0'))));
    }

    void emptyRecordsetGivesTitlesOnly() {
        Recordset rs;
        rs.reset({"会员编号", "姓名"}, {FieldKind::Text, FieldKind::Text}, {});
        QProgressBar columns, rows;
        const QString path = m_folder->file(QStringLiteral("tmp/empty.xlsx"));
        QVERIFY(WriteRecordsetWorkbook(rs, path, &columns, &rows));
        // A new QProgressBar holds -1, so the 0 shows that the export set the row bar although
        // there was no row to count.
        QCOMPARE(rows.value(), 0);
        const WorkbookTable t = readBack(path);
        QCOMPARE(t.titles, QStringList({"会员编号", "姓名"}));
        QVERIFY(t.rows.isEmpty());
    }

    void exportOpensANewWorkbookInTmp() {
        Recordset rs = mixedRecords();
        const ExcelExportResult first = ExportRecordsetToExcel(rs, nullptr, nullptr);
        // The clock stands still, so both exports want the same name and the second must take the
        // suffix -2 instead of overwriting the first.
        const ExcelExportResult second = ExportRecordsetToExcel(rs, nullptr, nullptr);
        QVERIFY(first.written && first.opened);
        QCOMPARE(first.path, m_folder->file(QStringLiteral("tmp/工作簿-20240305-093000.xlsx")));
        QCOMPARE(second.path, m_folder->file(QStringLiteral("tmp/工作簿-20240305-093000-2.xlsx")));
        QCOMPARE(m_opened, QStringList({first.path, second.path}));
        QVERIFY(m_prompter.messages.isEmpty());
        // The second export began with the recordset at its end, so two rows here mean that it
        // went back to the first record itself.
        QCOMPARE(readBack(second.path).rows.size(), 2);
        // Members' data: readable by the owner only.
        for (const QString& path : {first.path, second.path})
            QCOMPARE(QFile::permissions(path) & (QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                                 QFileDevice::ReadOther | QFileDevice::WriteOther),
                     QFileDevice::Permissions());
    }

    // Written and opened are separate results. The first half has a workbook that exists but
    // cannot be opened, the second a workbook that could not be written.
    void failuresAreTold() {
        Recordset rs = mixedRecords();
        m_openResult = false;
        const ExcelExportResult notOpened = ExportRecordsetToExcel(rs, nullptr, nullptr);
        QVERIFY(notOpened.written);
        QVERIFY(!notOpened.opened);
        // The message names the workbook written, which is still there to be opened by hand.
        QCOMPARE(m_prompter.messages,
                 QStringList{QStringLiteral("Excel 程序创建失败！可能没有安装Excel\n") + notOpened.path});
        QCOMPARE(readBack(notOpened.path).rows.size(), 2);

        // The first half left a message and a path, which would spoil the comparisons below.
        m_prompter.messages.clear();
        m_opened.clear();
        QString error;
        // The folder is missing on purpose: writing must fail with a readable reason and not
        // create the folder.
        QVERIFY(!WriteRecordsetWorkbook(rs, m_folder->file(QStringLiteral("no-such-folder/x.xlsx")), nullptr, nullptr,
                                        &error));
        QCOMPARE(error,
                 QStringLiteral("无法创建文件，请检查文件夹是否存在、是否有写入权限、文件是否正被其他程序使用。"));
        // Called directly with "not written": there must be no attempt to open the path, and the
        // message joins the path and the reason.
        const ExcelExportResult notWritten = OpenExportedWorkbook(false, QStringLiteral("/x.xlsx"), error, nullptr);
        QVERIFY(!notWritten.opened);
        QVERIFY(m_opened.isEmpty());
        QCOMPARE(m_prompter.messages, QStringList{QStringLiteral("EXCEL文件写入失败：/x.xlsx\n") + error});
    }

    // The desktop's launcher counts by its exit status: one that starts and then fails (as
    // xdg-open does without a spreadsheet program) has the path told once it ends, after the
    // progress window went; one that succeeds is told nothing. The window goes on working meanwhile.
    void launcherExitStatusDecides_data() {
        QTest::addColumn<int>("exitCode");
        QTest::newRow("fails") << 3;
        QTest::newRow("opens") << 0;
    }
    void launcherExitStatusDecides() {
        QFETCH(int, exitCode);
        QTemporaryDir bin;
        const QString launcher = bin.filePath(QStringLiteral("launcher"));
        QFile script(launcher);
        QVERIFY(script.open(QIODevice::WriteOnly));
        // The pause gives the export time to return while the launcher still runs. The script then
        // writes its process ID, and after it the path it was given, so once the .args file exists
        // the .pid file is complete.
        script.write(QStringLiteral("#!/bin/sh\nsleep 0.3\necho $$ > \"%1.pid\"\necho \"$1\" > \"%1.args\"\nexit %2\n")
                         .arg(launcher)
                         .arg(exitCode)
                         .toUtf8());
        // Closing flushes the script to disk before it is started.
        script.close();
        script.setPermissions(script.permissions() | QFileDevice::ExeOwner);
        // With the hook gone, opening goes to the launcher set next.
        Desktop::setOpenHook({});
        Desktop::setDocumentLauncher(launcher);
        QWidget parent;
        parent.show();
        auto* progress = new ExportProgressWindow(&parent);
        progress->show();
        // Starts as true, so the check at the end passes only if a message came and found the
        // progress window hidden.
        bool progressShownAtMessage = true;
        m_prompter.onMessage = [&](const QString&) { progressShownAtMessage = progress->isVisible(); };
        Recordset rs = mixedRecords();
        const ExcelExportResult r = ExportRecordsetToExcel(rs, progress->columnBar(), progress->rowBar(), &parent);
        // Returned at once, before the launcher ended.
        QVERIFY(r.written && r.opened);
        QVERIFY(m_prompter.messages.isEmpty());
        // The QTRY macros keep the event loop running while they wait, and the launcher's end is
        // noticed through that loop.
        QTRY_VERIFY(QFileInfo::exists(launcher + QStringLiteral(".args")));
        // Once this process has reaped the launcher, its end has been handled.
        QFile pid(launcher + QStringLiteral(".pid"));
        QVERIFY(pid.open(QIODevice::ReadOnly));
        const int launcherPid = pid.readAll().trimmed().toInt();
        QVERIFY(launcherPid > 0);
        // Signal 0 sends nothing and just asks whether the process exists. A child that has ended
        // but has not been reaped still counts as existing, so the call fails only after the
        // reaping.
        QTRY_VERIFY(::kill(launcherPid, 0) != 0);
        Desktop::setDocumentLauncher({});
        // The same recording hook as in initTestCase, for the tests that follow.
        Desktop::setOpenHook([this](const QString& path) {
            m_opened << path;
            return m_openResult;
        });
        // The handler refers to local variables, so it must not outlive this function.
        m_prompter.onMessage = {};
        QFile args(launcher + QStringLiteral(".args"));
        QVERIFY(args.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(args.readAll()).trimmed(), r.path);
        // A launcher that ends with 0 has opened the file, and the user is told nothing.
        if (exitCode == 0) {
            QCOMPARE(m_prompter.messages, QStringList());
            return;
        }
        QTRY_COMPARE(m_prompter.messages,
                     QStringList{QStringLiteral("Excel 程序创建失败！可能没有安装Excel\n") + r.path});
        QVERIFY(!progressShownAtMessage);
        QCOMPARE(readBack(r.path).rows.size(), 2);
    }

    // Excel holds 32,767 characters a cell: a longer text is cut there (a character outside the
    // basic plane counts once and is never split) and the cell carries a note.
    void longTextIsCutWithANote() {
        // 32766 characters plus one outside the basic plane make exactly 32767 characters, but
        // 32768 UTF-16 units. A cut that counted units would split the last character in half.
        const QString head = QStringLiteral("会").repeated(32766) + QString::fromUcs4(U"\U00020000");
        Recordset rs;
        // Two more characters follow the head, which gives the 32769 named in the note.
        rs.reset(
            {"备注", "姓名"}, {FieldKind::Text, FieldKind::Text},
            {{head + QStringLiteral("尾巴"), QStringLiteral("张三")}, {QStringLiteral("短"), QStringLiteral("李四")}});
        const QString path = m_folder->file(QStringLiteral("long.xlsx"));
        QString error;
        QVERIFY2(WriteRecordsetWorkbook(rs, path, nullptr, nullptr, &error), qPrintable(error));
        const WorkbookTable table = readBack(path);
        QCOMPARE(table.rows.size(), 2);
        QCOMPARE(table.rows[0][0].toString(), head);
        QCOMPARE(table.rows[0][1].toString(), QStringLiteral("张三"));
        QCOMPARE(table.rows[1][0].toString(), QStringLiteral("短"));
        // The note is stored in a part of its own within the package, so the file is opened as a
        // zip to look at it.
        ZipPackage zip;
        QCOMPARE(zip.open(path), ZipPackage::Status::Ok);
        const auto notes = zip.read(QStringLiteral("xl/comments1.xml"), 1 << 20);
        QVERIFY(notes.has_value());
        QVERIFY(QString::fromUtf8(*notes).contains(
            QStringLiteral("原文共 32769 个字符，超过 EXCEL 单元格的上限 32767，其后部分已截去。")));
        // One note for the one cell that was cut; the short texts get none.
        QCOMPARE(QString::fromUtf8(*notes).count(QStringLiteral("已截去")), 1);
    }

    void oldExportsAreRemovedAtStart() {
        QDir tmp(m_folder->file(QStringLiteral("tmp")));
        QVERIFY(tmp.mkpath(QStringLiteral(".")));
        // The content is flushed before the time is set, because a later write would change the
        // modification time again.
        const auto make = [&](const QString& name, const QDateTime& modified) {
            QFile f(tmp.filePath(name));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("x");
            f.flush();
            QVERIFY(f.setFileTime(modified, QFileDevice::FileModificationTime));
        };
        const QDateTime now = Clock::now();
        make(QStringLiteral("工作簿-20240303-080000.xlsx"), now.addDays(-2));
        // One minute more than a day old by its modification time. Its name says 09:31, a minute
        // less than a day before the fixed 09:30, so its removal shows that the file time decides
        // and not the name.
        make(QStringLiteral("工作簿-20240304-093100.xlsx"), now.addSecs(-86400 - 60));
        make(QStringLiteral("工作簿-20240304-100000.xlsx"), now.addSecs(-3600 * 23));
        // Far older than the rest, but its name is not that of an export, so it must stay.
        make(QStringLiteral("名单.xlsx"), now.addDays(-30));
        QCOMPARE(RemoveOldExportWorkbooks(), 2);
        QVERIFY(!tmp.exists(QStringLiteral("工作簿-20240303-080000.xlsx")));
        QVERIFY(!tmp.exists(QStringLiteral("工作簿-20240304-093100.xlsx")));
        QVERIFY(tmp.exists(QStringLiteral("工作簿-20240304-100000.xlsx")));
        QVERIFY(tmp.exists(QStringLiteral("名单.xlsx")));
    }

    // A hub-like grid: tick column, running number, text with leading zeros, money as a
    // number, a boolean tick-box column, and a totals row.
    // A spreadsheet program reads the exports' money as numbers to the cent (format 0.00) and a
    // chart grid's figures as numbers: read back by a second reader, openpyxl.
    void exportsReadBackWithOpenpyxl() {
        Recordset rs;
        // Both numbers are Real fields, but the ratio must not get the format 0.00, which would
        // show 0.125 as 0.13.
        rs.reset({"会员编号", "月固定收入", "会费计算比例"}, {FieldKind::Text, FieldKind::Real, FieldKind::Real},
                 {{QStringLiteral("0012"), 10665.4, 0.125}});
        const QString records = m_folder->file(QStringLiteral("tmp/money.xlsx"));
        QVERIFY(WriteRecordsetWorkbook(rs, records, nullptr, nullptr));
        // The dues chart's grid: the group, its count and its sum as the chart fills them.
        DataGrid grid;
        // The sums are given as texts, as the grid shows them. Marking the column as Number below
        // is what makes them numbers in the sheet.
        grid.setContents({"季度", "总笔数", "缴费合计"},
                         {{QStringLiteral("1"), qint64(3), QStringLiteral("10665.40")},
                          {QStringLiteral("合计"), qint64(3), QStringLiteral("10665.40")}});
        grid.setColumnKind(1, DataGrid::CellKind::Number);
        grid.setColumnKind(2, DataGrid::CellKind::Number);
        const QString chart = m_folder->file(QStringLiteral("tmp/chart.xlsx"));
        QVERIFY(WriteGridWorkbook(grid, chart, nullptr, nullptr));

        // Prints a line for each cell that has a value: position, type (s for text, n for number),
        // number format and value. Comparing the lines thus also shows cells that should have been
        // empty.
        const char* script =
            "import sys, openpyxl\n"
            "for path in sys.argv[1:]:\n"
            "    ws = openpyxl.load_workbook(path).active\n"
            "    for row in ws.iter_rows():\n"
            "        for c in row:\n"
            "            if c.value is not None:\n"
            "                print('%s %s %s %r' % (c.coordinate, c.data_type, c.number_format, c.value))\n";
        QProcess python;
        python.start(QStringLiteral("/usr/bin/python3"),
                     {QStringLiteral("-c"), QString::fromLatin1(script), records, chart});
        QVERIFY2(python.waitForFinished(60000), "python3 did not finish");
        // If Python fails, for instance because openpyxl is not installed, its error text becomes
        // the failure message.
        QVERIFY2(python.exitCode() == 0, python.readAllStandardError().constData());
        const QStringList lines = QString::fromUtf8(python.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
        // The two files follow each other in the order of the arguments, so A2 occurs twice. The
        // format @ marks a cell as text, which keeps 0012 from being taken for the number 12.
        QCOMPARE(lines,
                 QStringList({"A1 s General '会员编号'", "B1 s General '月固定收入'", "C1 s General '会费计算比例'",
                              "A2 s @ '0012'", "B2 n 0.00 10665.4", "C2 n General 0.125",
                              // sheet row 1 stays empty
                              "A2 s General '季度'", "B2 s General '总笔数'", "C2 s General '缴费合计'",
                              "A3 s General '1'", "B3 n General 3", "C3 n 0.00 10665.4", "A4 s General '合计'",
                              "B4 n General 3", "C4 n 0.00 10665.4"}));
    }

    void gridExportsAsShown() {
        DataGrid grid;
        // The fee column mixes a text, a real number and a text total, and all three must come
        // back as numbers. The member numbers look like numbers too, but their column is not
        // marked as Number and they must stay text.
        grid.setContents(
            {"选择", "序号", "会员编号", "姓名", "会费", "在册"},
            {{0, 1, QStringLiteral("0012"), QStringLiteral("张三"), QStringLiteral("12.50"), 1},
             {1, 2, QStringLiteral("0100"), QStringLiteral("李四"), 30.0, 0},
             {QVariant(), QStringLiteral("合计"), QVariant(), QVariant(), QStringLiteral("42.50"), QVariant()}});
        grid.setColumnKind(0, DataGrid::CellKind::Check);
        grid.setColumnKind(1, DataGrid::CellKind::Number);
        grid.setColumnKind(4, DataGrid::CellKind::Number);
        grid.setColumnKind(5, DataGrid::CellKind::Check);
        QProgressBar columns, rows;
        const QString path = m_folder->file(QStringLiteral("tmp/grid.xlsx"));
        QVERIFY(WriteGridWorkbook(grid, path, &columns, &rows));
        QCOMPARE(columns.value(), 100);
        QCOMPARE(rows.value(), 100);

        WorkbookReader reader;
        QVERIFY(reader.open(path));
        const QString sheet = reader.sheetNames().first();
        // Sheet row 1 stays empty: read as titles it gives only the untitled column names.
        QCOMPARE(reader.readRange(sheet, {1, 1, 6, 1})->titles, QStringList({"F1", "F2", "F3", "F4", "F5", "F6"}));
        // A last row of 0 reads down to the end of the sheet. The titles are in sheet row 2, so
        // the range starts there.
        const auto t = reader.readRange(sheet, {1, 2, 6, 0});
        QVERIFY(t.has_value());
        // The tick-box columns export empty cells, their titles included.
        QCOMPARE(t->titles, QStringList({"F1", "序号", "会员编号", "姓名", "会费", "F6"}));
        QCOMPARE(t->rows.size(), 3);
        // An amount shown to the cent is a number in the sheet, as a plain number is.
        QCOMPARE(t->rows[0],
                 QVariantList({QVariant(), 1.0, QStringLiteral("0012"), QStringLiteral("张三"), 12.5, QVariant()}));
        QCOMPARE(t->rows[1][2], QVariant(QStringLiteral("0100")));
        QCOMPARE(t->rows[1][4], QVariant(30.0));
        // 合计 stands in a Number column but is no number, so it is exported as text.
        QCOMPARE(t->rows[2],
                 QVariantList({QVariant(), QStringLiteral("合计"), QVariant(), QVariant(), 42.5, QVariant()}));
    }

    // Both bars end full on a grid of 97 rows and columns, where 100 / 97 taken as a real and
    // multiplied by 97 falls short of 100; the ticked-row export's row bar ends on the last grid
    // row it passes (96 of 97).
    void barsEndFull_data() {
        QTest::addColumn<bool>("tickedOnly");
        QTest::addColumn<int>("rowBar");
        QTest::newRow("grid") << false << 100;
        // The ticked row is row 96 of 97: 96 * 100 / 97 is 98.97, cut to 98.
        QTest::newRow("ticked rows") << true << 98;
    }
    void barsEndFull() {
        QFETCH(bool, tickedOnly);
        QFETCH(int, rowBar);
        constexpr int kSize = 97;
        QStringList titles;
        for (int k = 0; k < kSize; ++k) titles << QStringLiteral("列%1").arg(k + 1);
        // 96 records and the title row make up the 97 grid rows.
        QList<QList<QVariant>> rows(kSize - 1, QList<QVariant>(kSize, QStringLiteral("格")));
        DataGrid grid;
        grid.setContents(titles, rows);
        grid.setColumnKind(0, DataGrid::CellKind::Check);
        // Grid rows count from the title row as 0, so kSize - 1 is the last record.
        grid.setChecked(kSize - 1, 0, true);
        QProgressBar columns, bars;
        const QString path = m_folder->file(QStringLiteral("tmp/bars.xlsx"));
        QVERIFY(tickedOnly ? WriteCheckedRowsWorkbook(grid, path, &columns, &bars)
                           : WriteGridWorkbook(grid, path, &columns, &bars));
        QCOMPARE(columns.value(), 100);
        QCOMPARE(bars.value(), rowBar);
    }

    // Ticked rows 2 and 5 of a 30-column grid land in sheet rows 3 and 6, titles in row 1, the
    // rows between empty; the tick column's cells are empty, numbers stay numbers, texts text.
    void checkedRowsKeepTheirRows() {
        QStringList titles{QStringLiteral("选择"), QStringLiteral("序号"), QStringLiteral("会员编号")};
        for (int k = 3; k < 30; ++k) titles << QStringLiteral("列%1").arg(k + 1);
        QList<QList<QVariant>> rows;
        // Each row carries its own number in three forms (6, 0006 and 格6-30), so a cell read back
        // tells which grid row it came from.
        for (int r = 1; r <= 6; ++r) {
            QList<QVariant> row{0, r, QStringLiteral("%1").arg(r, 4, 10, QLatin1Char('0'))};
            for (int k = 3; k < 30; ++k) row << QStringLiteral("格%1-%2").arg(r).arg(k + 1);
            rows << row;
        }
        DataGrid grid;
        grid.setContents(titles, rows);
        grid.setColumnKind(0, DataGrid::CellKind::Check);
        grid.setColumnKind(1, DataGrid::CellKind::Number);
        grid.setChecked(2, 0, true);
        grid.setChecked(5, 0, true);
        QProgressBar columns, bars;
        const QString path = m_folder->file(QStringLiteral("tmp/checked.xlsx"));
        QVERIFY(WriteCheckedRowsWorkbook(grid, path, &columns, &bars));
        QCOMPARE(columns.value(), 100);
        // 6 * 100 / 7 is 85.7, cut to 85.
        QCOMPARE(bars.value(), 85);  // the last row passed is row 6 of the grid's 7 (title row included)

        WorkbookReader reader;
        QVERIFY(reader.open(path));
        const QString sheet = reader.sheetNames().first();
        // Read without a range, the sheet gives just the two filled rows; the empty ones between
        // them are skipped. Their real positions are checked further down.
        const auto all = reader.readRange(sheet);
        QVERIFY(all.has_value());
        // The tick column keeps its title here, unlike in the export of the whole grid, where that
        // title cell is empty as well.
        QCOMPARE(all->titles, titles);
        QCOMPARE(all->rows.size(), 2);
        for (int i = 0; i < 2; ++i) {
            const int r = i == 0 ? 2 : 5;
            QCOMPARE(all->rows[i].size(), 30);
            QCOMPARE(all->rows[i][0], QVariant());
            QCOMPARE(all->rows[i][1], QVariant(double(r)));
            QCOMPARE(all->rows[i][2], QVariant(QStringLiteral("000%1").arg(r)));
            QCOMPARE(all->rows[i][29], QVariant(QStringLiteral("格%1-30").arg(r)));
        }
        // Read from sheet row 2 (empty, so untitled): row 3 is grid row 2; from row 4 (empty):
        // row 5 is empty too and row 6 is grid row 5.
        const auto fromTwo = reader.readRange(sheet, {1, 2, 30, 0});
        QCOMPARE(fromTwo->titles.first(), QStringLiteral("F1"));
        QCOMPARE(fromTwo->titles.last(), QStringLiteral("F30"));
        QCOMPARE(fromTwo->rows.first()[2], QVariant(QStringLiteral("0002")));
        // Row 4 serves as the title row and yields made-up names. Row 5 is empty and skipped,
        // which leaves row 6 alone.
        const auto fromFour = reader.readRange(sheet, {1, 4, 30, 0});
        QCOMPARE(fromFour->titles.last(), QStringLiteral("F30"));
        QCOMPARE(fromFour->rows.size(), 1);
        QCOMPARE(fromFour->rows.first()[2], QVariant(QStringLiteral("0005")));
        // Sheet row 5 would belong to grid row 4, which is not ticked. The made-up name F30 shows
        // that its last cell is empty.
        const auto rowFive = reader.readRange(sheet, {1, 5, 30, 5});
        QCOMPARE(rowFive->titles.last(), QStringLiteral("F30"));
    }

    // Having nothing ticked is no error: the export succeeds with its title row in sheet row 1.
    void noTickGivesTheTitleRowOnly() {
        DataGrid grid;
        grid.setContents({"选择", "序号", "姓名"}, {{0, 1, QStringLiteral("张三")}});
        grid.setColumnKind(0, DataGrid::CellKind::Check);
        const QString path = m_folder->file(QStringLiteral("tmp/checked-none.xlsx"));
        QVERIFY(WriteCheckedRowsWorkbook(grid, path, nullptr, nullptr));
        WorkbookReader reader;
        QVERIFY(reader.open(path));
        const auto t = reader.readRange(reader.sheetNames().first());
        QCOMPARE(t->titles, QStringList({"选择", "序号", "姓名"}));
        QVERIFY(t->rows.isEmpty());
    }

    void emptyGridGivesItsTitleRow() {
        DataGrid grid;
        grid.setContents({"序号", "记录编号"}, {});
        const QString path = m_folder->file(QStringLiteral("tmp/grid-empty.xlsx"));
        QVERIFY(WriteGridWorkbook(grid, path, nullptr, nullptr));
        WorkbookReader reader;
        QVERIFY(reader.open(path));
        // A whole-grid export has its titles in sheet row 2, even without records, so the range
        // starts there.
        const auto t = reader.readRange(reader.sheetNames().first(), {1, 2, 2, 0});
        QCOMPARE(t->titles, QStringList({"序号", "记录编号"}));
        QVERIFY(t->rows.isEmpty());
    }

    void progressWindowHasItsControls() {
        ExportProgressWindow w;
        QCOMPARE(w.size(), QSize(600, 123));
        QCOMPARE(w.findChild<QLabel*>(QStringLiteral("透明标签1"))->text(),
                 QStringLiteral("正在努力导出数据，请稍候哈...."));
        // The bars found by name must be the very widgets that columnBar() and rowBar() hand to
        // the export, or progress would be drawn on bars the user does not see.
        QCOMPARE(w.findChild<QProgressBar*>(QStringLiteral("进度条1")), w.columnBar());
        QCOMPARE(w.findChild<QProgressBar*>(QStringLiteral("进度条2")), w.rowBar());
        QVERIFY(w.windowTitle().isEmpty());
        QVERIFY(w.windowFlags() & Qt::FramelessWindowHint);
    }
};

QTEST_MAIN(TestExcelExport)
#include "tst_excelexport.moc"
