/*
 * Lays out a date-range query row and reads its two dates as a pair. The constructor adds the
 * controls from left to right and connects no button; the owner does that through the accessors.
 */
#include "platform/ui/PeriodStrip.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QPushButton>

#include "platform/ui/ControlBuilder.h"
#include "platform/ui/DateField.h"
#include "platform/ui/Prompter.h"

namespace lumetra {

PeriodStrip::PeriodStrip(QWidget* parent, const Names& names) : QGroupBox(names.title, parent) {
    setObjectName(QStringLiteral("分组框6"));
    auto* row = new QHBoxLayout(this);
    const ControlBuilder in(this, row);
    // "组合框_日期类型" gives the label "标签_日期类型"; a name without that prefix would be used unchanged for
    // both controls.
    QString labelName = names.dateTypeBox;
    labelName.replace(QStringLiteral("组合框_"), QStringLiteral("标签_"));
    in.label(labelName, QStringLiteral("日期类别"));
    m_dateType = in.combo(names.dateTypeBox, names.dateTypes);
    in.label(QStringLiteral("标签_起始日期"), QStringLiteral("起始日期："));
    m_from = new DateField(QStringLiteral("起始日期"), QStringLiteral("起始日期"), this);
    row->addWidget(m_from);
    in.label(QStringLiteral("标签_终止日期"), QStringLiteral("--终止日期："));
    m_to = new DateField(QStringLiteral("终止日期"), QStringLiteral("终止日期"), this);
    row->addWidget(m_to);
    m_period = in.button(names.periodButton, names.periodCaption);
    m_combined = in.button(QStringLiteral("按钮_日期段和字段条件组合查询"), QStringLiteral("日期段和字段条件组合查询"));
    m_clear = in.button(QStringLiteral("按钮_清除查询"), names.clearCaption);
    row->addStretch(1);
}

bool PeriodStrip::readPeriod(QDate& from, QDate& to) {
    const TypedDate a = m_from->read(), b = m_to->read();
    // One message covers either date. The outputs are written after this check, so a false result
    // leaves the caller's values untouched. The dates are not compared with each other.
    if (!a.isValid() || !b.isValid()) {
        prompter().information(window(), QStringLiteral("请选择起始日期和终止日期！"));
        return false;
    }
    from = a.date;
    to = b.date;
    return true;
}

}  // namespace lumetra
