/*
 * Describes member inspections to the shared single and batch windows, and opens the editor for
 * the inspection categories. The spec is built once, on first use. Both windows get the same
 * button for that editor, and the category field names the option table it edits, so a category
 * added there can be chosen in either window.
 */
#include "records/InspectionRecords.h"

#include <QBoxLayout>
#include <QPushButton>

#include "platform/ui/ControlBuilder.h"
#include "platform/ui/Desktop.h"
#include "records/SingleRecordWindow.h"
#include "reference/NamedOptionsWindow.h"

namespace lumetra {

const RecordKindSpec& inspectionKind() {
    static const RecordKindSpec spec = [] {
        RecordKindSpec s;
        s.table = QStringLiteral("会员考察记录表");
        s.singleWindowName = QStringLiteral("InspectionRecordWindow");
        s.batchWindowName = QStringLiteral("InspectionBatchWindow");
        s.singleTitle = QStringLiteral("考察记录");
        s.batchTitle = QStringLiteral("批量考察记录");
        s.historyCaption = QStringLiteral("考察记录");
        RecordField category = recordField("考察类别", true, RecordPicker::OptionTable);
        // Table and column come from the same definition the editor is opened with, so the
        // drop-down and the editor cannot drift apart.
        category.optionTable = inspectionCategoryOptions().table;
        category.optionColumn = inspectionCategoryOptions().column;
        RecordField opinion = recordField("考察意见", true);
        // Marks the opinion as the one tall field of this kind.
        opinion.tall = true;
        s.fields = {recordField("考察日期", true, RecordPicker::Date),
                    recordField("考察人", true, RecordPicker::UsedValues),
                    category,
                    recordField("考察内容", true),
                    opinion,
                    recordField("备注")};
        // The record number leads, followed by the six fields; 考察内容 stands before 考察意见, as in the
        // entry form.
        s.historyColumns =
            QStringList{QStringLiteral("记录编号"), QStringLiteral("考察日期"), QStringLiteral("考察人"),
                        QStringLiteral("考察类别"), QStringLiteral("考察内容"), QStringLiteral("考察意见"),
                        QStringLiteral("备注")};
        s.singleNumbering = {false, QStringLiteral("KC"), 4};
        // Both windows share one numbering, KC with four digits. This is a copy, so
        // singleNumbering must be set before it.
        s.batchNumbering = s.singleNumbering;
        s.deleteEnabledWhileEditing = true;
        // 考察类别设置 in both windows, never locked.
        const auto categories = [](QWidget& window, QBoxLayout& buttons) {
            QPushButton* b = ControlBuilder(&window, &buttons)
                                 .button(QStringLiteral("按钮_考察类别设置"), QStringLiteral("考察类别设置"));
            // The window is both the connection's context and the dialog's parent: the handler
            // ends with the window, and the editor opens over the one whose button was clicked.
            QObject::connect(b, &QPushButton::clicked, &window, [&window] { OpenInspectionCategoryOptions(&window); });
        };
        // One lambda serves both callbacks although extraButtons is handed a SingleRecordWindow,
        // which converts to the QWidget reference taken here.
        s.extraButtons = categories;
        s.batchButtons = categories;
        return s;
    }();
    return spec;
}

void OpenInspectionCategoryOptions(QWidget* parent) {
    NamedOptionsWindow window(inspectionCategoryOptions(), parent);
    Desktop::runModal(window);
}

}  // namespace lumetra
