/*
 * Joins a drop-down and an optional edit box into one field with a single text value. text() and
 * setText() work on the edit box when there is one and on the drop-down otherwise. Opening the
 * list runs refill() first, and choosing an item goes through setText() before picked() is
 * emitted, so a receiver that calls text() already gets the new value.
 */
#include "platform/ui/ChoiceField.h"

#include <QAbstractItemView>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QSignalBlocker>

#include "platform/ui/RefillingComboBox.h"
#include "platform/ui/WindowPlacement.h"

namespace lumetra {

ChoiceField::ChoiceField(const QString& editName, const QString& comboName, QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_combo = new RefillingComboBox(this);
    m_combo->setObjectName(comboName);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    if (!editName.isEmpty()) {
        m_edit = new QLineEdit(this);
        m_edit->setObjectName(editName);
        m_edit->setReadOnly(true);
        m_combo->setFixedWidth(22);
        row->addWidget(m_edit, 1);
        setFocusProxy(m_edit);
    } else {
        m_combo->setEditable(true);
        // Without this, pressing Enter after typing would add the typed text to the list as a new
        // item.
        m_combo->setInsertPolicy(QComboBox::NoInsert);
        setFocusProxy(m_combo);
    }
    row->addWidget(m_combo, m_edit ? 0 : 1);
    connect(m_combo, &RefillingComboBox::aboutToShowPopup, this, &ChoiceField::refill);
    // The list of a narrow button beside its box opens under the box, not beside the button.
    if (m_edit)
        connect(m_combo, &RefillingComboBox::popupShown, this,
                [this] { placePopupUnder(*m_combo->view()->window(), *this); });
    connect(m_combo, &QComboBox::activated, this, [this](int index) {
        const QString t = m_combo->itemText(index);
        setText(t);
        emit picked(t);
    });
}

// In the drop-down-only form, clearing the list also loses the text, so the value is read first
// and put back at the end.
void ChoiceField::setItems(const QStringList& items) {
    const QString value = text();
    const QSignalBlocker block(m_combo);
    m_combo->clear();
    m_combo->addItems(items);
    // A narrow drop-down beside its box still opens a list wide enough for its items.
    if (m_edit) m_combo->view()->setMinimumWidth(m_combo->view()->sizeHintForColumn(0) + 24);
    if (m_edit) {
        // addItems() makes the first item current in an empty drop-down; the value is in the edit
        // box, so no item is left chosen.
        m_combo->setCurrentIndex(-1);
    } else {
        setText(value);
    }
}

QStringList ChoiceField::items() const {
    QStringList out;
    for (int i = 0; i < m_combo->count(); ++i) out << m_combo->itemText(i);
    return out;
}

void ChoiceField::setRefill(std::function<QStringList()> source) {
    m_source = std::move(source);
}

void ChoiceField::refill() {
    if (m_source) setItems(m_source());
}

QString ChoiceField::text() const {
    return m_edit ? m_edit->text() : m_combo->currentText();
}

void ChoiceField::setText(const QString& text) {
    if (m_edit) {
        m_edit->setText(text);
        return;
    }
    const QSignalBlocker block(m_combo);
    int index = m_combo->findText(text, Qt::MatchExactly);
    if (index < 0 && !m_combo->isEditable() && !text.isEmpty()) {
        // A fixed drop-down shows a value outside its list as an item of its own.
        m_combo->addItem(text);
        index = m_combo->count() - 1;
    }
    m_combo->setCurrentIndex(index);
    // Comes after setCurrentIndex(), which may overwrite the typed text; this way a text that
    // matches no item (index -1) still shows.
    if (m_combo->isEditable()) m_combo->setEditText(text);
}

}  // namespace lumetra
