#pragma once

#include <QString>

class QComboBox;
class QFormLayout;
class QLineEdit;
class QWidget;

namespace lumetra {

// An edit box with its object name, added to the form under its label.
QLineEdit* addFormBox(QWidget* parent, QFormLayout* form, const QString& name, const QString& label);
// The boxes every operator form starts with: number, name and a masked password.
struct OperatorBoxes {
    QLineEdit* number;
    QLineEdit* name;
    QLineEdit* password;
};
OperatorBoxes addOperatorBoxes(QWidget* parent, QFormLayout* form);
// A drop-down whose text part is an edit box of its own name (typed or picked).
QLineEdit* makeTypedOrPicked(QComboBox* combo, const QString& editName);

}  // namespace lumetra
