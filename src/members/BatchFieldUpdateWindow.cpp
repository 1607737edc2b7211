/*
 * Lets the operator pick one column and one value and writes that value to all the members given
 * at construction. Choosing a column adapts the single input box to dates, numbers or text.
 * Applying converts the text through BatchFieldValue, asks for confirmation, and saves through
 * MemberTable. Only a successful save is announced, first to the program through the change
 * notifier and then through the window's own signal.
 */
#include "members/BatchFieldUpdateWindow.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include "core/ApplicationContext.h"
#include "core/ChangeNotifier.h"
#include "members/BatchFieldValue.h"
#include "members/MemberTable.h"
#include "platform/ui/ControlBuilder.h"
#include "platform/ui/DateField.h"
#include "platform/ui/Prompter.h"
#include "platform/ui/ReadOnlyLook.h"
#include "services/TextFormat.h"

namespace lumetra {

BatchFieldUpdateWindow::BatchFieldUpdateWindow(const QStringList& memberNumbers, QWidget* parent)
    : QDialog(parent), m_members(memberNumbers) {
    setObjectName(QStringLiteral("BatchFieldUpdateWindow"));
    setWindowTitle(QStringLiteral("会员信息批量修改"));
    resize(420, 200);

    auto* layout = new QVBoxLayout(this);
    const ControlBuilder make(this, layout);
    QLineEdit* notice = make.box(QStringLiteral("编辑框1"));
    notice->setText(QStringLiteral("请务必确定要对当前所选会员作相同的修改！！"));
    notice->setReadOnly(true);
    notice->setFocusPolicy(Qt::NoFocus);

    auto* form = new QFormLayout;
    layout->addLayout(form);
    const ControlBuilder inForm(this, form);
    m_column = inForm.combo(QStringLiteral("组合框_修改字段"), batchFieldColumns(), QStringLiteral("工作单位"),
                            QStringLiteral("要修改的字段"));
    // The text of this box is used as the column name in the update, so it must stay a choice from
    // the list.
    m_column->setEditable(false);
    // One box for every column; its calendar button is the date picker of the date columns.
    m_value = new DateField(QStringLiteral("修改值"), QStringLiteral("拟输入的新内容"), this);
    m_value->dateBox()->setObjectName(QStringLiteral("日期框1"));
    m_value->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The ratio takes a number only; the amounts are read as every money box reads them.
    m_numberOnly = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("-?[0-9]*\\.?[0-9]*")), this);
    form->addRow(QStringLiteral("拟输入的新内容"), m_value);
    layout->addStretch(1);
    auto* buttons = new QHBoxLayout;
    layout->addLayout(buttons);
    buttons->addStretch(1);
    QPushButton* ok = make.into(buttons).button(QStringLiteral("按钮_确定"), QStringLiteral("确定"));

    // A picked date shows as 2016-3-5.
    connect(m_value, &DateField::datePicked, this, [this](const QDate& date) {
        // The text is set in code, which works although the box is read-only to typing while a
        // date column is chosen.
        m_value->edit()->setText(FormatDateText(QDateTime(date, QTime(0, 0)), true));
    });
    connect(m_column, &QComboBox::currentIndexChanged, this, &BatchFieldUpdateWindow::columnChosen);
    connect(ok, &QPushButton::clicked, this, &BatchFieldUpdateWindow::ApplyBatchFieldUpdate);
    // The combo box got its first choice before the signal was connected, so the input box is set
    // up for that column by this direct call.
    columnChosen();
}

// Clears the box first, so that a value meant for one column is not carried over to another, then
// sets its look, width, calendar button and validator for the new column.
void BatchFieldUpdateWindow::columnChosen() {
    const QString column = m_column->currentText();
    const bool date = isBatchDateColumn(column);
    QLineEdit* box = m_value->edit();
    box->clear();
    setReadOnlyLook(*box, date);
    box->setFixedWidth(date ? 256 : 272);
    m_value->dateBox()->setVisible(date);
    // Only 会费计算比例 is a number without being an amount, so it alone gets the validator; a null
    // pointer removes the validator for the other columns.
    box->setValidator(isBatchNumberColumn(column) && !isBatchMoneyColumn(column) ? m_numberOnly : nullptr);
}

void BatchFieldUpdateWindow::ApplyBatchFieldUpdate() {
    const QString column = m_column->currentText();
    const QString text = m_value->text();
    const std::optional<QVariant> value = BatchFieldValue(column, text);
    // No value means the text was refused. An empty text is not refused: it gives an empty date, a
    // zero or an empty string, which can be used to clear the column for the chosen members.
    if (!value) {
        prompter().information(
            this, isBatchDateColumn(column) ? invalidDateMessage(m_value->label()) : batchNumberRefusal(column, text));
        return;
    }
    // The question quotes the text as typed, while the value saved is the converted one.
    if (!prompter().question(this,
                             QStringLiteral("确定要将当前所选全部会员的【%1】信息都改为【%2】么？").arg(column, text)))
        return;
    Connection* c = appContext().sharedConnection;
    // All members go into one call with the same column and value, so there is one result to
    // report for the whole batch.
    if (!c || !MemberTable(*c).setColumns(m_members, {{column, *value}})) {
        prompter().information(this, QStringLiteral("信息保存失败！"));
        return;
    }
    prompter().information(this, QStringLiteral("批量修改完毕！"));
    // Sent after the save has succeeded, so that listeners who read the members again find the new
    // value.
    emit changeNotifier().membersChanged(m_members);
    emit applied();
}

}  // namespace lumetra
