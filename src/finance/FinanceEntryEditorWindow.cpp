/*
 * Edits one finance entry, a new one or the one selected in the context, and writes it through
 * FinanceEntryStore. The context's financeEntryMode is read once, at construction, and settles
 * which of the two the window is for. In a window for new entries m_saved then chooses between
 * insert and update, while m_loaded carries the remembered row, by which a save can be refused
 * when the row has changed meanwhile. The fields start locked and are opened by
 * StartNewFinanceEntry or StartFinanceEntryEdit; after a failed read m_unread keeps them locked.
 */
#include "finance/FinanceEntryEditorWindow.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/ApplicationContext.h"
#include "finance/FinanceEntryStore.h"
#include "platform/Clock.h"
#include "platform/NumberText.h"
#include "platform/ui/ChoiceField.h"
#include "platform/ui/ControlBuilder.h"
#include "platform/ui/DateField.h"
#include "platform/ui/Prompter.h"
#include "platform/ui/ReadOnlyLook.h"
#include "platform/ui/SavePrompts.h"
#include "services/TextFormat.h"

namespace lumetra {

namespace {

// A required field gets the magenta label that the save message refers to as 紫色. The label takes
// its parent from the form, which has none until it is in the window's layout, so the constructor
// adds the form there first.
QLabel* fieldLabel(QFormLayout* form, const QString& text, QWidget* field, bool required) {
    auto* label = new QLabel(text, form->parentWidget());
    label->setObjectName(QStringLiteral("标签_") + text);
    if (required) label->setStyleSheet(QStringLiteral("color: rgb(255, 0, 255);"));
    form->addRow(label, field);
    return label;
}

// The edit is made writable, so that a text missing from the choices can be typed.
ChoiceField* choice(const QString& column, QWidget* parent) {
    auto* field = new ChoiceField(QStringLiteral("编辑框_") + column, QStringLiteral("组合框_") + column, parent);
    field->edit()->setReadOnly(false);
    return field;
}

}  // namespace

// Mode 1 means new entries; any other value edits the selected one. It is kept in a member, so
// later saves do not depend on the shared context.
FinanceEntryEditorWindow::FinanceEntryEditorWindow(QWidget* parent)
    : QDialog(parent), m_newEntries(appContext().financeEntryMode == 1) {
    setObjectName(QStringLiteral("FinanceEntryEditorWindow"));
    setWindowTitle(QStringLiteral("财务信息编辑"));
    resize(420, 330);

    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    layout->addLayout(form);
    m_number = new QLineEdit(this);
    m_number->setObjectName(QStringLiteral("编辑框_财务编号"));
    setReadOnlyLook(*m_number, true);
    fieldLabel(form, QStringLiteral("财务编号"), m_number, false);
    m_date = new DateField(QStringLiteral("发生日期"), QStringLiteral("发生日期"), this);
    fieldLabel(form, QStringLiteral("发生日期"), m_date, true);
    m_kind = choice(QStringLiteral("收支类别"), this);
    m_kind->setItems({QStringLiteral("收入"), QStringLiteral("支出")});
    fieldLabel(form, QStringLiteral("收支类别"), m_kind, true);
    m_category = choice(QStringLiteral("经费类别"), this);
    fieldLabel(form, QStringLiteral("经费类别"), m_category, true);
    m_summary = choice(QStringLiteral("收支摘要"), this);
    fieldLabel(form, QStringLiteral("收支摘要"), m_summary, false);
    m_handler = choice(QStringLiteral("经手人"), this);
    fieldLabel(form, QStringLiteral("经手人"), m_handler, false);
    m_amount = new QLineEdit(this);
    m_amount->setObjectName(QStringLiteral("编辑框_发生金额"));
    m_amountLabel = new QLabel(QStringLiteral("发生金额"), this);
    m_amountLabel->setObjectName(QStringLiteral("标签_发生金额"));
    form->addRow(m_amountLabel, m_amount);

    auto* buttons = new QHBoxLayout;
    layout->addLayout(buttons);
    const ControlBuilder row(this, buttons);
    m_new = row.button(QStringLiteral("按钮_新增"), QStringLiteral("新增"));
    m_modify = row.button(QStringLiteral("按钮_修改"), QStringLiteral("修改"));
    m_save = row.button(QStringLiteral("按钮_保存"), QStringLiteral("保存"));

    // Callbacks, not fixed items as for 收支类别: the store is queried when the field asks for its
    // choices.
    m_summary->setRefill([this] { return store().columnValues(QStringLiteral("收支摘要")); });
    m_handler->setRefill([this] { return store().columnValues(QStringLiteral("经手人")); });
    connect(m_kind, &ChoiceField::picked, this,
            [this](const QString& kind) { colourAmount(kind == QStringLiteral("收入"), true); });
    connect(m_new, &QPushButton::clicked, this, &FinanceEntryEditorWindow::StartNewFinanceEntry);
    connect(m_modify, &QPushButton::clicked, this, &FinanceEntryEditorWindow::StartFinanceEntryEdit);
    connect(m_save, &QPushButton::clicked, this, &FinanceEntryEditorWindow::SaveFinanceEntry);

    for (QWidget* w :
         std::initializer_list<QWidget*>{m_number, m_date, m_kind, m_category, m_summary, m_handler, m_amount, m_save})
        w->setEnabled(false);
    // Locked boxes stay readable.
    keepLockedTextReadable(*this);
    FillFundCategoryCombo();
    if (m_newEntries) {
        StartNewFinanceEntry();
    } else {
        m_new->hide();
        // Loading comes first because it sets m_unread, which StartFinanceEntryEdit checks before
        // it unlocks anything.
        LoadFinanceEntry();
        StartFinanceEntryEdit();
    }
}

FinanceEntryEditorWindow::~FinanceEntryEditorWindow() {
    // Back to the edit mode, so that a later editor adds entries only when its opener sets 1
    // again.
    appContext().financeEntryMode = 0;
}

// Makes a store for each call over the shared finance connection. That connection has to exist
// before the window is built, since the constructor already reads the fund categories through it.
FinanceEntryStore FinanceEntryEditorWindow::store() const {
    return FinanceEntryStore(*appContext().financeConnection);
}

void FinanceEntryEditorWindow::FillFundCategoryCombo() {
    m_category->setItems(store().fundCategories());
}

// The save button goes with the fields, so nothing can be saved while they are locked.
void FinanceEntryEditorWindow::EnableFinanceEntryFields(bool enabled) {
    for (QWidget* w :
         std::initializer_list<QWidget*>{m_number, m_date, m_kind, m_category, m_summary, m_handler, m_amount, m_save})
        w->setEnabled(enabled);
}

void FinanceEntryEditorWindow::ClearFinanceEntryFields() {
    m_number->clear();
    m_date->clear();
    for (ChoiceField* f : {m_kind, m_category, m_summary, m_handler}) f->clear();
    m_amount->clear();
    // The colours go too, since an empty entry has no 收支类别 to take them from.
    m_amount->setStyleSheet(QString());
    m_amountLabel->setStyleSheet(QString());
}

// The number is set after the clearing, which would wipe it. It is only a proposal for the current
// year: the insert may store another one. 新增 and 修改 stay disabled until a save succeeds.
void FinanceEntryEditorWindow::StartNewFinanceEntry() {
    m_new->setEnabled(false);
    m_modify->setEnabled(false);
    EnableFinanceEntryFields(true);
    ClearFinanceEntryFields();
    m_number->setText(store().NextFinanceNumber(Clock::today().year()));
    // Without this, a second new entry in the same window would be sent as an update of the one
    // saved before.
    m_saved = false;
}

// Leaves m_saved alone, so that a change made after a save updates the entry just stored.
void FinanceEntryEditorWindow::StartFinanceEntryEdit() {
    if (m_unread) return;
    m_new->setEnabled(false);
    m_modify->setEnabled(false);
    EnableFinanceEntryFields(true);
}

void FinanceEntryEditorWindow::LoadFinanceEntry() {
    loadEntry(appContext().selectedFinanceNumber);
}

// Serves both the opening of an existing entry and the reload after a refused save.
void FinanceEntryEditorWindow::loadEntry(const QString& number) {
    FinanceEntry entry;
    // Remembered first: a change between the two reads makes the save refuse, not overwrite it.
    bool readFailed = false;
    m_loaded.load(*appContext().financeConnection, {number}, &readFailed);
    m_unread = readFailed;
    // The fields are locked so that blank or older text cannot be saved over a row that was not
    // read.
    if (m_unread) {
        EnableFinanceEntryFields(false);
        m_modify->setEnabled(false);
        tellRowUnread(this, appContext().financeConnection->lastError());
        return;
    }
    // In a window for new entries this also chooses the next save: an entry found leads to an
    // update, none found to an insert.
    m_saved = store().load(number, entry);
    m_number->setText(number);
    if (entry.date.isValid())
        m_date->showStored(QDateTime(entry.date, QTime(0, 0)));
    else
        m_date->clear();
    m_kind->setText(entry.kind);
    m_category->setText(entry.fundCategory);
    m_summary->setText(entry.summary);
    m_handler->setText(entry.handler);
    m_amount->setText(entry.amount.text());
    colourAmount(entry.kind == QStringLiteral("收入"), false);
}

// Only income is tested for, so 支出 and any other text take the red branch. Picking 收入 gives a
// label of rgb(0, 255, 0), loading it rgb(0, 128, 0); the box is rgb(128, 160, 128) with black
// text both times.
void FinanceEntryEditorWindow::colourAmount(bool income, bool chosen) {
    // A choice lights the label a brighter green than a load does.
    const QString label = income ? (chosen ? QStringLiteral("rgb(0, 255, 0)") : QStringLiteral("rgb(0, 128, 0)"))
                                 : QStringLiteral("rgb(255, 0, 0)");
    const QString box = income ? QStringLiteral("rgb(128, 160, 128)") : QStringLiteral("rgb(255, 0, 0)");
    // The amount's own colour stays readable on either background, enabled or not.
    const QString text = income ? QStringLiteral("black") : QStringLiteral("white");
    m_amountLabel->setStyleSheet(QStringLiteral("color: %1;").arg(label));
    m_amount->setStyleSheet(QStringLiteral("QLineEdit { background-color: %1; color: %2; }").arg(box, text));
}

// The checks run in order: required fields, amount, sign, date. The first one that fails ends the
// save before anything is written, with the typing kept.
void FinanceEntryEditorWindow::SaveFinanceEntry() {
    if (m_date->text().trimmed().isEmpty() || m_kind->text().isEmpty() || m_category->text().isEmpty()) {
        prompter().information(this, QStringLiteral("紫色的项目必须填写才能保存！"));
        return;
    }
    const TypedMoney amount = readMoneyField(QStringLiteral("发生金额"), m_amount->text());
    if (!amount.ok()) {
        prompter().information(this, amount.refusal);
        return;
    }
    FinanceEntry entry;
    entry.amount = amount.value;
    // Zero and negative amounts are refused for expenses as well; the direction is told by 收支类别,
    // not by a sign.
    if (entry.amount <= Money()) {
        prompter().information(this, QStringLiteral("发生金额必须大于0"));
        return;
    }
    QDateTime date;
    if (!m_date->readOrRefuse(this, date)) return;
    // A date the system reads as the empty one (1899 and before) leaves the entry without a date.
    if (isEmptyDate(date)) {
        prompter().information(this, QStringLiteral("发生日期必须填写！"));
        m_date->edit()->setFocus();
        return;
    }
    entry.number = m_number->text();
    entry.date = date.date();
    entry.kind = m_kind->text();
    entry.fundCategory = m_category->text();
    entry.summary = m_summary->text();
    entry.handler = m_handler->text();
    // A new entry is inserted once; later saves of the same entry update it.
    const bool insert = m_newEntries && !m_saved;
    // Kept apart because the insert may replace entry.number; the reload and the final message
    // need the number the operator saw.
    const QString shown = entry.number;
    const ExecResult r = insert ? store().insert(entry, &m_loaded) : store().update(entry, &m_loaded);
    // Tested before the general failure, because a changed row offers a reload where other
    // failures only give a message.
    if (r.rowChange != RowChange::None) {
        // The typing stays unless the operator asks for the entry as stored now.
        if (askReloadAfterRowChange(this, r.rowChange)) loadEntry(shown);
        return;
    }
    // m_saved is unchanged here, so another try takes the same path, insert or update.
    if (!r) {
        prompter().information(this, QStringLiteral("数据保存失败！"));
        return;
    }
    m_number->setText(entry.number);  // a number taken meanwhile was replaced by the next free one
    // The fields stay unlocked, so the operator can correct and save again at once. Enabling 新增
    // does not bring it back in a window where it was hidden.
    m_saved = true;
    m_modify->setEnabled(true);
    m_new->setEnabled(true);
    prompter().information(this, savedNumberMessage(QStringLiteral("数据保存成功！"), shown, entry.number));
}

}  // namespace lumetra
