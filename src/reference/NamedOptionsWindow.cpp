/*
 * Edits one list of names in a dialog whose table, texts and behaviour come from a
 * NamedOptionList. The highlighted item's name is kept in m_chosen, which rename and delete send
 * to the database; the list's selection signal sets it. With browseStates the window alternates
 * between browsing and editing, otherwise the edit box and the save button stay usable throughout.
 * After a successful save or delete the list is read again from the database.
 */
#include "reference/NamedOptionsWindow.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "core/ApplicationContext.h"
#include "core/DatabaseSession.h"
#include "platform/ui/ControlBuilder.h"
#include "platform/ui/Prompter.h"

namespace lumetra {

// The descriptor is kept by reference and must outlive the window; the static ones of
// OptionLists.cpp do.
NamedOptionsWindow::NamedOptionsWindow(const NamedOptionList& list, QWidget* parent) : QDialog(parent), m_list(list) {
    setObjectName(list.windowName);
    setWindowTitle(list.title);
    resize(320, 400);

    auto* group = new QGroupBox(list.groupCaption, this);
    m_items = new QListWidget(group);
    m_items->setObjectName(QStringLiteral("列表框1"));
    auto* groupLayout = new QVBoxLayout(group);
    groupLayout->addWidget(m_items);

    const ControlBuilder make(this);
    m_edit = make.box(list.editBox);
    auto* buttons = new QHBoxLayout;
    const ControlBuilder row = make.into(buttons);
    m_add = row.button(QStringLiteral("按钮_添加"), QStringLiteral("添加"));
    // For lists without browse states m_modify stays null, so later uses are guarded by the
    // pointer or by browseStates.
    if (list.browseStates) m_modify = row.button(QStringLiteral("按钮_修改"), QStringLiteral("修改"));
    m_save = row.button(QStringLiteral("按钮_保存"), QStringLiteral("保存"));
    m_delete = row.button(QStringLiteral("按钮_删除"), QStringLiteral("删除"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group, 1);
    layout->addWidget(m_edit);
    layout->addLayout(buttons);

    // The chosen item is the highlighted one, however it became so; none highlighted, none chosen.
    // (The list taking the focus makes an item current without highlighting it: no choice.)
    connect(m_items, &QListWidget::itemSelectionChanged, this, [this] {
        const QList<QListWidgetItem*> selected = m_items->selectedItems();
        ChooseOptionItem(selected.isEmpty() ? -1 : m_items->row(selected.first()));
    });
    connect(m_add, &QPushButton::clicked, this, &NamedOptionsWindow::addOption);
    if (m_modify) connect(m_modify, &QPushButton::clicked, this, &NamedOptionsWindow::modifyOption);
    connect(m_save, &QPushButton::clicked, this, &NamedOptionsWindow::saveOption);
    connect(m_delete, &QPushButton::clicked, this, &NamedOptionsWindow::deleteOption);

    ApplicationContext& ctx = appContext();
    // The archive list is opened from the member editor, whose work may have dropped the link.
    if (list.browseStates && list.database == NamedOptionList::Database::Main && ctx.sharedConnection &&
        !ReconnectDatabase(*ctx.sharedConnection))
        ReconnectDatabase(*ctx.sharedConnection);
    if (list.browseStates) setEditing(false);
    RefreshOptionList();
}

// The context's pointer for the list's database must be set before this is called, as it is
// dereferenced unchecked.
Connection& NamedOptionsWindow::connection() const {
    const ApplicationContext& ctx = appContext();
    return m_list.database == NamedOptionList::Database::Finance ? *ctx.financeConnection : *ctx.sharedConnection;
}

// With browseStates, text and save belong to editing, and add, modify and delete to browsing.
// Without it only add and delete switch, so a chosen name can be overtyped and saved directly as a
// rename.
void NamedOptionsWindow::setEditing(bool editing) {
    if (m_list.browseStates) {
        m_edit->setEnabled(editing);
        m_save->setEnabled(editing);
        m_modify->setEnabled(!editing);
    }
    m_add->setEnabled(!editing);
    m_delete->setEnabled(!editing);
}

void NamedOptionsWindow::RefreshOptionList() {
    refill(-1, QString());
}

void NamedOptionsWindow::refill(int row, const QString& name) {
    QStringList names;
    // A failed read leaves names empty, so the list is shown empty and nothing is chosen.
    ReadNamedOptions(connection(), m_list, names);
    {
        // Blocked so that clear() does not run ChooseOptionItem halfway through. The scope ends
        // before setCurrentRow below, whose selection signal is needed to set m_chosen and the
        // edit box.
        const QSignalBlocker block(m_items);
        m_items->clear();
        m_items->addItems(names);
    }
    // The given row wins over the first match, which matters for duplicates: with names A, B, A,
    // row 2 and name A, the last item stays chosen, while a row that no longer fits falls back to
    // the first A, row 0.
    if (name.isEmpty())
        row = -1;
    else if (row < 0 || row >= names.size() || names.at(row) != name)
        row = static_cast<int>(names.indexOf(name));
    if (row < 0 && m_list.browseStates && m_list.chooseLastAfterRefill) row = static_cast<int>(names.size()) - 1;
    if (row >= 0) {
        m_items->setCurrentRow(row);  // highlighted, so chosen
        return;
    }
    // The blocked clear() reported no lost highlight, so the old name is dropped by hand;
    // otherwise a save could still rename it.
    m_chosen.clear();
    if (m_list.browseStates && m_list.chooseLastAfterRefill) m_edit->clear();
}

// Losing the highlight clears only the choice; the text in the edit box stays.
void NamedOptionsWindow::ChooseOptionItem(int row) {
    if (row < 0) {
        m_chosen.clear();
        return;
    }
    m_chosen = m_items->item(row)->text();
    m_edit->setText(m_chosen);
}

void NamedOptionsWindow::addOption() {
    m_adding = true;
    {
        // Blocked so that the blank row does not reach ChooseOptionItem. m_chosen may still hold
        // the earlier name meanwhile; m_adding is what makes saveOption insert instead of rename.
        const QSignalBlocker block(m_items);
        m_items->addItem(QString());
        m_items->setCurrentRow(m_items->count() - 1);
    }
    m_edit->clear();
    setEditing(true);
}

void NamedOptionsWindow::modifyOption() {
    if (m_chosen.isEmpty()) {
        prompter().information(this, QStringLiteral("请先选中要修改的项目！"));
        return;
    }
    m_adding = false;
    setEditing(true);
}

void NamedOptionsWindow::saveOption() {
    const QString text = m_edit->text().trimmed();
    if (text.isEmpty()) {
        prompter().information(this, QStringLiteral("请填写好需要保存的内容！"));
        return;
    }
    // Without a chosen item and outside an addition there is nothing to store.
    if (!m_adding && m_chosen.isEmpty()) {
        setEditing(false);
        RefreshOptionList();
        return;
    }
    // The row saved: an addition takes the place of the empty item at the end, a rename is the
    // first row of the old name.
    int row = m_items->count() - 1;
    if (!m_adding) {
        // RenameNamedOption changes the first stored row of the old name, and the list shows the
        // rows in the same order, so the first exact match is the one to highlight again.
        const QList<QListWidgetItem*> named = m_items->findItems(m_chosen, Qt::MatchExactly | Qt::MatchCaseSensitive);
        row = named.isEmpty() ? -1 : m_items->row(named.first());
    }
    const ExecResult r =
        m_adding ? AddNamedOption(connection(), m_list, text) : RenameNamedOption(connection(), m_list, m_chosen, text);
    // On failure the text, m_adding and the button states stay as they are, so the user can press
    // save again.
    if (!r) {
        prompter().information(this, QStringLiteral("信息保存失败！"));
        return;
    }
    m_adding = false;
    setEditing(false);
    refill(row, text);  // the row saved becomes the current one
}

void NamedOptionsWindow::deleteOption() {
    if (m_chosen.isEmpty() || !m_items->currentItem()) {
        prompter().information(this, QStringLiteral("请先选中要删除的数据！"));
        return;
    }
    if (!prompter().question(this, QStringLiteral("确定要删除当前选中的信息么？"))) return;
    // A name that is already gone counts as deleted, and the refresh below then removes it from
    // the list.
    if (!DeleteNamedOption(connection(), m_list, m_chosen)) {
        prompter().information(this, QStringLiteral("信息保存失败！"));
        return;
    }
    RefreshOptionList();
}

}  // namespace lumetra
