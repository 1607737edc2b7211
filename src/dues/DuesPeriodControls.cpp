/*
 * Creates the four period boxes, hands them out for a window to lay out, and reads them back as
 * one period. Choices by the user are passed on as a single signal. The year lists depend on
 * today's date, so they are rebuilt whenever one is about to open, keeping the chosen year while
 * it is still listed.
 */
#include "dues/DuesPeriodControls.h"

#include <QComboBox>

#include "platform/Clock.h"
#include "platform/ui/RefillingComboBox.h"

namespace lumetra {

namespace {
QString currentYearText() {
    return QString::number(Clock::today().year()) + QStringLiteral("年");
}
QString currentMonthText() {
    return QString::number(Clock::today().month()) + QStringLiteral("月");
}
}  // namespace

DuesPeriodControls::DuesPeriodControls(QWidget* parent, int firstYear, int lastYear)
    : QObject(parent), m_firstYear(firstYear), m_lastYear(lastYear) {
    const auto yearBox = [&](const QString& name) {
        auto* box = new RefillingComboBox(parent);
        box->setObjectName(name);
        box->addItems(DuesYearItems(Clock::today().year(), m_firstYear, m_lastYear));
        box->setCurrentText(currentYearText());
        connect(box, &RefillingComboBox::aboutToShowPopup, this, [this, box] { refillYears(box); });
        // QComboBox emits activated for the user's choices, not for setCurrentText, so filling the
        // boxes here announces nothing.
        connect(box, &QComboBox::activated, this, &DuesPeriodControls::periodChanged);
        return box;
    };
    const auto monthBox = [&](const QString& name, const QString& text) {
        auto* box = new QComboBox(parent);
        box->setObjectName(name);
        box->addItems(DuesMonthItems());
        box->setCurrentText(text);
        connect(box, &QComboBox::activated, this, &DuesPeriodControls::periodChanged);
        return box;
    };
    m_startYear = yearBox(QStringLiteral("组合框_起始年"));
    m_startMonth = monthBox(QStringLiteral("组合框_起始月份"), QStringLiteral("1月"));
    m_endYear = yearBox(QStringLiteral("组合框_截止年"));
    m_endMonth = monthBox(QStringLiteral("组合框_截止月份"), currentMonthText());
}

// Defined here because the header merely forward-declares RefillingComboBox; the conversion to
// QComboBox needs the full class.
QComboBox* DuesPeriodControls::startYear() const {
    return m_startYear;
}
QComboBox* DuesPeriodControls::endYear() const {
    return m_endYear;
}

DuesPeriod DuesPeriodControls::period() const {
    return {m_startYear->currentText(), m_startMonth->currentText(), m_endYear->currentText(),
            m_endMonth->currentText()};
}

void DuesPeriodControls::setEnabled(bool enabled) {
    for (QComboBox* box :
         {static_cast<QComboBox*>(m_startYear), m_startMonth, static_cast<QComboBox*>(m_endYear), m_endMonth})
        box->setEnabled(enabled);
}

void DuesPeriodControls::refillYears(RefillingComboBox* box) {
    // Read before clear(), which drops the selection along with the items.
    const QString kept = box->currentText();
    const QStringList items = DuesYearItems(Clock::today().year(), m_firstYear, m_lastYear);
    box->clear();
    box->addItems(items);
    // With offsets −4 to 5, the list of 2016 starts at 2012年 and that of 2017 at 2013年, so a kept
    // 2012年 is no longer found.
    if (items.contains(kept)) {
        box->setCurrentText(kept);
        return;
    }
    // The kept year left the list (the date moved on): the box takes its default again.
    box->setCurrentText(currentYearText());
    // The reset above does not trigger activated, so listeners must be told here that the period
    // changed.
    emit periodChanged();
}

}  // namespace lumetra
