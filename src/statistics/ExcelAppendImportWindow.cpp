#include "statistics/ExcelAppendImportWindow.h"

#include <QComboBox>

#include "core/ApplicationContext.h"
#include "platform/ui/Prompter.h"

namespace lumetra {

ExcelAppendImportWindow::ExcelAppendImportWindow(QWidget* parent) : ExcelImportWindow(Kind::Append, parent) {}

void ExcelAppendImportWindow::ImportNewRows() {
    if (!checkRunLists()) return;
    const ApplicationContext& ctx = appContext();
    if (chosenFields().first() != ctx.importKeyField) {
        prompter().information(
            this, QStringLiteral("拟接收字段中第一项必须为 ") + ctx.importKeyField + QStringLiteral("字段！"));
        return;
    }
    // Numbers are made only for the member table the hub opened the window on.
    const bool numbered =
        m_autoNumber->currentText() == QStringLiteral("是") && ctx.importTargetTable == QStringLiteral("会员信息表");
    runImport(numbered, true);
}

}  // namespace lumetra
