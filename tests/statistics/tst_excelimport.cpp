/*
 * Checks how workbook cells become stored values and which settings, rows and statements are
 * accepted or refused, by calling the import and export functions directly with literal inputs. A
 * slot whose name ends in _data fills a table, and QTest runs the slot of the same name once per
 * row. The value table serves two slots: one compares importValue with the expected text and bound
 * value, the other compares ImportColumnConverter with importValue over repeated calls. The slots
 * share no state, so they can run alone or in another order.
 */
#include <QtTest>

#include "platform/ColumnCatalogue.h"
#include "platform/DateText.h"
#include "platform/SqlDialect.h"
#include "statistics/CustomExportStore.h"
#include "statistics/ExcelImport.h"
#include "statistics/ExcelImportStore.h"
#include "statistics/ImportConditions.h"
#include "statistics/ImportRowReader.h"

using namespace lumetra;

Q_DECLARE_METATYPE(ImportUse)

// The pieces of the Excel import and the custom export that need no database: the range check,
// the list moves, the row order, each value's text and bound value, the export statement.
class ExcelImportTest : public QObject {
    Q_OBJECT

    static QDateTime at(int y, int m, int d, int h = 0, int min = 0, int s = 0) {
        // Milliseconds are left at zero, so a comparison with this helper also shows that a
        // converted cell carries no fraction of a second.
        return QDateTime(QDate(y, m, d), QTime(h, min, s));
    }

private slots:
    void rangeCheck_data() {
        QTest::addColumn<QStringList>("input");  // workbook, sheet, start column, start row, end column, end row
        QTest::addColumn<QString>("message");
        const QString rows = QStringLiteral("数据起始行 和 终止行 均必须大于 1 ，并且 起始行号 不能大于 终止行号！");
        QTest::newRow("valid") << QStringList{"a.xlsx", "sheet1", "A", "1", "F", "10"} << QString();
        // The other inputs are bad as well: no sheet, a lower-case and a numeric column, a start
        // row that is no number. The workbook message must win, which fixes it as the first check.
        QTest::newRow("no workbook") << QStringList{"", "", "a", "x", "1", "0"} << "请选择要导入的 EXCEL文档！";
        QTest::newRow("no sheet") << QStringList{"a.xlsx", "", "A", "1", "F", "10"}
                                  << QStringLiteral(
                                         "请输入EXCEL工作表名称。具体见EXCEL 表格下方的选项卡，默认是 sheet1、sheet2 "
                                         "等，如果被自定义修改过，请以自定义的名称为准。");
        // Start and end may be equal: 1 to 1 is one row. A start greater than the end is refused,
        // as in 5 to 4 below.
        QTest::newRow("one row") << QStringList{"a.xlsx", "s", "A", "1", "F", "1"} << QString();
        QTest::newRow("end above start") << QStringList{"a.xlsx", "s", "A", "5", "F", "4"} << rows;
        QTest::newRow("letters for a row") << QStringList{"a.xlsx", "s", "A", "abc", "F", "4"} << rows;
        QTest::newRow("row 0") << QStringList{"a.xlsx", "s", "A", "0", "F", "4"} << rows;
        QTest::newRow("rows checked before columns") << QStringList{"a.xlsx", "s", "a", "0", "F", "4"} << rows;
        QTest::newRow("lower-case start")
            << QStringList{"a.xlsx", "s", "a", "1", "F", "4"} << "输入的数据 起始列 不符合要求！";
        QTest::newRow("digit in the start")
            << QStringList{"a.xlsx", "s", "A1", "1", "F", "4"} << "输入的数据 起始列 不符合要求！";
        QTest::newRow("bad end column") << QStringList{"a.xlsx", "s", "A", "1", "f", "4"}
                                        << "输入的 数据 终止列 不符合要求！";
        QTest::newRow("two letters, empty end") << QStringList{"a.xlsx", "s", "AB", "1", "", "4"} << QString();
    }
    void rangeCheck() {
        QFETCH(QStringList, input);
        QFETCH(QString, message);
        const ImportRangeInput in{input[0], input[1], input[2], input[3], input[4], input[5]};
        QCOMPARE(CheckImportRange(in), message);
    }

    void rangeOfTitlesAndRows() {
        // Column letters count in base 26 from A = 1: B is 2 and AA is 1 * 26 + 1 = 27. The flag
        // asks for the title row, which shrinks rows 3 to 10 to row 3; with false the end row 10
        // is kept.
        const ImportRangeInput in{"a.xlsx", "s", "B", "3", "AA", "10"};
        const WorkbookRange titles = importRange(in, true);
        QCOMPARE(titles.firstColumn, 2);
        QCOMPARE(titles.lastColumn, 27);
        QCOMPARE(titles.firstRow, 3);
        QCOMPARE(titles.lastRow, 3);  // the title row alone
        QCOMPARE(importRange(in, false).lastRow, 10);
    }

