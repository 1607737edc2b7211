/*
 * Edits a coded option list in a dialog that is either browsing or editing. While browsing, the
 * current grid row is mirrored into the disabled edit area; 新增 and 修改 switch to editing, and a
 * successful save switches back and reloads the grid. Whether a save adds or updates is remembered
 * in a flag of the application context, set when editing begins. The list's descriptor decides the
 * table, the labels and which extra inputs exist.
 */
#include "reference/CodedOptionsWindow.h"

#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "core/ApplicationContext.h"
#include "platform/ui/ControlBuilder.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/Prompter.h"
#include "platform/ui/ReadOnlyLook.h"
#include "platform/ui/SavePrompts.h"
#include "services/GridFill.h"
#include "services/TextFormat.h"

namespace lumetra {

CodedOptionsWindow::CodedOptionsWindow(const CodedOptionList& list, QWidget* parent) : QDialog(parent), m_list(list) {
    setObjectName(list.windowName);
    setWindowTitle(list.title);
    resize(list.extra == CodedOptionList::Extra::FeeTerms ? 560 : 460, 420);

    m_editArea = new QGroupBox(this);
    m_editArea->setObjectName(QStringLiteral("分组框_编辑区"));
    auto* form = new QFormLayout(m_editArea);
    const ControlBuilder fields(m_editArea, form);
    m_code = fields.box(list.codeBox, list.codeLabel);
    setReadOnlyLook(*m_code, true);
    m_name = fields.box(list.nameBox, list.nameLabel);
    // At most one of the two blocks below runs. The inputs not created stay null, and the other
    // methods test those pointers instead of the descriptor.
    if (list.extra == CodedOptionList::Extra::SortNumber) {
        m_sortNumber = fields.box(QStringLiteral("编辑框_排序号"), QStringLiteral("排序号"));
        // Restricts typing only: an empty box or a lone minus sign can still be there at the save,
        // and editedOption reads either as 0.
        m_sortNumber->setValidator(new QIntValidator(m_sortNumber));
        m_sortNumber->setText(QStringLiteral("0"));
    }
    if (list.extra == CodedOptionList::Extra::FeeTerms) {
        m_period = fields.combo(QStringLiteral("组合框_缴费周期"), feePeriodUnits(), {}, QStringLiteral("缴费周期"));
        m_standard = fields.box(QStringLiteral("编辑框_缴费标准"), QStringLiteral("缴费标准【元】"));
    }

    auto* buttons = new QHBoxLayout;
    const ControlBuilder row(this, buttons);
    m_new = row.button(QStringLiteral("按钮_新增"), QStringLiteral("新增"));
    m_modify = row.button(QStringLiteral("按钮_修改"), QStringLiteral("修改"));
    m_save = row.button(QStringLiteral("按钮_保存"), QStringLiteral("保存"));
    m_delete = row.button(QStringLiteral("按钮_删除"), QStringLiteral("删除"));

    m_grid = new DataGrid(this);
    m_grid->setObjectName(QStringLiteral("高级表格1"));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_editArea);
    layout->addLayout(buttons);
    if (!list.hint.isEmpty()) {
        auto* hint = new QLabel(list.hint, this);
        hint->setWordWrap(true);
        layout->addWidget(hint);
    }
    layout->addWidget(m_grid, 1);

    // The viewport gets its own resize events, which the dialog would not see without a filter.
    m_grid->viewport()->installEventFilter(this);
    // The edit area shows the grid's current row, however it became current; 修改 and 删除 act on it.
    connect(m_grid, &DataGrid::currentRowChanged, this, &CodedOptionsWindow::ChooseCodedOptionRow);
    connect(m_new, &QPushButton::clicked, this, &CodedOptionsWindow::newOption);
    connect(m_modify, &QPushButton::clicked, this, &CodedOptionsWindow::modifyOption);
    connect(m_save, &QPushButton::clicked, this, &CodedOptionsWindow::saveOption);
    connect(m_delete, &QPushButton::clicked, this, &CodedOptionsWindow::deleteOption);

    // The buttons, the edit area and the grid must exist by now, since both calls use them.
    setEditing(false);
    RefreshCodedOptionGrid();
}

// 1 means the next save adds, 0 that it updates. The reference points into the application
// context, so the value is shared by windows of the same feeFlag and outlives this one.
int& CodedOptionsWindow::addFlag() const {
    ApplicationContext& ctx = appContext();
    return m_list.feeFlag ? ctx.feeEditAddMode : ctx.optionEditorAddMode;
}

// The grid is locked during editing because a change of row would overwrite what has been typed.
void CodedOptionsWindow::setEditing(bool editing) {
    m_editArea->setEnabled(editing);
    m_new->setEnabled(!editing);
    m_modify->setEnabled(!editing);
    m_delete->setEnabled(!editing);
    m_save->setEnabled(editing);
    m_grid->setEnabled(!editing);
}

void CodedOptionsWindow::RefreshCodedOptionGrid() {
    refill(QString());
}

