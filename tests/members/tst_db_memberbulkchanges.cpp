/*
 * Drives the windows that change several members in one go and checks the database rows
 * afterwards. The slots share one DuesSession: initTestCase opens it, init empties the member
 * tables and the recorded prompts, and seed then puts M001 to M003 in place. A slot opens a window
 * on chosen member numbers, fills its controls by object name, clicks a button and compares the
 * prompts and stored values with what it expects. Questions and messages are recorded in
 * s.prompts, and windows opened from the hub are worked by a ModalScript.
 */
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QProgressBar>
#include <QToolButton>
#include <QtTest>
#include <functional>

#include "core/ApplicationContext.h"
#include "members/BatchFieldUpdateWindow.h"
#include "members/DeathRegistrationWindow.h"
#include "members/DeletedMembersStore.h"
#include "members/DeletedMembersWindow.h"
#include "members/MemberEntries.h"
#include "members/MemberHubWindow.h"
#include "members/UnionReassignmentWindow.h"
#include "platform/Clock.h"
#include "platform/DateText.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/Prompter.h"
#include "services/GridFill.h"
#include "support/DuesSeed.h"
#include "support/ModalScript.h"
#include "support/RecordSeed.h"
#include "support/SharedSession.h"

using namespace lumetra;
using namespace lumetra::test;

namespace {
// seed inserts exactly these three. The slots also name them as literals, for instance M002 as the
// member who disappears or must stay untouched, so a change here has to be carried through the
// slots.
const QStringList kMembers{QStringLiteral("M001"), QStringLiteral("M002"), QStringLiteral("M003")};
}  // namespace

// Changes of many members at once: each one transaction that is all or nothing.
class MemberBulkChangesTest : public QObject {
    Q_OBJECT
    DuesSession s;

    Connection& c() { return s.c(); }

    // Every member row and the rows that hang on it, as text, to compare before and after.
    QStringList snapshot() {
        QStringList out;
        Recordset rs;
        // On a failed query the error text becomes the only entry, so a comparison with a good
        // snapshot prints the reason.
        if (!c().query(
                rs,
                QStringLiteral("SELECT \"会员编号\", \"删除状态\", \"在册状态\", \"所属工会\", \"工作单位\", "
                               "\"入会时间\", \"亡故时间\", \"亡故原因\" FROM \"会员信息表\" ORDER BY \"会员编号\""),
                {}, QStringLiteral("会员信息表")))
            return {c().lastError()};
        // One string per member, its fields joined by a bar. The ORDER BY fixes the sequence, so
        // two snapshots can be compared as plain lists.
        for (rs.moveFirst(); !rs.eof(); rs.moveNext()) {
            QStringList row;
            for (int i = 0; i < rs.fieldCount(); ++i) row << Recordset::valueText(rs.value(i));
            out << row.join(QLatin1Char('|'));
        }
        // These two tables add only their row counts: after seed the first entry reads 会员简历表3, one
        // history row for each member.
        for (const QString& table : {QStringLiteral("会员简历表"), QStringLiteral("已删除会员编号表")})
            out << table + QString::number(s.count(table));
        return out;
    }
    // Reads one column of one member straight from the table, bypassing the windows. The column
    // name is spliced into the SQL because a placeholder cannot stand for an identifier; the
    // member number is bound. A failed query gives an invalid QVariant.
    QVariant stored(const QString& number, const QString& column) {
        Recordset rs;
        if (!c().query(rs, QStringLiteral("SELECT \"%1\" FROM \"会员信息表\" WHERE \"会员编号\" = ?").arg(column),
                       {number}, QStringLiteral("会员信息表")))
            return {};
        rs.moveFirst();
        return rs.value(0);
    }
    // Gives every slot the same start: three members with one history row each. It returns void
    // because QVERIFY leaves the function it stands in with a plain return.
    void seed(bool deleted) {
        for (const QString& n : kMembers) {
            QVERIFY(seedMember(c(), n, QStringLiteral("会员") + n).ok);
            QVERIFY(seedRecord(c(), QStringLiteral("会员简历表"), QStringLiteral("JL") + n, n).ok);
        }
        // Without a WHERE clause this reaches all three members: same union, same joining date,
        // and either marked 已删除 for the deleted-members window or left unmarked for the other
        // windows.
        QVERIFY(c().execute(QStringLiteral("UPDATE \"会员信息表\" SET \"删除状态\" = ?, \"所属工会\" = '总工会一分会', "
                                           "\"入会时间\" = ?"),
                            {deleted ? QStringLiteral("已删除") : QString(),
                             c().bindable(QDateTime(QDate(2001, 2, 3), QTime(0, 0)))})
                    .ok);
    }
    // The prompt lists grow with each dialog and the slots compare them whole, so leftovers from
    // an earlier slot would break the comparison. An unused answer would likewise be given to the
    // wrong question.
    void resetPrompts() {
        s.prompts.messages.clear();
        s.prompts.questions.clear();
        s.prompts.answers.clear();
    }

private slots:
    // The session must be up before its connection is shared with the windows. The clock is pinned
    // because deathRegistration expects the window to propose 2026年12月19日.
    void initTestCase() {
        QString error;
        QVERIFY2(s.setUp(&error), qPrintable(error));
        shareFixtureConnection(s.db);
        appContext().currentUserName = QStringLiteral("admin");
        Clock::set(QDateTime(QDate(2026, 12, 19), QTime(10, 30, 0)));
    }
    void cleanupTestCase() { Clock::set({}); }
    // Qt Test calls this before each data row too, so rows cannot influence one another. Seeding
    // is left to the slots, since some need deleted members and others live ones.
    void init() {
        QVERIFY(
            s.empty({QStringLiteral("会员信息表"), QStringLiteral("会员简历表"), QStringLiteral("已删除会员编号表")}));
        resetPrompts();
    }

