#pragma once

#include <QObject>

#include "dues/DuesPeriod.h"

class QComboBox;
class QWidget;

namespace lumetra {

class RefillingComboBox;

// The four period drop-downs of the dues windows (组合框_起始年, 组合框_起始月份, 组合框_截止年,
// 组合框_截止月份). They open on the current year in both year boxes, 1月 and the current month;
// a year list is refilled around the current year each time it is about to open.
class DuesPeriodControls : public QObject {
    Q_OBJECT
public:
    // The year lists run from the current year + firstYear to + lastYear.
    DuesPeriodControls(QWidget* parent, int firstYear, int lastYear);

    QComboBox* startYear() const;
    QComboBox* startMonth() const { return m_startMonth; }
    QComboBox* endYear() const;
    QComboBox* endMonth() const { return m_endMonth; }
    DuesPeriod period() const;
    void setEnabled(bool enabled);

signals:
    // An item was chosen in one of the four, or an emptied box got its default back.
    void periodChanged();

private:
    void refillYears(RefillingComboBox* box);

    int m_firstYear;
    int m_lastYear;
    RefillingComboBox* m_startYear;
    QComboBox* m_startMonth;
    RefillingComboBox* m_endYear;
    QComboBox* m_endMonth;
};

}  // namespace lumetra
