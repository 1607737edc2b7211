#include <QtTest>
#include <cmath>
#include <limits>

#include "platform/xlsx/ShownNumber.h"
#include "platform/xlsx/WorkbookReader.h"

using namespace lumetra;

namespace {
QString fixture(const QString& name) {
    return QStringLiteral(LUMETRA_SOURCE_DIR "/tests/data/") + name;
}
}  // namespace

// A number cell's text as the sheet shows it under its number format.
class TestShownNumber : public QObject {
    Q_OBJECT

private slots:
    // Each number of the fixtures (tests/data/make-number-format-fixtures.py) read with its number
    // format and shown as LibreOffice shows it, or refused where the sheet marks it; in the
    // workbook openpyxl wrote (built-in format ids among its own codes), and as LibreOffice wrote
    // it again as .xlsx and .xls (its own codes, FORMAT and XF records).
    void showsWhatLibreOfficeShows_data() {
        QTest::addColumn<QString>("file");
        QTest::newRow("xlsx by openpyxl") << "number-formats-openpyxl.xlsx";
        QTest::newRow("xlsx by LibreOffice") << "number-formats-libreoffice.xlsx";
        QTest::newRow("xls by LibreOffice") << "number-formats-libreoffice.xls";
    }
    void showsWhatLibreOfficeShows() {
        QFETCH(QString, file);
        WorkbookReader reader;
        QVERIFY2(reader.open(fixture(file)), qPrintable(reader.errorText()));
        const auto table = reader.readRange(QStringLiteral("格式"));
        QVERIFY2(table.has_value(), qPrintable(reader.errorText()));
        QCOMPARE(table->rows.size(), 42);
        int refused = 0;
        for (qsizetype r = 0; r < table->rows.size(); ++r) {
            const QVariantList row = table->rows[r];
            const QString code = row[0].toString();
            QCOMPARE(row[1].typeId(), QMetaType::Double);
            const QString format = table->rows.numberFormat(r, 1);
            // openpyxl writes the codes as given; LibreOffice writes literals with "\" escapes.
            if (file.contains(QLatin1String("openpyxl"))) QCOMPARE(format, code);
            const std::optional<QString> shown = shownNumberText(row[1].toDouble(), format);
            const QString at = QStringLiteral("row %1, %2 as %3").arg(r + 2).arg(row[1].toDouble()).arg(format);
            if (row[3].isValid()) {
                ++refused;
                QVERIFY2(!shown.has_value(), qPrintable(at + QStringLiteral(": ") + shown.value_or(QString())));
            } else {
                QVERIFY2(shown.has_value(), qPrintable(at));
                QCOMPARE(*shown, row[2].toString());
            }
            // Formats are handed with number cells only.
            QCOMPARE(table->rows.numberFormat(r, 0), QStringLiteral("General"));
        }
        QCOMPARE(refused, 11);
    }

    // Cases the fixtures do not hold: carries, digits past 15, exponents General would show,
    // numbers that are not finite, and codes that are no format this routine writes.
    void edgeCases_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("shown");  // null: refused
        const double inf = std::numeric_limits<double>::infinity();
        QTest::newRow("carry into a new digit") << 9.99 << "0.0"
                                                << "10.0";
        QTest::newRow("carry into a group") << 999999.5 << "#,##0"
                                            << "1,000,000";
        QTest::newRow("a negative rounded to zero") << -0.4 << "0"
                                                    << "0";
        QTest::newRow("a negative under a prefix") << -0.5 << "\"HY\"00"
                                                   << "-HY01";
        QTest::newRow("digits past 15") << 1234567890123456789.0 << "0"
                                        << "1234567890123460000";
        QTest::newRow("General, lower case") << 12.0 << "general"
                                             << "12";
        QTest::newRow("General inside literals") << 7.0 << "\"No.\"General\"号\""
                                                 << "No.7号";
        QTest::newRow("a surrogate pair escaped") << 1.0 << "\\😀0"
                                                  << "😀1";
        QTest::newRow("padding wider than the number") << 0.0 << "00000"
                                                       << "00000";
        QTest::newRow("General from 1E+15") << 1e15 << "General" << QString();
        QTest::newRow("General below 0.0001") << 0.00001 << "General" << QString();
        QTest::newRow("not finite") << inf << "0" << QString();
        QTest::newRow("not a number") << std::nan("") << "General" << QString();
        QTest::newRow("empty code") << 1.0 << "" << QString();
        QTest::newRow("literal alone") << 1.0 << "\"HY\"" << QString();
        QTest::newRow("quote not closed") << 1.0 << "\"HY00" << QString();
        QTest::newRow("escape at the end") << 1.0 << "0\\" << QString();
        QTest::newRow("two number parts") << 1.0 << "0\"-\"0" << QString();
        QTest::newRow("point without decimals") << 1.0 << "0." << QString();
        QTest::newRow("no integer digit") << 0.5 << ".00" << QString();
        QTest::newRow("# after 0") << 1.0 << "0#" << QString();
        QTest::newRow("unquoted letter") << 1.0 << "0号" << QString();
        QTest::newRow("language code") << 1.0 << "内置格式 5" << QString();
    }
    void edgeCases() {
        QFETCH(double, value);
        QFETCH(QString, format);
        QFETCH(QString, shown);
        const std::optional<QString> text = shownNumberText(value, format);
        if (shown.isNull()) {
            QVERIFY2(!text.has_value(), qPrintable(text.value_or(QString())));
        } else {
            QVERIFY(text.has_value());
            QCOMPARE(*text, shown);
        }
    }

    void refusalNamesCellAndFormat() {
        QCOMPARE(numberFormatRefusedText(QStringLiteral("会员"), 12, 28, QStringLiteral("# ?/?")),
                 QStringLiteral("工作表“会员”第 12 行 AB 列（单元格 AB12）是数字格式为“# ?/?”的数字，"
                                "无法确定它在工作表中显示的文字，无法导入。"
                                "请先在电子表格程序中把该单元格设为常规、数值或文本格式，再重新导入。"));
    }

    // Rows made by hand carry the formats given with them, for their number cells.
    void handMadeRowsCarryGivenFormats() {
        WorkbookRows rows{{QStringLiteral("K001"), 12.0}};
        rows.append({QStringLiteral("K002"), 21000.0, QStringLiteral("x")}, {QString(), QStringLiteral("000000"), "0"});
        QCOMPARE(rows.numberFormat(0, 1), QStringLiteral("General"));
        QCOMPARE(rows.numberFormat(1, 0), QStringLiteral("General"));
        QCOMPARE(rows.numberFormat(1, 1), QStringLiteral("000000"));
        QCOMPARE(rows.numberFormat(1, 2), QStringLiteral("General"));  // a text
        rows.reorder({1, 0});
        QCOMPARE(rows.numberFormat(0, 1), QStringLiteral("000000"));
    }
};

QTEST_GUILESS_MAIN(TestShownNumber)
#include "tst_shownnumber.moc"