    // One of three ticked members deleted from another workstation first: the operation fails
    // as a whole, says so and changes nobody.
    void allOrNothing_data() {
        // The operation is both the row's name and the key for the branches in allOrNothing. The
        // last branch there takes whatever did not match, so a new name needs a branch of its own.
        QTest::addColumn<QString>("operation");
        for (const char* op : {"restore", "purge", "batch update", "reassignment", "death registration"})
            QTest::newRow(op) << QString::fromUtf8(op);
    }
    void allOrNothing() {
        QFETCH(QString, operation);
        // Restore and purge work on members already marked as deleted; the other three operations
        // need live ones.
        const bool bin = operation == QStringLiteral("restore") || operation == QStringLiteral("purge");
        seed(bin);
        // Filled and ticked before the deletion below, so the grid still holds M002 when its row
        // is gone from the table. Only restore and purge press a button in it.
        DeletedMembersWindow binWindow;
        CheckAllGridRows(binWindow.grid());

        // A second connection to the same folder plays the other workstation.
        Connection other;
        QVERIFY(s.db.folder->open(other));
        QVERIFY(other.execute(QStringLiteral("DELETE FROM \"会员信息表\" WHERE \"会员编号\" = 'M002'")).ok);
        // Taken after the deletion, so it holds only M001 and M003. Equality at the end means that
        // neither of them was changed, although their own rows were still there to update.
        const QStringList before = snapshot();

        if (operation == QStringLiteral("restore")) {
            click(binWindow, QStringLiteral("超级按钮_恢复数据"));
        } else if (operation == QStringLiteral("purge")) {
            click(binWindow, QStringLiteral("超级按钮_彻底删除"));
        } else if (operation == QStringLiteral("batch update")) {
            // The number M002 is still passed in although its row no longer exists. No column is
            // chosen, so the window's initial one, 工作单位, is the one to be changed.
            BatchFieldUpdateWindow w(kMembers);
            setText(w, QStringLiteral("编辑框_修改值"), QStringLiteral("新单位"));
            click(w, QStringLiteral("按钮_确定"));
        } else if (operation == QStringLiteral("reassignment")) {
            UnionReassignmentWindow w(kMembers);
            setText(w, QStringLiteral("编辑框_拟调至工会"), QStringLiteral("总工会二分会"));
            click(w, QStringLiteral("按钮_确定"));
            // A successful run ends at 100, as reassignment checks; here the bar must not have
            // moved.
            QCOMPARE(w.findChild<QProgressBar*>(QStringLiteral("进度条1"))->value(), 0);
        } else {
            DeathRegistrationWindow w(kMembers);
            setText(w, QStringLiteral("编辑框_亡故原因"), QStringLiteral("病故"));
            click(w, QStringLiteral("按钮_确定"));
            // A QDialog starts with the result Rejected, so this shows that the failed save did
            // not accept the window.
            QCOMPARE(w.result(), int(QDialog::Rejected));
        }
        // The five operations share one failure text. Comparing the whole list also rules out a
        // success message beside it.
        QCOMPARE(s.prompts.messages, QStringList{QStringLiteral("信息保存失败！")});
        QCOMPARE(snapshot(), before);
    }

