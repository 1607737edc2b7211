/*
 * Builds the dialog of one member's payments and keeps the payment list, the header boxes and the
 * month grid in step. The link between them is m_selectedPaymentNumber: LoadPaymentHeaders
 * rebuilds the list, SelectPayment takes the number from the current item, then ShowPaymentHeader
 * and LoadPaymentDetails read the database for that number. Deleting and reprinting act on the
 * same number, and after a successful delete or a reprint the list is read again. The SQL and the
 * transactions are left to the free functions called here.
 */
#include "dues/DuesHistoryWindow.h"

#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QVBoxLayout>

#include "core/ApplicationContext.h"
#include "dues/DuesPayments.h"
#include "dues/DuesReceipts.h"
#include "dues/DuesWidgets.h"
#include "platform/NumberText.h"
#include "platform/Recordset.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/Prompter.h"
#include "platform/ui/SavePrompts.h"
#include "services/GridFill.h"
#include "services/TextFormat.h"

namespace lumetra {

namespace {
// Grid columns, counted from 0. ReadPaymentDetails selects 明细编号, 缴费年月, 应缴金额 and 实缴金额 in that order
// and they begin at column 2, behind the ticks in column 0 and one more column, so 实缴金额 is at 2 +
// 3 = 5. Reordering that SELECT means changing both constants.
constexpr int kDetailNumberColumn = 2;
constexpr int kPaidColumn = 5;

// The least width of the list group in pixels; LoadPaymentHeaders may widen the group but never
// goes below this.
constexpr int kListWidth = 200;
constexpr int kItemPadding = 6;  // the style's margin around an item's text, with room to spare

// The width a read-only box needs to show that text whole: the text, the frame and its margins.
int boxWidthFor(const QLineEdit& box, const QString& text) {
    QStyleOptionFrame frame;
    frame.initFrom(&box);
    const QSize inner(
        box.fontMetrics().horizontalAdvance(text) + 2 * 2 + box.textMargins().left() + box.textMargins().right() + 1,
        box.fontMetrics().height());
    return box.style()->sizeFromContents(QStyle::CT_LineEdit, &frame, inner, &box).width();
}

// The eof test comes first so that no field is asked for without a row. A missing row and a null
// both give empty text, while a stored zero still shows as an amount.
QString moneyTextOrEmpty(const Recordset& rs, const QString& field) {
    return rs.eof() || rs.isNull(field) ? QString() : rs.money(field).text();
}
}  // namespace

DuesHistoryWindow::DuesHistoryWindow(QWidget* parent) : QDialog(parent), m_details(std::make_unique<Recordset>()) {
    setObjectName(QStringLiteral("DuesHistoryWindow"));
    setWindowTitle(QStringLiteral("个人会费缴纳记录"));
    resize(860, 600);

    QGroupBox* basics = duesGroup(QStringLiteral("分组框1"), QStringLiteral("基本信息"), this);
    m_member = duesBox(QStringLiteral("编辑框_会员编号"), basics, true);
    m_name = duesBox(QStringLiteral("编辑框_姓名"), basics, true);
    m_identity = duesBox(QStringLiteral("编辑框_当前身份"), basics, true);
    m_base = duesBox(QStringLiteral("编辑框_会费计算基数"), basics, true);
    m_rate = duesBox(QStringLiteral("编辑框_会费计算比例"), basics, true);
    m_monthlyDues = duesBox(QStringLiteral("编辑框_每月应缴会费"), basics, true);
    auto* basicsGrid = new QGridLayout(basics);
    // Each label and box pair takes two grid columns: pair 0 uses columns 0 and 1, pair 2 uses
    // columns 4 and 5.
    const auto place = [](QGridLayout* grid, int row, int col, const QString& label, QWidget* box) {
        grid->addWidget(new QLabel(label, box->parentWidget()), row, col * 2);
        grid->addWidget(box, row, col * 2 + 1);
    };
    place(basicsGrid, 0, 0, QStringLiteral("编号"), m_member);
    place(basicsGrid, 0, 1, QStringLiteral("姓名"), m_name);
    place(basicsGrid, 0, 2, QStringLiteral("当前身份"), m_identity);
    place(basicsGrid, 1, 0, QStringLiteral("会费计算基数"), m_base);
    // The rate box shares its cell with a % sign, so this pair is laid out by hand in columns 2
    // and 3, where place would have put pair 1.
    auto* rateRow = new QHBoxLayout;
    rateRow->addWidget(m_rate, 1);
    rateRow->addWidget(new QLabel(QStringLiteral("%"), basics));
    basicsGrid->addWidget(new QLabel(QStringLiteral("会费计算比例"), basics), 1, 2);
    basicsGrid->addLayout(rateRow, 1, 3);
    place(basicsGrid, 1, 2, QStringLiteral("每月应缴会费"), m_monthlyDues);

    QGroupBox* listGroup = duesGroup(QStringLiteral("分组框2"), QString(), this);
    listGroup->setFixedWidth(kListWidth);
    m_list = new QListWidget(listGroup);
    m_list->setObjectName(QStringLiteral("列表框1"));
    // Qt emits customContextMenuRequested only under this policy; without it the menu would not
    // open.
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    auto* listLayout = new QVBoxLayout(listGroup);
    listLayout->addWidget(new QLabel(QStringLiteral("缴费总账列表"), listGroup));
    listLayout->addWidget(m_list, 1);
    m_menu = new QMenu(QStringLiteral("右键菜单"), this);
    m_menu->setObjectName(QStringLiteral("右键菜单"));
    QAction* deletePayment = m_menu->addAction(QStringLiteral("删除当前账目"));
    deletePayment->setObjectName(QStringLiteral("删除当前账目"));

    QGroupBox* right = duesGroup(QStringLiteral("分组框3"), QString(), this);
    QGroupBox* header = duesGroup(QStringLiteral("分组框4"), QString(), right);
    m_occurredText = duesBox(QStringLiteral("编辑框_发生时间"), header, true);
    // The longest time of day the box shows, whole.
    m_occurredText->setMinimumWidth(boxWidthFor(*m_occurredText, QStringLiteral("8888年12月28日28时58分58秒")));
    m_startMonth = duesBox(QStringLiteral("编辑框_起始年月"), header, true);
    m_endMonth = duesBox(QStringLiteral("编辑框_截止年月"), header, true);
    m_months = duesBox(QStringLiteral("编辑框_缴费月数"), header, true);
    m_monthly = duesBox(QStringLiteral("编辑框_月缴金额"), header, true);
    m_total = duesBox(QStringLiteral("编辑框_合计金额"), header, true);
    m_collector = duesBox(QStringLiteral("编辑框_收款人"), header, true);
    m_remark = duesBox(QStringLiteral("编辑框_备注"), header, true);
    // Months and amounts whole beside the buttons, which take the row's width first.
    for (QLineEdit* month : {m_startMonth, m_endMonth})
        month->setMinimumWidth(boxWidthFor(*month, QStringLiteral("8888年12月")));
    for (QLineEdit* amount : {m_monthly, m_total})
        amount->setMinimumWidth(boxWidthFor(*amount, QStringLiteral("888888.88")));
    auto* deleteDetails = duesButton(QStringLiteral("按钮_删除所选明细"), QStringLiteral("删除所选明细"), header);
    auto* reprint = duesButton(QStringLiteral("按钮_打印会费收据"), QStringLiteral("打印当前记录收据"), header);
    auto* headerGrid = new QGridLayout(header);
    place(headerGrid, 0, 0, QStringLiteral("发生时间"), m_occurredText);
    place(headerGrid, 0, 1, QStringLiteral("起始年月"), m_startMonth);
    place(headerGrid, 0, 2, QStringLiteral("截止年月"), m_endMonth);
    place(headerGrid, 1, 0, QStringLiteral("缴费月数"), m_months);
    place(headerGrid, 1, 1, QStringLiteral("月缴金额"), m_monthly);
    place(headerGrid, 1, 2, QStringLiteral("合计金额"), m_total);
    place(headerGrid, 2, 0, QStringLiteral("收款人"), m_collector);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(deleteDetails);
    buttons->addWidget(reprint);
    // The collector fills columns 0 and 1 of this row, and the buttons span the four that are
    // left, 2 to 5.
    headerGrid->addLayout(buttons, 2, 2, 1, 4, Qt::AlignRight);
    // The remark is free text: it takes a row of its own, as wide as the header.
    headerGrid->addWidget(new QLabel(QStringLiteral("备注说明"), header), 3, 0);
    headerGrid->addWidget(m_remark, 3, 1, 1, 5);

    QGroupBox* details = duesGroup(QStringLiteral("分组框5"), QStringLiteral("缴费明细列表"), right);
    m_grid = new DataGrid(details);
    m_grid->setObjectName(QStringLiteral("高级表格1"));
    refitColumnsOnResize(*m_grid);
    auto* detailsLayout = new QVBoxLayout(details);
    detailsLayout->addWidget(m_grid);
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->addWidget(header);
    rightLayout->addWidget(details, 1);

    auto* lower = new QHBoxLayout;
    lower->addWidget(listGroup);
    lower->addWidget(right, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(basics);
    layout->addLayout(lower, 1);

    // The payment shown and acted on is the list's current item, however it became current.
    connect(m_list, &QListWidget::currentRowChanged, this, &DuesHistoryWindow::SelectPayment);
    connect(m_list, &QListWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        // The menu acts on the payment under the pointer.
        if (QListWidgetItem* item = m_list->itemAt(at)) m_list->setCurrentItem(item);
        // The position arrives in viewport coordinates, hence the mapping through the viewport.
        // popup returns at once and the choice comes later through the action's triggered signal.
        // Over empty space the current item stays as it was.
        m_menu->popup(m_list->viewport()->mapToGlobal(at));
    });
    connect(deletePayment, &QAction::triggered, this, &DuesHistoryWindow::DeletePayment);
    connect(deleteDetails, &QPushButton::clicked, this, &DuesHistoryWindow::DeleteCheckedDetails);
    connect(reprint, &QPushButton::clicked, this, &DuesHistoryWindow::ReprintPaymentReceipt);

    // Loading comes last because it writes to the boxes, the list and the grid created above.
    LoadHistoryMember();
    LoadPaymentHeaders();
}

// Defined here, where Recordset is a complete type, because the unique_ptr has to delete one; the
// header only declares the class.
DuesHistoryWindow::~DuesHistoryWindow() = default;

// The number box is more than display: both deletes and the reprint take the member number back
// from it. For a member that is not found the number still shows, beside the default values of
// DuesMember.
void DuesHistoryWindow::LoadHistoryMember() {
    ApplicationContext& ctx = appContext();
    const DuesMember member = ReadDuesMember(*ctx.sharedConnection, ctx.currentMemberNumber);
    m_member->setText(ctx.currentMemberNumber);
    m_name->setText(member.name);
    m_identity->setText(member.identity);
    m_base->setText(member.base.text());
    m_rate->setText(NumberText(member.rate));
    m_monthlyDues->setText(member.monthlyDues.text());
}

void DuesHistoryWindow::LoadPaymentHeaders() {
    // The payment worked on stays current while it exists; when it is gone, the last one (or
    // none), so nothing of a payment gone stays shown.
    {
        // Clearing the list would otherwise emit currentRowChanged, and SelectPayment would empty
        // m_selectedPaymentNumber before the loop below compares against it. The block ends with
        // this scope.
        const QSignalBlocker rebuilding(m_list);
        m_list->clear();
        QList<PaymentListItem> items;
        ReadPaymentList(*appContext().sharedConnection, appContext().currentMemberNumber, items);
        // Stays -1 when the payment worked on is no longer among the items.
        int current = -1;
        int widest = 0;
        for (const PaymentListItem& p : items) {
            if (p.number == m_selectedPaymentNumber) current = m_list->count();
            auto* item = new QListWidgetItem(p.itemText(), m_list);
            item->setData(Qt::UserRole, p.number);
            item->setToolTip(p.itemText());
            widest = std::max(widest, m_list->fontMetrics().horizontalAdvance(p.itemText()));
        }
        // The list widens to its longest item (a payment over years), so no item is cut.
        QWidget* group = m_list->parentWidget();
        const QMargins around = group->layout()->contentsMargins();
        const int needed = widest + 2 * m_list->frameWidth() + m_list->verticalScrollBar()->sizeHint().width() +
                           around.left() + around.right() + 2 * kItemPadding;
        // The width is worked out anew on each load, so the group also narrows again once a long
        // item is gone.
        group->setFixedWidth(std::max(kListWidth, needed));
        // With three payments left and the former one gone, row 2 becomes current, the latest by
        // 发生时间. With an empty list the row is 0 - 1 = -1, which means no current item.
        m_list->setCurrentRow(current >= 0 ? current : m_list->count() - 1);
    }
    // The signals were blocked, so the header and the months are brought up to date by this one
    // direct call.
    SelectPayment();
}

// The number is read from the item's user data, not from its text. Without a current item it
// becomes empty, and the two calls that follow then blank the boxes and the grid. The number must
// be set before them, since both read it.
void DuesHistoryWindow::SelectPayment() {
    const QListWidgetItem* item = m_list->currentItem();
    m_selectedPaymentNumber = item ? item->data(Qt::UserRole).toString() : QString();
    ShowPaymentHeader();
    LoadPaymentDetails();
}

// Every box is written whether or not a row is found, so no value of the payment shown before can
// remain. An empty number is queried like any other.
void DuesHistoryWindow::ShowPaymentHeader() {
    Recordset rs;
    ReadPaymentHeader(*appContext().sharedConnection, m_selectedPaymentNumber, rs);
    rs.moveFirst();
    const bool found = !rs.eof();
    m_occurredText->setText(found ? LongDateText(rs.value(QStringLiteral("发生时间"))) : QString());
    m_startMonth->setText(found ? rs.text(QStringLiteral("起始年月")) : QString());
    m_endMonth->setText(found ? rs.text(QStringLiteral("截止年月")) : QString());
    m_months->setText(found ? QString::number(rs.integer(QStringLiteral("缴费月数"))) : QString());
    m_monthly->setText(moneyTextOrEmpty(rs, QStringLiteral("月缴金额")));
    m_total->setText(moneyTextOrEmpty(rs, QStringLiteral("合计金额")));
    m_collector->setText(found ? rs.text(QStringLiteral("收款人")) : QString());
    m_remark->setText(found ? rs.text(QStringLiteral("备注")) : QString());
    // Read from its start (setText leaves the end in view), the whole of it on the pointer.
    m_remark->setCursorPosition(0);
    m_remark->setToolTip(m_remark->text());
}

// The old result is closed first, so that with no payment selected, or when the read leaves
// nothing open, the isOpen test below empties the grid rather than filling it with the former
// months.
void DuesHistoryWindow::LoadPaymentDetails() {
    m_details->close();
    if (!m_selectedPaymentNumber.isEmpty())
        ReadPaymentDetails(*appContext().sharedConnection, m_selectedPaymentNumber, *m_details);
    if (!m_details->isOpen()) {
        m_grid->setContents({}, {});
        return;
    }
    m_details->moveFirst();
    FillGridFromRecordset(*m_grid, {QStringLiteral("应缴金额"), QStringLiteral("实缴金额")}, *m_details, true);
}

void DuesHistoryWindow::DeletePayment() {
    if (m_list->count() == 0) {
        prompter().information(this, QStringLiteral("当前没有可删除的数据！"));
        return;
    }
    if (m_selectedPaymentNumber.isEmpty()) return;
    if (!prompter().question(this,
                             QStringLiteral("确定要删除当前所选的数据么？\n总账编号：") + m_selectedPaymentNumber))
        return;
    // The qualifier is needed: inside the class the plain name means this method, which hides the
    // free function. A payment already removed elsewhere counts as success there, so it simply
    // drops out of the list on the reload.
    if (!lumetra::DeletePayment(*appContext().sharedConnection, m_member->text(), m_selectedPaymentNumber)) {
        prompter().information(this, QStringLiteral("删除账目失败！"));
        return;
    }
    LoadPaymentHeaders();
    LoadPaymentDetails();
}

// Removes the ticked months of the selected payment. The payment itself stays, even when its last
// month is removed, and its header is recalculated from the months left.
void DuesHistoryWindow::DeleteCheckedDetails() {
    ApplicationContext& ctx = appContext();
    // The list lives in the application context and outlasts this call, so earlier ticks must be
    // dropped first. With three months the grid has five rows: titles in row 0, months in rows 1
    // to 3, and the sum in row 4, which the loop does not reach.
    ctx.tickedPaymentDetailNumbers.clear();
    // Data rows only: the last row is the 合计 row whenever there are months.
    for (int r = 1; r < m_grid->rowCount() - 1; ++r)
        if (m_grid->isChecked(r, 0)) ctx.tickedPaymentDetailNumbers << m_grid->text(r, kDetailNumberColumn);
    if (ctx.tickedPaymentDetailNumbers.isEmpty()) {
        prompter().information(this, QStringLiteral("请勾选要删除的数据！"));
        return;
    }
    if (!prompter().question(this, QStringLiteral("确定要删除当前所选择的明细么？"))) return;
    // The payment number goes along with the detail numbers, so that only months of this payment
    // can be removed.
    if (!DeletePaymentDetails(*ctx.sharedConnection, m_member->text(), m_selectedPaymentNumber,
                              ctx.tickedPaymentDetailNumbers)) {
        prompter().information(this, QStringLiteral("删除账目失败！"));
        return;
    }
    LoadPaymentHeaders();
    LoadPaymentDetails();
    // The total of the months left, as the grid's totals row shows it; none when no month is left.
    if (m_grid->rowCount() > 1) m_total->setText(m_grid->text(m_grid->rowCount() - 1, kPaidColumn));
}

// Prints from the database by member and payment number, not from the boxes. The reload follows
// whether or not the print succeeded, so a payment removed elsewhere also leaves the list.
void DuesHistoryWindow::ReprintPaymentReceipt() {
    // Without a payment there is no receipt to print.
    if (m_selectedPaymentNumber.isEmpty()) {
        prompter().information(this, QStringLiteral("当前没有数据被选择，不能执行此操作！"));
        return;
    }
    // Printed as stored now; the window then shows what is stored.
    if (!PrintStoredPaymentReceipt(this, m_member->text(), m_selectedPaymentNumber)) tellRemovedNotPrinted(this);
    LoadPaymentHeaders();
}

}  // namespace lumetra
