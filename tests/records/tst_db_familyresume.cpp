// The family members and résumé windows through their controls on the test engine: numbering,
// the road from 新增 to a row click, a dropped connection, and which buttons each state leaves.

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include "core/ApplicationContext.h"
#include "platform/Clock.h"
#include "platform/DateText.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/Prompter.h"
#include "platform/ui/RefillingComboBox.h"
#include "records/FamilyMemberRecords.h"
#include "records/ResumeRecords.h"
#include "records/SingleRecordWindow.h"
#include "support/GridInput.h"
#include "support/ModalScript.h"
#include "support/RecordSeed.h"
#include "support/SharedSession.h"
#include "support/TestSupport.h"

using namespace lumetra;
using namespace lumetra::test;

// Lets QTest::addColumn and QFETCH carry the pointer in a QVariant. The macro has to stand outside
// any namespace and before the first use of the type.
Q_DECLARE_METATYPE(const RecordKindSpec*)

namespace {
// A missing box gives a text of its own, so a wrong control name cannot pass for an empty box in a
// comparison.
QString boxText(QWidget& w, const QString& name) {
    auto* e = w.findChild<QLineEdit*>(name);
    return e ? e->text() : QStringLiteral("<missing>");
}
// Returns null when there is no such control; familyRoad checks this once, for the relation list,
// before using it.
QComboBox* combo(QWidget& w, const QString& name) {
    return w.findChild<QComboBox*>(name);
}
// The required inputs filled with valid texts.
void fillRequired(QWidget& w, const RecordKindSpec& spec) {
    // Goes by the record kind's own field list, so the same helper serves both windows. All date
    // boxes get the same day, which keeps an end date from lying before its start.
    for (const RecordField& f : spec.fields)
        if (f.required)
            setText(w, QStringLiteral("编辑框_") + f.control,
                    spec.kindOf(f) == FieldKind::DateTime ? QStringLiteral("2016年3月5日") : QStringLiteral("内容"));
}
const QString kFamily = QStringLiteral("家庭成员表");
const QString kResume = QStringLiteral("会员简历表");
}  // namespace

// Each test works on one shared connection but starts from the same content: init empties the
// tables, seeds M1 and M2 and makes M1 the current member. Tests can therefore leave records
// behind and run in any order.
class FamilyResumeTest : public QObject {
    Q_OBJECT
    DatabaseFixture db;
    ScriptedPrompter prompts;
    Prompter* previous = nullptr;
    Connection& c() { return *db.connection; }

private slots:
    void initTestCase() {
        QString error;
        QVERIFY2(db.setUp(&error), qPrintable(error));
        // The windows and their helpers have to work on the fixture's connection, the same one the
        // tests query and close.
        shareFixtureConnection(db);
        previous = setPrompter(&prompts);
        Clock::set(QDateTime(QDate(2016, 6, 1), QTime(9, 0)));
    }
    void cleanupTestCase() {
        // The scripted prompter is a member of this object, so the earlier one is put back while
        // the object still exists.
        setPrompter(previous);
        Clock::set({});
    }
    void init() {
        // droppedConnection closes the connection, and a check failing there can leave it closed.
        // It has to be open again before the tables are emptied.
        if (!c().isOpen()) QVERIFY(c().open(engineTarget()));
        emptyTables(c(), {kFamily, kResume, QStringLiteral("会员信息表")});
        QVERIFY(seedMember(c(), QStringLiteral("M1"), QStringLiteral("张三")).ok);
        QVERIFY(seedMember(c(), QStringLiteral("M2"), QStringLiteral("李四")).ok);
        // A fresh prompter after seeding, so messages from an earlier row are gone before the test
        // begins.
        prompts = ScriptedPrompter();
        // The windows read the current member when they are built, which happens inside the tests
        // and so after this line.
        appContext().currentMemberNumber = QStringLiteral("M1");
    }

