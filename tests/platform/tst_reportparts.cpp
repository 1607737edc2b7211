/*
 * Checks how report columns are fitted to a page width, how plain and rich text is cut or shrunk
 * to a box, how numbers are formatted, and how names in braces are filled from rows and
 * parameters. Where a result depends on glyph sizes, the test measures them at run time through
 * ReportTextFit with the font from cellFont(), so expectations follow the font the machine
 * supplies. The tests share no state; the two _data methods feed their rows to the test of the
 * same name.
 */
#include <QtTest>
#include <numeric>

#include "platform/Recordset.h"
#include "platform/report/ReportColumnFit.h"
#include "platform/report/ReportNames.h"
#include "platform/report/ReportPages.h"
#include "platform/report/ReportTextFit.h"

using namespace lumetra;

namespace {

// The 0.0 keeps the running total a double; an int 0 would drop the fraction at each step.
double sum(const QList<double>& v) {
    return std::accumulate(v.begin(), v.end(), 0.0);
}

// The tests compare pixelSize(), which Qt gives as -1 for a font sized in points, so they rely on
// reportFont() setting a size in pixels.
QFont cellFont() {
    return reportFont(QStringLiteral("Noto Sans CJK SC"), 10, false);
}

}  // namespace

// The parts of the report layer that hold logic of their own: column fitting, text cutting and
// the values of names.
class TestReportParts : public QObject {
    Q_OBJECT

private slots:
    void columnsThatFitKeepTheirWidths() {
        ReportTextFit text;
        const QList<ReportFitColumn> columns = {{30, QStringLiteral("姓名"), false, QStringLiteral("张三")},
                                                {40, QStringLiteral("单位"), true, QString()}};
        const ReportColumnWidths fit = fitReportColumns(columns, cellFont(), cellFont(), 1, 190, text);
        QCOMPARE(fit.widths, QList<double>({30, 40}));
        QCOMPARE(fit.cellFont.pixelSize(), cellFont().pixelSize());
        QVERIFY(!fit.wrapAll);
    }

    void wideGridNarrowsToThePageKeepingWhatValuesNeed() {
        ReportTextFit text;
        const QString number = QStringLiteral("ZZ2016100001");
        // The columns ask for 20 + 150 + 150 = 320 on a page of 190. Only the first may not wrap,
        // so the other two have to give up the difference.
        const QList<ReportFitColumn> columns = {{20, QStringLiteral("编号"), false, number},
                                                {150, QStringLiteral("备注"), true, QString()},
                                                {150, QStringLiteral("地址"), true, QString()}};
        const ReportColumnWidths fit = fitReportColumns(columns, cellFont(), cellFont(), 1, 190, text);
        QVERIFY(sum(fit.widths) <= 190 + 1e-6);
        // The lower bound catches a fit that narrows too far and leaves page width unused.
        QVERIFY(sum(fit.widths) > 189);
        // The value's own width, plus 2 for the padding of 1 passed to the fit, counted on both
        // sides.
        const double numberNeeds = text.metrics(cellFont()).horizontalAdvance(number) / kReportUnitsPerMm + 2;
        QVERIFY2(fit.widths[0] >= numberNeeds, qPrintable(QString::number(fit.widths[0])));
        // The wrapping columns give up width in proportion to what they wanted.
        QVERIFY(qAbs(fit.widths[1] - fit.widths[2]) < 1e-6);
        QVERIFY(!fit.wrapAll);
    }

    void needsWiderThanThePageShrinkTheFontThenWrapEverything() {
        ReportTextFit text;
        const QString value = QString(30, QChar(u'中'));
        QList<ReportFitColumn> columns;
        for (int i = 0; i < 4; ++i) columns.append({40, QStringLiteral("列%1").arg(i), false, value});
        // Each value a little wider than a quarter of the page: a smaller font is enough.
        const double one = text.metrics(cellFont()).horizontalAdvance(value) / kReportUnitsPerMm;
        // The four values need 4 × one and the page offers 3.6 × one, so about nine tenths of the
        // font size is enough, above the floor of three quarters.
        const ReportColumnWidths smaller = fitReportColumns(columns, cellFont(), cellFont(), 0, one * 4 * 0.9, text);
        QVERIFY(!smaller.wrapAll);
        QVERIFY(smaller.cellFont.pixelSize() < cellFont().pixelSize());
        QVERIFY(smaller.cellFont.pixelSize() >= qRound(cellFont().pixelSize() * 0.75));
        // Twice as wide as the page: even three quarters of the font is too wide, so all values wrap.
        const ReportColumnWidths wrapped = fitReportColumns(columns, cellFont(), cellFont(), 0, one * 2, text);
        QVERIFY(wrapped.wrapAll);
        QVERIFY(sum(wrapped.widths) <= one * 2 + 1e-6);
    }

