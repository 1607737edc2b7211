/*
 * Exercises the routines that copy a recordset into a data grid, total chosen columns, size the
 * columns and tick rows, together with the currency text they show and read back. Most checks
 * build a recordset in memory, fill a fresh grid from it and compare cell texts, kinds, locks or
 * widths with literal expectations. Grid row 0 holds the titles, records start at row 1, and a
 * totals row, if there is one, comes last. With the tick column on, the number column and the
 * fields move one place to the right, so many checks work out their column index from that flag.
 */
#include <QHeaderView>
#include <QtTest>

#include "platform/Recordset.h"
#include "platform/ui/DataGrid.h"
#include "services/GridFill.h"

using namespace lumetra;
using Kind = DataGrid::CellKind;

namespace {

// Names and kinds describe the same columns, and each row must list its values in that column
// order. The fill moves the recordset's position, so each test builds its own instead of sharing
// one.
Recordset makeRecordset(const QStringList& names, const QList<FieldKind>& kinds, const QList<QVariantList>& rows) {
    Recordset rs;
    rs.reset(names, kinds, rows);
    return rs;
}

// Gives the displayed texts of one row, tick and number columns included, so an expected list
// needs an entry for those too. Row 0 gives the titles.
QStringList rowTexts(const DataGrid& grid, int row) {
    QStringList texts;
    for (int c = 0; c < grid.colCount(); ++c) texts << grid.text(row, c);
    return texts;
}

QList<int> columnWidths(const DataGrid& grid) {
    QList<int> widths;
    for (int c = 0; c < grid.colCount(); ++c) widths << grid.columnWidth(c);
    return widths;
}

// The time defaults to midnight, which matters to the date cells: a midnight value is expected to
// show its date alone, while any other time is written out after it.
QDateTime at(int y, int m, int d, int h = 0, int mi = 0, int s = 0) {
    return QDateTime(QDate(y, m, d), QTime(h, mi, s));
}

}  // namespace

// Qt Test runs each private slot as a test and calls the slot of the same name ending in _data
// first, once, to build its table. A column's type must match both the values streamed into it and
// the type named in QFETCH, so a change to one means a change to all three.
class GridFillTest : public QObject {
    Q_OBJECT
private slots:
    // The expected row count is one title row, plus the records, plus one totals row when totals
    // are asked for: 1 + 3 = 4 without totals and 1 + 3 + 1 = 5 with them.
    void layout_data() {
        QTest::addColumn<bool>("tick");
        QTest::addColumn<int>("records");
        QTest::addColumn<QStringList>("totals");
        QTest::addColumn<int>("rows");
        QTest::addColumn<QStringList>("titles");
        QTest::addColumn<QString>("lastRowNumberCell");

        const QStringList withTick{"选择", "序号", "姓名", "应缴"};
        const QStringList withoutTick{"序号", "姓名", "应缴"};
        const QStringList totals{"应缴"};
        QTest::newRow("tick, 3 records") << true << 3 << QStringList() << 4 << withTick << "3";
        QTest::newRow("no tick, 3 records") << false << 3 << QStringList() << 4 << withoutTick << "3";
        QTest::newRow("tick, totals") << true << 3 << totals << 5 << withTick << "合计";
        QTest::newRow("no tick, totals") << false << 3 << totals << 5 << withoutTick << "合计";
        // With no records and no totals the title row is also the last row, so the number cell
        // checked there is the number column's own title.
        QTest::newRow("empty, no totals: title row only") << true << 0 << QStringList() << 1 << withTick << "序号";
        // Asking for totals on an empty recordset still adds the extra row, giving 1 + 0 + 1 = 2,
        // but its number cell stays empty. Code that looks for 合计 to recognise a totals row won't
        // find it here.
        QTest::newRow("empty with totals: one empty row, no 合计") << false << 0 << totals << 2 << withoutTick << "";
    }
    void layout() {
        QFETCH(bool, tick);
        QFETCH(int, records);
        QFETCH(QStringList, totals);
        QFETCH(int, rows);
        QFETCH(QStringList, titles);
        QFETCH(QString, lastRowNumberCell);

        QList<QVariantList> data;
        // Record i gets the name 会员(i + 1), so the loop further down can tell from the name alone
        // that record j landed in row j.
        for (int i = 0; i < records; ++i) data << QVariantList{QStringLiteral("会员%1").arg(i + 1), 10.0 * (i + 1)};
        Recordset rs = makeRecordset({"姓名", "应缴"}, {FieldKind::Text, FieldKind::Real}, data);
        DataGrid grid;
        FillGridFromRecordset(grid, totals, rs, tick);

        // Index of the number column: 1 behind a tick column, otherwise 0. The first field follows
        // at c0 + 1.
        const int c0 = tick ? 1 : 0;
        QCOMPARE(grid.rowCount(), rows);
        QCOMPARE(grid.colCount(), titles.size());
        QCOMPARE(rowTexts(grid, 0), titles);
        QCOMPARE(grid.text(rows - 1, c0), lastRowNumberCell);
        for (int j = 1; j <= records; ++j) {
            // Row numbers are read as values, not texts, and count from 1, so they equal the grid
            // row of their record.
            QCOMPARE(grid.value(j, c0).toInt(), j);
            QCOMPARE(grid.text(j, c0 + 1), QStringLiteral("会员%1").arg(j));
        }
        QCOMPARE(grid.columnKind(0), tick ? Kind::Check : Kind::Number);
        QVERIFY(rs.eof());  // read to its end and left open
        QVERIFY(rs.isOpen());
    }

