#include "admin/TestWindow.h"

#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "core/ApplicationContext.h"

namespace lumetra {

TestWindow::TestWindow(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TestWindow"));
    setWindowTitle(QStringLiteral("测试窗口"));
    resize(576, 463);
    m_text = new QPlainTextEdit(this);
    m_text->setObjectName(QStringLiteral("编辑框1"));
    (new QVBoxLayout(this))->addWidget(m_text);
    BuildRightsCatalogueText();
}

void TestWindow::BuildRightsCatalogueText() {
    ApplicationContext& ctx = appContext();
    Recordset& rs = *ctx.sharedRecordset;
    QStringList names;
    if (ctx.sharedConnection->query(rs, QStringLiteral("SELECT * FROM \"权限项目表\" ORDER BY \"排序号\"")))
        for (rs.moveFirst(); !rs.eof(); rs.moveNext()) names << rs.text(QStringLiteral("权限项目"));
    rs.close();
    m_text->setPlainText(names.join(QLatin1Char('/')));
}

}  // namespace lumetra