    // 新增 shows the member's next number: per member, two digits, going on past 99.
    void numbering_data() {
        QTest::addColumn<const RecordKindSpec*>("spec");
        QTest::addColumn<QStringList>("existing");  // numbers stored, member prefix included
        QTest::addColumn<QString>("expected");
        const RecordKindSpec* f = &familyMemberKind();
        const RecordKindSpec* r = &resumeKind();
        QTest::newRow("family first") << f << QStringList{} << "M1CY01";
        QTest::newRow("family next") << f << QStringList{"M1CY01", "M1CY02"} << "M1CY03";
        // Two digits are a minimum width, not a limit: 99 is followed by 100, not by 00 or a
        // second 99.
        QTest::newRow("family after 99") << f << QStringList{"M1CY98", "M1CY99"} << "M1CY100";
        // M2CY07 must not count for M1, who starts at 01 although the table is not empty.
        QTest::newRow("family other member") << f << QStringList{"M2CY07"} << "M1CY01";
        QTest::newRow("resume first") << r << QStringList{} << "M1JL01";
        QTest::newRow("resume after 99") << r << QStringList{"M1JL99"} << "M1JL100";
        // M2JL03 is the highest number in the table, yet M1 continues from its own M1JL01.
        QTest::newRow("resume other member") << r << QStringList{"M2JL03", "M1JL01"} << "M1JL02";
    }
    void numbering() {
        QFETCH(const RecordKindSpec*, spec);
        QFETCH(QStringList, existing);
        QFETCH(QString, expected);
        // The member numbers here are two characters long, so the start of a record number names
        // its owner: "M2CY07" is stored for M2.
        for (const QString& n : existing) QVERIFY(seedRecord(c(), spec->table, n, n.left(2)).ok);
        SingleRecordWindow w(*spec, c());
        // Pressing 新增 is enough to see the number; nothing is saved in this test.
        pressEnabled(w, QStringLiteral("按钮_新增"));
        QCOMPARE(boxText(w, QStringLiteral("编辑框_记录编号")), expected);
    }

    // A family member from 新增 to the row click: the picked relation, typed birth date and the
    // three drop-downs stored; the row click shows the grid's cells.
    void familyRoad() {
        SingleRecordWindow w(familyMemberKind(), c());
        QCOMPARE(w.windowTitle(), QStringLiteral("家庭成员管理"));
        pressEnabled(w, QStringLiteral("按钮_新增"));
        QComboBox* relation = combo(w, QStringLiteral("组合框_称谓"));
        QVERIFY(relation);
        QCOMPARE(relation->count(), 15);
        relation->setCurrentIndex(relation->findText(QStringLiteral("女儿")));
        // Qt sends activated for a choice made by the user, not for setCurrentIndex called in
        // code. It is emitted by hand so that the window copies the choice into the box 称谓.
        emit relation->activated(relation->currentIndex());
        QCOMPARE(boxText(w, QStringLiteral("编辑框_称谓")), QStringLiteral("女儿"));
        setText(w, QStringLiteral("编辑框_成员姓名"), QStringLiteral("张小花"));
        setText(w, QStringLiteral("编辑框_出生时间"), QStringLiteral("2005年3月4日"));
        QCOMPARE(combo(w, QStringLiteral("组合框_政治面貌"))->count(), 13);
        combo(w, QStringLiteral("组合框_性别"))->setCurrentText(QStringLiteral("女"));
        auto* ethnicity = static_cast<RefillingComboBox*>(combo(w, QStringLiteral("组合框_民族")));
        // This list is filled when its popup opens, so it is opened and closed once before an
        // entry is looked up.
        ethnicity->showPopup();
        ethnicity->hidePopup();
        // Checked before the text is set, because setCurrentText on a list that cannot be edited
        // changes nothing when the entry is missing.
        QVERIFY(ethnicity->findText(QStringLiteral("回族")) >= 0);
        ethnicity->setCurrentText(QStringLiteral("回族"));
        combo(w, QStringLiteral("组合框_政治面貌"))->setCurrentText(QStringLiteral("共青团员"));
        setText(w, QStringLiteral("编辑框_文化程度"), QStringLiteral("初中"));
        pressEnabled(w, QStringLiteral("按钮_保存"));
        // An empty message list means the save was not refused; otherwise the texts shown to the
        // user appear in the failure.
        QVERIFY2(prompts.messages.isEmpty(), qPrintable(prompts.messages.join('|')));

        Recordset rs;
        QVERIFY(c().query(rs, QStringLiteral("SELECT * FROM \"家庭成员表\""), {}, kFamily));
        QCOMPARE(rs.recordCount(), 1);
        rs.moveFirst();
        QCOMPARE(rs.text(QStringLiteral("记录编号")), QStringLiteral("M1CY01"));
        QCOMPARE(rs.text(QStringLiteral("会员编号")), QStringLiteral("M1"));
        QCOMPARE(rs.text(QStringLiteral("称谓")), QStringLiteral("女儿"));
        // The box is named 成员姓名, but its text goes to the column 姓名. The window's 编辑框_姓名 shows the
        // current member's name instead.
        QCOMPARE(rs.text(QStringLiteral("姓名")), QStringLiteral("张小花"));
        QCOMPARE(rs.value(QStringLiteral("出生时间")).toDateTime().date(), QDate(2005, 3, 4));
        QCOMPARE(rs.text(QStringLiteral("性别")), QStringLiteral("女"));
        QCOMPARE(rs.text(QStringLiteral("民族")), QStringLiteral("回族"));
        QCOMPARE(rs.text(QStringLiteral("政治面貌")), QStringLiteral("共青团员"));
        QCOMPARE(rs.text(QStringLiteral("文化程度")), QStringLiteral("初中"));

        // Another member's row is not shown; the row click fills every box from the grid.
        QVERIFY(seedRecord(c(), kFamily, QStringLiteral("M2CY01"), QStringLiteral("M2")).ok);
        // Starting another record must clear what the first one left behind, in the text boxes as
        // well as in the drop-downs.
        pressEnabled(w, QStringLiteral("按钮_新增"));
        QCOMPARE(boxText(w, QStringLiteral("编辑框_成员姓名")), QString());
        QCOMPARE(combo(w, QStringLiteral("组合框_民族"))->currentText(), QString());
        w.LoadRecords();
        // Two family members are stored by now, and the list shows M1's alone.
        QCOMPARE(gridColumnTexts(w.historyGrid(), 1), QStringList{QStringLiteral("M1CY01")});
        w.LoadRecord(1);
        QCOMPARE(boxText(w, QStringLiteral("编辑框_记录编号")), QStringLiteral("M1CY01"));
        QCOMPARE(boxText(w, QStringLiteral("编辑框_成员姓名")), QStringLiteral("张小花"));
        // The box has to repeat the grid's text for the date, since that text is what the next
        // save reads back.
        QCOMPARE(boxText(w, QStringLiteral("编辑框_出生时间")), w.historyGrid().text(1, 4));
        QCOMPARE(combo(w, QStringLiteral("组合框_民族"))->currentText(), QStringLiteral("回族"));
        QCOMPARE(combo(w, QStringLiteral("组合框_政治面貌"))->currentText(), QStringLiteral("共青团员"));
        // Saving the shown texts again changes the row, not a new one.
        pressEnabled(w, QStringLiteral("按钮_保存"));
        QVERIFY2(prompts.messages.isEmpty(), qPrintable(prompts.messages.join('|')));
        // The row click had put M1CY01 into the number box, and saving it again must update that
        // row. M2's row is outside this count.
        QCOMPARE(c().scalar(QStringLiteral("SELECT COUNT(*) FROM \"家庭成员表\" WHERE \"会员编号\" = 'M1'")).toInt(),
                 1);
        // The date has gone from column to grid text to box and back to the column, and must still
        // be the same day.
        QCOMPARE(c().scalar(QStringLiteral("SELECT \"出生时间\" FROM \"家庭成员表\" WHERE \"记录编号\" = 'M1CY01'"))
                     .toDateTime()
                     .date(),
                 QDate(2005, 3, 4));
    }

