/*
 * Shows the soft-deleted members in a grid and lets the user search them, restore the ticked ones
 * or remove them permanently. The constructor builds the controls, connects them and does the
 * first load. Every load goes through ListDeletedMembers, which chooses between the full list and
 * the keyword search by m_queryMode. Searching stores the escaped keyword and switches the mode,
 * while the refresh button switches it back. Restore and purge both collect the ticked numbers,
 * ask for confirmation, act, and then reload in the current mode, so an active search survives
 * them.
 */
#include "members/DeletedMembersWindow.h"

#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "core/ApplicationContext.h"
#include "core/ChangeNotifier.h"
#include "members/DeletedMembersStore.h"
#include "members/MemberHubActions.h"
#include "members/MemberTable.h"
#include "platform/Clock.h"
#include "platform/Recordset.h"
#include "platform/ui/ControlBuilder.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/Prompter.h"
#include "services/GridFill.h"
#include "services/TextFormat.h"

namespace lumetra {

namespace {
const QString kSaveFailed = QStringLiteral("信息保存失败！");
}  // namespace

DeletedMembersWindow::DeletedMembersWindow(QWidget* owner) : QWidget(owner, Qt::Window) {
    setObjectName(QStringLiteral("DeletedMembersWindow"));
    setWindowTitle(QStringLiteral("已删除会员"));
    resize(1000, 620);
    // Relies on the resize above, which sets the width and height used here: with the owner's
    // centre at (800, 450), the 1000 by 620 window starts at (300, 140).
    if (owner) move(owner->geometry().center() - QPoint(width() / 2, height() / 2));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 2, 10, 8);
    const ControlBuilder make(this);

    auto* strip = new QTabWidget(this);
    strip->setObjectName(QStringLiteral("高级选择夹1"));
    auto* page = new QWidget(strip);
    auto* pageRow = new QHBoxLayout(page);
    const ControlBuilder inPage(page, pageRow);
    QPushButton* restore = inPage.button(QStringLiteral("超级按钮_恢复数据"), QStringLiteral("恢复数据"));
    QPushButton* purge = inPage.button(QStringLiteral("超级按钮_彻底删除"), QStringLiteral("彻底删除"));
    for (QPushButton* b : {restore, purge}) b->setMinimumSize(96, 40);
    pageRow->addStretch(1);
    strip->addTab(page, QStringLiteral("基本操作"));
    // Has to follow addTab, because the size hint then includes the page with its buttons; the cap
    // keeps the strip from taking height from the grid.
    strip->setMaximumHeight(strip->sizeHint().height());
    layout->addWidget(strip);

    QGroupBox* query = make.group(QStringLiteral("分组框2"));
    auto* queryRow = new QHBoxLayout(query);
    const ControlBuilder inQuery(query, queryRow);
    QGroupBox* keyword = inQuery.group(QStringLiteral("分组框_关键词查询"), QStringLiteral("关键词查询"));
    auto* keywordRow = new QHBoxLayout(keyword);
    const ControlBuilder inKeyword(keyword, keywordRow);
    inKeyword.label(QStringLiteral("标签_关键词字段"), QStringLiteral("关键词字段"));
    m_field =
        inKeyword.combo(QStringLiteral("组合框_查询字段"), DeletedMembersStore::searchFields(), QStringLiteral("姓名"));
    // With free typing off, the text of the box can only be one of the fields the store accepts.
    m_field->setEditable(false);
    inKeyword.label(QStringLiteral("标签_查询关键词"), QStringLiteral("查询关键词"));
    m_keywordBox = inKeyword.box(QStringLiteral("编辑框_关键词"));
    keywordRow->setStretchFactor(m_keywordBox, 1);
    QPushButton* search = inKeyword.button(QStringLiteral("按钮_关键词查询"), QStringLiteral("关键词查询"));
    queryRow->setStretchFactor(keyword, 1);
    QPushButton* refresh = inQuery.button(QStringLiteral("按钮_清除查询状态"), QStringLiteral("刷新"));
    QPushButton* tickAll = inQuery.button(QStringLiteral("按钮_执行全选"), QStringLiteral("执行全选"));
    QPushButton* untickAll = inQuery.button(QStringLiteral("按钮_清除全选"), QStringLiteral("清除全选"));
    layout->addWidget(query);

    QGroupBox* list = make.group(QStringLiteral("分组框3"));
    auto* listLayout = new QVBoxLayout(list);
    listLayout->setContentsMargins(4, 4, 4, 4);
    m_grid = new DataGrid(list);
    m_grid->setObjectName(QStringLiteral("高级表格1"));
    // Lets eventFilter see the grid's resize events.
    m_grid->installEventFilter(this);
    listLayout->addWidget(m_grid);
    layout->addWidget(list, 1);