    void listMoves() {
        QStringList from{"a", "b", "c"}, to{"b"};
        int row = 1;
        QVERIFY(!MoveListItem(from, row, to));  // "b" is already chosen
        row = 2;
        QVERIFY(MoveListItem(from, row, to));
        QCOMPARE(from, QStringList({"a", "b"}));
        QCOMPARE(to, QStringList({"b", "c"}));
        QCOMPARE(row, 1);  // the old place is past the end: the last item
        row = 0;
        QVERIFY(MoveListItem(from, row, to));
        QCOMPARE(row, 0);
        row = -1;
        QVERIFY(!MoveListItem(from, row, to));

        QStringList items{"x", "y", "z"};
        // This local int hides the static helper at() for the rest of the slot. The call takes it
        // by reference and moves it with the item: x goes from 0 to 1. Steps past either end
        // return false.
        int at = 0;
        QVERIFY(!ShiftListItem(items, at, -1));
        QVERIFY(ShiftListItem(items, at, 1));
        QCOMPARE(items, QStringList({"y", "x", "z"}));
        QCOMPARE(at, 1);
        at = 2;
        QVERIFY(!ShiftListItem(items, at, 1));
        // The index to preselect is 1 for the entry 记录编号 in this list, 0 when there is just 姓名,
        // and -1 for an empty list, where 0 would point at nothing.
        QCOMPARE(defaultNumberItem({"姓名", "记录编号", "会员编号"}), 1);
        QCOMPARE(defaultNumberItem({"姓名"}), 0);
        QCOMPARE(defaultNumberItem({}), -1);
    }

    void rowsSortStablyWithEmptyFirstAndNumbersByValue() {
        WorkbookTable t;
        t.titles = {"k", "n"};
        // Column k holds the sort keys and column n the original place, so the new order can be
        // read off n. The keys come out as empty, 9, 9, 10, a, b: numbers precede texts, 10
        // follows 9 because it is compared as a number, and the two nines keep their order 4, 6.
        t.rows = {{QString("b"), 1.0}, {10.0, 2.0}, {QVariant(), 3.0}, {9.0, 4.0}, {QString("a"), 5.0}, {9.0, 6.0}};
        t.rowNumbers = {2, 3, 4, 5, 6, 7};
        sortImportRows(t, 0);
        QStringList order;
        for (const QVariantList& r : t.rows) order << QString::number(r[1].toDouble());
        QCOMPARE(order, QStringList({"3", "4", "6", "2", "5", "1"}));
        // Sheet row numbers have to travel with their rows, or a message would name the wrong row.
        // The empty key came from sheet row 4 and now leads.
        QCOMPARE(t.rowNumbers, QList<int>({4, 5, 7, 3, 6, 2}));
    }