    // After 保存 the boxes show the family member saved, the current row, not the first one.
    void savedFamilyMemberStaysShown() {
        // An existing first row with other texts is needed here: with a single row, showing the
        // first one and showing the saved one would look the same.
        QVERIFY(seedRecord(c(), kFamily, QStringLiteral("M1CY01"), QStringLiteral("M1"),
                           {{QStringLiteral("称谓"), QStringLiteral("儿子")},
                            {QStringLiteral("姓名"), QStringLiteral("张大")}})
                    .ok);
        SingleRecordWindow w(familyMemberKind(), c());
        QVERIFY(showForInput(w));
        // Row 1 is made current first, so the move to row 2 after the save has to come from the
        // window itself.
        moveToRow(w.historyGrid(), 1, RowMove::Click);
        QCOMPARE(boxText(w, QStringLiteral("编辑框_成员姓名")), QStringLiteral("张大"));
        pressEnabled(w, QStringLiteral("按钮_新增"));
        setText(w, QStringLiteral("编辑框_称谓"), QStringLiteral("女儿"));
        setText(w, QStringLiteral("编辑框_成员姓名"), QStringLiteral("张小花"));
        pressEnabled(w, QStringLiteral("按钮_保存"));
        QVERIFY2(prompts.messages.isEmpty(), qPrintable(prompts.messages.join('|')));
        // Row 0 is the titles and row 1 is M1CY01, so the new M1CY02 stands in row 2.
        QCOMPARE(w.historyGrid().cursorRow(), 2);
        QCOMPARE(boxText(w, QStringLiteral("编辑框_记录编号")), QStringLiteral("M1CY02"));
        QCOMPARE(boxText(w, QStringLiteral("编辑框_成员姓名")), QStringLiteral("张小花"));
        // The selection has to follow the boxes, because 修改 and 删除 act on the selected record.
        QCOMPARE(w.selectedRecordNumber(), QStringLiteral("M1CY02"));
    }

