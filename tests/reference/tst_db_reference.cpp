/*
 * Drives the reference data menu entries through a real MainWindow on a test database, and checks
 * what the unit name window shows, writes and reports. The application context is pointed at the
 * fixture's connection once, before the first test, and a scripted prompter collects the messages
 * that would otherwise wait for a user. A ModalScript is told beforehand what to do in a dialog,
 * then the menu action is triggered, and the results are compared afterwards. Each test function
 * and data row starts with an empty unit table and no messages.
 */
#include <QAction>
#include <QLineEdit>
#include <QtTest>

#include "core/ApplicationContext.h"
#include "platform/ui/Prompter.h"
#include "reference/ReferenceDataEntries.h"
#include "reference/UnitNameWindow.h"
#include "shell/MainMenu.h"
#include "shell/MainWindow.h"
#include "support/ModalScript.h"
#include "support/TestSupport.h"

using namespace lumetra;
using namespace lumetra::test;

class ReferenceEntriesTest : public QObject {
    Q_OBJECT
    EntryTable entries = makeEntryTable();
    DatabaseFixture db;
    ScriptedPrompter prompts;
    Prompter* previous = nullptr;
    // The application context holds a plain pointer to this, so it is a member and lives as long
    // as the test object.
    Recordset shared;

    // Rows come back in row identity order, so an expected list can be written in the order of
    // insertion. A failed query gives one marker text that no expected list holds, which makes the
    // comparison fail visibly instead of looking like an empty table.
    QStringList unitRows() {
        Recordset rs;
        if (!db.connection->query(rs, QStringLiteral("SELECT \"使用单位\" FROM \"使用单位\" ORDER BY %1")
                                          .arg(db.connection->dialect().rowIdentity())))
            return {"<failed>"};
        QStringList out;
        for (rs.moveFirst(); !rs.eof(); rs.moveNext()) out << rs.text(QStringLiteral("使用单位"));
        return out;
    }

private slots:
    void initTestCase() {
        QString error;
        QVERIFY2(db.setUp(&error), qPrintable(error));
        ApplicationContext& ctx = appContext();
        // The context borrows the connection; the fixture stays its owner.
        ctx.sharedConnection = db.connection.get();
        ctx.sharedRecordset = &shared;
        ctx.currentUserName = QStringLiteral("admin");
        previous = setPrompter(&prompts);
        registerReferenceDataEntries(entries);
    }
    void init() {
        // Assigning a fresh value resets the prompter in place, so the pointer handed to
        // setPrompter still holds.
        prompts = ScriptedPrompter();
        QVERIFY(db.connection->execute(QStringLiteral("DELETE FROM \"使用单位\"")).ok);
    }
    void cleanupTestCase() { setPrompter(previous); }

    // The title is a column of its own because it can differ from the menu text: 工会机构设置 opens a
    // window titled 工会机构管理.
    void entriesOpenTheirWindows_data() {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("title");
        QTest::newRow("organisation tree") << "工会机构设置"
                                           << "OrganisationTreeWindow"
                                           << "工会机构管理";
        QTest::newRow("member categories") << "会员类别选项管理"
                                           << "MemberCategoryOptionsWindow"
                                           << "会员类别选项管理";
        QTest::newRow("member identities") << "会员当前身份选项管理"
                                           << "MemberIdentityOptionsWindow"
                                           << "会员当前身份选项管理";
        QTest::newRow("fee items") << "会员其他缴费项目管理"
                                   << "FeeItemOptionsWindow"
                                   << "会员缴费项目管理";
        QTest::newRow("unit name") << "使用单位设置"
                                   << "UnitNameWindow"
                                   << "使用单位设置";
    }
    void entriesOpenTheirWindows() {
        QFETCH(QString, item);
        QFETCH(QString, window);
        QFETCH(QString, title);
        MainWindow w(entries);
        // Menu actions are found by object name, which equals the menu text here.
        auto* action = w.findChild<QAction*>(item);
        QVERIFY(action && action->isEnabled());
        QString shownTitle;
        ModalScript script;
        // The step has to be queued before trigger(), because the title is read right after that
        // call returns.
        script.add(window, [&](QDialog& d) { shownTitle = d.windowTitle(); });
        action->trigger();
        QCOMPARE(script.opened, QStringList{window});
        QVERIFY(!script.unexpected);
        QCOMPARE(shownTitle, title);
    }

