#pragma once

#include <QDialog>

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;

namespace lumetra {

// 打印票据模式类型设置: the receipt print mode, the preview switch and the stamped copies of the
// A4 receipt.
class ReceiptPrintModeWindow : public QDialog {
    Q_OBJECT
public:
    explicit ReceiptPrintModeWindow(QWidget* parent = nullptr);

    void ShowReceiptPrintMode();
    void SaveReceiptPrintMode();

private:
    void showMode(int mode);

    QButtonGroup* m_modes;
    QCheckBox* m_preview;
    QCheckBox* m_stub;
    QCheckBox* m_accounting;
    QCheckBox* m_receipt;
    QGroupBox* m_stampGroup;
    QLabel* m_sample;
};

}  // namespace lumetra
