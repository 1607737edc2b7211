#pragma once

#include <QDialog>

#include "platform/LoadedRow.h"

class QComboBox;
class QLineEdit;
class QPushButton;

namespace lumetra {

class DateField;

// 缴费信息编辑: one fee record, added or modified as feeEditAddMode says.
class OtherFeeEditorWindow : public QDialog {
    Q_OBJECT
public:
    explicit OtherFeeEditorWindow(QWidget* parent = nullptr);

    void FillFeeItemCombo();
    void LoadFeeRecord();
    void ApplyFeeItem();
    void SaveFeeRecord();
    void UnlockFeeEditor();
    void LockFeeEditor();
    void PrintEditedFeeReceipt();

private:
    void addNew();
    void showAmount();

    bool m_addMode = true;
    bool m_unread = false;  // the stored record could not be read: shown only, never saved
    LoadedRow m_loaded;     // the record as loaded or last saved here
    QWidget* m_area;
    QLineEdit* m_number;
    DateField* m_paidAt;
    QComboBox* m_item;
    QLineEdit* m_payer;
    QLineEdit* m_collector;
    QLineEdit* m_firstPeriod;
    QLineEdit* m_lastPeriod;
    QLineEdit* m_periods;
    QLineEdit* m_standard;
    QLineEdit* m_amount;
    QLineEdit* m_remark;
    QLineEdit* m_itemPeriod;
    QPushButton* m_new;
    QPushButton* m_modify;
    QPushButton* m_save;
    QPushButton* m_print;
};

}  // namespace lumetra
