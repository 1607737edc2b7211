#pragma once

#include <QWidget>

class QLabel;
class QProgressBar;

namespace lumetra {

// The small untitled window shown while an export runs: the upper bar follows the columns
// of the current row, the lower one the rows.
class ExportProgressWindow : public QWidget {
    Q_OBJECT
public:
    explicit ExportProgressWindow(QWidget* parent = nullptr);

    QProgressBar* columnBar() const { return m_columnBar; }
    QProgressBar* rowBar() const { return m_rowBar; }

private:
    QLabel* m_label;
    QProgressBar* m_columnBar;
    QProgressBar* m_rowBar;
};

}  // namespace lumetra
