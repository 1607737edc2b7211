/*
 * Shows and edits the family income data of the current member. The constructor builds the boxes,
 * loads the row and locks the fields; 修改 unlocks them, and 保存 checks the input, writes it through
 * the store and locks again. The snapshot taken at loading is passed to each save, so a row
 * changed elsewhere in the meantime is noticed. Leaving the total or the persons box recalculates
 * the per-capita box.
 */
#include "records/FamilyStatusWindow.h"

#include <QEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include "core/ApplicationContext.h"
#include "core/ChangeNotifier.h"
#include "platform/Money.h"
#include "platform/NumberText.h"
#include "platform/ui/ControlBuilder.h"
#include "platform/ui/Desktop.h"
#include "platform/ui/Prompter.h"
#include "platform/ui/SavePrompts.h"
#include "records/PerCapitaIncome.h"
#include "records/RecordHeaderBox.h"
#include "services/TextFormat.h"

namespace lumetra {

namespace {
// An income box with its unit after it.
QLineEdit* incomeBox(QWidget* parent, QFormLayout* form, const QString& name, const QString& label) {
    auto* row = new QHBoxLayout;
    QLineEdit* box = ControlBuilder(parent, row).box(name);
    // Accepts digits with at most one decimal point and also an empty box, so 1200.50 can be typed
    // but a minus sign cannot. It limits typing only; the amount is still read and checked at
    // saving.
    box->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*(\\.[0-9]*)?")), box));
    row->addWidget(new QLabel(QStringLiteral("元"), parent));
    form->addRow(label, row);
    return box;
}
}  // namespace

// The member number is copied once, so the window stays with this member even if the current
// member changes while it is open.
FamilyStatusWindow::FamilyStatusWindow(Connection& connection, QWidget* parent)
    : QDialog(parent), m_store(connection), m_member(appContext().currentMemberNumber) {
    setObjectName(QStringLiteral("FamilyStatusWindow"));
    setWindowTitle(QStringLiteral("家庭状况"));
    resize(560, 420);

    auto* header = new QGroupBox(QStringLiteral("基本信息"), this);
    auto* headerLayout = new QHBoxLayout(header);
    const auto headerBox = [&](const QString& label, const QString& name) {
        return addRecordHeaderBox(header, headerLayout, label, name);
    };
    m_number = headerBox(QStringLiteral("编号"), QStringLiteral("编辑框_党员编号"));
    m_name = headerBox(QStringLiteral("姓名"), QStringLiteral("编辑框_姓名"));
    m_identity = headerBox(QStringLiteral("当前身份"), QStringLiteral("编辑框_当前身份"));

    auto* form = new QFormLayout;
    const ControlBuilder boxes(this, form);
    m_condition = boxes.box(QStringLiteral("编辑框_经济状况"), QStringLiteral("经济状况"));
    m_total = incomeBox(this, form, QStringLiteral("编辑框_家庭年总收入"), QStringLiteral("家庭年总收入"));
    m_persons = boxes.box(QStringLiteral("编辑框_家庭人口数"), QStringLiteral("家庭人口数"));
    m_perCapita = incomeBox(this, form, QStringLiteral("编辑框_家庭年人均收入"), QStringLiteral("家庭年人均收入"));
    m_cause = boxes.box(QStringLiteral("编辑框_致困原因"), QStringLiteral("致困原因"));
    m_description = boxes.box(QStringLiteral("编辑框_家庭状况说明"), QStringLiteral("家庭状况说明"));
    // The two inputs of the per-capita figure are watched for loss of focus; eventFilter does the
    // calculation.
    m_total->installEventFilter(this);
    m_persons->installEventFilter(this);

    auto* buttons = new QHBoxLayout;
    const ControlBuilder buttonRow(this, buttons);
    buttons->addStretch(1);
    m_modify = buttonRow.button(QStringLiteral("按钮_修改"), QStringLiteral("修改"));
    m_save = buttonRow.button(QStringLiteral("按钮_保存"), QStringLiteral("保存"));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(header);
    layout->addLayout(form);
    layout->addStretch(1);
    layout->addLayout(buttons);

    connect(m_modify, &QPushButton::clicked, this, &FamilyStatusWindow::UnlockFamilyStatusFields);
    connect(m_save, &QPushButton::clicked, this, &FamilyStatusWindow::SaveFamilyStatus);

    // Loading must come first: it sets m_unread, which decides whether locking leaves 修改 enabled.
    LoadFamilyStatus();
    LockFamilyStatusFields();
}

bool FamilyStatusWindow::eventFilter(QObject* watched, QEvent* event) {
    // Recalculates on leaving either box: 50000 and 4 give 12500, and input that cannot be divided
    // empties the box. This replaces a per-capita figure typed by hand, while one typed afterwards
    // stays until either box is left again.
    if (event->type() == QEvent::FocusOut && (watched == m_total || watched == m_persons))
        m_perCapita->setText(ComputePerCapitaIncome(m_total->text(), m_persons->text()));
    // The event is passed on, so the box still handles its own loss of focus.
    return QDialog::eventFilter(watched, event);
}

void FamilyStatusWindow::LoadFamilyStatus() {
    FamilyStatus s;
    // The boxes are filled whatever the result, since the store clears the values first; after a
    // failed read they show blanks and zeros, not old data.
    m_store.load(m_member, s, &m_loaded, &m_unread);
    m_number->setText(m_member);
    m_name->setText(s.name);
    m_identity->setText(s.identity);
    m_condition->setText(s.condition);
    m_total->setText(s.totalIncome.text());
    m_persons->setText(QString::number(s.persons));
    m_perCapita->setText(NumberText(s.perCapitaIncome));
    m_cause->setText(s.cause);
    m_description->setText(s.description);
    if (m_unread) tellRowUnread(this, m_store.connection().lastError());
}

void FamilyStatusWindow::setEditing(bool editing) {
    for (QLineEdit* box : {m_condition, m_total, m_persons, m_perCapita, m_cause, m_description})
        box->setEnabled(editing);
    // After a failed read 修改 stays disabled, because there is no snapshot to compare a save with
    // and the boxes do not show what is stored.
    m_modify->setEnabled(!editing && !m_unread);
    m_save->setEnabled(editing);
}

void FamilyStatusWindow::UnlockFamilyStatusFields() {
    // The method is public, so it checks for itself and does not rely on the disabled button.
    if (m_unread) return;
    setEditing(true);
}

void FamilyStatusWindow::LockFamilyStatusFields() {
    setEditing(false);
}

void FamilyStatusWindow::SaveFamilyStatus() {
    // Both inputs are checked before anything is written. A refusal returns with the fields still
    // unlocked and the typing kept.
    const TypedMoney total = readMoneyField(QStringLiteral("家庭年总收入"), m_total->text());
    if (!total.ok()) {
        prompter().information(this, total.refusal);
        return;
    }
    const std::optional<qint64> persons = ReadPersonCount(m_persons->text());
    if (!persons) {
        prompter().information(this, QStringLiteral("家庭人口数应为0或正整数！"));
        m_persons->setFocus();
        return;
    }
    // Name and identity stay empty here: they are shown in the header but are not among the
    // columns that save writes.
    FamilyStatus s;
    s.condition = m_condition->text();
    s.totalIncome = total.value;
    s.persons = *persons;
    // Taken from the box as it stands and not recalculated, so a figure corrected by hand is what
    // gets stored.
    s.perCapitaIncome = PlainNumber(m_perCapita->text().trimmed());
    s.cause = m_cause->text();
    s.description = m_description->text();
    const WriteResult r = m_store.save(m_member, s, m_loaded);
    // Checked before the general failure, because a changed or removed row needs a choice from the
    // user and not just a message.
    if (r.rowChange != RowChange::None) {
        // The typing stays unless the operator asks for the member as stored now.
        if (askReloadAfterRowChange(this, r.rowChange)) {
            LoadFamilyStatus();
            LockFamilyStatusFields();
        }
        return;
    }
    if (!r) {
        prompter().information(this, QStringLiteral("信息保存失败！"));
        return;
    }
    // Shows the amount as it was read, which may be written differently from what was typed.
    m_total->setText(total.value.text());
    LockFamilyStatusFields();
    // Reached only after a successful write, so listeners that read the member again find the new
    // values.
    changeNotifier().membersChanged({m_member});
    emit saved(m_member);
}

void OpenFamilyStatusWindow(QWidget* parent) {
    // Dereferences the shared connection, so one must be set before this is called. The window
    // lives on the stack, and runModal has to finish before it is destroyed.
    FamilyStatusWindow window(*appContext().sharedConnection, parent);
    Desktop::runModal(window);
}

}  // namespace lumetra
