#pragma once

#include <QDialog>

namespace lumetra {

class DateField;
class Report;

// "打印财务月报": a period, by default this month, printed with the balance before it and after it.
class FinanceMonthlyReportWindow : public QDialog {
    Q_OBJECT
public:
    explicit FinanceMonthlyReportWindow(QWidget* parent = nullptr);

    void PrintMonthlyFinanceReport();
    // Fills the report for the period (no preview); false when the template does not load.
    static bool buildMonthlyReport(Report& report, const QDate& start, const QDate& end);

private:
    DateField* m_start;
    DateField* m_end;
};

}  // namespace lumetra
