// Runs on an X server with a window manager (scripts/with-window-manager): which window stays
// above which, and what is minimised with what, is the window manager's doing.
#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QProcess>
#include <QScreen>
#include <QStyle>
#include <QToolButton>
#include <QWindow>
#include <QtTest>

#include "app/ProgramWiring.h"
#include "members/MemberHubSidePanel.h"
#include "members/MemberHubWindow.h"
#include "members/tst_db_memberhub_seed.h"
#include "platform/ui/DataGrid.h"
#include "records/PoliticalReviewRecords.h"
#include "records/PostRecords.h"
#include "records/SingleRecordWindow.h"
#include "shell/MainMenu.h"
#include "shell/MainWindow.h"
#include "support/SharedSession.h"

using namespace lumetra;
using namespace lumetra::test;
using namespace hubtest;

Q_DECLARE_METATYPE(const RecordKindSpec*)

namespace {

constexpr int kWait = 20000;  // ms; generous for a loaded machine

QString run(const QString& program, const QStringList& arguments) {
    QProcess p;
    p.start(program, arguments);
    if (!p.waitForFinished(10000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) return {};
    return QString::fromLatin1(p.readAllStandardOutput());
}

// A property of the window as the X server holds it (xprop's line, empty when unset).
QString xProperty(const QWidget& w, const char* name) {
    return run(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(w.winId()), QString::fromLatin1(name)});
}

bool hiddenByWindowManager(const QWidget& w) {
    return xProperty(w, "_NET_WM_STATE").contains(QLatin1String("_NET_WM_STATE_HIDDEN"));
}

// The client windows from bottom to top, as the window manager stacks them.
QList<WId> stacking() {
    QList<WId> out;
    const QString line =
        run(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_CLIENT_LIST_STACKING")});
    for (const QString& id : line.section(QLatin1Char('#'), 1).split(QLatin1Char(','), Qt::SkipEmptyParts))
        out << WId(id.trimmed().toULongLong(nullptr, 16));
    return out;
}

// The cells of the grid whose text its column cuts, as "title: text".
QStringList cutCells(const DataGrid& grid, int rows) {
    QStringList out;
    const int margin = grid.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &grid) + 1;
    for (int c = 0; c < grid.colCount(); ++c) {
        if (grid.isColumnHidden(c) || grid.columnKind(c) == DataGrid::CellKind::Check) continue;
        for (int r = 1; r < grid.rowCount() && r <= rows; ++r) {
            const QString t = grid.text(r, c);
            if (grid.fontMetrics().horizontalAdvance(t) > grid.columnWidth(c) - 2 * margin - 1)
                out << grid.text(0, c) + QStringLiteral(": ") + t;
        }
    }
    return out;
}

void saveScreen(const QString& name) {
    const QString folder = qEnvironmentVariable("LUMETRA_SCREENSHOTS");
    if (folder.isEmpty()) return;
    QGuiApplication::primaryScreen()->grabWindow(0).save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
}

}  // namespace

