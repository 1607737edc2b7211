#pragma once

#include <QDateTime>
#include <QDialog>

class QLineEdit;
class QListWidget;
class QMenu;

namespace lumetra {

class DataGrid;
class Recordset;

// 个人会费缴纳记录: the current member's payments, the selected one's header and months. A whole
// payment or ticked months of it can be deleted (the header follows the months left), and its
// receipt printed again.
class DuesHistoryWindow : public QDialog {
    Q_OBJECT
public:
    explicit DuesHistoryWindow(QWidget* parent = nullptr);
    ~DuesHistoryWindow() override;

    void LoadHistoryMember();
    void LoadPaymentHeaders();
    void SelectPayment();
    void ShowPaymentHeader();
    void LoadPaymentDetails();
    void DeletePayment();
    void DeleteCheckedDetails();
    void ReprintPaymentReceipt();

    QString selectedPaymentNumber() const { return m_selectedPaymentNumber; }
    QListWidget& paymentList() const { return *m_list; }
    DataGrid& detailGrid() const { return *m_grid; }
    QMenu& popupMenu() const { return *m_menu; }

private:
    QString m_selectedPaymentNumber;
    std::unique_ptr<Recordset> m_details;
    QLineEdit* m_member;
    QLineEdit* m_name;
    QLineEdit* m_identity;
    QLineEdit* m_base;
    QLineEdit* m_rate;
    QLineEdit* m_monthlyDues;
    QLineEdit* m_occurredText;
    QLineEdit* m_startMonth;
    QLineEdit* m_endMonth;
    QLineEdit* m_months;
    QLineEdit* m_monthly;
    QLineEdit* m_total;
    QLineEdit* m_collector;
    QLineEdit* m_remark;
    QListWidget* m_list;
    QMenu* m_menu;
    DataGrid* m_grid;
};

}  // namespace lumetra
