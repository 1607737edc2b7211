// The family status window on the test engine: what it shows, the per-capita income when a box
// loses the focus, a value typed over it, the total income as money, the persons as a whole
// number, a row changed or removed elsewhere, and a row that cannot be read.

#include <QFocusEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include "core/ApplicationContext.h"
#include "members/MemberTable.h"
#include "platform/ui/Prompter.h"
#include "records/FamilyStatusWindow.h"
#include "support/ModalScript.h"
#include "support/RecordSeed.h"
#include "support/SharedSession.h"
#include "support/TestSupport.h"

using namespace lumetra;
using namespace lumetra::test;

namespace {
QLineEdit* box(QWidget& w, const char* name) {
    return w.findChild<QLineEdit*>(QString::fromUtf8(name));
}
void loseFocus(QLineEdit* box) {
    QFocusEvent out(QEvent::FocusOut);
    QCoreApplication::sendEvent(box, &out);
}
}  // namespace

class FamilyStatusTest : public QObject {
    Q_OBJECT
    DatabaseFixture db;
    ScriptedPrompter prompts;
    Prompter* previous = nullptr;
    Connection& c() { return *db.connection; }

private slots:
    void initTestCase() {
        QString error;
        QVERIFY2(db.setUp(&error), qPrintable(error));
        shareFixtureConnection(db);
        previous = setPrompter(&prompts);
    }
    void cleanupTestCase() { setPrompter(previous); }
    void init() {
        emptyTables(c(), {QStringLiteral("会员信息表")});
        QVERIFY(seedMember(c(), QStringLiteral("M1"), QStringLiteral("张三"), QStringLiteral("S02")).ok);
        prompts = ScriptedPrompter();
        appContext().currentMemberNumber = QStringLiteral("M1");
    }

    // A member whose columns were never written: 0 in the number boxes, empty texts, all locked.
    void opensLocked() {
        FamilyStatusWindow w(c());
        QCOMPARE(w.windowTitle(), QStringLiteral("家庭状况"));
        QCOMPARE(box(w, "编辑框_党员编号")->text(), QStringLiteral("M1"));
        QCOMPARE(box(w, "编辑框_姓名")->text(), QStringLiteral("张三"));
        QCOMPARE(box(w, "编辑框_当前身份")->text(), QStringLiteral("在职非会员"));
        QCOMPARE(box(w, "编辑框_家庭年总收入")->text(), QStringLiteral("0.00"));
        QCOMPARE(box(w, "编辑框_家庭人口数")->text(), QStringLiteral("0"));
        QCOMPARE(box(w, "编辑框_家庭年人均收入")->text(), QStringLiteral("0"));
        QCOMPARE(box(w, "编辑框_致困原因")->text(), QString());
        QVERIFY(!box(w, "编辑框_经济状况")->isEnabled());
        QVERIFY(!w.findChild<QPushButton*>(QStringLiteral("按钮_保存"))->isEnabled());
        QVERIFY(w.findChild<QPushButton*>(QStringLiteral("按钮_修改"))->isEnabled());
        // The income boxes take decimals only.
        QVERIFY(box(w, "编辑框_家庭年总收入")->hasAcceptableInput());
        box(w, "编辑框_家庭年总收入")->setText(QStringLiteral("12a"));
        QVERIFY(!box(w, "编辑框_家庭年总收入")->hasAcceptableInput());
    }

