#pragma once

#include <QHash>
#include <QWidget>

#include "core/ApplicationContext.h"
#include "finance/FinanceLedger.h"
#include "platform/Connection.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;

namespace lumetra {

class DataGrid;
class DateField;

// The union's own ledger ("财务管理"): a top-level window owned by the main window (not modal)
// that opens the finance file on its own connection, which every finance window it opens uses
// while it lives.
class FinanceLedgerWindow : public QWidget {
    Q_OBJECT
public:
    explicit FinanceLedgerWindow(QWidget* parent = nullptr);
    ~FinanceLedgerWindow() override;

    bool isConnected() const { return m_connection.isOpen(); }
    // The statement of the rows shown, with its bound values.
    const BoundQuery& ledgerStatement() const { return m_statement; }

    // False when the entries cannot be read: the label then shows no figure, the grid no rows.
    bool LedgerBalance();
    void LedgerBaseQuery();
    bool LedgerApplyFilter();
    // Balance and list again; a failed read is told to the operator once.
    void RefreshLedger();
    void DeleteTickedEntries();
    void PrintLedgerDetail();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void keywordQuery();
    void periodQuery();
    void combinedQuery();
    // Sets the query mode and reloads the list (not the balance).
    void applyQuery(int mode);
    void modifyEntry();
    void newEntry();
    void openEditor();
    void colourAmounts();
    void tellReadFailure();

    Connection m_connection;  // 数据库连接1
    LedgerView m_view = LedgerView::All;
    LedgerFilter m_filter;
    BoundQuery m_statement;
    QHash<QString, qint64> m_listedIds;  // the listed rows' ID, by 财务编号

    QComboBox* m_viewBox;
    QComboBox* m_searchColumn;
    QLineEdit* m_keyword;
    DateField* m_start;
    DateField* m_end;
    QLabel* m_balance;
    DataGrid* m_grid;
    QMenu* m_menu;
};

}  // namespace lumetra
