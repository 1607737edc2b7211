/*
 * Describes condolence visits to the shared windows, and builds, runs and prints their summary.
 * The query lists single visits joined to their members, with the visit date already turned into
 * text. Printing runs the given statement again and lays out the report from the fields that come
 * back, so a column added to the statement also appears on paper. The summary description holds
 * the query and print functions as callbacks, and both read their settings back from it.
 */
#include "records/CondolenceRecords.h"

#include <QDateTime>

#include "members/IdentityShown.h"
#include "platform/Connection.h"
#include "platform/Recordset.h"
#include "platform/SqlDialect.h"
#include "platform/report/Report.h"
#include "platform/ui/ReportOutput.h"
#include "services/ListReport.h"

namespace lumetra {

const RecordKindSpec& condolenceKind() {
    static const RecordKindSpec spec = [] {
        RecordKindSpec s;
        s.table = QStringLiteral("会员慰问记录表");
        s.singleWindowName = QStringLiteral("CondolenceRecordWindow");
        s.batchWindowName = QStringLiteral("CondolenceBatchWindow");
        s.singleTitle = QStringLiteral("慰问记录管理");
        s.batchTitle = QStringLiteral("批量慰问记录");
        s.headerCaption = QStringLiteral("慰问对象基本信息");
        s.historyCaption = QStringLiteral("简历明细");  // as the window writes it
        s.fields = {recordField("慰问日期", true, RecordPicker::Date),
                    recordField("慰问地点"),
                    recordField("慰问原因", true),
                    recordField("执行慰问人", true),
                    recordField("慰问礼品"),
                    recordField("备注")};
        // The history shows the record number ahead of the six fields, which is why it has a list
        // of its own.
        s.historyColumns =
            QStringList{QStringLiteral("记录编号"), QStringLiteral("慰问日期"),   QStringLiteral("慰问地点"),
                        QStringLiteral("慰问原因"), QStringLiteral("执行慰问人"), QStringLiteral("慰问礼品"),
                        QStringLiteral("备注")};
        // Both forms run per member: three digits from the single window, four from the batch,
        // each over that member's own numbers.
        s.singleNumbering = {true, QStringLiteral("WW"), 3};
        s.batchNumbering = {true, QStringLiteral("WW"), 4};
        s.deleteEnabledWhileEditing = true;
        s.batchDoneMessage = QStringLiteral("批量保存完成！如要修改已录入的信息，请选择一条数据进入慰问记录管理。");
        return s;
    }();
    return spec;
}

const SummaryKindSpec& condolenceSummary() {
    static const SummaryKindSpec spec = [] {
        SummaryKindSpec s;
        s.windowName = QStringLiteral("CondolenceSummaryWindow");
        s.title = QStringLiteral("慰问情况汇总管理");
        s.keywordColumns = summaryKeywordColumns();
        s.dateColumns = QStringList{QStringLiteral("慰问日期")};
        s.dateColumn = s.dateColumns.first();
        s.dayTextFields = QStringList{QStringLiteral("慰问日期")};
        s.build = QueryCondolenceSummary;
        s.print = PrintCondolenceSummary;
        return s;
    }();
    return spec;
}

BoundQuery QueryCondolenceSummary(const Connection& connection, const SummaryQueryInput& input) {
    SummaryConditions where(connection);
    if (input.usesKeyword())
        where.keyword(QStringLiteral("m"), input.keywordColumn, condolenceSummary().keywordColumns,
                      input.keywordPattern, SummaryConditions::Blanks::Kept);
    // The period applies to the date column chosen in the input, with the description's list as
    // the columns on offer.
    if (input.usesPeriod())
        where.offeredPeriod(QStringLiteral("a"), input.dateColumn, condolenceSummary().dateColumns, input.periodStart,
                            input.periodEnd);
    where.notInRecycleBin(QStringLiteral("m"));
    where.identity(QStringLiteral("m"), input.identityName);
    BoundQuery out;
    // The empty date (and any day before 1900) shows as empty.
    const QString day = QStringLiteral("CASE WHEN a.\"慰问日期\" < ? THEN '' ELSE %1 END")
                            .arg(connection.dialect().dateText(QStringLiteral("a.\"慰问日期\"")));
    // Bound before the conditions, because the CASE stands in the select list, ahead of the WHERE.
    // The comparison is strict, so the first day of 1900 itself still shows as a date.
    out.params << connection.bindable(QDate(1900, 1, 1).startOfDay());
    // The places are numbered by argument, not by where they stand: %3 comes first in the text but
    // takes the third argument. Only the order of the question marks matters for the bound values.
    out.sql =
        QStringLiteral(
            "SELECT a.\"会员编号\" AS \"编号\", m.\"姓名\", m.\"性别\", m.\"工作单位\", %3 AS \"当前身份\", %1 AS "
            "\"慰问日期\", a.\"慰问原因\", a.\"执行慰问人\", a.\"慰问礼品\", a.\"备注\" FROM \"会员慰问记录表\" a "
            "JOIN \"会员信息表\" m ON m.\"会员编号\" = a.\"会员编号\"%2")
            .arg(day, where.where(), identityShownSql(QStringLiteral("m.\"当前身份\"")));
    out.params << where.params();
    return out;
}

void BuildCondolenceSummaryReport(Report& report, const Recordset& rows) {
    report.setBoxText(QStringLiteral("报表标题"), QStringLiteral("慰问汇总明细表"));
    // Columns the template brings along are removed first, so that the report holds just those of
    // the rows.
    report.clearColumns();
    // These names are matched against the field names of the result, so renaming an alias in the
    // query without changing it here would give that column the narrow width and no wrapping.
    const QStringList wide{QStringLiteral("慰问礼品"), QStringLiteral("慰问原因"), QStringLiteral("备注")};
    for (int k = 0; k < rows.fieldCount(); ++k) {
        const QString name = rows.fieldName(k);
        const bool isWide = wide.contains(name);
        // Field name, column name and title are one text, which ties the column to the field added
        // next. The summary's ten fields, three of them wide, come to 3 * 5.2 + 7 * 4 = 43.6 in
        // total width.
        ReportColumn& column = report.addColumn(name, name, name, isWide ? 5.2 : 4);
        report.addField(name, static_cast<FieldKind>(ReportFieldTypeFromKind(rows.fieldKind(k))));
        column.titleAlignment = Qt::AlignHCenter | Qt::AlignVCenter;
        column.contentAlignment = Qt::AlignHCenter | Qt::AlignVCenter;
        column.wrap = isWide;
    }
}

void PrintCondolenceSummary(QWidget* parent, Connection& connection, const BoundQuery& query) {
    Report report;
    // A missing template is not reported: the preview shows the engine's error.
    if (report.load(QStringLiteral("hzmxb.grf"))) {
        Recordset rows;
        // A failed statement does not stop the printing: the rows are closed, the title is still
        // set, and the preview still opens. The day text fields are the ones the summary
        // description names, so the date is treated here as the description says.
        if (!RunSummaryStatement(connection, query, condolenceSummary().dayTextFields, rows)) rows.close();
        report.setRecordset(rows);
        BuildCondolenceSummaryReport(report, rows);
    }
    ReportOutput::preview(report, parent);
}

}  // namespace lumetra
