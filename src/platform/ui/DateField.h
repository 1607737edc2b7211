#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVariant>
#include <QWidget>

class QDateEdit;
class QLineEdit;

namespace lumetra {

// What the text of a date box denotes: nothing (empty or blank), a date, or no readable date.
struct TypedDate {
    enum class State { Empty, Valid, Invalid };
    State state = State::Empty;
    QDate date;  // the date part only; valid exactly when state is Valid

    bool isEmpty() const { return state == State::Empty; }
    bool isValid() const { return state == State::Valid; }
    // The value to bind: the date at 00:00:00, or the stored empty date (1899-12-30) for an
    // empty text. Only meaningful when the text is not Invalid.
    QDateTime storedValue() const;
};

// Reads a typed date: long date text ("2016年3月5日", time of day allowed and dropped),
// "2016-3-5", "2016/03/05" and the stored forms. Blanks alone read as Empty.
TypedDate readTypedDate(const QString& text);
// The refusal for an unreadable date: "<label>不是有效的日期，请重新录入！".
QString invalidDateMessage(const QString& label);

// A date field: a typeable edit box "编辑框_<column>" with a date box "日期框_<column>" beside it
// that shows only its calendar button. Choosing a date in the calendar writes it into the edit
// box as long date text; the edit box's text is the field's value and is read at save.
//
//   auto* f = new DateField(QStringLiteral("入会时间"), QStringLiteral("入会时间"), parent);
//   f->showStored(record.value("入会时间"));         // long date text, or empty for the empty date
//   const TypedDate d = f->read();                  // at save
//   if (!f->readOrRefuse(window, value)) return;    // or: message box naming the label, false
//
// The two controls can be enabled separately through edit() and dateBox().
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

private:
    void writePicked(const QDate& date);

    QString m_column;
    QString m_label;
    QLineEdit* m_edit;
    QDateEdit* m_dateBox;
};

}  // namespace lumetra
