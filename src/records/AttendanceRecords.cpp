/*
 * Describes attendance records to the shared windows, and builds and prints a summary with one
 * column of sums per attendance type. A single list of title and type pairs drives both the inner
 * sums and the outer columns, so they stay in step. The query first groups attendance rows by
 * member and then joins the members to the groups. Its values are bound by position, so they are
 * appended in the order in which their placeholders stand in the statement.
 */
#include "records/AttendanceRecords.h"

#include "members/IdentityShown.h"
#include "platform/Connection.h"
#include "platform/SqlDialect.h"
#include "platform/report/Report.h"
#include "platform/ui/ReportOutput.h"

namespace lumetra {

namespace {
// Columns of the summary in order, with the type each sums.
const QList<QPair<QString, QString>>& attendanceSums() {
    // The second text of each pair is compared with the stored type, so it has to equal one of the
    // items offered in attendanceKind(). The order here sets only the column order and need not
    // follow that of the items.
    static const QList<QPair<QString, QString>> sums{
        {QStringLiteral("缺旷次数"), QStringLiteral("缺旷")}, {QStringLiteral("早退次数"), QStringLiteral("早退")},
        {QStringLiteral("迟到次数"), QStringLiteral("迟到")}, {QStringLiteral("事假次数"), QStringLiteral("事假")},
        {QStringLiteral("病假次数"), QStringLiteral("病假")}, {QStringLiteral("公假次数"), QStringLiteral("公假")},
    };
    return sums;
}
}  // namespace

const RecordKindSpec& attendanceKind() {
    static const RecordKindSpec spec = [] {
        RecordKindSpec s;
        s.table = QStringLiteral("考勤记录表");
        s.singleWindowName = QStringLiteral("AttendanceRecordWindow");
        s.batchWindowName = QStringLiteral("AttendanceBatchWindow");
        s.singleTitle = QStringLiteral("个人考勤记录管理");
        s.batchTitle = QStringLiteral("批量考勤记录");
        s.historyCaption = QStringLiteral("历史考勤记录");
        const QString whenName = QStringLiteral("考勤时间");
        const QString typeName = QStringLiteral("考勤类型");
        RecordField when = recordField(whenName, whenName, whenName, true, RecordPicker::Date);
        RecordField type = recordField(typeName, typeName, typeName, true, RecordPicker::FixedItems, false);
        type.items = QStringList{QStringLiteral("迟到"), QStringLiteral("早退"), QStringLiteral("缺旷"),
                                 QStringLiteral("病假"), QStringLiteral("公假"), QStringLiteral("事假")};
        s.fields = {when, type,
                    recordField(QStringLiteral("次数"), QStringLiteral("考勤次数"), QStringLiteral("发生次数"), true),
                    recordField(QStringLiteral("备注"), QStringLiteral("考勤备注"), QStringLiteral("考勤备注"))};
        s.historyColumns = QStringList{QStringLiteral("记录编号"), QStringLiteral("考勤时间"),
                                       QStringLiteral("考勤类型"), QStringLiteral("次数"), QStringLiteral("备注")};
        s.singleNumbering = {false, QStringLiteral("KQ"), 4};
        // Single and batch forms share one numbering, so a change to the line above reaches both.
        s.batchNumbering = s.singleNumbering;
        s.deleteEnabledWhileEditing = true;
        return s;
    }();
    return spec;
}

const SummaryKindSpec& attendanceSummary() {
    static const SummaryKindSpec spec = [] {
        SummaryKindSpec s;
        s.windowName = QStringLiteral("AttendanceSummaryWindow");
        s.title = QStringLiteral("考勤汇总管理");
        s.keywordColumns = summaryKeywordColumns();
        s.dateColumns = QStringList{QStringLiteral("考勤时间")};
        // Taken from the list just filled, so the two lines cannot be swapped: first() needs a
        // list that is not empty.
        s.dateColumn = s.dateColumns.first();
        s.rerunOnResize = true;
        s.build = BuildAttendanceSummaryQuery;
        s.print = PrintAttendanceSummary;
        return s;
    }();
    return spec;
}

BoundQuery BuildAttendanceSummaryQuery(const Connection& connection, const SummaryQueryInput& input) {
    BoundQuery out;
    QStringList sums;
    for (const auto& [title, type] : attendanceSums()) {
        // Without an ELSE, rows of other types give NULL, which SUM passes over. A member with 迟到
        // 2, 迟到 1 and 病假 3 gets 3 under 迟到次数, 3 under 病假次数, and NULL, not 0, in the other four.
        sums << QStringLiteral("SUM(CASE WHEN \"考勤类型\" = ? THEN \"次数\" END) AS %1").arg(SqlDialect::quote(title));
        out.params << type;
    }
    // The period limits both the members listed and the rows summed.
    SummaryConditions rows(connection);
    // This condition goes inside the grouped subquery. A member with no row in the period then
    // forms no group, and the inner join leaves that member out.
    if (input.usesPeriod()) rows.period(QStringLiteral("\"考勤时间\""), input.periodStart, input.periodEnd);
    out.params << rows.params();

    SummaryConditions members(connection);
    members.registered(QStringLiteral("m"));
    if (input.usesKeyword())
        members.keyword(QStringLiteral("m"), input.keywordColumn, attendanceSummary().keywordColumns,
                        input.keywordPattern, SummaryConditions::Blanks::Kept);
    members.identity(QStringLiteral("m"), input.identityName);
    // Last, because the outer WHERE ends the statement: the six types come first, then the period,
    // then these.
    out.params << members.params();

    QStringList columns{QStringLiteral("m.\"会员编号\" AS \"编号\""), QStringLiteral("m.\"姓名\""),
                        QStringLiteral("m.\"性别\""), QStringLiteral("m.\"工作单位\""),
                        identityShownSql(QStringLiteral("m.\"当前身份\"")) + QStringLiteral(" AS \"当前身份\"")};
    for (const auto& sum : attendanceSums()) columns << QStringLiteral("a.") + SqlDialect::quote(sum.first);
    // One arg() call with all four texts fills the places in a single pass, so a percent sign
    // inside an inserted text is not taken for a place of its own. Chained calls would scan the
    // inserted texts again.
    out.sql =
        QStringLiteral(
            "SELECT %1 FROM \"会员信息表\" m JOIN (SELECT \"会员编号\", %2 FROM \"考勤记录表\"%3 GROUP BY "
            "\"会员编号\") a ON a.\"会员编号\" = m.\"会员编号\"%4")
            .arg(columns.join(QStringLiteral(", ")), sums.join(QStringLiteral(", ")), rows.where(), members.where());
    return out;
}

void PrintAttendanceSummary(QWidget* parent, Connection& connection, const BoundQuery& query) {
    Report report;
    // The title and the query are set only on a loaded template, but the preview opens either way.
    if (report.load(QStringLiteral("kqhzb.grf"))) {
        report.setBoxText(QStringLiteral("表单表题"), QStringLiteral("考勤汇总明细表"));
        report.setQuery(connection, query.sql, query.params);
    }
    ReportOutput::preview(report, parent);
}

}  // namespace lumetra
