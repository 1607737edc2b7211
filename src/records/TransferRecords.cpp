/*
 * Describes transfers out to the shared record window and prints the introduction letter of a
 * selected transfer. Saving a record runs a hook that also updates the member's own row, and the
 * added button passes the window's member and selected number to PrintTransferLetter. That
 * function reads the data through TransferStore, fills the report and opens the preview.
 */
#include "records/TransferRecords.h"

#include <QBoxLayout>
#include <QPushButton>

#include "core/ApplicationContext.h"
#include "members/MemberPrints.h"
#include "platform/Clock.h"
#include "platform/report/Report.h"
#include "platform/ui/ControlBuilder.h"
#include "platform/ui/Prompter.h"
#include "platform/ui/ReportOutput.h"
#include "records/SingleRecordWindow.h"
#include "records/TransferLetter.h"
#include "records/TransferStore.h"

namespace lumetra {

const RecordKindSpec& transferKind() {
    static const RecordKindSpec spec = [] {
        RecordKindSpec s;
        s.table = QStringLiteral("会员转出记录表");
        s.singleWindowName = QStringLiteral("TransferOutWindow");
        s.singleTitle = QStringLiteral("转出管理");
        s.headerCaption = QStringLiteral("转出会员基本信息");
        s.fieldsCaption = QStringLiteral("录入转出信息");
        s.numberLabel = QStringLiteral("转出记录编号");
        s.historyCaption = QStringLiteral("转出记录");
        // The user picks an organisation by name, while valueColumn names the column for its ID.
        // TransferStore::letter later finds the address and phone by that ID. It is set before the
        // field is copied into the list below.
        RecordField from = recordField("转出组织名称", true, RecordPicker::Organisation, false);
        from.valueColumn = QStringLiteral("转出组织ID");
        s.fields = {recordField("转出时间", true, RecordPicker::Date),
                    recordField("档案转往单位", false, RecordPicker::UsedValues),
                    recordField("接收组织名称", true, RecordPicker::UsedValues),
                    from,
                    recordField("转出经办人", false, RecordPicker::UsedValues),
                    recordField("介绍信领取人", false, RecordPicker::UsedValues),
                    recordField("备注")};
        s.singleNumbering = {false, QStringLiteral("ZC"), 4};
        s.deleteEnabledWhileEditing = true;
        s.showFirstRecord = true;
        s.nothingToModifyMessage = QStringLiteral("当前没有数据可修改，请点新增添加新数据！");
        // Receives the write unit the save already holds, and returns the result of the member
        // update so that the caller can tell whether it succeeded. The values are looked up by
        // column name, so renaming 转出时间 or 接收组织名称 in the fields means changing it here as well.
        s.afterSave = [](Connection& connection, const WriteUnit::Held& held, const QString& member,
                         const RecordValues& values) {
            return TransferStore(connection)
                .markMemberTransferred(held, member, values.value(QStringLiteral("转出时间")),
                                       values.value(QStringLiteral("接收组织名称")).toString());
        };
        // The letter prints in every state.
        s.extraButtons = [](SingleRecordWindow& window, QBoxLayout& buttons) {
            QPushButton* b = ControlBuilder(&window, &buttons)
                                 .button(QStringLiteral("按钮_打印介绍信"), QStringLiteral("打印介绍信"));
            // Member and record number are read at the click, so the letter follows the selection
            // of that moment.
            QObject::connect(b, &QPushButton::clicked, &window, [&window] {
                PrintTransferLetter(&window, *appContext().sharedConnection, window.member(),
                                    window.selectedRecordNumber());
            });
        };
        return s;
    }();
    return spec;
}

// The checks run from cheap to costly: a selected record first, then whether the member may be
// printed, then the database reads. Each refusal returns before a report is created.
void PrintTransferLetter(QWidget* parent, Connection& connection, const QString& member, const QString& number) {
    if (number.isEmpty()) {
        prompter().information(parent, QStringLiteral("当前表单中没有被选中的数据，不能执行此操作！"));
        return;
    }
    if (!MemberPrintable(parent, connection, member)) return;
    TransferLetterData data;
    // False means a failed query. A missing row still counts as success and leaves its part of the
    // letter blank.
    if (!TransferStore(connection).letter(member, number, data)) {
        prompter().information(parent, QStringLiteral("数据库连接失败，请确认数据库有关配置！"));
        return;
    }
    Report report;
    // The age is reckoned from the day of printing, so a letter reprinted in a later year shows a
    // higher one.
    BuildTransferLetter(report, data, Clock::today());
    ReportOutput::preview(report, parent);
}

}  // namespace lumetra
