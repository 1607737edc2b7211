/*
 * Describes the training records to the shared record windows as one descriptor, built on first
 * use and returned by reference from then on. Its fields keep the database column apart from the
 * label on screen, because the two differ for some of them.
 */
#include "records/TrainingRecords.h"

namespace lumetra {

const RecordKindSpec& trainingKind() {
    static const RecordKindSpec spec = [] {
        RecordKindSpec s;
        s.table = QStringLiteral("培训记录表");
        s.singleWindowName = QStringLiteral("TrainingRecordWindow");
        s.batchWindowName = QStringLiteral("TrainingBatchWindow");
        s.singleTitle = QStringLiteral("培训记录管理");
        s.batchTitle = QStringLiteral("批量培训登记");
        s.historyCaption = QStringLiteral("培训记录");
        // The labels "载止时间" and "增训内容" stand on the windows as written.
        const auto field = [](const char* column, const char* label, bool required = false,
                              RecordPicker picker = RecordPicker::None, bool typed = true) {
            // The column name fills the first two arguments and only the third is the label, so a
            // label can change without touching the stored data.
            return recordField(QString::fromUtf8(column), QString::fromUtf8(column), QString::fromUtf8(label), required,
                               picker, typed);
        };
        s.fields = {field("起始时间", "起始时间", true, RecordPicker::Date),
                    field("截止时间", "载止时间", true, RecordPicker::Date),
                    field("培训地点", "培训地点"),
                    field("施训单位", "施训单位", false, RecordPicker::UsedValues),
                    field("培训内容", "增训内容", true),
                    field("培训学时", "培训学时", true),
                    field("其他说明", "其他说明")};
        // Pairs start and end by column name; the end is 截止时间 here, not its label 载止时间.
        s.periods = {{QStringLiteral("起始时间"), QStringLiteral("截止时间")}};
        s.singleNumbering = {false, QStringLiteral("PX"), 4};
        // A copy, so singleNumbering must be set first.
        s.batchNumbering = s.singleNumbering;
        s.batchDoneMessage = QStringLiteral("批量保存完成！如要修改已录入的信息，请选择一条数据进入培训记录管理。");
        return s;
    }();
    return spec;
}

}  // namespace lumetra