    void textIsCutAfterAWholeLine() {
        ReportTextFit text;
        const QFont f = cellFont();
        const QString lines = QStringLiteral("第一行\n第二行\n第三行");
        // The pair holds the number of characters taken and the height they fill; with ample room,
        // one line yields the line height used as the unit below.
        const double line = text.fittingText(f, 100, QStringLiteral("第一行"), 1000).second;
        QVERIFY(line > 0);
        // Room for two and a half lines takes two of them.
        const auto [chars, height] = text.fittingText(f, 100, lines, line * 2.5);
        // Trimming accepts a cut on either side of the newline that ends the second line.
        QCOMPARE(lines.left(chars).trimmed(), QStringLiteral("第一行\n第二行"));
        QVERIFY(qAbs(height - 2 * line) < 0.01);
        // Less room than one line takes nothing, so a caller continuing from the cut must expect a
        // count of 0.
        QCOMPARE(text.fittingText(f, 100, lines, line * 0.5).first, 0);
        QCOMPARE(text.fittingText(f, 100, lines, 1000).first, int(lines.size()));
    }

    // A text too large for its box takes the largest size, down to half, that fits it: on one
    // line, or wrapped on the lines the box's height holds.
    void shrinkingFitsTheBox_data() {
        QTest::addColumn<int>("glyphs");
        QTest::addColumn<QSizeF>("box");  // in ideographs of the full size
        QTest::addColumn<bool>("wrap");
        QTest::addColumn<double>("least");  // share of the full size, inclusive
        QTest::addColumn<double>("most");
        QTest::newRow("fits as it is") << 6 << QSizeF(8, 1.5) << false << 1.0 << 1.0;
        // Twelve glyphs in a width of ten need 10/12, about 0.83 of the size.
        QTest::newRow("one line, a little smaller") << 12 << QSizeF(10, 1.5) << false << 0.75 << 0.85;
        // Two lines at about three quarters of the size are larger than one line at half of it.
        QTest::newRow("wrapped on two lines") << 12 << QSizeF(5, 2.3) << true << 0.75 << 0.85;
        // At half size the box holds three lines of twelve glyphs, 36 of the 60, so the text still
        // overflows and the size stops at the floor.
        QTest::newRow("never below half") << 60 << QSizeF(6, 1.5) << true << 0.5 << 0.5;
    }
    void shrinkingFitsTheBox() {
        QFETCH(int, glyphs);
        QFETCH(QSizeF, box);
        QFETCH(bool, wrap);
        QFETCH(double, least);
        QFETCH(double, most);
        ReportTextFit text;
        const QFont f = cellFont();
        const QString value(glyphs, QChar(u'中'));
        const double em = text.metrics(f).horizontalAdvance(QStringLiteral("中")) / kReportUnitsPerMm;
        // Width counts ideographs and height counts full-size lines; the 0.01 keeps rounding from
        // spoiling an exact fit.
        const QSizeF sizeMm(box.width() * em + 0.01, box.height() * text.lineHeight(f));
        const QFont shrunk = text.shrunkFont(f, sizeMm, value, wrap);
        const double share = double(shrunk.pixelSize()) / f.pixelSize();
        QVERIFY2(share >= least - 0.01 && share <= most + 0.01, qPrintable(QString::number(share)));
        // The row that stops at half size is left out, since its text does not fit even then.
        if (least > 0.5) {
            const int lines = wrap ? 2 : 1;
            QVERIFY(text.measure(shrunk, sizeMm.width(), value, 0, wrap ? int(Qt::TextWordWrap) : 0) <=
                    lines * text.lineHeight(shrunk) + 1e-6);
            QVERIFY(text.measure(shrunk, sizeMm.width(), value, 0, wrap ? int(Qt::TextWordWrap) : 0) <=
                    sizeMm.height() + 1e-6);
        }
    }

