/*
 * Describes the talk records to the shared record windows and exports the talks of all members to
 * Excel. The descriptor is built once and handed out by reference, and the button it adds to the
 * window leads to ExportAllTalks on the application's shared connection. The export reads the
 * tables itself, so what is typed or selected in the window has no influence on it.
 */
#include "records/TalkRecords.h"

#include <QBoxLayout>
#include <QPushButton>

#include "core/ApplicationContext.h"
#include "platform/Connection.h"
#include "platform/ui/ControlBuilder.h"
#include "records/SingleRecordWindow.h"
#include "services/ExcelExport.h"
#include "services/ExportProgressWindow.h"

namespace lumetra {

const RecordKindSpec& talkKind() {
    // Built on the first call and kept until the program ends, so callers may hold the reference.
    static const RecordKindSpec spec = [] {
        RecordKindSpec s;
        s.table = QStringLiteral("被谈话记录表");
        s.singleWindowName = QStringLiteral("TalkRecordWindow");
        s.batchWindowName = QStringLiteral("TalkBatchWindow");
        s.singleTitle = QStringLiteral("被谈话记录管理");
        s.batchTitle = QStringLiteral("批量被谈话记录");
        s.historyCaption = QStringLiteral("谈话记录");
        // These names are also columns in the SELECT of ExportAllTalks; a field added here reaches
        // the workbook only when it is added there too.
        s.fields = {recordField("谈话时间", true, RecordPicker::Date),
                    recordField("谈话地点", false, RecordPicker::UsedValues),
                    recordField("谈话人", true, RecordPicker::UsedValues),
                    recordField("谈话人职务", false, RecordPicker::UsedValues),
                    recordField("谈话内容", true),
                    recordField("其他说明")};
        s.singleNumbering = {false, QStringLiteral("TH"), 4};
        // Copies the value, so it has to follow the line that sets singleNumbering.
        s.batchNumbering = s.singleNumbering;
        // The export works in every state and changes neither the state nor the inputs.
        s.extraButtons = [](QWidget& window, QBoxLayout& buttons) {
            QPushButton* b = ControlBuilder(&window, &buttons)
                                 .button(QStringLiteral("按钮_导出谈话记录"), QStringLiteral("导出谈话记录到EXCEL"));
            // The window is the context object, so Qt drops the connection when it is destroyed
            // and the captured reference is not used afterwards.
            QObject::connect(b, &QPushButton::clicked, &window,
                             [&window] { ExportAllTalks(*appContext().sharedConnection, &window); });
        };
        return s;
    }();
    return spec;
}

// The inner join gives one row per talk: a member with three talks appears three times, one
// without talks not at all. Without an ORDER BY the row order is left to the database.
void ExportAllTalks(Connection& connection, QWidget* parent) {
    Recordset rows;
    if (!connection.query(rows,
                          QStringLiteral("SELECT m.\"姓名\" AS \"被谈话人\", t.\"谈话人\", t.\"谈话人职务\", "
                                         "t.\"谈话时间\", t.\"谈话地点\", t.\"谈话内容\", t.\"其他说明\" FROM "
                                         "\"被谈话记录表\" t JOIN \"会员信息表\" m ON m.\"会员编号\" = t.\"会员编号\""),
                          {}, QStringLiteral("被谈话记录表")))
        rows.close();
    rows.moveFirst();
    // Has to outlive the export, which is handed its two bars.
    ExportProgressWindow progress(parent);
    progress.show();
    ExportRecordsetToExcel(rows, progress.columnBar(), progress.rowBar(), parent);
    progress.close();
}

}  // namespace lumetra
