/*
 * Turns a kind's field list into a form and moves texts between the form and its callers. The
 * constructor calls addInput for each field, which builds the widgets its picker needs and files
 * the edit box in m_edits under its column; later reads and writes go through that map. Pickers
 * fill the same boxes, so texts() returns typed and picked input alike. An organisation pick can
 * also leave a row ID in m_chosen. The spec and the store are held by reference and must outlive
 * the panel.
 */
#include "records/RecordFieldsPanel.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>

#include "platform/ui/ChoiceField.h"
#include "platform/ui/DateField.h"
#include "platform/ui/ReadOnlyLook.h"
#include "platform/ui/RefillingComboBox.h"
#include "records/RecordStore.h"
#include "reference/OrganisationPathDropDown.h"

namespace lumetra {

namespace {
QLabel* fieldLabel(const QString& text, bool required, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    if (required) label->setStyleSheet(QStringLiteral("color: red;"));
    return label;
}

// Limits typing only; setText from code is not held back by a validator. Nine digits keep an
// integer at 999999999 or less, which fits 32 bits. Neither pattern admits a minus sign, and the
// real pattern accepts an empty text, "12." and ".5". Other kinds leave the pattern empty and get
// no validator.
void restrictToNumbers(QLineEdit* edit, FieldKind kind) {
    QString pattern;
    if (kind == FieldKind::Integer) pattern = QStringLiteral("[0-9]{0,9}");
    if (kind == FieldKind::Real || kind == FieldKind::Currency) pattern = QStringLiteral("[0-9]{0,12}(\\.[0-9]{0,6})?");
    if (!pattern.isEmpty()) edit->setValidator(new QRegularExpressionValidator(QRegularExpression(pattern), edit));
}
}  // namespace

RecordFieldsPanel::RecordFieldsPanel(const RecordKindSpec& spec, const RecordStore& store, bool numberBox,
                                     QWidget* parent)
    : QGroupBox(spec.fieldsCaption, parent), m_spec(spec), m_store(store) {
    auto* grid = new QGridLayout(this);
    int row = 0;
    // Without a number box m_number stays null, which is why the methods below test it before use.
    if (numberBox) {
        m_number = new QLineEdit(this);
        m_number->setObjectName(QStringLiteral("编辑框_记录编号"));
        setReadOnlyLook(*m_number, true);
        grid->addWidget(fieldLabel(spec.numberLabel, false, this), row, 0);
        grid->addWidget(m_number, row++, 1);
    }
    for (const RecordField& f : spec.fields) {
        grid->addWidget(fieldLabel(f.label, f.required, this), row, 0);
        grid->addWidget(addInput(f), row++, 1);
    }
    grid->setColumnStretch(1, 1);
}

// Each case has to set both edit and input: the steps after the switch use edit whatever the
// picker is, and the constructor puts input in the grid.
QWidget* RecordFieldsPanel::addInput(const RecordField& f) {
    const QString editName = QStringLiteral("编辑框_") + f.control;
    QLineEdit* edit = nullptr;
    QWidget* input = nullptr;
    switch (f.picker) {
        case RecordPicker::None:
            edit = new QLineEdit(this);
            edit->setObjectName(editName);
            input = edit;
            break;
        case RecordPicker::Date: {
            auto* date = new DateField(f.control, f.label, this);
            edit = date->edit();
            // Being in m_pickers is what makes setInputsEnabled lock this box together with the
            // edit box.
            m_pickers.append(date->dateBox());
            input = date;
            break;
        }
        case RecordPicker::Organisation: {
            input = new QWidget(this);
            edit = new QLineEdit(input);
            edit->setObjectName(editName);
            // The tree floats over the window, under the box.
            auto* orgs = new OrganisationPathDropDown(edit, parentWidget() ? parentWidget() : this,
                                                      QStringLiteral("无"), OrgItemValue::RowId);
            // The box holds only the path text, so the row ID is kept apart under valueColumn; a
            // second pick replaces the first. A field without a valueColumn keeps no ID.
            connect(orgs, &OrganisationPathDropDown::chosen, this,
                    [this, column = f.valueColumn](const QString&, int value) {
                        if (!column.isEmpty()) m_chosen.insert(column, value);
                    });
            auto* row = new QHBoxLayout(input);
            row->setContentsMargins(0, 0, 0, 0);
            row->addWidget(edit, 1);
            // The button is left out of m_pickers, so setInputsEnabled does not touch it and a
            // pick stays possible while the edit box is disabled.
            row->addWidget(orgs->button());
            break;
        }
        case RecordPicker::DropDown: {
            auto* choice = new ChoiceField(QString(), QStringLiteral("组合框_") + f.control, this);
            choice->setItems(f.items);
            if (f.itemSource) choice->setRefill(f.itemSource);
            // The combo's own line edit becomes the field's box. It exists only while the combo is
            // editable.
            edit = choice->combo()->lineEdit();
            m_pickers.append(choice->combo());
            input = choice;
            break;
        }
        default: {
            auto* choice = new ChoiceField(editName, QStringLiteral("组合框_") + f.control, this);
            if (f.picker == RecordPicker::FixedItems) choice->setItems(f.items);
            if (f.itemSource) choice->setRefill(f.itemSource);
            if (f.pickerClearedAtNew) m_clearedAtNew << choice->combo();
            if (f.picker == RecordPicker::UsedValues)
                choice->setRefill([this, column = f.column] { return m_store.usedValues(column); });
            if (f.picker == RecordPicker::OptionTable) choice->setRefill([this, f] { return m_store.optionValues(f); });
            edit = choice->edit();
            m_pickers.append(choice->combo());
            input = choice;
        }
    }
    // A date can always be typed as well as picked.
    edit->setReadOnly(!f.typed && f.picker != RecordPicker::Date);
    if (f.tall) {
        edit->setFixedHeight(2 * edit->sizeHint().height());
        edit->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    }
    // The limit follows the column's kind and not the picker, so a drop-down over an integer
    // column takes digits only as well.
    restrictToNumbers(edit, m_spec.kindOf(f));
    // The column is the key: of two fields with the same column, only the later box could be
    // reached.
    m_edits.insert(f.column, edit);
    return input;
}

RecordTexts RecordFieldsPanel::texts() const {
    RecordTexts out;
    for (auto it = m_edits.begin(); it != m_edits.end(); ++it) out.insert(it.key(), it.value()->text());
    return out;
}

void RecordFieldsPanel::showValues(const RecordValues& values) {
    // Earlier picks go first; otherwise an ID picked for the previous record would still stand in
    // choices() for this one.
    m_chosen.clear();
    // Runs over the spec and not over the given values, so a column missing from them yields a
    // null value and an empty box instead of the previous record's text.
    for (const RecordField& f : m_spec.fields)
        m_edits.value(f.column)->setText(RecordBoxText(values.value(f.column), m_spec.kindOf(f)));
}

void RecordFieldsPanel::showTexts(const RecordTexts& texts) {
    m_chosen.clear();
    // Runs over the given texts, unlike showValues; a column without a box here is skipped.
    for (auto it = texts.begin(); it != texts.end(); ++it)
        if (QLineEdit* e = m_edits.value(it.key())) e->setText(it.value());
}

void RecordFieldsPanel::clear() {
    m_chosen.clear();
    if (m_number) m_number->clear();
    for (QLineEdit* e : std::as_const(m_edits)) e->clear();
    for (QComboBox* c : std::as_const(m_clearedAtNew)) {
        // These drop-downs carry a text of their own beside the edit box. Index -1 drops the
        // selected item, and the edit text is emptied separately because a typed text need not
        // belong to an item.
        c->setCurrentIndex(-1);
        c->setEditText(QString());
    }
}

void RecordFieldsPanel::showNoRecord() {
    if (m_number) m_number->clear();
    for (const RecordField& f : m_spec.fields) {
        const FieldKind kind = m_spec.kindOf(f);
        // The same three kinds that restrictToNumbers limits; a new numeric kind has to be added
        // in both places.
        const bool number = kind == FieldKind::Integer || kind == FieldKind::Real || kind == FieldKind::Currency;
        m_edits.value(f.column)->setText(number ? QStringLiteral("0") : QString());
    }
}

void RecordFieldsPanel::setInputsEnabled(bool enabled) {
    if (m_number) m_number->setEnabled(enabled);
    for (QLineEdit* e : std::as_const(m_edits)) e->setEnabled(enabled);
    // Every picker follows the lock: in browse state nothing changes what the shown record says.
    for (QWidget* picker : std::as_const(m_pickers)) picker->setEnabled(enabled);
}

QString RecordFieldsPanel::number() const {
    // A panel without a number box answers with an empty text, so callers need no check of their
    // own.
    return m_number ? m_number->text() : QString();
}

void RecordFieldsPanel::setNumber(const QString& number) {
    if (m_number) m_number->setText(number);
}

}  // namespace lumetra
