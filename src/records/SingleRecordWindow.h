#pragma once

#include <QDialog>

#include "records/RecordKindSpec.h"
#include "records/RecordStore.h"

class QLineEdit;
class QPushButton;

namespace lumetra {

class DataGrid;
class RecordFieldsPanel;

// The records of the current member of one kind: header, history grid, inputs and 新增, 修改,
// 保存, 删除. Browse and edit states; a failed write keeps the edit.
class SingleRecordWindow : public QDialog {
    Q_OBJECT
public:
    SingleRecordWindow(const RecordKindSpec& spec, Connection& connection, QWidget* parent = nullptr);

    void LoadRecordHeader();
    void LoadRecords();
    void LockRecordFields();
    void UnlockRecordFields();
    void ClearRecordFields();
    void NewRecord();
    void ModifyRecord();
    void SaveRecord();
    void DeleteRecord();
    // Makes the row current (a row click) and loads its record.
    void LoadRecord(int row);

    bool isEditing() const { return m_editing; }
    bool addMode() const { return m_addMode; }
    const QString& selectedRecordNumber() const { return m_selected; }
    const QString& member() const { return m_member; }
    const RecordKindSpec& spec() const { return m_spec; }
    RecordFieldsPanel& fields() const { return *m_fields; }
    DataGrid& historyGrid() const { return *m_grid; }

private:
    void setEditing(bool editing);
    void setAddMode(bool add);
    void updateDeleteButton();
    int numberColumn() const;
    // The grid's current row changed: its record becomes the selected one and is shown.
    void showCurrentRow(int row);
    // Puts the cursor on the row of that number, or on no row.
    void selectRecordRow(const QString& number);
    // The clicked row's record is gone (deleted at another workstation): nothing stays selected
    // or shown, the operator is told and the list is read again.
    void recordVanished();
    // After a save or delete refused because another workstation changed or deleted the record
    // (`number` by value: the reload clears what the window had chosen).
    void afterRowChange(RowChange change, QString number);

    const RecordKindSpec& m_spec;
    Connection& m_connection;
    RecordStore m_store;
    QString m_member;
    QLineEdit* m_headerNumber;
    QLineEdit* m_headerName;
    QLineEdit* m_headerIdentity;
    RecordFieldsPanel* m_fields;
    DataGrid* m_grid;
    QPushButton* m_add;
    QPushButton* m_modify;
    QPushButton* m_save;
    QPushButton* m_delete;
    bool m_editing = false;
    bool m_addMode = false;
    QString m_selected;
    LoadedRow m_loaded;  // the selected record as last read or written here
};

// Opens the kind's single-member window for the current member, or its batch window for the
// ticked members, modally on the shared connection.
void OpenRecordWindow(const RecordKindSpec& spec, QWidget* parent, bool batch);

}  // namespace lumetra
