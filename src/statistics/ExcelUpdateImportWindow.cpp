/*
 * Guards and starts the insert-or-update import: the shared checks come first, then the position
 * of the key field, then the two condition choices, and a failed check returns before runImport()
 * is reached.
 */
#include "statistics/ExcelUpdateImportWindow.h"

#include <QComboBox>

#include "platform/ColumnCatalogue.h"
#include "platform/ui/Prompter.h"

namespace lumetra {

ExcelUpdateImportWindow::ExcelUpdateImportWindow(QWidget* parent) : ExcelImportWindow(Kind::Update, parent) {}

void ExcelUpdateImportWindow::ImportInsertOrUpdate() {
    if (!checkRunLists()) return;
    const QString table = targetTable();
    const bool members = table == QStringLiteral("会员信息表");
    // first() needs a non-empty list, so this test has to stay behind checkRunLists().
    if (chosenFields().first() != (members ? QStringLiteral("会员编号") : QStringLiteral("记录编号"))) {
        prompter().information(
            this, members ? QStringLiteral("请将接收表字段【会员编号】放在第一项，导出字段也进行对应调整。")
                          : QStringLiteral("请将接收表字段【记录编号】放在第一项，导出字段也进行对应调整。"));
        return;
    }
    if (m_conditionField->currentText().isEmpty() || m_conditionColumn->currentText().isEmpty()) {
        prompter().information(this, QStringLiteral("接收条件列 和  条件供值列均必须选择！"));
        return;
    }
    runImport(m_autoNumber->currentText() == QStringLiteral("是"), members);
}

}  // namespace lumetra