    void values_data() {
        QTest::addColumn<QVariant>("cell");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("field");
        QTest::addColumn<ImportUse>("use");
        QTest::addColumn<QString>("text");  // as logged; "!" + part of the error when the row fails
        QTest::addColumn<QVariant>("bound");
        const ImportUse ins = ImportUse::Insert, upd = ImportUse::Update;
        // An invalid QVariant does two jobs: in the cell column it is an empty cell, and in the
        // bound column it fills the place of a value in rows that must fail, where it isn't
        // compared.
        const QVariant none;
        QTest::newRow("leading zeros stay") << QVariant("00123") << "编号"
                                            << "联系电话" << ins << "00123" << QVariant("00123");
        QTest::newRow("ID number as text")
            << QVariant("11010519491231002X") << "身份证"
            << "身份证号" << ins << "11010519491231002X" << QVariant("11010519491231002X");
        // A double carries 15 decimal digits reliably, so an 18-digit number read as a number may
        // have lost its last digits. It is refused, while an ID number held as text passes above
        // and 15 digits pass below.
        QTest::newRow("ID number as a number fails") << QVariant(110105194912310020.0) << "身份证"
                                                     << "身份证号" << ins << "!超过15位" << none;
        QTest::newRow("15 digits as a number") << QVariant(123456789012345.0) << "号"
                                               << "身份证号" << ins << "123456789012345" << QVariant("123456789012345");
        QTest::newRow("spaces go on insert") << QVariant(" 张 三 ") << "姓名"
                                             << "姓名" << ins << "张三" << QVariant("张三");
        // Ideographic, no-break and zero-width spaces, a byte order mark and a tab are removed
        // too, inside the text as well as at its ends.
        QTest::newRow("blanks of every kind go on insert")
            << QVariant(QStringLiteral("\u3000张\u00A0三\u200B\uFEFF\t")) << "姓名"
            << "姓名" << ins << "张三" << QVariant("张三");
        QTest::newRow("spaces stay on update") << QVariant(" 张 三 ") << "姓名"
                                               << "姓名" << upd << " 张 三 " << QVariant(" 张 三 ");
        QTest::newRow("42.0 is 42") << QVariant(42.0) << "人口"
                                    << "家庭人口数" << ins << "42" << QVariant(qint64(42));
        QTest::newRow("a number into a text field") << QVariant(42.5) << "备注"
                                                    << "备注" << ins << "42.5" << QVariant("42.5");
        QTest::newRow("empty integer on insert") << none << "人口"
                                                 << "家庭人口数" << ins << "0" << QVariant(qint64(0));
        // The log keeps the digits of the cell while the bound amount is rounded to cents, half a
        // cent up: 21.125 becomes 21.13. That value is exact in binary, so the tie is a real one.
        // The rate in the next row is not rounded and keeps 0.125.
        QTest::newRow("money to whole cents") << QVariant(21.125) << "应缴"
                                              << "每月应缴会费" << ins << "21.125" << QVariant(21.13);
        QTest::newRow("a rate keeps its digits") << QVariant(0.125) << "比例"
                                                 << "会费计算比例" << ins << "0.125" << QVariant(0.125);
        QTest::newRow("negative money refused")
            << QVariant(-10.0) << "应缴"
            << "每月应缴会费" << ins << "!“-10”不是0至999,999,999.99之间的金额" << none;
        QTest::newRow("money past the bounds refused")
            << QVariant(1e12) << "基数"
            << "会费计算基数" << ins << "!不是0至999,999,999.99之间的金额" << none;
        // The upper bound itself is accepted; the rows with half a cent more are refused instead
        // of being cut back to it.
        QTest::newRow("the largest amount") << QVariant(999999999.99) << "收入"
                                            << "月固定收入" << ins << "999999999.99" << QVariant(999999999.99);
        QTest::newRow("a per-capita figure keeps its digits") << QVariant(0.125) << "人均"
                                                              << "家庭年人均收入" << ins << "0.125" << QVariant(0.125);
        QTest::newRow("tiny amount rounds to the cent") << QVariant(0.00000001) << "收入"
                                                        << "月固定收入" << ins << "0.00000001" << QVariant(0.0);
        // Money texts as a money box reads them, on insert and update alike.
        QTest::newRow("full-width amount") << QVariant(QStringLiteral("１２３４．５")) << "收入"
                                           << "月固定收入" << ins << "１２３４．５" << QVariant(1234.5);
        QTest::newRow("full-width amount on update") << QVariant(QStringLiteral("１２３４．５")) << "收入"
                                                     << "月固定收入" << upd << "１２３４．５" << QVariant(1234.5);
        QTest::newRow("yuan sign and separators") << QVariant(QStringLiteral("¥1,234.50")) << "收入"
                                                  << "月固定收入" << ins << "¥1,234.50" << QVariant(1234.5);
        QTest::newRow("unit after, kept blanks on update") << QVariant(QStringLiteral(" 12 元")) << "收入"
                                                           << "月固定收入" << upd << " 12 元" << QVariant(12.0);
        // A text without any digit counts as no amount: on insert it is replaced by 0, on update
        // it is refused, so a stray word can't overwrite a stored amount with 0.
        QTest::newRow("no digit in an amount is 0 on insert") << QVariant("abc") << "收入"
                                                              << "月固定收入" << ins << "0" << QVariant(0.0);
        QTest::newRow("no digit in an amount fails on update")
            << QVariant("abc") << "收入"
            << "月固定收入" << upd << "!“abc”不是0至999,999,999.99之间的金额" << none;
        // 五百元 has no digit to read but does state an amount. Turning it into 0 like abc would lose
        // it silently, so it fails even on insert; 叁 in the integer field below follows the same
        // rule.
        QTest::newRow("Chinese numerals in an amount fail on insert")
            << QVariant("五百元") << "收入"
            << "月固定收入" << ins << "!“五百元”不是0至999,999,999.99之间的金额" << none;
        QTest::newRow("financial numerals in a number fail on insert")
            << QVariant("叁") << "人口"
            << "家庭人口数" << ins << "!不是有效的数字" << none;
        QTest::newRow("digits and letters in an amount fail") << QVariant("12abc") << "收入"
                                                              << "月固定收入" << ins << "!“12abc”不是0至" << none;
        QTest::newRow("half a cent past the largest, as a number")
            << QVariant(999999999.995) << "收入"
            << "月固定收入" << ins << "!不是0至999,999,999.99之间的金额" << none;
        QTest::newRow("half a cent past the largest, as a text")
            << QVariant("999,999,999.995") << "收入"
            << "月固定收入" << ins << "!不是0至999,999,999.99之间的金额" << none;
        QTest::newRow("full-width whole number") << QVariant(QStringLiteral("１２")) << "人口"
                                                 << "家庭人口数" << ins << "１２" << QVariant(qint64(12));
        // A number followed by other text is not cut down to its digits: 3口 fails rather than
        // becoming 3. In an amount the unit 元 is accepted, as 12 元 above shows.
        QTest::newRow("digits and letters in a number fail") << QVariant("3口") << "人口"
                                                             << "家庭人口数" << ins << "!不是有效的数字" << none;
        QTest::newRow("no number is 0 on insert") << QVariant("abc") << "人口"
                                                  << "家庭人口数" << ins << "0" << QVariant(qint64(0));
        QTest::newRow("no number fails on update") << QVariant("abc") << "人口"
                                                   << "家庭人口数" << upd << "!不是有效的数字" << none;
        QTest::newRow("a fraction into an integer fails") << QVariant(2.5) << "人口"
                                                          << "家庭人口数" << ins << "!不是有效的整数" << none;
        QTest::newRow("empty text field") << none << "备注"
                                          << "备注" << ins << "" << QVariant("");
        // Date titles
        QTest::newRow("date cell") << QVariant(at(2016, 3, 5)) << "出生时间"
                                   << "出生日期" << ins << "2016-3-5 0:0:0" << QVariant(at(2016, 3, 5));
        // The 500 milliseconds are cut off, not rounded up: 14:07:09.5 is bound as 14:07:09.
        QTest::newRow("date cell, time of day to the second")
            << QVariant(QDateTime(QDate(2016, 3, 5), QTime(14, 7, 9, 500))) << "出生时间"
            << "出生日期" << ins << "2016-3-5 14:7:9" << QVariant(at(2016, 3, 5, 14, 7, 9));
        QTest::newRow("date cell before 1900 fails") << QVariant(at(1005, 3, 5)) << "出生时间"
                                                     << "出生日期" << ins << "!“1005-3-5”早于1900年" << none;
        // The 1900 limit also holds on update and under a title that isn't a date title.
        // 1899-12-31 is the last day below it.
        QTest::newRow("date cell before 1900 fails on update, plain title")
            << QVariant(at(1899, 12, 31)) << "生日"
            << "出生日期" << upd << "!早于1900年" << none;
        QTest::newRow("a date-time cell into a text field keeps its blank")
            << QVariant(at(2016, 3, 5, 14, 30)) << "备注"
            << "备注" << ins << "2016-3-5 14:30:00" << QVariant("2016-3-5 14:30:00");
        // 1899-12-30 is day zero of the serial dates, so a cell on that day is a time of day alone
        // and the date is left out of the text.
        QTest::newRow("a time cell into a text field") << QVariant(at(1899, 12, 30, 8, 24)) << "备注"
                                                       << "备注" << ins << "8:24:00" << QVariant("8:24:00");
        QTest::newRow("y-m-d text") << QVariant("2016-03-05") << "出生时间"
                                    << "出生日期" << ins << "2016-3-5 0:0:0" << QVariant(at(2016, 3, 5));
        QTest::newRow("y/m/d text") << QVariant("2016/3/5") << "出生时间"
                                    << "出生日期" << ins << "2016-3-5 0:0:0" << QVariant(at(2016, 3, 5));
        QTest::newRow("long date text") << QVariant("2016年3月5日") << "出生时间"
                                        << "出生日期" << ins << "2016-3-5 0:0:0" << QVariant(at(2016, 3, 5));
        QTest::newRow("FormatDateText form with time")
            << QVariant("2016-3-5 14:7:9") << "入会时间"
            << "入会时间" << ins << "2016-3-5 14:7:9" << QVariant(at(2016, 3, 5, 14, 7, 9));
        QTest::newRow("serial 42430") << QVariant(42430.0) << "入会时间"
                                      << "入会时间" << ins << "2016-3-1 0:0:0" << QVariant(at(2016, 3, 1));
        // On insert a missing date becomes 1900-1-1. A word without digits such as 明天 is treated
        // alike, but Chinese numerals and partial dates such as 2016年 fail, since they state
        // something that would be lost.
        QTest::newRow("empty date on insert") << none << "入会时间"
                                              << "入会时间" << ins << "1900-1-1 0:0:0" << QVariant(at(1900, 1, 1));
        QTest::newRow("no date on insert") << QVariant("明天") << "入会时间"
                                           << "入会时间" << ins << "1900-1-1 0:0:0" << QVariant(at(1900, 1, 1));
        QTest::newRow("a date in Chinese numerals fails on insert") << QVariant("二〇一六年三月") << "入会时间"
                                                                    << "入会时间" << ins << "!不是有效的日期" << none;
        // The century depends on the two digits: 95 becomes 1995 and 05 becomes 2005. A
        // three-digit year such as 995 is not completed but refused.
        QTest::newRow("two-digit year of the last century")
            << QVariant("95-11-29") << "出生时间"
            << "出生日期" << ins << "1995-11-29 0:0:0" << QVariant(at(1995, 11, 29));
        QTest::newRow("two-digit year of this century")
            << QVariant("05-1-2") << "出生时间"
            << "出生日期" << upd << "2005-1-2 0:0:0" << QVariant(at(2005, 1, 2));
        QTest::newRow("a year below 1000 fails") << QVariant("995-11-29") << "出生时间"
                                                 << "出生日期" << ins << "!“995-11-29”不是有效的日期" << none;
        QTest::newRow("digits that are no date fail on insert") << QVariant("2016年") << "入会时间"
                                                                << "入会时间" << ins << "!不是有效的日期" << none;
        // On update an empty cell sets the date to emptyDate(), logged as 1899-12-30, instead of
        // the 1900-1-1 used on insert.
        QTest::newRow("empty date on update") << none << "入会时间"
                                              << "入会时间" << upd << "1899-12-30" << QVariant(emptyDate());
        QTest::newRow("no date on update fails") << QVariant("明天") << "入会时间"
                                                 << "入会时间" << upd << "!不是有效的日期" << none;
        // The title decides the reading and the field decides the binding: 入会日期 brings the text
        // into date form, and the text field then binds that form as a string.
        QTest::newRow("a date title into a text field")
            << QVariant("2016-03-05") << "入会日期"
            << "备注" << ins << "2016-3-5 0:0:0" << QVariant("2016-3-5 0:0:0");
        // A date column under another title reads the cell as it is.
        QTest::newRow("date column, serial, plain title") << QVariant(42430.0) << "生日"
                                                          << "出生日期" << ins << "42430" << QVariant(at(2016, 3, 1));
        // Without a date title the insert default of 1900-1-1 doesn't apply: 不详 fails here, though
        // 明天 under 入会时间 is replaced.
        QTest::newRow("date column, no date, plain title") << QVariant("不详") << "生日"
                                                           << "出生日期" << ins << "!不是有效的日期" << none;
        QTest::newRow("photo") << QVariant("x") << "照片"
                               << "照片" << ins << "!不能从EXCEL导入" << none;
    }
    void values() {
        QFETCH(QVariant, cell);
        QFETCH(QString, title);
        QFETCH(QString, field);
        QFETCH(ImportUse, use);
        QFETCH(QString, text);
        QFETCH(QVariant, bound);
        ImportValue v;
        QString error;
        const bool ok = importValue(cell, title, QStringLiteral("会员信息表"), field, use, v, error);
        // An exclamation mark turns the expectation into a failure: the rest must occur in the
        // error, which must also name the column title. The return skips the value checks, which
        // have nothing to compare after a failure.
        if (text.startsWith(QLatin1Char('!'))) {
            QVERIFY(!ok);
            QVERIFY2(error.contains(text.mid(1)), qPrintable(error));
            QVERIFY2(error.contains(title), qPrintable(error));
            return;
        }
        QVERIFY2(ok, qPrintable(error));
        QCOMPARE(v.text, text);
        QCOMPARE(v.bound, bound);
    }

