#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>

#include "core/WriteUnit.h"
#include "platform/Connection.h"
#include "platform/FieldKind.h"
#include "services/GridFill.h"

class QBoxLayout;
class QWidget;

namespace lumetra {

// Where a field's value comes from besides typing.
enum class RecordPicker {
    None,
    Date,          // a date box beside the edit box
    FixedItems,    // a drop-down of the field's items
    UsedValues,    // a drop-down of the values the column already holds, refilled as it opens
    OptionTable,   // a drop-down of one column of an option table, refilled as it opens
    DropDown,      // no edit box: an editable drop-down of the items (or of itemSource, refilled
                   // as it opens) is the input itself
    Organisation,  // a read-only path box filled from the organisation tree (按钮_选择组织 with
                   // 树型框1, root "无"); works in every state; the chosen row's ID goes to
                   // valueColumn
};

// One input of a record kind: the column it writes, the controls that show it and how it
// is filled. Controls are named 编辑框_ + control, 日期框_ / 组合框_ + control.
struct RecordField {
    QString column;
    QString control;
    QString label;
    bool required = false;
    bool typed = true;  // false: the edit box is read-only and only its picker fills it (never a date)
    RecordPicker picker = RecordPicker::None;
    QStringList items;  // fixed items
    QString optionTable;
    QString optionColumn;
    bool pickerClearedAtNew = false;          // 新增 empties the drop-down's own text too
    bool todayAtNew = false;                  // the single window's 新增 puts today's date text here
    bool tall = false;                        // the edit box is twice the height of the others
    std::function<QStringList()> itemSource;  // a drop-down's items read each time it opens
    // The column that takes the value of the item picked for this field. Written only when a
    // pick filled the box since it was last emptied or shown from the record; otherwise the
    // stored value stays.
    QString valueColumn;
};

// A field typed in its edit box; a picker, when given, lies beside it and `typed` false makes
// the picker the only way to fill it.
RecordField recordField(const QString& column, const QString& control, const QString& label, bool required = false,
                        RecordPicker picker = RecordPicker::None, bool typed = true);

// The same for a field whose column, control and label are one name.
RecordField recordField(const char* name, bool required = false, RecordPicker picker = RecordPicker::None,
                        bool typed = true);

// A record number form: yearly (letters + the current year + width digits, over the whole
// table) or per member (会员编号 + letters + width digits, over that member's rows).
struct RecordNumbering {
    bool perMember = false;
    QString letters;
    int width = 4;
};

// Values of one record by column, typed as the column's kind.
using RecordValues = QHash<QString, QVariant>;

class SingleRecordWindow;

// Everything the single-member and batch windows of one record kind need.
struct RecordKindSpec {
    QString table;
    QString singleWindowName;  // object names
    QString batchWindowName;
    QString singleTitle;
    QString batchTitle;
    QString headerNumberBox = QStringLiteral("编辑框_会员编号");
    QString headerNumberLabel = QStringLiteral("编号");
    QString headerCaption = QStringLiteral("基本信息");
    QString numberLabel = QStringLiteral("记录编号");
    QString fieldsCaption;   // caption of the fields' group box (may be empty)
    QString historyCaption;  // caption of the history grid's group box
    QList<RecordField> fields;
    // Date fields that make a period, by column (start, end): a save whose end lies before its
    // start is refused.
    QList<std::pair<QString, QString>> periods;
    QStringList historyColumns;  // empty: every column of the table in table order
    bool historyTicks = false;
    QStringList historyTotals;
    GridTotals historyTotalsPrecision = GridTotals::Cents;
    RecordNumbering singleNumbering;
    RecordNumbering batchNumbering;
    // Buttons that stay enabled while a record is edited (all three are enabled in browse).
    bool addEnabledWhileEditing = false;
    bool modifyEnabledWhileEditing = false;
    bool deleteEnabledWhileEditing = false;
    // Header, history and number queries survive a dropped connection (five attempts, the
    // shared connection reconnected before the last three), and a save reconnects a closed one.
    bool retryQueries = false;
    // A click on the history's 合计 row shows no record: no selection, the inputs empty and
    // numbers 0.
    bool totalRowShowsNoRecord = false;
    // Every list load shows its first row; at opening 修改 is disabled while no record is shown.
    bool showFirstRecord = false;
    QString nothingToModifyMessage = QStringLiteral("当前没有数据可修改，请点【新增】按钮添加新数据！");
    QString batchDoneMessage = QStringLiteral("批量保存完成！如要修改已录入的信息，请进入单人记录管理界面。");
    // The kind's own buttons of the single window, added after the four standard ones; the
    // framework never locks them.
    std::function<void(SingleRecordWindow& window, QBoxLayout& buttons)> extraButtons;
    // The same for the batch window.
    std::function<void(QWidget& window, QBoxLayout& buttons)> batchButtons;
    // Runs inside the single save's transaction after the record was written (added or changed),
    // with the values written; a failure rolls the record back too. The member's row is held
    // for update throughout, so the hook may write it.
    std::function<ExecResult(Connection& connection, const WriteUnit::Held& held, const QString& member,
                             const RecordValues& values)>
        afterSave;

    const RecordField* field(const QString& column) const;
    // The kind of a field's column in the catalogue (text when the catalogue lacks it).
    FieldKind kindOf(const RecordField& field) const;
};

}  // namespace lumetra
