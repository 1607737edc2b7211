/*
 * Describes discipline records and their summary to the shared record and summary windows. Each
 * spec is built once, on first use, and handed out as a constant reference. The summary spec holds
 * the address of the query builder, and the builder reads its column lists back from that spec, so
 * window and query work from the same lists.
 */
#include "records/DisciplineRecords.h"

#include "platform/Clock.h"
#include "platform/ColumnCatalogue.h"
#include "platform/Connection.h"
#include "platform/SqlDialect.h"

namespace lumetra {

const RecordKindSpec& disciplineKind() {
    static const RecordKindSpec spec = [] {
        RecordKindSpec s;
        s.table = QStringLiteral("违纪记录表");
        s.singleWindowName = QStringLiteral("DisciplineRecordWindow");
        s.batchWindowName = QStringLiteral("DisciplineBatchWindow");
        s.singleTitle = QStringLiteral("违纪记录管理");
        s.batchTitle = QStringLiteral("批量违纪记录");
        s.historyCaption = QStringLiteral("违纪记录");
        s.fields = {recordField("违纪时间", true, RecordPicker::Date),
                    recordField("违纪地点"),
                    recordField("违纪内容", true),
                    recordField("受罚情况"),
                    recordField("施罚单位", false, RecordPicker::UsedValues),
                    recordField("其他说明")};
        // The two windows number differently: three digits after WJ here, four in the batch
        // window.
        s.singleNumbering = {true, QStringLiteral("WJ"), 3};
        s.batchNumbering = {false, QStringLiteral("WJ"), 4};
        return s;
    }();
    return spec;
}

const SummaryKindSpec& disciplineSummary() {
    static const SummaryKindSpec spec = [] {
        SummaryKindSpec s;
        s.windowName = QStringLiteral("DisciplineSummaryWindow");
        s.title = QStringLiteral("会员违纪汇总管理");
        s.keywordColumns = summaryKeywordColumns();
        s.dateColumns = summaryMemberDateColumns();
        s.dateColumn = QStringLiteral("出生日期");
        s.totals = QStringList{QStringLiteral("违纪次数")};
        // Only the address is stored. The builder calls disciplineSummary() itself, so calling it
        // in here would re-enter the static's initialisation.
        s.build = BuildDisciplineSummaryQuery;
        return s;
    }();
    return spec;
}

BoundQuery BuildDisciplineSummaryQuery(const Connection& connection, const SummaryQueryInput& input) {
    // Grouping yields one row per member number found in the table: three records give a count of
    // 3, while a member without records has no row here at all.
    const BoundQuery counts{
        QStringLiteral("SELECT \"会员编号\", COUNT(*) AS \"违纪次数\" FROM \"违纪记录表\" GROUP BY \"会员编号\""), {}};
    return RegisteredMembersWithCounts(connection, input, disciplineSummary().keywordColumns,
                                       disciplineSummary().dateColumns, counts, {QStringLiteral("违纪次数")});
}

}  // namespace lumetra
