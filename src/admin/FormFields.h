#pragma once

#include <QString>

class QComboBox;
class QLineEdit;

namespace lumetra {

class ControlBuilder;

// The boxes every operator form starts with: number, name and a masked password.
struct OperatorBoxes {
    QLineEdit* number;
    QLineEdit* name;
    QLineEdit* password;
};
OperatorBoxes addOperatorBoxes(const ControlBuilder& form);
// A drop-down whose text part is an edit box of its own name (typed or picked).
QLineEdit* makeTypedOrPicked(QComboBox* combo, const QString& editName);

}  // namespace lumetra
