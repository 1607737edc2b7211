#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QWindow>
#include <QtTest>

#include "platform/ui/Prompter.h"

using namespace lumetra;

// The program's own message boxes: no title and no icon, the buttons in the UI's words.
class PrompterTest : public QObject {
    Q_OBJECT

    struct Seen {
        QString title;
        QMessageBox::Icon icon = QMessageBox::Information;
        QStringList buttons;
    };
    // Reads the open box once it is shown, then presses `press`.
    static void readAndPress(Seen& seen, QMessageBox::StandardButton press) {
        QTimer::singleShot(0, [&seen, press] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QVERIFY(box);
            seen.title = box->windowHandle() ? box->windowHandle()->title() : QStringLiteral("<no window>");
            seen.icon = box->icon();
            for (QAbstractButton* b : box->buttons()) seen.buttons << b->text();
            seen.buttons.sort();
            box->button(press)->click();
        });
    }

private slots:
    void boxesHaveNoTitleAndNoIcon() {
        QApplication::setApplicationName(QStringLiteral("Lumetra"));
        Seen told, asked;
        readAndPress(told, QMessageBox::Ok);
        prompter().information(nullptr, QStringLiteral("数据备份成功！"));
        readAndPress(asked, QMessageBox::Cancel);
        QCOMPARE(prompter().question(nullptr, QStringLiteral("确定要取消登录么？")), false);
        for (const Seen& seen : {told, asked}) {
            // An empty title would make the window system show the program's name instead.
            QVERIFY2(!seen.title.isEmpty() && seen.title.trimmed().isEmpty(), qPrintable(seen.title));
            QCOMPARE(seen.icon, QMessageBox::NoIcon);
        }
        QCOMPARE(told.buttons, QStringList{QStringLiteral("确定")});
        QCOMPARE(asked.buttons, (QStringList{QStringLiteral("取消"), QStringLiteral("确定")}));
    }
};

QTEST_MAIN(PrompterTest)
#include "tst_prompter.moc"
