/*
 * Checks the rounding of the value axis, the chart palette, and the panel that shows one bar, pie
 * or line chart at a time. The axis functions take amounts in whole cents and return whole units.
 * The panel tests set a random source before showChart, because colours are drawn while a chart is
 * filled, and then read back items, series, axes or the text on screen. Tests that depend on
 * layout also size and show the panel, and those that read drawn text process events first.
 */
#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QFontMetricsF>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QPieSeries>
#include <QPieSlice>
#include <QSignalSpy>
#include <QStackedBarSeries>
#include <QValueAxis>
#include <QtTest>

#include "platform/ChartAxis.h"
#include "platform/ui/ChartPanel.h"
#include "support/ChartText.h"

using namespace lumetra;

namespace {

// Hands out 0, 1, 2, … so every item's colour is known.
ChartPanel::RandomSource counting() {
    // The counter lives inside the lambda and runs on across fills of the same panel, so a second
    // chart of three items gets 3, 4, 5. The remainder keeps each draw between 0 and n - 1.
    return [next = 0](int n) mutable { return next++ % n; };
}

// The three values differ in size and decimals, so one landing at the wrong place is noticed.
// Several tests compare by position, so the order matters.
const QList<QPair<QString, double>> kItems{{"2016-01", 1234.5}, {"2016-02", 0.25}, {"2016-03", 800}};

// Returns null when the chart holds no series, more than one, or one of another type. A refill
// that left the old series in place would therefore show up here.
template <typename Series>
Series* onlySeries(ChartPanel& panel, ChartKind kind) {
    const QList<QAbstractSeries*> all = panel.view(kind)->chart()->series();
    return all.size() == 1 ? qobject_cast<Series*>(all.first()) : nullptr;
}

}  // namespace

class ChartPanelTest : public QObject {
    Q_OBJECT
private slots:
    void axisRounding_data() {
        QTest::addColumn<double>("largest");
        QTest::addColumn<qint64>("maximum");
        // Nearest multiple of the leading place, a half going upward.
        QTest::newRow("0") << 0.0 << qint64(0);
        // Below ten the leading place is the ones, so 4.4 becomes 4 and 7.6 becomes 8.
        QTest::newRow("4.4") << 4.4 << qint64(4);
        QTest::newRow("7.6") << 7.6 << qint64(8);
        // Rounding may carry into a new digit: 9.6 gives 10, and 99.5, which is 9.95 tens, gives
        // 100.
        QTest::newRow("9.6") << 9.6 << qint64(10);
        QTest::newRow("12") << 12.0 << qint64(10);
        QTest::newRow("15") << 15.0 << qint64(20);
        QTest::newRow("99.5") << 99.5 << qint64(100);
        // The result may lie below the largest value, as 3000 does for 3456. Reaching that value
        // is the task of coveringAxisMaximum, tested further down.
        QTest::newRow("3456") << 3456.0 << qint64(3000);
        QTest::newRow("3500") << 3500.0 << qint64(4000);
        QTest::newRow("8765.40") << 8765.40 << qint64(9000);
        QTest::newRow("12345.67") << 12345.67 << qint64(10000);
        // These two rows sit on either side of the half: 9.4999 ten-thousands round to 9, while
        // 9.5 round to 10.
        QTest::newRow("94999") << 94999.0 << qint64(90000);
        QTest::newRow("95000") << 95000.0 << qint64(100000);
        QTest::newRow("1234567") << 1234567.0 << qint64(1000000);
    }
    void axisRounding() {
        QFETCH(double, largest);
        QFETCH(qint64, maximum);
        // Rounding to whole cents removes the binary noise of a double. 12345.67 becomes 1234567
        // cents, whose whole part has 5 digits, so the leading place is 10000.
        const qint64 cents = qRound64(largest * 100);
        QCOMPARE(roundToLeadingPlace(cents, wholePartDigits(cents)), maximum);
    }

