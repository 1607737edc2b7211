/*
 * Lets the operator pair workbook columns with the fields of a member table and then imports the
 * rows, either as new rows only or as insert-or-update. The widgets hold the choice itself, while
 * the workbook path is kept in the application context, one for each kind of window. Reading the
 * title row fills the column lists and reading the target table fills the field lists; the n-th
 * chosen column then feeds the n-th chosen field. A run reads the range again, sorts it, packs the
 * widgets' contents into an ImportRunSpec and hands both to ExcelImportStore. The run blocks this
 * thread, so its progress callback pumps events to keep the window alive and returns the cancel
 * flag that the cancel button sets.
 */
#include "statistics/ExcelImportWindow.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/ApplicationContext.h"
#include "core/ChangeNotifier.h"
#include "platform/ui/ControlBuilder.h"
#include "platform/ui/Desktop.h"
#include "platform/ui/Prompter.h"
#include "statistics/ExcelImport.h"
#include "statistics/ExcelImportStore.h"

namespace lumetra {

namespace {

const char* const kAppendNotes =
    "【导入规范】1、确保EXCEL提供值的列与目标表要修改的列对应。2、尽可能确保EXCEL各列的数据类型全部为文本型，且同列中各"
    "单"
    "元格数据类型相同。3、EXCEL表单中不能出现合并单元格、多层表头等复杂样式。4、尽量采用自动编号的方式导入，否则必须确"
    "保"
    "源数据中的编号字段值符合系统规范。5、确保数据起始行为列名行，并且每一列均有列名存在。";
const char* const kUpdateNotes =
    "【导入规范】1、确保EXCEL提供值的列与目标表要修改的列对应,"
    "并且会中信息表的【会员编号】或其他表的【记录编号】一定排在第"
    "一位。2、确保接收条件字段和EXCEL条件供值例的 "
    "内容均具有唯一性，并且EXCEL条件列值与目标表条件字段值应完全对应。一般应以数据编号类字段作为条件字段。3、EXCEL表单"
    "中不"
    "能出现合并单元格、多层表头等复杂样式。4、目标表中的数据识别字段（如编号）只能作判断条件，不应列入修改范围。5、确保"
    "数据"
    "起始行不为空行。";

// Top to bottom, which matters for the two chosen lists: their order is what pairs columns with
// fields.
QStringList itemsOf(const QListWidget* list) {
    QStringList out;
    for (int i = 0; i < list->count(); ++i) out << list->item(i)->text();
    return out;
}

// Qt can keep an item current after it is deselected, so both states are tested. The -1 is what
// MoveListItem takes as "none", so a button pressed without a selection moves nothing.
int selectedRow(const QListWidget* list) {
    return list->currentItem() && list->currentItem()->isSelected() ? list->currentRow() : -1;
}

// Rebuilds the whole list, which drops its selection; a `row` of -1 or past the end selects
// nothing afterwards.
void fillList(QListWidget* list, const QStringList& items, int row) {
    list->clear();
    list->addItems(items);
    if (row >= 0 && row < list->count()) list->setCurrentRow(row);
}

// A list in a group box of its own, placed in `layout`.
QListWidget* listIn(QWidget* parent, QBoxLayout* layout, const QString& name, const QString& caption,
                    QGroupBox** box = nullptr) {
    // The group belongs to `parent` and the list to the group, so neither needs deleting. `box`
    // hands the group back for lists whose caption changes later.
    auto* group = new QGroupBox(caption, parent);
    auto* list = new QListWidget(group);
    list->setObjectName(name);
    (new QVBoxLayout(group))->addWidget(list);
    layout->addWidget(group, 1);
    if (box) *box = group;
    return list;
}

}  // namespace

// The table choice and the condition combos are created for an update only. Later methods test
// m_conditionField and m_conditionColumn for null rather than asking m_kind, so these pointers
// must stay null in an append window.
ExcelImportWindow::ExcelImportWindow(Kind kind, QWidget* parent) : QDialog(parent), m_kind(kind) {
    const bool update = kind == Kind::Update;
    setObjectName(update ? QStringLiteral("ExcelUpdateImportWindow") : QStringLiteral("ExcelAppendImportWindow"));
    setWindowTitle(update ? QStringLiteral("从EXCEL导入数据") : QStringLiteral("从EXCEL导入新数据"));
    resize(1000, 720);
    auto* top = new QVBoxLayout(this);

    // Workbook and range.
    auto* source = new QFormLayout;
    top->addLayout(source);
    const ControlBuilder make(this);
    auto* workbookRow = new QHBoxLayout;
    m_workbook = make.into(workbookRow).box(QStringLiteral("编辑框_EXCEL文档"));
    m_workbook->setReadOnly(true);  // what "选择" chose is what the run reads
    QPushButton* choose = make.into(workbookRow).button(QStringLiteral("按钮_选择"), QStringLiteral("选择"));
    source->addRow(QStringLiteral("EXCEL文档"), workbookRow);
    auto* rangeRow = new QHBoxLayout;
    const ControlBuilder range = make.into(rangeRow);
    // Adds a label and a prefilled box to the range row. The defaults A to F and 1 to 10 describe
    // six columns, with the titles in row 1 and nine data rows below.
    const auto rangeBox = [&](const char* name, const char* label, const char* text) {
        range.label(QString(), QString::fromUtf8(label));
        QLineEdit* box = range.box(QString::fromUtf8(name));
        box->setText(QString::fromUtf8(text));
        return box;
    };
    m_sheet = rangeBox("编辑框_工作表名称", "工作表(sheet)名称", "sheet1");
    m_startColumn = rangeBox("编辑框_起始列", "数据起始列（大写字母）", "A");
    m_startRow = rangeBox("编辑框_起始行", "数据起始行（正整数，应为列名行）", "1");
    m_endColumn = rangeBox("编辑框_终止列", "终止列（大写字母）", "F");
    m_endRow = rangeBox("编辑框_终止行", "终止行（正整数）", "10");
    source->addRow(rangeRow);
    QLabel* warning =
        make.label(QString(), update ? QStringLiteral("【注意】列名行不能为空值，必须有列名存在，否则可能造成程序假死")
                                     : QStringLiteral("【注意】列名行不能为空值，必须有列名存在,否则可能造成程序假死"));
    warning->setStyleSheet(QStringLiteral("color: red;"));
    source->addRow(warning);

    // The workbook's columns and the target fields.
    auto* pairing = new QHBoxLayout;
    // The four field lists take most of the height, the log and the notes the rest.
    top->addLayout(pairing, 3);
    QGroupBox* columnGroup = make.group(QString(), QStringLiteral("EXCEL表列"));
    pairing->addWidget(columnGroup, 1);
    auto* columnLayout = new QVBoxLayout(columnGroup);
    const ControlBuilder inColumns(columnGroup, columnLayout);
    QPushButton* readColumns = inColumns.button(QStringLiteral("按钮_读入表列"), QStringLiteral("读入表列"));
    auto* columnLists = new QHBoxLayout;
    columnLayout->addLayout(columnLists, 1);
    m_columns = listIn(columnGroup, columnLists, QStringLiteral("列表框_可导出字段"), QStringLiteral("可供值表列"));
    auto* columnButtons = new QVBoxLayout;
    // Only the list of available columns is in the layout yet, so index 1 puts the buttons after
    // it; the chosen list added below then lands on their right.
    columnLists->insertLayout(1, columnButtons);
    const ControlBuilder columnButton(columnGroup, columnButtons);
    QPushButton* chooseColumn = columnButton.button(QStringLiteral("按钮_导出字段选择"), QStringLiteral(">>>"));
    QPushButton* dropColumn = columnButton.button(QStringLiteral("按钮_导出字段取消"), QStringLiteral("<<<"));
    QPushButton* columnUp = columnButton.button(QStringLiteral("按钮_上移导出字段"), QStringLiteral("上移"));
    QPushButton* columnDown = columnButton.button(QStringLiteral("按钮_下移导出字段"), QStringLiteral("下移"));
    m_chosenColumns = listIn(columnGroup, columnLists, QStringLiteral("列表框_拟导出字段"),
                             QStringLiteral("拟供值表列"), &m_chosenColumnsBox);

    QGroupBox* fieldGroup = make.group(QString(), QStringLiteral("目标表字段"));
    pairing->addWidget(fieldGroup, 1);
    auto* fieldLayout = new QVBoxLayout(fieldGroup);
    auto* tableRow = new QHBoxLayout;
    fieldLayout->addLayout(tableRow);
    const ControlBuilder inTable(fieldGroup, tableRow);
    inTable.label(QString(), QStringLiteral("目标表名"));
    m_table = inTable.box(QStringLiteral("编辑框_目标表名"));
    // The text box, not the combo beside it, is what targetTable() reads. Its text can be typed
    // freely, which is why the name is checked against the member tables before fields are read
    // and before a run.
    m_table->setText(appContext().importTargetTable);
    if (update) {
        m_tableChoice = inTable.combo(QStringLiteral("组合框_目标表名"), memberTableNames());
        // Without this the combo would show its first table while the text box names another.
        m_tableChoice->setCurrentIndex(-1);
        // `activated` reports only the operator's choices, and also a repeated choice of the same
        // entry, so picking it again restores the name after the box was edited.
        connect(m_tableChoice, &QComboBox::activated, this, [this] { m_table->setText(m_tableChoice->currentText()); });
    }
    QPushButton* readFields = inTable.button(QStringLiteral("按钮_读入接收字段"), QStringLiteral("读入接收字段"));
    auto* fieldLists = new QHBoxLayout;
    fieldLayout->addLayout(fieldLists, 1);
    // These captions last until the first move; refreshCaptions then replaces them with ones that
    // carry the count.
    m_chosenFields = listIn(fieldGroup, fieldLists, QStringLiteral("列表框_拟接收字段"),
                            update ? QStringLiteral("拟接收字段") : QStringLiteral("拟修改字段"), &m_chosenFieldsBox);
    auto* fieldButtons = new QVBoxLayout;
    fieldLists->addLayout(fieldButtons);
    const ControlBuilder fieldButton(fieldGroup, fieldButtons);
    QPushButton* chooseField = fieldButton.button(QStringLiteral("按钮_接收字段选择"), QStringLiteral("<<<"));
    QPushButton* dropField = fieldButton.button(QStringLiteral("按钮_接收字段取消"), QStringLiteral(">>>"));
    QPushButton* fieldUp = fieldButton.button(QStringLiteral("按钮_上移接收字段"), QStringLiteral("上移"));
    QPushButton* fieldDown = fieldButton.button(QStringLiteral("按钮_下移接收字段"), QStringLiteral("下移"));
    m_fields = listIn(fieldGroup, fieldLists, QStringLiteral("列表框_可接收字段"),
                      update ? QStringLiteral("可接收字段") : QStringLiteral("可修改字段"));

    // Sorting, numbering and, for the update, the condition.
    auto* options = new QFormLayout;
    top->addLayout(options);
    const ControlBuilder option(this, options);
    option.label(QString(), QStringLiteral("【EXCEL中的数据将按排序列排序后再导入到数据库】"));
    m_sortColumn = option.combo(QStringLiteral("组合框_排序列"), {}, {}, QStringLiteral("Excel数据排序列名称"));
    m_autoNumber = option.combo(QStringLiteral("组合框_是否自动编号"), {QStringLiteral("是"), QStringLiteral("否")},
                                QStringLiteral("是"), QStringLiteral("是否自动编号"));
    option
        .label(QString(),
               QStringLiteral("为确保数据规范，新数据导入请尽量选择自动编号方式。如果不用自动编号方式，要确保编号字段值"
                              "符合系统要求，并且具有唯一性。"))
        ->setWordWrap(true);
    if (update) {
        auto* conditions = new QHBoxLayout;
        top->addLayout(conditions);
        QGroupBox* target = make.group(QString(), QStringLiteral("目标表接收条件列"));
        QGroupBox* workbook = make.group(QString(), QStringLiteral("EXCEL条件供值列"));
        conditions->addWidget(target, 1);
        conditions->addWidget(workbook, 1);
        auto* targetLayout = new QFormLayout(target);
        const ControlBuilder inTarget(target, targetLayout);
        m_conditionField = inTarget.combo(QStringLiteral("组合框_接收条件列"));
        // runImport compares the chosen text with 整数型 to decide between whole-number and text
        // comparison, so that entry and the comparison must change together.
        m_conditionType =
            inTarget.combo(QStringLiteral("组合框_字段类型"), {QStringLiteral("文本型"), QStringLiteral("整数型")},
                           QStringLiteral("文本型"), QStringLiteral("字段类型"));
        inTarget.label(QString(), QStringLiteral("请确保接收条件字段的值在本字段列中具有唯一性"));
        auto* workbookLayout = new QFormLayout(workbook);
        const ControlBuilder inWorkbook(workbook, workbookLayout);
        m_conditionColumn = inWorkbook.combo(QStringLiteral("组合框_条件供值列"));
        inWorkbook.label(QString(), QStringLiteral("请确保每一列的值在本列中具有唯一性"));
    }

    // The run.
    auto* runRow = new QHBoxLayout;
    top->addLayout(runRow);
    const ControlBuilder inRun(this, runRow);
    m_run = inRun.button(QStringLiteral("按钮_执行导入"), QStringLiteral("执行导入"));
    m_cancel = inRun.button(QStringLiteral("按钮_取消导入"), QStringLiteral("取消导入"));
    // Enabled only while a run is in progress; runImport switches the two buttons in opposite
    // directions.
    m_cancel->setEnabled(false);
    auto* bars = new QVBoxLayout;
    runRow->addLayout(bars, 1);
    // Looping over the addresses of the members lets one body create both bars. Their values are
    // percentages, whatever the number of rows.
    for (QProgressBar** bar : {&m_rowBar, &m_fieldBar}) {
        *bar = new QProgressBar(this);
        (*bar)->setRange(0, 100);
        (*bar)->setValue(0);
        bars->addWidget(*bar);
    }
    m_rowBar->setObjectName(QStringLiteral("进度条1"));
    m_fieldBar->setObjectName(QStringLiteral("进度条2"));
    auto* texts = new QHBoxLayout;
    top->addLayout(texts, 1);
    m_log = new QPlainTextEdit(QStringLiteral("执行状态输出"), this);
    m_log->setObjectName(QStringLiteral("编辑框_状态输出"));
    m_log->setReadOnly(true);
    // The log keeps growing over the runs of one opening, its oldest lines dropped past this.
    m_log->setMaximumBlockCount(10000);
    auto* notes = new QPlainTextEdit(QString::fromUtf8(update ? kUpdateNotes : kAppendNotes), this);
    notes->setObjectName(QStringLiteral("编辑框_说明"));
    notes->setReadOnly(true);
    texts->addWidget(m_log, 2);
    texts->addWidget(notes, 1);

    connect(choose, &QPushButton::clicked, this, &ExcelImportWindow::ChooseWorkbook);
    connect(readColumns, &QPushButton::clicked, this, &ExcelImportWindow::ReadWorkbookColumns);
    connect(readFields, &QPushButton::clicked, this, &ExcelImportWindow::ReadTargetFields);
    // Choosing and dropping are the same move with the lists exchanged, so an item is in one of
    // the two lists at a time and a dropped one goes to the end of the list it came from.
    connect(chooseColumn, &QPushButton::clicked, this, [this] { move(m_columns, m_chosenColumns); });
    connect(dropColumn, &QPushButton::clicked, this, [this] { move(m_chosenColumns, m_columns); });
    connect(columnUp, &QPushButton::clicked, this, [this] { shift(m_chosenColumns, -1); });
    connect(columnDown, &QPushButton::clicked, this, [this] { shift(m_chosenColumns, 1); });
    connect(chooseField, &QPushButton::clicked, this, [this] { move(m_fields, m_chosenFields); });
    connect(dropField, &QPushButton::clicked, this, [this] { move(m_chosenFields, m_fields); });
    connect(fieldUp, &QPushButton::clicked, this, [this] { shift(m_chosenFields, -1); });
    connect(fieldDown, &QPushButton::clicked, this, [this] { shift(m_chosenFields, 1); });
    connect(m_run, &QPushButton::clicked, this, [this] { Execute(); });
    // Only leaves a request: the progress callback reads it after a step of rows, and the store
    // then undoes the whole run.
    connect(m_cancel, &QPushButton::clicked, this, [this] { m_cancelRequested = true; });
}

// Returns a reference into the application context, so ChooseWorkbook stores a new path by
// assigning to the result. Each kind has its own path, and it outlives the window.
QString& ExcelImportWindow::workbookConnectionText() const {
    ApplicationContext& ctx = appContext();
    return m_kind == Kind::Update ? ctx.updateWorkbookConnectionText : ctx.appendWorkbookConnectionText;
}

// The members are filled by position and are all QString, so a changed order in ImportRangeInput
// would still compile and silently swap, for example, a row with a column.
ImportRangeInput ExcelImportWindow::rangeInput() const {
    return {m_workbook->text(), m_sheet->text(),     m_startColumn->text(),
            m_startRow->text(), m_endColumn->text(), m_endRow->text()};
}

// Opens the workbook afresh on each call, so a run reads the file as it is then and not as it was
// when its titles were listed. On failure the reader's message has already been shown, and callers
// just return.
std::optional<WorkbookTable> ExcelImportWindow::readRange(bool titlesOnly) {
    WorkbookReader reader;
    std::optional<WorkbookTable> table;
    if (reader.open(workbookConnectionText()))
        table = reader.readRange(m_sheet->text(), importRange(rangeInput(), titlesOnly));
    if (!table) prompter().information(this, reader.errorText());
    return table;
}

QString ExcelImportWindow::targetTable() const {
    return m_table->text();
}
QStringList ExcelImportWindow::chosenColumns() const {
    return itemsOf(m_chosenColumns);
}
QStringList ExcelImportWindow::chosenFields() const {
    return itemsOf(m_chosenFields);
}

void ExcelImportWindow::ChooseWorkbook() {
    const QString path = Desktop::chooseOpenFile(this, QString(), workbookConnectionText(),
                                                 QStringLiteral("EXCEL2003文档 (*.xls);;EXCEL2007以上文档 (*.xlsx)"));
    // A cancelled dialog gives an empty path; the earlier choice then stays in both places.
    // Otherwise the box and the stored path are set together, because the box is what gets checked
    // and the stored path is what gets opened.
    if (path.isEmpty()) return;
    m_workbook->setText(path);
    workbookConnectionText() = path;
}

bool ExcelImportWindow::CheckImportRange() {
    // The qualification is needed: inside the class the plain name finds this member, which takes
    // no input and hides the function of the namespace.
    const QString message = lumetra::CheckImportRange(rangeInput());
    if (message.isEmpty()) return true;
    prompter().information(this, message);
    return false;
}

void ExcelImportWindow::ReadWorkbookColumns() {
    if (!CheckImportRange()) return;
    // Emptied before the read, so that a failed one leaves no titles of another range on offer.
    m_columns->clear();
    m_sortColumn->clear();
    if (m_conditionColumn) m_conditionColumn->clear();
    const std::optional<WorkbookTable> titles = readRange(true);
    if (!titles) return;
    m_columns->addItems(titles->titles);
    m_sortColumn->addItems(titles->titles);
    if (m_sortColumn->count() > 0) m_sortColumn->setCurrentIndex(0);
    if (m_conditionColumn) {
        m_conditionColumn->addItems(titles->titles);
        // Proposes the first title containing 编号, else the first one; an empty title row gives -1,
        // which selects nothing.
        m_conditionColumn->setCurrentIndex(defaultNumberItem(titles->titles));
    }
}

void ExcelImportWindow::ReadTargetFields() {
    const QString table = targetTable();
    // Checked before anything is cleared, so a mistyped table name leaves the lists as they were.
    if (!memberTableNames().contains(table)) {
        prompter().information(this, wrongTargetTableMessage());
        return;
    }
    const QStringList fields = importTargetFields(table, appContext().importExcludedFields);
    m_fields->clear();
    // Fields chosen for another table must not survive, as the new table may not have them.
    m_chosenFields->clear();
    m_fields->addItems(fields);
    if (m_conditionField) {
        m_conditionField->clear();
        m_conditionField->addItems(fields);
        m_conditionField->setCurrentIndex(defaultNumberItem(fields));
        // The default above takes the first field containing 编号, which need not be the member
        // number. For the member table the exact field is preferred, provided it was not excluded.
        if (table == QStringLiteral("会员信息表") && fields.contains(QStringLiteral("会员编号")))
            m_conditionField->setCurrentText(QStringLiteral("会员编号"));
    }
}

// Works on copies of both lists and writes them back only when something moved. With a, b, c and b
// selected, the source becomes a, c with c selected, so repeated clicks move one item after
// another. The target gets no selection.
void ExcelImportWindow::move(QListWidget* from, QListWidget* to) {
    QStringList source = itemsOf(from);
    QStringList target = itemsOf(to);
    int row = selectedRow(from);
    if (MoveListItem(source, row, target)) {
        fillList(from, source, row);
        fillList(to, target, -1);
    }
    refreshCaptions();
}

// Moving an item changes which column feeds which field, since the pairing is by position. The
// counts stay the same, so the captions need no refresh.
void ExcelImportWindow::shift(QListWidget* list, int direction) {
    QStringList items = itemsOf(list);
    int row = selectedRow(list);
    if (ShiftListItem(items, row, direction)) fillList(list, items, row);
}

// Showing both counts lets the operator see a mismatch before checkRunLists refuses it.
void ExcelImportWindow::refreshCaptions() {
    m_chosenColumnsBox->setTitle(QStringLiteral("拟供值的EXCEL列数(%1)").arg(m_chosenColumns->count()));
    m_chosenFieldsBox->setTitle(QStringLiteral("拟修改字段(%1)").arg(m_chosenFields->count()));
}

// Stops at the first failing check, after showing its message. runImport does not repeat these
// checks, so they have to come before it.
bool ExcelImportWindow::checkRunLists() {
    if (!CheckImportRange()) return false;
    if (!memberTableNames().contains(targetTable())) {
        prompter().information(this, wrongTargetTableMessage());
        return false;
    }
    // The store divides by the number of fields to size its statements and looks at the first
    // field, so an empty list must not reach it.
    if (m_chosenColumns->count() == 0 || m_chosenFields->count() == 0) {
        prompter().information(this, QStringLiteral("拟供值表列 和 拟修改字段 均必须至少有一项！"));
        return false;
    }
    // Titles and fields are matched by index, so a surplus entry on either side would have no
    // partner.
    if (m_chosenColumns->count() != m_chosenFields->count()) {
        prompter().information(this,
                               QStringLiteral("当前拟供值表列数 和 拟修改字段数 不一致，请确保一致后再执行导入！"));
        return false;
    }
    return true;
}

// `rows` is assigned only on success.
bool ExcelImportWindow::readRunRows(WorkbookTable& rows) {
    std::optional<WorkbookTable> table = readRange(false);
    if (!table) return false;
    // Sorting comes before the run because the store numbers and writes rows in the order given:
    // automatic numbers therefore follow the sort column. The column is found by its title, the
    // first one if titles repeat, and the index is -1 when the range just read has no such title.
    sortImportRows(*table, int(table->titles.indexOf(m_sortColumn->currentText())));
    rows = std::move(*table);
    return true;
}

void ExcelImportWindow::appendLog(const QStringList& lines) {
    // In pieces, so a long log does not hold the window in one insert.
    constexpr int kPiece = 500;
    // 1200 lines go in as pieces of 500, 500 and 200, each closed by a line break so the next
    // starts on its own line; an empty list adds nothing.
    for (int i = 0; i < lines.size(); i += kPiece) {
        // Text is inserted at the cursor, which the operator may have placed anywhere by clicking
        // into the log.
        m_log->moveCursor(QTextCursor::End);
        m_log->insertPlainText(lines.mid(i, kPiece).join(QLatin1Char('\n')) + QLatin1Char('\n'));
    }
    m_log->moveCursor(QTextCursor::End);
}

// Reads and sorts the rows first, so an unreadable workbook ends the run before the database or
// the buttons are touched. The two flags go into the spec unchanged; in an update window automatic
// numbers apply only to rows that match no stored one.
void ExcelImportWindow::runImport(bool autoNumber, bool memberNumbers) {
    WorkbookTable rows;
    if (!readRunRows(rows)) return;
    ImportRunSpec spec;
    spec.sheet = m_sheet->text();
    spec.firstColumn = importRange(rangeInput(), false).firstColumn;
    spec.table = targetTable();
    spec.fields = chosenFields();
    spec.titles = chosenColumns();
    spec.autoNumber = autoNumber;
    spec.memberNumbers = memberNumbers;
    if (m_conditionField) {
        spec.insertOrUpdate = true;
        spec.conditionField = m_conditionField->currentText();
        spec.conditionTitle = m_conditionColumn->currentText();
        spec.conditionInteger = m_conditionType->currentText() == QStringLiteral("整数型");
    }
    m_rowBar->setValue(0);
    m_fieldBar->setValue(0);
    // A request left from an earlier run would otherwise cancel this one after its first step.
    m_cancelRequested = false;
    // The callback processes events during the run, so a click on this button would start a second
    // import inside the first, on the same connection.
    m_run->setEnabled(false);
    m_cancel->setEnabled(true);
    const ImportRunResult result =
        ExcelImportStore(*appContext().sharedConnection).run(spec, rows, [this](int done, int total) {
            // 250 of 1000 rows give 25. The product is taken in 64 bits because done * 100 would
            // overflow an int beyond about 21 million rows.
            m_rowBar->setValue(total > 0 ? int(qint64(done) * 100 / total) : 100);
            // Progress arrives only for steps of whole rows, so the fields of the reported rows
            // are all done.
            m_fieldBar->setValue(100);
            // Delivers a waiting click on the cancel button, so the flag returned next is current;
            // it also lets the bars repaint.
            QCoreApplication::processEvents();
            return !m_cancelRequested;
        });
    m_cancel->setEnabled(false);
    m_run->setEnabled(true);
    // Written for failures too: when the engine refuses a row, the log holds the undone lines.
    // Other refusals and a cancel return an empty log.
    appendLog(result.log);
    if (result.outcome == ImportRunResult::Outcome::Done) {
        m_rowBar->setValue(100);
        m_fieldBar->setValue(100);
        appendLog({QStringLiteral("导入完成：新增 %1 行，更新 %2 行。").arg(result.inserted).arg(result.updated)});
        // Reached only once the transaction has succeeded, so listeners that read again find the
        // new rows. An empty list after a run over more than a thousand members stands for any
        // member, not for none.
        if (spec.table == QStringLiteral("会员信息表")) emit changeNotifier().membersChanged(result.memberNumbers);
        return;
    }
    // The message goes into the log as well as the dialog, so it remains readable beside the lines
    // of the run after the dialog is closed.
    appendLog({result.message});
    prompter().information(this, result.message);
}

}  // namespace lumetra
