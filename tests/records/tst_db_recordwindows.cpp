// The record windows of every kind through their controls, and the hub's road to them, on the
// test engine.

#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include "core/ApplicationContext.h"
#include "members/MemberHubWindow.h"
#include "members/tst_db_memberhub_seed.h"
#include "platform/Clock.h"
#include "platform/DateText.h"
#include "platform/SqlDialect.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/Desktop.h"
#include "platform/ui/Prompter.h"
#include "platform/ui/RefillingComboBox.h"
#include "platform/xlsx/WorkbookReader.h"
#include "records/AssistanceRecords.h"
#include "records/AttendanceRecords.h"
#include "records/BatchRecordWindow.h"
#include "records/CondolenceRecords.h"
#include "records/DisciplineRecords.h"
#include "records/EvaluationRecords.h"
#include "records/FamilyMemberRecords.h"
#include "records/InspectionRecords.h"
#include "records/PoliticalReviewRecords.h"
#include "records/PostRecords.h"
#include "records/RecordHubOpeners.h"
#include "records/ResumeRecords.h"
#include "records/RewardRecords.h"
#include "records/SingleRecordWindow.h"
#include "records/TalkRecords.h"
#include "records/TrainingRecords.h"
#include "records/TransferRecords.h"
#include "support/GridInput.h"
#include "support/ModalScript.h"
#include "support/RecordSeed.h"
#include "support/RefusingTable.h"
#include "support/TestSupport.h"

using namespace lumetra;
using namespace lumetra::test;

// Drives the single and batch record windows by the object names of their controls and then checks
// three things: the control states, the prompts raised and the rows left in the tables. One
// database connection, one scripted prompter and the application context are shared by the tests;
// init() empties the tables and seeds M1 to M3 before each data row, so rows do not build on one
// another. Kinds travel through the data tables as pointers to RecordKindSpec, so one test body
// serves many kinds. The clock stands at 1 June 2016, which the yearly record numbers depend on.
// Other workstations are played by a second connection or by direct SQL behind an open window.
Q_DECLARE_METATYPE(const RecordKindSpec*)
Q_DECLARE_METATYPE(lumetra::test::RowMove)

namespace {
// Presses an enabled button; a missing or disabled one fails the test.
void press(QWidget& w, const QString& name) {
    // The QVERIFY2 macros return from this helper only, so after a failed press the calling test
    // is marked failed but still runs on to its next statement.
    auto* b = w.findChild<QPushButton*>(name);
    QVERIFY2(b, qPrintable(name));
    QVERIFY2(b->isEnabled(), qPrintable(name + QStringLiteral(" disabled")));
    b->click();
}
// A control that does not exist counts as not enabled, so a misspelt name reads the same as a
// locked control.
bool isEnabledControl(QWidget& w, const QString& name) {
    auto* c = w.findChild<QWidget*>(name);
    return c && c->isEnabled();
}
// The required inputs of a kind filled with valid texts.
void fillRequired(QWidget& w, const RecordKindSpec& spec) {
    // The text follows the field's kind: 内容 unless the field is a date or an integer. Optional
    // fields keep what they hold. A required field loses whatever a test typed before, so tests
    // set their own values after this call.
    for (const RecordField& f : spec.fields) {
        QString text = QStringLiteral("内容");
        if (spec.kindOf(f) == FieldKind::DateTime) text = QStringLiteral("2016年3月5日");
        if (spec.kindOf(f) == FieldKind::Integer) text = QStringLiteral("2");
        if (f.required) setText(w, QStringLiteral("编辑框_") + f.control, text);
    }
}
// The single window after 新增, or the batch window for M2 and M3, with the kind's required inputs filled.
std::unique_ptr<QDialog> filledRecordWindow(const RecordKindSpec& spec, bool batch, Connection& c) {
    // The ticks matter to the batch window only; the single window works on currentMemberNumber,
    // which init() set to M1. A save therefore yields two records in batch mode and one otherwise.
    appContext().tickedMemberNumbers = {QStringLiteral("M2"), QStringLiteral("M3")};
    std::unique_ptr<QDialog> w;
    if (batch)
        w = std::make_unique<BatchRecordWindow>(spec, c);
    else
        w = std::make_unique<SingleRecordWindow>(spec, c);
    // The single window opens in browse state with its inputs and 保存 locked, so 新增 has to come
    // before the filling. The batch window takes input from the start.
    if (!batch) press(*w, QStringLiteral("按钮_新增"));
    fillRequired(*w, spec);
    return w;
}
// A text field typed into its own box, to tell one record's values from another's.
const RecordField& probeField(const RecordKindSpec& spec) {
    // The field must take any text and be stored as typed. Drop-down fields are skipped because
    // their box can be read-only, as with 考勤类型; organisation fields and fields with a separate
    // value column are skipped as well. The reference returned points into the spec's own field
    // list.
    for (const RecordField& f : spec.fields)
        if (spec.kindOf(f) == FieldKind::Text && f.picker != RecordPicker::DropDown &&
            f.picker != RecordPicker::Organisation && f.valueColumn.isEmpty())
            return f;
    // With no such text field the first field serves, so a kind must have at least one field.
    return spec.fields.first();
}
// Every kind of the single-member record window.
void everyKind() {
    // Data function shared by the tests that run over all fourteen kinds; each row is named after
    // the kind's table. Only the address is stored in the row, so the specs must outlive the test
    // that fetches them.
    QTest::addColumn<const RecordKindSpec*>("spec");
    for (const RecordKindSpec* spec :
         {&evaluationKind(), &condolenceKind(), &rewardKind(), &talkKind(), &assistanceKind(), &attendanceKind(),
          &disciplineKind(), &trainingKind(), &postKind(), &inspectionKind(), &politicalReviewKind(),
          &familyMemberKind(), &resumeKind(), &transferKind()})
        QTest::newRow(qPrintable(spec->table)) << spec;
}
}  // namespace

// The fixture and the prompter live as long as the test object, and the database is set up once
// for the whole class. A test may leave rows behind, since the next init() clears them, but it
// must itself undo hooks and write refusals.
class RecordWindowsTest : public QObject {
    Q_OBJECT
    DatabaseFixture db;
    // Collects messages and questions, and hands out the scripted answers in order. Once the
    // answers are used up a question counts as answered yes, which is why many deletes below
    // script nothing.
    ScriptedPrompter prompts;
    // The prompter in force before the tests, put back at the end so that nothing keeps pointing
    // at the member above.
    Prompter* previous = nullptr;
    // Usable only once db.setUp() has succeeded in initTestCase().
    Connection& c() { return *db.connection; }
    // Counts the rows of all members, not just those of the member shown, so a record written for
    // the wrong member is noticed too.
    int count(const QString& table) {
        return c().scalar(QStringLiteral("SELECT COUNT(*) FROM \"%1\"").arg(table)).toInt();
    }
    // A column of the kind's record of that number, as stored.
    QString storedText(const RecordKindSpec& spec, const QString& column, const QString& number) {
        return c()
            .scalar(QStringLiteral("SELECT %1 FROM %2 WHERE \"记录编号\" = ?")
                        .arg(SqlDialect::quote(column), SqlDialect::quote(spec.table)),
                    {number})
            .toString();
    }

private slots:
    // The connection has to exist before the context gets its pointer to it; the fixture remains
    // the owner.
    void initTestCase() {
        QString error;
        QVERIFY2(db.setUp(&error), qPrintable(error));
        appContext().sharedConnection = db.connection.get();
        previous = setPrompter(&prompts);
        // Numbers such as KQ20160001 carry the year, so the expected texts hold only while the
        // clock is fixed in 2016.
        Clock::set(QDateTime(QDate(2016, 6, 1), QTime(9, 0)));
    }
    void cleanupTestCase() {
        // The clock and the prompter are process-wide settings, so both are handed back here; an
        // empty date and time ends the fixed clock.
        setPrompter(previous);
        Clock::set({});
    }
    void init() {
        // The database is shared by the whole run, so a table that a new kind writes to has to be
        // added here, or its rows would carry over into the counts and numbers of later tests.
        emptyTables(c(),
                    {QStringLiteral("考勤记录表"), QStringLiteral("违纪记录表"), QStringLiteral("培训记录表"),
                     QStringLiteral("被谈话记录表"), QStringLiteral("会员奖惩记录表"), QStringLiteral("帮扶记录表"),
                     QStringLiteral("会员考察记录表"), QStringLiteral("会员慰问记录表"), QStringLiteral("考察类别表"),
                     QStringLiteral("会员考评记录表"), QStringLiteral("会员任职记录表"),
                     QStringLiteral("会员政审对象信息表"), QStringLiteral("家庭成员表"), QStringLiteral("会员简历表"),
                     QStringLiteral("会员转出记录表"), QStringLiteral("会员信息表")});
        // M1 is the member whose single window opens by default; M2 and M3 mostly serve as ticked
        // members or as owners of other records. If seeding fails, Qt Test skips the test function
        // instead of running it on a half-filled register.
        QVERIFY(seedMember(c(), QStringLiteral("M1"), QStringLiteral("张三")).ok);
        QVERIFY(seedMember(c(), QStringLiteral("M2"), QStringLiteral("李四"), QStringLiteral("S03")).ok);
        QVERIFY(seedMember(c(), QStringLiteral("M3"), QStringLiteral("王五")).ok);
        // Assigning a fresh value clears messages, questions and answers but keeps the object's
        // address, so the prompter registered in initTestCase() stays valid.
        prompts = ScriptedPrompter();
        appContext().currentMemberNumber = QStringLiteral("M1");
        // The context outlives each test, so ticks left by the previous one would otherwise decide
        // whom a batch window writes for.
        appContext().tickedMemberNumbers.clear();
    }

