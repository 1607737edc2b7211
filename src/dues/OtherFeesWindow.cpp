/*
 * Lists the current member's other fees and starts adding, changing, deleting and printing a
 * receipt for one of them. The member comes from the context's currentMemberNumber, and the grid's
 * current row is mirrored into the context's selectedFeeRecordNumber, which the button handlers
 * read. After an edit or a delete the list is read from the database again, not patched in place.
 * A reload refills m_listedIds along with the grid, so that a delete can name the very row the
 * list showed.
 */
#include "dues/OtherFeesWindow.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/ApplicationContext.h"
#include "dues/DuesReceipts.h"
#include "dues/DuesWidgets.h"
#include "dues/OtherFeeEditorWindow.h"
#include "dues/OtherFeeStore.h"
#include "platform/Recordset.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/Desktop.h"
#include "platform/ui/Prompter.h"
#include "platform/ui/SavePrompts.h"
#include "services/GridFill.h"

namespace lumetra {

namespace {
const QString kNoSelection = QStringLiteral("没有数据被选中，不能执行此操作！");
}  // namespace

// Connects the signals before the first load: that load sets the grid's cursor, and selectRow has
// to hear of it for the first record to become the selection.
OtherFeesWindow::OtherFeesWindow(QWidget* parent) : QDialog(parent), m_records(std::make_unique<Recordset>()) {
    setObjectName(QStringLiteral("OtherFeesWindow"));
    setWindowTitle(QStringLiteral("会员缴费管理"));
    resize(900, 520);
    // A number left from another member's list is never acted on here.
    appContext().selectedFeeRecordNumber.clear();

    QGroupBox* member = duesGroup(QStringLiteral("分组框1"), QStringLiteral("会员信息"), this);
    m_name = duesBox(QStringLiteral("编辑框_姓名"), member, true);
    m_phone = duesBox(QStringLiteral("编辑框_联系电话"), member, true);
    m_organisation = duesBox(QStringLiteral("编辑框_所属工会"), member, true);
    auto* memberRow = new QHBoxLayout(member);
    auto* left = new QFormLayout;
    left->addRow(QStringLiteral("姓名"), m_name);
    left->addRow(QStringLiteral("联系电话"), m_phone);
    auto* right = new QFormLayout;
    right->addRow(QStringLiteral("所属工会："), m_organisation);
    memberRow->addLayout(left, 1);
    memberRow->addLayout(right, 2);

    m_grid = new DataGrid(this);
    m_grid->setObjectName(QStringLiteral("高级表格1"));
    m_grid->setReadOnly(true);
    refitColumnsOnResize(*m_grid);
    auto* add = duesButton(QStringLiteral("按钮_收款登记"), QStringLiteral("收款登记"), this);
    auto* modify = duesButton(QStringLiteral("按钮_修改记录"), QStringLiteral("修改记录"), this);
    auto* remove = duesButton(QStringLiteral("按钮_删除记录"), QStringLiteral("删除记录"), this);
    auto* print = duesButton(QStringLiteral("按钮_打印收据"), QStringLiteral("打印收据"), this);
    // Shown as the form has it; nothing is bound to it.
    auto* history = duesButton(QStringLiteral("按钮_打印缴费历史记录"), QStringLiteral("打印缴费历史记录"), this);
    history->setEnabled(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    for (QPushButton* b : {add, modify, remove, print, history}) buttons->addWidget(b);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(member);
    layout->addWidget(m_grid, 1);
    layout->addLayout(buttons);

    // The fee record selected is the one on the grid's current row, however the row became current.
    connect(m_grid, &DataGrid::currentRowChanged, this, &OtherFeesWindow::selectRow);
    // Mode 1 opens the editor for a new record and needs no selection; mode 0 changes the selected
    // one, so it passes requireSelection first.
    connect(add, &QPushButton::clicked, this, [this] { openEditor(1); });
    connect(modify, &QPushButton::clicked, this, [this] {
        if (requireSelection()) openEditor(0);
    });
    connect(remove, &QPushButton::clicked, this, &OtherFeesWindow::DeleteFeeRecord);
    connect(print, &QPushButton::clicked, this, &OtherFeesWindow::PrintFeeReceipt);

    ShowFeeMember();
    LoadMemberFeeRecords();
}

// Defined here because unique_ptr needs the complete Recordset to delete it, and the header only
// declares that class.
OtherFeesWindow::~OtherFeesWindow() = default;

void OtherFeesWindow::ShowFeeMember() {
    const FeeMember m = ReadFeeMember(*appContext().sharedConnection, appContext().currentMemberNumber);
    m_name->setText(m.name);
    m_organisation->setText(m.organisation);
    m_phone->setText(m.phone);
}

// Names no fee to return to: used for the first fill, after a delete and after a receipt that was
// not printed.
void OtherFeesWindow::LoadMemberFeeRecords() {
    loadRecords(QString());
}

void OtherFeesWindow::loadRecords(const QString& current) {
    // The rows' IDs first, then the rows (ReadListedIds says why).
    Connection& c = *appContext().sharedConnection;
    const QString& member = appContext().currentMemberNumber;
    // The rows are not read when the IDs could not be; either failure empties the grid.
    if (!ReadMemberFeeIds(c, member, m_listedIds) || !ReadMemberFeeRecords(c, member, *m_records)) {
        m_grid->setContents({}, {});
        return;
    }
    m_records->moveFirst();
    FillGridFromRecordset(*m_grid, {QStringLiteral("缴费周期数"), QStringLiteral("缴费金额")}, *m_records, false);
    m_records->close();
    // Row 0 is not a record, so a positive result is a match. With the wanted number in row 3 the
    // cursor goes to 3; without a match it goes to 1.
    const int row = GridRowOf(*m_grid, 1, current);
    if (m_grid->rowCount() > 1) m_grid->setCursorCell(row > 0 ? row : 1, 1);
}

// Column 1 holds the fee number. A row below 1 and the row marked 合计 select nothing, so the total
// cannot be edited, deleted or printed.
void OtherFeesWindow::selectRow(int row) {
    const QString number = row >= 1 ? m_grid->text(row, 1) : QString();
    appContext().selectedFeeRecordNumber = m_grid->text(row, 0) == QStringLiteral("合计") ? QString() : number;
}

bool OtherFeesWindow::requireSelection() {
    if (!appContext().selectedFeeRecordNumber.isEmpty()) return true;
    prompter().information(this, kNoSelection);
    return false;
}

void OtherFeesWindow::openEditor(int addMode) {
    appContext().feeEditAddMode = addMode;
    // Copied, not referenced: the reload below moves the cursor, and selectRow then overwrites the
    // context's number.
    const QString selected = appContext().selectedFeeRecordNumber;
    const QStringList before = GridColumnTexts(*m_grid, 1);
    {
        OtherFeeEditorWindow editor(this);
        Desktop::runModal(editor);
    }
    // A record added in the editor becomes the current row (the last new number in the list),
    // else the one selected before stays current.
    loadRecords(selected);
    // 0 means no new row, as after an add that was cancelled, and leaves the cursor where
    // loadRecords put it.
    if (const int added = addMode == 1 ? GridRowAdded(*m_grid, 1, before) : 0) m_grid->setCursorCell(added, 1);
}

void OtherFeesWindow::DeleteFeeRecord() {
    if (!requireSelection()) return;
    if (!prompter().question(this, QStringLiteral("确定要删除当前选择的记录么？"))) return;
    ApplicationContext& ctx = appContext();
    // The namespace prefix is needed, since the plain name finds this class's own method here.
    // value() gives 0 for a number that has no listed ID.
    if (!lumetra::DeleteFeeRecord(*ctx.sharedConnection, ctx.currentMemberNumber, ctx.selectedFeeRecordNumber,
                                  m_listedIds.value(ctx.selectedFeeRecordNumber, 0))) {
        prompter().information(this, QStringLiteral("删除失败！"));
        return;
    }
    // Cleared before the reload, so that the deleted number does not stay selected when the reload
    // fails or lists nothing.
    ctx.selectedFeeRecordNumber.clear();
    LoadMemberFeeRecords();
}

// A false result is treated as a record removed meanwhile: the operator is told, and the reload
// takes the stale row off the list.
void OtherFeesWindow::PrintFeeReceipt() {
    if (!requireSelection()) return;
    if (PrintOtherFeeReceipt(this, appContext().currentMemberNumber, appContext().selectedFeeRecordNumber)) return;
    tellRemovedNotPrinted(this);
    appContext().selectedFeeRecordNumber.clear();
    LoadMemberFeeRecords();
}

}  // namespace lumetra