    // Typed dates of a résumé entry, an empty 证明人 included; an end before the start is refused.
    void resumeTypedDates() {
        SingleRecordWindow w(resumeKind(), c());
        pressEnabled(w, QStringLiteral("按钮_新增"));
        setText(w, QStringLiteral("编辑框_起始日期"), QStringLiteral("2001年9月1日"));
        // The end of 1999 lies before the start of 2001. All other inputs are valid, so the order
        // of the dates is the single reason for the refusal.
        setText(w, QStringLiteral("编辑框_截止日期"), QStringLiteral("1999年7月1日"));
        setText(w, QStringLiteral("编辑框_所在单位"), QStringLiteral("第一中学"));
        setText(w, QStringLiteral("编辑框_经历内容"), QStringLiteral("读书"));
        pressEnabled(w, QStringLiteral("按钮_保存"));
        QCOMPARE(prompts.messages, QStringList{QStringLiteral("截止日期不能早于起始日期，请重新录入！")});
        QCOMPARE(c().scalar(QStringLiteral("SELECT COUNT(*) FROM \"会员简历表\"")).toInt(), 0);
        // Emptied so that the next check sees messages of the second save alone.
        prompts.messages.clear();
        // Only the wrong date is typed again: the refused save has left the other boxes and the
        // adding state as they were.
        setText(w, QStringLiteral("编辑框_截止日期"), QStringLiteral("2004年7月1日"));
        pressEnabled(w, QStringLiteral("按钮_保存"));
        QVERIFY2(prompts.messages.isEmpty(), qPrintable(prompts.messages.join('|')));
        Recordset rs;
        QVERIFY(c().query(rs, QStringLiteral("SELECT * FROM \"会员简历表\""), {}, kResume));
        QCOMPARE(rs.recordCount(), 1);
        rs.moveFirst();
        // The refused attempt has used up no number, so the entry is still the member's first.
        QCOMPARE(rs.text(QStringLiteral("记录编号")), QStringLiteral("M1JL01"));
        QCOMPARE(rs.value(QStringLiteral("起始日期")).toDateTime().date(), QDate(2001, 9, 1));
        QCOMPARE(rs.value(QStringLiteral("截止日期")).toDateTime().date(), QDate(2004, 7, 1));
        QCOMPARE(rs.text(QStringLiteral("证明人")), QString());
        QCOMPARE(w.historyGrid().text(1, 4), QStringLiteral("第一中学"));
    }

    // The connection drops between two actions: 新增's number query and the save still work,
    // the list is loaded again; a number query failing every attempt stops 新增.
    void droppedConnection_data() {
        QTest::addColumn<const RecordKindSpec*>("spec");
        QTest::newRow("family") << &familyMemberKind();
        QTest::newRow("resume") << &resumeKind();
    }
    void droppedConnection() {
        QFETCH(const RecordKindSpec*, spec);
        SingleRecordWindow w(*spec, c());
        QCOMPARE(boxText(w, QStringLiteral("编辑框_姓名")), QStringLiteral("张三"));
        // Closing the connection behind the window's back imitates a drop. It is repeated before
        // each action, because the one before has opened the connection again.
        c().close();
        pressEnabled(w, QStringLiteral("按钮_新增"));
        // The window itself must have reconnected, as the test does not call open here.
        QVERIFY(c().isOpen());
        const QString number = boxText(w, QStringLiteral("编辑框_记录编号"));
        // The letters come from the record kind, so the same line expects M1CY01 for family and
        // M1JL01 for résumé.
        QCOMPARE(number, QStringLiteral("M1") + spec->singleNumbering.letters + QStringLiteral("01"));
        fillRequired(w, *spec);
        c().close();
        pressEnabled(w, QStringLiteral("按钮_保存"));
        QVERIFY2(prompts.messages.isEmpty(), qPrintable(prompts.messages.join('|')));
        // Exactly one row: the retry after the drop must neither lose the record nor store it
        // twice.
        QCOMPARE(c().scalar(QStringLiteral("SELECT COUNT(*) FROM \"%1\"").arg(spec->table)).toInt(), 1);
        c().close();
        w.LoadRecords();
        QCOMPARE(gridColumnTexts(w.historyGrid(), 1), QStringList{number});
        c().close();
        // The member's particulars above the list are loaded by a call of their own, which also
        // has to survive a drop.
        w.LoadRecordHeader();
        QCOMPARE(boxText(w, QStringLiteral("编辑框_姓名")), QStringLiteral("张三"));

        // Without the table every attempt fails: the message, and no number starts at 01.
        QVERIFY(c().execute(QStringLiteral("ALTER TABLE \"%1\" RENAME TO \"gone_table\"").arg(spec->table)).ok);
        pressEnabled(w, QStringLiteral("按钮_新增"));
        // The name is put back before the results are compared, since a failing QCOMPARE would
        // leave the function and the later tests would find no table.
        QVERIFY(c().execute(QStringLiteral("ALTER TABLE \"gone_table\" RENAME TO \"%1\"").arg(spec->table)).ok);
        QCOMPARE(prompts.messages, QStringList{QStringLiteral("数据库连接失败，请确认数据库有关配置！")});
        // An empty box matters here: falling back to 01 after a failed query could offer a number
        // that already exists.
        QCOMPARE(boxText(w, QStringLiteral("编辑框_记录编号")), QString());
        // The window must not stay half in adding mode, where a save would have no number to store
        // under.
        QVERIFY(!w.isEditing());
    }