    // The value stored for what the box holds, by the column's kind.
    void batchValues_data() {
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("typed");
        // The type held in expected steers batchValues: a QDateTime means the date picker is in
        // use, a double is compared as a number, and the rest as text.
        QTest::addColumn<QVariant>("expected");
        QTest::newRow("date") << "入会时间"
                              << "2016-3-5" << QVariant(QDateTime(QDate(2016, 3, 5), QTime(0, 0)));
        QTest::newRow("empty date") << "入学时间"
                                    << "" << QVariant(emptyDate());
        // Amounts are rounded to two decimals: 1234.567 is stored as 1234.57.
        QTest::newRow("amount to cents") << "月固定收入"
                                         << "1234.567" << QVariant(1234.57);
        QTest::newRow("empty amount") << "会费计算基数"
                                      << "" << QVariant(0.0);
        QTest::newRow("amount with separators") << "会费计算基数"
                                                << "1,234.50" << QVariant(1234.5);
        // Full-width digits count as digits, here mixed with a plain decimal point.
        QTest::newRow("full-width amount") << "月固定收入"
                                           << "１２.５" << QVariant(12.5);
        // The ratio must keep its third decimal; rounding it like an amount would lose 0.005.
        QTest::newRow("ratio as typed") << "会费计算比例"
                                        << "0.005" << QVariant(0.005);
        QTest::newRow("text") << "籍贯"
                              << "江苏南京" << QVariant(QStringLiteral("江苏南京"));
        QTest::newRow("empty text") << "工作单位"
                                    << "" << QVariant(QString());
    }
    void batchValues() {
        QFETCH(QString, column);
        QFETCH(QString, typed);
        QFETCH(QVariant, expected);
        seed(false);
        // M002 is left out on purpose, so the end of the slot can check that the update stays
        // within the given numbers.
        BatchFieldUpdateWindow w({QStringLiteral("M001"), QStringLiteral("M003")});
        auto* field = w.findChild<QComboBox*>(QStringLiteral("组合框_修改字段"));
        // The initial column matters beyond this slot: allOrNothing and hubReloads type a new 工作单位
        // without choosing a column first.
        QCOMPARE(field->currentText(), QStringLiteral("工作单位"));
        QVERIFY(!field->isEditable());
        field->setCurrentIndex(field->findText(column));
        auto* box = w.findChild<QLineEdit*>(QStringLiteral("编辑框_修改值"));
        auto* picker = w.findChild<QDateEdit*>(QStringLiteral("日期框1"));
        const bool date = expected.typeId() == QMetaType::QDateTime;
        QCOMPARE(box->isReadOnly(), date);
        // A box that cannot be typed into shows the window's background, the others white.
        QCOMPARE(box->palette().color(QPalette::Base) == box->palette().color(QPalette::Window), date);
        QCOMPARE(picker->isHidden(), !date);
        // The box is 16 pixels narrower while the date picker is shown.
        QCOMPARE(box->width(), date ? 256 : 272);
        // For a date column the picker is the input and the read-only box mirrors it without
        // leading zeros, as 2016-3-5. The empty date row leaves the picker alone, since setting it
        // would fill the box.
        if (date && !typed.isEmpty()) {
            picker->setDate(QDate(2016, 3, 5));
            QCOMPARE(box->text(), typed);
        } else {
            box->setText(typed);
        }
        int applied = 0;
        // Counts the signal, which must come exactly once for the two members together, not once
        // for each.
        connect(&w, &BatchFieldUpdateWindow::applied, this, [&applied] { ++applied; });
        click(w, QStringLiteral("按钮_确定"));
        // The question quotes the text as typed, not the converted value: it shows 1234.567 where
        // 1234.57 is stored. Passing both values in one arg call keeps a percent sign in the typed
        // text from being taken as a place marker.
        QCOMPARE(
            s.prompts.questions,
            QStringList{QStringLiteral("确定要将当前所选全部会员的【%1】信息都改为【%2】么？").arg(column, typed)});
        QCOMPARE(s.prompts.messages, QStringList{QStringLiteral("批量修改完毕！")});
        QCOMPARE(applied, 1);
        for (const QString& n : {QStringLiteral("M001"), QStringLiteral("M003")}) {
            const QVariant v = stored(n, column);
            if (date)
                QCOMPARE(toDateTime(v), expected.toDateTime());
            else if (expected.typeId() == QMetaType::Double)
                QCOMPARE(v.toDouble(), expected.toDouble());
            else
                QCOMPARE(v.toString(), expected.toString());
        }
        // The member not ticked keeps his value.
        QCOMPARE(stored(QStringLiteral("M002"), QStringLiteral("工作单位")).toString(), QStringLiteral("单位M002"));
    }

