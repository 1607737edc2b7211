#pragma once

#include <QDialog>

#include "finance/FinanceEntryStore.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace lumetra {

class ChoiceField;
class DateField;

// "财务信息编辑": adds a ledger entry (financeEntryMode 1) or changes the entry of
// selectedFinanceNumber (0), on the finance connection. Once a new entry is saved, further saves
// update it; "新增" starts the next one.
class FinanceEntryEditorWindow : public QDialog {
    Q_OBJECT
public:
    explicit FinanceEntryEditorWindow(QWidget* parent = nullptr);
    ~FinanceEntryEditorWindow() override;

    void StartNewFinanceEntry();
    void StartFinanceEntryEdit();
    void LoadFinanceEntry();
    void SaveFinanceEntry();

private:
    // The entry's boxes and 保存 enabled or not.
    void EnableFinanceEntryFields(bool enabled);
    void ClearFinanceEntryFields();
    void FillFundCategoryCombo();
    void colourAmount(bool income, bool chosen);
    FinanceEntryStore store() const;
    // Shows the stored entry of that number and remembers its row for the save's check.
    void loadEntry(const QString& number);

    bool m_newEntries;      // opened for new entries
    bool m_saved = false;   // the entry shown is in the table
    bool m_unread = false;  // the stored entry could not be read: shown only, never saved
    LoadedRow m_loaded = FinanceEntryStore::loadedRow();
    QLineEdit* m_number;
    DateField* m_date;
    ChoiceField* m_kind;
    ChoiceField* m_category;
    ChoiceField* m_summary;
    ChoiceField* m_handler;
    QLabel* m_amountLabel;
    QLineEdit* m_amount;
    QPushButton* m_new;
    QPushButton* m_modify;
    QPushButton* m_save;
};

}  // namespace lumetra