    // A plain number under a date title is a serial day of the workbook's own date system.
    void serialsInTheWorkbooksSystem_data() {
        QTest::addColumn<bool>("date1904");
        QTest::addColumn<QDateTime>("date");
        QTest::newRow("1900 system") << false << at(2016, 3, 1);
        // The 1904 system starts 1462 days later, four years and one day, so the same 42430 moves
        // from 2016-3-1 to 2020-3-2.
        QTest::newRow("1904 system") << true << at(2020, 3, 2);
    }
    void serialsInTheWorkbooksSystem() {
        QFETCH(bool, date1904);
        QFETCH(QDateTime, date);
        for (const ImportUse use : {ImportUse::Insert, ImportUse::Update}) {
            ImportValue v;
            QString error;
            QVERIFY2(importValue(QVariant(42430.0), QStringLiteral("入会时间"), FieldKind::DateTime, use, v, error,
                                 date1904),
                     qPrintable(error));
            QCOMPARE(v.bound, QVariant(date));
            ImportColumnConverter converter(QStringLiteral("入会日期"), FieldKind::DateTime, date1904);
            QVERIFY(converter.convert(QVariant(42430.0), use, v, error));
            QCOMPARE(v.bound, QVariant(date));
        }
    }

    // A run converts a column's cells through one converter that reads each distinct value once:
    // the same results, for a repeated cell and for the other use of the same cell.
    void columnConverter_data() { values_data(); }
    void columnConverter() {
        QFETCH(QVariant, cell);
        QFETCH(QString, title);
        QFETCH(QString, field);
        QFETCH(ImportUse, use);
        const FieldKind kind = importKindOf(QStringLiteral("会员信息表"), field);
        ImportColumnConverter converter(title, kind);
        const ImportUse other = use == ImportUse::Insert ? ImportUse::Update : ImportUse::Insert;
        // The second call repeats the value and the third changes the use, so a result remembered
        // by cell alone would come back wrong: “ 张 三 ” gives 张三 on insert and keeps its blanks on
        // update. The fourth call checks that the other use hasn't displaced the first result.
        for (const ImportUse u : {use, use, other, use}) {
            ImportValue expected, got;
            QString expectedError, error;
            const bool ok = importValue(cell, title, kind, u, expected, expectedError);
            QCOMPARE(converter.convert(cell, u, got, error), ok);
            // The error is compared before the loop moves on, so a repeated failure must give its
            // full message again.
            QCOMPARE(error, expectedError);
            if (!ok) continue;
            QCOMPARE(got.text, expected.text);
            QCOMPARE(got.bound, expected.bound);
        }
    }

