#pragma once

#include <QColor>
#include <QImage>
#include <QList>
#include <QString>
#include <QWidget>
#include <functional>

class QChart;
class QChartView;

namespace lumetra {

// The 28 colours the statistics charts draw their items from, in their fixed order, each with
// at least kChartContrast against the white plot.
const QList<QColor>& chartPalette();
constexpr double kChartContrast = 3.0;
// The contrast ratio of the colour against white (1 for white, 21 for black).
double contrastOnWhite(const QColor& colour);

enum class ChartKind { Bar, Pie, Line };

// The chart's own title: "柱状图", "饼状图" or "曲线图".
QString chartKindTitle(ChartKind kind);

// What a chart shows besides its items. The value axis (bar and line) runs from 0 to
// axisMaximum in at most `divisions` steps: fewer where the plot is too low for every step's
// label (every label is drawn), the steps then a whole part of the maximum (whole numbers with
// wholeSteps, else a tenth, fifth or half); pies ignore the axis settings.
struct ChartSettings {
    QString title;
    QString unitText;     // the unit of the values ("元", "万元", "人")
    QString axisCaption;  // caption of the horizontal axis (bar and line)
    QString seriesName;   // the one data series (bar and line)
    qint64 axisMaximum = 0;
    int divisions = 10;
    // The values are counts (of people): the axis steps by whole numbers.
    bool wholeSteps = false;
};

// What a chart names an item whose group is empty (an attribute left unfilled).
QString chartGroupLabel(const QString& group);

struct ChartItem {
    QString label;
    double value = 0;
    QColor color;
};

// Three charts (bar, pie, line) in one frame, one of them visible at a time. Every fill gives
// each item a colour drawn from the palette with equal chances, anew each time (a pie slice
// never the colour of a slice beside it); the random
// source can be replaced (tests). The shown chart can be taken as a picture.
class ChartPanel : public QWidget {
    Q_OBJECT
public:
    // Returns a whole number from 0 to n - 1.
    using RandomSource = std::function<int(int n)>;

    // The chart views carry the object names given (bar, pie, line).
    explicit ChartPanel(QWidget* parent = nullptr, const QString& barName = QStringLiteral("柱状图控件1"),
                        const QString& pieName = QStringLiteral("饼形图控件1"),
                        const QString& lineName = QStringLiteral("曲线图控件1"));
    ~ChartPanel() override;

    void setRandomSource(RandomSource source);

    // Writes an item's value as a pie's slices and legend show it before the unit; NumberText
    // unless set.
    using FigureText = std::function<QString(double value)>;
    void setFigureText(FigureText text);

    // Makes that chart the visible one, hides the other two and fills it.
    void showChart(ChartKind kind, const ChartSettings& settings, const QList<QPair<QString, double>>& items);
    ChartKind currentKind() const { return m_kind; }

    // What the chart of that kind was last filled with (colours included).
    const ChartSettings& settings(ChartKind kind) const;
    const QList<ChartItem>& items(ChartKind kind) const;
    QChartView* view(ChartKind kind) const;

    // The shown chart drawn afresh on a picture of that size.
    QImage picture(const QSize& size = QSize(1024, 768)) const;

    static constexpr QSize kPictureSize{1024, 768};

signals:
    // The right mouse button was released over a chart (global position).
    void contextMenuRequested(const QPoint& globalPos);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Shown {
        ChartSettings settings;
        QList<ChartItem> items;
    };
    QChart* buildChart(ChartKind kind, const Shown& shown) const;

    QChartView* m_views[3];
    Shown m_shown[3];
    ChartKind m_kind = ChartKind::Bar;
    RandomSource m_random;
    FigureText m_figure;
};

}  // namespace lumetra
