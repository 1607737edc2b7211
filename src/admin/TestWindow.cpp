/*
 * Shows the right names read through the shared connection as one read-only-by-purpose line of
 * text.
 */
#include "admin/TestWindow.h"

#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "admin/OperatorAccounts.h"
#include "core/ApplicationContext.h"

namespace lumetra {

TestWindow::TestWindow(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TestWindow"));
    setWindowTitle(QStringLiteral("测试窗口"));
    resize(576, 463);
    m_text = new QPlainTextEdit(this);
    m_text->setObjectName(QStringLiteral("编辑框1"));
    (new QVBoxLayout(this))->addWidget(m_text);
    // Writes into m_text, so it can run only after that box exists.
    BuildRightsCatalogueText();
}

void TestWindow::BuildRightsCatalogueText() {
    ApplicationContext& ctx = appContext();
    QStringList names;
    ReadRightsCatalogue(*ctx.sharedConnection, *ctx.sharedRecordset, names);
    // Two names A and B appear as A/B; an empty list leaves the box empty.
    m_text->setPlainText(names.join(QLatin1Char('/')));
}

}  // namespace lumetra
