// Runs on an X server with a window manager (scripts/with-window-manager): where a window lands,
// frame and title bar included, is the window manager's doing once the program asked for a place.
#include <QAbstractItemView>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <QtTest>

#include "platform/ui/ChoiceField.h"
#include "platform/ui/Desktop.h"
#include "platform/ui/Prompter.h"
#include "platform/ui/RefillingComboBox.h"
#include "platform/ui/WindowPlacement.h"
#include "support/WindowFrame.h"

using namespace lumetra;
using lumetra::test::framedOnScreen;

namespace {

constexpr int kWait = 20000;  // ms; generous for a loaded machine

// Runs `inspect` on the modal window once the window manager has framed it, then closes it.
void whenModalShown(const std::function<void(QWidget&)>& inspect) {
    QTimer::singleShot(0, [inspect] {
        QWidget* modal = nullptr;
        if (!QTest::qWaitFor([&] { return (modal = QApplication::activeModalWidget()) && modal->isVisible(); }, kWait))
            return;
        // Unframed after the wait, the window is inspected as it stands: the checks then fail.
        if (QTest::qWaitFor([&] { return framedOnScreen(*modal).height() > modal->height(); }, kWait)) inspect(*modal);
        if (auto* box = qobject_cast<QMessageBox*>(modal))
            box->done(QMessageBox::Ok);
        else if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
    });
}

QRect freeArea() {
    return QGuiApplication::primaryScreen()->availableGeometry();
}

}  // namespace

