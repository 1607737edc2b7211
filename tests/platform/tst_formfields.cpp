/*
 * Checks how typed and stored dates turn into text, values or refusals, and how drop-down fields
 * keep their text. One table runs readTypedDate directly. The other tests drive real widgets by
 * setting text, clicking or emitting Qt signals by hand, then read back what the field shows. The
 * clock and the prompter are shared state: a test that needs them sets them first and resets them
 * in its last lines.
 */
#include <QApplication>
#include <QCalendarWidget>
#include <QDateEdit>
#include <QLineEdit>
#include <QSignalSpy>
#include <QToolButton>
#include <QtTest>

#include "platform/Clock.h"
#include "platform/DateText.h"
#include "platform/ui/ChoiceField.h"
#include "platform/ui/DateField.h"
#include "platform/ui/Prompter.h"
#include "platform/ui/RefillingComboBox.h"
#include "support/ModalScript.h"

using namespace lumetra;
using State = TypedDate::State;

// QFETCH and addColumn carry State through the meta-type system, which needs this declaration. It
// has to stand at global scope with the full name.
Q_DECLARE_METATYPE(lumetra::TypedDate::State)

class FormFieldsTest : public QObject {
    Q_OBJECT
private slots:
    // QtTest pairs this table with typedDates by the _data suffix and runs that slot once per row.
    // Values are streamed in column order.
    void typedDates_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<State>("state");
        QTest::addColumn<QDate>("date");
        QTest::newRow("long date") << "2024年3月5日" << State::Valid << QDate(2024, 3, 5);
        QTest::newRow("long date, padded") << "1985年03月07日" << State::Valid << QDate(1985, 3, 7);
        QTest::newRow("time of day dropped") << "2016年3月5日8时5分0秒" << State::Valid << QDate(2016, 3, 5);
        QTest::newRow("dashes") << "2016-3-5" << State::Valid << QDate(2016, 3, 5);
        QTest::newRow("stored form") << "2016-03-05 14:07:09" << State::Valid << QDate(2016, 3, 5);
        QTest::newRow("empty") << "" << State::Empty << QDate();
        QTest::newRow("blanks") << "   " << State::Empty << QDate();
        QTest::newRow("no day") << "2016年3月" << State::Invalid << QDate();
        // The text has the right shape but names no real day. It must be refused, not rolled over
        // into March.
        QTest::newRow("30 February") << "2023年2月30日" << State::Invalid << QDate();
        QTest::newRow("words") << "去年春天" << State::Invalid << QDate();
        QTest::newRow("two-digit year, last century") << "95-11-29" << State::Valid << QDate(1995, 11, 29);
        QTest::newRow("two-digit year, this century") << "05-1-2" << State::Valid << QDate(2005, 1, 2);
        // This row and the next pin where two-digit years change century: 29 gives 2029, 30 gives
        // 1930. Moving the cut by a year breaks one of them.
        QTest::newRow("two-digit year 29") << "29/12/31" << State::Valid << QDate(2029, 12, 31);
        QTest::newRow("two-digit year 30") << "30/1/1" << State::Valid << QDate(1930, 1, 1);
        QTest::newRow("a year of three digits") << "995-11-29" << State::Invalid << QDate();
        // Four digits are taken as written, so 0095 is not shortened to 95 and read as 1995.
        QTest::newRow("a stored year below 1000") << "0095-11-29 00:00:00" << State::Invalid << QDate();
    }
    void typedDates() {
        QFETCH(QString, text);
        QFETCH(State, state);
        QFETCH(QDate, date);
        const TypedDate d = readTypedDate(text);
        QCOMPARE(d.state, state);
        QCOMPARE(d.date, date);
        // Empty and Invalid both give emptyDate() here, so a caller has to look at state to tell a
        // blank field from a wrong one.
        QCOMPARE(d.storedValue(), state == State::Valid ? QDateTime(date, QTime(0, 0)) : emptyDate());
    }

    void dateFieldPicksAndRefuses() {
        Clock::set(QDateTime(QDate(2026, 5, 20), QTime(9, 0)));
        QWidget window;
        DateField field(QStringLiteral("出生日期"), QStringLiteral("出生日期"), &window);
        QCOMPARE(field.edit()->objectName(), QStringLiteral("编辑框_出生日期"));
        QCOMPARE(field.dateBox()->objectName(), QStringLiteral("日期框_出生日期"));
        QVERIFY(!field.edit()->isReadOnly());

        // A date chosen in the calendar, also the day it already shows, lands as long date text.
        field.dateBox()->setDate(QDate(2016, 3, 1));
        QCOMPARE(field.text(), QStringLiteral("2016年3月1日"));
        // QDateEdit sends no dateChanged when it is given the date it already has. Clearing the
        // text and then emitting clicked for the same day shows that the pick still fills the
        // field.
        field.clear();
        emit field.dateBox()->calendarWidget()->clicked(QDate(2016, 3, 1));
        QCOMPARE(field.text(), QStringLiteral("2016年3月1日"));

        // Stored values: the empty date shows empty; a shown date is where the calendar opens.
        field.showStored(QDateTime(QDate(1899, 12, 30), QTime(0, 0)));
        QCOMPARE(field.text(), QString());
        // A stored value may also come as text. Its time is dropped and the zero padding goes: 02
        // becomes 2日.
        field.showStored(QStringLiteral("2001-10-02 00:00:00"));
        QCOMPARE(field.text(), QStringLiteral("2001年10月2日"));
        QCOMPARE(field.dateBox()->date(), QDate(2001, 10, 2));
        // The calendar names its month and weekdays in Chinese, whatever the system's locale.
        auto* month =
            field.dateBox()->calendarWidget()->findChild<QToolButton*>(QStringLiteral("qt_calendar_monthbutton"));
        // The button is found by a name internal to Qt, so the pointer is checked before it is
        // used.
        QVERIFY(month);
        QCOMPARE(month->text(), QStringLiteral("十月"));
        QCOMPARE(field.dateBox()->calendarWidget()->locale().dayName(1, QLocale::ShortFormat), QStringLiteral("周一"));

        // Collects messages in a list, so the refusal below can be checked without anyone
        // answering a dialog. It lives on the stack, so the old prompter must be back before this
        // function ends.
        ScriptedPrompter script;
        Prompter* old = setPrompter(&script);
        QDateTime value;
        QVERIFY(field.readOrRefuse(&window, value));
        QCOMPARE(value, QDateTime(QDate(2001, 10, 2), QTime(0, 0)));
        field.setText(QStringLiteral(""));
        // An empty field is an accepted answer: the call returns true, writes emptyDate() and
        // shows no message.
        QVERIFY(field.readOrRefuse(&window, value));
        QCOMPARE(value, emptyDate());
        QVERIFY(script.messages.isEmpty());
        field.setText(QStringLiteral("2001年13月2日"));
        // Without this reset, value would still hold the empty date from the last read, and the
        // check below could not show that a refused read leaves it alone.
        value = QDateTime();
        QVERIFY(!field.readOrRefuse(&window, value));
        QCOMPARE(script.messages, QStringList{QStringLiteral("出生日期不是有效的日期，请重新录入！")});
        QVERIFY(!value.isValid());
        // The refused text stays in the field, so the user can correct it.
        QCOMPARE(field.text(), QStringLiteral("2001年13月2日"));
        setPrompter(old);
        Clock::set(QDateTime());
    }

    // The calendar opens on the box's date, typed or picked; an empty box opens on the date last
    // chosen in the same window, and only without one on today.
    void calendarOpensOnTheChosenDate() {
        // Today lies in December and the dates used below in November, so a fall back to today
        // cannot be mistaken for a remembered date.
        Clock::set(QDateTime(QDate(2026, 12, 24), QTime(9, 0)));
        QWidget window;
        DateField first(QStringLiteral("起始日期"), QStringLiteral("起始日期"), &window);
        DateField second(QStringLiteral("终止日期"), QStringLiteral("终止日期"), &window);
        QWidget otherWindow;
        DateField elsewhere(QStringLiteral("发生日期"), QStringLiteral("发生日期"), &otherWindow);
        // Opens the calendar with a real click, notes its selected day and closes the popup, so
        // each call starts from a closed calendar.
        const auto opensOn = [](DateField& f) {
            QTest::mouseClick(f.dateBox(), Qt::LeftButton);
            const QDate shown = f.dateBox()->calendarWidget()->selectedDate();
            if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
            return shown;
        };
        QCOMPARE(opensOn(second), QDate(2026, 12, 24));
        test::typeInto(first.edit(), QStringLiteral("2026年11月3日"));
        QCOMPARE(opensOn(first), QDate(2026, 11, 3));
        // Emitted by hand to end the edit in the first field. The second field, still empty, is
        // then expected to open on 3 November.
        emit first.edit()->editingFinished();
        QCOMPARE(opensOn(second), QDate(2026, 11, 3));
        emit second.dateBox()->calendarWidget()->clicked(QDate(2026, 11, 17));
        QCOMPARE(second.text(), QStringLiteral("2026年11月17日"));
        first.clear();
        // The field's own earlier date was 3 November. Opening on the 17th shows that the latest
        // choice in the window counts, whichever field made it.
        QCOMPARE(opensOn(first), QDate(2026, 11, 17));
        first.setText(QStringLiteral("不是日期"));
        // Text that is no date is treated like an empty box when the calendar opens.
        QCOMPARE(opensOn(first), QDate(2026, 11, 17));
        QCOMPARE(opensOn(elsewhere), QDate(2026, 12, 24));
        Clock::set(QDateTime());
    }

    void choiceWithEditBox() {
        ChoiceField field(QStringLiteral("编辑框_离退状态"), QStringLiteral("组合框_离退状态"));
        QVERIFY(field.edit() && field.edit()->isReadOnly());
        field.setItems({QStringLiteral("离休"), QStringLiteral("退休")});
        // Filling the list selects nothing; the first item must not slip in as a value.
        QCOMPARE(field.text(), QString());
        QSignalSpy picked(&field, &ChoiceField::picked);
        emit field.combo()->activated(1);
        QCOMPARE(field.text(), QStringLiteral("退休"));
        QCOMPARE(picked.count(), 1);
        // A value outside the list is kept, also across a refill.
        field.setText(QStringLiteral("内退"));
        int calls = 0;
        field.setRefill([&calls] {
            ++calls;
            return QStringList{QStringLiteral("甲"), QStringLiteral("乙"), QStringLiteral("丙")};
        });
        emit field.combo()->aboutToShowPopup();
        // The counter started before setRefill, so one call means that installing the refill does
        // not run it and one opening runs it once.
        QCOMPARE(calls, 1);
        QCOMPARE(field.items(), (QStringList{"甲", "乙", "丙"}));
        QCOMPARE(field.text(), QStringLiteral("内退"));
    }

    void choiceAlone() {
        // With no name for an edit box there is none, and the editable combo box holds the text
        // itself.
        ChoiceField field(QString(), QStringLiteral("组合框_民族"));
        QVERIFY(!field.edit());
        QVERIFY(field.combo()->isEditable());
        QStringList source{QStringLiteral("汉族"), QStringLiteral("回族")};
        // Captured by reference, so the item appended below is seen at the next opening.
        field.setRefill([&source] { return source; });
        field.setText(QStringLiteral("回族"));
        QCOMPARE(field.text(), QStringLiteral("回族"));
        // Each opening reads the list anew and the value survives it.
        source << QStringLiteral("满族");
        emit field.combo()->aboutToShowPopup();
        QCOMPARE(field.items().size(), 3);
        QCOMPARE(field.text(), QStringLiteral("回族"));
        field.setText(QStringLiteral("未填"));
        emit field.combo()->aboutToShowPopup();
        QCOMPARE(field.text(), QStringLiteral("未填"));
        emit field.combo()->activated(2);
        QCOMPARE(field.text(), QStringLiteral("满族"));

        // A fixed drop-down shows a value outside its items too.
        ChoiceField fixed(QString(), QStringLiteral("组合框_在册状态"));
        // A combo box that is not editable ignores setCurrentText for a text missing from its
        // list, so this is the harder case for keeping a foreign value.
        fixed.combo()->setEditable(false);
        fixed.setItems({QStringLiteral("在册"), QStringLiteral("转出")});
        fixed.setText(QStringLiteral("亡故"));
        QCOMPARE(fixed.text(), QStringLiteral("亡故"));
        fixed.setText(QStringLiteral("转出"));
        // Index 1 also shows that the foreign value before it left the positions of the items
        // unchanged.
        QCOMPARE(fixed.combo()->currentIndex(), 1);
    }
};

QTEST_MAIN(FormFieldsTest)
#include "tst_formfields.moc"
