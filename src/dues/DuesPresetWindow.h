#pragma once

#include <QDialog>

class QLineEdit;
class QProgressBar;

namespace lumetra {

class DuesPeriodControls;

// 会费预置管理: the expected dues of the ticked members over one range of months; the table keeps
// one generation only.
class DuesPresetWindow : public QDialog {
    Q_OBJECT
public:
    explicit DuesPresetWindow(QWidget* parent = nullptr);

    void CountPresetMonths();
    void GenerateDuesPresets();

private:
    DuesPeriodControls* m_period;
    QLineEdit* m_months;
    QProgressBar* m_progress;
};

}  // namespace lumetra