    // The reading step checks the run's settings once against the catalogue and the workbook's titles.
    void rowReaderChecksTheSpec_data() {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QStringList>("fields");
        QTest::addColumn<QStringList>("titles");  // of the workbook; the settings pair them in order
        QTest::addColumn<QString>("refusal");
        QTest::newRow("fits") << "家庭成员表" << QStringList{"记录编号", "会员编号"} << QStringList{"号", "会员编号"}
                              << "";
        QTest::newRow("a field the table lacks")
            << "家庭成员表" << QStringList{"记录编号", "工资"} << QStringList{"号", "会员编号"}
            << "家庭成员表中没有字段“工资”，请重新读入接收字段！";
        // The slot sets autoNumber, and this table's record numbers are generated from the member
        // number, so leaving out 会员编号 is refused.
        QTest::newRow("no member column for per-member numbers")
            << "家庭成员表" << QStringList{"记录编号", "姓名"} << QStringList{"号", "姓名"}
            << "家庭成员表的记录编号由会员编号生成，EXCEL数据中必须有【会员编号】列！";
        QTest::newRow("a field paired twice")
            << "家庭成员表" << QStringList{"记录编号", "姓名", "姓名"} << QStringList{"号", "会员编号", "姓名"}
            << "字段“姓名”被选择了两次，每个字段只能接收一列，请重新选择拟接收字段！";
        QTest::newRow("not a member table") << "收费明细表" << QStringList{"明细编号"} << QStringList{"号"}
                                            << "目标表名不正确，请从列表中选择要导入的数据表！";
    }
    void rowReaderChecksTheSpec() {
        QFETCH(QString, table);
        QFETCH(QStringList, fields);
        QFETCH(QStringList, titles);
        QFETCH(QString, refusal);
        ImportRunSpec spec;
        spec.table = table;
        spec.fields = fields;
        spec.titles = titles;
        spec.autoNumber = true;
        QString got;
        QCOMPARE(ImportRowReader::make(spec, titles, got).has_value(), refusal.isEmpty());
        QCOMPARE(got, refusal);
        // The workbook's titles stay as they were, so the changed setting names a column that
        // isn't there. This is tried for accepted rows alone, because the others are refused for
        // their own reason.
        spec.titles[0] = QStringLiteral("不在表中");
        if (refusal.isEmpty()) {
            QVERIFY(!ImportRowReader::make(spec, titles, got));
            QCOMPARE(got, QStringLiteral("EXCEL中没有名为“不在表中”的列，请重新读入表列！"));
        }
    }

