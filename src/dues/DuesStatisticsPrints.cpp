/*
 * Turns what the statistics window last showed into a printed page. Both builders take the same
 * path: load a template, set its text boxes, then bind the statement's rows with setQuery. The
 * print functions take the unit name and connection from the application context and pass the
 * report to the preview. No SQL is built here; it arrives ready in DuesStatisticsShown, so its
 * result columns have to fit the fields the templates use.
 */
#include "dues/DuesStatisticsPrints.h"

#include "core/ApplicationContext.h"
#include "platform/Connection.h"
#include "platform/report/Report.h"
#include "platform/ui/ReportOutput.h"
#include "services/ListReport.h"

namespace lumetra {

namespace {

// An installation without a unit name prints nothing there, not empty brackets.
QString fullWidthParentheses(const QString& text) {
    return text.isEmpty() ? QString() : QStringLiteral("（") + text + QStringLiteral("）");
}

}  // namespace

bool BuildDuesStatisticsReport(Report& report, const DuesStatisticsShown& shown, const QString& unitName,
                               Connection& connection) {
    static const char* const templates[] = {"tjbb.grf", "tjmx.grf", "wjfmx.grf"};
    const int tab = int(shown.tab);
    // OtherFees has the value 3 and no template here, so the range test refuses it before the
    // value serves as an index. The three names have to stay in the enum's order.
    if (tab < 0 || tab > 2 || !report.load(QString::fromUtf8(templates[tab]))) return false;
    report.setBoxText(QStringLiteral("单位名称"), fullWidthParentheses(unitName));
    switch (shown.tab) {
        case DuesStatisticsTab::Summary: {
            report.setBoxText(QStringLiteral("报表标题"), QStringLiteral("会费统计信息表"));
            // The second column shows the angle column, whichever it is.
            if (report.columns().size() > 1) {
                ReportColumn& angle = report.columns()[1];
                angle.title = shown.angle;
                // Has to equal the alias the summary statement gives its group column: for 季度 that
                // statement selects "季度" AS "季度".
                angle.field = shown.angle;
            }
            break;
        }
        case DuesStatisticsTab::PerMember:
            report.setBoxText(QStringLiteral("报表标题"), QStringLiteral("个人缴费情况统计信息表"));
            report.setBoxText(QStringLiteral("统计角度及条件"), QStringLiteral("统计角度：") + shown.angle +
                                                                    QStringLiteral("  统计条件：") + shown.condition);
            break;
        default:
            report.setBoxText(QStringLiteral("报表标题"), QStringLiteral("未缴费明细信息表"));
            break;
    }
    // An empty statement, which the query builder returns for a request it refuses, gives false
    // without touching the database.
    return !shown.statement.isEmpty() && report.setQuery(connection, shown.statement.sql, shown.statement.params);
}

bool BuildMemberDuesReport(Report& report, const DuesStatisticsShown& shown, const QString& unitName,
                           Connection& connection) {
    if (shown.tab != DuesStatisticsTab::PerMember || !report.load(QStringLiteral("grsdtj.grf"))) return false;
    report.setBoxText(QStringLiteral("单位名称"), unitName);
    // The unit name opens the title here, without brackets; with no unit name the title is just
    // 会费收缴统计表.
    report.setBoxText(QStringLiteral("报表标题"), unitName + QStringLiteral("会费收缴统计表"));
    report.setBoxText(QStringLiteral("统计角度"), QStringLiteral("当前统计范围：") + shown.condition);
    return !shown.statement.isEmpty() && report.setQuery(connection, shown.statement.sql, shown.statement.params);
}

void PrintDuesStatistics(const DuesStatisticsShown& shown, QWidget* parent) {
    ApplicationContext& ctx = appContext();
    if (!ctx.sharedConnection) return;
    // Branches off before a Report exists, because BuildDuesStatisticsReport refuses this tab.
    if (shown.tab == DuesStatisticsTab::OtherFees) {
        PrintQueryListReport(QStringLiteral("其他缴费明细"), ctx.unitName, *ctx.sharedConnection, shown.statement.sql,
                             shown.statement.params, parent);
        return;
    }
    Report report;
    // A template or query that fails shows the engine's message in place of the preview.
    BuildDuesStatisticsReport(report, shown, ctx.unitName, *ctx.sharedConnection);
    ReportOutput::preview(report, parent);
}

void PrintMemberDuesReport(const DuesStatisticsShown& shown, QWidget* parent) {
    ApplicationContext& ctx = appContext();
    if (shown.tab != DuesStatisticsTab::PerMember || !ctx.sharedConnection) return;
    Report report;
    BuildMemberDuesReport(report, shown, ctx.unitName, *ctx.sharedConnection);
    ReportOutput::preview(report, parent);
}

}  // namespace lumetra
