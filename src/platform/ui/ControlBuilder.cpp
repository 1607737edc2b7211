/*
 * Builds named child controls for one parent widget and, when it has a layout, puts them there in
 * the order of the calls. The public methods create a control, set what is special to its type and
 * hand it to place(), which names it and adds it to the layout. The builder keeps just two
 * pointers, so copies made by into() are cheap and share the parent.
 */
#include "platform/ui/ControlBuilder.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace lumetra {

ControlBuilder::ControlBuilder(QWidget* parent, QLayout* layout) : m_parent(parent), m_layout(layout) {}

ControlBuilder ControlBuilder::into(QLayout* layout) const {
    return ControlBuilder(m_parent, layout);
}

// The layout's real type decides the placing: a form takes a row, another layout takes the control
// alone, where the label text is not used. With no layout the control is only named, and the
// caller must position it.
template <class Control>
Control* ControlBuilder::place(Control* control, const QString& name, const QString& label) const {
    control->setObjectName(name);
    if (auto* form = qobject_cast<QFormLayout*>(m_layout)) {
        if (label.isEmpty())
            form->addRow(control);
        else
            form->addRow(label, control);
    } else if (m_layout) {
        m_layout->addWidget(control);
    }
    return control;
}

QLineEdit* ControlBuilder::box(const QString& name, const QString& label) const {
    return place(new QLineEdit(m_parent), name, label);
}

QLineEdit* ControlBuilder::passwordBox(const QString& name, const QString& label) const {
    QLineEdit* e = box(name, label);
    e->setEchoMode(QLineEdit::Password);
    return e;
}

QPushButton* ControlBuilder::button(const QString& name, const QString& caption) const {
    auto* b = new QPushButton(caption, m_parent);
    b->setAutoDefault(false);
    return place(b, name, {});
}

QComboBox* ControlBuilder::combo(const QString& name, const QStringList& items, const QString& current,
                                 const QString& label) const {
    auto* c = new QComboBox(m_parent);
    c->addItems(items);
    // The combo is not editable, so a text that is no item changes nothing: with items A and B and
    // current C, A stays chosen.
    if (!current.isEmpty()) c->setCurrentText(current);
    return place(c, name, label);
}

QDateEdit* ControlBuilder::dateBox(const QString& name, const QDate& date, const QString& label) const {
    auto* d = new QDateEdit(date, m_parent);
    d->setCalendarPopup(true);
    return place(d, name, label);
}

QLabel* ControlBuilder::label(const QString& name, const QString& text) const {
    return place(new QLabel(text, m_parent), name, {});
}

QCheckBox* ControlBuilder::checkBox(const QString& name, const QString& caption) const {
    return place(new QCheckBox(caption, m_parent), name, {});
}

QGroupBox* ControlBuilder::group(const QString& name, const QString& title) const {
    return place(new QGroupBox(title, m_parent), name, {});
}

}  // namespace lumetra