    // A row read for a new row loses its blanks and leaves the number to the numbering step; for
    // an update it keeps them and leaves the keys unread; a new row needs its key.
    void rowReaderReadsForTheUse() {
        ImportRunSpec spec;
        spec.table = QStringLiteral("家庭成员表");
        spec.fields = {"记录编号", "会员编号", "姓名"};
        spec.titles = {"号", "会员编号", "姓名"};
        QString refusal;
        std::optional<ImportRowReader> reader = ImportRowReader::make(spec, spec.titles, refusal);
        QVERIFY2(reader, qPrintable(refusal));
        const QVariantList row{QString("X1"), QString(" M1 "), QString(" 张 三 ")};
        QCOMPARE(reader->memberCell(row), QStringLiteral("M1"));
        ImportWrite w;
        w.sheetRow = 7;
        // With true the first text stays empty although the cell holds X1, as the number is to be
        // generated; with false below, X1 is taken. The texts stand in the order of spec.fields.
        QVERIFY(reader->read(row, true, w, refusal));
        QCOMPARE(w.texts, QStringList({"", "M1", "张三"}));
        // The key is still empty here, so checkKey refuses the write. A generated number has to be
        // filled in before this check, and sheetRow has to be set for the message to name the
        // right row.
        QVERIFY(!reader->checkKey(w, refusal));
        QCOMPARE(refusal, QStringLiteral("EXCEL第7行“号”列的值为空，不能作为记录编号！"));
        QVERIFY(reader->read(row, false, w, refusal));
        QCOMPARE(w.texts, QStringList({"X1", "M1", "张三"}));
        QVERIFY(reader->checkKey(w, refusal));
        w.update = true;
        // The same write is reused, so read() has to replace the texts of the earlier call: both
        // keys go back to empty. For an update checkKey accepts that, whereas the insert with an
        // empty key was refused above.
        QVERIFY(reader->read(row, true, w, refusal));
        QCOMPARE(w.texts, QStringList({"", "", " 张 三 "}));
        QVERIFY(reader->checkKey(w, refusal));
    }

