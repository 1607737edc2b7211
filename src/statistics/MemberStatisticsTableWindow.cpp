/*
 * Builds a dialog that shows member counts per organisation in a read-only grid and hands the
 * figures to a report preview or to Excel. The ticked attributes and the branch code in a hidden
 * edit box form a request, which is kept in m_last and turned into the grid's rows by buildTable.
 * Choosing a tree node rewrites the branch code and then runs the same rebuild as the refresh
 * button. Printing reads the database again with the kept request, so ticks changed since the last
 * rebuild do not reach the report, while the Excel export takes the grid as it stands.
 */
#include "statistics/MemberStatisticsTableWindow.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "core/ApplicationContext.h"
#include "platform/Connection.h"
#include "platform/Recordset.h"
#include "platform/report/Report.h"
#include "platform/ui/ControlBuilder.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/ReportOutput.h"
#include "reference/OrganisationTree.h"
#include "services/ExcelExport.h"
#include "services/ExportProgressWindow.h"
#include "services/GridFill.h"
#include "statistics/OrganisationStatisticsStore.h"

namespace lumetra {

MemberStatisticsTableWindow::MemberStatisticsTableWindow(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("MemberStatisticsTableWindow"));
    setWindowTitle(QStringLiteral("会员统计表"));
    resize(1100, 640);
    const ControlBuilder make(this);

    auto* strip = make.group(QStringLiteral("分组框1"));
    auto* stripRow = new QHBoxLayout(strip);
    const ControlBuilder inStrip(strip, stripRow);
    auto* items = inStrip.group(QStringLiteral("分组框_统计项目选择"), QStringLiteral("统计项目选择"));
    auto* itemRow = new QHBoxLayout(items);
    const ControlBuilder inItems(items, itemRow);
    // The boxes are appended in list order because BuildOrganisationStatistics maps box i back to
    // attribute i by position alone.
    for (const QString& attribute : organisationStatisticsAttributes())
        m_attributes << inItems.checkBox(QStringLiteral("选择框_") + attribute, attribute);
    // 性别 starts ticked, so the build at the end of this constructor already has 男性人数 and 女性人数
    // beside the total.
    m_attributes.first()->setChecked(true);
    QPushButton* refresh = inStrip.button(QStringLiteral("按钮_刷新统计"), QStringLiteral("刷新统计"));
    QPushButton* toExcel = inStrip.button(QStringLiteral("按钮_导出到EXCEL"), QStringLiteral("导出到EXCEL"));
    QPushButton* print = inStrip.button(QStringLiteral("按钮_生成报表"), QStringLiteral("生成报表"));
    stripRow->addStretch(1);

    auto* areas = new QHBoxLayout;
    auto* left = make.group(QStringLiteral("分组框_左侧机构列表区"));
    auto* leftLayout = new QVBoxLayout(left);
    const ControlBuilder inLeft(left, leftLayout);
    inLeft.label(QStringLiteral("标签_左侧机构标签"), QStringLiteral("工会机构"));
    m_tree = new QTreeWidget(left);
    m_tree->setObjectName(QStringLiteral("树型框1"));
    m_tree->setHeaderHidden(true);
    leftLayout->addWidget(m_tree);
    // Holds the chosen branch's TreeCode out of sight; it stays empty, meaning the whole tree,
    // until a node is chosen.
    m_branch = inLeft.box(QStringLiteral("编辑框_树级码"));
    m_branch->setVisible(false);
    left->setFixedWidth(220);
    auto* right = make.group(QStringLiteral("分组框_右侧统计数据区"));
    m_grid = new DataGrid(right);
    m_grid->setObjectName(QStringLiteral("高级表格1"));
    m_grid->setReadOnly(true);
    refitColumnsOnResize(*m_grid);
    (new QVBoxLayout(right))->addWidget(m_grid);
    areas->addWidget(left);
    areas->addWidget(right, 1);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(strip);
    layout->addLayout(areas, 1);

