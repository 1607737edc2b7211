// Runs on an X server with a window manager (scripts/with-window-manager), not offscreen: the
// close requests below come from the window manager itself.
#include <QAbstractItemView>
#include <QComboBox>
#include <QKeyEvent>
#include <QProcess>
#include <QtTest>

#include "core/ApplicationContext.h"
#include "platform/ui/Prompter.h"
#include "shell/MainMenu.h"
#include "shell/MainWindow.h"
#include "support/FreshStart.h"
#include "support/ModalScript.h"
#include "support/TestSupport.h"
#include "support/WindowFrame.h"

using namespace lumetra;
using namespace lumetra::test;

namespace {

const QString kSettings = QStringLiteral("ConnectionSettingsWindow");
const QString kLogin = QStringLiteral("LoginWindow");
constexpr int kWait = 20000;  // ms; generous for a loaded machine

bool xdotool(const QStringList& arguments) {
    QProcess p;
    p.start(QStringLiteral("xdotool"), arguments);
    return p.waitForFinished(10000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// Fills the settings window with the test engine's server, login and password.
void fillEngine(QDialog& d) {
    const ConnectionTarget t = engineTarget();
    setText(d, QStringLiteral("编辑框_服务器地址"), t.server);
    setText(d, QStringLiteral("编辑框_数据库用户名"), t.user);
    setText(d, QStringLiteral("编辑框_数据库密码"), t.password);
}

// Counts the F4 key presses that reach the program.
class F4Counter : public QObject {
public:
    int presses = 0;
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_F4) ++presses;
        return false;
    }
};

}  // namespace

