#pragma once

#include <QDialog>
#include <QStringList>

class QComboBox;
class QValidator;

namespace lumetra {

class DateField;

// "会员信息批量修改": one column of 会员信息表 set to one value for every given member.
class BatchFieldUpdateWindow : public QDialog {
    Q_OBJECT
public:
    explicit BatchFieldUpdateWindow(const QStringList& memberNumbers, QWidget* parent = nullptr);

    void ApplyBatchFieldUpdate();

signals:
    // The members were changed and the change committed; the window stays open.
    void applied();

private:
    void columnChosen();

    QStringList m_members;
    QComboBox* m_column = nullptr;
    DateField* m_value = nullptr;
    QValidator* m_numberOnly = nullptr;
};

}  // namespace lumetra
