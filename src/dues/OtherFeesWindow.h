#pragma once

#include <QDialog>
#include <QHash>
#include <memory>

class QLineEdit;

namespace lumetra {

class DataGrid;
class Recordset;

// 会员缴费管理: the current member's other fees; add, modify, delete and receipt one.
class OtherFeesWindow : public QDialog {
    Q_OBJECT
public:
    explicit OtherFeesWindow(QWidget* parent = nullptr);
    ~OtherFeesWindow() override;

    void ShowFeeMember();
    void LoadMemberFeeRecords();
    void DeleteFeeRecord();
    void PrintFeeReceipt();

    DataGrid& grid() const { return *m_grid; }

private:
    // Fills the grid and makes the row of that fee number current (row 1 when none has it).
    void loadRecords(const QString& current);
    void openEditor(int addMode);
    bool requireSelection();
    void selectRow(int row);

    std::unique_ptr<Recordset> m_records;
    QHash<QString, qint64> m_listedIds;  // the listed fees' 缴费记录ID, by 缴费编号
    QLineEdit* m_name;
    QLineEdit* m_phone;
    QLineEdit* m_organisation;
    DataGrid* m_grid;
};

}  // namespace lumetra
