#pragma once

#include <QDialog>

#include "records/RecordKindSpec.h"
#include "records/RecordStore.h"

class QPushButton;

namespace lumetra {

class RecordFieldsPanel;

// One record with the same values for every ticked member, saved in one transaction; the
// window closes after the completion message and stays open with its input after a failure.
class BatchRecordWindow : public QDialog {
    Q_OBJECT
public:
    BatchRecordWindow(const RecordKindSpec& spec, Connection& connection, QWidget* parent = nullptr);

    void SaveRecordBatch();
    RecordFieldsPanel& fields() const { return *m_fields; }

private:
    const RecordKindSpec& m_spec;
    RecordStore m_store;
    RecordFieldsPanel* m_fields;
    QPushButton* m_save;
};

}  // namespace lumetra
