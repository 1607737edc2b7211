#include "records/RecordHeaderBox.h"

#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>

#include "platform/ui/ControlBuilder.h"

namespace lumetra {

QLineEdit* addRecordHeaderBox(QWidget* header, QBoxLayout* row, const QString& label, const QString& name) {
    row->addWidget(new QLabel(label, header));
    QLineEdit* box = ControlBuilder(header, row).box(name);
    box->setReadOnly(true);
    return box;
}

}  // namespace lumetra
