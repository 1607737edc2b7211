/*
 * Lets the operator choose how receipts are printed, with a sample picture of the mode, a preview
 * switch and the stamp flags of the A4 mode. The controls are filled from the application context,
 * not from the settings file. Saving gathers them into one ReceiptPrintMode, writes that to the
 * file and copies it to the context only after the write succeeded. A radio button's id is the
 * mode number itself, so the buttons, the sample and the stored value share one numbering.
 */
#include "dues/ReceiptPrintModeWindow.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "core/ApplicationContext.h"
#include "dues/DuesReceipts.h"
#include "dues/DuesWidgets.h"
#include "dues/ReceiptSettings.h"
#include "platform/ui/Prompter.h"

namespace lumetra {

namespace {
// Has to match the position of the A4 entry in the radios table and the mode 3 tested in
// ReceiptSettings.cpp.
constexpr int kA4Mode = 3;
constexpr QSize kSampleSize(360, 300);
}  // namespace

ReceiptPrintModeWindow::ReceiptPrintModeWindow(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("ReceiptPrintModeWindow"));
    setWindowTitle(QStringLiteral("打印票据模式类型设置"));
    resize(720, 380);

    QGroupBox* options = duesGroup(QStringLiteral("分组框1"), QStringLiteral("票据模式选项"), this);
    auto* optionsLayout = new QVBoxLayout(options);
    m_modes = new QButtonGroup(this);
    // The position in this table is the mode number that gets stored: 0 for 小票, 3 for A4.
    // Reordering the entries would give settings already saved another meaning.
    const struct {
        const char* name;
        const char* caption;
    } radios[] = {{"单选框_小票模式", "小票模式（小票机打印）"},
                  {"单选框_二分空白凭证模式", "针式打印1/2票据凭证模式"},
                  {"单选框_三分空白凭证模式", "针式打印1/3票据凭证模式"},
                  {"单选框_普通A4纸模式", "普通A4纸打印后自裁分三联模式"}};
    for (int mode = 0; mode < 4; ++mode) {
        auto* radio = new QRadioButton(QString::fromUtf8(radios[mode].caption), options);
        radio->setObjectName(QString::fromUtf8(radios[mode].name));
        m_modes->addButton(radio, mode);
        optionsLayout->addWidget(radio);
    }
    m_preview = new QCheckBox(QStringLiteral("打印票据前是否预览"), options);
    m_preview->setObjectName(QStringLiteral("选择框_是否预览"));
    optionsLayout->addWidget(m_preview);

    m_stampGroup = duesGroup(QStringLiteral("分组框3"), QStringLiteral("普通A4纸票据盖章设置"), this);
    auto* stampLayout = new QVBoxLayout(m_stampGroup);
    const auto stampBox = [this, stampLayout](const char* name, const char* caption) {
        auto* box = new QCheckBox(QString::fromUtf8(caption), m_stampGroup);
        box->setObjectName(QString::fromUtf8(name));
        stampLayout->addWidget(box);
        return box;
    };
    m_stub = stampBox("选择框_存根联盖章", "存根联自动盖章");
    m_accounting = stampBox("选择框_记账联盖章", "记账联自动盖章");
    m_receipt = stampBox("选择框_收据联盖章", "收据联自动盖章");
    // Hidden until showMode(3) shows it; when the context holds no known mode, showMode is not
    // called and the group stays hidden.
    m_stampGroup->hide();

    QGroupBox* sampleGroup = duesGroup(QStringLiteral("分组框2"), QStringLiteral("票据样式预览"), this);
    m_sample = new QLabel(sampleGroup);
    m_sample->setObjectName(QStringLiteral("图片框1"));
    m_sample->setFixedSize(kSampleSize);
    m_sample->setAlignment(Qt::AlignCenter);
    auto* sampleLayout = new QVBoxLayout(sampleGroup);
    sampleLayout->addWidget(m_sample);

    auto* ok = duesButton(QStringLiteral("按钮_确定"), QStringLiteral("确定"), this);
    auto* left = new QVBoxLayout;
    left->addWidget(options);
    left->addWidget(m_stampGroup);
    left->addStretch(1);
    left->addWidget(ok, 0, Qt::AlignRight);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left);
    layout->addWidget(sampleGroup, 1);

    // idClicked is not emitted by setChecked, which is why ShowReceiptPrintMode calls showMode
    // itself.
    connect(m_modes, &QButtonGroup::idClicked, this, &ReceiptPrintModeWindow::showMode);
    connect(ok, &QPushButton::clicked, this, &ReceiptPrintModeWindow::SaveReceiptPrintMode);
    ShowReceiptPrintMode();
}

void ReceiptPrintModeWindow::ShowReceiptPrintMode() {
    const ApplicationContext& ctx = appContext();
    // button() returns null for a number without a radio button; the choice and the sample are
    // then left as they are.
    if (QAbstractButton* radio = m_modes->button(ctx.receiptPrintMode)) {
        radio->setChecked(true);
        showMode(ctx.receiptPrintMode);
    }
    if (ctx.receiptPrintMode == kA4Mode) {
        m_stub->setChecked(ctx.stubCopyStamp);
        m_accounting->setChecked(ctx.accountingCopyStamp);
        m_receipt->setChecked(ctx.receiptCopyStamp);
    }
    m_preview->setChecked(ctx.receiptPreview);
}

void ReceiptPrintModeWindow::showMode(int mode) {
    m_sample->setPixmap(QPixmap::fromImage(ReceiptSample(mode, kSampleSize)));
    m_stampGroup->setVisible(mode == kA4Mode);
}

void ReceiptPrintModeWindow::SaveReceiptPrintMode() {
    ReceiptPrintMode mode;
    // checkedId() is -1 when no mode is chosen; the write then leaves the mode out but still
    // stores the preview switch.
    mode.mode = m_modes->checkedId();
    mode.preview = m_preview->isChecked();
    mode.stubStamp = m_stub->isChecked();
    mode.accountingStamp = m_accounting->isChecked();
    mode.receiptStamp = m_receipt->isChecked();
    // File first, context second: after a failed write the running program keeps its old settings,
    // and the window stays open for another try.
    if (!WriteReceiptPrintMode(receiptSettingsPath(), mode)) {
        prompter().information(this, QStringLiteral("信息保存失败！"));
        return;
    }
    ApplyReceiptPrintMode(mode);
    prompter().information(this, QStringLiteral("票据打印模式设置完成！"));
    accept();
}

}  // namespace lumetra