    // One recordset of one field and one record per row. The field kind travels through the table
    // as an int and is cast back in the test. Where the expected kind is Check, the text entry is
    // left empty because the test compares the tick state instead.
    void fieldCell_data() {
        QTest::addColumn<int>("fieldKind");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("text");
        QTest::addColumn<Kind>("columnKind");
        QTest::addColumn<bool>("checked");

        const auto row = [](const char* name, FieldKind k, const QVariant& v, const QString& text, Kind ck = Kind::Text,
                            bool checked = false) { QTest::newRow(name) << int(k) << v << text << ck << checked; };
        row("text as it is", FieldKind::Text, QStringLiteral("张三"), QStringLiteral("张三"));
        row("text keeps leading zeros", FieldKind::Text, QStringLiteral("007"), QStringLiteral("007"));
        row("null text", FieldKind::Text, QVariant(), QString());
        row("integer", FieldKind::Integer, qlonglong(42), QStringLiteral("42"), Kind::Number);
        // 5000000000 is above 4294967295, the largest unsigned 32-bit value, so a detour through a
        // 32-bit integer anywhere on the way to the cell would change the text.
        row("64-bit integer", FieldKind::Integer, qlonglong(5000000000), QStringLiteral("5000000000"), Kind::Number);
        row("real half", FieldKind::Real, 0.5, QStringLiteral("0.5"), Kind::Number);
        row("real whole", FieldKind::Real, 1500.0, QStringLiteral("1500"), Kind::Number);
        // Currency cells are formatted text and the column is expected to be of kind Text, unlike
        // reals and integers, whose columns are of kind Number.
        row("currency", FieldKind::Currency, 1234.5, QStringLiteral("￥1,234.50"));
        // Dates before 1900 count as empty. This row, the one in mid 1899 and the one on
        // 1900-01-01 pin the boundary from both sides; the 10:00 time on the second shows that a
        // time of day doesn't make such a date visible.
        row("empty date", FieldKind::DateTime, at(1899, 12, 30), QString());
        row("year 1899", FieldKind::DateTime, at(1899, 6, 1, 10, 0, 0), QString());
        row("1900-01-01", FieldKind::DateTime, at(1900, 1, 1), QStringLiteral("1900年1月1日"));
        // The value is a string rather than a QDateTime, so the fill has to parse it. The expected
        // text has no leading zeros: 08:05:00 becomes 8时5分0秒.
        row("stored date text with time", FieldKind::DateTime, QStringLiteral("2016-03-05 08:05:00"),
            QStringLiteral("2016年3月5日8时5分0秒"));
        row("boolean true", FieldKind::Boolean, true, QString(), Kind::Check, true);
        // A boolean field may arrive as an integer, and 0 must come out as an unticked box rather
        // than as the text 0.
        row("boolean stored as 0", FieldKind::Boolean, qlonglong(0), QString(), Kind::Check, false);
        row("bytes stay empty", FieldKind::Bytes, QByteArray("\x89PNG"), QString());
    }
    void fieldCell() {
        QFETCH(int, fieldKind);
        QFETCH(QVariant, value);
        QFETCH(QString, text);
        QFETCH(Kind, columnKind);
        QFETCH(bool, checked);

        Recordset rs = makeRecordset({"字段"}, {FieldKind(fieldKind)}, {{value}});
        DataGrid grid;
        FillGridFromRecordset(grid, {}, rs, false);
        // Without a tick column the number column is 0, so the single field sits in column 1 and
        // its record in row 1.
        QCOMPARE(grid.columnKind(1), columnKind);
        if (columnKind == Kind::Check)
            QCOMPARE(grid.isChecked(1, 1), checked);
        else
            QCOMPARE(grid.text(1, 1), text);
        QVERIFY(grid.isColumnReadOnly(1));  // a boolean column too
    }