// Reloads all rows, then restores the cursor by code, since a row's position may have changed with
// the new data.
void CodedOptionsWindow::refill(const QString& code) {
    Recordset rs;
    appContext().sharedConnection->query(rs, CodedOptionQuery(m_list), {}, m_list.table);
    FillGridFromRecordset(*m_grid, {}, rs, false);
    fitColumns();
    const int row = GridRowOf(*m_grid, 1, code);
    // Row 0 is the header. With data but no match the cursor goes to row 1; with the header alone,
    // min(1, 0) gives row 0, which ChooseCodedOptionRow treats as nothing chosen.
    m_grid->setCursorCell(row > 0 ? row : std::min(1, m_grid->rowCount() - 1), 1);
    // A refill that leaves the cursor where it was still shows that row as it is now.
    ChooseCodedOptionRow(m_grid->cursorRow());
}

void CodedOptionsWindow::fitColumns() {
    const int first = m_list.firstColumnWidths[0];
    const int second = m_list.firstColumnWidths[1];
    m_grid->setColumnWidth(0, first);
    m_grid->setColumnWidth(1, second);
    // The name and the further fields share what the grid has left.
    const int rest = m_grid->colCount() - 2;
    // Also keeps the division below from dividing by zero.
    if (rest < 1) return;
    // With a viewport of 500, first widths of 40 and 100 and three columns left, each gets 360 / 3
    // = 120. At a width of 300 the share would be 53, so the minimum of 60 applies and the columns
    // run past the edge.
    const int share = qMax(60, (m_grid->viewport()->width() - first - second) / rest);
    for (int c = 2; c < m_grid->colCount(); ++c) m_grid->setColumnWidth(c, share);
}

bool CodedOptionsWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_grid->viewport() && event->type() == QEvent::Resize) fitColumns();
    // The event is passed on, so the grid still handles its own resize.
    return QDialog::eventFilter(watched, event);
}

// Copies a grid row into the edit area by position: code in column 1, name in 2, then the sort
// number or the period in 3 and the standard in 4. The query's column order has to keep to this.
void CodedOptionsWindow::ChooseCodedOptionRow(int row) {
    if (row < 1) {
        // No row: nothing is chosen.
        m_code->clear();
        // The empty code is what modifyOption and deleteOption test to refuse.
        m_name->clear();
        return;
    }
    m_code->setText(m_grid->text(row, 1));
    m_name->setText(m_grid->text(row, 2));
    if (m_sortNumber) m_sortNumber->setText(m_grid->text(row, 3));
    if (m_period) {
        const int index = m_period->findText(m_grid->text(row, 3));
        // A period the combo box does not offer leaves its former choice standing.
        if (index >= 0) m_period->setCurrentIndex(index);
    }
    // The grid shows the amount to the cent, as the box does.
    if (m_standard) m_standard->setText(readMoney(m_grid->text(row, 4)).value_or(Money()).text());
}

// Only the code and the name are replaced; a sort number, period or standard keeps the value of
// the row last shown as a starting point.
void CodedOptionsWindow::newOption() {
    setEditing(true);
    // Unread codes leave the box empty: the save takes the code anew, or says why it cannot.
    m_code->setText(NextOptionCode(*appContext().sharedConnection, m_list).value_or(QString()));
    m_name->clear();
    addFlag() = 1;
}

void CodedOptionsWindow::modifyOption() {
    if (m_code->text().isEmpty()) {
        prompter().information(this, QStringLiteral("当前没有数据被选择，不能执行此操作！"));
        return;
    }
    setEditing(true);
    addFlag() = 0;
}

// Inputs this list lacks keep the defaults of CodedOption. An amount that cannot be read becomes
// Money() here, so saveOption checks the text itself before it stores anything.
CodedOption CodedOptionsWindow::editedOption() const {
    CodedOption o;
    o.code = m_code->text();
    o.name = m_name->text().trimmed();
    if (m_sortNumber) o.sortNumber = m_sortNumber->text().trimmed().toInt();
    if (m_period) o.period = m_period->currentText();
    if (m_standard) o.standard = readMoney(m_standard->text()).value_or(Money());
    return o;
}

// Each refusal returns with editing still on, so the input stays and can be corrected.
void CodedOptionsWindow::saveOption() {
    const CodedOption option = editedOption();
    if (option.name.isEmpty()) {
        prompter().information(this, QStringLiteral("请输入类别名！"));
        return;
    }
    if (m_standard) {
        const TypedMoney standard = readMoneyField(QStringLiteral("缴费标准"), m_standard->text());
        if (!standard.ok()) {
            prompter().information(this, standard.refusal);
            return;
        }
    }
    // Starts as the code shown and may be replaced by the save, for instance when a new code is
    // taken. The refill needs the stored code to find the row, and the closing message gets both
    // codes to compare.
    QString stored = option.code;
    if (!SaveCodedOption(*appContext().sharedConnection, m_list, addFlag() == 1, option, &stored)) {
        prompter().information(this, QStringLiteral("数据保存失败！"));
        return;
    }
    // Comes before the refill, so the grid is enabled again when its cursor is set.
    setEditing(false);
    refill(stored);  // the row saved becomes the current one
    tellSavedNumber(this, QString(), option.code, stored);
}

void CodedOptionsWindow::deleteOption() {
    if (m_code->text().isEmpty()) {
        prompter().information(this, QStringLiteral("当前没有数据被选择，不能执行此操作！"));
        return;
    }
    if (!DeleteCodedOption(*appContext().sharedConnection, m_list, m_code->text())) {
        prompter().information(this, QStringLiteral("删除失败！"));
        return;
    }
    // The deleted code is gone, so the cursor returns to the first row, or the boxes are cleared
    // when no row is left.
    RefreshCodedOptionGrid();
}

}  // namespace lumetra
