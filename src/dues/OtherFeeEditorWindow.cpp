/*
 * Edits one fee record of the current member in a dialog that either adds or modifies, as the
 * application context says when it opens. Adding starts with a proposed number, modifying with the
 * stored record; both then unlock the boxes. A save checks the boxes, gathers them into a
 * FeeRecord and hands it to the fee store with m_loaded, the row the store compares against and
 * renews. After a successful save the boxes lock and the receipt can be printed from what was
 * stored.
 */
#include "dues/OtherFeeEditorWindow.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/ApplicationContext.h"
#include "dues/DuesReceipts.h"
#include "dues/DuesWidgets.h"
#include "dues/OtherFeeStore.h"
#include "platform/Clock.h"
#include "platform/NumberText.h"
#include "platform/ui/DateField.h"
#include "platform/ui/Prompter.h"
#include "platform/ui/ReadOnlyLook.h"
#include "platform/ui/SavePrompts.h"
#include "services/TextFormat.h"

namespace lumetra {

namespace {
// Combo entries are code, star, name, so "07*Badge" gives "07". Empty text gives an empty code.
// This relies on codes that hold no star themselves.
QString itemCodeOf(const QString& itemText) {
    return itemText.section(QLatin1Char('*'), 0, 0);
}
}  // namespace

// The order matters here: the controls exist before they are connected, the items are filled
// before a record is loaded, and the mode is settled last because it starts the add or the load.
OtherFeeEditorWindow::OtherFeeEditorWindow(QWidget* parent) : QDialog(parent), m_loaded(FeeRecordRow()) {
    setObjectName(QStringLiteral("OtherFeeEditorWindow"));
    setWindowTitle(QStringLiteral("缴费信息编辑"));
    resize(620, 360);
    auto* area = duesGroup(QStringLiteral("分组框_收款编辑区"), QString(), this);
    m_area = area;
    m_number = duesBox(QStringLiteral("编辑框_收款编号"), area, true);
    m_paidAt = new DateField(QStringLiteral("缴费时间"), QStringLiteral("缴费时间"), area);
    m_item = new QComboBox(area);
    m_item->setObjectName(QStringLiteral("组合框_缴费项目"));
    m_payer = duesBox(QStringLiteral("编辑框_交款人"), area);
    m_collector = duesBox(QStringLiteral("编辑框_收费员"), area);
    m_firstPeriod = duesBox(QStringLiteral("编辑框_起始周期"), area);
    m_lastPeriod = duesBox(QStringLiteral("编辑框_截止周期"), area);
    m_periods = duesBox(QStringLiteral("编辑框_缴费周期数"), area);
    acceptWholeNumbers(m_periods);
    m_standard = duesBox(QStringLiteral("编辑框_周期缴费标准"), area);
    m_amount = duesBox(QStringLiteral("编辑框_缴费金额"), area);
    m_remark = duesBox(QStringLiteral("编辑框_缴费说明"), area);
    m_itemPeriod = duesBox(QStringLiteral("编辑框_缴费周期"), area, true);
    auto* grid = new QGridLayout(area);
    int row = 0, col = 0;
    // Lays out two label and box pairs to a row: col 0 uses grid columns 0 and 1, col 1 uses 2 and
    // 3, then col returns to 0 and the row advances. The order of the calls below is therefore the
    // order on screen.
    const auto place = [&](const QString& label, QWidget* box) {
        grid->addWidget(new QLabel(label, area), row, col * 2);
        grid->addWidget(box, row, col * 2 + 1);
        if (++col == 2) col = 0, ++row;
    };
    place(QStringLiteral("缴费编号"), m_number);
    place(QStringLiteral("缴费时间"), m_paidAt);
    place(QStringLiteral("缴费项目"), m_item);
    place(QStringLiteral("缴费周期"), m_itemPeriod);
    place(QStringLiteral("交款人"), m_payer);
    place(QStringLiteral("收费员"), m_collector);
    place(QStringLiteral("起始周期"), m_firstPeriod);
    place(QStringLiteral("截止周期"), m_lastPeriod);
    place(QStringLiteral("缴费周期数"), m_periods);
    place(QStringLiteral("周期缴费标准"), m_standard);
    place(QStringLiteral("缴费金额"), m_amount);
    place(QStringLiteral("缴费说明"), m_remark);

    m_new = duesButton(QStringLiteral("按钮_新增"), QStringLiteral("新增"), this);
    m_modify = duesButton(QStringLiteral("按钮_修改"), QStringLiteral("修改"), this);
    m_save = duesButton(QStringLiteral("按钮_保存"), QStringLiteral("保存"), this);
    m_print = duesButton(QStringLiteral("按钮_打印收据"), QStringLiteral("打印收据"), this);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    for (QPushButton* b : {m_new, m_modify, m_save, m_print}) buttons->addWidget(b);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(area);
    layout->addLayout(buttons);

    // activated fires for the operator's choice but not for setCurrentIndex, so showing a stored
    // record does not replace its standard with the item's present one.
    connect(m_item, &QComboBox::activated, this, &OtherFeeEditorWindow::ApplyFeeItem);
    // textChanged fires for setText as well as for typing, so a standard filled in by ApplyFeeItem
    // recomputes the amount at once.
    connect(m_periods, &QLineEdit::textChanged, this, &OtherFeeEditorWindow::showAmount);
    connect(m_standard, &QLineEdit::textChanged, this, &OtherFeeEditorWindow::showAmount);
    connect(m_new, &QPushButton::clicked, this, &OtherFeeEditorWindow::addNew);
    connect(m_modify, &QPushButton::clicked, this, &OtherFeeEditorWindow::UnlockFeeEditor);
    connect(m_save, &QPushButton::clicked, this, &OtherFeeEditorWindow::SaveFeeRecord);
    connect(m_print, &QPushButton::clicked, this, &OtherFeeEditorWindow::PrintEditedFeeReceipt);

    FillFeeItemCombo();
    // Set after the connections, so showAmount runs and the amount box starts with a zero amount
    // instead of being blank.
    m_periods->setText(QStringLiteral("0"));
    // Stays off until a save succeeds, in modify mode too, so a receipt cannot be printed from
    // unsaved typing.
    m_print->setEnabled(false);
    // The mode is read once and kept, while the member and the selected record number are read
    // from the context again at each load and save.
    m_addMode = appContext().feeEditAddMode == 1;
    m_modify->setVisible(!m_addMode);
    m_new->setVisible(m_addMode);
    if (m_addMode) {
        m_paidAt->showStored(QDateTime(Clock::today(), QTime(0, 0)));
        addNew();
    } else {
        // Must come before the unlock, which looks at the m_unread flag set by the load.
        LoadFeeRecord();
        UnlockFeeEditor();
    }
}

void OtherFeeEditorWindow::FillFeeItemCombo() {
    m_item->clear();
    for (const FeeItem& item : ReadFeeItems(*appContext().sharedConnection))
        m_item->addItem(item.code + QLatin1Char('*') + item.name);
    // Adding to an empty combo box selects its first entry. Clearing that makes the operator
    // choose, and SaveFeeRecord refuses while the text is empty.
    m_item->setCurrentIndex(-1);
}

// Starts a fee with a proposed number and the current user as collector. The other boxes keep
// their text, so a second fee can be entered from the first. The number is not final: the insert
// settles it again.
void OtherFeeEditorWindow::addNew() {
    m_number->setText(NextFeeNumber(*appContext().sharedConnection, Clock::today()));
    m_collector->setText(appContext().currentUserName);
    UnlockFeeEditor();
}

void OtherFeeEditorWindow::LoadFeeRecord() {
    const ApplicationContext& ctx = appContext();
    FeeRecord r;
    // Remembered first: a change between the two reads makes the save refuse, not overwrite it.
    bool readFailed = false;
    // The key values follow the column order given in FeeRecordRow: fee number, then member
    // number.
    m_loaded.load(*ctx.sharedConnection, {ctx.selectedFeeRecordNumber, ctx.currentMemberNumber}, &readFailed);
    // Set on success as well as on failure, so a later reload that works lifts the block on
    // editing.
    m_unread = readFailed;
    if (m_unread) {
        tellRowUnread(this, ctx.sharedConnection->lastError());
        return;
    }
    // With no such record, the boxes keep what they showed.
    if (!ReadFeeRecord(*ctx.sharedConnection, ctx.currentMemberNumber, ctx.selectedFeeRecordNumber, r)) return;
    m_number->setText(ctx.selectedFeeRecordNumber);
    m_paidAt->showStored(r.paidAt);
    for (int i = 0; i < m_item->count(); ++i)
        if (m_item->itemText(i).startsWith(r.item)) {
            m_item->setCurrentIndex(i);
            break;
        }
    m_standard->setText(r.standard.text());
    m_payer->setText(r.payer);
    m_collector->setText(r.collector);
    m_remark->setText(r.remark);
    m_amount->setText(r.amount.text());
    m_firstPeriod->setText(r.firstPeriod);
    m_lastPeriod->setText(r.lastPeriod);
    m_periods->setText(QString::number(r.periods));
}

// Reads the items again instead of keeping them from the combo fill, so the standard is the one
// stored now. A code no longer in the table leaves both boxes as they were.
void OtherFeeEditorWindow::ApplyFeeItem() {
    const QString code = itemCodeOf(m_item->currentText());
    for (const FeeItem& item : ReadFeeItems(*appContext().sharedConnection))
        if (item.code == code) {
            m_itemPeriod->setText(item.period);
            m_standard->setText(item.standard.text());
        }
}

// Standard times periods: 50 and 3 give 150. A standard that cannot be read counts as zero while
// typing; the save is where it gets refused. An amount typed by hand stays until the standard or
// the period count changes.
void OtherFeeEditorWindow::showAmount() {
    const Money standard = readMoney(m_standard->text()).value_or(Money());
    m_amount->setText((standard * qint64(PlainNumber(m_periods->text()))).text());
}

// The checks run in order and stop at the first refusal, before anything is written, so the typing
// stays in the boxes for correction.
void OtherFeeEditorWindow::SaveFeeRecord() {
    const auto refuse = [this](const QString& message) { prompter().information(this, message); };
    if (m_item->currentText().isEmpty()) return refuse(QStringLiteral("请选择缴费项目！"));
    if (m_payer->text().isEmpty()) return refuse(QStringLiteral("请填写交款人！"));
    const TypedMoney standard = readMoneyField(QStringLiteral("周期缴费标准"), m_standard->text());
    if (!standard.ok()) return refuse(standard.refusal);
    const TypedMoney amount = readMoneyField(QStringLiteral("缴费金额"), m_amount->text());
    if (!amount.ok()) return refuse(amount.refusal);
    // Catches the zero that showAmount leaves when no periods were entered.
    if (amount.value <= Money()) return refuse(QStringLiteral("缴费金额必须大于0"));
    QDateTime paidAt;
    if (!m_paidAt->readOrRefuse(this, paidAt)) return;
    ApplicationContext& ctx = appContext();
    FeeRecord r;
    // A modification is keyed by the selected record, not by the text in the number box.
    r.number = m_addMode ? m_number->text() : ctx.selectedFeeRecordNumber;
    r.paidAt = paidAt;
    r.payer = m_payer->text();
    r.collector = m_collector->text();
    r.item = itemCodeOf(m_item->currentText());
    r.firstPeriod = m_firstPeriod->text();
    r.lastPeriod = m_lastPeriod->text();
    r.periods = int(PlainNumber(m_periods->text()));
    r.standard = standard.value;
    r.amount = amount.value;
    r.remark = m_remark->text();
    // InsertFeeRecord may change r.number, so the number the operator saw is kept for the message
    // at the end.
    const QString shown = r.number;
    // On success the store replaces m_loaded with the row just written, so a second modification
    // here is compared with this save and not with the first load.
    const WriteResult saved = m_addMode ? InsertFeeRecord(*ctx.sharedConnection, ctx.currentMemberNumber, r, &m_loaded)
                                        : UpdateFeeRecord(*ctx.sharedConnection, ctx.currentMemberNumber, r, &m_loaded);
    // Tested before the general failure, because a changed row offers a reload instead of a plain
    // error message.
    if (saved.rowChange != RowChange::None) {
        // The typing stays unless the operator asks for the record as stored now.
        if (askReloadAfterRowChange(this, saved.rowChange)) LoadFeeRecord();
        return;
    }
    if (!saved) return refuse(saved.failureMessage(QStringLiteral("数据保存失败！")));
    m_number->setText(r.number);  // a number taken meanwhile was replaced by the next free one
    // Locking also disables the save button, so a second click cannot insert the same fee again.
    LockFeeEditor();
    m_print->setEnabled(true);
    tellSavedNumber(this, QString(), shown, r.number);
}

// Opens the boxes for typing and leaves the save button as the next step. After a failed read it
// keeps them locked.
void OtherFeeEditorWindow::UnlockFeeEditor() {
    if (m_unread) {
        LockFeeEditor();
        // LockFeeEditor has just enabled this button, so it must be switched off afterwards.
        m_modify->setEnabled(false);
        return;
    }
    setLockedLook(*m_area, false);
    m_new->setEnabled(false);
    m_modify->setEnabled(false);
    m_save->setEnabled(true);
}

// Enables both the new and the modify button; the constructor hid one of them, so the operator
// sees just the one for this mode.
void OtherFeeEditorWindow::LockFeeEditor() {
    setLockedLook(*m_area, true);
    m_new->setEnabled(true);
    m_modify->setEnabled(true);
    m_save->setEnabled(false);
}

// Prints from the stored record, found by member and number. The number box is right for this
// because the save wrote the final number back into it.
void OtherFeeEditorWindow::PrintEditedFeeReceipt() {
    if (PrintOtherFeeReceipt(this, appContext().currentMemberNumber, m_number->text())) return;
    // Nothing stored is left to print.
    tellRemovedNotPrinted(this);
    m_print->setEnabled(false);
}

}  // namespace lumetra