class PlacementTest : public QObject {
    Q_OBJECT

private slots:
    // A window taller than the screen, over a parent near the screen's bottom: shrunk and moved
    // so that its frame, title bar included, is on the screen.
    // A window whose contents need more than the size it asks for grows as it is shown: it is
    // placed at the size it takes.
    void aModalWindowOpensWhollyOnScreen_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("contentHeight");
        QTest::addColumn<QPoint>("parentAt");
        QTest::newRow("taller than the screen") << QSize(700, 1200) << 0 << QPoint(100, 100);
        QTest::newRow("parent at the bottom right") << QSize(600, 500) << 0 << QPoint(900, 600);
        QTest::newRow("parent at the top left") << QSize(600, 500) << 0 << QPoint(0, 0);
        const int nearlyScreen = freeArea().height() - 60;
        QTest::newRow("contents taller than asked") << QSize(600, 500) << nearlyScreen << QPoint(100, 500);
    }
    void aModalWindowOpensWhollyOnScreen() {
        QFETCH(QSize, size);
        QFETCH(int, contentHeight);
        QFETCH(QPoint, parentAt);
        QWidget parent;
        parent.resize(300, 200);
        parent.move(parentAt);
        parent.show();
        QVERIFY(QTest::qWaitForWindowExposed(&parent));
        QDialog dialog(&parent);
        dialog.resize(size);
        if (contentHeight > 0) {
            auto* contents = new QWidget(&dialog);
            contents->setMinimumHeight(contentHeight);
            (new QVBoxLayout(&dialog))->addWidget(contents);
        }
        QRect framed;
        whenModalShown([&](QWidget& w) { framed = framedOnScreen(w); });
        Desktop::runModal(dialog);
        QVERIFY(!framed.isEmpty());
        QVERIFY2(freeArea().contains(framed), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                             .arg(framed.x())
                                                             .arg(framed.y())
                                                             .arg(framed.width())
                                                             .arg(framed.height())));
    }

    // A window of its own (as the modeless windows and the main window are), its contents taller
    // than the size it asks for, placed over a window near the screen's bottom.
    void aTopLevelWindowOpensWhollyOnScreen() {
        QWidget main;
        main.resize(943, 502);
        main.move(100, freeArea().bottom() - 520);
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        QWidget window;
        window.resize(1000, 600);
        auto* contents = new QWidget(&window);
        contents->setMinimumSize(1000, freeArea().height() - 70);
        (new QVBoxLayout(&window))->addWidget(contents);
        placeOverParent(window, &main);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QRect framed;
        QVERIFY(QTest::qWaitFor([&] { return (framed = framedOnScreen(window)).height() > window.height(); }, kWait));
        QVERIFY2(freeArea().contains(framed), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                             .arg(framed.x())
                                                             .arg(framed.y())
                                                             .arg(framed.width())
                                                             .arg(framed.height())));
    }

    // Where there is room the window is centred over its parent.
    void aModalWindowCentresOverItsParent() {
        QWidget parent;
        parent.resize(800, 600);
        parent.move(200, 100);
        parent.show();
        QVERIFY(QTest::qWaitForWindowExposed(&parent));
        const QPoint parentCentre = framedOnScreen(parent).center();
        QDialog dialog(&parent);
        dialog.resize(400, 300);
        QRect framed;
        whenModalShown([&](QWidget& w) { framed = framedOnScreen(w); });
        Desktop::runModal(dialog);
        QVERIFY((framed.center() - parentCentre).manhattanLength() <= 40);
    }

    // A message asked by a window not yet shown (a message while it is being built) goes to the
    // screen's centre, not to the corner where that window has no place yet; one asked by a shown
    // window centres on it.
    // A long text (the box takes its width for it only as it is shown) centres as a short one.
    void messageBoxesCentreOnTheAskingWindow_data() {
        QTest::addColumn<bool>("askerShown");
        QTest::addColumn<QString>("text");
        const QString longText = QStringLiteral(
            "执行恢复操作将使数据库中原有的数据被替换成备份文件中的数据，原数据不可再恢复，请务必谨慎操作！"
            "如果当前数据库中有需要的数据，请务必先执行备份！现在要继续执行恢复操作么？");
        const QString twoLines = QStringLiteral(
            "有3名会员的所属工会仍为修改前的路径（如“总工会一分会”），不同步更新时该部门的操作员将看不到这些会员。\n"
            "确定要同时更新这些会员的所属工会部门信息么？（取消则不保存）");
        QTest::newRow("asker not yet shown") << false << QStringLiteral("数据保存成功！");
        QTest::newRow("asker shown") << true << QStringLiteral("数据保存成功！");
        QTest::newRow("asker shown, a long text") << true << longText;
        QTest::newRow("asker shown, two long lines") << true << twoLines;
        QTest::newRow("asker not yet shown, a long text") << false << longText;
    }
    void messageBoxesCentreOnTheAskingWindow() {
        QFETCH(bool, askerShown);
        QFETCH(QString, text);
        QWidget asker;
        asker.resize(500, 400);
        asker.move(650, 300);
        auto* box = new QLineEdit(&asker);
        box->move(20, 20);
        if (askerShown) {
            asker.show();
            QVERIFY(QTest::qWaitForWindowExposed(&asker));
        }
        const QPoint expected = askerShown ? framedOnScreen(asker).center() : freeArea().center();
        QRect framed;
        whenModalShown([&](QWidget& w) { framed = framedOnScreen(w); });
        prompter().information(box, text);
        QVERIFY(!framed.isEmpty());
        QVERIFY2((framed.center() - expected).manhattanLength() <= 40,
                 qPrintable(QStringLiteral("%1,%2").arg(framed.center().x()).arg(framed.center().y())));
    }

    // The list of a choice's narrow button opens under the whole field, its left edge at the
    // field's, inside the window's screen; near the screen's right edge as well.
    void choiceListsOpenUnderTheirBox() {
        QWidget window;
        window.resize(360, 120);
        window.move(freeArea().right() - 380, 200);
        ChoiceField field(QStringLiteral("编辑框_经费类别"), QStringLiteral("组合框_经费类别"), &window);
        field.setGeometry(60, 20, 200, 26);
        field.setItems({QStringLiteral("会费"), QStringLiteral("上级拨款补助收入与其他收入合计")});
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        field.combo()->showPopup();
        QWidget* popup = field.combo()->view()->window();
        QVERIFY(QTest::qWaitForWindowExposed(popup));
        const QRect list = popup->geometry();
        const QPoint boxBottomLeft = field.mapToGlobal(QPoint(0, field.height()));
        field.combo()->hidePopup();
        QVERIFY(freeArea().contains(list));
        QCOMPARE(list.left(), boxBottomLeft.x());
        QVERIFY(list.top() >= boxBottomLeft.y() - 1);
        QVERIFY(list.width() >= field.width());
    }
};

QTEST_MAIN(PlacementTest)
#include "tst_wm_placement.moc"