    // Either box losing the focus computes the quotient; a value typed over it is saved as typed.
    void computeAndSave_data() {
        QTest::addColumn<QString>("focusBox");
        QTest::addColumn<QString>("typedOver");  // empty: keep the computed value
        QTest::addColumn<double>("stored");
        QTest::newRow("total loses focus") << "编辑框_家庭年总收入"
                                           << "" << 300.0;
        QTest::newRow("persons loses focus") << "编辑框_家庭人口数"
                                             << "" << 300.0;
        QTest::newRow("typed over") << "编辑框_家庭人口数"
                                    << "280.5" << 280.5;
    }
    void computeAndSave() {
        QFETCH(QString, focusBox);
        QFETCH(QString, typedOver);
        QFETCH(double, stored);
        FamilyStatusWindow w(c());
        click(w, QStringLiteral("按钮_修改"));
        QVERIFY(w.findChild<QPushButton*>(QStringLiteral("按钮_保存"))->isEnabled());
        setText(w, QStringLiteral("编辑框_经济状况"), QStringLiteral("困难"));
        setText(w, QStringLiteral("编辑框_家庭年总收入"), QStringLiteral("900"));
        setText(w, QStringLiteral("编辑框_家庭人口数"), QStringLiteral("3"));
        loseFocus(w.findChild<QLineEdit*>(focusBox));
        QCOMPARE(box(w, "编辑框_家庭年人均收入")->text(), QStringLiteral("300"));
        if (!typedOver.isEmpty()) setText(w, QStringLiteral("编辑框_家庭年人均收入"), typedOver);
        setText(w, QStringLiteral("编辑框_家庭状况说明"), QStringLiteral("三口之家"));
        click(w, QStringLiteral("按钮_保存"));
        QCOMPARE(prompts.messages, QStringList{});
        QVERIFY(!w.findChild<QPushButton*>(QStringLiteral("按钮_保存"))->isEnabled());
        Recordset rs;
        QVERIFY(c().query(rs, QStringLiteral("SELECT * FROM \"会员信息表\" WHERE \"会员编号\" = 'M1'"), {},
                          QStringLiteral("会员信息表")));
        rs.moveFirst();
        QCOMPARE(rs.text(QStringLiteral("经济状况")), QStringLiteral("困难"));
        QCOMPARE(rs.value(QStringLiteral("家庭年总收入")).toDouble(), 900.0);
        QCOMPARE(rs.value(QStringLiteral("家庭人口数")).toLongLong(), 3LL);
        QCOMPARE(rs.value(QStringLiteral("家庭年人均收入")).toDouble(), stored);
        QCOMPARE(rs.text(QStringLiteral("家庭状况说明")), QStringLiteral("三口之家"));
    }