    // An empty message stands for an accepted save. For a refused one, the stored rows must equal
    // the rows inserted.
    void unitName_data() {
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QStringList>("stored");
        QTest::newRow("empty table: the first save adds the row") << QStringList{} << "市总工会"
                                                                  << ""
                                                                  << "" << QStringList{"市总工会"};
        QTest::newRow("one row renamed") << QStringList{"旧工会"} << "新工会"
                                         << "旧工会"
                                         << "" << QStringList{"新工会"};
        QTest::newRow("several rows: only the first is shown and written")
            << QStringList{"甲单位", "乙单位", "丙单位"} << "新单位"
            << "甲单位"
            << "" << QStringList{"新单位", "乙单位", "丙单位"};
        QTest::newRow("empty name") << QStringList{"旧工会"} << ""
                                    << "旧工会"
                                    << "请填写单位名称！" << QStringList{"旧工会"};
        QTest::newRow("unchanged name") << QStringList{"旧工会"} << "旧工会"
                                        << "旧工会"
                                        << "当前内容未曾修改过，不必保存！" << QStringList{"旧工会"};
    }
    void unitName() {
        QFETCH(QStringList, rows);
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QFETCH(QString, message);
        QFETCH(QStringList, stored);
        for (const QString& r : rows)
            QVERIFY(db.connection->execute(QStringLiteral("INSERT INTO \"使用单位\" (\"使用单位\") VALUES (?)"), {r})
                        .rowsAffected == 1);
        ApplicationContext& ctx = appContext();
        // value(0) gives an empty string for the empty table, where indexing would be out of
        // range.
        ctx.unitName = rows.value(0);
        MainWindow w(entries);
        w.showUnitAndOperator();
        // Taken before the window opens, as the caption a refused save has to leave alone.
        const QString caption = w.windowTitle();
        QString opened;
        ModalScript script;
        script.add(QStringLiteral("UnitNameWindow"), [&](QDialog& d) {
            opened = textOf(d, QStringLiteral("编辑框_使用单位"));
            setText(d, QStringLiteral("编辑框_使用单位"), typed);
            click(d, QStringLiteral("按钮_确定"));
        });
        w.triggerEntry(QStringLiteral("使用单位设置"));
        QCOMPARE(opened, shown);
        QCOMPARE(prompts.messages, message.isEmpty() ? QStringList() : QStringList{message});
        QCOMPARE(unitRows(), stored);
        // The name the program should now go by: the typed one after a save, the old first row
        // after a refusal. With 旧工会 stored and 新工会 typed it is 新工会; with nothing typed it stays
        // 旧工会.
        const QString name = message.isEmpty() ? typed : rows.value(0);
        QCOMPARE(ctx.unitName, name);
        QCOMPARE(w.windowTitle(), message.isEmpty() ? name + QStringLiteral("Lumetra V1.40") : caption);
        QCOMPARE(textOf(w, QStringLiteral("透明标签1")), name + QStringLiteral("Lumetra"));
        QCOMPARE(textOf(w, QStringLiteral("状态条1_1")), rows.value(0));  // until the next start
    }

    // Enter in the name box saves, once: no button of the window answers it as well.
    void enterSavesOnce() {
        QVERIFY(db.connection->execute(QStringLiteral("INSERT INTO \"使用单位\" (\"使用单位\") VALUES ('旧工会')")).ok);
        // Made directly and shown without a modal loop, so the test can send key presses itself.
        UnitNameWindow w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        auto* box = w.findChild<QLineEdit*>(QStringLiteral("编辑框_使用单位"));
        box->setFocus();
        setText(w, QStringLiteral("编辑框_使用单位"), QString());
        QTest::keyClick(box, Qt::Key_Return);
        // Exactly one message: a button that also answered Enter would have added a second.
        QCOMPARE(prompts.messages, QStringList{QStringLiteral("请填写单位名称！")});
        setText(w, QStringLiteral("编辑框_使用单位"), QStringLiteral("新工会"));
        QTest::keyClick(box, Qt::Key_Return);
        // Still the one message from the empty name, so the accepted save said nothing.
        QCOMPARE(prompts.messages.size(), 1);
        QCOMPARE(unitRows(), QStringList{"新工会"});
        QCOMPARE(appContext().unitName, QStringLiteral("新工会"));
    }

    void secondSaveWritesAgain() {
        // The window keeps the name read at opening: the same new text is written once more.
        QVERIFY(db.connection->execute(QStringLiteral("INSERT INTO \"使用单位\" (\"使用单位\") VALUES ('旧工会')")).ok);
        MainWindow w(entries);
        ModalScript script;
        script.add(QStringLiteral("UnitNameWindow"), [&](QDialog& d) {
            setText(d, QStringLiteral("编辑框_使用单位"), QStringLiteral("新工会"));
            click(d, QStringLiteral("按钮_确定"));
            // Changing the row behind the window's back makes the second save visible. If the
            // window compared with the text it had just saved, it would report no change and 别处改过
            // would stay in the table.
            QVERIFY(db.connection->execute(QStringLiteral("UPDATE \"使用单位\" SET \"使用单位\" = '别处改过'")).ok);
            click(d, QStringLiteral("按钮_确定"));
        });
        w.triggerEntry(QStringLiteral("使用单位设置"));
        QCOMPARE(prompts.messages, QStringList());
        QCOMPARE(unitRows(), QStringList{"新工会"});
    }
};

QTEST_MAIN(ReferenceEntriesTest)
#include "tst_db_reference.moc"
