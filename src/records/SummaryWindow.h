#pragma once

#include <QDialog>
#include <QTimer>

#include "core/ApplicationContext.h"
#include "records/SummaryKindSpec.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace lumetra {

class Connection;
class DataGrid;

// A record kind's summary over all members: identity, keyword and period searches on the
// values taken at the last button press, a count, export to Excel and the kind's print.
class SummaryWindow : public QDialog {
    Q_OBJECT
public:
    SummaryWindow(const SummaryKindSpec& spec, Connection& connection, QWidget* parent = nullptr);

    void SearchByKeyword();
    void SearchByPeriod();
    void SearchByPeriodAndKeyword();
    void ClearSearch();
    void RunSummaryQuery();
    void ExportSummary();
    void PrintSummary();

    int queryMode() const { return m_input.mode; }
    const BoundQuery& summaryQuery() const { return m_query; }
    DataGrid& grid() const { return *m_grid; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    bool takeKeyword();
    bool takePeriod();

    const SummaryKindSpec& m_spec;
    Connection& m_connection;
    SummaryQueryInput m_input;
    BoundQuery m_query;
    PositionalSummary m_positional;
    QComboBox* m_identity;
    QComboBox* m_dateColumn;
    QComboBox* m_keywordColumn;
    QLineEdit* m_keyword;
    QLineEdit* m_start;
    QLineEdit* m_end;
    DataGrid* m_grid;
    QLabel* m_count;
    QTimer m_resizeRun;
};

// Opens the summary modally on the shared connection.
void OpenSummaryWindow(const SummaryKindSpec& spec, QWidget* parent);
// The title a summary prints over its list: the window's title without "管理" ("奖惩汇总").
QString SummaryPrintTitle(const SummaryKindSpec& spec);

}  // namespace lumetra
