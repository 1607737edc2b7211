#include "platform/ui/DateField.h"

#include <QCalendarWidget>
#include <QDateEdit>
#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QLocale>
#include <QSignalBlocker>

#include "platform/Clock.h"
#include "platform/DateText.h"
#include "platform/ui/Prompter.h"

namespace lumetra {

namespace {
// The date last picked or typed in any date field of a window, kept on the window itself.
const char* const kLastChosenDate = "lumetraLastChosenDate";
}  // namespace

DateField::DateField(const QString& column, const QString& label, QWidget* parent)
    : QWidget(parent), m_column(column), m_label(label) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_edit = new QLineEdit(this);
    m_edit->setObjectName(QStringLiteral("编辑框_") + column);
    m_dateBox = new QDateEdit(Clock::today(), this);
    m_dateBox->setObjectName(QStringLiteral("日期框_") + column);
    m_dateBox->setCalendarPopup(true);
    m_dateBox->setFixedWidth(22);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(m_edit, 1);
    row->addWidget(m_dateBox);
    setFocusProxy(m_edit);
    // The calendar names months and weekdays as the windows do, whatever the system's locale.
    const QLocale chinese(QLocale::Chinese, QLocale::China);
    m_dateBox->setLocale(chinese);
    m_dateBox->calendarWidget()->setLocale(chinese);
    // A click on the calendar's current day changes no date, so it is taken as well.
    connect(m_dateBox, &QDateEdit::dateChanged, this, &DateField::writePicked);
    connect(m_dateBox->calendarWidget(), &QCalendarWidget::clicked, this, &DateField::writePicked);
    connect(m_edit, &QLineEdit::editingFinished, this, [this] {
        const TypedDate d = read();
        if (d.isValid()) rememberChosen(d.date);
    });
    // The calendar pops up on a press of the date box (mouse, F4, Alt+Down).
    m_dateBox->installEventFilter(this);
}

bool DateField::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_dateBox && (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::KeyPress))
        syncCalendar();
    return QWidget::eventFilter(watched, event);
}

QDate DateField::calendarStart() const {
    const TypedDate d = read();
    if (d.isValid()) return d.date;
    const QDate last = window()->property(kLastChosenDate).toDate();
    return last.isValid() ? last : Clock::today();
}

void DateField::syncCalendar() {
    const QSignalBlocker block(m_dateBox);
    m_dateBox->setDate(calendarStart());
}

void DateField::rememberChosen(const QDate& date) {
    window()->setProperty(kLastChosenDate, date);
}

void DateField::writePicked(const QDate& date) {
    m_edit->setText(LongDateText(QDateTime(date, QTime(0, 0))));
    rememberChosen(date);
    emit datePicked(date);
}

QString DateField::text() const {
    return m_edit->text();
}

void DateField::setText(const QString& text) {
    m_edit->setText(text);
    syncCalendar();
}

void DateField::showStored(const QVariant& stored) {
    setText(LongDateText(stored));
}

void DateField::clear() {
    setText(QString());
}

TypedDate DateField::read() const {
    return readTypedDate(m_edit->text());
}

bool DateField::readOrRefuse(QWidget* messageParent, QDateTime& value) const {
    const TypedDate d = read();
    if (d.state == TypedDate::State::Invalid) {
        prompter().information(messageParent, invalidDateMessage(m_label));
        m_edit->setFocus();
        return false;
    }
    value = d.storedValue();
    return true;
}

}  // namespace lumetra
