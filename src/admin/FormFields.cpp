#include "admin/FormFields.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLineEdit>

namespace lumetra {

QLineEdit* addFormBox(QWidget* parent, QFormLayout* form, const QString& name, const QString& label) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    form->addRow(label, e);
    return e;
}

OperatorBoxes addOperatorBoxes(QWidget* parent, QFormLayout* form) {
    OperatorBoxes b{addFormBox(parent, form, QStringLiteral("编辑框_用户编号"), QStringLiteral("用户编号")),
                    addFormBox(parent, form, QStringLiteral("编辑框_用户名称"), QStringLiteral("用户名称")),
                    addFormBox(parent, form, QStringLiteral("编辑框_用户密码"), QStringLiteral("用户密码"))};
    b.password->setEchoMode(QLineEdit::Password);
    return b;
}

QLineEdit* makeTypedOrPicked(QComboBox* combo, const QString& editName) {
    combo->setEditable(true);
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->lineEdit()->setObjectName(editName);
    return combo->lineEdit();
}

}  // namespace lumetra