    connect(search, &QPushButton::clicked, this, &DeletedMembersWindow::searchByKeyword);
    // Only the mode is reset. The text in the keyword box and the stored keyword remain, but a
    // load in mode 0 ignores them.
    connect(refresh, &QPushButton::clicked, this, [this] {
        m_queryMode = 0;
        ListDeletedMembers();
    });
    connect(tickAll, &QPushButton::clicked, this, [this] { CheckAllGridRows(*m_grid); });
    connect(untickAll, &QPushButton::clicked, this, [this] { UncheckAllGridRows(*m_grid); });
    connect(restore, &QPushButton::clicked, this, &DeletedMembersWindow::RestoreDeletedMembers);
    connect(purge, &QPushButton::clicked, this, &DeletedMembersWindow::PurgeDeletedMembers);
    // Comes last because the load fills m_grid, which must exist by then.
    ListDeletedMembers();
}

// Without a connection, or when the store refuses or fails, the grid is still filled, from an
// empty recordset, so rows of an earlier load do not stay on screen.
void DeletedMembersWindow::ListDeletedMembers() {
    Recordset rs;
    bool opened = false;
    if (Connection* c = appContext().sharedConnection) {
        DeletedMembersStore store(*c);
        // The field is read at every load, the keyword is the one stored by the last search.
        opened = m_queryMode == 1 ? store.list(rs, m_field->currentText(), m_keyword) : store.list(rs);
    }
    if (!opened) rs.reset({}, {}, {});
    rs.moveFirst();
    FillGridFromRecordset(*m_grid, {}, rs, true, GridTotals::Cents, ApplyListColumnWidths);
    rs.close();
}

// Both inputs are checked before any state changes, so a rejected search leaves the previous mode,
// keyword and list as they were.
void DeletedMembersWindow::searchByKeyword() {
    if (m_field->currentText().isEmpty()) {
        prompter().information(this, QStringLiteral("请选择查询字段！"));
        return;
    }
    if (m_keywordBox->text().isEmpty()) {
        prompter().information(this, QStringLiteral("请填写关键词！"));
        return;
    }
    // Escaped once, here; the store puts it between wildcards as it stands. Later edits in the box
    // have no effect until the next search.
    m_keyword = EscapeLikeKeyword(m_keywordBox->text());
    m_queryMode = 1;
    ListDeletedMembers();
}

void DeletedMembersWindow::RestoreDeletedMembers() {
    // The numbers are taken before the question is asked, so the action applies to the rows ticked
    // at the moment of the click.
    const QStringList numbers = CollectCheckedMembers(*m_grid);
    if (numbers.isEmpty()) {
        prompter().information(this, QStringLiteral("请在表单右侧选择要恢复的会员！"));
        return;
    }
    if (!prompter().question(this, QStringLiteral("确定要恢复当前所选择的会员么？"))) return;
    Connection* c = appContext().sharedConnection;
    // Other views are told only when the register has really changed; a missing connection is
    // reported like a failed save.
    if (c && MemberTable(*c).undelete(numbers))
        emit changeNotifier().membersChanged(numbers);
    else
        prompter().information(this, kSaveFailed);
    // Runs after failure too, which brings the list back in line with the database.
    ListDeletedMembers();
}

void DeletedMembersWindow::PurgeDeletedMembers() {
    const QStringList numbers = CollectCheckedMembers(*m_grid);
    if (numbers.isEmpty()) {
        prompter().information(this, QStringLiteral("请在表单右侧选择要彻底删除的会员！"));
        return;
    }
    // Two separate confirmations stand before the purge, and declining either one returns with
    // nothing changed.
    if (!prompter().question(this,
                             QStringLiteral("此操作将使被选择的会员被从数据库中彻底删除，并且不可恢复，需要特别谨慎！"
                                            "现在确定要执行【彻底删除】的危险操作么？？")))
        return;
    if (!prompter().question(this,
                             QStringLiteral("【彻底删除】很危险，请确保当前选择的会员都是以后不需要继续在系统中存在的。"
                                            "请再次确认：真的要继续执行此操作么？？")))
        return;
    Connection* c = appContext().sharedConnection;
    // The user name and the current time end up in the purge log as operator and deletion time.
    // The store is built only when a connection exists.
    if (!c || !DeletedMembersStore(*c).purge(numbers, appContext().currentUserName, Clock::now()))
        prompter().information(this, kSaveFailed);
    // A purge fails as a whole when one chosen member has left the bin in the meantime; the reload
    // then shows which members are still there.
    ListDeletedMembers();
}

bool DeletedMembersWindow::eventFilter(QObject* watched, QEvent* event) {
    // The widths share the grid's own width, known only once the layout has placed it.
    if (watched == m_grid && event->type() == QEvent::Resize) ApplyListColumnWidths(*m_grid);
    return QWidget::eventFilter(watched, event);
}

}  // namespace lumetra
