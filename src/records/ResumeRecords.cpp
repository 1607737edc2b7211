/*
 * Describes the résumé records to the shared record code; the spec is built on the first call and
 * the same object is returned afterwards, so references to it stay valid.
 */
#include "records/ResumeRecords.h"

namespace lumetra {

const RecordKindSpec& resumeKind() {
    static const RecordKindSpec spec = [] {
        RecordKindSpec s;
        s.table = QStringLiteral("会员简历表");
        s.singleWindowName = QStringLiteral("ResumeWindow");
        s.singleTitle = QStringLiteral("简历管理");
        s.historyCaption = QStringLiteral("简历明细");
        s.fields = {recordField("起始日期", true, RecordPicker::Date),
                    recordField("截止日期", true, RecordPicker::Date), recordField("所在单位", true),
                    recordField("经历内容", true), recordField("证明人")};
        s.periods = {{QStringLiteral("起始日期"), QStringLiteral("截止日期")}};
        s.historyColumns = {"记录编号", "起始日期", "截止日期", "所在单位", "经历内容", "证明人"};
        // Numbered per member: member 0012 gets 0012JL01 first, and 0012JL99 is followed by
        // 0012JL100.
        s.singleNumbering = {true, QStringLiteral("JL"), 2};
        s.deleteEnabledWhileEditing = true;
        s.retryQueries = true;
        return s;
    }();
    return spec;
}

}  // namespace lumetra
