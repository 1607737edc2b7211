#pragma once

#include <QDialog>
#include <QStringList>
#include <optional>

class QComboBox;
class QGroupBox;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

namespace lumetra {

struct ImportRangeInput;
struct WorkbookTable;

// The form both Excel import windows share: the workbook, sheet and range, the workbook's
// column titles and the target table's fields paired by position, sorting, numbering, the run's
// progress and log. ExcelAppendImportWindow and ExcelUpdateImportWindow add their runs.
class ExcelImportWindow : public QDialog {
    Q_OBJECT
public:
    enum class Kind { Append, Update };

    void ChooseWorkbook();
    bool CheckImportRange();
    void ReadWorkbookColumns();
    void ReadTargetFields();

protected:
    ExcelImportWindow(Kind kind, QWidget* parent);

    // The checks both runs share (range, table, two lists); false after the message.
    bool checkRunLists();
    // The data rows of the range sorted by the sort column; none after a message.
    bool readRunRows(WorkbookTable& rows);
    // Runs the import on the shared connection and reports it in the log.
    void runImport(bool autoNumber, bool memberNumbers);
    virtual void Execute() = 0;

    QString targetTable() const;
    QStringList chosenColumns() const;
    QStringList chosenFields() const;

    Kind m_kind;
    QLineEdit* m_workbook;
    QLineEdit* m_sheet;
    QLineEdit* m_startColumn;
    QLineEdit* m_startRow;
    QLineEdit* m_endColumn;
    QLineEdit* m_endRow;
    QListWidget* m_columns;
    QListWidget* m_chosenColumns;
    QGroupBox* m_chosenColumnsBox;
    QLineEdit* m_table;
    QComboBox* m_tableChoice = nullptr;
    QListWidget* m_fields;
    QListWidget* m_chosenFields;
    QGroupBox* m_chosenFieldsBox;
    QComboBox* m_sortColumn;
    QComboBox* m_autoNumber;
    QComboBox* m_conditionField = nullptr;
    QComboBox* m_conditionType = nullptr;
    QComboBox* m_conditionColumn = nullptr;
    QPushButton* m_run;
    QPushButton* m_cancel;
    QProgressBar* m_rowBar;
    QProgressBar* m_fieldBar;
    QPlainTextEdit* m_log;

private:
    QString& workbookConnectionText() const;
    ImportRangeInput rangeInput() const;
    // The range (or its title row alone) of the chosen workbook; none after the reader's message.
    std::optional<WorkbookTable> readRange(bool titlesOnly);
    void move(QListWidget* from, QListWidget* to);
    void shift(QListWidget* list, int direction);
    void refreshCaptions();
    void appendLog(const QStringList& lines);
    bool m_cancelRequested = false;
};

}  // namespace lumetra