class WindowManagerWindowsTest : public QObject {
    Q_OBJECT
    HubFixture fixture;
    EntryTable entries = makeEntryTable();
    HubOpenerTable hubOpeners = makeHubOpenerTable();

private slots:
    void initTestCase() {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        QString error;
        QVERIFY2(fixture.setUp(&error), qPrintable(error));
        shareFixtureConnection(fixture.db);
        appContext().sharedRecordset = &fixture.shared;
        reseed(*fixture.db.connection);
        // Texts as a branch office has them: long union names, numbers of the year, dates.
        exec(*fixture.db.connection,
             QStringLiteral("UPDATE \"会员信息表\" SET \"所属工会\" = ?, \"政治面貌\" = ?, \"入会时间\" = ?, "
                            "\"工作单位\" = ?"),
             {QStringLiteral("滨江区总工会机关第一基层工会委员会"), QStringLiteral("中共预备党员"),
              fixture.db.connection->bindable(QDateTime(QDate(2026, 12, 24), QTime(0, 0))),
              QStringLiteral("杭州市滨江区长河街道社区卫生服务中心")});
        // Two posts and a political review as a clerk records them.
        for (int i = 1; i <= 2; ++i)
            exec(*fixture.db.connection,
                 QStringLiteral("INSERT INTO \"会员任职记录表\" (\"记录编号\", \"会员编号\", \"起始时间\", "
                                "\"截止时间\", \"任职单位\", \"所任职务\", \"批复时间\", \"批复单位\", "
                                "\"批文字号\", \"其他说明\") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                 {QStringLiteral("M001RZ000%1").arg(i), QStringLiteral("M001"),
                  fixture.db.connection->bindable(QDateTime(QDate(2020 + i, 1, 1), QTime(0, 0))),
                  fixture.db.connection->bindable(QDateTime(QDate(2026, 12, 24), QTime(0, 0))),
                  QStringLiteral("滨江区总工会机关工会"), QStringLiteral("工会副主席"),
                  fixture.db.connection->bindable(QDateTime(QDate(2026, 12, 1), QTime(0, 0))),
                  QStringLiteral("滨江区总工会"), QStringLiteral("滨总工〔2026〕12号"), QStringLiteral("换届选举")});
        for (int month = 10; month <= 12; ++month)
            exec(*fixture.db.connection,
                 QStringLiteral("INSERT INTO \"收费明细表\" (\"明细编号\", \"人员编号\", \"缴费年月\", \"应缴金额\", "
                                "\"实缴金额\") VALUES (?, ?, ?, ?, ?)"),
                 {QStringLiteral("MX2026%1000001").arg(month), QStringLiteral("M001"),
                  QStringLiteral("2026年%1月").arg(month), 1234.5, 1234.5});
        logInAs(QStringLiteral("admin"));
        wireProgram(entries, hubOpeners);
    }

