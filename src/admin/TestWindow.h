#pragma once

#include <QDialog>

class QPlainTextEdit;

namespace lumetra {

// Shows the right names kept in 权限项目表, joined by "/".
class TestWindow : public QDialog {
    Q_OBJECT
public:
    explicit TestWindow(QWidget* parent = nullptr);

private:
    void BuildRightsCatalogueText();

    QPlainTextEdit* m_text;
};

}  // namespace lumetra
