#pragma once

#include <QString>

class QGroupBox;
class QLineEdit;
class QPushButton;
class QWidget;

namespace lumetra {

// Controls built the same way across the dues windows.
QLineEdit* duesBox(const QString& name, QWidget* parent, bool readOnly = false);
QGroupBox* duesGroup(const QString& name, const QString& title, QWidget* parent);
QPushButton* duesButton(const QString& name, const QString& caption, QWidget* parent);

// A whole month count as typed (digits only).
void acceptWholeNumbers(QLineEdit* box);

}  // namespace lumetra