    // The expected list covers the whole last row from column 0, so it also shows that columns not
    // asked for stay blank. The exact flag chooses between GridTotals::Exact and
    // GridTotals::Cents.
    void totals_data() {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QList<int>>("kinds");
        QTest::addColumn<QList<QVariantList>>("rows");
        QTest::addColumn<QStringList>("totals");
        QTest::addColumn<bool>("tick");
        QTest::addColumn<QStringList>("totalsRow");
        QTest::addColumn<bool>("exact");

        const QStringList names{"项目", "应缴", "得分", "月数"};
        const QList<int> kinds{int(FieldKind::Text), int(FieldKind::Currency), int(FieldKind::Real),
                               int(FieldKind::Integer)};
        const QList<QVariantList> rows{{"甲", 10.10, 0.1, qlonglong(1)}, {"乙", 20.20, 0.2, qlonglong(2)}};
        // In doubles 0.1 + 0.2 gives 0.30000000000000004, so the expected 0.3 holds only if the
        // sum is brought to cents. The currency column adds 10.10 and 20.20 and keeps its currency
        // form, ￥30.30.
        QTest::newRow("currency and number, sums on whole cents")
            << names << kinds << rows << QStringList{"应缴", "得分"} << false
            << QStringList{"合计", "", "￥30.30", "0.3", ""} << false;
        QTest::newRow("integer column totals to a number")
            << names << kinds << rows << QStringList{"月数"} << false << QStringList{"合计", "", "", "", "3"} << false;
        // The tick column's cell stays empty and 合计 moves with the number column to index 1, which
        // is where the row-ticking routines have to look for it too.
        QTest::newRow("with tick column") << names << kinds << rows << QStringList{"应缴"} << true
                                          << QStringList{"", "合计", "", "￥30.30", "", ""} << false;
        // An unknown title is no error: the totals row is still added with its 合计 label, and no
        // column gets a sum.
        QTest::newRow("title matching no column adds nothing")
            << names << kinds << rows << QStringList{"不存在"} << false << QStringList{"合计", "", "", "", ""} << false;
        QTest::newRow("negative currency")
            << QStringList{"金额"} << QList<int>{int(FieldKind::Currency)} << QList<QVariantList>{{-12.0}, {2.5}}
            << QStringList{"金额"} << false << QStringList{"合计", "￥-9.50"} << false;
        // Totals are chosen by title, so a title used twice totals both columns, each in its own
        // form: 1.25 + 2.00 gives ￥3.25 for the currency and 3.0 + 4.5 gives 7.5 for the real.
        QTest::newRow("one title, two columns")
            << QStringList{"金额", "金额"} << QList<int>{int(FieldKind::Currency), int(FieldKind::Real)}
            << QList<QVariantList>{{1.25, 3.0}, {2.0, 4.5}} << QStringList{"金额"} << false
            << QStringList{"合计", "￥3.25", "7.5"} << false;
        // A currency too long to show leaves blanks in the last row, so the column totals to a number.
        QTest::newRow("last data row without ￥ gives a number")
            << QStringList{"金额"} << QList<int>{int(FieldKind::Currency)} << QList<QVariantList>{{5.5}, {1e12}}
            << QStringList{"金额"} << false << QStringList{"合计", "5.5"} << false;
        // Scores and hours keep their own precision; currency stays on whole cents.
        const QList<QVariantList> scores{
            {"甲", 0.004, 85.125, qlonglong(1)}, {"乙", 0.004, 0.1, qlonglong(2)}, {"丙", 0.004, 0.2, qlonglong(3)}};
        // The reals add up as they are: 85.125 + 0.1 + 0.2 = 85.425. The currency amounts of 0.004
        // each come to zero cents, so their total is ￥0.00, although adding first would give 0.012
        // and then 0.01.
        QTest::newRow("exact: reals keep their precision, currency on cents")
            << names << kinds << scores << QStringList{"应缴", "得分", "月数"} << false
            << QStringList{"合计", "", "￥0.00", "85.425", "6"} << true;
        // At cent precision the scores count as 85.13 + 0.10 + 0.20 = 85.43, where the exact mode
        // above keeps 85.425.
        QTest::newRow("cents: the same reals rounded") << names << kinds << scores << QStringList{"得分"} << false
                                                       << QStringList{"合计", "", "", "85.43", ""} << false;
        // Money stays on whole cents and shows two decimals, exact totals or not.
        const QStringList money{"项目", "实缴金额", "得分"};
        const QList<int> moneyKinds{int(FieldKind::Text), int(FieldKind::Real), int(FieldKind::Real)};
        const QList<QVariantList> amounts{{"甲", 17.1, 0.004}, {"乙", 0.2, 0.004}, {"丙", 0.004, 0.004}};
        // The score column tells when the rounding happens: three times 0.004 is 0.012, which
        // would round to 0.01 at the end, but the expected total is 0, so each record is rounded
        // as it is added. The money column shows 17.30 and not 17.3, although its field is a plain
        // real.
        QTest::newRow("money to the cent") << money << moneyKinds << amounts << QStringList{"实缴金额", "得分"} << false
                                           << QStringList{"合计", "", "17.30", "0"} << false;
        // In exact mode the two real columns part ways: the score keeps 0.012, while the money
        // column still works in cents and shows 17.30 rather than 17.304. The field's title is
        // what sets them apart, as both have the same kind.
        QTest::newRow("money to the cent among exact totals")
            << money << moneyKinds << amounts << QStringList{"实缴金额", "得分"} << false
            << QStringList{"合计", "", "17.30", "0.012"} << true;
    }
    void totals() {
        QFETCH(QStringList, names);
        QFETCH(QList<int>, kinds);
        QFETCH(QList<QVariantList>, rows);
        QFETCH(QStringList, totals);
        QFETCH(bool, tick);
        QFETCH(QStringList, totalsRow);
        QFETCH(bool, exact);

        QList<FieldKind> fieldKinds;
        for (int k : kinds) fieldKinds << FieldKind(k);
        Recordset rs = makeRecordset(names, fieldKinds, rows);
        DataGrid grid;
        FillGridFromRecordset(grid, totals, rs, tick, exact ? GridTotals::Exact : GridTotals::Cents);
        // The extra two rows are the titles and the totals.
        QCOMPARE(grid.rowCount(), rows.size() + 2);
        QCOMPARE(rowTexts(grid, grid.rowCount() - 1), totalsRow);
    }

