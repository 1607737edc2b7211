/*
 * Words and shows, through prompter(), what the operator must know when another workstation
 * changed, removed or renumbered a row, or when the row could not be read. The ask functions
 * return the operator's answer, the tell functions only inform.
 */
#include "platform/ui/SavePrompts.h"

#include "platform/ui/Prompter.h"

namespace lumetra {

bool askReloadAfterRowChange(QWidget* parent, RowChange change) {
    if (change == RowChange::Removed) {
        // A removed row leaves nothing to load again, so no question follows and the answer is
        // false.
        prompter().information(parent, QStringLiteral("该数据已在其他工作站被删除，本次修改未保存！"));
        return false;
    }
    return prompter().question(parent,
                               QStringLiteral("该数据已在其他工作站被修改，本次修改未保存。是否重新载入该数据？"));
}

bool askReloadAfterDeleteRefused(QWidget* parent) {
    return prompter().question(parent, QStringLiteral("该数据已在其他工作站被修改，未删除。是否重新载入该数据？"));
}

void tellRowUnread(QWidget* parent, const QString& engineError) {
    QString text = QStringLiteral("该数据读取失败，本窗口只能查看，不能保存。请检查数据库连接后重新打开本窗口。");
    if (!engineError.isEmpty()) text += QStringLiteral("\n技术信息：") + engineError;
    prompter().information(parent, text);
}

void tellRemovedNotPrinted(QWidget* parent) {
    prompter().information(parent, QStringLiteral("该记录已在其他工作站被删除，未打印！"));
}

QString savedNumberMessage(const QString& saved, const QString& shown, const QString& stored) {
    // With 0012 shown and 0013 stored the sentence is added; an empty number on either side counts
    // as not moved.
    if (shown.isEmpty() || stored.isEmpty() || shown == stored) return saved;
    return saved + QStringLiteral("编号已改为 %1（%2 已被其他工作站使用）。").arg(stored, shown);
}

void tellSavedNumber(QWidget* parent, const QString& saved, const QString& shown, const QString& stored) {
    const QString text = savedNumberMessage(saved, shown, stored);
    if (!text.isEmpty()) prompter().information(parent, text);
}

}  // namespace lumetra