class WindowManagerCloseTest : public QObject {
    Q_OBJECT
    EntryTable entries = makeEntryTable();
    FreshStart fresh;
    std::unique_ptr<TestProgramFolder>& folder = fresh.folder;
    ScriptedPrompter& prompts = fresh.prompts;

private slots:
    void initTestCase() { QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb")); }
    void init() { fresh.start(); }
    void cleanup() { fresh.stop(); }

    // Alt+F4 is taken by the window manager, which sends the window its close request; the
    // settings window's close button is the window manager's too. Either ends the program,
    // while the program's own close request stays refused.
    void closeRequestEndsProgram_data() {
        QTest::addColumn<QString>("window");
        QTest::addColumn<bool>("button");
        QTest::newRow("settings, Alt+F4") << kSettings << false;
        QTest::newRow("settings, title bar close button") << kSettings << true;
        QTest::newRow("login, Alt+F4") << kLogin << false;
    }
    void closeRequestEndsProgram() {
        QFETCH(QString, window);
        QFETCH(bool, button);
        ModalScript script;
        bool refused = false, active = false, framed = false, sent = false;
        int exitsBefore = -1, exitsAfter = -1, keysSeen = -1;
        const auto requests = [&](QDialog& d) {
            active = QTest::qWaitForWindowActive(&d, kWait);
            QMargins frame;
            framed = window != kSettings || QTest::qWaitFor([&] { return (frame = frameExtents(d)).top() > 0; }, kWait);
            d.close();
            refused = d.isVisible();
            exitsBefore = script.exitCalls;
            F4Counter keys;
            qApp->installEventFilter(&keys);
            if (button) {
                const QRect client = screenRect(d);
                const int titleBar = frame.top();
                sent = xdotool(
                    {QStringLiteral("mousemove"), QString::number(client.right() + frame.right() - titleBar / 2),
                     QString::number(client.top() - titleBar / 2), QStringLiteral("click"), QStringLiteral("1")});
            } else {
                sent = xdotool({QStringLiteral("key"), QStringLiteral("alt+F4")});
            }
            exitsAfter = QTest::qWaitFor([&] { return script.exitCalls > exitsBefore; }, kWait) ? script.exitCalls : 0;
            qApp->removeEventFilter(&keys);
            keysSeen = keys.presses;
            if (d.isVisible()) click(d, QStringLiteral("按钮_取消"));  // ends the script when nothing did
        };
        if (window == kLogin) {
            script.add(kSettings, [&](QDialog& d) {
                fillEngine(d);
                click(d, QStringLiteral("按钮_连接"));
            });
        }
        script.add(window, requests);
        MainWindow w(entries);
        QVERIFY(!w.startUp());
        QVERIFY2(active, "the window manager never activated the window");
        QVERIFY2(framed, "the window manager never framed the window");
        QVERIFY(refused);
        QCOMPARE(exitsBefore, 0);
        QVERIFY(sent);
        QCOMPARE(exitsAfter, 1);
        QCOMPARE(keysSeen, 0);  // the window manager took the key, not the program's own shortcut
        QVERIFY(prompts.questions.isEmpty());
    }

    // The login window has no frame of its own: its name list still opens under the name box,
    // where the X server has the box, not at the screen's corner.
    void loginNameListOpensUnderItsBox() {
        ModalScript script;
        QRect box, list;
        script.add(kSettings, [&](QDialog& d) {
            fillEngine(d);
            click(d, QStringLiteral("按钮_连接"));
        });
        script.add(kLogin, [&](QDialog& d) {
            // The window manager may still be placing the window when it is active: the list opens
            // where the program knows the window to be, so wait until that is where the X server has it.
            const auto placed = [&] { return screenRect(d).topLeft() == d.mapToGlobal(QPoint(0, 0)); };
            if (QTest::qWaitForWindowActive(&d, kWait) && QTest::qWaitFor(placed, kWait)) {
                auto* names = d.findChild<QComboBox*>(QStringLiteral("组合框_用户名称"));
                names->showPopup();
                QWidget* popup = names->view()->window();
                // The list placed by the X server where the program put it.
                const auto listPlaced = [&] {
                    return QTest::qWaitForWindowExposed(popup, kWait) &&
                           screenRect(*popup).topLeft() == popup->mapToGlobal(QPoint(0, 0));
                };
                if (QTest::qWaitFor(listPlaced, kWait)) {
                    box = names->geometry().translated(screenRect(d).topLeft());
                    list = screenRect(*popup);
                }
                names->hidePopup();
            }
            prompts.answers = {true};
            click(d, QStringLiteral("按钮_取消"));
        });
        MainWindow w(entries);
        QVERIFY(!w.startUp());
        QVERIFY(!box.isEmpty() && !list.isEmpty());
        QVERIFY2(
            qAbs(list.left() - box.left()) <= 2 && list.top() >= box.bottom() - 2 && list.top() <= box.bottom() + 4,
            qPrintable(QStringLiteral("box %1,%2 list %3,%4")
                           .arg(box.left())
                           .arg(box.bottom())
                           .arg(list.left())
                           .arg(list.top())));
    }

    // The help window closed by the window manager (Alt+F4 on it) takes its flag and caption
    // with it: 连接 then connects instead of asking to close the help first.
    void helpClosedByTheWindowManager() {
        ModalScript script;
        bool helpActive = false, sent = false, helpGone = false;
        QString caption;
        script.add(kSettings, [&](QDialog& d) {
            fillEngine(d);
            click(d, QStringLiteral("按钮_帮助"));
            QPointer<QWidget> help = d.findChild<QWidget*>(QStringLiteral("ConnectionHelpWindow"));
            if (!help) return click(d, QStringLiteral("按钮_取消"));
            help->activateWindow();
            helpActive = QTest::qWaitForWindowActive(help, kWait);
            sent = xdotool({QStringLiteral("key"), QStringLiteral("alt+F4")});
            helpGone = QTest::qWaitFor([&] { return help.isNull(); }, kWait);
            caption = textOf(d, QStringLiteral("按钮_帮助"));
            click(d, QStringLiteral("按钮_连接"));
            if (d.isVisible()) click(d, QStringLiteral("按钮_取消"));
        });
        script.add(kLogin, [&](QDialog& d) {
            setText(d, QStringLiteral("编辑框_用户名称"), QStringLiteral("admin"));
            setText(d, QStringLiteral("编辑框_登录密码"), QStringLiteral("admin"));
            click(d, QStringLiteral("按钮_登录"));
        });
        MainWindow w(entries);
        const bool started = w.startUp();
        QVERIFY2(helpActive, "the window manager never activated the help window");
        QVERIFY(sent);
        QVERIFY2(helpGone, "the help window stayed after the window manager closed it");
        QCOMPARE(caption, QStringLiteral("显示帮助"));
        QCOMPARE(prompts.messages, QStringList());
        QVERIFY(started);
        QCOMPARE(script.opened, (QStringList{kSettings, kLogin}));
    }
};

QTEST_MAIN(WindowManagerCloseTest)
#include "tst_db_wm_startupclose.moc"