    connect(refresh, &QPushButton::clicked, this, &MemberStatisticsTableWindow::BuildOrganisationStatistics);
    connect(toExcel, &QPushButton::clicked, this, &MemberStatisticsTableWindow::exportToExcel);
    connect(print, &QPushButton::clicked, this, &MemberStatisticsTableWindow::PrintOrganisationStatistics);
    connect(m_tree, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* item) { ChooseStatisticsBranch(item); });

    // Making the first item current is no choice: the whole tree shows until one is made.
    {
        // Signals are held back only until this block closes, so the user's later choices do reach
        // ChooseStatisticsBranch.
        const QSignalBlocker quiet(m_tree);
        ApplicationContext& ctx = appContext();
        Recordset local;
        FillOrgTree(*m_tree, ctx.sharedRecordset ? *ctx.sharedRecordset : local, QString());
    }
    BuildOrganisationStatistics();
}

// Turns a tree item into a branch code: the item carries only an id, and the code comes from a new
// read of the organisations. A null item, no shared connection or a failed read leaves both the
// branch and the grid as they are.
void MemberStatisticsTableWindow::ChooseStatisticsBranch(QTreeWidgetItem* item) {
    ApplicationContext& ctx = appContext();
    if (!item || !ctx.sharedConnection) return;
    const int id = item->data(0, Qt::UserRole).toInt();
    Recordset rs;
    QList<Organisation> rows;
    if (!ReadOrganisations(*ctx.sharedConnection, rs, rows)) return;
    for (const Organisation& o : rows) {
        if (o.id != id) continue;
        m_branch->setText(o.treeCode);
        break;
    }
    BuildOrganisationStatistics();
}

// Without a shared connection it returns before touching m_last, so the kept request still
// describes what the grid shows.
void MemberStatisticsTableWindow::BuildOrganisationStatistics() {
    ApplicationContext& ctx = appContext();
    if (!ctx.sharedConnection) return;
    OrganisationStatisticsRequest request;
    request.branch = m_branch->text();
    for (qsizetype i = 0; i < m_attributes.size(); ++i)
        if (m_attributes[i]->isChecked()) request.attributes << organisationStatisticsAttributes()[i];
    // Must come before buildTable, which reads m_last and not the local request.
    m_last = request;
    Recordset table;
    buildTable(table);
    FillGridFromRecordset(*m_grid, {}, table, false);
}

// The store closes the table before it reads, so after a failure the reset below has to define the
// columns anew.
void MemberStatisticsTableWindow::buildTable(Recordset& table) const {
    // A failed read is not reported: the table has only its titles.
    if (!appContext().sharedConnection ||
        !OrganisationStatisticsStore(*appContext().sharedConnection).build(m_last, table))
        table.reset({QStringLiteral("工会机构"), QStringLiteral("总人数")}, {FieldKind::Text, FieldKind::Integer}, {});
    // Both outcomes pass here, so callers get the table with its cursor at the start.
    table.moveFirst();
}

bool BuildOrganisationStatisticsReport(Report& report, const Recordset& table) {
    if (!report.load(QStringLiteral("hytjb.grf"))) return false;
    // Fields are named by position, so two columns of one title print their own values.
    QStringList fields;
    // Three columns 工会机构, 总人数, 男性人数 become fields 列1, 列2, 列3; the titles are used only as headings
    // below.
    for (int k = 0; k < table.fieldCount(); ++k) fields << QStringLiteral("列%1").arg(k + 1);
    QList<FieldKind> kinds;
    for (int k = 0; k < table.fieldCount(); ++k) kinds << table.fieldKind(k);
    Recordset rows;
    // The values are carried over unchanged, so field k of the renamed copy still matches title k
    // of the table.
    rows.reset(fields, kinds, table.rows());
    // Drops the columns that came with the template, leaving one per table column once the loop
    // ends.
    report.clearColumns();
    for (int k = 0; k < fields.size(); ++k) {
        report.addField(fields[k], kinds[k]);
        report.addColumn(fields[k], table.fieldName(k), fields[k], 2);
    }
    report.setRecordset(rows);
    return true;
}

void MemberStatisticsTableWindow::PrintOrganisationStatistics() {
    Recordset table;
    buildTable(table);
    Report report;
    // A missing template is not reported: the preview shows what the engine has.
    BuildOrganisationStatisticsReport(report, table);
    ReportOutput::preview(report, this);
}

void MemberStatisticsTableWindow::exportToExcel() {
    // Shown before the export starts, because the export is given this window's two bars to report
    // through.
    ExportProgressWindow progress(this);
    progress.show();
    ExportGridToExcel(*m_grid, progress.columnBar(), progress.rowBar(), this);
    progress.close();
}

}  // namespace lumetra
