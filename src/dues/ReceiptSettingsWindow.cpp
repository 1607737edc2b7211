/*
 * Edits the title, issuer and stamp picture path that receipts use. The boxes are filled from the
 * application context; choosing a picture changes only its box, and nothing is kept until the
 * save. Saving writes the settings file first and updates the context after that, then closes the
 * window.
 */
#include "dues/ReceiptSettingsWindow.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/ApplicationContext.h"
#include "dues/DuesWidgets.h"
#include "dues/ReceiptSettings.h"
#include "platform/ui/Desktop.h"
#include "platform/ui/Prompter.h"

namespace lumetra {

ReceiptSettingsWindow::ReceiptSettingsWindow(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("ReceiptSettingsWindow"));
    setWindowTitle(QStringLiteral("票据基础信息设置"));
    resize(460, 180);
    m_title = duesBox(QStringLiteral("编辑框_票据标题"), this);
    m_issuer = duesBox(QStringLiteral("编辑框_票据落款"), this);
    m_stampPath = duesBox(QStringLiteral("编辑框_图章路径"), this, true);
    auto* choose = duesButton(QStringLiteral("按钮_选择图章"), QStringLiteral("选择图章"), this);
    auto* save = duesButton(QStringLiteral("按钮_保存"), QStringLiteral("保存"), this);
    auto* stampRow = new QHBoxLayout;
    stampRow->addWidget(m_stampPath, 1);
    stampRow->addWidget(choose);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("票据标题"), m_title);
    form->addRow(QStringLiteral("票据落款"), m_issuer);
    form->addRow(QStringLiteral("图章路径"), stampRow);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(save, 0, Qt::AlignRight);
    connect(choose, &QPushButton::clicked, this, &ReceiptSettingsWindow::ChooseStampPicture);
    connect(save, &QPushButton::clicked, this, &ReceiptSettingsWindow::SaveReceiptBasics);
    ShowReceiptBasics();
}

void ReceiptSettingsWindow::ShowReceiptBasics() {
    const ApplicationContext& ctx = appContext();
    m_title->setText(ctx.receiptTitle);
    m_issuer->setText(ctx.receiptIssuer);
    m_stampPath->setText(ctx.stampImagePath);
}

// The dialog gets the present path to start from. An empty result, as after a cancel, keeps the
// path already shown.
void ReceiptSettingsWindow::ChooseStampPicture() {
    const QString path = Desktop::chooseOpenFile(
        this, QStringLiteral("选择图章"), m_stampPath->text(),
        QStringLiteral("图片文件 (*.png *.jpg *.jpeg *.bmp *.gif *.PNG *.JPG *.JPEG *.BMP *.GIF)"));
    if (!path.isEmpty()) m_stampPath->setText(path);
}

void ReceiptSettingsWindow::SaveReceiptBasics() {
    // Title and issuer are required; the stamp path may stay empty.
    if (m_title->text().isEmpty() || m_issuer->text().isEmpty()) {
        prompter().information(this, QStringLiteral("请输入票据标题和票据落款！"));
        return;
    }
    // One snapshot serves both the write and the context. Its values follow the field order of
    // ReceiptBasics; all three are texts, so a swapped pair would still compile.
    const ReceiptBasics basics{m_title->text(), m_issuer->text(), m_stampPath->text()};
    // A failed write returns before the context is touched, and the window stays open with the
    // typing intact.
    if (!WriteReceiptBasics(receiptSettingsPath(), basics)) {
        prompter().information(this, QStringLiteral("信息保存失败！"));
        return;
    }
    ApplyReceiptBasics(basics);
    prompter().information(this, QStringLiteral("票据基础信息设置成功！"));
    accept();
}

}  // namespace lumetra