    // An amount the money boxes refuse, or no number, is refused before the question.
    void batchRefusals_data() {
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message");
        // Shared by an amount column and the ratio column, whereas the range messages begin with
        // the column's own name.
        const QString noNumber = QStringLiteral("拟输入的新内容不是有效的数字，请重新录入！");
        QTest::newRow("negative dues base") << "会费计算基数"
                                            << "-10"
                                            << "会费计算基数应为0至999,999,999.99之间的金额！";
        // Far above the upper limit of 999,999,999.99, yet still a number, so the range message is
        // expected and not the one for invalid numbers.
        QTest::newRow("twenty digits") << "月固定收入"
                                       << "99999999999999999999"
                                       << "月固定收入应为0至999,999,999.99之间的金额！";
        QTest::newRow("letters in an amount") << "会费计算基数"
                                              << "abc" << noNumber;
        QTest::newRow("letters in the ratio") << "会费计算比例"
                                              << "abc" << noNumber;
    }
    void batchRefusals() {
        QFETCH(QString, column);
        QFETCH(QString, typed);
        QFETCH(QString, message);
        seed(false);
        // Sums the three columns the data rows try to change, over all members. snapshot does not
        // read these columns, so it would not notice a write to them.
        const auto base = [this] {
            return c().scalar(
                QStringLiteral("SELECT SUM(\"会费计算基数\") + SUM(\"月固定收入\") + SUM(\"会费计算比例\") "
                               "FROM \"会员信息表\""));
        };
        const QVariant before = base();
        BatchFieldUpdateWindow w(kMembers);
        auto* field = w.findChild<QComboBox*>(QStringLiteral("组合框_修改字段"));
        field->setCurrentIndex(field->findText(column));
        w.findChild<QLineEdit*>(QStringLiteral("编辑框_修改值"))->setText(typed);
        click(w, QStringLiteral("按钮_确定"));
        QCOMPARE(s.prompts.messages, QStringList{message});
        // The value is checked before the confirmation, so a refused one never leads to a
        // question.
        QVERIFY(s.prompts.questions.isEmpty());
        QCOMPARE(base(), before);
    }

