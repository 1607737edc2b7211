#pragma once

#include <QString>

class QBoxLayout;
class QLineEdit;
class QWidget;

namespace lumetra {

// A read-only box of a record window's member header, placed next in its row after its label.
QLineEdit* addRecordHeaderBox(QWidget* header, QBoxLayout* row, const QString& label, const QString& name);

}  // namespace lumetra