    // Which controls each step leaves enabled: 新增, 修改, 保存, 删除, the first input, the number box
    // and the first input's date box.
    void stateMatrix_data() {
        // Each row gives the steps to run, the expected state string and the full list of
        // messages. Eight kinds with seven rows each make 56 rows.
        QTest::addColumn<const RecordKindSpec*>("spec");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("enabled");  // 1/0 per control above
        QTest::addColumn<QStringList>("messages");
        const QString modifyNothing = QStringLiteral("当前没有数据可修改，请点【新增】按钮添加新数据！");
        const QString required = QStringLiteral("标红的信息必须录入，请录入后再保存！");
        // While a record is modified 删除 stays enabled for attendance, inspections, rewards and
        // condolences.
        const QString keepsDelete = QStringLiteral("0011111");
        // Read by position, 0010111 means that only 保存 and the three boxes are enabled. The
        // keepsDelete string differs in the fourth place, 删除. The browse state used in the rows
        // below, 1101000, is the reverse: 新增, 修改 and 删除 enabled, 保存 and the boxes locked.
        const QString standard = QStringLiteral("0010111");
        // The third value of a kind is the state expected after 修改 only; entering a new record
        // gives the standard state for every kind listed.
        for (const auto& [name, spec, editing] :
             {std::tuple{"attendance", &attendanceKind(), keepsDelete},
              std::tuple{"discipline", &disciplineKind(), standard}, std::tuple{"training", &trainingKind(), standard},
              std::tuple{"talks", &talkKind(), standard}, std::tuple{"inspections", &inspectionKind(), keepsDelete},
              std::tuple{"rewards", &rewardKind(), keepsDelete},
              std::tuple{"condolences", &condolenceKind(), keepsDelete},
              std::tuple{"assistance", &assistanceKind(), standard}}) {
            // Turned into a QString so that the row names below can be put together with plus.
            const QString kind = QString::fromLatin1(name);
            // 修改 and 删除 are enabled although no record is chosen yet; whether there is something
            // to act on is decided when they are pressed, as the next row shows.
            QTest::newRow(qPrintable(kind + " open")) << spec << QStringList{} << "1101000" << QStringList{};
            QTest::newRow(qPrintable(kind + " 修改 at opening"))
                << spec << QStringList{"修改"} << "1101000" << QStringList{modifyNothing};
            // A record being entered is never offered for deletion.
            QTest::newRow(qPrintable(kind + " 新增")) << spec << QStringList{"新增"} << standard << QStringList{};
            // A refused save must leave the window editing, so the state equals that after 新增 and
            // the input can be completed.
            QTest::newRow(qPrintable(kind + " refused save"))
                << spec << QStringList{"新增", "保存"} << standard << QStringList{required};
            QTest::newRow(qPrintable(kind + " 保存"))
                << spec << QStringList{"新增", "fill", "保存"} << "1101000" << QStringList{};
            QTest::newRow(qPrintable(kind + " 修改"))
                << spec << QStringList{"新增", "fill", "保存", "修改"} << editing << QStringList{};
            // The table held just this record, so the delete takes place with an empty list behind
            // it and must still end in the browse state.
            QTest::newRow(qPrintable(kind + " 删除 in browse"))
                << spec << QStringList{"新增", "fill", "保存", "click", "删除"} << "1101000" << QStringList{};
        }
    }
    void stateMatrix() {
        QFETCH(const RecordKindSpec*, spec);
        QFETCH(QStringList, steps);
        QFETCH(QString, enabled);
        QFETCH(QStringList, messages);
        SingleRecordWindow w(*spec, c());
        // Two step words are special: fill types the required inputs and click loads the first
        // history row as a row click would. Any other word is the end of a button's name.
        for (const QString& step : steps) {
            if (step == QStringLiteral("fill"))
                fillRequired(w, *spec);
            else if (step == QStringLiteral("click"))
                w.LoadRecord(1);
            else
                press(w, QStringLiteral("按钮_") + step);
        }
        // The order must match the digits of the expected string. The last entry works only if the
        // kind's first field has a date box; without one it would read 0 and the editing rows
        // would fail.
        const QStringList controls{QStringLiteral("按钮_新增"),
                                   QStringLiteral("按钮_修改"),
                                   QStringLiteral("按钮_保存"),
                                   QStringLiteral("按钮_删除"),
                                   QStringLiteral("编辑框_") + spec->fields.first().control,
                                   QStringLiteral("编辑框_记录编号"),
                                   QStringLiteral("日期框_") + spec->fields.first().control};
        // Joining the states into one text makes a failure show all seven controls at once instead
        // of stopping at the first wrong one.
        QString actual;
        for (const QString& name : controls) actual += isEnabledControl(w, name) ? QLatin1Char('1') : QLatin1Char('0');
        QCOMPARE(actual, enabled);
        // The whole list is compared, so a row with an empty list also proves that no message
        // appeared on the way.
        QCOMPARE(prompts.messages, messages);
    }

    // In browse state no drop-down or date box can change the record shown (a type chosen there
    // would be stored by the next 修改 + 保存); 修改 unlocks them all with the boxes.
    void browseStateLocksEveryPicker_data() {
        // The eight kinds of stateMatrix again; here the pickers are found by type rather than by
        // name.
        QTest::addColumn<const RecordKindSpec*>("spec");
        for (const auto& [name, spec] :
             {std::pair{"attendance", &attendanceKind()}, std::pair{"discipline", &disciplineKind()},
              std::pair{"training", &trainingKind()}, std::pair{"talks", &talkKind()},
              std::pair{"inspections", &inspectionKind()}, std::pair{"rewards", &rewardKind()},
              std::pair{"condolences", &condolenceKind()}, std::pair{"assistance", &assistanceKind()}})
            QTest::newRow(name) << spec;
    }
    void browseStateLocksEveryPicker() {
        QFETCH(const RecordKindSpec*, spec);
        SingleRecordWindow w(*spec, c());
        // A record has to be saved first so that the history has a row to load.
        press(w, QStringLiteral("按钮_新增"));
        fillRequired(w, *spec);
        press(w, QStringLiteral("按钮_保存"));
        w.LoadRecord(1);
        // Searches the window anew at each call and by widget type, so a picker added to a kind
        // later is covered without being named here.
        const auto pickers = [&w] {
            QList<QWidget*> out;
            for (QComboBox* combo : w.findChildren<QComboBox*>()) out << combo;
            for (QDateEdit* date : w.findChildren<QDateEdit*>()) out << date;
            return out;
        };
        // Without this check the loops below would pass on a window in which no picker was found.
        QVERIFY(!pickers().isEmpty());
        for (QWidget* picker : pickers()) QVERIFY2(!picker->isEnabled(), qPrintable(picker->objectName()));
        press(w, QStringLiteral("按钮_修改"));
        for (QWidget* picker : pickers()) QVERIFY2(picker->isEnabled(), qPrintable(picker->objectName()));
        // Saving the unchanged record leads back to browse state, and the pickers must lock again
        // just as after the first load.
        press(w, QStringLiteral("按钮_保存"));
        for (QWidget* picker : pickers()) QVERIFY2(!picker->isEnabled(), qPrintable(picker->objectName()));
        QCOMPARE(prompts.messages, QStringList());
    }

    // The typical road: a new attendance record, then a change of it after a row click.
    void attendanceRoad() {
        // The header boxes come from the member in currentMemberNumber, M1, as seeded by init().
        SingleRecordWindow w(attendanceKind(), c());
        QCOMPARE(textOf(w, QStringLiteral("编辑框_会员编号")), QStringLiteral("M1"));
        QCOMPARE(textOf(w, QStringLiteral("编辑框_姓名")), QStringLiteral("张三"));
        QCOMPARE(textOf(w, QStringLiteral("编辑框_当前身份")), QStringLiteral("在职会员"));
        press(w, QStringLiteral("按钮_新增"));
        // Prefix, year of the clock and a four-digit count; the table is empty, so the count
        // starts at 0001.
        QCOMPARE(textOf(w, QStringLiteral("编辑框_记录编号")), QStringLiteral("KQ20160001"));
        auto* type = w.findChild<QComboBox*>(QStringLiteral("组合框_考勤类型"));
        QVERIFY(type);
        QCOMPARE(type->count(), 6);
        type->setCurrentIndex(0);
        // Qt emits activated only for a choice made by the user, so the signal is sent by hand
        // after the index is set; the text box is checked after that.
        emit type->activated(0);
        QCOMPARE(textOf(w, QStringLiteral("编辑框_考勤类型")), QStringLiteral("迟到"));
        // The type can only be chosen from the list, not typed, which is why probeField() passes
        // over such fields.
        QVERIFY(w.findChild<QLineEdit*>(QStringLiteral("编辑框_考勤类型"))->isReadOnly());
        auto* dateBox = w.findChild<QDateEdit*>(QStringLiteral("日期框_考勤时间"));
        QVERIFY(dateBox);
        // Setting the date box passes the day to the text box in the long form; the text box's
        // content is what the later save must store.
        dateBox->setDate(QDate(2016, 3, 5));
        QCOMPARE(textOf(w, QStringLiteral("编辑框_考勤时间")), QStringLiteral("2016年3月5日"));
        // Only digits go into the count.
        QTest::keyClicks(w.findChild<QLineEdit*>(QStringLiteral("编辑框_考勤次数")), QStringLiteral("2.5x"));
        // The keys arrive one at a time: 2 is taken, the point is refused, 5 is taken and x is
        // refused, which leaves 25.
        QCOMPARE(textOf(w, QStringLiteral("编辑框_考勤次数")), QStringLiteral("25"));
        press(w, QStringLiteral("按钮_保存"));
        QCOMPARE(prompts.messages, QStringList());
        // Row 0 is the heading, so one record gives a row count of 2 and the first record sits in
        // row 1.
        QCOMPARE(w.historyGrid().rowCount(), 2);
        QCOMPARE(w.historyGrid().text(1, 1), QStringLiteral("KQ20160001"));
        QCOMPARE(w.historyGrid().text(1, 2), QStringLiteral("2016年3月5日"));
        QCOMPARE(w.historyGrid().text(1, 4), QStringLiteral("25"));

        // Stands for the row click: it makes the record the chosen one, which 修改 needs.
        w.LoadRecord(1);
        QCOMPARE(w.selectedRecordNumber(), QStringLiteral("KQ20160001"));
        press(w, QStringLiteral("按钮_修改"));
        setText(w, QStringLiteral("编辑框_考勤备注"), QStringLiteral("补记"));
        press(w, QStringLiteral("按钮_保存"));
        // Still one row, so the second save changed the record instead of adding another. The
        // query after it can therefore do without a condition.
        QCOMPARE(count(QStringLiteral("考勤记录表")), 1);
        QCOMPARE(c().scalar(QStringLiteral("SELECT \"备注\" FROM \"考勤记录表\"")).toString(), QStringLiteral("补记"));
    }