    // The hub is a window of its own: not kept above the main window (which comes above it when
    // raised, so that its menu can be reached) and minimised alone.
    void hubIsATopLevelWindowOfItsOwn() {
        MainWindow main(entries);
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main, kWait));
        main.findChild<QToolButton*>(QStringLiteral("图形按钮1"))->click();
        QWidget* hub = main.openWindow(QStringLiteral("图形按钮1"));
        QVERIFY(hub);
        QVERIFY(QTest::qWaitForWindowExposed(hub, kWait));
        QVERIFY(!hub->windowHandle()->transientParent());
        QVERIFY2(!xProperty(*hub, "WM_TRANSIENT_FOR").contains(QLatin1String("window id")),
                 qPrintable(xProperty(*hub, "WM_TRANSIENT_FOR")));
        saveScreen(QStringLiteral("hub-open"));

        // The main window raised comes above the hub.
        main.raise();
        main.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&main, kWait));
        QVERIFY(QTest::qWaitFor(
            [&] {
                const QList<WId> order = stacking();
                return order.indexOf(main.winId()) > order.indexOf(hub->winId()) && order.contains(hub->winId());
            },
            kWait));
        saveScreen(QStringLiteral("main-above-hub"));

        // Minimising the hub leaves the main window on the screen.
        hub->showMinimized();
        QVERIFY2(QTest::qWaitFor([&] { return hiddenByWindowManager(*hub); }, kWait), "the hub was not minimised");
        // The window manager has answered for the hub; what it did to the main window came before.
        QCoreApplication::processEvents();
        QVERIFY(!hiddenByWindowManager(main));
        QVERIFY(main.isVisible() && !main.isMinimized());
        saveScreen(QStringLiteral("hub-minimised"));

        // Closing the main window closes the hub.
        main.close();
        QTRY_VERIFY_WITH_TIMEOUT(
            !main.openWindow(QStringLiteral("图形按钮1")) || !main.openWindow(QStringLiteral("图形按钮1"))->isVisible(),
            kWait);
    }

    // Under the mouse a picture button is framed along its picture, not along its square.
    void pictureButtonHoverFramesThePicture() {
        MainWindow main(entries);
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main, kWait));
        auto* button = main.findChild<QToolButton*>(QStringLiteral("图形按钮2"));
        QVERIFY(button);
        const QPoint centre = button->mapToGlobal(button->rect().center());
        QProcess move;
        move.start(QStringLiteral("xdotool"),
                   {QStringLiteral("mousemove"), QString::number(centre.x()), QString::number(centre.y())});
        QVERIFY(move.waitForFinished(10000) && move.exitCode() == 0);
        QVERIFY(QTest::qWaitFor([&] { return button->underMouse(); }, kWait));
        const auto whitish = [](QColor c) { return c.red() > 200 && c.green() > 200 && c.blue() > 200; };
        const QPoint corner = button->mapToGlobal(QPoint(0, 0));
        QImage shot;
        // Along the picture's edge, half-way down its left side, the frame, once it is drawn.
        const auto framed = [&] {
            shot = QGuiApplication::primaryScreen()
                       ->grabWindow(0, corner.x(), corner.y(), button->width(), button->height())
                       .toImage();
            for (int x = 0; x < button->width() / 4; ++x)
                if (whitish(shot.pixelColor(x, button->height() / 2))) return true;
            return false;
        };
        QTRY_VERIFY_WITH_TIMEOUT(framed(), kWait);
        saveScreen(QStringLiteral("picture-button-hover"));
        // The button's own corners, outside the rounded picture, keep the background.
        for (const QPoint at : {QPoint(2, 2), QPoint(button->width() - 3, 2), QPoint(2, button->height() - 3)})
            QVERIFY2(!whitish(shot.pixelColor(at)), qPrintable(shot.pixelColor(at).name()));
    }

    // The record windows' history grids take the height their window leaves them, several rows
    // at the design size, and grow with the window.
    void historyGridsGrowWithTheirWindow_data() {
        QTest::addColumn<const RecordKindSpec*>("kind");
        QTest::newRow("post") << &postKind();
        QTest::newRow("political review") << &politicalReviewKind();
    }
    void historyGridsGrowWithTheirWindow() {
        QFETCH(const RecordKindSpec*, kind);
        appContext().currentMemberNumber = QStringLiteral("M001");
        SingleRecordWindow w(*kind, *fixture.db.connection);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w, kWait));
        auto* grid = w.findChild<DataGrid*>(QStringLiteral("高级表格1"));
        QVERIFY(grid);
        // The member's header and the record number are shown, not typed, and look so.
        for (const char* name : {"编辑框_姓名", "编辑框_当前身份", "编辑框_记录编号"}) {
            auto* box = w.findChild<QLineEdit*>(QString::fromUtf8(name));
            QVERIFY2(box && box->isReadOnly(), name);
            QVERIFY2(box->palette().color(QPalette::Base) == box->palette().color(QPalette::Window), name);
        }
        const int rowHeight = grid->verticalHeader()->defaultSectionSize();
        // The window laid out at its design size.
        QTRY_VERIFY_WITH_TIMEOUT(grid->viewport()->height() / rowHeight >= 5, kWait);
        saveScreen(QStringLiteral("history-") + QString::fromUtf8(QTest::currentDataTag()));
        if (kind == &postKind()) {
            QCOMPARE(grid->rowCount(), 3);
            const QStringList cut = cutCells(*grid, 10);
            QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral(" | "))));
        }
        const int before = grid->height();
        w.resize(w.width(), w.height() + 120);
        QTRY_VERIFY_WITH_TIMEOUT(grid->height() >= before + 100, kWait);
    }

    // At its design size the hub shows every cell of its list and of the payment history whole.
    void hubCellsAreShownWhole() {
        MemberHubWindow hub(hubOpeners);
        hub.show();
        QVERIFY(QTest::qWaitForWindowExposed(&hub, kWait));
        DataGrid& grid = hub.memberGrid();
        QTRY_VERIFY_WITH_TIMEOUT(grid.rowCount() > 1, kWait);
        // The first member current: the side panel lists his payments.
        grid.setCursorCell(1, 2);
        emit grid.cursorMoved(1, 2);
        const auto* history = hub.findChild<DataGrid*>(QStringLiteral("高级表格_历史缴费状态"));
        QVERIFY(history);
        QTRY_COMPARE_WITH_TIMEOUT(history->rowCount(), 1 + 3 + 1, kWait);  // titles, three months, 合计
        saveScreen(QStringLiteral("hub-cells"));
        const QStringList cut = cutCells(grid, 40);
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral(" | "))));
        const QStringList historyCut = cutCells(*history, 40);
        QVERIFY2(historyCut.isEmpty(), qPrintable(historyCut.join(QStringLiteral(" | "))));
    }
};

QTEST_MAIN(WindowManagerWindowsTest)
#include "tst_db_wm_windows.moc"
