/*
 * Builds input controls that admin forms share, giving each edit box a fixed object name.
 */
#include "admin/FormFields.h"

#include <QComboBox>
#include <QLineEdit>

#include "platform/ui/ControlBuilder.h"

namespace lumetra {

OperatorBoxes addOperatorBoxes(const ControlBuilder& form) {
    // Braced initialisation runs left to right, so the boxes are created in the order number,
    // name, password.
    return {form.box(QStringLiteral("编辑框_用户编号"), QStringLiteral("用户编号")),
            form.box(QStringLiteral("编辑框_用户名称"), QStringLiteral("用户名称")),
            form.passwordBox(QStringLiteral("编辑框_用户密码"), QStringLiteral("用户密码"))};
}

QLineEdit* makeTypedOrPicked(QComboBox* combo, const QString& editName) {
    // Must come first: lineEdit() is null until the combo is editable.
    combo->setEditable(true);
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->lineEdit()->setObjectName(editName);
    return combo->lineEdit();
}

}  // namespace lumetra
