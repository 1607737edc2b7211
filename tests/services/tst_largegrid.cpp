#include <QtTest>

#include "platform/Recordset.h"
#include "platform/ui/DataGrid.h"
#include "services/GridFill.h"
#include "services/TextFormat.h"

using namespace lumetra;

// A grid of 50,000 rows made from a recordset: cells far down read right although they are
// formatted only when asked for, and the totals row is the sum over every row in whole cents.
class LargeGridTest : public QObject {
    Q_OBJECT

private slots:
    void farCellsAndTotals() {
        constexpr int kRows = 50000;
        QList<QList<QVariant>> rows;
        qint64 feeCents = 0;
        double hoursSum = 0;
        for (int i = 0; i < kRows; ++i) {
            const double fee = (i % 997) * 1.01 + 0.005 * (i % 3);
            const double hours = (i % 13) * 0.25;
            feeCents += Money::fromAmount(fee).cents();
            hoursSum += hours;
            rows << QList<QVariant>{QStringLiteral("HY%1").arg(i, 6, 10, QChar('0')),
                                    QStringLiteral("会员%1").arg(i),
                                    fee,
                                    hours,
                                    QDateTime(QDate(1960, 1, 1).addDays(i % 20000), QTime(0, 0)),
                                    i % 2 == 0};
        }
        Recordset rs;
        rs.reset({"会员编号", "姓名", "应缴", "学时", "出生日期", "在册"},
                 {FieldKind::Text, FieldKind::Text, FieldKind::Currency, FieldKind::Real, FieldKind::DateTime,
                  FieldKind::Boolean},
                 rows);
        DataGrid grid;
        FillGridFromRecordset(grid, {"应缴", "学时"}, rs, true);
        QCOMPARE(grid.rowCount(), kRows + 2);
        const int last = kRows;  // grid row of the last record
        QCOMPARE(grid.text(last, 1), QString::number(kRows));
        QCOMPARE(grid.text(last, 2), QStringLiteral("HY049999"));
        QCOMPARE(grid.text(last, 3), QStringLiteral("会员49999"));
        QCOMPARE(grid.text(last, 4), CurrencyText(Money::fromAmount((49999 % 997) * 1.01 + 0.005 * (49999 % 3))));
        QCOMPARE(grid.text(40001, 6), LongDateText(QDateTime(QDate(1960, 1, 1).addDays(40000 % 20000), QTime(0, 0))));
        QVERIFY(grid.isChecked(40001, 7));
        QVERIFY(!grid.isChecked(40002, 7));
        QCOMPARE(grid.text(kRows + 1, 1), QStringLiteral("合计"));
        QCOMPARE(ParseCurrencyText(grid.text(kRows + 1, 4)), Money::fromCents(feeCents));
        QCOMPARE(Money::fromAmount(grid.value(kRows + 1, 5).toDouble()), Money::fromAmount(hoursSum));
        // Ticks set far down stay set; the cells around them still come from the records.
        grid.setChecked(45000, 0, true);
        QVERIFY(grid.isChecked(45000, 0));
        QVERIFY(!grid.isChecked(44999, 0));
        QCOMPARE(grid.text(45000, 3), QStringLiteral("会员44999"));
        // Growing the grid keeps every cell as it was.
        grid.setRowCount(grid.rowCount() + 1);
        QVERIFY(grid.isChecked(45000, 0));
        QCOMPARE(grid.text(last, 2), QStringLiteral("HY049999"));
        QCOMPARE(grid.text(kRows + 1, 1), QStringLiteral("合计"));
        QCOMPARE(grid.text(kRows + 2, 2), QString());
    }
};

QTEST_MAIN(LargeGridTest)
#include "tst_largegrid.moc"