    // A refused write keeps the edit and its input; an unreadable date names the field.
    void refusedWriteKeepsInput() {
        // Two refusals follow one another: first the window rejects the date by itself, then the
        // database rejects the write.
        SingleRecordWindow w(disciplineKind(), c());
        press(w, QStringLiteral("按钮_新增"));
        // Numbers from the single discipline window are made of the member number, WJ and three
        // digits, unlike the yearly WJ2016 numbers of the batch window.
        QCOMPARE(textOf(w, QStringLiteral("编辑框_记录编号")), QStringLiteral("M1WJ001"));
        setText(w, QStringLiteral("编辑框_违纪时间"), QStringLiteral("abc"));
        setText(w, QStringLiteral("编辑框_违纪内容"), QStringLiteral("旷工"));
        press(w, QStringLiteral("按钮_保存"));
        QCOMPARE(prompts.messages, QStringList{QStringLiteral("违纪时间不是有效的日期，请重新录入！")});
        setText(w, QStringLiteral("编辑框_违纪时间"), QStringLiteral("2016-3-5"));
        // From here the table rejects the row with this content until allowWrites() lifts the
        // refusal, so the failure arises in the database after the window's own checks have
        // passed.
        QVERIFY(refuseWrites(c(), QStringLiteral("违纪记录表"), QStringLiteral("违纪内容"), QStringLiteral("旷工")));
        press(w, QStringLiteral("按钮_保存"));
        // Lifted before the checks below, because a failed check leaves the function at once and
        // later tests write to the same table.
        QVERIFY(allowWrites(c(), QStringLiteral("违纪记录表")));
        // The message ends in a technical line whose text depends on the database, so the fixed
        // part is compared and the technical line is only required to be there.
        QCOMPARE(withoutTechnicalLine(prompts.messages.last()), QStringLiteral("信息保存失败！"));
        QVERIFY(hasTechnicalLine(prompts.messages.last()));
        QVERIFY(w.isEditing());
        QCOMPARE(textOf(w, QStringLiteral("编辑框_违纪内容")), QStringLiteral("旷工"));
        QCOMPARE(count(QStringLiteral("违纪记录表")), 0);
        // Nothing is typed in between: the input kept from the refused save must be enough for
        // this one to succeed.
        press(w, QStringLiteral("按钮_保存"));
        QCOMPARE(count(QStringLiteral("违纪记录表")), 1);
        // The short form 2016-3-5 typed above is stored as the start of that day, without a time
        // of its own.
        QCOMPARE(toDateTime(c().scalar(QStringLiteral("SELECT \"违纪时间\" FROM \"违纪记录表\""))),
                 QDate(2016, 3, 5).startOfDay());
    }

    // After 删除 the boxes no longer show the record; 修改 then refuses, for the record chosen is
    // gone, and nothing is written.
    void modifyAfterDelete() {
        // The only record of the table, so the counts of 1 and 0 below speak of this one.
        QVERIFY(seedRecord(c(), QStringLiteral("违纪记录表"), QStringLiteral("M1WJ001"), QStringLiteral("M1"),
                           {{QStringLiteral("违纪时间"), QDate(2016, 1, 2).startOfDay()},
                            {QStringLiteral("违纪内容"), QStringLiteral("迟到")}})
                    .ok);
        SingleRecordWindow w(disciplineKind(), c());
        w.LoadRecord(1);
        QCOMPARE(textOf(w, QStringLiteral("编辑框_违纪时间")), QStringLiteral("2016年1月2日"));
        // Locked in browse, the record's boxes stay readable.
        w.show();
        // The contrast is measured on the drawn window, so the window has to be shown before this
        // line; the measured value goes into the failure text.
        const double contrast = drawnTextContrast(w, *w.findChild<QLineEdit*>(QStringLiteral("编辑框_违纪内容")));
        QVERIFY2(contrast >= 4.5, qPrintable(QString::number(contrast)));
        // One answer for two deletes: the first question gets no and the record stays, the second
        // finds no scripted answer, which counts as yes, and the record goes.
        prompts.answers = {false};
        press(w, QStringLiteral("按钮_删除"));
        QCOMPARE(count(QStringLiteral("违纪记录表")), 1);
        press(w, QStringLiteral("按钮_删除"));
        // Both presses must have asked; a delete without a question would give the same final
        // count.
        QCOMPARE(prompts.questions.size(), 2);
        QCOMPARE(count(QStringLiteral("违纪记录表")), 0);
        QCOMPARE(w.selectedRecordNumber(), QString());
        QCOMPARE(textOf(w, QStringLiteral("编辑框_违纪内容")), QString());
        QCOMPARE(textOf(w, QStringLiteral("编辑框_记录编号")), QString());
        press(w, QStringLiteral("按钮_修改"));
        // 修改 was pressed while enabled, so the refusal comes from the missing choice and shows up
        // as a message, with the window still in browse state.
        QCOMPARE(prompts.messages, QStringList{disciplineKind().nothingToModifyMessage});
        QVERIFY(!w.isEditing());
        QCOMPARE(count(QStringLiteral("违纪记录表")), 0);
    }

    // Every kind: after 新增, 保存 and 删除 nothing stale is acted on; the row chosen is the one
    // shown and changed; a row deleted at another workstation and then clicked is told and the
    // list read again.
    void actsOnTheChosenRowOnly_data() { everyKind(); }
    void actsOnTheChosenRowOnly() {
        QFETCH(const RecordKindSpec*, spec);
        // The probe field carries a different value at each stage, 甲, 新的, 乙 and 丙, so the box
        // shows at once which record it belongs to.
        const RecordField& probe = probeField(*spec);
        const QString probeBox = QStringLiteral("编辑框_") + probe.control;
        const auto probeOf = [&](const QString& number) { return storedText(*spec, probe.column, number); };
        // Only the probe column is filled, so the required fields of this record are empty until
        // the window saves it.
        QVERIFY(seedRecord(c(), spec->table, QStringLiteral("ZZ0001"), QStringLiteral("M1"),
                           {{probe.column, QStringLiteral("甲")}})
                    .ok);
        SingleRecordWindow w(*spec, c());
        QVERIFY(showForInput(w));
        press(w, QStringLiteral("按钮_新增"));
        fillRequired(w, *spec);
        // Comes after fillRequired(), which would overwrite the probe with its own text if the
        // field is a required one.
        setText(w, probeBox, QStringLiteral("新的"));
        press(w, QStringLiteral("按钮_保存"));
        QCOMPARE(prompts.messages, QStringList());
        QCOMPARE(count(spec->table), 2);
        // No row is clicked: the record just saved is the chosen one, so the count must fall from
        // 2 to 1 and ZZ0001 must remain.
        press(w, QStringLiteral("按钮_删除"));
        QCOMPARE(count(spec->table), 1);
        // After the delete the list is read again. Kinds with showFirstRecord then choose the
        // first row by themselves; the others must have nothing chosen and empty boxes.
        if (spec->showFirstRecord) {
            // The kind shows its first record after every load: that one is current and shown.
            QCOMPARE(w.selectedRecordNumber(), QStringLiteral("ZZ0001"));
            QCOMPARE(textOf(w, probeBox), QStringLiteral("甲"));
        } else {
            QCOMPARE(textOf(w, QStringLiteral("编辑框_记录编号")), QString());
            QCOMPARE(textOf(w, probeBox), QString());
            press(w, QStringLiteral("按钮_修改"));
            QCOMPARE(prompts.messages, QStringList{spec->nothingToModifyMessage});
            QVERIFY(!w.isEditing());
            // Cleared so that the next comparison with an empty list speaks only of the steps
            // after this point.
            prompts.messages.clear();
        }
        // The deleted record and this one stood in the same table, so its value shows that the
        // stored remainder is the seeded record, unchanged.
        QCOMPARE(probeOf(QStringLiteral("ZZ0001")), QStringLiteral("甲"));

        // The row chosen: its values, and 修改 changes that record.
        moveToRow(w.historyGrid(), 1, RowMove::Click);
        QCOMPARE(textOf(w, QStringLiteral("编辑框_记录编号")), QStringLiteral("ZZ0001"));
        QCOMPARE(textOf(w, probeBox), QStringLiteral("甲"));
        press(w, QStringLiteral("按钮_修改"));
        // The seeded record has no values for other required fields, so without this the save
        // would be refused.
        fillRequired(w, *spec);
        setText(w, probeBox, QStringLiteral("乙"));
        press(w, QStringLiteral("按钮_保存"));
        QCOMPARE(prompts.messages, QStringList());
        QCOMPARE(probeOf(QStringLiteral("ZZ0001")), QStringLiteral("乙"));
        QCOMPARE(count(spec->table), 1);

        // Deleted at another workstation, then clicked: never shown with another record's values.
        QVERIFY(seedRecord(c(), spec->table, QStringLiteral("ZZ0002"), QStringLiteral("M1"),
                           {{probe.column, QStringLiteral("丙")}})
                    .ok);
        // The record was added behind the window by SQL, so the list must be read again before it
        // appears in row 2.
        w.LoadRecords();
        moveToRow(w.historyGrid(), 1, RowMove::Click);
        QCOMPARE(textOf(w, probeBox), QStringLiteral("乙"));
        // A connection of its own to the same database plays the other workstation; the window
        // hears nothing of the delete.
        Connection other;
        QVERIFY(db.folder->open(other));
        QVERIFY(
            other
                .execute(
                    QStringLiteral("DELETE FROM %1 WHERE \"记录编号\" = 'ZZ0002'").arg(SqlDialect::quote(spec->table)))
                .ok);
        // Row 2 is still listed because the window has not read the list since the delete. The
        // click finds no record, so the choice and the boxes must be emptied rather than keep the
        // values of ZZ0001.
        moveToRow(w.historyGrid(), 2, RowMove::Click);
        QCOMPARE(w.selectedRecordNumber(), QString());
        QCOMPARE(textOf(w, probeBox), QString());
        // The message need not be there when the click returns, so QTRY_COMPARE keeps the event
        // loop running until it appears or the time is up.
        QTRY_COMPARE(prompts.messages,
                     QStringList{QStringLiteral("该记录已不存在（可能已被其他工作站删除），列表将重新载入！")});
        // Kinds with historyTicks hold the record number one column further to the right.
        const int numberColumn = spec->historyTicks ? 2 : 1;
        QStringList listed;
        // Starts below the heading and passes over rows without a number, so blank lines in the
        // grid do not count as records.
        for (int row = 1; row < w.historyGrid().rowCount(); ++row)
            if (!w.historyGrid().text(row, numberColumn).isEmpty()) listed << w.historyGrid().text(row, numberColumn);
        QCOMPARE(listed, QStringList{QStringLiteral("ZZ0001")});
        // The click on the vanished row must not have written anything to the record shown before
        // it.
        QCOMPARE(probeOf(QStringLiteral("ZZ0001")), QStringLiteral("乙"));
        QCOMPARE(count(spec->table), 1);
    }

