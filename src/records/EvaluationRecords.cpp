/*
 * Describes member evaluations to the shared record windows and builds the summary that turns
 * evaluation items into columns. The item list is read from the database whenever it is needed, so
 * the drop-down and the summary follow the same names in the same order. The specs are built once,
 * on first use, and hold callbacks for whatever depends on live data. The summary query names its
 * columns by position and returns the matching captions beside the SQL, because the number of
 * columns changes with the item list.
 */
#include "records/EvaluationRecords.h"

#include <QBoxLayout>
#include <QPushButton>

#include "core/ApplicationContext.h"
#include "platform/Connection.h"
#include "platform/SqlDialect.h"
#include "platform/ui/ControlBuilder.h"
#include "platform/ui/Desktop.h"
#include "records/RecordPrints.h"
#include "records/SingleRecordWindow.h"
#include "reference/NamedOptionsWindow.h"
#include "reference/OptionLists.h"

namespace lumetra {

namespace {
// 考评项目设置 opens the item list; the drop-down reads it again as it opens.
void addItemOptionsButton(QWidget& window, QBoxLayout& buttons) {
    QPushButton* b =
        ControlBuilder(&window, &buttons).button(QStringLiteral("按钮_考评项目设置"), QStringLiteral("考评项目设置"));
    // The window is the connection's context object, so the handler goes away with the window and
    // the captured reference cannot outlive it.
    QObject::connect(b, &QPushButton::clicked, &window, [&window] {
        NamedOptionsWindow options(evaluationItemOptions(), &window);
        Desktop::runModal(options);
    });
}
}  // namespace

const RecordKindSpec& evaluationKind() {
    static const RecordKindSpec spec = [] {
        RecordKindSpec s;
        s.table = QStringLiteral("会员考评记录表");
        s.singleWindowName = QStringLiteral("EvaluationRecordWindow");
        s.batchWindowName = QStringLiteral("EvaluationBatchWindow");
        s.singleTitle = QStringLiteral("会员考评记录");
        s.batchTitle = QStringLiteral("批量会员考评记录");
        s.headerNumberBox = QStringLiteral("编辑框_党员编号");
        s.historyCaption = QStringLiteral("历史考评记录");
        RecordField done = recordField("考评执行日期", false, RecordPicker::Date);
        done.todayAtNew = true;
        // The items in the order the summary's columns take them.
        RecordField item = recordField("考评项目", true, RecordPicker::FixedItems, false);
        // Runs at each request for the list and not while the spec is built, so edited items
        // appear without a restart. With no shared connection the list is empty.
        item.itemSource = [] {
            Connection* c = appContext().sharedConnection;
            return c ? EvaluationItems(*c) : QStringList();
        };
        s.fields = {done,
                    recordField(QStringLiteral("考评起始日期"), QStringLiteral("考评起始日期"),
                                QStringLiteral("起始日期"), true, RecordPicker::Date),
                    recordField(QStringLiteral("考评截止日期"), QStringLiteral("考评截止日期"),
                                QStringLiteral("截止日期"), true, RecordPicker::Date),
                    item,
                    recordField("考评结果"),
                    recordField("考评得分"),
                    recordField(QStringLiteral("备注"), QStringLiteral("备注"), QStringLiteral("备注说明"))};
        s.periods = {{QStringLiteral("考评起始日期"), QStringLiteral("考评截止日期")}};
        s.historyTicks = true;
        s.historyTotals = QStringList{QStringLiteral("考评得分")};
        s.historyTotalsPrecision = GridTotals::Exact;  // scores, not money
        s.totalRowShowsNoRecord = true;
        s.singleNumbering = {false, QStringLiteral("KP"), 4};
        // Copies the value, so singleNumbering has to be complete before this line; a later change
        // to it would not reach the batch window.
        s.batchNumbering = s.singleNumbering;
        s.deleteEnabledWhileEditing = true;
        // Captures nothing, since the spec outlives the windows; the window arrives as an
        // argument. The member is asked for at the click, so the report is for whoever is shown
        // then.
        s.extraButtons = [](SingleRecordWindow& window, QBoxLayout& buttons) {
            QPushButton* print = ControlBuilder(&window, &buttons)
                                     .button(QStringLiteral("按钮_打印考评报表"), QStringLiteral("打印考评报表"));
            QObject::connect(print, &QPushButton::clicked, &window,
                             [&window] { PrintMemberEvaluationReport(window.member(), &window); });
            addItemOptionsButton(window, buttons);
        };
        s.batchButtons = addItemOptionsButton;
        return s;
    }();
    return spec;
}

const SummaryKindSpec& evaluationSummary() {
    static const SummaryKindSpec spec = [] {
        SummaryKindSpec s;
        s.windowName = QStringLiteral("EvaluationSummaryWindow");
        s.title = QStringLiteral("考评汇总管理");
        s.keywordColumns = QStringList{QStringLiteral("姓名")};
        s.dateColumns = QStringList{QStringLiteral("考评执行日期")};
        // Needs dateColumns filled first, as first() on an empty list is invalid.
        s.dateColumn = s.dateColumns.first();
        // The item columns are unknown until the table is read, so the builder returns captions
        // and totals with each query and this spec names no total columns.
        s.buildPositional = BuildEvaluationSummaryQuery;
        s.totalsPrecision = GridTotals::Exact;
        return s;
    }();
    return spec;
}

QStringList EvaluationItems(Connection& connection) {
    QStringList read;
    ReadNamedOptions(connection, evaluationItemOptions(), read);
    QStringList items;
    // Keeps the first occurrence of a name and its place: A, B, A becomes A, B. A repeated name
    // would otherwise give the summary two identical columns.
    for (const QString& name : std::as_const(read))
        if (!items.contains(name)) items << name;
    return items;
}

// Builds the captions, the select list and the bound values in step. Position i of the item list
// is caption i + 2, column c(i + 2) and the i-th bound value, so all three must be filled from the
// same list in the same order.
PositionalSummary BuildEvaluationSummaryQuery(Connection& connection, const SummaryQueryInput& input) {
    PositionalSummary out;
    const QStringList items = EvaluationItems(connection);
    // Two fixed columns come first, which is why item columns start at c2: items X and Y give the
    // captions 会员编号, 姓名, X, Y for c0 to c3.
    out.fieldNames = QStringList{QStringLiteral("会员编号"), QStringLiteral("姓名")} + items;
    out.totals = items;

    QStringList select{QStringLiteral("A.\"会员编号\" AS c0"), QStringLiteral("B.\"姓名\" AS c1")};
    for (qsizetype i = 0; i < items.size(); ++i) {
        // The CASE has no ELSE, so other items count as NULL and a group without scores for this
        // item stays NULL instead of showing 0. Two scores of 40 and 45 on one date give 85.
        select << QStringLiteral("SUM(CASE WHEN A.\"考评项目\" = ? THEN A.\"考评得分\" END) AS c%1").arg(i + 2);
        out.query.params << items[i];
    }
    SummaryConditions conditions(connection);
    if (input.usesKeyword())
        conditions.keyword(QStringLiteral("B"), input.keywordColumn, evaluationSummary().keywordColumns,
                           input.keywordPattern, SummaryConditions::Blanks::Kept);
    if (input.usesPeriod()) {
        // A column name cannot be bound and goes into the SQL text, so it must be one of the
        // spec's date columns. Any other name adds a condition that is never true, and the summary
        // comes back empty instead of ignoring the period.
        if (evaluationSummary().dateColumns.contains(input.dateColumn))
            conditions.period(QStringLiteral("A.") + SqlDialect::quote(input.dateColumn), input.periodStart,
                              input.periodEnd);
        else
            conditions.add(QStringLiteral("1 = 0"));
    }
    conditions.notInRecycleBin(QStringLiteral("B"));
    conditions.identity(QStringLiteral("B"), input.identityName);
    // Placeholders are filled from left to right. The item names stand in the SELECT list and so
    // come before the values of the WHERE clause; this line must also follow the last condition
    // added.
    out.query.params << conditions.params();
    // The condition text follows the join without a space, so where() has to bring its own.
    // Grouping by 考评执行日期 means a member evaluated on two dates gets two rows, and both texts go in
    // through one arg() call so that a percent sign in the first is not taken for a placeholder.
    out.query.sql =
        QStringLiteral(
            "SELECT %1 FROM \"会员考评记录表\" A JOIN \"会员信息表\" B ON B.\"会员编号\" = A.\"会员编号\"%2 "
            "GROUP BY A.\"会员编号\", B.\"姓名\", B.\"当前身份\", A.\"考评执行日期\" "
            "ORDER BY A.\"会员编号\", A.\"考评执行日期\"")
            .arg(select.join(QStringLiteral(", ")), conditions.where());
    return out;
}

}  // namespace lumetra
