/*
 * Describes assistance records to the shared record and summary windows, and builds the summary's
 * statement. Each description is filled once, on first use, and handed out by reference for the
 * rest of the run. The summary description carries the query function as a callback, and that
 * function in turn reads its column lists from the finished description.
 */
#include "records/AssistanceRecords.h"

#include "platform/Connection.h"

namespace lumetra {

const RecordKindSpec& assistanceKind() {
    static const RecordKindSpec spec = [] {
        RecordKindSpec s;
        s.table = QStringLiteral("帮扶记录表");
        s.singleWindowName = QStringLiteral("AssistanceRecordWindow");
        s.batchWindowName = QStringLiteral("AssistanceBatchWindow");
        s.singleTitle = QStringLiteral("帮扶记录管理");
        s.batchTitle = QStringLiteral("批量帮扶记录");
        s.headerNumberBox = QStringLiteral("编辑框_党员编号");
        s.historyCaption = QStringLiteral("帮扶记录");
        RecordField end = recordField("截止时间", true, RecordPicker::Date);
        end.label = QStringLiteral("载止时间");  // as the window writes it
        RecordField category = recordField("帮扶对象类别", false, RecordPicker::FixedItems);
        category.items = QStringList{QStringLiteral("在职会员"), QStringLiteral("在职非会员"),
                                     QStringLiteral("离退休会员"), QStringLiteral("离退休非会员")};
        RecordField state = recordField("当前状态", false, RecordPicker::FixedItems);
        state.items = QStringList{QStringLiteral("进行中"), QStringLiteral("已结束")};
        // The list takes copies, so labels and items have to be set on the fields before this
        // line.
        s.fields = {recordField("起始时间", true, RecordPicker::Date),
                    end,
                    recordField("帮扶对象姓名", true),
                    category,
                    recordField("帮扶内容", true),
                    state,
                    recordField("其他说明")};
        s.periods = {{QStringLiteral("起始时间"), QStringLiteral("截止时间")}};
        // Single numbers run per member, batch numbers per year; each form counts on its own.
        s.singleNumbering = {true, QStringLiteral("BF"), 3};
        s.batchNumbering = {false, QStringLiteral("BF"), 4};
        return s;
    }();
    return spec;
}

const SummaryKindSpec& assistanceSummary() {
    static const SummaryKindSpec spec = [] {
        SummaryKindSpec s;
        s.windowName = QStringLiteral("AssistanceSummaryWindow");
        s.title = QStringLiteral("会员帮扶汇总管理");
        s.keywordColumns = summaryKeywordColumns();
        s.dateColumns = summaryMemberDateColumns();
        s.dateColumn = QStringLiteral("出生日期");
        s.totals = QStringList{QStringLiteral("帮扶次数")};
        s.build = QueryAssistanceSummary;
        return s;
    }();
    return spec;
}

BoundQuery QueryAssistanceSummary(const Connection& connection, const SummaryQueryInput& input) {
    // Counts per member before joining: three records of one member become one row with 3, and a
    // member without records has no row here at all. The alias is the same name that the totals
    // and the extra column use, so the three have to change together.
    const BoundQuery counts{
        QStringLiteral("SELECT \"会员编号\", COUNT(*) AS \"帮扶次数\" FROM \"帮扶记录表\" GROUP BY \"会员编号\""), {}};
    // The description is complete by the time this runs, because its initializer only stores the
    // function. Calling the query from inside that initializer would enter the same static again
    // while it is being built.
    return RegisteredMembersWithCounts(connection, input, assistanceSummary().keywordColumns,
                                       assistanceSummary().dateColumns, counts, {QStringLiteral("帮扶次数")});
}

}  // namespace lumetra