    // A record deleted while it is edited leaves nothing chosen: 保存 and the kind's print refuse,
    // and nothing is written back.
    void saveAndPrintNeedTheChosenRow_data() {
        // An empty print name marks a kind without a print step; the test then ends after the
        // save.
        QTest::addColumn<const RecordKindSpec*>("spec");
        QTest::addColumn<QString>("print");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("rewards") << &rewardKind() << QString() << QString();
        QTest::newRow("political reviews") << &politicalReviewKind() << QStringLiteral("按钮_打印政审表")
                                           << QStringLiteral("当前没有政审对象被选中，不能打印政审表！");
        QTest::newRow("transfers") << &transferKind() << QStringLiteral("按钮_打印介绍信")
                                   << QStringLiteral("当前表单中没有被选中的数据，不能执行此操作！");
    }
    void saveAndPrintNeedTheChosenRow() {
        QFETCH(const RecordKindSpec*, spec);
        QFETCH(QString, print);
        QFETCH(QString, refusal);
        QVERIFY(seedRecord(c(), spec->table, QStringLiteral("ZZ0001"), QStringLiteral("M1")).ok);
        SingleRecordWindow w(*spec, c());
        QVERIFY(showForInput(w));
        moveToRow(w.historyGrid(), 1, RowMove::Click);
        press(w, QStringLiteral("按钮_修改"));
        // Pressed while modifying, which these kinds must allow: press() fails on a disabled
        // button. The unscripted question counts as yes.
        press(w, QStringLiteral("按钮_删除"));
        QCOMPARE(count(spec->table), 0);
        QCOMPARE(w.selectedRecordNumber(), QString());
        QCOMPARE(textOf(w, QStringLiteral("编辑框_记录编号")), QString());
        // Filled so that the check of the required inputs cannot answer first; the save has to get
        // as far as noticing that no record is chosen.
        fillRequired(w, *spec);
        press(w, QStringLiteral("按钮_保存"));
        QCOMPARE(prompts.messages, QStringList{spec->nothingToModifyMessage});
        // The typing must not bring the deleted record back under its old number or a new one.
        QCOMPARE(count(spec->table), 0);
        if (print.isEmpty()) return;
        // The print button stays enabled and gives its own refusal. Only the last message is
        // compared because the refused save has left one before it.
        press(w, print);
        QCOMPARE(prompts.messages.last(), refusal);
    }

    // Every kind: a record changed or deleted at another workstation while this window edits
    // it is not written over; the typing stays until the operator asks for the stored record.
    void changedElsewhereIsKept_data() { everyKind(); }
    void changedElsewhereIsKept() {
        QFETCH(const RecordKindSpec*, spec);
        const RecordField& probe = probeField(*spec);
        const QString probeBox = QStringLiteral("编辑框_") + probe.control;
        // Both names are quoted once here for the statements that the other workstation runs
        // below.
        const QString table = SqlDialect::quote(spec->table), column = SqlDialect::quote(probe.column);
        const auto probeOf = [&]() { return storedText(*spec, probe.column, QStringLiteral("ZZ0001")); };
        QVERIFY(seedRecord(c(), spec->table, QStringLiteral("ZZ0001"), QStringLiteral("M1"),
                           {{probe.column, QStringLiteral("甲")}})
                    .ok);
        SingleRecordWindow w(*spec, c());
        QVERIFY(showForInput(w));
        moveToRow(w.historyGrid(), 1, RowMove::Click);
        press(w, QStringLiteral("按钮_修改"));
        fillRequired(w, *spec);
        // The local text and the 别处 written elsewhere differ, so the box and the table can each be
        // told apart in the checks that follow.
        setText(w, probeBox, QStringLiteral("本机"));
        Connection other;
        QVERIFY(db.folder->open(other));
        // Runs after 修改, so the window holds the values from before this change and must notice
        // the difference when it saves.
        QVERIFY(
            other.execute(QStringLiteral("UPDATE %1 SET %2 = '别处' WHERE \"记录编号\" = 'ZZ0001'").arg(table, column))
                .ok);
        // Answers no to reloading: the other workstation's value stays in the table, the typed one
        // in the box, and the window goes on editing.
        prompts.answers = {false};
        press(w, QStringLiteral("按钮_保存"));
        QCOMPARE(prompts.questions,
                 QStringList{QStringLiteral("该数据已在其他工作站被修改，本次修改未保存。是否重新载入该数据？")});
        QCOMPARE(probeOf(), QStringLiteral("别处"));
        QCOMPARE(textOf(w, probeBox), QStringLiteral("本机"));
        QVERIFY(w.isEditing());
        // Answered yes: the stored record in the boxes; typed again, the save writes.
        press(w, QStringLiteral("按钮_保存"));
        // The second save had no scripted answer, so the reload was accepted. It only brings the
        // stored value into the box and writes nothing.
        QCOMPARE(textOf(w, probeBox), QStringLiteral("别处"));
        // The reload put the stored record back, whose other required fields are still empty, so
        // they are filled once more.
        fillRequired(w, *spec);
        setText(w, probeBox, QStringLiteral("本机"));
        press(w, QStringLiteral("按钮_保存"));
        QCOMPARE(prompts.messages, QStringList());
        // Still two questions: after the reload the window compares with the newer state, so the
        // third save goes through without asking.
        QCOMPARE(prompts.questions.size(), 2);
        QCOMPARE(probeOf(), QStringLiteral("本机"));
        // Deleted elsewhere while edited: nothing written, and nothing put back.
        press(w, QStringLiteral("按钮_修改"));
        setText(w, probeBox, QStringLiteral("再改"));
        // Empties the whole table, which holds only ZZ0001 here. The save must not turn into an
        // insert that puts the record back.
        QVERIFY(other.execute(QStringLiteral("DELETE FROM %1").arg(table)).ok);
        press(w, QStringLiteral("按钮_保存"));
        // A record that is gone leaves nothing to reload, so this is a plain message and not a
        // question, and the choice is dropped.
        QCOMPARE(prompts.messages, QStringList{QStringLiteral("该数据已在其他工作站被删除，本次修改未保存！")});
        QCOMPARE(count(spec->table), 0);
        QCOMPARE(w.selectedRecordNumber(), QString());
    }

    // 删除 removes the record as the window shows it: changed elsewhere, or removed there and its
    // number given to the member's next record, it is kept and the operator is asked a delete's
    // own question (never a save's); removed elsewhere alone, there is nothing left to remove and
    // no failure.
    void deleteActsOnTheRecordShown_data() { everyKind(); }
    void deleteActsOnTheRecordShown() {
        QFETCH(const RecordKindSpec*, spec);
        const RecordField& probe = probeField(*spec);
        const QString table = SqlDialect::quote(spec->table), column = SqlDialect::quote(probe.column);
        const auto probeOf = [&]() { return storedText(*spec, probe.column, QStringLiteral("ZZ0001")); };
        // The number is the same at each call, which makes it possible to put a different record
        // under a number the window already shows. The QVERIFY inside leaves only the lambda.
        const auto seed = [&](const QString& value) {
            QVERIFY(
                seedRecord(c(), spec->table, QStringLiteral("ZZ0001"), QStringLiteral("M1"), {{probe.column, value}})
                    .ok);
        };
        // The question expected when the stored record no longer matches the one shown; it says
        // 未删除, where the question after a save says that the change was not saved.
        const QString changed = QStringLiteral("该数据已在其他工作站被修改，未删除。是否重新载入该数据？");
        seed(QStringLiteral("甲"));
        SingleRecordWindow w(*spec, c());
        QVERIFY(showForInput(w));
        moveToRow(w.historyGrid(), 1, RowMove::Click);
        Connection other;
        QVERIFY(db.folder->open(other));
        // The row was clicked before this update, so the boxes and the window's idea of the record
        // are out of date when 删除 is pressed.
        QVERIFY(
            other.execute(QStringLiteral("UPDATE %1 SET %2 = '别处' WHERE \"记录编号\" = 'ZZ0001'").arg(table, column))
                .ok);
        // The order counts: the first answer confirms the delete, the second accepts the reload
        // offered once the mismatch is found.
        prompts.answers = {true, true};  // delete; reload
        press(w, QStringLiteral("按钮_删除"));
        QCOMPARE(prompts.questions.last(), changed);
        QCOMPARE(probeOf(), QStringLiteral("别处"));
        // Reloaded: the boxes show the record as stored, and 删除 now removes it.
        QCOMPARE(textOf(w, QStringLiteral("编辑框_") + probe.control), QStringLiteral("别处"));
        // One answer is enough now: the window holds the record as stored, so the confirmation is
        // the only question.
        prompts.answers = {true};
        press(w, QStringLiteral("按钮_删除"));
        QCOMPARE(count(spec->table), 0);
        // Removed elsewhere, its number given to a new record of the member.
        seed(QStringLiteral("旧"));
        w.LoadRecords();
        moveToRow(w.historyGrid(), 1, RowMove::Click);
        QVERIFY(other.execute(QStringLiteral("DELETE FROM %1").arg(table)).ok);
        // The number and the member are the same as before and only the value differs, so a delete
        // that went by the number alone would remove the wrong record.
        seed(QStringLiteral("新"));
        // Confirms the delete and declines the reload, so the window keeps showing the old record
        // and still holds it for the next step.
        prompts.answers = {true, false};
        press(w, QStringLiteral("按钮_删除"));
        QCOMPARE(prompts.questions.last(), changed);
        QCOMPARE(probeOf(), QStringLiteral("新"));
        // Removed elsewhere alone: no failure.
        QVERIFY(other.execute(QStringLiteral("DELETE FROM %1").arg(table)).ok);
        // With the row gone there is no record to protect. The confirmed delete must end without a
        // message and with nothing chosen.
        prompts.answers = {true};
        press(w, QStringLiteral("按钮_删除"));
        QCOMPARE(prompts.messages, QStringList());
        QCOMPARE(w.selectedRecordNumber(), QString());
    }

