/*
 * Adds the label to the row before ControlBuilder makes the box for that same row, so the order of
 * the calls puts the label first.
 */
#include "records/RecordHeaderBox.h"

#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>

#include "platform/ui/ControlBuilder.h"
#include "platform/ui/ReadOnlyLook.h"

namespace lumetra {

QLineEdit* addRecordHeaderBox(QWidget* header, QBoxLayout* row, const QString& label, const QString& name) {
    row->addWidget(new QLabel(label, header));
    QLineEdit* box = ControlBuilder(header, row).box(name);
    setReadOnlyLook(*box, true);
    return box;
}

}  // namespace lumetra
