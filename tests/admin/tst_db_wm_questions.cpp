// Runs on an X server with a window manager: where a question lands, frame included.
#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>
#include <QtTest>

#include "admin/DatabaseRestoreWindow.h"
#include "platform/ui/Prompter.h"
#include "support/SharedSession.h"
#include "support/TestSupport.h"
#include "support/WindowFrame.h"

using namespace lumetra;
using namespace lumetra::test;

namespace {
constexpr int kWait = 20000;  // ms; generous for a loaded machine
}  // namespace

// The restore's question, long as it is, opens centred over the restore window.
class QuestionsTest : public QObject {
    Q_OBJECT
    DatabaseFixture db;

private slots:
    void initTestCase() {
        QString error;
        QVERIFY2(db.setUp(&error), qPrintable(error));
        shareFixtureConnection(db);
    }

    void restoreQuestionCentresOverItsWindow() {
        DatabaseRestoreWindow w;
        w.move(60, 80);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // The frame is added by the window manager some time after the window is exposed. Until
        // then the framed rectangle is no taller than the window itself, and a centre taken from
        // it would miss the title bar.
        QVERIFY(QTest::qWaitFor([&] { return framedOnScreen(w).height() > w.height(); }, kWait));
        const QPoint windowCentre = framedOnScreen(w).center();
        w.findChild<QLineEdit*>(QStringLiteral("编辑框_备份数据"))->setText(QStringLiteral("/tmp/none.bak"));
        QRect framed;
        QString asked;
        // Queued before the click because the click does not return while the question is open;
        // the timer fires inside the event loop that runs meanwhile. The lambda only records into
        // asked and framed, and the checks follow the click, since a failing QVERIFY in here would
        // leave the lambda and not the test.
        QTimer::singleShot(0, [&] {
            QMessageBox* box = nullptr;
            if (!QTest::qWaitFor([&] { return (box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())); },
                                 kWait))
                return;
            asked = box->text();
            // A box still unframed after the wait is not measured: the check then fails.
            if (QTest::qWaitFor([&] { return framedOnScreen(*box).height() > box->height(); }, kWait))
                framed = framedOnScreen(*box);
            // Done whether or not a frame was measured, otherwise the box would stay open and the
            // click below would never return.
            box->done(QMessageBox::Cancel);
        });
        QTest::mouseClick(w.findChild<QWidget*>(QStringLiteral("按钮_确定恢复")), Qt::LeftButton);
        QVERIFY2(asked.startsWith(QStringLiteral("执行恢复操作")), qPrintable(asked));
        // Still the default, empty rectangle if no box appeared or it never got a frame.
        QVERIFY(!framed.isEmpty());
        // The horizontal and vertical offsets are added together: 25 and 10 pixels make 35 and
        // pass, 30 and 15 make 45 and fail.
        QVERIFY2((framed.center() - windowCentre).manhattanLength() <= 40, qPrintable(QStringLiteral("%1,%2 over %3,%4")
                                                                                          .arg(framed.center().x())
                                                                                          .arg(framed.center().y())
                                                                                          .arg(windowCentre.x())
                                                                                          .arg(windowCentre.y())));
        w.reject();
    }
};

QTEST_MAIN(QuestionsTest)
#include "tst_db_wm_questions.moc"