    // The member leaves the register while a window is open (another workstation initialised
    // the database): 保存 writes nothing, says so, and keeps the input.
    void saveForAVanishedMember_data() {
        // The single window is tried in both of its editing states, because adding and modifying
        // write differently; the batch window has one.
        QTest::addColumn<QString>("window");
        QTest::newRow("single, new record") << "add";
        QTest::newRow("single, modified record") << "modify";
        QTest::newRow("batch") << "batch";
    }
    void saveForAVanishedMember() {
        QFETCH(QString, window);
        // An existing record gives the modify case something to change, and its content 迟到 must
        // survive in all three cases.
        QVERIFY(seedRecord(c(), QStringLiteral("违纪记录表"), QStringLiteral("M1WJ001"), QStringLiteral("M1"),
                           {{QStringLiteral("违纪时间"), QDate(2016, 1, 2).startOfDay()},
                            {QStringLiteral("违纪内容"), QStringLiteral("迟到")}})
                    .ok);
        const QString gone = QStringLiteral("会员“M1”已不存在（可能已被其他工作站删除），数据未保存！");
        std::unique_ptr<QDialog> w;
        if (window == QStringLiteral("batch")) {
            // M1, the member who vanishes, is second. M3 is still in the register, so the count of
            // 1 at the end also proves that no record of M3 was left behind.
            appContext().tickedMemberNumbers = {QStringLiteral("M3"), QStringLiteral("M1")};
            w = std::make_unique<BatchRecordWindow>(disciplineKind(), c());
        } else {
            auto single = std::make_unique<SingleRecordWindow>(disciplineKind(), c());
            // The row is loaded in both cases; 新增 then turns to a new record while 修改 keeps the
            // loaded one.
            single->LoadRecord(1);
            press(*single, window == QStringLiteral("add") ? QStringLiteral("按钮_新增") : QStringLiteral("按钮_修改"));
            w = std::move(single);
        }
        // Shown so that isVisible() below can tell whether the save closed the window, as a
        // successful batch save does.
        w->show();
        fillRequired(*w, disciplineKind());
        // Typed last, so the text differs both from the one fillRequired() uses and from the
        // stored 迟到.
        setText(*w, QStringLiteral("编辑框_违纪内容"), QStringLiteral("旷工"));
        // Removes the member's row alone, after the window has been opened and filled; the
        // discipline record stays in its table.
        QVERIFY(c().execute(QStringLiteral("DELETE FROM \"会员信息表\" WHERE \"会员编号\" = 'M1'")).ok);
        press(*w, QStringLiteral("按钮_保存"));
        QCOMPARE(prompts.messages, QStringList{gone});
        QVERIFY(w->isVisible());
        QCOMPARE(textOf(*w, QStringLiteral("编辑框_违纪内容")), QStringLiteral("旷工"));
        // The cast gives null for the batch window, which has no editing state to check here.
        if (auto* single = qobject_cast<SingleRecordWindow*>(w.get())) QVERIFY(single->isEditing());
        QCOMPARE(count(QStringLiteral("违纪记录表")), 1);
        QCOMPARE(c().scalar(QStringLiteral("SELECT \"违纪内容\" FROM \"违纪记录表\"")).toString(),
                 QStringLiteral("迟到"));
    }

    // A number taken behind the window: the record is stored under the next one, which is told.
    void numberTakenBehindTheWindow() {
        SingleRecordWindow w(attendanceKind(), c());
        press(w, QStringLiteral("按钮_新增"));
        // The number is only proposed when 新增 is pressed and not reserved in the table, so another
        // record can still take it.
        QCOMPARE(textOf(w, QStringLiteral("编辑框_记录编号")), QStringLiteral("KQ20160001"));
        QVERIFY(seedRecord(c(), QStringLiteral("考勤记录表"), QStringLiteral("KQ20160001"), QStringLiteral("M2")).ok);
        fillRequired(w, attendanceKind());
        press(w, QStringLiteral("按钮_保存"));
        // The save moves on to the next number and tells the operator both the new and the taken
        // one.
        QCOMPARE(prompts.messages,
                 QStringList{QStringLiteral("编号已改为 KQ20160002（KQ20160001 已被其他工作站使用）。")});
        QCOMPARE(textOf(w, QStringLiteral("编辑框_记录编号")), QStringLiteral("KQ20160002"));
        // The history lists the records of M1 only, so the record of M2 under KQ20160001 does not
        // appear.
        QCOMPARE(gridColumnTexts(w.historyGrid(), 1), QStringList{QStringLiteral("KQ20160002")});
        // Saved again after 修改, the record is changed, not added twice.
        press(w, QStringLiteral("按钮_修改"));
        // No row was clicked: the saved record is still chosen under its new number, so this save
        // must update that one.
        press(w, QStringLiteral("按钮_保存"));
        // One record of M2 and one of M1.
        QCOMPARE(count(QStringLiteral("考勤记录表")), 2);
    }

    // A row clicked while adding is then modified rather than added under its number.
    void rowClickWhileAdding() {
        QVERIFY(seedRecord(c(), QStringLiteral("违纪记录表"), QStringLiteral("M1WJ001"), QStringLiteral("M1"),
                           {{QStringLiteral("违纪时间"), QDate(2016, 1, 2).startOfDay()},
                            {QStringLiteral("违纪内容"), QStringLiteral("迟到")}})
                    .ok);
        SingleRecordWindow w(disciplineKind(), c());
        press(w, QStringLiteral("按钮_新增"));
        // The seeded M1WJ001 is the member's highest, so the new record is offered 002.
        QCOMPARE(textOf(w, QStringLiteral("编辑框_记录编号")), QStringLiteral("M1WJ002"));
        // The click drops the new record and its number but keeps the inputs open, now for the
        // clicked record.
        w.LoadRecord(1);
        QVERIFY(w.isEditing());
        QVERIFY(!w.addMode());
        setText(w, QStringLiteral("编辑框_违纪内容"), QStringLiteral("早退"));
        press(w, QStringLiteral("按钮_保存"));
        // A count of 1 shows that nothing was added as M1WJ002 and that the change went into
        // M1WJ001.
        QCOMPARE(count(QStringLiteral("违纪记录表")), 1);
        QCOMPARE(c().scalar(QStringLiteral("SELECT \"违纪内容\" FROM \"违纪记录表\"")).toString(),
                 QStringLiteral("早退"));
    }

    // 删除 acts on the record of the row made current last, by click, right-click or arrow key.
    void deleteActsOnTheCurrentRow_data() {
        // A RowMove can be a column type because it is declared as a metatype at the top.
        QTest::addColumn<RowMove>("how");
        for (const RowMove how : {RowMove::Click, RowMove::RightClick, RowMove::ArrowKey})
            QTest::newRow(qPrintable(rowMoveName(how))) << how;
    }
    void deleteActsOnTheCurrentRow() {
        QFETCH(RowMove, how);
        // Each record has its own number as content, so number box and content box must agree on
        // the record shown.
        for (const char* n : {"M1WJ001", "M1WJ002", "M1WJ003"})
            QVERIFY(seedRecord(c(), QStringLiteral("违纪记录表"), QString::fromLatin1(n), QStringLiteral("M1"),
                               {{QStringLiteral("违纪内容"), QString::fromLatin1(n)}})
                        .ok);
        SingleRecordWindow w(disciplineKind(), c());
        QVERIFY(showForInput(w));
        // Row 3 is chosen first so that there is an older choice to get wrong; then the way under
        // test moves to row 2, which is next to it and so within reach of one arrow key.
        moveToRow(w.historyGrid(), 3, RowMove::Click);
        moveToRow(w.historyGrid(), 2, how);
        QCOMPARE(w.historyGrid().cursorRow(), 2);
        QCOMPARE(textOf(w, QStringLiteral("编辑框_记录编号")), QStringLiteral("M1WJ002"));
        QCOMPARE(textOf(w, QStringLiteral("编辑框_违纪内容")), QStringLiteral("M1WJ002"));
        press(w, QStringLiteral("按钮_删除"));
        // Asks for the number itself, because a remaining count of 2 would also fit the delete of
        // a wrong record.
        QCOMPARE(
            c().scalar(QStringLiteral("SELECT COUNT(*) FROM \"违纪记录表\" WHERE \"记录编号\" = 'M1WJ002'")).toInt(),
            0);
        QCOMPARE(count(QStringLiteral("违纪记录表")), 2);
        // Nothing stale stays chosen after the reload: a second 删除 deletes nothing.
        QCOMPARE(w.historyGrid().cursorRow(), 0);
        press(w, QStringLiteral("按钮_删除"));
        QCOMPARE(count(QStringLiteral("违纪记录表")), 2);
    }

    // After 新增 and 保存 the saved record is the current row and the one 删除 removes, though
    // another row was clicked before; 删除 is not offered while the record is being entered.
    void addThenDeleteWithoutAClick_data() {
        // The eight kinds of stateMatrix, with rows named by table.
        QTest::addColumn<const RecordKindSpec*>("spec");
        for (const RecordKindSpec* spec : {&attendanceKind(), &disciplineKind(), &trainingKind(), &talkKind(),
                                           &inspectionKind(), &rewardKind(), &condolenceKind(), &assistanceKind()})
            QTest::newRow(qPrintable(spec->table)) << spec;
    }
    void addThenDeleteWithoutAClick() {
        QFETCH(const RecordKindSpec*, spec);
        // A second record in the history, so that the delete at the end has a wrong record it
        // could take.
        QVERIFY(seedRecord(c(), spec->table, QStringLiteral("A0001"), QStringLiteral("M1")).ok);
        SingleRecordWindow w(*spec, c());
        QVERIFY(showForInput(w));
        moveToRow(w.historyGrid(), 1, RowMove::Click);
        QCOMPARE(w.selectedRecordNumber(), QStringLiteral("A0001"));
        press(w, QStringLiteral("按钮_新增"));
        QVERIFY(!isEnabledControl(w, QStringLiteral("按钮_删除")));
        // The number is read before the save and looked up afterwards in the grid, in the window's
        // choice and in the table.
        const QString added = textOf(w, QStringLiteral("编辑框_记录编号"));
        fillRequired(w, *spec);
        press(w, QStringLiteral("按钮_保存"));
        QCOMPARE(prompts.messages, QStringList());
        DataGrid& g = w.historyGrid();
        // Row 0 is the heading and would mean that nothing is current after the save.
        QVERIFY(g.cursorRow() >= 1);
        QCOMPARE(g.text(g.cursorRow(), 1), added);
        QCOMPARE(w.selectedRecordNumber(), added);
        press(w, QStringLiteral("按钮_删除"));
        // No condition is needed: together with the count of 1 below this proves that the older
        // record is the one left.
        QCOMPARE(
            c().scalar(QStringLiteral("SELECT \"记录编号\" FROM %1").arg(SqlDialect::quote(spec->table))).toString(),
            QStringLiteral("A0001"));
        QCOMPARE(count(spec->table), 1);
    }

    // The penalty bodies used by any member are offered once each, in both windows.
    void usedValuesOffered() {
        // Counts up inside the loop to give M2WJ001 to M2WJ003. The unit 厂部 is used twice, so a
        // list without merging would hold three items.
        int n = 0;
        for (const char* unit : {"厂部", "车间", "厂部"})
            QVERIFY(seedRecord(c(), QStringLiteral("违纪记录表"), QStringLiteral("M2WJ00%1").arg(++n),
                               QStringLiteral("M2"), {{QStringLiteral("施罚单位"), QString::fromUtf8(unit)}})
                        .ok);
        // Opens for M1 while the records belong to M2, so the values can only come from the
        // records of other members.
        SingleRecordWindow single(disciplineKind(), c());
        BatchRecordWindow batch(disciplineKind(), c());
        for (QWidget* w : {static_cast<QWidget*>(&single), static_cast<QWidget*>(&batch)}) {
            auto* combo = w->findChild<RefillingComboBox*>(QStringLiteral("组合框_施罚单位"));
            QVERIFY(combo);
            // The list is filled when it is about to open; the signal is sent by hand because the
            // test opens no popup.
            emit combo->aboutToShowPopup();
            QStringList items;
            for (int i = 0; i < combo->count(); ++i) items << combo->itemText(i);
            // Sorted because the test asks which values are offered, not in which order.
            items.sort();
            QCOMPARE(items, (QStringList{"厂部", "车间"}));
            // Qt sends activated for a user's choice only, so it is sent here too, with the index
            // of the value to be taken over into the box.
            emit combo->activated(combo->findText(QStringLiteral("车间")));
            QCOMPARE(textOf(*w, QStringLiteral("编辑框_施罚单位")), QStringLiteral("车间"));
        }
    }

