#pragma once

#include <QDate>
#include <QGroupBox>
#include <QStringList>

class QComboBox;
class QPushButton;

namespace lumetra {

class DateField;

// The date-range strip of the statistics windows ("分组框6"): the date type drop-down under its
// label "日期类别", the start and end date fields (编辑框_起始日期 "起始日期：",
// 编辑框_终止日期 "--终止日期："), then the period button, 按钮_日期段和字段条件组合查询 and
// 按钮_清除查询.
class PeriodStrip : public QGroupBox {
    Q_OBJECT
public:
    struct Names {
        QString title;          // the group's caption (may be empty)
        QString dateTypeBox;    // e.g. "组合框_日期类型"; its label is named after it
        QStringList dateTypes;  // the date type items
        QString periodButton;   // e.g. "按钮_时段查询"
        QString periodCaption;  // e.g. "时段查询"
        QString clearCaption;   // the caption of 按钮_清除查询
    };
    PeriodStrip(QWidget* parent, const Names& names);

    QComboBox* dateType() const { return m_dateType; }
    DateField* from() const { return m_from; }
    DateField* to() const { return m_to; }
    QPushButton* periodButton() const { return m_period; }
    QPushButton* combinedButton() const { return m_combined; }
    QPushButton* clearButton() const { return m_clear; }

    // Both dates as typed or chosen; when either is empty or unreadable, false after the message
    // "请选择起始日期和终止日期！".
    bool readPeriod(QDate& from, QDate& to);

private:
    QComboBox* m_dateType;
    DateField* m_from;
    DateField* m_to;
    QPushButton* m_period;
    QPushButton* m_combined;
    QPushButton* m_clear;
};

}  // namespace lumetra