    // 家庭年总收入 is money: read by the money rules at save, refused naming the field beyond its
    // bounds (nothing written, the edit stays), stored to the cent and shown in two decimals, at
    // once after the save as when reopened.
    void totalIncomeIsMoney_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("refused");
        QTest::addColumn<double>("stored");
        QTest::addColumn<QString>("shown");  // after the save and after reopening
        QTest::newRow("whole amount") << "900" << false << 900.0 << "900.00";
        QTest::newRow("a half cent up") << "1234.565" << false << 1234.57 << "1234.57";
        QTest::newRow("the largest amount") << "999999999.99" << false << 999999999.99 << "999999999.99";
        QTest::newRow("empty") << "" << false << 0.0 << "0.00";
        QTest::newRow("a milliard") << "1000000000" << true << 0.0 << "";
        QTest::newRow("rounds past the bounds") << "999999999.995" << true << 0.0 << "";
        QTest::newRow("a point only") << "." << true << 0.0 << "";
    }
    void totalIncomeIsMoney() {
        QFETCH(QString, typed);
        QFETCH(bool, refused);
        QFETCH(double, stored);
        QFETCH(QString, shown);
        QVERIFY(
            c().execute(QStringLiteral("UPDATE \"会员信息表\" SET \"家庭年总收入\" = 12.5 WHERE \"会员编号\" = 'M1'"))
                .ok);
        {
            FamilyStatusWindow w(c());
            QCOMPARE(box(w, "编辑框_家庭年总收入")->text(), QStringLiteral("12.50"));
            click(w, QStringLiteral("按钮_修改"));
            setText(w, QStringLiteral("编辑框_家庭年总收入"), typed);
            setText(w, QStringLiteral("编辑框_致困原因"), QStringLiteral("疾病"));
            click(w, QStringLiteral("按钮_保存"));
            QCOMPARE(
                prompts.messages,
                refused ? QStringList{QStringLiteral("家庭年总收入应为0至999,999,999.99之间的金额！")} : QStringList{});
            QCOMPARE(w.findChild<QPushButton*>(QStringLiteral("按钮_保存"))->isEnabled(), refused);
            // A refused amount stays as typed; a saved one shows as stored.
            QCOMPARE(box(w, "编辑框_家庭年总收入")->text(), refused ? typed : shown);
        }
        const QVariantList row = {
            c().scalar(QStringLiteral("SELECT \"家庭年总收入\" FROM \"会员信息表\" WHERE \"会员编号\" = 'M1'"))
                .toDouble(),
            c().scalar(QStringLiteral("SELECT \"致困原因\" FROM \"会员信息表\" WHERE \"会员编号\" = 'M1'")).toString()};
        QCOMPARE(row, (QVariantList{refused ? 12.5 : stored, refused ? QString() : QStringLiteral("疾病")}));
        if (refused) return;
        FamilyStatusWindow reopened(c());
        QCOMPARE(box(reopened, "编辑框_家庭年总收入")->text(), shown);
    }

    // Another workstation saved the member meanwhile (the member editor's 经济状况, a 致困原因):
    // 保存 writes nothing over it and the typing stays; asked again and answered yes, the stored
    // row is in the boxes and the next save writes. Removed there: told, nothing written.
    void changedElsewhereIsKept() {
        FamilyStatusWindow w(c());
        click(w, QStringLiteral("按钮_修改"));
        setText(w, QStringLiteral("编辑框_经济状况"), QStringLiteral("本机"));
        setText(w, QStringLiteral("编辑框_家庭状况说明"), QStringLiteral("本机说明"));
        Connection other;
        QVERIFY(db.folder->open(other));
        QVERIFY(MemberTable(other).setColumns({QStringLiteral("M1")},
                                              {{QStringLiteral("经济状况"), QStringLiteral("困难")},
                                               {QStringLiteral("致困原因"), QStringLiteral("疾病")}}));
        const auto stored = [&](const char* column) {
            return c()
                .scalar(QStringLiteral("SELECT \"%1\" FROM \"会员信息表\" WHERE \"会员编号\" = 'M1'")
                            .arg(QString::fromUtf8(column)))
                .toString();
        };
        prompts.answers = {false};
        click(w, QStringLiteral("按钮_保存"));
        const QString changed = QStringLiteral("该数据已在其他工作站被修改，本次修改未保存。是否重新载入该数据？");
        QCOMPARE(prompts.questions, QStringList{changed});
        QCOMPARE(stored("经济状况"), QStringLiteral("困难"));
        QCOMPARE(stored("致困原因"), QStringLiteral("疾病"));
        QCOMPARE(stored("家庭状况说明"), QString());
        QCOMPARE(box(w, "编辑框_经济状况")->text(), QStringLiteral("本机"));
        QVERIFY(w.findChild<QPushButton*>(QStringLiteral("按钮_保存"))->isEnabled());
        // Answered yes: the stored row shown; changed again, the save writes and keeps theirs.
        prompts.answers = {true};
        click(w, QStringLiteral("按钮_保存"));
        QCOMPARE(prompts.questions, (QStringList{changed, changed}));
        QCOMPARE(box(w, "编辑框_经济状况")->text(), QStringLiteral("困难"));
        QCOMPARE(box(w, "编辑框_致困原因")->text(), QStringLiteral("疾病"));
        click(w, QStringLiteral("按钮_修改"));
        setText(w, QStringLiteral("编辑框_家庭状况说明"), QStringLiteral("本机说明"));
        click(w, QStringLiteral("按钮_保存"));
        QCOMPARE(prompts.messages, QStringList{});
        QCOMPARE(stored("家庭状况说明"), QStringLiteral("本机说明"));
        QCOMPARE(stored("经济状况"), QStringLiteral("困难"));
        QCOMPARE(stored("致困原因"), QStringLiteral("疾病"));
        // Removed there: told so, the edit stays.
        click(w, QStringLiteral("按钮_修改"));
        setText(w, QStringLiteral("编辑框_致困原因"), QStringLiteral("再改"));
        QVERIFY(other.execute(QStringLiteral("DELETE FROM \"会员信息表\"")).ok);
        click(w, QStringLiteral("按钮_保存"));
        QCOMPARE(prompts.messages, QStringList{QStringLiteral("该数据已在其他工作站被删除，本次修改未保存！")});
        QVERIFY(w.findChild<QPushButton*>(QStringLiteral("按钮_保存"))->isEnabled());
        QCOMPARE(box(w, "编辑框_致困原因")->text(), QStringLiteral("再改"));
    }

    // 家庭人口数 is a whole number from 0 (an empty box is 0); anything else refuses the save
    // naming the box, nothing written, the edit kept.
    void personsAreWhole_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<qlonglong>("stored");  // -1: refused
        QTest::newRow("whole") << " 4 " << 4LL;
        QTest::newRow("empty") << "" << 0LL;
        QTest::newRow("a fraction") << "2.5" << -1LL;
        QTest::newRow("letters") << "三口" << -1LL;
        QTest::newRow("negative") << "-1" << -1LL;
    }
    void personsAreWhole() {
        QFETCH(QString, typed);
        QFETCH(qlonglong, stored);
        QVERIFY(
            c().execute(QStringLiteral("UPDATE \"会员信息表\" SET \"家庭人口数\" = 7 WHERE \"会员编号\" = 'M1'")).ok);
        FamilyStatusWindow w(c());
        click(w, QStringLiteral("按钮_修改"));
        setText(w, QStringLiteral("编辑框_家庭人口数"), typed);
        setText(w, QStringLiteral("编辑框_致困原因"), QStringLiteral("疾病"));
        click(w, QStringLiteral("按钮_保存"));
        const bool refused = stored < 0;
        QCOMPARE(prompts.messages, refused ? QStringList{QStringLiteral("家庭人口数应为0或正整数！")} : QStringList{});
        QCOMPARE(w.findChild<QPushButton*>(QStringLiteral("按钮_保存"))->isEnabled(), refused);
        QCOMPARE(box(w, "编辑框_家庭人口数")->text(), typed);
        const QVariantList row = {
            c().scalar(QStringLiteral("SELECT \"家庭人口数\" FROM \"会员信息表\" WHERE \"会员编号\" = 'M1'"))
                .toLongLong(),
            c().scalar(
                   QStringLiteral("SELECT COALESCE(\"致困原因\", '') FROM \"会员信息表\" WHERE \"会员编号\" = 'M1'"))
                .toString()};
        QCOMPARE(row, (QVariantList{refused ? 7LL : stored, refused ? QString() : QStringLiteral("疾病")}));
    }

    // The member's row cannot be read when the window opens: it says why and can only be read.
    void unreadRowIsNeverSaved() {
        QVERIFY(c().execute(QStringLiteral("ALTER TABLE \"会员信息表\" RENAME TO \"会员信息表_\"")).ok);
        {
            FamilyStatusWindow w(c());
            QVERIFY(c().execute(QStringLiteral("ALTER TABLE \"会员信息表_\" RENAME TO \"会员信息表\"")).ok);
            QCOMPARE(prompts.messages.size(), 1);
            QVERIFY2(prompts.messages.first().startsWith(QStringLiteral("该数据读取失败，本窗口只能查看，不能保存。")),
                     qPrintable(prompts.messages.first()));
            QVERIFY(!w.findChild<QPushButton*>(QStringLiteral("按钮_修改"))->isEnabled());
            QVERIFY(!w.findChild<QPushButton*>(QStringLiteral("按钮_保存"))->isEnabled());
            w.UnlockFamilyStatusFields();
            QVERIFY(!w.findChild<QPushButton*>(QStringLiteral("按钮_保存"))->isEnabled());
        }
        QCOMPARE(c().scalar(QStringLiteral("SELECT \"姓名\" FROM \"会员信息表\" WHERE \"会员编号\" = 'M1'")).toString(),
                 QStringLiteral("张三"));
    }
};

QTEST_MAIN(FamilyStatusTest)
#include "tst_db_familystatus.moc"