    // A talk saved in one member's window: its 谈话人 is offered once in another member's window
    // and in the batch window, and the place left empty is an item as well.
    void talkValuesAcrossWindows() {
        emptyTables(c(), {QStringLiteral("被谈话记录表")});
        for (const char* member : {"M1", "M3"}) {
            // Set before the window is built, so that each talk belongs to a different member.
            appContext().currentMemberNumber = QString::fromLatin1(member);
            SingleRecordWindow w(talkKind(), c());
            press(w, QStringLiteral("按钮_新增"));
            // The place is left out on purpose, so both talks are stored without one.
            setText(w, QStringLiteral("编辑框_谈话时间"), QStringLiteral("2016-5-4"));
            setText(w, QStringLiteral("编辑框_谈话人"), QStringLiteral("王书记"));
            setText(w, QStringLiteral("编辑框_谈话内容"), QStringLiteral("谈心"));
            press(w, QStringLiteral("按钮_保存"));
        }
        QCOMPARE(prompts.messages, QStringList());
        // A third member, who has no talks, so the values offered come from the two others.
        appContext().currentMemberNumber = QStringLiteral("M2");
        SingleRecordWindow single(talkKind(), c());
        BatchRecordWindow batch(talkKind(), c());
        for (QWidget* w : {static_cast<QWidget*>(&single), static_cast<QWidget*>(&batch)}) {
            // Returns a marker for a missing combo box, so the comparison fails with a readable
            // text instead of using a null pointer.
            const auto items = [w](const char* combo) {
                auto* c = w->findChild<RefillingComboBox*>(QStringLiteral("组合框_") + QString::fromUtf8(combo));
                if (!c) return QStringList{QStringLiteral("<none>")};
                emit c->aboutToShowPopup();
                QStringList out;
                for (int i = 0; i < c->count(); ++i) out << c->itemText(i);
                return out;
            };
            QCOMPARE(items("谈话人"), QStringList{QStringLiteral("王书记")});
            // One item with an empty text, not an empty list: both talks without a place share a
            // single entry.
            QCOMPARE(items("谈话地点"), QStringList{QString()});
        }
    }

    // The export holds every member's talks with the member's name, leaves out a talk without a
    // member, and changes neither the state nor the inputs.
    void exportAllTalks() {
        emptyTables(c(), {QStringLiteral("被谈话记录表")});
        QVERIFY(seedRecord(c(), QStringLiteral("被谈话记录表"), QStringLiteral("TH20160001"), QStringLiteral("M1"),
                           {{QStringLiteral("谈话人"), QStringLiteral("甲")}})
                    .ok);
        QVERIFY(seedRecord(c(), QStringLiteral("被谈话记录表"), QStringLiteral("TH20160002"), QStringLiteral("M2"),
                           {{QStringLiteral("谈话人"), QStringLiteral("乙")}})
                    .ok);
        // M9 is not in the register, so this talk has no name to go with it and must be missing
        // from the export.
        QVERIFY(seedRecord(c(), QStringLiteral("被谈话记录表"), QStringLiteral("TH20160003"), QStringLiteral("M9"),
                           {{QStringLiteral("谈话人"), QStringLiteral("丙")}})
                    .ok);
        QStringList opened;
        // The export opens the workbook through Desktop. The hook takes the path for the reader
        // below, and its true reports the opening as done.
        Desktop::setOpenHook([&opened](const QString& path) {
            opened << path;
            return true;
        });
        SingleRecordWindow w(talkKind(), c());
        press(w, QStringLiteral("按钮_新增"));
        // Input that is not saved: it must still be in the box after the export and must not be
        // among the exported talks.
        setText(w, QStringLiteral("编辑框_谈话内容"), QStringLiteral("未存"));
        press(w, QStringLiteral("按钮_导出谈话记录"));
        // The hook holds a reference to the local list, so it is removed before the checks, since
        // a failed one would leave the function with the hook still set.
        Desktop::setOpenHook({});
        QVERIFY(w.isEditing());
        QCOMPARE(textOf(w, QStringLiteral("编辑框_谈话内容")), QStringLiteral("未存"));
        // One file for all members, opened once.
        QCOMPARE(opened.size(), 1);
        WorkbookReader reader;
        QVERIFY2(reader.open(opened.first()), qPrintable(reader.errorText()));
        const std::optional<WorkbookTable> table = reader.readRange(reader.sheetNames().value(0));
        QVERIFY(table);
        QCOMPARE(table->titles,
                 (QStringList{"被谈话人", "谈话人", "谈话人职务", "谈话时间", "谈话地点", "谈话内容", "其他说明"}));
        QStringList talks;
        // Name and 谈话人 are joined, so 张三 with 甲 gives 张三甲 and a talk listed under the wrong member
        // would show.
        for (const QVariantList& row : table->rows) talks << row.value(0).toString() + row.value(1).toString();
        // The order of the exported rows is not part of the test, so both sides are compared
        // sorted.
        talks.sort();
        QCOMPARE(talks, (QStringList{"张三甲", "李四乙"}));
    }

    // Three ticked members in tick order; a failure at the second writes nothing and keeps the window.
    void batchOfThree() {
        // A record of yet another member raises the yearly count to 4, so the batch has to begin
        // at 5.
        QVERIFY(seedRecord(c(), QStringLiteral("违纪记录表"), QStringLiteral("WJ20160004"), QStringLiteral("M9")).ok);
        appContext().tickedMemberNumbers = {QStringLiteral("M3"), QStringLiteral("M1"), QStringLiteral("M2")};
        BatchRecordWindow w(disciplineKind(), c());
        // A batch takes several numbers, assigned at the save, so there is no box for a single
        // one.
        QVERIFY(!w.findChild<QLineEdit*>(QStringLiteral("编辑框_记录编号")));
        press(w, QStringLiteral("按钮_保存"));
        QCOMPARE(prompts.messages, QStringList{QStringLiteral("标红的信息必须录入，请录入后再保存！")});
        fillRequired(w, disciplineKind());
        // Refuses only the row for M1, the second in tick order. M3's row comes before it, so the
        // test shows whether a partly written batch is undone.
        QVERIFY(refuseWrites(c(), QStringLiteral("违纪记录表"), QStringLiteral("会员编号"), QStringLiteral("M1")));
        // Shown so that the visibility checks can tell a window kept open from one closed.
        w.show();
        press(w, QStringLiteral("按钮_保存"));
        QVERIFY(allowWrites(c(), QStringLiteral("违纪记录表")));
        QCOMPARE(withoutTechnicalLine(prompts.messages.last()), QStringLiteral("信息保存失败！"));
        QVERIFY(hasTechnicalLine(prompts.messages.last()));
        QVERIFY(w.isVisible());
        // Only the record of M9 is left, so the row for M3 was taken back together with the failed
        // one.
        QCOMPARE(count(QStringLiteral("违纪记录表")), 1);
        press(w, QStringLiteral("按钮_保存"));
        QCOMPARE(prompts.messages.last(),
                 QStringLiteral("批量保存完成！如要修改已录入的信息，请进入单人记录管理界面。"));
        // A complete save accepts and closes the dialog, while the failed one before left it open.
        QCOMPARE(w.result(), int(QDialog::Accepted));
        QVERIFY(!w.isVisible());
        // The rows are read in number order, which makes the pairing of number and member visible.
        Recordset rs;
        QVERIFY(
            c().query(rs, QStringLiteral("SELECT \"记录编号\", \"会员编号\" FROM \"违纪记录表\" WHERE \"会员编号\" <> "
                                         "'M9' ORDER BY \"记录编号\"")));
        QStringList rows;
        for (const QList<QVariant>& r : rs.rows()) rows << r[0].toString() + QLatin1Char('/') + r[1].toString();
        // The numbers follow the ticks M3, M1, M2 and start at 5: the failed attempt used none up.
        QCOMPARE(rows, (QStringList{"WJ20160005/M3", "WJ20160006/M1", "WJ20160007/M2"}));
    }

    // Single and batch reward numbers share one sequence.
    void rewardTypeAndNumbers() {
        QVERIFY(
            seedRecord(c(), QStringLiteral("会员奖惩记录表"), QStringLiteral("JC20160003"), QStringLiteral("M1")).ok);
        SingleRecordWindow w(rewardKind(), c());
        press(w, QStringLiteral("按钮_新增"));
        // One above the seeded 0003. The window now shows a number it does not own yet.
        QCOMPARE(textOf(w, QStringLiteral("编辑框_记录编号")), QStringLiteral("JC20160004"));
        appContext().tickedMemberNumbers = {QStringLiteral("M2"), QStringLiteral("M3")};
        BatchRecordWindow batch(rewardKind(), c());
        fillRequired(batch, rewardKind());
        press(batch, QStringLiteral("按钮_保存"));
        // The batch wrote 0004 and 0005. The largest text is also the largest number because the
        // texts have the same length.
        QCOMPARE(c().scalar(QStringLiteral("SELECT max(\"记录编号\") FROM \"会员奖惩记录表\"")).toString(),
                 QStringLiteral("JC20160005"));
        // The required inputs are still empty, so this save is refused before the question of the
        // number comes up.
        press(w, QStringLiteral("按钮_保存"));
        QCOMPARE(prompts.messages.last(), QStringLiteral("标红的信息必须录入，请录入后再保存！"));
        fillRequired(w, rewardKind());
        press(w, QStringLiteral("按钮_保存"));
        // The number shown was taken by the batch: the record goes under the next one.
        QCOMPARE(textOf(w, QStringLiteral("编辑框_记录编号")), QStringLiteral("JC20160006"));
    }

