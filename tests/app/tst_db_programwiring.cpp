#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QToolButton>
#include <QtTest>

#include "app/ProgramWiring.h"
#include "members/MemberHubActions.h"
#include "members/MemberHubWindow.h"
#include "members/tst_db_memberhub_seed.h"
#include "shell/MainMenu.h"
#include "shell/MainWindow.h"
#include "support/ModalScript.h"
#include "support/SharedSession.h"

using namespace lumetra;
using namespace lumetra::test;
using namespace hubtest;

namespace {

// Main-window entries (menu items, picture buttons) and hub controls that have no window yet,
// each with the reason. The change that brings a window removes its row here.
struct StillDisabled {
    const char* key;
    const char* reason;
};
const StillDisabled kStillDisabled[] = {
    // main window
    // hub: member register
    // hub: records
    // hub: dues
    // hub: statistics, import and custom export
};

QString reasonDisabled(const QString& key) {
    for (const StillDisabled& d : kStillDisabled)
        if (key == QString::fromUtf8(d.key)) return QString::fromUtf8(d.reason);
    return {};
}

}  // namespace

// The program's own wiring: every main-window entry and hub control opens a window, or is
// listed above as still disabled; a listed one that got a window fails until its row goes.
class ProgramWiringTest : public QObject {
    Q_OBJECT
    HubFixture fixture;
    EntryTable entries = makeEntryTable();
    HubOpenerTable hubOpeners = makeHubOpenerTable();

    static void compareEnabled(const QString& key, bool enabled) {
        const QString reason = reasonDisabled(key);
        if (reason.isEmpty())
            QVERIFY2(enabled, qPrintable(key + QStringLiteral(": no opener and no listed reason")));
        else
            QVERIFY2(!enabled, qPrintable(key + QStringLiteral(": has an opener but is listed as still disabled")));
    }

private slots:
    void initTestCase() {
        QString error;
        QVERIFY2(fixture.setUp(&error), qPrintable(error));
        shareFixtureConnection(fixture.db);
        appContext().sharedRecordset = &fixture.shared;
        reseed(*fixture.db.connection);
        logInAs(QStringLiteral("admin"));
        wireProgram(entries, hubOpeners);
    }

    void listedNamesExist() {
        for (const StillDisabled& d : kStillDisabled) {
            const QString key = QString::fromUtf8(d.key);
            QVERIFY2(entries.knows(key) || hubAction(key), qPrintable(key + QStringLiteral(" is no entry or button")));
        }
    }

    void mainWindowEntries() {
        MainWindow w(entries);
        for (const MainMenuEntry& e : mainMenuEntries()) {
            bool enabled = false;
            if (e.menu.isEmpty()) {
                auto* b = w.findChild<QToolButton*>(e.item);
                QVERIFY2(b, qPrintable(e.item));
                enabled = b->isEnabled();
            } else {
                auto* menu = w.findChild<QMenu*>(e.menu);
                QVERIFY2(menu, qPrintable(e.menu));
                QAction* item = menu->findChild<QAction*>(e.item);
                QVERIFY2(item, qPrintable(e.item));
                enabled = item->isEnabled();
            }
            compareEnabled(entryAlias(e.item), enabled);
        }
    }

    void hubControls() {
        MemberHubWindow hub(hubOpeners);
        auto* popup = hub.findChild<QMenu*>(QStringLiteral("右键菜单"));
        QVERIFY(popup);
        for (const HubAction& a : hubActions()) {
            bool enabled = false;
            if (a.page.isEmpty()) {
                QAction* item = popup->findChild<QAction*>(a.control);
                QVERIFY2(item, qPrintable(a.control));
                enabled = item->isEnabled();
            } else {
                auto* b = hub.findChild<QToolButton*>(a.control);
                QVERIFY2(b, qPrintable(a.control));
                enabled = b->isEnabled();
            }
            compareEnabled(a.control, enabled);
        }
    }

    // A menu item and a picture button open their windows through the controls themselves.
    void menuItemAndPictureButtonOpen() {
        MainWindow w(entries);
        ModalScript script;
        script.add(QStringLiteral("UnitNameWindow"),
                   [](QDialog& d) { QVERIFY(d.findChild<QWidget*>(QStringLiteral("编辑框_使用单位"))); });
        auto* menu = w.findChild<QMenu*>(QStringLiteral("系统设置"));
        QVERIFY(menu);
        QAction* unitName = menu->findChild<QAction*>(QStringLiteral("使用单位设置"));
        QVERIFY(unitName);
        unitName->trigger();
        QCOMPARE(script.opened, QStringList{QStringLiteral("UnitNameWindow")});
        QVERIFY(!script.unexpected);

        auto* hubButton = w.findChild<QToolButton*>(QStringLiteral("图形按钮1"));
        QVERIFY(hubButton && hubButton->isEnabled());
        const auto hubs = [] {
            QList<MemberHubWindow*> out;
            for (QWidget* t : QApplication::topLevelWidgets())
                if (auto* h = qobject_cast<MemberHubWindow*>(t)) out << h;
            return out;
        };
        QCOMPARE(hubs().size(), 0);
        hubButton->click();
        QCOMPARE(hubs().size(), 1);
        MemberHubWindow* hub = hubs().first();
        QVERIFY(hub->isVisible());
        QCOMPARE(w.openWindow(QStringLiteral("图形按钮1")), hub);
        // Pressed again, the open hub comes forward instead of a second one.
        hubButton->click();
        QCOMPARE(hubs().size(), 1);

        // The hub's manager assignment opens over the ticked members.
        DataGrid& grid = hub->memberGrid();
        QVERIFY(grid.rowCount() > 1);
        grid.setChecked(1, 0, true);
        script.add(QStringLiteral("AssignManagerWindow"), [](QDialog&) {});
        auto* assign = hub->findChild<QToolButton*>(QStringLiteral("超级按钮_指派管理人"));
        QVERIFY(assign && assign->isEnabled());
        assign->click();
        QCOMPARE(script.opened, (QStringList{QStringLiteral("UnitNameWindow"), QStringLiteral("AssignManagerWindow")}));
        QCOMPARE(appContext().tickedMemberNumbers, QStringList{grid.text(1, 2)});
        hub->close();
    }
};

QTEST_MAIN(ProgramWiringTest)
#include "tst_db_programwiring.moc"
