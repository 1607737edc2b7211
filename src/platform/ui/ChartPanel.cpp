#include "platform/ui/ChartPanel.h"

#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QFontMetricsF>
#include <QGraphicsLayout>
#include <QGraphicsScene>
#include <QLegendMarker>
#include <QLineSeries>
#include <QMouseEvent>
#include <QPainter>
#include <QPieSeries>
#include <QPieSlice>
#include <QRandomGenerator>
#include <QStackedBarSeries>
#include <QStackedLayout>
#include <QValueAxis>
#include <cmath>

#include "platform/NumberText.h"

namespace lumetra {

double contrastOnWhite(const QColor& colour) {
    const auto linear = [](int channel) {
        const double c = channel / 255.0;
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    const double luminance =
        0.2126 * linear(colour.red()) + 0.7152 * linear(colour.green()) + 0.0722 * linear(colour.blue());
    return 1.05 / (luminance + 0.05);
}

const QList<QColor>& chartPalette() {
    static const QList<QColor> colours = [] {
        QList<QColor> base{{128, 0, 0},     {128, 128, 0},   {128, 128, 128}, {255, 0, 0},   {128, 160, 128},
                           {255, 255, 0},   {192, 96, 0},    {0, 0, 255},     {0, 255, 0},   {128, 128, 255},
                           {128, 224, 0},   {216, 216, 0},   {0, 0, 128},     {128, 0, 128}, {88, 48, 224},
                           {144, 0, 255},   {255, 168, 255}, {255, 128, 192}, {0, 224, 128}, {0, 96, 192},
                           {192, 192, 192}, {0, 128, 128},   {96, 96, 96},    {0, 255, 255}, {236, 236, 236},
                           {255, 0, 255},   {0, 128, 0},     {255, 128, 0}};
        // The plot is white: a light colour is deepened, its hue kept, until it stands out as
        // much as a chart's marks must (3:1).
        for (QColor& c : base)
            while (contrastOnWhite(c) < kChartContrast)
                c = QColor(int(c.red() * 0.95), int(c.green() * 0.95), int(c.blue() * 0.95));
        return base;
    }();
    return colours;
}

QString chartGroupLabel(const QString& group) {
    return group.trimmed().isEmpty() ? QStringLiteral("未填写") : group;
}

QString chartKindTitle(ChartKind kind) {
    switch (kind) {
        case ChartKind::Bar:
            return QStringLiteral("柱状图");
        case ChartKind::Pie:
            return QStringLiteral("饼状图");
        case ChartKind::Line:
            return QStringLiteral("曲线图");
    }
    return {};
}

namespace {

int index(ChartKind kind) {
    return static_cast<int>(kind);
}

// The number of steps of a value axis, at most `most`: each a whole number for counts, else a
// whole share of the chart's own divisions so the steps stay round.
int axisSteps(const ChartSettings& s, int most) {
    const qint64 maximum = s.axisMaximum > 0 ? s.axisMaximum : 1;
    for (int d = qMin(most, qMax(1, s.divisions)); d > 1; --d)
        if (s.wholeSteps ? maximum % d == 0 : s.divisions % d == 0) return d;
    return 1;
}

QValueAxis* valueAxis(const ChartSettings& s) {
    auto* axis = new QValueAxis;
    // A range of nothing cannot be drawn; the axis then spans one unit.
    axis->setRange(0, s.axisMaximum > 0 ? double(s.axisMaximum) : 1.0);
    axis->setTickCount(axisSteps(s, s.divisions) + 1);
    // The chart cuts the unit beside labels narrower than "...": two fixed blanks before each
    // label keep a single digit wide enough for the unit to stand whole.
    axis->setLabelFormat(QStringLiteral("&nbsp;&nbsp;%g"));
    axis->setTitleText(s.unitText);
    return axis;
}

// The axis takes as many of its steps as the plot's height gives room to label: the chart leaves
// out a label that would touch the one below it, so an axis of more steps shows gaps.
void fitValueSteps(QChart* chart, QValueAxis* axis, const ChartSettings& s) {
    const qreal height = chart->plotArea().height();
    if (height <= 0) return;
    // A label takes its line and the room the chart keeps around its text.
    const qreal label = QFontMetricsF(axis->labelsFont()).height() + 6;
    const int steps = axisSteps(s, qMax(1, int(height / label)));
    if (axis->tickCount() != steps + 1) axis->setTickCount(steps + 1);
}

// A chart gives a legend beside it at most this share of its width.
constexpr qreal kSideLegendShare = 0.4;

// The legend entries of a pie: the item's label on the first line, abbreviated to what the
// legend can show at the chart's present width, and its figure whole on the second.
void fitPieLegend(QChart* chart, QPieSeries* series, const QStringList& labels, const QStringList& figures) {
    const QFontMetricsF metrics(chart->legend()->font());
    // The marker, the spacing and the chart's margins take about four lines' height.
    const qreal room = chart->size().width() * kSideLegendShare - 4 * metrics.height();
    const QList<QLegendMarker*> markers = chart->legend()->markers(series);
    for (qsizetype i = 0; i < markers.size() && i < labels.size(); ++i) {
        const QString label = metrics.elidedText(labels.at(i), Qt::ElideRight, qMax(room, metrics.height()));
        markers.at(i)->setLabel(label.toHtmlEscaped() + QStringLiteral("<br>") + figures.at(i).toHtmlEscaped());
    }
}

// Category labels stand upright when they do not fit side by side under the plot area, and lie
// flat again once they fit with room to spare.
void fitCategoryLabels(QChart* chart, QBarCategoryAxis* axis) {
    if (axis->count() == 0) return;
    const QFontMetricsF metrics(axis->labelsFont());
    qreal widest = 0;
    for (const QString& c : axis->categories()) widest = qMax(widest, metrics.horizontalAdvance(c));
    const qreal each = chart->plotArea().width() / axis->count();
    const bool upright = axis->labelsAngle() != 0;
    const bool fits = widest + (upright ? 2 : 1) * metrics.height() <= each;
    if (fits == upright) axis->setLabelsAngle(fits ? 0 : -90);
}

QBarCategoryAxis* categoryAxis(const ChartSettings& s, const QList<ChartItem>& items) {
    auto* axis = new QBarCategoryAxis;
    QStringList labels;
    for (const ChartItem& item : items) labels << item.label;
    axis->append(labels);
    axis->setTitleText(s.axisCaption);
    // Upright labels take the room they need below the plot instead of being cut.
    axis->setTruncateLabels(false);
    return axis;
}

}  // namespace

ChartPanel::ChartPanel(QWidget* parent, const QString& barName, const QString& pieName, const QString& lineName)
    : QWidget(parent),
      m_random([](int n) { return int(QRandomGenerator::global()->bounded(n)); }),
      m_figure(&NumberText) {
    auto* stack = new QStackedLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    const QString names[3] = {barName, pieName, lineName};
    for (int i = 0; i < 3; ++i) {
        m_views[i] = new QChartView(this);
        m_views[i]->setObjectName(names[i]);
        m_views[i]->setRenderHint(QPainter::Antialiasing);
        m_views[i]->setChart(buildChart(static_cast<ChartKind>(i), m_shown[i]));
        m_views[i]->viewport()->installEventFilter(this);
        stack->addWidget(m_views[i]);
    }
    stack->setCurrentIndex(0);
}

ChartPanel::~ChartPanel() = default;

void ChartPanel::setRandomSource(RandomSource source) {
    m_random = std::move(source);
}

void ChartPanel::setFigureText(FigureText text) {
    m_figure = std::move(text);
}

void ChartPanel::showChart(ChartKind kind, const ChartSettings& settings, const QList<QPair<QString, double>>& items) {
    Shown& shown = m_shown[index(kind)];
    shown.settings = settings;
    shown.items.clear();
    const QList<QColor>& colours = chartPalette();
    const int n = int(colours.size());
    // Pie slices touch their neighbours, the last one the first: each takes a colour unlike the
    // slices beside it, drawn again while it is one of theirs (still equal chances among the
    // rest), then the next colour of the palette when the source keeps giving it.
    const bool pie = kind == ChartKind::Pie;
    int first = -1, previous = -1;
    for (qsizetype i = 0; i < items.size(); ++i) {
        const bool last = i == items.size() - 1 && i >= 2;
        const auto taken = [&](int c) { return pie && (c == previous || (last && c == first)); };
        int c = m_random(n);
        for (int tries = 0; taken(c) && tries < 8; ++tries) c = m_random(n);
        while (taken(c)) c = (c + 1) % n;
        if (i == 0) first = c;
        previous = c;
        shown.items.append({items[i].first, items[i].second, colours.at(c)});
    }
    m_kind = kind;
    QChartView* view = m_views[index(kind)];
    QChart* old = view->chart();
    view->setChart(buildChart(kind, shown));
    delete old;
    static_cast<QStackedLayout*>(layout())->setCurrentWidget(view);
}

const ChartSettings& ChartPanel::settings(ChartKind kind) const {
    return m_shown[index(kind)].settings;
}

const QList<ChartItem>& ChartPanel::items(ChartKind kind) const {
    return m_shown[index(kind)].items;
}

QChartView* ChartPanel::view(ChartKind kind) const {
    return m_views[index(kind)];
}

QChart* ChartPanel::buildChart(ChartKind kind, const Shown& shown) const {
    const ChartSettings& s = shown.settings;
    auto* chart = new QChart;
    chart->setTitle(s.title);
    chart->setAnimationOptions(QChart::NoAnimation);
    QFont titleFont = chart->titleFont();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.4);
    titleFont.setBold(true);
    chart->setTitleFont(titleFont);

    if (kind == ChartKind::Pie) {
        // The legend names each slice with its figure; labels beside the slices would be cut at
        // the chart's edge.
        auto* series = new QPieSeries;
        QStringList labels, figures;
        for (const ChartItem& item : shown.items) {
            const QString figure = m_figure(item.value) + s.unitText;
            QPieSlice* slice = series->append(item.label + figure, item.value);
            slice->setColor(item.color);
            labels << item.label;
            figures << figure;
        }
        series->setPieSize(0.8);
        chart->addSeries(series);
        chart->legend()->setAlignment(Qt::AlignRight);
        fitPieLegend(chart, series, labels, figures);
        QObject::connect(chart, &QGraphicsWidget::geometryChanged, chart,
                         [chart, series, labels, figures] { fitPieLegend(chart, series, labels, figures); });
        return chart;
    }

    QBarCategoryAxis* xAxis = categoryAxis(s, shown.items);
    QValueAxis* yAxis = valueAxis(s);
    chart->addAxis(xAxis, Qt::AlignBottom);
    chart->addAxis(yAxis, Qt::AlignLeft);
    QObject::connect(chart, &QChart::plotAreaChanged, chart, [chart, xAxis, yAxis, s] {
        fitCategoryLabels(chart, xAxis);
        fitValueSteps(chart, yAxis, s);
    });
    chart->legend()->setAlignment(Qt::AlignTop);

    if (kind == ChartKind::Bar) {
        // One set per item, each holding only its own category, so every bar has its own colour
        // while the bars stand in one series; the legend gives each bar's colour with its label.
        auto* series = new QStackedBarSeries;
        const qsizetype n = shown.items.size();
        for (qsizetype i = 0; i < n; ++i) {
            auto* set = new QBarSet(shown.items.at(i).label);
            for (qsizetype j = 0; j < n; ++j) set->append(i == j ? shown.items.at(i).value : 0.0);
            set->setColor(shown.items.at(i).color);
            set->setBorderColor(shown.items.at(i).color.darker(130));
            series->append(set);
        }
        series->setBarWidth(0.6);
        chart->addSeries(series);
        series->attachAxis(xAxis);
        series->attachAxis(yAxis);
        // A swatch per bar: listed beside the plot, where many of them leave the labels below
        // their room.
        chart->legend()->setAlignment(Qt::AlignRight);
        chart->legend()->setVisible(n > 0);
        return chart;
    }

    auto* series = new QLineSeries;
    series->setName(s.seriesName);
    series->setPointsVisible(true);
    for (qsizetype i = 0; i < shown.items.size(); ++i) series->append(double(i), shown.items.at(i).value);
    QPen pen = series->pen();
    pen.setWidth(2);
    series->setPen(pen);
    for (qsizetype i = 0; i < shown.items.size(); ++i) {
        series->setPointConfiguration(int(i), {{QXYSeries::PointConfiguration::Color, shown.items.at(i).color},
                                               {QXYSeries::PointConfiguration::Size, 8.0}});
    }
    chart->addSeries(series);
    series->attachAxis(xAxis);
    series->attachAxis(yAxis);
    return chart;
}

QImage ChartPanel::picture(const QSize& size) const {
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QGraphicsScene scene;
    QChart* chart = buildChart(m_kind, m_shown[index(m_kind)]);
    scene.addItem(chart);
    chart->setGeometry(QRectF(QPointF(0, 0), QSizeF(size)));
    // Labels that turn upright or shorten on the first layout ask for another.
    for (int pass = 0; pass < 3; ++pass) {
        for (QGraphicsLayout* layout : {chart->legend()->layout(), chart->layout()}) {
            if (!layout) continue;
            layout->invalidate();
            layout->activate();
        }
    }
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    scene.render(&painter, QRectF(QPointF(0, 0), QSizeF(size)), QRectF(QPointF(0, 0), QSizeF(size)));
    return image;
}

bool ChartPanel::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonRelease) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::RightButton) emit contextMenuRequested(mouse->globalPosition().toPoint());
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace lumetra