    // Reals of money show as the prints show them, to the cent; other reals keep their shortest text.
    void moneyCells_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("text");
        // The explicit QVariant is needed because the column is declared as QVariant and Qt Test
        // checks the streamed type; a bare double would not match. Plain string literals are
        // accepted for QString columns.
        QTest::newRow("income") << "收入" << QVariant(17.1) << "17.10";
        QTest::newRow("whole amount") << "实缴金额" << QVariant(1500.0) << "1500.00";
        QTest::newRow("negative balance") << "余额" << QVariant(-0.5) << "-0.50";
        QTest::newRow("half a cent rounds up") << "缴费标准" << QVariant(0.005) << "0.01";
        // The stray digits are the kind of error that adding doubles leaves behind; rounding to
        // the cent removes them.
        QTest::newRow("computed sum") << "缴费合计" << QVariant(110.24000000000001) << "110.24";
        QTest::newRow("empty balance stays empty") << "余额" << QVariant() << "";
        // This title ends in 收入, which alone is treated as money in the first row, so a plain
        // search for that word within the title would wrongly cut the value to 33.33.
        QTest::newRow("per-capita keeps its decimals")
            << "家庭年人均收入" << QVariant(100.0 / 3) << "33.333333333333336";
        QTest::newRow("a score is no money") << "考评得分" << QVariant(85.125) << "85.125";
    }
    void moneyCells() {
        QFETCH(QString, field);
        QFETCH(QVariant, value);
        QFETCH(QString, text);
        Recordset rs = makeRecordset({field}, {FieldKind::Real}, {{value}});
        DataGrid grid;
        FillGridFromRecordset(grid, {}, rs, false);
        QCOMPARE(grid.text(1, 1), text);
        // Showing two decimals doesn't change the column's kind: money held in a real field stays
        // a number column, unlike a currency field.
        QCOMPARE(grid.columnKind(1), Kind::Number);
    }

    // Columns here are tick (0), number (1), 会员编号 (2) and 在册 (3). Data rows alternate white and
    // grey starting with white at row 1. Column 0 stays editable so that a user can tick rows, and
    // everything to its right is locked, the boolean field included.
    void appearanceAndLocks() {
        Recordset rs = makeRecordset({"会员编号", "在册"}, {FieldKind::Text, FieldKind::Boolean},
                                     {{"A1", true}, {"A2", false}, {"A3", true}});
        DataGrid grid;
        FillGridFromRecordset(grid, {}, rs, true);
        QCOMPARE(grid.rowColor(1), QColor(Qt::white));
        QCOMPARE(grid.rowColor(2), QColor(0xC0, 0xC0, 0xC0));
        QCOMPARE(grid.rowColor(3), QColor(Qt::white));
        QCOMPARE(grid.isColumnReadOnly(0), false);
        for (int c = 1; c < grid.colCount(); ++c) QVERIFY2(grid.isColumnReadOnly(c), qPrintable(grid.text(0, c)));
        QCOMPARE(grid.columnKind(3), Kind::Check);
        QCOMPARE(grid.isChecked(1, 3), true);
        QCOMPARE(grid.isChecked(2, 3), false);
        // The tick column starts unticked even where the record's own boolean in column 3 is true.
        QCOMPARE(grid.isChecked(1, 0), false);
    }

    // The first fill makes a larger grid, five rows by four columns, and the test then ticks a box
    // and locks column 0. The second fill is smaller and of other kinds, so any size, kind, tick
    // or lock carried over would show up.
    void refillDiscardsPreviousContent() {
        DataGrid grid;
        Recordset first = makeRecordset({"在册", "金额"}, {FieldKind::Boolean, FieldKind::Currency},
                                        {{true, 1.0}, {false, 2.0}, {true, 3.0}});
        FillGridFromRecordset(grid, {"金额"}, first, true);
        grid.setChecked(2, 0, true);
        grid.setColumnReadOnly(0, true);
        Recordset second = makeRecordset({"姓名"}, {FieldKind::Text}, {{"张三"}});
        FillGridFromRecordset(grid, {}, second, false);
        QCOMPARE(grid.rowCount(), 2);
        QCOMPARE(rowTexts(grid, 0), (QStringList{"序号", "姓名"}));
        QCOMPARE(rowTexts(grid, 1), (QStringList{"1", "张三"}));
        QCOMPARE(grid.columnKind(0), Kind::Number);
        QCOMPARE(grid.columnKind(1), Kind::Text);
        // The lock set by hand must be gone. Column 0 is left unlocked by a fill even when it
        // holds the row numbers rather than the tick boxes.
        QCOMPARE(grid.isColumnReadOnly(0), false);
        QCOMPARE(grid.isColumnReadOnly(1), true);
        // Row 2 existed after the first fill and lies outside the grid now; reading it must give
        // an empty text, not the old cell.
        QCOMPARE(grid.text(2, 1), QString());
    }

    // The fill doesn't rewind. One moveNext skips 甲, so two records remain and the grid has three
    // rows with the titles. Numbering follows the grid and not the recordset: 丙 is the third
    // record but gets number 2. The position ends at 3, past the last record. A caller wanting all
    // records must place the recordset at its start first.
    void fillStartsAtCurrentRecord() {
        Recordset rs = makeRecordset({"姓名"}, {FieldKind::Text}, {{"甲"}, {"乙"}, {"丙"}});
        rs.moveNext();
        DataGrid grid;
        FillGridFromRecordset(grid, {}, rs, false);
        QCOMPARE(grid.rowCount(), 3);
        QCOMPARE(grid.text(1, 1), QStringLiteral("乙"));
        QCOMPARE(grid.text(2, 0), QStringLiteral("2"));
        QCOMPARE(rs.position(), 3);
    }

    // A closed recordset has no fields to show, so what remains is the title row with the two
    // columns the fill adds by itself.
    void closedRecordsetLeavesTitles() {
        Recordset rs;
        rs.close();
        DataGrid grid;
        FillGridFromRecordset(grid, {}, rs, true);
        QCOMPARE(grid.rowCount(), 1);
        QCOMPARE(rowTexts(grid, 0), (QStringList{"选择", "序号"}));
    }

    void currencyText_data() {
        QTest::addColumn<double>("amount");
        QTest::addColumn<QString>("text");
        QTest::newRow("grouped") << 1234.5 << QStringLiteral("￥1,234.50");
        QTest::newRow("negative") << -12.0 << QStringLiteral("￥-12.00");
        QTest::newRow("negative grouped") << -1234567.891 << QStringLiteral("￥-1,234,567.89");
        QTest::newRow("zero") << 0.0 << QStringLiteral("￥0.00");
        QTest::newRow("below one") << 0.05 << QStringLiteral("￥0.05");
        // Rounding comes before grouping: 999.999 becomes 1000.00, whose fourth digit then needs a
        // comma.
        QTest::newRow("three digits, no group") << 999.999 << QStringLiteral("￥1,000.00");
        // The double nearest to 1.005 lies slightly below it, so rounding the stored binary value
        // would give 1.00. The expected 1.01 asks for rounding by the decimal value as written.
        QTest::newRow("half a cent rounds up") << 1.005 << QStringLiteral("￥1.01");
        // The sign has to be decided after rounding, or this amount would show as ￥-0.00.
        QTest::newRow("tiny negative rounds to zero, no sign") << -0.001 << QStringLiteral("￥0.00");
        // The byte counts in these names take ￥ as two bytes and every other character as one: 2 +
        // 17 = 19 here. One more digit gives 2 + 18 = 20, and the text is replaced by 20 blanks
        // rather than cut. A minus sign takes a byte as well, so negative amounts reach the limit
        // one digit earlier.
        QTest::newRow("19 bytes fit") << 99999999999.99 << QStringLiteral("￥99,999,999,999.99");
        QTest::newRow("20 bytes give blanks") << 100000000000.0 << QString(20, QLatin1Char(' '));
        QTest::newRow("negative, 19 bytes fit") << -9999999999.99 << QStringLiteral("￥-9,999,999,999.99");
        QTest::newRow("negative, 20 bytes give blanks") << -99999999999.99 << QString(20, QLatin1Char(' '));
    }
    void currencyText() {
        QFETCH(double, amount);
        QFETCH(QString, text);
        QCOMPARE(CurrencyText(Money::fromAmount(amount)), text);
    }

    void parseCurrencyText_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("cents");
        QTest::newRow("grouped") << QStringLiteral("￥1,234.50") << qint64(123450);
        QTest::newRow("negative") << QStringLiteral("￥-12.00") << qint64(-1200);
        QTest::newRow("millions") << QStringLiteral("￥1,234,567.89") << qint64(123456789);
        // A sum row passes a money field's bounds and a double's exact cents.
        QTest::newRow("a sum beyond a field's bounds")
            << QStringLiteral("￥12,345,678,901,234.57") << qint64(1234567890123457);
        // The blanks that stand for an amount too long to show read back as zero, so the amount
        // can't be recovered from the cell text. The rows below hold the same rule for other
        // texts: without ￥, or with commas in the wrong places, the result is zero and not a
        // partial number.
        QTest::newRow("blanks") << QString(20, QLatin1Char(' ')) << qint64(0);
        QTest::newRow("empty") << QString() << qint64(0);
        QTest::newRow("no currency text") << QStringLiteral("12.50") << qint64(0);
        QTest::newRow("grouping out of place") << QStringLiteral("￥12,34.50") << qint64(0);
    }
    void parseCurrencyText() {
        QFETCH(QString, text);
        QFETCH(qint64, cents);
        QCOMPARE(ParseCurrencyText(text), Money::fromCents(cents));
        // Formats the amount and parses it again. Zero is left out because the table's zero rows
        // are texts that hold no amount. For the largest amount this needs Money::currencyText to
        // write the text in full, where the shorter limit of CurrencyText would give blanks.
        if (cents != 0) QCOMPARE(ParseCurrencyText(Money::fromCents(cents).currencyText()), Money::fromCents(cents));
    }

    // FitGridColumns (by position) and ApplyListColumnWidths (by title) on a grid of given width.
    void widths_data() {
        QTest::addColumn<bool>("byTitle");
        QTest::addColumn<QStringList>("titles");
        QTest::addColumn<int>("width");
        QTest::addColumn<QList<int>>("widths");
        // The expected widths agree with 30 for the number column and (width - 80) / n for each of
        // the n shared columns: (580 - 80) / 5 = 100. In the next row 220 / 3 is 73.33 and drops
        // to 73.
        QTest::newRow("fit: 6 columns, 580")
            << false << QStringList{"序号", "a", "b", "c", "d", "e"} << 580 << QList<int>{30, 100, 100, 100, 100, 100};
        QTest::newRow("fit: truncated") << false << QStringList{"序号", "a", "b", "c"} << 300
                                        << QList<int>{30, 73, 73, 73};
        // A last column titled 选择 also gets 30 and isn't counted among the shared ones: (380 - 80)
        // / 3 = 100.
        QTest::newRow("fit: last column 选择")
            << false << QStringList{"序号", "a", "b", "c", "选择"} << 380 << QList<int>{30, 100, 100, 100, 30};
        QTest::newRow("fit: two columns, last 选择")
            << false << QStringList{"序号", "选择"} << 400 << QList<int>{30, 30};
        QTest::newRow("fit: one column") << false << QStringList{"序号"} << 400 << QList<int>{30};
        // Known titles have fixed widths, here 30 + 30 + 110 + 60 + 30 + 60 = 320. The other
        // columns share what is left after a further 30 is held back: 600 - 320 - 30 = 250. With
        // two free columns in 401 it is (401 - 110 - 30) / 2 = 130.5, cut to 130.
        QTest::newRow("titles: member list, 600")
            << true << QStringList{"选择", "序号", "会员编号", "姓名", "性别", "民族", "籍贯"} << 600
            << QList<int>{30, 30, 110, 60, 30, 60, 250};
        QTest::newRow("titles: two free columns share, truncated")
            << true << QStringList{"记录编号", "备注", "内容"} << 401 << QList<int>{110, 130, 130};
        // The fixed widths add up to 375 in a grid of 300 and are kept as they are, so nothing is
        // squeezed to fit.
        QTest::newRow("titles: every column fixed")
            << true << QStringList{"学籍号", "所在班级", "缴款余额", "类别"} << 300 << QList<int>{145, 140, 60, 30};
        // The trailing space makes the first title an unknown one, so it takes the free width, 200
        // - 60 - 30 = 110, while the exact title gets its fixed 60.
        QTest::newRow("titles: matched exactly") << true << QStringList{"姓名 ", "姓名"} << 200 << QList<int>{110, 60};
    }
    void widths() {
        QFETCH(bool, byTitle);
        QFETCH(QStringList, titles);
        QFETCH(int, width);
        QFETCH(QList<int>, widths);
        DataGrid grid;
        grid.resize(width, 200);
        // There are no data rows, so the widths come from the titles and the rule alone, with no
        // cell text to widen a column.
        grid.setContents(titles, {});
        if (byTitle)
            ApplyListColumnWidths(grid);
        else
            FitGridColumns(grid);
        QCOMPARE(columnWidths(grid), widths);
    }

    // A grid too narrow for the shared widths: shared columns keep their whole titles and a column
    // holding the totals row keeps "合计" whole; the grid scrolls instead.
    void widthFloors_data() {
        QTest::addColumn<bool>("byTitle");
        QTest::addColumn<bool>("tick");
        QTest::addColumn<int>("width");
        QTest::newRow("fit, 序号 first") << false << false << 120;
        QTest::newRow("fit, tick column") << false << true << 120;
        QTest::newRow("titles, 序号 first") << true << false << 150;
        QTest::newRow("titles, tick column") << true << true << 150;
        // With no width at all the shared amount would be negative, so the floors alone must
        // decide the result.
        QTest::newRow("fit at width 0") << false << false << 0;
    }
    void widthFloors() {
        QFETCH(bool, byTitle);
        QFETCH(bool, tick);
        QFETCH(int, width);
        Recordset rs =
            makeRecordset({"政治面貌", "工会职务", "人数"}, {FieldKind::Text, FieldKind::Text, FieldKind::Integer},
                          {{"群众", "会员", 3}, {"党员", "主席", 4}});
        DataGrid grid;
        grid.resize(width, 200);
        FillGridFromRecordset(grid, {"人数"}, rs, tick);
        if (byTitle) ApplyListColumnWidths(grid);
        const int last = grid.rowCount() - 1;
        const int numberCol = tick ? 1 : 0;
        QCOMPARE(grid.text(last, numberCol), QStringLiteral("合计"));
        // Qt's styles leave this margin on each side of an item's text. A cell's text therefore
        // has the column width less two margins, less one more pixel allowed for the grid line.
        const int margin = grid.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &grid) + 1;
        QVERIFY(grid.columnWidth(numberCol) >= grid.fontMetrics().horizontalAdvance("合计") + 2 * margin + 1);
        const QFontMetrics header = grid.horizontalHeader()->fontMetrics();
        for (const QString& title : {QStringLiteral("政治面貌"), QStringLiteral("工会职务")}) {
            // indexOf gives -1 for a missing title and column 0 belongs to the tick or number
            // column, so a field's index has to be above 0.
            const int c = rowTexts(grid, 0).indexOf(title);
            QVERIFY(c > 0);
            QVERIFY2(grid.columnWidth(c) > header.horizontalAdvance(title), qPrintable(title));
            // The header's own size hint includes its margins, so this asks for more than the bare
            // text width compared just above.
            QVERIFY(grid.columnWidth(c) >= grid.horizontalHeader()->sectionSizeHint(c));
        }
    }

    // Texts the rule's widths would cut get their content's width, from the width the other
    // columns leave free; columns whose texts fit keep at least their content: a grid with room
    // to spare stays within its viewport, a grid without scrolls rather than cut a text. Every
    // data row's text is shown whole (in the font the grid draws it in), also where a wider text
    // comes below repeated narrower ones.
    void cutColumnsTakeFreeWidth_data() {
        QTest::addColumn<bool>("byTitle");
        QTest::addColumn<int>("width");
        QTest::addColumn<QStringList>("titles");
        QTest::addColumn<QList<QVariantList>>("rows");
        QTest::addColumn<bool>("scrolls");
        const QString longUnion = QStringLiteral("滨江区总工会机关第一基层工会委员会");
        const QDateTime day(QDate(2026, 12, 24), QTime(0, 0));
        const auto twice = [](const QVariantList& row) { return QList<QVariantList>{row, row}; };
        QTest::newRow("fit: a long text beside short ones")
            << false << 700 << QStringList{"所属工会", "性别", "民族", "备注"} << twice({longUnion, "男", "汉族", "x"})
            << false;
        QTest::newRow("titles: a fixed number column holding a longer number")
            << true << 900 << QStringList{"记录编号", "姓名", "内容"}
            << twice({"HY2026120001-ZW20261224-0001", "张三", "x"}) << false;
        QTest::newRow("titles: two long texts, short shared columns give")
            << true << 1000 << QStringList{"会员编号", "所属工会", "政治面貌", "籍贯", "文化程度"}
            << twice({"HY2026120007", longUnion, "中共预备党员（2026年入党）", "浙江", "大学"}) << false;
        QTest::newRow("fit: more text than the grid has width")
            << false << 500 << QStringList{"所属工会", "工作单位", "政治面貌"}
            << twice({longUnion, "杭州市滨江区长河街道社区卫生服务中心", "中共预备党员"}) << true;
        QTest::newRow("fit: dates and a text in a grid far too narrow")
            << false << 150 << QStringList{"入会时间", "发生时间", "备注"}
            << twice({day, day, "滨江区总工会机关第一基层工会"}) << true;
        const QString narrow(20, QLatin1Char('i')), wide(20, QLatin1Char('W'));
        // Both texts have 20 characters, so choosing the longest text by its character count, or
        // measuring just the first rows, would miss the wide one in row 3.
        QTest::newRow("titles: a wider text of the same length below repeated ones")
            << true << 600 << QStringList{"会员编号", "工作单位", "备注"}
            << QList<QVariantList>{{"HY0001", narrow, narrow}, {"HY0002", narrow, narrow}, {"HY0003", wide, narrow}}
            << false;
        // Latin that kerning would narrow and a name in a script drawn shaped: measured as drawn.
        QTest::newRow("titles: texts of both drawing fonts")
            << true << 900 << QStringList{"会员编号", "姓名", "工作单位"}
            << QList<QVariantList>{{"HY0001", "AVAVAVAVAVAV To WAVE office", "x"},
                                   {"HY0002", QStringLiteral("ئابدۇرېھىم ئابدۇرېھىم"), "x"}}
            << false;
    }
    void cutColumnsTakeFreeWidth() {
        QFETCH(bool, byTitle);
        QFETCH(int, width);
        QFETCH(QStringList, titles);
        QFETCH(QList<QVariantList>, rows);
        QFETCH(bool, scrolls);
        QList<FieldKind> kinds;
        // The kinds are taken from the first row, so each column must hold values of one type all
        // the way down.
        for (const QVariant& v : rows.first())
            kinds << (v.typeId() == QMetaType::QDateTime ? FieldKind::DateTime : FieldKind::Text);
        Recordset rs = makeRecordset(titles, kinds, rows);
        DataGrid grid;
        grid.resize(width, 200);
        // The grid is shown before it is filled, so that the viewport has its real size when the
        // widths are worked out and compared at the end.
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        if (byTitle)
            FillGridFromRecordset(grid, {}, rs, false, GridTotals::Cents, ApplyListColumnWidths);
        else
            FillGridFromRecordset(grid, {}, rs, false);
        const int margin = grid.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &grid) + 1;
        int sum = 0;
        for (int c = 0; c < grid.colCount(); ++c) {
            sum += grid.columnWidth(c);
            for (int r = 1; r < grid.rowCount(); ++r) {
                const QString t = grid.text(r, c);
                // Measures with the font the grid picks for this particular text, since a single
                // font's metrics would give wrong widths for texts drawn in another.
                const int text = QFontMetrics(grid.cellFont().forText(t)).horizontalAdvance(t);
                QVERIFY2(
                    grid.columnWidth(c) - 2 * margin - 1 >= text,
                    qPrintable(QStringLiteral("%1, row %2: %3").arg(grid.text(0, c)).arg(r).arg(grid.columnWidth(c))));
            }
        }
        // Compares both ways: a case marked as scrolling must really overflow the viewport, and
        // the others must stay within it even after their cut columns were widened.
        QCOMPARE(sum > grid.viewport()->width(), scrolls);
    }

    // Filled while it has no width, the grid gets the rule's widths once it is laid out and
    // follows later size changes.
    void widthsRefitOnResize() {
        DataGrid grid;
        grid.resize(0, 200);
        // Has to be in place before the grid gets its real size, because the refit is driven by
        // the resize. The fill below still sees a width of 0.
        refitColumnsOnResize(grid);
        Recordset rs =
            makeRecordset({"a", "b", "c", "d", "e"}, QList<FieldKind>(5, FieldKind::Text), {{"1", "2", "3", "4", "5"}});
        FillGridFromRecordset(grid, {}, rs, false);
        grid.resize(580, 200);
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        // The new widths may arrive through the event loop, so the check is retried for a while.
        // They follow the rule by position: (580 - 80) / 5 = 100, and after the second resize (380
        // - 80) / 5 = 60.
        QTRY_COMPARE(columnWidths(grid), (QList<int>{30, 100, 100, 100, 100, 100}));
        grid.resize(380, 200);
        QTRY_COMPARE(columnWidths(grid), (QList<int>{30, 60, 60, 60, 60, 60}));
    }

    // A totals row is recognised by 合计 in column 0 or 1 of the last row and must not be ticked.
    // Without that label the last row is an ordinary record and gets ticked like the others.
    void checkAll_data() {
        QTest::addColumn<QStringList>("totals");
        QTest::addColumn<bool>("tick");
        QTest::addColumn<QList<bool>>("ticked");  // rows 1..last after CheckAllGridRows
        QTest::newRow("no totals row: every row, the last included")
            << QStringList() << true << QList<bool>{true, true, true};
        QTest::newRow("合计 in column 1 left alone")
            << QStringList{"金额"} << true << QList<bool>{true, true, true, false};
        QTest::newRow("合计 in column 0 left alone")
            << QStringList{"金额"} << false << QList<bool>{true, true, true, false};
    }
    void checkAll() {
        QFETCH(QStringList, totals);
        QFETCH(bool, tick);
        QFETCH(QList<bool>, ticked);
        Recordset rs = makeRecordset({"金额"}, {FieldKind::Real}, {{1.0}, {2.0}, {3.0}});
        DataGrid grid;
        FillGridFromRecordset(grid, totals, rs, tick);
        const int last = grid.rowCount() - 1;
        QCOMPARE(last, ticked.size());
        // Kept to show that ticking leaves the totals row's first cell as it was: empty with a
        // tick column, 合计 without one.
        const QString lastRow0 = grid.text(last, 0);

        CheckAllGridRows(grid);
        QList<bool> after;
        for (int r = 1; r <= last; ++r) after << grid.isChecked(r, 0);
        QCOMPARE(after, ticked);
        QCOMPARE(grid.text(0, 0), tick ? QStringLiteral("选择") : QStringLiteral("序号"));
        if (!ticked.last()) QCOMPARE(grid.text(last, 0), lastRow0);

        UncheckAllGridRows(grid);
        QList<bool> cleared;
        for (int r = 1; r <= last; ++r) cleared << grid.isChecked(r, 0);
        // Unticking is checked over all rows below the titles, the totals row included.
        QCOMPARE(cleared, QList<bool>(ticked.size(), false));
    }
};

// Creates the application object that widgets need and runs the class. As the class with Q_OBJECT
// is defined in this source file, its generated moc code has to be included after it.
QTEST_MAIN(GridFillTest)
#include "tst_gridfill.moc"
