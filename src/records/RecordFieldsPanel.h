#pragma once

#include <QGroupBox>
#include <QHash>

#include "records/RecordInput.h"
#include "records/RecordKindSpec.h"

class QComboBox;
class QLineEdit;

namespace lumetra {

class RecordStore;

// The inputs of one record kind, shared by its single-member and batch windows: one edit box
// per field (编辑框_ + control) under its label, required labels red, and the field's picker
// beside it (a date field's 日期框_, a choice field's 组合框_, an organisation field's
// 按钮_选择组织).
class RecordFieldsPanel : public QGroupBox {
    Q_OBJECT
public:
    // With a number box, 编辑框_记录编号 comes first (read-only).
    RecordFieldsPanel(const RecordKindSpec& spec, const RecordStore& store, bool numberBox, QWidget* parent = nullptr);

    RecordTexts texts() const;
    // The values picked for the fields' value columns since the boxes were last emptied or
    // filled from a record.
    const RecordValues& choices() const { return m_chosen; }
    void showValues(const RecordValues& values);
    // Shows texts as they are; inputs without a text are left alone.
    void showTexts(const RecordTexts& texts);
    // Empties the number box and the inputs (and the drop-downs emptied at 新增).
    void clear();
    // What a row that is no record shows: no number, empty texts and dates, numbers 0.
    void showNoRecord();
    // Enables or disables the inputs, their pickers (unless never locked) and the number box.
    void setInputsEnabled(bool enabled);

    QString number() const;
    void setNumber(const QString& number);
    QLineEdit* edit(const QString& column) const { return m_edits.value(column); }

private:
    QWidget* addInput(const RecordField& field);

    const RecordKindSpec& m_spec;
    const RecordStore& m_store;
    QLineEdit* m_number = nullptr;
    QHash<QString, QLineEdit*> m_edits;
    QList<QWidget*> m_pickers;  // date boxes and drop-downs, locked with the edit boxes
    QList<QComboBox*> m_clearedAtNew;
    RecordValues m_chosen;
};

}  // namespace lumetra
