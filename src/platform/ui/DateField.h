#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVariant>
#include <QWidget>

#include "platform/DateText.h"  // TypedDate, readTypedDate, invalidDateMessage

class QDateEdit;
class QLineEdit;

namespace lumetra {

// A date field: a typeable edit box "编辑框_<column>" with a date box "日期框_<column>" beside it
// that shows only its calendar button. Choosing a date in the calendar writes it into the edit
// box as long date text; the edit box's text is the field's value and is read at save.
//
//   auto* f = new DateField(QStringLiteral("入会时间"), QStringLiteral("入会时间"), parent);
//   f->showStored(record.value("入会时间"));         // long date text, or empty for the empty date
//   const TypedDate d = f->read();                  // at save
//   if (!f->readOrRefuse(window, value)) return;    // or: message box naming the label, false
//
// The two controls can be enabled separately through edit() and dateBox(). The calendar opens on
// the date the edit box holds, typed or picked; on an empty or unreadable box, on the date last
// picked or typed in the same window, else on today.
class DateField : public QWidget {
    Q_OBJECT
public:
    DateField(const QString& column, const QString& label, QWidget* parent = nullptr);

    QString column() const { return m_column; }
    QString label() const { return m_label; }
    QLineEdit* edit() const { return m_edit; }
    QDateEdit* dateBox() const { return m_dateBox; }

    QString text() const;
    void setText(const QString& text);
    // A stored date (QDateTime, date text, NULL) as long date text; the empty date shows empty.
    void showStored(const QVariant& stored);
    void clear();

    TypedDate read() const;
    // The value to bind into `value`; an unreadable text shows invalidDateMessage(label())
    // through the prompter, puts the focus into the box and returns false.
    bool readOrRefuse(QWidget* messageParent, QDateTime& value) const;

signals:
    // A date was chosen in the calendar and written into the edit box.
    void datePicked(const QDate& date);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void writePicked(const QDate& date);
    QDate calendarStart() const;
    void syncCalendar();
    void rememberChosen(const QDate& date);

    QString m_column;
    QString m_label;
    QLineEdit* m_edit;
    QDateEdit* m_dateBox;
};

}  // namespace lumetra
