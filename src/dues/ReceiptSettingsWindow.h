#pragma once

#include <QDialog>

class QLineEdit;

namespace lumetra {

// 票据基础信息设置: the receipt title, the issuing unit and the stamp picture.
class ReceiptSettingsWindow : public QDialog {
    Q_OBJECT
public:
    explicit ReceiptSettingsWindow(QWidget* parent = nullptr);

    void ShowReceiptBasics();
    void ChooseStampPicture();
    void SaveReceiptBasics();

private:
    QLineEdit* m_title;
    QLineEdit* m_issuer;
    QLineEdit* m_stampPath;
};

}  // namespace lumetra