    // Cancel writes nothing; another column empties and unlocks the box.
    void batchCancelAndColumnSwitch() {
        seed(false);
        BatchFieldUpdateWindow w(kMembers);
        auto* field = w.findChild<QComboBox*>(QStringLiteral("组合框_修改字段"));
        // Starts on a date column so that the picker fills the box and locks it; the switch to the
        // text column 籍贯 then has to undo both.
        field->setCurrentIndex(field->findText(QStringLiteral("入学时间")));
        w.findChild<QDateEdit*>(QStringLiteral("日期框1"))->setDate(QDate(2016, 3, 5));
        field->setCurrentIndex(field->findText(QStringLiteral("籍贯")));
        auto* box = w.findChild<QLineEdit*>(QStringLiteral("编辑框_修改值"));
        QVERIFY(box->text().isEmpty() && !box->isReadOnly());
        box->setText(QStringLiteral("北京"));
        const QStringList before = snapshot();
        // Queues one refusal for the confirmation question. After it neither a success nor an
        // error message may appear.
        s.prompts.answers = {false};
        click(w, QStringLiteral("按钮_确定"));
        QVERIFY(s.prompts.messages.isEmpty());
        QCOMPARE(snapshot(), before);
    }

    // Covers the missing target, then a successful move in the same window. The prompts are not
    // reset in between, so the later checks count on the earlier message.
    void reassignment() {
        seed(false);
        QVERIFY(c().execute(QStringLiteral(
                                "UPDATE \"会员信息表\" SET \"所属工会\" = '总工会三分会' WHERE \"会员编号\" = 'M002'"))
                    .ok);
        // M002 is passed first and sits in another union than M001. The window shows 总工会三分会, so
        // the current union comes from the first number given, not from the lowest.
        UnionReassignmentWindow w({QStringLiteral("M002"), QStringLiteral("M001")});
        QCOMPARE(textOf(w, QStringLiteral("编辑框_当前所属工会")), QStringLiteral("总工会三分会"));
        click(w, QStringLiteral("按钮_确定"));
        QCOMPARE(s.prompts.messages, QStringList{QStringLiteral("请选择拟调整到的工会部门！")});
        QVERIFY(s.prompts.questions.isEmpty());
        setText(w, QStringLiteral("编辑框_拟调至工会"), QStringLiteral("总工会二分会"));
        click(w, QStringLiteral("按钮_确定"));
        QCOMPARE(s.prompts.questions, QStringList{QStringLiteral("确定当前所选会员全部要调整到相同的工会部门么？")});
        // Still only the message about the missing target: success is shown by the progress bar,
        // not by a further message.
        QCOMPARE(s.prompts.messages.size(), 1);
        QCOMPARE(w.findChild<QProgressBar*>(QStringLiteral("进度条1"))->value(), 100);
        for (const QString& n : {QStringLiteral("M001"), QStringLiteral("M002")})
            QCOMPARE(stored(n, QStringLiteral("所属工会")).toString(), QStringLiteral("总工会二分会"));
        QCOMPARE(stored(QStringLiteral("M003"), QStringLiteral("所属工会")).toString(), QStringLiteral("总工会一分会"));
        // Leaving by 取消 gives Rejected even though the move has been stored, so the result does
        // not tell whether anything was changed.
        click(w, QStringLiteral("按钮_取消"));
        QCOMPARE(w.result(), int(QDialog::Rejected));
    }