    // The condition step finds stored rows by key and follows what the written rows leave.
    void conditionsFindByKey() {
        // The last argument selects the comparison: false compares texts, true compares whole
        // numbers, as in the second object below.
        ImportConditions text(QStringLiteral("会员信息表"), QStringLiteral("姓名"), false);
        text.add(QStringLiteral("张三"), QStringLiteral("GH1"));
        text.add(QStringLiteral("张三"), QStringLiteral("GH2"));
        text.add(QStringLiteral("李四"), QStringLiteral("GH3"));
        text.add(QVariant(), QStringLiteral("GH4"));  // NULL is no value
        // Two stored rows share the name, so rows is 2, while member gives the first one added.
        QCOMPARE(text.find(text.key(QStringLiteral("张三"))).rows, 2);
        QCOMPARE(text.find(text.key(QStringLiteral("张三"))).member, QStringLiteral("GH1"));
        QCOMPARE(text.find(text.key(QStringLiteral("李四"))).where, QVariant(QStringLiteral("李四")));
        QCOMPARE(text.find(text.key(QString())).rows, 0);  // an empty text is no key
        // An empty text can't be found even after such a row was added, so an empty condition cell
        // doesn't match stored rows that are empty as well.
        text.add(QString(""), QStringLiteral("GH5"));
        QCOMPARE(text.find(QString("")).rows, 0);
        // Blanks of any kind on either side compare as none.
        text.add(QStringLiteral("John Smith"), QStringLiteral("GH6"));
        QCOMPARE(text.find(text.key(QStringLiteral("John\u00A0Smith\u200B"))).member, QStringLiteral("GH6"));
        // The where value is the stored one, not the search text, so it still fits the row when
        // the two differ in blanks.
        QCOMPARE(text.find(text.key(QStringLiteral("\u3000李四"))).where, QVariant(QStringLiteral("李四")));

        ImportConditions whole(QStringLiteral("考勤记录表"), QStringLiteral("次数"), true);
        whole.add(qint64(12), QStringLiteral("M1"));
        // A fraction of zeros is dropped, so 12.0 finds the stored 12; 12.5 in the list below has
        // no key.
        QCOMPARE(whole.find(whole.key(QStringLiteral("12.0"))).rows, 1);
        QCOMPARE(whole.find(whole.key(QStringLiteral("abc"))).rows, 0);
        // Digits, whatever their width, blanks and leading zeros; anything else is no whole number.
        QCOMPARE(whole.key(QStringLiteral(" ０１２ ")), QStringLiteral("12"));
        QCOMPARE(whole.key(QStringLiteral("-0")), QStringLiteral("0"));
        // These have no whole-number key: a fraction, a trailing letter, a sign alone, a fraction
        // without digits before it, and an exponent. The result is an empty key, not a number cut
        // from the text.
        for (const char* no : {"12.5", "11010519491231002X", "-", ".0", "1e3"})
            QCOMPARE(whole.key(QString::fromUtf8(no)), QString());
        QVERIFY(!whole.add(QStringLiteral("11010519491231002X"), QStringLiteral("M9")));
        // Exact digits: two 18-digit numbers that share one double stay apart.
        whole.add(QStringLiteral("110105194912310036"), QStringLiteral("M2"));
        // At this size neighbouring doubles are 16 apart, so 110105194912310036 and
        // 110105194912310039 both round to 110105194912310032. Comparing digits keeps them apart.
        QCOMPARE(whole.find(whole.key(QStringLiteral("110105194912310039"))).rows, 0);
        QCOMPARE(whole.find(whole.key(QStringLiteral("110105194912310036"))).member, QStringLiteral("M2"));
    }

