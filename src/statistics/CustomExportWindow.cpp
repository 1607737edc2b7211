/*
 * Lets the operator pick a member table, fields and an optional keyword, and exports the matching
 * rows to Excel. The picker's two lists hold the field choice; the available one is refilled from
 * the catalogue, and the chosen one is read only when the export runs. The export checks the input
 * first, then reads the operator's scope, then queries, and opens the progress window only once
 * the rows are there. Each failed step ends the run with the window still open.
 */
#include "statistics/CustomExportWindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/ApplicationContext.h"
#include "members/MemberColumnWindows.h"
#include "platform/EngineRefusal.h"
#include "platform/Recordset.h"
#include "platform/ui/ControlBuilder.h"
#include "platform/ui/Prompter.h"
#include "services/ExcelExport.h"
#include "services/ExportProgressWindow.h"
#include "statistics/CustomExportStore.h"

namespace lumetra {

namespace {

// Not among the offered keyword fields, yet the query builder accepts it by name, so the default
// can be searched as it stands.
const QString kDefaultKeywordField = QStringLiteral("所属工会");

// Closing its list with an empty text puts the default field back.
class KeywordFieldBox : public QComboBox {
public:
    using QComboBox::QComboBox;
    // The base class closes the list first, so the text tested here is the one left after the
    // choice.
    void hidePopup() override {
        QComboBox::hidePopup();
        if (currentText().isEmpty()) setEditText(kDefaultKeywordField);
    }
};

}  // namespace

CustomExportWindow::CustomExportWindow(QWidget* parent)
    : QDialog(parent),
      m_picker(new ColumnPicker(QStringLiteral("列表框_数据表字段"), QStringLiteral("列表框_自定义导出字段"), this)) {
    setObjectName(QStringLiteral("CustomExportWindow"));
    setWindowTitle(QStringLiteral("自定义选择导出会员信息"));
    resize(640, 520);
    auto* layout = new QVBoxLayout(this);
    auto* tableRow = new QHBoxLayout;
    layout->addLayout(tableRow);
    const ControlBuilder make(this, tableRow);
    make.label(QString(), QStringLiteral("要导出的数据表"));
    m_table = make.combo(QStringLiteral("组合框_拟导出数据表"), memberTableNames(), memberTableNames().value(0));
    tableRow->addStretch();
    m_picker->setChooseAllReplaces(true);
    layout->addWidget(m_picker, 1);

    QGroupBox* condition = ControlBuilder(this).group(QString(), QStringLiteral("附加关键词条件"));
    layout->addWidget(condition);
    auto* conditionRow = new QHBoxLayout(condition);
    const ControlBuilder inCondition(condition, conditionRow);
    m_keyword = inCondition.checkBox(QStringLiteral("选择框_附加"), QStringLiteral("附加"));
    inCondition.label(QString(), QStringLiteral("查询字段"));
    m_keywordField = new KeywordFieldBox(condition);
    m_keywordField->setObjectName(QStringLiteral("组合框_查询字段"));
    m_keywordField->setEditable(true);
    m_keywordField->addItems(customExportKeywordFields());
    // Adding items to an empty combo box selects the first one; clearing the selection leaves only
    // the default text set next.
    m_keywordField->setCurrentIndex(-1);
    m_keywordField->setEditText(kDefaultKeywordField);
    conditionRow->addWidget(m_keywordField, 1);
    inCondition.label(QString(), QStringLiteral("查询关键词"));
    m_keywordText = inCondition.box(QStringLiteral("编辑框_关键词"));
    QPushButton* run = ControlBuilder(this).button(QStringLiteral("按钮_导出到EXCEL"), QStringLiteral("导出到EXCEL"));
    layout->addWidget(run, 0, Qt::AlignRight);

    // The activated signal comes only from a user's choice, not from code, so the constructor
    // fills the list itself at its end.
    connect(m_table, &QComboBox::activated, this, [this] { FillExportFieldList(); });
    // After 清空 both lists are emptied and the available one is filled again for the current table.
    // The captions are refreshed last so that they count the final lists.
    connect(m_picker, &ColumnPicker::changed, this, [this](const QString& button) {
        if (button == QStringLiteral("清空")) {
            m_picker->setLists({});
            FillExportFieldList();
        }
        refreshCaptions();
    });
    connect(run, &QPushButton::clicked, this, &CustomExportWindow::ExportChosenFields);
    FillExportFieldList();
    // The chosen list starts without a count; refreshCaptions adds one at the picker's first
    // change.
    m_picker->chosenBox()->setTitle(QStringLiteral("自定义导出字段"));
}

// Replaces only the available list. Fields already chosen stay when the table changes, and the
// export looks each up in the new table, then in the member table, and refuses it if neither has
// it.
void CustomExportWindow::FillExportFieldList() {
    PickerLists lists = m_picker->lists();
    lists.available = customExportFields(m_table->currentText());
    // The old row belonged to the previous list, so no row is selected.
    lists.availableRow = -1;
    m_picker->setLists(lists);
    m_picker->availableBox()->setTitle(QStringLiteral("数据表字段(%1)").arg(lists.available.size()));
}

void CustomExportWindow::refreshCaptions() {
    const PickerLists lists = m_picker->lists();
    m_picker->chosenBox()->setTitle(QStringLiteral("自定义导出字段(%1)").arg(lists.chosen.size()));
    m_picker->availableBox()->setTitle(QStringLiteral("数据表字段(%1)").arg(lists.available.size()));
}

// The request is built afresh from the controls on each run, and its chosen fields keep their list
// order, which becomes the column order after number and name.
void CustomExportWindow::ExportChosenFields() {
    CustomExportRequest request;
    request.table = m_table->currentText();
    request.fields = m_picker->lists().chosen;
    if (request.fields.isEmpty()) {
        prompter().information(this, QStringLiteral("请加入要导出的字段！"));
        return;
    }
    request.keyword = m_keyword->isChecked();
    request.keywordField = m_keywordField->currentText();
    request.keywordText = m_keywordText->text();
    // An empty keyword would become the pattern %% and match every non-null value, so it is asked
    // for instead.
    if (request.keyword && request.keywordText.isEmpty()) {
        prompter().information(this, QStringLiteral("你选择了附加查询条件，请输入查询关键词！"));
        return;
    }
    Connection* connection = appContext().sharedConnection;
    if (!connection) return;
    QString error;
    // The scope must be read before the query, which limits the rows by it; if it cannot be read,
    // nothing is exported.
    if (!ReadOperatorScope(*connection, request.scope)) {
        prompter().information(
            this, failureText(QStringLiteral("数据读取失败，请检查数据库连接后重试。"), connection->lastError()));
        return;
    }
    Recordset rows;
    if (!CustomExportStore(*connection).read(request, rows, error)) {
        prompter().information(this, error);
        return;
    }
    rows.moveFirst();
    // The progress window lends its two bars to the export and lives until this method returns, so
    // the bars outlast the call that uses them.
    ExportProgressWindow progress(this);
    progress.show();
    ExportRecordsetToExcel(rows, progress.columnBar(), progress.rowBar(), this);
    progress.close();
}

}  // namespace lumetra