    void deathRegistration() {
        seed(false);
        DeathRegistrationWindow w({QStringLiteral("M001"), QStringLiteral("M003")});
        QCOMPARE(textOf(w, QStringLiteral("编辑框_亡故时间")), QStringLiteral("2026年12月19日"));
        // Month 13 does not exist. The text must be refused before any write, and the window must
        // stay usable for the corrected date below.
        setText(w, QStringLiteral("编辑框_亡故时间"), QStringLiteral("2026年13月1日"));
        const QStringList before = snapshot();
        click(w, QStringLiteral("按钮_确定"));
        QCOMPARE(s.prompts.messages, QStringList{QStringLiteral("亡故时间不是有效的日期，请重新录入！")});
        QCOMPARE(snapshot(), before);
        QCOMPARE(w.result(), int(QDialog::Rejected));

        setText(w, QStringLiteral("编辑框_亡故时间"), QStringLiteral("2026年12月19日"));
        setText(w, QStringLiteral("编辑框_亡故原因"), QStringLiteral("病故"));
        click(w, QStringLiteral("按钮_确定"));
        QCOMPARE(w.result(), int(QDialog::Accepted));
        for (const QString& n : {QStringLiteral("M001"), QStringLiteral("M003")}) {
            QCOMPARE(stored(n, QStringLiteral("在册状态")).toString(), QStringLiteral("亡故"));
            // Only the day is stored, at midnight, although the pinned clock says 10:30.
            QCOMPARE(toDateTime(stored(n, QStringLiteral("亡故时间"))), QDateTime(QDate(2026, 12, 19), QTime(0, 0)));
            QCOMPARE(stored(n, QStringLiteral("亡故原因")).toString(), QStringLiteral("病故"));
        }
        QCOMPARE(stored(QStringLiteral("M002"), QStringLiteral("在册状态")).toString(), QStringLiteral("在册"));
    }

    // Through the hub: the batch window's 确定 reloads the hub's list while the window stays
    // open (the ticks go with the reload); closing the death registration reloads it too.
    void hubReloads() {
        seed(false);
        HubOpenerTable openers = makeHubOpenerTable();
        // The openers for the bulk windows go into the table before the hub is built with it.
        registerMemberBulkHubOpeners(openers);
        MemberHubWindow hub(openers);
        // Data rows start at 1; column 0 holds the tick and column 2 the member number. Each row
        // is set one way or the other, so M001 ends up as the only tick. It runs before each
        // button because a reload drops the ticks.
        const auto tickAndPress = [&](const QString& control) {
            DataGrid& g = hub.memberGrid();
            for (int r = 1; r < g.rowCount(); ++r) g.setChecked(r, 0, g.text(r, 2) == QStringLiteral("M001"));
            hub.findChild<QToolButton*>(control)->click();
        };
        // The handlers are matched by window class name and must be in place before a button is
        // clicked, as they operate the dialog that the click opens.
        ModalScript modal;
        bool reloadedWhileOpen = false;
        modal.add(QStringLiteral("BatchFieldUpdateWindow"), [&](QDialog& w) {
            setText(w, QStringLiteral("编辑框_修改值"), QStringLiteral("新单位"));
            click(w, QStringLiteral("按钮_确定"));
            // A vanished tick on M001 is the sign of the reload, and it is read here while the
            // batch window is still open.
            reloadedWhileOpen = !CollectCheckedMembers(hub.memberGrid()).contains(QStringLiteral("M001"));
        });
        modal.add(QStringLiteral("DeathRegistrationWindow"), [](QDialog& w) { click(w, QStringLiteral("按钮_确定")); });
        tickAndPress(QStringLiteral("超级按钮_批量修改"));
        QVERIFY(reloadedWhileOpen);
        QCOMPARE(stored(QStringLiteral("M001"), QStringLiteral("工作单位")).toString(), QStringLiteral("新单位"));
        tickAndPress(QStringLiteral("超级按钮_亡故登记"));
        QCOMPARE(modal.opened,
                 (QStringList{QStringLiteral("BatchFieldUpdateWindow"), QStringLiteral("DeathRegistrationWindow")}));
        QCOMPARE(stored(QStringLiteral("M001"), QStringLiteral("在册状态")).toString(), QStringLiteral("亡故"));
        // A member registered as 亡故 drops out of the list. M002 must still be there, which rules
        // out a list that is merely empty.
        QVERIFY(!gridColumnTexts(hub.memberGrid(), 2).contains(QStringLiteral("M001")));
        QVERIFY(gridColumnTexts(hub.memberGrid(), 2).contains(QStringLiteral("M002")));
    }
};

// The .moc file is included below because a class with Q_OBJECT defined in a .cpp file needs its
// generated code in the same unit.
QTEST_MAIN(MemberBulkChangesTest)
#include "tst_db_memberbulkchanges.moc"