    void logStatement() {
        QCOMPARE(importInsertText("会员信息表", {"会员编号", "姓名"}, {"001", "张三"}),
                 QStringLiteral("INSERT INTO 会员信息表(会员编号,姓名) VALUES('001','张三')"));
    }

    void exportStatement_data() {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QStringList>("fields");
        QTest::addColumn<QString>("select");
        // Member number and member name lead the chosen columns. Choosing 姓名 as well gives the
        // name a second time, and the alias 会员姓名 tells the two apart.
        QTest::newRow("member table: the name twice")
            << "会员信息表" << QStringList{"姓名", "性别"}
            << R"(SELECT "会员信息表"."会员编号", "会员信息表"."姓名" AS "会员姓名", "会员信息表"."姓名", "会员信息表"."性别" FROM "会员信息表" ORDER BY "会员信息表"."会员编号")";
        // 家庭成员表 has its own 姓名, so that one is used; 联系电话 is taken from the member's row. The LEFT
        // JOIN keeps family rows whose member number has no match, with NULL in the member
        // columns.
        QTest::newRow("family: own names, member fields from the member")
            << "家庭成员表" << QStringList{"姓名", "称谓", "联系电话"}
            << R"(SELECT "家庭成员表"."会员编号", "会员信息表"."姓名" AS "会员姓名", "家庭成员表"."姓名", "家庭成员表"."称谓", "会员信息表"."联系电话" FROM "家庭成员表" LEFT JOIN "会员信息表" ON "会员信息表"."会员编号" = "家庭成员表"."会员编号" ORDER BY "家庭成员表"."会员编号")";
    }
    void exportStatement() {
        QFETCH(QString, table);
        QFETCH(QStringList, fields);
        QFETCH(QString, select);
        CustomExportRequest r;
        r.table = table;
        r.fields = fields;
        // With the scope set to all and no keyword there is no WHERE clause and nothing to bind,
        // hence the empty parameter list.
        r.scope.all = true;
        QString sql, error;
        QVariantList params;
        QVERIFY2(buildCustomExportQuery(r, SqlDialect(Engine::Embedded), sql, params, error), qPrintable(error));
        QCOMPARE(sql, select);
        QVERIFY(params.isEmpty());
    }

    void exportRefusesUnknownFieldsAndKeywordFields() {
        CustomExportRequest r;
        r.table = QStringLiteral("考勤记录表");
        r.fields = {QStringLiteral("不存在")};
        r.scope.all = true;
        QString sql, error;
        QVariantList params;
        QVERIFY(!buildCustomExportQuery(r, SqlDialect(Engine::Embedded), sql, params, error));
        QVERIFY(error.contains(QStringLiteral("不存在")));
        // Offered keyword fields are columns only; one the table lacks finds nothing.
        QVERIFY(!customExportKeywordFields().contains(QStringLiteral("家庭住址")));
        QVERIFY(customExportKeywordFields().contains(QStringLiteral("身份证号")));
        // The unknown field has to be replaced first, or the build would be refused for it again.
        // 考勤记录表 lacks 所在年级, so the condition becomes 1 = 0: the statement still runs but returns
        // no rows, and the keyword x isn't bound.
        r.fields = {QStringLiteral("考勤类型")};
        r.keyword = true;
        r.keywordField = QStringLiteral("所在年级");
        r.keywordText = QStringLiteral("x");
        QVERIFY(buildCustomExportQuery(r, SqlDialect(Engine::Embedded), sql, params, error));
        QVERIFY2(sql.contains(QStringLiteral("1 = 0")), qPrintable(sql));
        QVERIFY(params.isEmpty());
    }
};

// This main creates a QCoreApplication, so the tests run without a display. The moc file is
// included below because a Q_OBJECT class defined in a .cpp file needs its generated code in the
// same unit.
QTEST_GUILESS_MAIN(ExcelImportTest)
#include "tst_excelimport.moc"