    // Each kind's batch: its numbers in tick order and its completion message.
    void batchByKind_data() {
        // The numbers are listed in tick order, M2 first and M1 second, and the test attaches the
        // members to them.
        QTest::addColumn<const RecordKindSpec*>("spec");
        QTest::addColumn<QStringList>("numbers");
        QTest::addColumn<QString>("message");
        const QString standard = QStringLiteral("批量保存完成！如要修改已录入的信息，请进入单人记录管理界面。");
        QTest::newRow("attendance") << &attendanceKind() << QStringList{"KQ20160001", "KQ20160002"} << standard;
        // The batch gives discipline records yearly numbers, whereas the single window numbers
        // them by member, as in M1WJ001.
        QTest::newRow("discipline") << &disciplineKind() << QStringList{"WJ20160001", "WJ20160002"} << standard;
        QTest::newRow("assistance: yearly batch numbers")
            << &assistanceKind() << QStringList{"BF20160001", "BF20160002"} << standard;
        QTest::newRow("training") << &trainingKind() << QStringList{"PX20160001", "PX20160002"}
                                  << QStringLiteral(
                                         "批量保存完成！如要修改已录入的信息，请选择一条数据进入培训记录管理。");
        QTest::newRow("talks") << &talkKind() << QStringList{"TH20160001", "TH20160002"} << standard;
        QTest::newRow("inspections") << &inspectionKind() << QStringList{"KC20160001", "KC20160002"} << standard;
        QTest::newRow("rewards") << &rewardKind() << QStringList{"JC20160001", "JC20160002"} << standard;
        // Each member has a count of its own here, so both records end in 0001 and differ only in
        // the member number in front.
        QTest::newRow("condolences: each member's own four digits")
            << &condolenceKind() << QStringList{"M2WW0001", "M1WW0001"}
            << QStringLiteral("批量保存完成！如要修改已录入的信息，请选择一条数据进入慰问记录管理。");
    }
    void batchByKind() {
        QFETCH(const RecordKindSpec*, spec);
        QFETCH(QStringList, numbers);
        QFETCH(QString, message);
        emptyTables(c(), {spec->table});
        // Ticked against the order of the member numbers, so a batch that sorted its members would
        // give the wrong pairs.
        appContext().tickedMemberNumbers = {QStringLiteral("M2"), QStringLiteral("M1")};
        BatchRecordWindow w(*spec, c());
        QCOMPARE(w.windowTitle(), spec->batchTitle);
        fillRequired(w, *spec);
        press(w, QStringLiteral("按钮_保存"));
        // A single message for the whole batch, with the wording of the kind.
        QCOMPARE(prompts.messages, QStringList{message});
        Recordset rs;
        QVERIFY(c().query(rs, QStringLiteral("SELECT \"记录编号\", \"会员编号\" FROM %1 ORDER BY \"记录编号\"")
                                  .arg(SqlDialect::quote(spec->table))));
        QStringList rows;
        for (const QList<QVariant>& r : rs.rows()) rows << r[0].toString() + QLatin1Char('/') + r[1].toString();
        QStringList expected{numbers[0] + QStringLiteral("/M2"), numbers[1] + QStringLiteral("/M1")};
        // The query sorts by number. For condolences that puts M1WW0001 before M2WW0001, against
        // the tick order, so the expected pairs are sorted as well.
        expected.sort();
        QCOMPARE(rows, expected);
    }

    // Typed dates: the long and the short form are stored as that day; an unreadable one is
    // refused naming the field and nothing is written. Both windows.
    void typedDates_data() {
        // Five kinds, two windows and three texts make 30 rows.
        QTest::addColumn<const RecordKindSpec*>("spec");
        QTest::addColumn<bool>("batch");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDate>("stored");  // invalid: refused
        for (const auto& [name, spec] :
             {std::pair{"inspections", &inspectionKind()}, std::pair{"condolences", &condolenceKind()},
              std::pair{"rewards", &rewardKind()}, std::pair{"talks", &talkKind()},
              std::pair{"discipline", &disciplineKind()}}) {
            for (const bool batch : {false, true}) {
                // Row names must tell the two windows apart, so the batch rows get a suffix.
                const QString row = QString::fromLatin1(name) + (batch ? QStringLiteral(" batch") : QString());
                QTest::newRow(qPrintable(row + ": long form")) << spec << batch << "2016年3月5日" << QDate(2016, 3, 5);
                QTest::newRow(qPrintable(row + ": short form")) << spec << batch << "2016-3-5" << QDate(2016, 3, 5);
                // The invalid date stands for the refusal; the test branches on it.
                QTest::newRow(qPrintable(row + ": unreadable")) << spec << batch << "abc" << QDate();
            }
        }
    }
    void typedDates() {
        QFETCH(const RecordKindSpec*, spec);
        QFETCH(bool, batch);
        QFETCH(QString, text);
        QFETCH(QDate, stored);
        const RecordField& date = spec->fields.first();
        // The test relies on the first field being a date, so a kind whose fields are reordered
        // fails here with a clear cause.
        QCOMPARE(spec->kindOf(date), FieldKind::DateTime);
        // The other required inputs are valid, so only the date under test can cause a refusal.
        const std::unique_ptr<QDialog> w = filledRecordWindow(*spec, batch, c());
        // Typed with the keys, as the operator does.
        auto* box = w->findChild<QLineEdit*>(QStringLiteral("编辑框_") + date.control);
        QVERIFY(box);
        // The helper has already typed a valid date, to which the keys would otherwise be added.
        box->clear();
        typeInto(box, text);
        // The box takes the text as it is, even abc; the check of the date comes with the save.
        QCOMPARE(box->text(), text);
        press(*w, QStringLiteral("按钮_保存"));
        if (!stored.isValid()) {
            // The message is put together from the field's label, so the operator learns which box
            // is meant.
            QCOMPARE(prompts.messages, QStringList{date.label + QStringLiteral("不是有效的日期，请重新录入！")});
            QCOMPARE(count(spec->table), 0);
            return;
        }
        // Two rows for the ticked M2 and M3, one for M1.
        QCOMPARE(count(spec->table), batch ? 2 : 1);
        Recordset rs;
        QVERIFY(c().query(
            rs,
            QStringLiteral("SELECT %1 FROM %2").arg(SqlDialect::quote(date.column), SqlDialect::quote(spec->table))));
        // The loop covers both batch records, which must carry the same day without a time.
        for (const QList<QVariant>& r : rs.rows()) QCOMPARE(toDateTime(r.value(0)), stored.startOfDay());
        if (!batch) {
            // Shown again in the long form after a row click.
            w->findChild<QLineEdit*>(QStringLiteral("编辑框_") + date.control)->clear();
            // The cast holds because filledRecordWindow() builds a SingleRecordWindow whenever
            // batch is false.
            static_cast<SingleRecordWindow*>(w.get())->LoadRecord(1);
            QCOMPARE(textOf(*w, QStringLiteral("编辑框_") + date.control), QStringLiteral("2016年3月5日"));
        }
    }

    // A period whose end lies before its start is refused in both windows, naming both boxes,
    // and nothing is written; one ending on its first day is saved.
    void periodEndingBeforeItStarts_data() {
        // Start and end name the fields to look up in the spec; the end text and the refusal then
        // make the case.
        QTest::addColumn<const RecordKindSpec*>("spec");
        QTest::addColumn<bool>("batch");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
        QTest::addColumn<QString>("endText");
        QTest::addColumn<QString>("refusal");  // empty: saved
        // One line per kind with a period. Training, assistance and evaluation are tried in both
        // windows, posts and resume in the single one only, which gives 16 rows. The refusals are
        // compared word for word and differ between kinds.
        const struct {
            const char* name;
            const RecordKindSpec* spec;
            bool hasBatch;
            const char* start;
            const char* end;
            const char* refusal;
        } kinds[] = {
            {"training", &trainingKind(), true, "起始时间", "截止时间", "载止时间不能早于起始时间，请重新录入！"},
            {"assistance", &assistanceKind(), true, "起始时间", "截止时间", "载止时间不能早于起始时间，请重新录入！"},
            {"evaluation", &evaluationKind(), true, "考评起始日期", "考评截止日期",
             "截止日期不能早于起始日期，请重新录入！"},
            {"posts", &postKind(), false, "起始时间", "截止时间", "截止时间不能早于起始时间，请重新录入！"},
            {"resume", &resumeKind(), false, "起始日期", "截止日期", "截止日期不能早于起始日期，请重新录入！"},
        };
        for (const auto& k : kinds)
            for (const bool batch : {false, true}) {
                // Skips the batch rows of the kinds without a batch window.
                if (batch && !k.hasBatch) continue;
                const QString row = QString::fromLatin1(k.name) + (batch ? QStringLiteral(" batch") : QString());
                // The start is set to 1 May 2026 in the test, so an end of 1 April lies before it.
                QTest::newRow(qPrintable(row + ": ends a month before"))
                    << k.spec << batch << k.start << k.end << "2026-04-01" << k.refusal;
                // An end of 1 May equals the start: a period of one day, which must be accepted.
                QTest::newRow(qPrintable(row + ": ends on its first day"))
                    << k.spec << batch << k.start << k.end << "2026-05-01" << QString();
            }
    }
    void periodEndingBeforeItStarts() {
        QFETCH(const RecordKindSpec*, spec);
        QFETCH(bool, batch);
        QFETCH(QString, start);
        QFETCH(QString, end);
        QFETCH(QString, endText);
        QFETCH(QString, refusal);
        // The remaining required inputs are filled, so the order of the two dates is the only
        // thing that can be refused.
        const std::unique_ptr<QDialog> w = filledRecordWindow(*spec, batch, c());
        // The controls are taken from the spec by field name, because the boxes are named after
        // the control. These dates replace whatever the filling typed.
        setText(*w, QStringLiteral("编辑框_") + spec->field(start)->control, QStringLiteral("2026-05-01"));
        setText(*w, QStringLiteral("编辑框_") + spec->field(end)->control, endText);
        press(*w, QStringLiteral("按钮_保存"));
        // No messages are compared here, since a successful batch save reports its completion.
        if (refusal.isEmpty()) {
            QCOMPARE(count(spec->table), batch ? 2 : 1);
            return;
        }
        QCOMPARE(prompts.messages, QStringList{refusal});
        QCOMPARE(count(spec->table), 0);
        // 保存 still enabled shows that the single window kept the edit and the dates can be
        // corrected.
        if (!batch) QVERIFY(isEnabledControl(*w, QStringLiteral("按钮_保存")));
    }