    void richTextIsCutBetweenLines() {
        const QFont f = cellFont();
        const QString html = QStringLiteral("<p>第一段</p><p>第二段</p><p>第三段</p>");
        const double all = ReportTextFit::fittingRichText(html, f, 100, 0, 1000);
        QVERIFY(all > 0);
        // The return is the height taken, not a character count, and serves as the start offset of
        // the next call.
        const double two = ReportTextFit::fittingRichText(html, f, 100, 0, all * 0.7);
        QVERIFY(two > 0 && two < all * 0.7 + 1e-6);
        // The continuation from there takes the rest.
        QVERIFY(qAbs(ReportTextFit::fittingRichText(html, f, 100, two, 1000) - (all - two)) < 1e-6);
    }

    void numberFormats_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("text");
        QTest::newRow("grouped cents") << 1234567.5 << QStringLiteral("#,##0.00") << QStringLiteral("1,234,567.50");
        QTest::newRow("negative grouped") << -1234.0 << QStringLiteral("#,##0") << QStringLiteral("-1,234");
        QTest::newRow("three digits stay") << 999.0 << QStringLiteral("#,##0") << QStringLiteral("999");
        // A half rounds away from zero; rounding half to even, as printf does with 2.5, would give
        // 2.
        QTest::newRow("no decimals") << 2.5 << QStringLiteral("0") << QStringLiteral("3");
        // The decimal place is written even when it is zero, although the format marks it with #
        // instead of 0.
        QTest::newRow("one decimal") << 1.04 << QStringLiteral("0.#") << QStringLiteral("1.0");
    }
    void numberFormats() {
        QFETCH(double, value);
        QFETCH(QString, format);
        QFETCH(QString, text);
        QCOMPARE(reportNumberText(value, format), text);
    }

    void namesResolveFieldsSummariesAndParameters() {
        QList<QList<QVariant>> values;
        for (int i = 0; i < 10; ++i) values.append({QStringLiteral("人%1").arg(i), 0.1});
        Recordset rows;
        rows.reset({QStringLiteral("姓名"), QStringLiteral("金额")}, {FieldKind::Text, FieldKind::Currency}, values);
        ReportTemplate t;
        t.origin = QStringLiteral("t.grf");
        const QHash<QString, QString> params = {{QStringLiteral("单位"), QStringLiteral("总工会")}};
        ReportNames names(t, rows, params);
        QCOMPARE(names.check(), QString());
        const ReportScope all{-1, 0, 10, true, false, {}};
        // Ten times 0.1 is exactly 1.00 on whole cents.
        QCOMPARE(names.text(QStringLiteral("{单位}：{sum:金额} {count} {max:姓名} {avg:金额:0.000}"), all),
                 QStringLiteral("总工会：1.00 10 人9 0.100"));
        const ReportScope row{3, 0, 0, false, true, {}};
        // With a single row in scope, a summary stays as written, braces included, just like an
        // unknown name. The amount 0.1 under format 0 rounds to 0.
        QCOMPARE(names.text(QStringLiteral("{姓名} {金额:0} {sum:金额} {无此名}"), row),
                 QStringLiteral("人3 0 {sum:金额} {无此名}"));
        QCOMPARE(names.html(QStringLiteral("<b>{姓名}</b>"), ReportScope{0, 0, 0, false, true, {}}),
                 QStringLiteral("<b>人0</b>"));
    }

    void aMissingFieldNamesTheTemplateLine() {
        Recordset rows;
        rows.reset({QStringLiteral("姓名")}, {FieldKind::Text}, {});
        ReportTemplate t;
        t.origin = QStringLiteral("list.grf");
        t.record.present = true;
        ReportBox box;
        box.text = QStringLiteral("{姓名} {电话}");
        box.line = 7;
        t.record.boxes.append(box);
        const QHash<QString, QString> params;  // held by reference: it outlives the names
        ReportNames names(t, rows, params);
        // The check needs no rows, only the field list: 姓名 is found there, so the message names
        // just 电话, with the template's origin and the box's line.
        QCOMPARE(names.check(), QStringLiteral("报表模板 list.grf 第 7 行：数据中没有字段 电话"));
    }
};

// Fonts and their metrics need a GUI application object, which this macro creates and a guiless
// main would not.
QTEST_MAIN(TestReportParts)
#include "tst_reportparts.moc"
