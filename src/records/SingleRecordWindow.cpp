#include "records/SingleRecordWindow.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include "core/ApplicationContext.h"
#include "core/DatabaseSession.h"
#include "platform/Clock.h"
#include "platform/DateText.h"
#include "platform/ui/ControlBuilder.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/Desktop.h"
#include "platform/ui/Prompter.h"
#include "platform/ui/ReadOnlyLook.h"
#include "platform/ui/SavePrompts.h"
#include "records/BatchRecordWindow.h"
#include "records/RecordFieldsPanel.h"
#include "records/RecordHeaderBox.h"
#include "services/GridFill.h"

namespace lumetra {

namespace {
constexpr int kHistoryRowsShown = 6;  // at the opening size, when the screen has room
}  // namespace

SingleRecordWindow::SingleRecordWindow(const RecordKindSpec& spec, Connection& connection, QWidget* parent)
    : QDialog(parent),
      m_spec(spec),
      m_connection(connection),
      m_store(connection, spec),
      m_member(appContext().currentMemberNumber),
      m_loaded(m_store.loadedRow()) {
    setObjectName(spec.singleWindowName);
    setWindowTitle(spec.singleTitle);
    auto* header = new QGroupBox(spec.headerCaption, this);
    auto* headerLayout = new QHBoxLayout(header);
    const auto headerBox = [&](const QString& label, const QString& name) {
        return addRecordHeaderBox(header, headerLayout, label, name);
    };
    m_headerNumber = headerBox(spec.headerNumberLabel, spec.headerNumberBox);
    m_headerName = headerBox(QStringLiteral("姓名"), QStringLiteral("编辑框_姓名"));
    m_headerIdentity = headerBox(QStringLiteral("当前身份"), QStringLiteral("编辑框_当前身份"));

    m_fields = new RecordFieldsPanel(spec, m_store, true, this);

    auto* buttons = new QHBoxLayout;
    const ControlBuilder buttonRow(this, buttons);
    m_add = buttonRow.button(QStringLiteral("按钮_新增"), QStringLiteral("新增"));
    m_modify = buttonRow.button(QStringLiteral("按钮_修改"), QStringLiteral("修改"));
    m_save = buttonRow.button(QStringLiteral("按钮_保存"), QStringLiteral("保存"));
    m_delete = buttonRow.button(QStringLiteral("按钮_删除"), QStringLiteral("删除"));
    if (spec.extraButtons) spec.extraButtons(*this, *buttons);
    buttons->addStretch(1);

    auto* history = new QGroupBox(spec.historyCaption, this);
    m_grid = new DataGrid(history);
    m_grid->setObjectName(QStringLiteral("高级表格1"));
    m_grid->setReadOnly(true);
    refitColumnsOnResize(*m_grid);
    auto* historyLayout = new QVBoxLayout(history);
    historyLayout->addWidget(m_grid);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(header);
    layout->addWidget(m_fields);
    layout->addLayout(buttons);
    layout->addWidget(history, 1);
    // Tall enough for the history to show several rows under the fields, within the screen.
    const int wantedGrid = m_grid->horizontalHeader()->sizeHint().height() +
                           kHistoryRowsShown * m_grid->verticalHeader()->defaultSectionSize() +
                           2 * m_grid->frameWidth() + m_grid->horizontalScrollBar()->sizeHint().height();
    int height = layout->sizeHint().height() - m_grid->sizeHint().height() + wantedGrid;
    if (const QScreen* s = screen()) height = std::min(height, s->availableGeometry().height() - 40);
    resize(760, std::max(560, height));

    connect(m_add, &QPushButton::clicked, this, &SingleRecordWindow::NewRecord);
    connect(m_modify, &QPushButton::clicked, this, &SingleRecordWindow::ModifyRecord);
    connect(m_save, &QPushButton::clicked, this, &SingleRecordWindow::SaveRecord);
    connect(m_delete, &QPushButton::clicked, this, &SingleRecordWindow::DeleteRecord);
    // The record selected is the one on the grid's current row, however the row became current.
    connect(m_grid, &DataGrid::currentRowChanged, this, &SingleRecordWindow::showCurrentRow);

    // Locked boxes stay readable.
    keepLockedTextReadable(*this);
    LoadRecordHeader();
    LoadRecords();
    LockRecordFields();
    if (spec.showFirstRecord && m_fields->number().isEmpty()) m_modify->setEnabled(false);
}

void SingleRecordWindow::LoadRecordHeader() {
    RecordMemberHeader h;
    m_store.header(m_member, h);
    m_headerNumber->setText(m_member);
    m_headerName->setText(h.name);
    m_headerIdentity->setText(h.identity);
}

void SingleRecordWindow::LoadRecords() {
    Recordset rows;
    if (!m_store.history(m_member, rows)) rows.close();
    rows.moveFirst();
    FillGridFromRecordset(*m_grid, m_spec.historyTotals, rows, m_spec.historyTicks, m_spec.historyTotalsPrecision);
    if (m_spec.showFirstRecord && m_grid->rowCount() > 1) m_grid->setCursorCell(1, 1);
}

int SingleRecordWindow::numberColumn() const {
    return m_spec.historyTicks ? 2 : 1;
}

void SingleRecordWindow::selectRecordRow(const QString& number) {
    m_grid->setCursorCell(GridRowOf(*m_grid, numberColumn(), number), numberColumn());
}

void SingleRecordWindow::setEditing(bool editing) {
    m_editing = editing;
    m_fields->setInputsEnabled(editing);
    m_save->setEnabled(editing);
    m_add->setEnabled(!editing || m_spec.addEnabledWhileEditing);
    m_modify->setEnabled(!editing || m_spec.modifyEnabledWhileEditing);
    updateDeleteButton();
}

void SingleRecordWindow::setAddMode(bool add) {
    m_addMode = add;
    updateDeleteButton();
}

void SingleRecordWindow::updateDeleteButton() {
    // A record being entered is no record to delete yet.
    m_delete->setEnabled(!m_editing || (m_spec.deleteEnabledWhileEditing && !m_addMode));
}

void SingleRecordWindow::LockRecordFields() {
    setEditing(false);
}

void SingleRecordWindow::UnlockRecordFields() {
    setEditing(true);
}

void SingleRecordWindow::ClearRecordFields() {
    m_fields->clear();
}

void SingleRecordWindow::NewRecord() {
    ClearRecordFields();
    setAddMode(true);
    UnlockRecordFields();
    const std::optional<QString> number = m_store.nextNumber(m_member, false);
    if (!number) {
        prompter().information(this, QStringLiteral("数据库连接失败，请确认数据库有关配置！"));
        setAddMode(false);
        LockRecordFields();
        return;
    }
    m_fields->setNumber(*number);
    for (const RecordField& f : m_spec.fields)
        if (f.todayAtNew) m_fields->edit(f.column)->setText(LongDateText(Clock::today().startOfDay()));
}

void SingleRecordWindow::ModifyRecord() {
    // The record of the selected row, not whatever the boxes still show.
    if (m_selected.isEmpty()) {
        prompter().information(this, m_spec.nothingToModifyMessage);
        return;
    }
    setAddMode(false);
    UnlockRecordFields();
}

void SingleRecordWindow::SaveRecord() {
    // A change writes the selected record only, and only while it is stored as it was loaded.
    if (!m_addMode && m_selected.isEmpty()) {
        prompter().information(this, m_spec.nothingToModifyMessage);
        return;
    }
    const RecordTexts texts = m_fields->texts();
    if (HasMissingRequiredField(m_spec, texts)) {
        prompter().information(this, QStringLiteral("标红的信息必须录入，请录入后再保存！"));
        return;
    }
    if (m_spec.retryQueries && !m_connection.isOpen()) ReconnectDatabase(m_connection);
    ParsedRecord parsed = ParseRecordTexts(m_spec, texts);
    if (!parsed.ok()) {
        prompter().information(this, parsed.error);
        return;
    }
    parsed.values.insert(m_fields->choices());
    const QString shown = m_fields->number();
    RecordAddResult written;  // a change keeps its number
    written.number = m_addMode ? shown : m_selected;
    if (m_addMode)
        written = m_store.add(m_member, written.number, parsed.values, &m_loaded);
    else
        written.result = m_store.change(m_member, written.number, parsed.values, &m_loaded);
    if (!written.result) {
        if (written.result.rowChange != RowChange::None)
            return afterRowChange(written.result.rowChange, written.number);
        prompter().information(this, written.result.failureMessage(QStringLiteral("信息保存失败！")));
        return;
    }
    if (m_addMode) {
        // The record exists now: a further save changes it.
        m_fields->setNumber(written.number);
        setAddMode(false);
    }
    const QString saved = written.number;
    LockRecordFields();
    LoadRecords();
    // The record saved is the current row, the one the buttons act on (a kind that shows its
    // first record after every load has that row current and shown instead).
    if (!m_spec.showFirstRecord) selectRecordRow(saved);
    tellSavedNumber(this, QString(), shown, saved);
}

void SingleRecordWindow::afterRowChange(RowChange change, QString number) {
    // The typing stays unless the operator asks for the stored record.
    const bool reload = askReloadAfterRowChange(this, change);
    if (change == RowChange::Removed) {
        m_selected.clear();
        m_loaded.clear();
        LoadRecords();
        return;
    }
    if (!reload) return;
    LoadRecords();
    selectRecordRow(number);
}

void SingleRecordWindow::DeleteRecord() {
    if (!prompter().question(this, QStringLiteral("确定要删除当前选中的数据么？"))) return;
    if (!m_selected.isEmpty()) {
        const WriteResult removed = m_store.remove(m_member, m_selected, &m_loaded);
        if (!removed) {
            if (removed.rowChange == RowChange::Changed) {
                // Kept as stored there; the boxes show it again when the operator asks.
                if (!askReloadAfterDeleteRefused(this)) return;
                const QString number = m_selected;
                LoadRecords();
                selectRecordRow(number);
                return;
            }
            prompter().information(this, QStringLiteral("信息保存失败！"));
            return;
        }
        m_selected.clear();
        m_loaded.clear();
    }
    LoadRecords();
    // The boxes show the row that became current, or no record at all.
    if (m_selected.isEmpty()) ClearRecordFields();
}

void SingleRecordWindow::LoadRecord(int row) {
    if (row >= 1 && m_grid->cursorRow() != row) {
        m_grid->setCursorCell(row, numberColumn());  // shown through currentRowChanged
        return;
    }
    showCurrentRow(row);
}

void SingleRecordWindow::showCurrentRow(int row) {
    const int first = numberColumn();
    const QString number = row >= 1 ? m_grid->text(row, first) : QString();
    // No record on the row (none at all, a 合计 row or the placeholder of a member without
    // records): nothing is selected, but an edit in progress keeps its boxes and its record.
    if (number.isEmpty()) {
        if (m_editing) return;
        m_selected.clear();
        m_loaded.clear();
        if (row >= 1 && m_spec.totalRowShowsNoRecord) m_fields->showNoRecord();
        return;
    }
    m_selected.clear();
    m_loaded.clear();
    // The record as stored now, never the grid's older copy of it.
    bool readFailed = false;
    if (!m_loaded.load(m_connection, {m_member, number}, &readFailed)) {
        if (readFailed) {
            prompter().information(this, QStringLiteral("数据库连接失败，请确认数据库有关配置！"));
            m_fields->clear();
        } else {
            recordVanished();
        }
        return;
    }
    RecordValues values;
    for (const RecordField& f : m_spec.fields) values.insert(f.column, m_loaded.value(f.column));
    m_selected = number;
    m_fields->setNumber(number);
    m_fields->showValues(values);
    // A record chosen while adding is the one to change now.
    if (m_editing) setAddMode(false);
}

void SingleRecordWindow::recordVanished() {
    m_fields->clear();
    // Read again once the click that chose the row is over.
    QTimer::singleShot(0, this, [this] {
        prompter().information(this, QStringLiteral("该记录已不存在（可能已被其他工作站删除），列表将重新载入！"));
        LoadRecords();
    });
}

void OpenRecordWindow(const RecordKindSpec& spec, QWidget* parent, bool batch) {
    Connection& connection = *appContext().sharedConnection;
    if (batch) {
        BatchRecordWindow window(spec, connection, parent);
        Desktop::runModal(window);
        return;
    }
    SingleRecordWindow window(spec, connection, parent);
    Desktop::runModal(window);
}

}  // namespace lumetra
