/*
 * Builds named line edits, group boxes and buttons for the dues windows, each handed to a parent
 * widget that owns it.
 */
#include "dues/DuesWidgets.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>

#include "platform/ui/ReadOnlyLook.h"

namespace lumetra {

QLineEdit* duesBox(const QString& name, QWidget* parent, bool readOnly) {
    auto* box = new QLineEdit(parent);
    box->setObjectName(name);
    setReadOnlyLook(*box, readOnly);
    return box;
}

QGroupBox* duesGroup(const QString& name, const QString& title, QWidget* parent) {
    auto* group = new QGroupBox(title, parent);
    group->setObjectName(name);
    return group;
}

QPushButton* duesButton(const QString& name, const QString& caption, QWidget* parent) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    // Inside a QDialog a push button is auto-default, so Enter in a text box would press it.
    button->setAutoDefault(false);
    return button;
}

void acceptWholeNumbers(QLineEdit* box) {
    // Zero digits also match, so the box can be emptied.
    box->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,4}")), box));
}

}  // namespace lumetra
