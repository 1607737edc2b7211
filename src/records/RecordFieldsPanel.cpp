#include "records/RecordFieldsPanel.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>

#include "platform/ui/RefillingComboBox.h"
#include "records/RecordStore.h"

namespace lumetra {

namespace {
QLabel* fieldLabel(const QString& text, bool required, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    if (required) label->setStyleSheet(QStringLiteral("color: red;"));
    return label;
}
}  // namespace

RecordFieldsPanel::RecordFieldsPanel(const RecordKindSpec& spec, const RecordStore& store, bool numberBox,
                                     QWidget* parent)
    : QGroupBox(spec.fieldsCaption, parent), m_spec(spec), m_store(store) {
    auto* grid = new QGridLayout(this);
    int row = 0;
    if (numberBox) {
        m_number = new QLineEdit(this);
        m_number->setObjectName(QStringLiteral("编辑框_记录编号"));
        m_number->setReadOnly(true);
        grid->addWidget(fieldLabel(QStringLiteral("记录编号"), false, this), row, 0);
        grid->addWidget(m_number, row++, 1);
    }
    for (const RecordField& f : spec.fields) {
        auto* edit = new QLineEdit(this);
        edit->setObjectName(QStringLiteral("编辑框_") + f.control);
        edit->setReadOnly(!f.typed);
        switch (spec.kindOf(f)) {
            case FieldKind::Integer:
                edit->setValidator(
                    new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,9}")), edit));
                break;
            case FieldKind::Real:
            case FieldKind::Currency:
                edit->setValidator(new QRegularExpressionValidator(
                    QRegularExpression(QStringLiteral("[0-9]{0,12}(\\.[0-9]{0,6})?")), edit));
                break;
            default:
                break;
        }
        m_edits.insert(f.column, edit);
        grid->addWidget(fieldLabel(f.label, f.required, this), row, 0);
        grid->addWidget(edit, row, 1);
        addPicker(f, grid, row);
        ++row;
    }
    grid->setColumnStretch(1, 1);
}

void RecordFieldsPanel::addPicker(const RecordField& f, QGridLayout* grid, int row) {
    if (f.picker == RecordPicker::None || f.picker == RecordPicker::Date) return;
    auto* combo = new RefillingComboBox(this);
    combo->setObjectName(QStringLiteral("组合框_") + f.control);
    if (f.picker == RecordPicker::FixedItems) combo->addItems(f.items);
    QLineEdit* edit = m_edits.value(f.column);
    if (f.picker == RecordPicker::UsedValues || f.picker == RecordPicker::OptionTable) {
        connect(combo, &RefillingComboBox::aboutToShowPopup, this, [this, combo, f] {
            combo->clear();
            combo->addItems(f.picker == RecordPicker::UsedValues ? m_store.usedValues(f.column)
                                                                 : m_store.optionValues(f));
        });
    }
    connect(combo, &QComboBox::activated, edit, [combo, edit](int index) { edit->setText(combo->itemText(index)); });
    grid->addWidget(combo, row, 2);
    m_pickers.append({combo, f.pickerAlwaysEnabled});
}

RecordTexts RecordFieldsPanel::texts() const {
    RecordTexts out;
    for (auto it = m_edits.begin(); it != m_edits.end(); ++it) out.insert(it.key(), it.value()->text());
    return out;
}

void RecordFieldsPanel::showValues(const RecordValues& values) {
    for (const RecordField& f : m_spec.fields)
        m_edits.value(f.column)->setText(RecordBoxText(values.value(f.column), m_spec.kindOf(f)));
}

void RecordFieldsPanel::clear() {
    if (m_number) m_number->clear();
    for (QLineEdit* e : std::as_const(m_edits)) e->clear();
}

void RecordFieldsPanel::setInputsEnabled(bool enabled) {
    if (m_number) m_number->setEnabled(enabled);
    for (QLineEdit* e : std::as_const(m_edits)) e->setEnabled(enabled);
    for (const auto& [picker, neverLocked] : std::as_const(m_pickers))
        if (!neverLocked) picker->setEnabled(enabled);
}

QString RecordFieldsPanel::number() const {
    return m_number ? m_number->text() : QString();
}

void RecordFieldsPanel::setNumber(const QString& number) {
    if (m_number) m_number->setText(number);
}

}  // namespace lumetra
