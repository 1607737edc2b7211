#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLayout;
class QLineEdit;
class QPushButton;
class QWidget;

namespace lumetra {

// Creates a window's controls, each with its object name and parent. Given a layout, the builder
// also places each control: on a form it becomes a row under its label (or a row of its own when
// the label is empty); on a box or any other layout it is added next.
class ControlBuilder {
public:
    explicit ControlBuilder(QWidget* parent, QLayout* layout = nullptr);

    // The same parent, placing into another layout.
    [[nodiscard]] ControlBuilder into(QLayout* layout) const;

    QLineEdit* box(const QString& name, const QString& label = {}) const;
    // An edit box that shows dots for what is typed.
    QLineEdit* passwordBox(const QString& name, const QString& label = {}) const;
    // A push button that never becomes a dialog's default button: Enter in a box presses nothing.
    QPushButton* button(const QString& name, const QString& caption) const;
    QComboBox* combo(const QString& name, const QStringList& items = {}, const QString& current = {},
                     const QString& label = {}) const;
    // A date box that pops a calendar.
    QDateEdit* dateBox(const QString& name, const QDate& date, const QString& label = {}) const;
    QLabel* label(const QString& name, const QString& text) const;
    QCheckBox* checkBox(const QString& name, const QString& caption) const;
    QGroupBox* group(const QString& name, const QString& title = {}) const;

private:
    template <class Control>
    Control* place(Control* control, const QString& name, const QString& label) const;

    QWidget* m_parent;
    QLayout* m_layout;
};

}  // namespace lumetra
