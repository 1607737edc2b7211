/*
 * Turns a query result into a printable list on a fixed report template and shows it in a preview.
 * Column widths come from the field names alone: rules give known names a set width and charge a
 * budget, and the remaining columns split what is left. The two print functions differ in where
 * the rows come from, an SQL query or a recordset already open, and both go through the same
 * column building. That step needs a loaded template, because it fills the template's boxes and
 * replaces its columns.
 */
#include "services/ListReport.h"

#include "platform/Connection.h"
#include "platform/Recordset.h"
#include "platform/report/Report.h"
#include "platform/ui/ReportOutput.h"

namespace lumetra {

namespace {

const QString kTemplate = QStringLiteral("mxbb.grf");
const QString kRowNumber = QStringLiteral("序号");
constexpr double kBudget = 28;
constexpr double kStartWidth = 2.2;
// A shared column never gets less than this when the fixed columns use up the budget.
constexpr double kLeastSharedWidth = 1.0;

struct WidthRule {
    QStringList names;
    // When false, containing a listed name is enough, so "出生日期" takes the "日期" rule.
    bool exact;
    double width;
    // Taken off the budget in place of the width, and the two may differ: "性别" is 0.9 wide but
    // costs nothing, so the finished columns can add up to more than kBudget.
    double deduction;
};

// In the order they are applied; a name matching two rules takes the later width.
const QList<WidthRule>& widthRules() {
    static const QList<WidthRule> rules = {
        {{QStringLiteral("性别"), QStringLiteral("年龄")}, true, 0.9, 0},
        {{QStringLiteral("籍贯")}, true, 1.5, 1},
        {{QStringLiteral("民族")}, true, 1.5, 1},
        {{QStringLiteral("姓名")}, true, 1.5, 1},
        {{QStringLiteral("管理人")}, true, 1.6, 1},
        {{QStringLiteral("现居住地")}, true, 5, 5},
        {{QStringLiteral("所属工会")}, true, 3, 3},
        {{QStringLiteral("联系电话")}, true, 2.5, 2},
        {{QStringLiteral("身份证号")}, true, 3, 3},
        {{QStringLiteral("时间"), QStringLiteral("日期")}, false, 2.4, 2},
        {{QStringLiteral("编号")}, false, 2.8, 2},
    };
    return rules;
}

bool matches(const WidthRule& rule, const QString& name) {
    for (const QString& n : rule.names)
        if (rule.exact ? name == n : name.contains(n)) return true;
    return false;
}

bool isDateName(const QString& name) {
    return name.contains(QStringLiteral("时间")) || name.contains(QStringLiteral("日期"));
}

}  // namespace

QList<ListReportColumn> ListReportColumns(const QStringList& fieldNames) {
    QList<ListReportColumn> columns;
    QList<bool> shared;
    double budget = kBudget;
    int matched = 0;
    for (const QString& name : fieldNames) {
        ListReportColumn c;
        c.name = name;
        c.width = kStartWidth;
        bool any = false;
        // There is no break at a match: a later rule overwrites the width, while the deductions
        // add up.
        for (const WidthRule& rule : widthRules()) {
            if (!matches(rule, name)) continue;
            c.width = rule.width;
            budget -= rule.deduction;
            ++matched;
            any = true;
        }
        c.wrap =
            name == QStringLiteral("现居住地") || name == QStringLiteral("备注") || name == QStringLiteral("所属工会");
        if (isDateName(name)) {
            c.titleAlignment = Qt::AlignLeft | Qt::AlignVCenter;
            c.dateFormat = true;
        } else {
            c.contentAlignment = Qt::AlignHCenter | Qt::AlignVCenter;
        }
        columns << c;
        shared << !any;
    }
    // For 姓名, 性别, 电话, 备注 two names match and the budget falls from 28 to 27, so the other two
    // columns get 13.5 each.
    const int sharing = static_cast<int>(fieldNames.size()) - matched;
    if (sharing > 0) {
        const double width = qMax(budget / sharing, kLeastSharedWidth);
        for (int i = 0; i < columns.size(); ++i)
            if (shared[i]) columns[i].width = width;
    }
    return columns;
}

int ReportFieldTypeFromKind(FieldKind kind) {
    // Our field kinds carry the engine's numbering.
    return static_cast<int>(kind);
}

void BuildQueryListReport(Report& report, const QString& title, const QString& unitName, const Recordset& rows) {
    report.setBoxText(QStringLiteral("表单标题"), title);
    report.setBoxText(QStringLiteral("单位名称"), unitName);
    report.clearColumns();
    report.addField(kRowNumber, FieldKind::Integer);
    ReportColumn& number = report.addColumn(kRowNumber, kRowNumber, kRowNumber, 1);
    number.rowNumber = true;
    number.contentAlignment = Qt::AlignHCenter | Qt::AlignVCenter;
    const QList<ListReportColumn> columns = ListReportColumns(rows.fieldNames());
    // Columns come back one per field in field order, so k also indexes the recordset's field
    // kinds.
    for (int k = 0; k < columns.size(); ++k) {
        const ListReportColumn& c = columns[k];
        ReportColumn& col = report.addColumn(c.name, c.name, c.name, c.width);
        ReportField& field =
            report.addField(c.name, static_cast<FieldKind>(ReportFieldTypeFromKind(rows.fieldKind(k))));
        col.wrap = c.wrap;
        col.titleAlignment = c.titleAlignment;
        // Unset for date columns, which keep the alignment addColumn gave them.
        if (c.contentAlignment) col.contentAlignment = *c.contentAlignment;
        if (c.dateFormat) field.format = QStringLiteral("yyyy/MM/dd");
    }
}

// An issuer of nothing but blanks counts as missing; any other is returned untrimmed.
QString ListReportUnitName(const QString& receiptIssuer, const QString& unitName) {
    return receiptIssuer.trimmed().isEmpty() ? unitName : receiptIssuer;
}

void PrintQueryListReport(const QString& title, const QString& unitName, Connection& connection, const QString& sql,
                          const QVariantList& params, QWidget* parent) {
    Report report;
    // The query runs only once the template has loaded; the preview below is called even if either
    // step fails.
    if (report.load(kTemplate) && report.setQuery(connection, sql, params))
        BuildQueryListReport(report, title, unitName, report.rows());
    ReportOutput::preview(report, parent);
}

void PrintQueryListReport(const QString& title, const QString& unitName, Recordset& rows, QWidget* parent) {
    Report report;
    if (report.load(kTemplate)) {
        report.setRecordset(rows);
        BuildQueryListReport(report, title, unitName, rows);
    }
    // Closes the caller's recordset on both paths, so its rows must not be read after this call.
    rows.close();
    ReportOutput::preview(report, parent);
}

}  // namespace lumetra
