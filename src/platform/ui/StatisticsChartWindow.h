#pragma once

#include <QDate>
#include <QDialog>
#include <QList>
#include <QSize>
#include <QStringList>
#include <functional>

#include "platform/Money.h"
#include "platform/ui/ChartPanel.h"
#include "platform/ui/ControlBuilder.h"
#include "platform/ui/PeriodStrip.h"

class QComboBox;
class QGroupBox;
class QHBoxLayout;
class QLineEdit;
class QVBoxLayout;

namespace lumetra {

class ChartArea;
class DataGrid;
class Recordset;

// The frame of the windows that sum money by group into a list and a chart: the query strip
// 分组框1 (the window's own controls first, then 查询字段, 关键词, 关键词查询 and 执行统计), the
// period strip, and the list 分组框2 "统计列表" with its grid 高级表格1 beside the chart area.
// The strips' buttons set the query mode, keep the keyword and the period, and run the window's
// statistics again; the charts write their figures to the cent.
class StatisticsChartWindow : public QDialog {
    Q_OBJECT
public:
    enum class QueryMode { All, Keyword, Period, KeywordAndPeriod };

    ChartPanel& charts() const { return *m_charts; }

protected:
    struct Frame {
        QString objectName;
        QString title;
        QSize size;
        PeriodStrip::Names period;
        int listWidth = 300;
        QString unitText;      // the unit label's text until the window sets another
        QString emptyKeyword;  // what 关键词查询 says to an empty keyword box
    };
    StatisticsChartWindow(QWidget* parent, const Frame& frame);

    // Places the window's own controls at the start of the query strip.
    ControlBuilder queryControls() const;
    // Ends the query strip with 查询字段 (those fields, `field` chosen), 关键词 and the two buttons.
    void addKeywordControls(const QStringList& fields, const QString& field);

    // Runs the statistics anew from the controls, the mode, the kept keyword and the period.
    virtual void rerun() = 0;

    QueryMode mode() const { return m_mode; }
    // The keyword as it stood when a keyword query was last pressed.
    const QString& keptKeyword() const { return m_keptKeyword; }
    QDate periodStart() const { return m_periodStart; }
    QDate periodEnd() const { return m_periodEnd; }
    QComboBox* keywordField() const { return m_keywordField; }
    QLineEdit* keywordBox() const { return m_keywordBox; }
    PeriodStrip* period() const { return m_period; }
    // Places controls below the grid of the list area.
    ControlBuilder listControls() const;
    DataGrid& grid() const { return *m_grid; }
    ChartArea& chartArea() const { return *m_chartArea; }

    // The amounts of a column of the rows, in their order.
    static QList<Money> amountsOf(const Recordset& rows, int column);
    // The largest of them; nothing when there are none.
    static Money largestOf(const QList<Money>& amounts);

    // How the chart shows the groups' amounts: every chart is titled by its kind, the axis has
    // ten divisions.
    struct MoneyChart {
        QString unit;  // "元" or "万元"
        qint64 axisMaximum = 0;
        QString seriesName;
        QString pieSuffix;                     // follows a group's text in a pie
        QString lineCaption;                   // the line chart's horizontal axis
        std::function<double(Money)> plotted;  // the value drawn; the amount when empty
    };
    // Fills the chart whose radio button is chosen with one item per group; with none chosen
    // nothing changes.
    void drawMoneyChart(const QStringList& groups, const QList<Money>& amounts, const MoneyChart& chart);

private:
    void keywordQuery();
    void periodQuery();
    void combinedQuery();
    void setMode(QueryMode mode);

    QString m_emptyKeyword;
    QueryMode m_mode = QueryMode::All;
    QString m_keptKeyword;
    QDate m_periodStart;
    QDate m_periodEnd;

    QGroupBox* m_queryStrip;
    QHBoxLayout* m_queryRow;
    QComboBox* m_keywordField = nullptr;
    QLineEdit* m_keywordBox = nullptr;
    PeriodStrip* m_period;
    QGroupBox* m_listArea;
    QVBoxLayout* m_listLayout;
    DataGrid* m_grid;
    ChartArea* m_chartArea;
    ChartPanel* m_charts;
};

}  // namespace lumetra
