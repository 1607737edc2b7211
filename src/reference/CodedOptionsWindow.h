#pragma once

#include <QDialog>

#include "reference/OptionLists.h"

class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;

namespace lumetra {

class DataGrid;

// The modal editor of a coded option list (member categories and identities, user positions,
// fee items): a grid of the rows and an edit area above it, driven by the list's descriptor.
class CodedOptionsWindow : public QDialog {
    Q_OBJECT
public:
    explicit CodedOptionsWindow(const CodedOptionList& list, QWidget* parent = nullptr);

    void RefreshCodedOptionGrid();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fitColumns();
    // Fills the grid and makes the row of that code current (row 1 when none has it).
    void refill(const QString& code);
    void ChooseCodedOptionRow(int row);
    void newOption();
    void modifyOption();
    void saveOption();
    void deleteOption();
    void setEditing(bool editing);
    int& addFlag() const;
    CodedOption editedOption() const;

    const CodedOptionList& m_list;
    DataGrid* m_grid;
    QGroupBox* m_editArea;
    QLineEdit* m_code;
    QLineEdit* m_name;
    QLineEdit* m_sortNumber = nullptr;
    QComboBox* m_period = nullptr;
    QLineEdit* m_standard = nullptr;
    QPushButton* m_new;
    QPushButton* m_modify;
    QPushButton* m_save;
    QPushButton* m_delete;
};

}  // namespace lumetra