    // Inspections: categories from 考察类别表 in ascending order, read again as the list opens; a
    // category typed by hand is saved as typed; 考察人 offers the inspectors of every member once
    // (none while the table is empty); the opinion box is twice as tall; 考察类别设置 opens the
    // category editor from both windows, also while editing.
    void inspectionCategories() {
        // Inserted in the reverse of the order expected below, so the order in the list has to
        // come from sorting.
        for (const char* name : {"政治考察", "干部考察"})
            QVERIFY(c().execute(QStringLiteral("INSERT INTO \"考察类别表\" (\"考察类别\") VALUES (?)"),
                                {QString::fromUtf8(name)})
                        .ok);
        SingleRecordWindow w(inspectionKind(), c());
        // Sends the signal that refills the list, then reads it; without a name it reads the
        // categories. A missing combo box gives a marker text instead of a crash.
        const auto items = [](QWidget& window, const QString& name = QStringLiteral("组合框_考察类别")) {
            auto* combo = window.findChild<RefillingComboBox*>(name);
            if (!combo) return QStringList{QStringLiteral("<none>")};
            emit combo->aboutToShowPopup();
            QStringList out;
            for (int i = 0; i < combo->count(); ++i) out << combo->itemText(i);
            return out;
        };
        press(w, QStringLiteral("按钮_新增"));
        QCOMPARE(textOf(w, QStringLiteral("编辑框_记录编号")), QStringLiteral("KC20160001"));
        QCOMPARE(items(w), (QStringList{"干部考察", "政治考察"}));
        // Added while the window is open and editing, so it can appear only if the list is read
        // again at the next opening.
        QVERIFY(c().execute(QStringLiteral("INSERT INTO \"考察类别表\" (\"考察类别\") VALUES (?)"),
                            {QStringLiteral("入会考察")})
                    .ok);
        QCOMPARE(items(w), (QStringList{"入会考察", "干部考察", "政治考察"}));
        // With no inspection stored the list has no items at all, not even a blank one.
        QCOMPARE(items(w, QStringLiteral("组合框_考察人")), QStringList());
        const auto height = [&w](const char* box) {
            return w.findChild<QLineEdit*>(QStringLiteral("编辑框_") + QString::fromUtf8(box))->height();
        };
        // The heights are settled by the layout once the window is on screen, so they are compared
        // after it is exposed.
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QCOMPARE(height("考察意见"), 2 * height("考察内容"));

        QVERIFY(isEnabledControl(w, QStringLiteral("按钮_考察类别设置")));
        {
            // The editor is modal, so the press below does not return until it is closed; the
            // script has to be set up before the press and close it from within. The braces end
            // this script before the test goes on.
            ModalScript script;
            script.add(QStringLiteral("InspectionCategoryOptionsWindow"), [](QDialog& d) {
                QCOMPARE(d.windowTitle(), QStringLiteral("考察类别设置"));
                d.reject();
            });
            press(w, QStringLiteral("按钮_考察类别设置"));
            // Exactly one dialog opened, and it was the one announced.
            QCOMPARE(script.opened, QStringList{QStringLiteral("InspectionCategoryOptionsWindow")});
            QVERIFY(!script.unexpected);
        }
        // The visit to the category editor must not end the entry of the new record.
        QVERIFY(w.isEditing());
        fillRequired(w, inspectionKind());
        // A category that is not in the table, typed after the filling so that it stays.
        setText(w, QStringLiteral("编辑框_考察类别"), QStringLiteral("临时考察"));
        press(w, QStringLiteral("按钮_保存"));
        QCOMPARE(prompts.messages, QStringList());
        QCOMPARE(c().scalar(QStringLiteral("SELECT \"考察类别\" FROM \"会员考察记录表\"")).toString(),
                 QStringLiteral("临时考察"));
        // A record of another member whose inspector has the text that fillRequired() types; the
        // batch list below must offer that text as one item.
        QVERIFY(seedRecord(c(), QStringLiteral("会员考察记录表"), QStringLiteral("KC20160009"), QStringLiteral("M2"),
                           {{QStringLiteral("考察人"), QStringLiteral("内容")}})
                    .ok);

        appContext().tickedMemberNumbers = {QStringLiteral("M2"), QStringLiteral("M3")};
        BatchRecordWindow batch(inspectionKind(), c());
        // The category typed by hand above is not among them, so saving a record does not add to
        // the table of categories.
        QCOMPARE(items(batch), (QStringList{"入会考察", "干部考察", "政治考察"}));
        QCOMPARE(items(batch, QStringLiteral("组合框_考察人")), QStringList{QStringLiteral("内容")});
        ModalScript script;
        script.add(QStringLiteral("InspectionCategoryOptionsWindow"), [](QDialog& d) { d.reject(); });
        press(batch, QStringLiteral("按钮_考察类别设置"));
        QCOMPARE(script.opened, QStringList{QStringLiteral("InspectionCategoryOptionsWindow")});
    }

    // Condolences: the header and history groups as the window names them; a member's single
    // numbers count on from that member's own, batch numbers included.
    void condolenceNumbers() {
        // Two forms of number lie side by side: four digits as the batch gives them and three
        // digits as the single window does.
        QVERIFY(seedRecord(c(), QStringLiteral("会员慰问记录表"), QStringLiteral("M1WW0012"), QStringLiteral("M1")).ok);
        QVERIFY(seedRecord(c(), QStringLiteral("会员慰问记录表"), QStringLiteral("M2WW007"), QStringLiteral("M2")).ok);
        SingleRecordWindow w(condolenceKind(), c());
        QStringList captions;
        for (const QGroupBox* g : w.findChildren<QGroupBox*>()) captions << g->title();
        // The captions found are joined into the failure text, so a renamed group can be seen at
        // once.
        QVERIFY2(captions.contains(QStringLiteral("慰问对象基本信息")), qPrintable(captions.join(u',')));
        QVERIFY(captions.contains(QStringLiteral("简历明细")));
        press(w, QStringLiteral("按钮_新增"));
        // Counts on from the 12 of M1WW0012 but writes three digits, and takes no notice of the
        // records of M2.
        QCOMPARE(textOf(w, QStringLiteral("编辑框_记录编号")), QStringLiteral("M1WW013"));
        // Two 新增 without a save show the same number.
        w.NewRecord();
        QCOMPARE(textOf(w, QStringLiteral("编辑框_记录编号")), QStringLiteral("M1WW013"));
        fillRequired(w, condolenceKind());
        press(w, QStringLiteral("按钮_保存"));
        QCOMPARE(prompts.messages, QStringList());
        // The texts are compared character by character, so M1WW0012 comes before M1WW013.
        QCOMPARE(gridColumnTexts(w.historyGrid(), 1), (QStringList{"M1WW0012", "M1WW013"}));

        appContext().tickedMemberNumbers = {QStringLiteral("M1"), QStringLiteral("M2")};
        BatchRecordWindow batch(condolenceKind(), c());
        fillRequired(batch, condolenceKind());
        press(batch, QStringLiteral("按钮_保存"));
        Recordset rs;
        QVERIFY(c().query(rs, QStringLiteral("SELECT \"记录编号\" FROM \"会员慰问记录表\" ORDER BY \"记录编号\"")));
        QStringList numbers;
        for (const QList<QVariant>& r : rs.rows()) numbers << r.value(0).toString();
        // The batch counts on from four-digit numbers only. M1 has 0012 and gets 0013 beside the
        // single 013; M2 has only the three-digit 007 and starts at 0001. The two forms differ as
        // texts, so they do not collide.
        QCOMPARE(numbers, (QStringList{"M1WW0012", "M1WW0013", "M1WW013", "M2WW0001", "M2WW007"}));
    }

    // The hub's 违纪记录 with none, one and three members ticked.
    void hubRoad() {
        // Replaces the members of init() with the hub's own, which have numbers such as M001.
        hubtest::reseed(c());
        appContext().currentUserName = QStringLiteral("admin");
        appContext().organisationFilter.clear();
        HubOpenerTable openers = makeHubOpenerTable();
        // The record windows are added to the table of openers before the hub is built from it.
        registerRecordHubOpeners(openers);
        MemberHubWindow hub(openers);
        hub.show();
        QVERIFY(QTest::qWaitForWindowExposed(&hub));
        auto* button = hub.findChild<QWidget*>(QStringLiteral("超级按钮_违纪记录"));
        QVERIFY(button && button->isEnabled());
        // This button exists but is hidden, whereas the discipline button beside it is enabled.
        QVERIFY(!hub.findChild<QWidget*>(QStringLiteral("超级按钮_考勤记录"))->isVisible());
        QVERIFY(hub.findChild<QWidget*>(QStringLiteral("超级按钮_违纪汇总"))->isEnabled());
        QVERIFY(hub.findChild<QWidget*>(QStringLiteral("超级按钮_考评记录"))->isEnabled());
        const auto runButton = [&hub] { click(hub, QStringLiteral("超级按钮_违纪记录")); };
        DataGrid& g = hub.memberGrid();
        // Sets the tick of each row by its member number in column 2, so rows not named are
        // unticked and no tick is left from the call before.
        const auto tick = [&g](const QStringList& members) {
            for (int r = 1; r < g.rowCount(); ++r) g.setChecked(r, 0, members.contains(g.text(r, 2)));
        };

        // Neither a tick nor a current member may be left, as init() has set M1.
        appContext().currentMemberNumber.clear();
        runButton();
        QCOMPARE(prompts.messages, QStringList{QStringLiteral("当前没有数据被选择，不能操作此项！")});

        {
            ModalScript script;
            script.add(QStringLiteral("DisciplineRecordWindow"), [](QDialog& d) {
                QCOMPARE(textOf(d, QStringLiteral("编辑框_会员编号")), QStringLiteral("M003"));
            });
            // With one tick the single window opens, and it opens for the ticked member.
            tick({QStringLiteral("M003")});
            runButton();
            QCOMPARE(script.opened, QStringList{QStringLiteral("DisciplineRecordWindow")});
            QVERIFY(!script.unexpected);
        }
        {
            ModalScript script;
            // The handler fills and saves from inside the modal window; the successful save closes
            // it and lets the press return.
            script.add(QStringLiteral("DisciplineBatchWindow"), [](QDialog& d) {
                fillRequired(d, disciplineKind());
                click(d, QStringLiteral("按钮_保存"));
            });
            tick({QStringLiteral("M001"), QStringLiteral("M002"), QStringLiteral("M003")});
            runButton();
            QCOMPARE(script.opened, QStringList{QStringLiteral("DisciplineBatchWindow")});
            // Before the batch window opens the hub asks for confirmation. Nothing is scripted, so
            // the question counts as yes.
            QCOMPARE(prompts.questions.last(), batchQuestion(QStringLiteral("违纪记录")));
        }
        // Three ticked members give three yearly numbers. The pattern looks for the batch form
        // only, which the single window does not use for discipline.
        QCOMPARE(
            c().scalar(QStringLiteral("SELECT COUNT(*) FROM \"违纪记录表\" WHERE \"记录编号\" LIKE 'WJ2016%'")).toInt(),
            3);
    }
};

// Supplies main(), which creates the application object and runs the private slots. The .moc file
// is included after the class because a Q_OBJECT class declared in a .cpp file needs its generated
// code in the same unit.
QTEST_MAIN(RecordWindowsTest)
#include "tst_db_recordwindows.moc"
