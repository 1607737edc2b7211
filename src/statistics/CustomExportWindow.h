#pragma once

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;

namespace lumetra {

class ColumnPicker;

// 自定义选择导出会员信息: chosen fields of one member table, with the member's number and name and
// an optional keyword on a member field, exported to a new workbook.
class CustomExportWindow : public QDialog {
    Q_OBJECT
public:
    explicit CustomExportWindow(QWidget* parent = nullptr);

    void FillExportFieldList();
    void ExportChosenFields();

private:
    void refreshCaptions();

    QComboBox* m_table;
    ColumnPicker* m_picker;
    QCheckBox* m_keyword;
    QComboBox* m_keywordField;
    QLineEdit* m_keywordText;
};

}  // namespace lumetra
