/*
 * Drives the real main window against a fixture database: two seeded accounts click the finance
 * button, one without the finance right and one with it. The setup step shares the fixture's
 * connection, adds the accounts and wires the program, and it has to finish before a window is
 * built on the entry table. The ledger's own connection is reached through the application
 * context, where it is set while the ledger is open and null once the ledger is gone. The test
 * follows one ledger through refusal, opening, a second click, closing and reopening.
 */
#include <QApplication>
#include <QToolButton>
#include <QtTest>

#include "app/ProgramWiring.h"
#include "finance/FinanceDatabase.h"
#include "finance/FinanceLedgerWindow.h"
#include "members/tst_db_memberhub_seed.h"
#include "shell/MainMenu.h"
#include "shell/MainWindow.h"
#include "support/FinanceSeed.h"
#include "support/ModalScript.h"
#include "support/SharedSession.h"

using namespace lumetra;
using namespace lumetra::test;
using namespace hubtest;

// The finance picture button of the main window, with the main database on either engine: the
// right decides, the ledger is one window of its own, and its work stays in the finance file.
class FinanceProgramTest : public QObject {
    Q_OBJECT
    HubFixture fixture;
    EntryTable entries = makeEntryTable();
    HubOpenerTable hubOpeners = makeHubOpenerTable();

    Connection& mainDb() { return *fixture.db.connection; }

private slots:
    void initTestCase() {
        QString error;
        QVERIFY2(fixture.setUp(&error), qPrintable(error));
        shareFixtureConnection(fixture.db);
        appContext().sharedRecordset = &fixture.shared;
        // Rights are stored in one field, one right per line with CRLF between them. The accounts
        // differ only in 本级工会财务管理, so that right alone explains the different outcomes below.
        for (const auto& [number, name, rights] : {std::tuple{"YH010", "出纳", "会员信息管理\r\n本级工会财务管理"},
                                                   std::tuple{"YH011", "无权", "会员信息管理"}})
            QVERIFY(mainDb()
                        .execute(QStringLiteral("INSERT INTO \"用户权限信息表\" (\"用户编号\", \"用户名称\", "
                                                "\"操作权限\") VALUES (?, ?, ?)"),
                                 {QString::fromUtf8(number), QString::fromUtf8(name), QString::fromUtf8(rights)})
                        .ok);
        wireProgram(entries, hubOpeners);
    }

    void theRightOpensOneLedger() {
        MainWindow w(entries);
        // The ledger is a top-level window of its own.
        const auto ledgerWindows = [] {
            QList<FinanceLedgerWindow*> out;
            for (QWidget* t : QApplication::topLevelWidgets())
                if (auto* l = qobject_cast<FinanceLedgerWindow*>(t)) out << l;
            return out;
        };
        auto* button = w.findChild<QToolButton*>(QStringLiteral("图形按钮3"));
        QVERIFY(button && button->isEnabled());

        logInAs(QStringLiteral("无权"));
        button->click();
        // Taking the message out of the list leaves it empty, so the later isEmpty check shows
        // that the permitted account got no prompt.
        QCOMPARE(fixture.prompts.messages.takeLast(),
                 QStringLiteral("对不起，你没有本级工会财务管理权，请联系统管理员授予！"));
        QVERIFY(ledgerWindows().isEmpty());

        logInAs(QStringLiteral("出纳"));
        button->click();
        QList<FinanceLedgerWindow*> ledgers = ledgerWindows();
        QCOMPARE(ledgers.size(), 1);
        FinanceLedgerWindow* ledger = ledgers.first();
        QVERIFY(ledger->isWindow() && ledger->isVisible());
        QVERIFY(ledger->isConnected());
        button->click();  // brought forward, not opened twice
        QCOMPARE(ledgerWindows().size(), 1);
        QVERIFY(fixture.prompts.messages.isEmpty());

        // The finance file is embedded whatever the main database's engine.
        Connection* finance = appContext().financeConnection;
        QVERIFY(finance && finance != &mainDb());
        QCOMPARE(finance->engine(), Engine::Embedded);
        QCOMPARE(finance->filePath(), financeDatabasePath());
        QVERIFY(addLedgerRow(*finance, "CW20160001", "2016-03-05", 88, 0));
        // The row was written straight through the connection, not by the window, so the refresh
        // button is clicked before the balance label is read.
        click(*ledger, QStringLiteral("按钮_刷新账目"));
        QCOMPARE(textOf(*ledger, QStringLiteral("透明标签_余额")), QStringLiteral("当前余额：88.00"));
        // Nothing of it reaches the main database.
        Recordset rs;
        // The query is expected to fail, because the main database has no 财务信息表.
        QVERIFY(!mainDb().query(rs, QStringLiteral("SELECT COUNT(*) FROM \"财务信息表\"")));

        ledger->close();
        // The test runs no event loop here, so a deletion posted by the close is delivered by
        // hand. Otherwise the window could still be among the top-level widgets.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(ledgerWindows().isEmpty());
        QVERIFY(!appContext().financeConnection);
        // Opened again, it reads the same file.
        button->click();
        ledgers = ledgerWindows();
        QCOMPARE(ledgers.size(), 1);
        // No refresh is clicked this time: the new window must read 88.00 from the file while
        // opening.
        QCOMPARE(textOf(*ledgers.first(), QStringLiteral("透明标签_余额")), QStringLiteral("当前余额：88.00"));
        ledgers.first()->close();
    }
};

QTEST_MAIN(FinanceProgramTest)
#include "tst_db_financeprogram.moc"
