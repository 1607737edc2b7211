// The family status window on the test engine: what it shows, the per-capita income when a box
// loses the focus, a value typed over it, the total income as money, and a save that finds no row.

#include <QFocusEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include "core/ApplicationContext.h"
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

    // The member's row is gone when saving: told, and the edit stays.
    void failedSaveTold() {
        FamilyStatusWindow w(c());
        click(w, QStringLiteral("按钮_修改"));
        setText(w, QStringLiteral("编辑框_致困原因"), QStringLiteral("疾病"));
        QVERIFY(c().execute(QStringLiteral("DELETE FROM \"会员信息表\"")).ok);
        click(w, QStringLiteral("按钮_保存"));
        QCOMPARE(prompts.messages, QStringList{QStringLiteral("信息保存失败！")});
        QVERIFY(w.findChild<QPushButton*>(QStringLiteral("按钮_保存"))->isEnabled());
        QCOMPARE(box(w, "编辑框_致困原因")->text(), QStringLiteral("疾病"));
    }
};

QTEST_MAIN(FamilyStatusTest)
#include "tst_db_familystatus.moc"