    // The axis reaches the largest value: the rule's maximum, or the next multiple of its place.
    void coveringAxis_data() {
        QTest::addColumn<double>("largest");
        QTest::addColumn<qint64>("rule");  // -1: the largest itself
        QTest::addColumn<qint64>("maximum");
        QTest::newRow("0") << 0.0 << qint64(-1) << qint64(0);
        // 4.4 rounds to 4, which falls short, so the axis goes one place further to 5. 7.6 already
        // rounds up to 8 and needs no further step.
        QTest::newRow("4.4") << 4.4 << qint64(-1) << qint64(5);
        QTest::newRow("7.6") << 7.6 << qint64(-1) << qint64(8);
        // A maximum equal to the largest value is enough; no spare step is added.
        QTest::newRow("10") << 10.0 << qint64(-1) << qint64(10);
        // The extra step is one unit of the leading place: 132.87 goes from 100 to 200, and
        // 12345.67 from 10000 to 20000.
        QTest::newRow("132.87") << 132.87 << qint64(-1) << qint64(200);
        QTest::newRow("1234.5") << 1234.5 << qint64(-1) << qint64(2000);
        QTest::newRow("1427.56") << 1427.56 << qint64(-1) << qint64(2000);
        QTest::newRow("3500") << 3500.0 << qint64(-1) << qint64(4000);
        QTest::newRow("12345.67") << 12345.67 << qint64(-1) << qint64(20000);
        // A count with a tenth added: 99 gives 108.9, kept at its leading place as 110.
        QTest::newRow("99 counted, a tenth added") << 99.0 << qint64(99 * 110) << qint64(110);
    }
    void coveringAxis() {
        QFETCH(double, largest);
        QFETCH(qint64, rule);
        QFETCH(qint64, maximum);
        const qint64 cents = qRound64(largest * 100);
        const qint64 ruleCents = rule < 0 ? cents : rule;
        // The digits come from the largest value and not from the rule's amount, so a tenth added
        // to a count cannot move the rounding to a higher place.
        const qint64 axis = coveringAxisMaximum(ruleCents, wholePartDigits(cents), cents);
        QCOMPARE(axis, maximum);
        // The axis is in whole units and the largest value in cents, hence the factor.
        QVERIFY(axis * 100 >= cents);
    }

    void digitsOfTheWholePart() {
        // Zero still counts as one digit, so the rounding has a place to work with.
        QCOMPARE(wholePartDigits(0), 1);
        QCOMPARE(wholePartDigits(999), 1);  // 9.99
        QCOMPARE(wholePartDigits(1000), 2);
        QCOMPARE(wholePartDigits(123456700), 7);
        // A count scaled by 1.1 keeps the digits of the count itself: 99 → 108.9 → 110.
        QCOMPARE(roundToLeadingPlace(99 * 110, wholePartDigits(99 * 100)), qint64(110));
        // 999 with a tenth added is 1098.9. The three digits of 999 make the place 100, which
        // gives 1100; the four digits of 1098.9 would give 1000.
        QCOMPARE(roundToLeadingPlace(999 * 110, wholePartDigits(999 * 100)), qint64(1100));
    }

    void paletteHoldsTheTwentyEightColours() {
        const QList<QColor>& p = chartPalette();
        // Other tests here count on this size: they expect the source to be asked for a number
        // below 28 and use 27 as the last index.
        QCOMPARE(p.size(), 28);
        // Dark red and pure red reach the contrast limit without change, so they keep their exact
        // values. pictureOfTheShownChart relies on entry 3 being pure red.
        QCOMPARE(p.first(), QColor(128, 0, 0));
        QCOMPARE(p.at(3), QColor(255, 0, 0));
        // Every colour stands out on the white plot; the light ones are deepened, their hue kept
        // (yellow stays a yellow, the near-white 236 grey a grey).
        for (const QColor& c : p) QVERIFY2(contrastOnWhite(c) >= 3.0, qPrintable(c.name()));
        // Tests the measure itself: a near-white grey must score low, or the loop above would
        // prove nothing.
        QVERIFY(contrastOnWhite(QColor(236, 236, 236)) < 1.5);
        // Equal red and green with no blue is a yellow at any brightness, so this holds however
        // far the colour was deepened.
        QCOMPARE(p.at(5).red(), p.at(5).green());
        QCOMPARE(p.at(5).blue(), 0);
        QCOMPARE(p.at(24).red(), p.at(24).blue());
        QCOMPARE(p.at(5).hue(), QColor(255, 255, 0).hue());
    }

