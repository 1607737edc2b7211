#pragma once

#include <QDialog>

class QLineEdit;

namespace lumetra {

// 使用单位设置: the using organisation's name. A save renames the main window's title and caption.
class UnitNameWindow : public QDialog {
    Q_OBJECT
public:
    explicit UnitNameWindow(QWidget* parent = nullptr);

    void LoadUnitName();
    void SaveUnitName();

private:
    QLineEdit* m_name;
    QString m_loaded;  // the name as read at opening; a save does not renew it
};

}  // namespace lumetra