    // 新增, 修改, 保存, 删除 enabled after each step.
    void stateMatrix_data() {
        QTest::addColumn<const RecordKindSpec*>("spec");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("enabled");
        QTest::addColumn<QStringList>("messages");
        const QString nothing = QStringLiteral("当前没有数据可修改，请点【新增】按钮添加新数据！");
        const QString required = QStringLiteral("标红的信息必须录入，请录入后再保存！");
        // The same steps run for both windows. They differ in one state: while a record is being
        // changed, résumé keeps 删除 enabled (0011) and family does not (0010).
        for (const auto& [name, spec, editing] : {std::tuple{"family", &familyMemberKind(), QStringLiteral("0010")},
                                                  std::tuple{"resume", &resumeKind(), QStringLiteral("0011")}}) {
            const QString kind = QString::fromLatin1(name);
            // The four digits stand for 新增, 修改, 保存 and 删除 in this order, so 1101 means that
            // everything but 保存 can be pressed.
            QTest::newRow(qPrintable(kind + " open")) << spec << QStringList{} << "1101" << QStringList{};
            // 修改 can be pressed even with an empty list. It answers with a message, and the
            // buttons stay as they were at opening.
            QTest::newRow(qPrintable(kind + " 修改 at opening"))
                << spec << QStringList{"修改"} << "1101" << QStringList{nothing};
            // A record being entered is never offered for deletion.
            QTest::newRow(qPrintable(kind + " 新增")) << spec << QStringList{"新增"} << "0010" << QStringList{};
            // The refusal keeps 保存 as the one enabled button, so the user can complete the input
            // and try again.
            QTest::newRow(qPrintable(kind + " refused save"))
                << spec << QStringList{"新增", "保存"} << "0010" << QStringList{required};
            QTest::newRow(qPrintable(kind + " 保存"))
                << spec << QStringList{"新增", "fill", "保存"} << "1101" << QStringList{};
            // No row is clicked in between: the record just saved is the current one, so 修改 goes
            // straight into editing instead of reporting that there is no data.
            QTest::newRow(qPrintable(kind + " 修改 after 保存"))
                << spec << QStringList{"新增", "fill", "保存", "修改"} << editing << QStringList{};
        }
    }
    void stateMatrix() {
        QFETCH(const RecordKindSpec*, spec);
        QFETCH(QStringList, steps);
        QFETCH(QString, enabled);
        QFETCH(QStringList, messages);
        SingleRecordWindow w(*spec, c());
        for (const QString& step : steps) {
            // "fill" is not a button but the word for typing the required inputs; any other step
            // is pressed by its name.
            if (step == QStringLiteral("fill"))
                fillRequired(w, *spec);
            else
                pressEnabled(w, QStringLiteral("按钮_") + step);
        }
        QString actual;
        // Builds the digits in the same order as the expected text, so a mismatch shows directly
        // which button is wrong.
        for (const char* b : {"按钮_新增", "按钮_修改", "按钮_保存", "按钮_删除"})
            actual += w.findChild<QPushButton*>(QString::fromUtf8(b))->isEnabled() ? '1' : '0';
        QCOMPARE(actual, enabled);
        // The whole list is compared, so an extra or repeated message fails too.
        QCOMPARE(prompts.messages, messages);
    }
};

// Supplies main with a QApplication, without which the windows could not be created.
QTEST_MAIN(FamilyResumeTest)
#include "tst_db_familyresume.moc"