    void eachKindShowsAlone_data() {
        QTest::addColumn<int>("kind");
        QTest::newRow("bar") << int(ChartKind::Bar);
        QTest::newRow("pie") << int(ChartKind::Pie);
        QTest::newRow("line") << int(ChartKind::Line);
    }
    void eachKindShowsAlone() {
        QFETCH(int, kind);
        ChartPanel panel;
        panel.resize(600, 400);
        // A child widget does not count as visible until its window is shown, so without this the
        // visibility checks below would fail for the chosen kind.
        panel.show();
        panel.setRandomSource(counting());
        const auto k = static_cast<ChartKind>(kind);
        panel.showChart(k, {"柱状图", "元", "", "收入", 2000, 10}, kItems);
        QCOMPARE(panel.currentKind(), k);
        // All three views exist at once; showing one kind has to hide the other two.
        for (ChartKind other : {ChartKind::Bar, ChartKind::Pie, ChartKind::Line})
            QCOMPARE(panel.view(other)->isVisible(), other == k);
        const QList<ChartItem>& items = panel.items(k);
        QCOMPARE(items.size(), 3);
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(items.at(i).label, kItems.at(i).first);
            QCOMPARE(items.at(i).value, kItems.at(i).second);
            QCOMPARE(items.at(i).color, chartPalette().at(i));
        }
        QCOMPARE(panel.settings(k).seriesName, QStringLiteral("收入"));
    }

    void barsCarryTheirValuesAndColours() {
        ChartPanel panel;
        panel.resize(800, 500);
        panel.show();
        panel.setRandomSource(counting());
        // Of these settings, the second is the unit, the fourth the series name, the fifth the
        // axis maximum and the sixth the number of divisions.
        panel.showChart(ChartKind::Bar, {"柱状图", "万元", "", "支出", 20, 10}, kItems);
        auto* series = onlySeries<QStackedBarSeries>(panel, ChartKind::Bar);
        QVERIFY(series);
        // Each item has a bar set of its own, and a set holds its value at its own category. This
        // lets every bar have its own colour and legend entry.
        QCOMPARE(series->count(), 3);
        for (int i = 0; i < 3; ++i) {
            QBarSet* set = series->barSets().at(i);
            QCOMPARE(set->at(i), kItems.at(i).second);
            QCOMPARE(set->sum(), kItems.at(i).second);  // nothing in the other categories
            QCOMPARE(set->color(), chartPalette().at(i));
            QCOMPARE(set->label(), kItems.at(i).first);
        }
        // The legend gives one swatch per bar, in the bar's colour.
        const QList<QLegendMarker*> markers = panel.view(ChartKind::Bar)->chart()->legend()->markers(series);
        QCOMPARE(markers.size(), 3);
        for (int i = 0; i < 3; ++i) {
            QVERIFY(markers.at(i)->isVisible());
            QCOMPARE(markers.at(i)->brush().color(), chartPalette().at(i));
            QCOMPARE(markers.at(i)->label(), kItems.at(i).first);
        }
        const auto axes = panel.view(ChartKind::Bar)->chart()->axes(Qt::Vertical);
        QCOMPARE(axes.size(), 1);
        auto* axis = qobject_cast<QValueAxis*>(axes.first());
        // The maximum is taken from the settings as given, although the largest bar is 1234.5.
        // Fitting the axis to the data is up to the caller.
        QCOMPARE(axis->max(), 20.0);
        // Ten divisions need eleven ticks, since both ends have one.
        QCOMPARE(axis->tickCount(), 11);
        QCOMPARE(axis->titleText(), QStringLiteral("万元"));
    }

    // The value axis: every step's label is drawn (the chart leaves out a label that would touch
    // its neighbour), and an axis of counts steps by whole numbers, also where the rule's ten
    // divisions would halve a person.
    void valueAxisLabelsAllDrawn_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<qint64>("maximum");
        QTest::addColumn<bool>("counts");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QList<double>>("labels");
        // Builds the expected labels from 0 to the maximum. The small allowance keeps the last
        // label if repeated adding drifts slightly above it.
        const auto steps = [](double step, double to) {
            QList<double> v;
            for (double x = 0; x <= to + 1e-9; x += step) v << x;
            return v;
        };
        // Ten divisions of 5 would step by 0.5, so a count gets five steps of 1 instead.
        QTest::newRow("bar of counts to 5")
            << int(ChartKind::Bar) << qint64(5) << true << QSize(800, 500) << steps(1, 5);
        QTest::newRow("line of counts to 5")
            << int(ChartKind::Line) << qint64(5) << true << QSize(800, 500) << steps(1, 5);
        QTest::newRow("counts to 6") << int(ChartKind::Bar) << qint64(6) << true << QSize(800, 500) << steps(1, 6);
        // 40 in ten divisions steps by 4, which is whole, so the ten are kept.
        QTest::newRow("counts to 40") << int(ChartKind::Bar) << qint64(40) << true << QSize(800, 500) << steps(4, 40);
        // Ten steps of 11 would be whole numbers too, but a chart 260 high has no room for eleven
        // labels, so five steps of 22 are used.
        QTest::newRow("counts to 110, a low chart")
            << int(ChartKind::Bar) << qint64(110) << true << QSize(800, 260) << steps(22, 110);
        QTest::newRow("money to 20") << int(ChartKind::Bar) << qint64(20) << false << QSize(800, 500) << steps(2, 20);
        // Same amount as the row above on a lower chart: the step doubles from 2 to 4 and the
        // maximum stays.
        QTest::newRow("money to 20, a low chart")
            << int(ChartKind::Bar) << qint64(20) << false << QSize(800, 260) << steps(4, 20);
        QTest::newRow("money to 16000, a low line chart")
            << int(ChartKind::Line) << qint64(16000) << false << QSize(800, 300) << steps(3200, 16000);
    }
    void valueAxisLabelsAllDrawn() {
        QFETCH(int, kind);
        QFETCH(qint64, maximum);
        QFETCH(bool, counts);
        QFETCH(QSize, size);
        QFETCH(QList<double>, labels);
        ChartPanel panel;
        panel.resize(size);
        panel.show();
        ChartSettings settings{"柱状图", counts ? "人" : "元", "", "人数", maximum, 10};
        // Asks for whole steps; the money rows leave it off.
        settings.wholeSteps = counts;
        panel.showChart(static_cast<ChartKind>(kind), settings, {{"汉族", 1}, {"回族", double(maximum)}});
        // Lets the pending layout and painting happen, so that the labels read below belong to the
        // final size.
        QCoreApplication::processEvents();
        // Reads the numbers drawn on the view, not the axis settings, so a label left out by the
        // chart makes the lists differ.
        const QList<double> drawn = test::drawnChartNumbers(*panel.view(static_cast<ChartKind>(kind)));
        QCOMPARE(drawn, labels);
        // The unit beside them is drawn whole, however narrow the labels.
        const QStringList texts = test::drawnChartTexts(*panel.view(static_cast<ChartKind>(kind)));
        QVERIFY2(texts.contains(settings.unitText), qPrintable(texts.join(u'|')));
    }

    void pieAndLineItems() {
        ChartPanel panel;
        panel.setRandomSource(counting());
        panel.showChart(ChartKind::Pie, {"饼状图", "元", "", "", 0, 10}, kItems);
        auto* pie = onlySeries<QPieSeries>(panel, ChartKind::Pie);
        QVERIFY(pie);
        QCOMPARE(pie->count(), 3);
        QCOMPARE(pie->slices().at(0)->value(), 1234.5);
        // Label, value and unit are joined with nothing between them: 2016-01, 1234.5 and 元.
        QCOMPARE(pie->slices().at(0)->label(), QStringLiteral("2016-011234.5元"));
        QCOMPARE(pie->slices().at(2)->color(), chartPalette().at(2));

        panel.showChart(ChartKind::Line, {"曲线图", "元", "月份", "收入", 1000, 10}, kItems);
        auto* line = onlySeries<QLineSeries>(panel, ChartKind::Line);
        QVERIFY(line);
        QCOMPARE(line->name(), QStringLiteral("收入"));
        QCOMPARE(line->count(), 3);
        QCOMPARE(line->at(1).y(), 0.25);
        // A line series has one colour for the whole line, so the colour of each item is kept in
        // the configuration of its point.
        QCOMPARE(line->pointConfiguration(2).value(QXYSeries::PointConfiguration::Color).value<QColor>(),
                 chartPalette().at(5));  // the pie's fill drew 0..2, this one 3..5
        // The pie kept what it was filled with.
        QCOMPARE(panel.items(ChartKind::Pie).at(0).color, chartPalette().at(0));
    }

    // A pie's legend names each slice and gives its figure on a line of its own; a label too long
    // for the legend at the chart's width is shortened, its figure never.
    void pieLegendKeepsTheFigure_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("shortened");
        // At 420 wide, 40 percent of the chart is at most 168 pixels, too little for the long
        // label. At 1600 the label fits whole.
        QTest::newRow("narrow") << QSize(420, 300) << true;
        QTest::newRow("wide") << QSize(1600, 900) << false;
    }
    void pieLegendKeepsTheFigure() {
        QFETCH(QSize, size);
        QFETCH(bool, shortened);
        const QString longLabel = QStringLiteral("市总工会机关工会第一分会第二小组第三党支部:合计为：");
        ChartPanel panel;
        panel.resize(size);
        panel.show();
        panel.showChart(ChartKind::Pie, {"饼状图", "元", "", "", 0, 10},
                        {{longLabel, 1427.56}, {QStringLiteral("短:合计为："), 12.3}});
        QCoreApplication::processEvents();
        QChart* chart = panel.view(ChartKind::Pie)->chart();
        // Makes sure the chart has taken its real width, because the line widths below are
        // measured against it.
        QVERIFY(chart->size().width() > size.width() / 2);
        const QList<QLegendMarker*> markers = chart->legend()->markers();
        QCOMPARE(markers.size(), 2);
        const QStringList first = markers.at(0)->label().split(QStringLiteral("<br>"));
        QCOMPARE(first.size(), 2);
        QCOMPARE(first.at(1), QStringLiteral("1427.56元"));
        QCOMPARE(first.at(0) != longLabel, shortened);
        // A shortened name is the beginning of the label plus one ellipsis character. With that
        // character chopped off, the rest must still be a prefix of the label.
        QVERIFY2(longLabel.startsWith(first.at(0).chopped(shortened ? 1 : 0)), qPrintable(first.at(0)));
        // Every line fits the side of the chart a legend gets.
        const QFontMetricsF metrics(chart->legend()->font());
        for (const QString& line : first) QVERIFY(metrics.horizontalAdvance(line) <= chart->size().width() * 0.4);
        QCOMPARE(markers.at(1)->label(), QStringLiteral("短:合计为：<br>12.3元"));
        // The slices keep the whole text.
        QCOMPARE(onlySeries<QPieSeries>(panel, ChartKind::Pie)->slices().at(0)->label(), longLabel + "1427.56元");
    }

    // Category labels that do not fit side by side stand upright and are shown whole.
    void categoryLabelsStandUprightWhenCrowded_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("angle");
        QTest::addColumn<QSize>("size");
        // The same 700 pixels hold three labels side by side but not twelve, which are turned by
        // -90 degrees.
        QTest::newRow("bar, three") << int(ChartKind::Bar) << 3 << 0 << QSize(700, 450);
        QTest::newRow("bar, twelve") << int(ChartKind::Bar) << 12 << -90 << QSize(700, 450);
        QTest::newRow("line, twelve") << int(ChartKind::Line) << 12 << -90 << QSize(700, 450);
        QTest::newRow("bar, twelve, a low chart") << int(ChartKind::Bar) << 12 << -90 << QSize(640, 300);
        // The count alone does not decide: three labels are already too many for 260 pixels.
        QTest::newRow("line, three, a narrow chart") << int(ChartKind::Line) << 3 << -90 << QSize(260, 300);
    }
    void categoryLabelsStandUprightWhenCrowded() {
        QFETCH(int, kind);
        QFETCH(int, count);
        QFETCH(int, angle);
        QFETCH(QSize, size);
        QList<QPair<QString, double>> items;
        for (int i = 1; i <= count; ++i) items.append({QStringLiteral("2026年第%1季度").arg(i), 100.0 * i});
        ChartPanel panel;
        panel.resize(size);
        panel.show();
        panel.showChart(static_cast<ChartKind>(kind), {"柱状图", "元", "", "收入", 2000, 10}, items);
        QCoreApplication::processEvents();
        const auto axes = panel.view(static_cast<ChartKind>(kind))->chart()->axes(Qt::Horizontal);
        QCOMPARE(axes.size(), 1);
        auto* axis = qobject_cast<QBarCategoryAxis*>(axes.first());
        QVERIFY(axis);
        QCOMPARE(axis->labelsAngle(), angle);
        // Reading with value() gives an empty string if categories are missing, so the comparison
        // fails instead of running past the end.
        QCOMPARE(axis->categories().value(count - 1), items.last().first);
        // Every label is drawn whole, upright or flat, under the axis and in the legend alike.
        const QStringList drawn = test::drawnChartTexts(*panel.view(static_cast<ChartKind>(kind)));
        const QString all = drawn.join(QLatin1Char('|'));
        // Both spellings of an ellipsis are searched for, the single character and three dots.
        QVERIFY2(!all.contains(QStringLiteral("…")) && !all.contains(QStringLiteral("...")), qPrintable(all));
        // The list lookup compares whole strings, so a label that was cut or split over two texts
        // does not count.
        for (const auto& item : items) QVERIFY2(drawn.contains(item.first), qPrintable(all));
    }

    void coloursAreDrawnAnewOnEveryFill() {
        ChartPanel panel;
        QList<int> draws;
        // Records the range asked for at each draw and always answers with 27, the last palette
        // index.
        panel.setRandomSource([&draws](int n) {
            draws << n;
            return 27;
        });
        panel.showChart(ChartKind::Bar, {}, kItems);
        panel.showChart(ChartKind::Bar, {}, kItems);
        // In parentheses this is six entries of 28: two fills of three bars, with one draw per
        // bar. Braces would make a list of the two numbers 6 and 28.
        QCOMPARE(draws, QList<int>(6, 28));
        QCOMPARE(panel.items(ChartKind::Bar).at(1).color, chartPalette().last());
    }

    // However the colours fall, a pie slice differs from the slices beside it, the last from the
    // first; bars may share one.
    void pieNeighboursDiffer_data() {
        QTest::addColumn<int>("items");
        QTest::addColumn<int>("draw");  // what the source always gives
        QTest::newRow("two slices") << 2 << 5;
        // An even ring can get by with two alternating colours, but an odd one, as in the next
        // row, needs a third for the last slice.
        QTest::newRow("four slices") << 4 << 5;
        // With 27 there is no higher index to move to, so the replacement colour has to come from
        // elsewhere in the palette.
        QTest::newRow("five slices, the palette's last colour") << 5 << 27;
    }
    void pieNeighboursDiffer() {
        QFETCH(int, items);
        QFETCH(int, draw);
        ChartPanel panel;
        // The source never changes its answer, so drawing again until the colours differ would not
        // end.
        panel.setRandomSource([draw](int) { return draw; });
        QList<QPair<QString, double>> values;
        for (int i = 0; i < items; ++i) values << qMakePair(QString::number(i), 1.0 + i);
        panel.showChart(ChartKind::Pie, {}, values);
        const QList<ChartItem>& shown = panel.items(ChartKind::Pie);
        QCOMPARE(shown.size(), items);
        // The first slice keeps its drawn colour; only later ones give way.
        QCOMPARE(shown.first().color, chartPalette().at(draw));
        for (int i = 1; i < items; ++i) QVERIFY2(shown[i].color != shown[i - 1].color, qPrintable(QString::number(i)));
        // With two slices the last and first are the pair already compared in the loop.
        if (items > 2) QVERIFY(shown.last().color != shown.first().color);
        auto* pie = onlySeries<QPieSeries>(panel, ChartKind::Pie);
        for (int i = 0; i < items; ++i) QCOMPARE(pie->slices().at(i)->color(), shown[i].color);
        panel.showChart(ChartKind::Bar, {}, values);
        // Bars take the draw as it comes, so here all of them share one colour.
        for (const ChartItem& bar : panel.items(ChartKind::Bar)) QCOMPARE(bar.color, chartPalette().at(draw));
    }

    void emptyChart() {
        ChartPanel panel;
        panel.showChart(ChartKind::Bar, {"柱状图", "元", "", "收入", 0, 10}, {});
        auto* series = onlySeries<QStackedBarSeries>(panel, ChartKind::Bar);
        QVERIFY(series);
        // Without items the chart still gets its series, only with no bar sets in it, and the
        // picture keeps its fixed size.
        QCOMPARE(series->count(), 0);
        QCOMPARE(panel.picture().size(), QSize(1024, 768));
    }

    void pictureOfTheShownChart() {
        ChartPanel panel;
        panel.resize(300, 200);                        // the picture does not depend on the size on screen
        panel.setRandomSource([](int) { return 3; });  // pure red bars
        panel.showChart(ChartKind::Bar, {"柱状图", "元", "", "收入", 2000, 10}, kItems);
        const QImage picture = panel.picture();
        QCOMPARE(picture.size(), QSize(1024, 768));
        int red = 0;
        // Every fourth pixel in both directions is sampled, 256 x 192 points in all, so each hit
        // stands for about 16 pixels.
        for (int y = 0; y < picture.height(); y += 4)
            for (int x = 0; x < picture.width(); x += 4)
                if (picture.pixelColor(x, y) == QColor(255, 0, 0)) ++red;
        // More than 500 hits mean roughly 8000 pixels of exact red, which takes a filled bar and
        // not just a legend swatch.
        QVERIFY2(red > 500, qPrintable(QString::number(red)));  // the 1234.5 bar is drawn
    }

    void rightButtonOverAChart() {
        ChartPanel panel;
        panel.resize(400, 300);
        panel.show();
        QSignalSpy spy(&panel, &ChartPanel::contextMenuRequested);
        // A chart view is a scroll area and gets its mouse events through the viewport, so the
        // click is sent there.
        QTest::mouseClick(panel.view(ChartKind::Bar)->viewport(), Qt::RightButton, {}, QPoint(50, 50));
        QCOMPARE(spy.count(), 1);
        QTest::mouseClick(panel.view(ChartKind::Bar)->viewport(), Qt::LeftButton, {}, QPoint(50, 50));
        // The count stays at 1: a left click must not ask for the menu.
        QCOMPARE(spy.count(), 1);
    }
};

QTEST_MAIN(ChartPanelTest)
#include "tst_chartpanel.moc"
