/*
 * Checks the controls a ControlBuilder makes for a window and an optional layout. placement()
 * makes one control of each of eight kinds and follows it through a form, a row and no layout at
 * all, comparing its name, its parent and its position. controlSettings() looks at what is
 * particular to each kind, such as echo mode, starting choice and caption, and at a builder
 * redirected with into(). The windows are never shown, because ownership and layout positions can
 * be read without that.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include "platform/ui/ControlBuilder.h"

using namespace lumetra;

class ControlBuilderTest : public QObject {
    Q_OBJECT
private slots:
    // Every kind of control carries its name and parent and lands where the layout puts it.
    void placement_data() {
        QTest::addColumn<QString>("layoutKind");
        QTest::addColumn<QString>("label");
        QTest::newRow("form row under its label") << "form"
                                                  << "用户编号";
        QTest::newRow("form row of its own") << "form"
                                             << "";
        QTest::newRow("next in a row") << "row"
                                       << "";
        QTest::newRow("no layout") << "none"
                                   << "";
    }
    void placement() {
        QFETCH(QString, layoutKind);
        QFETCH(QString, label);
        QDialog window;
        // Stays null for the "none" rows. Otherwise the layout is constructed on the window and so
        // becomes the window's own layout.
        QLayout* layout = nullptr;
        if (layoutKind == QLatin1String("form")) layout = new QFormLayout(&window);
        if (layoutKind == QLatin1String("row")) layout = new QHBoxLayout(&window);
        const ControlBuilder make(&window, layout);
        // A braced list is evaluated from left to right, so the controls are made in the order
        // written. The checks below rely on it: index i is also the expected form row or layout
        // position.
        const QList<QWidget*> made{make.box(QStringLiteral("编辑框_甲"), label),
                                   make.passwordBox(QStringLiteral("编辑框_乙"), label),
                                   make.combo(QStringLiteral("组合框_丙"), {}, {}, label),
                                   make.dateBox(QStringLiteral("日期框_丁"), QDate(2024, 5, 6), label),
                                   make.button(QStringLiteral("按钮_戊"), QStringLiteral("保存")),
                                   make.label(QStringLiteral("标签_己"), QStringLiteral("提示")),
                                   make.checkBox(QStringLiteral("选择框_庚"), QStringLiteral("显示全部")),
                                   make.group(QStringLiteral("分组框_辛"), QStringLiteral("信息"))};
        const QStringList names{"编辑框_甲", "编辑框_乙", "组合框_丙", "日期框_丁",
                                "按钮_戊",   "标签_己",   "选择框_庚", "分组框_辛"};
        for (int i = 0; i < made.size(); ++i) {
            QCOMPARE(made[i]->objectName(), names[i]);
            QCOMPARE(made[i]->parentWidget(), &window);
            QCOMPARE(window.findChild<QWidget*>(names[i]), made[i]);
            if (auto* form = qobject_cast<QFormLayout*>(layout)) {
                // Starts at -1, so a control that is not in the form cannot pass for row 0.
                int row = -1;
                QFormLayout::ItemRole role{};
                form->getWidgetPosition(made[i], &row, &role);
                // Each control takes one row, whether or not it was given a label.
                QCOMPARE(row, i);
            } else if (layout) {
                // indexOf() gives -1 for a widget the layout does not hold.
                QCOMPARE(layout->indexOf(made[i]), i);
            } else {
                // Without a layout the builder still sets name and parent, but must not install a
                // layout by itself.
                QCOMPARE(window.layout(), nullptr);
            }
        }
        if (auto* form = qobject_cast<QFormLayout*>(layout)) {
            QCOMPARE(form->rowCount(), made.size());
            // labelForField() returns null for a row without a label, which is read as an empty
            // text here.
            auto* shown = qobject_cast<QLabel*>(form->labelForField(made[0]));
            QCOMPARE(shown ? shown->text() : QString(), label);
            // Controls that carry their own caption never get a form label.
            QCOMPARE(form->labelForField(made[4]), nullptr);
        }
    }

    void controlSettings() {
        QDialog window;
        auto* row = new QHBoxLayout(&window);
        const ControlBuilder make(&window, row);
        QCOMPARE(make.passwordBox(QStringLiteral("编辑框_密码"))->echoMode(), QLineEdit::Password);
        QCOMPARE(make.box(QStringLiteral("编辑框_名称"))->echoMode(), QLineEdit::Normal);

        QComboBox* combo = make.combo(QStringLiteral("组合框_排序方式"), {"正序", "倒序"}, QStringLiteral("倒序"));
        QCOMPARE(combo->count(), 2);
        QCOMPARE(combo->currentText(), QStringLiteral("倒序"));
        // Without a starting choice the first entry is the current one.
        QCOMPARE(make.combo(QStringLiteral("组合框_空"), {"甲", "乙"})->currentText(), QStringLiteral("甲"));

        QDateEdit* date = make.dateBox(QStringLiteral("日期框_起始日期"), QDate(2024, 2, 29));
        QCOMPARE(date->date(), QDate(2024, 2, 29));
        QVERIFY(date->calendarPopup());

        // Enter in a dialog's box presses none of its buttons.
        QPushButton* button = make.button(QStringLiteral("按钮_保存"), QStringLiteral("保存"));
        QCOMPARE(button->text(), QStringLiteral("保存"));
        QVERIFY(!button->autoDefault());
        QCOMPARE(make.checkBox(QStringLiteral("选择框_同步"), QStringLiteral("同步"))->text(), QStringLiteral("同步"));
        QCOMPARE(make.group(QStringLiteral("分组框1"))->title(), QString());

        // into() keeps the parent and changes only where controls go.
        auto* other = new QHBoxLayout;
        // The new layout has no owner until the row takes it in, and through the row it belongs to
        // the window.
        row->addLayout(other);
        QLineEdit* moved = make.into(other).box(QStringLiteral("编辑框_其他"));
        QCOMPARE(moved->parentWidget(), &window);
        QCOMPARE(other->indexOf(moved), 0);
        // The row holds the inner layout as an item but not that layout's widgets, so -1 shows
        // that the control did not go into both.
        QCOMPARE(row->indexOf(moved), -1);
    }
};

QTEST_MAIN(ControlBuilderTest)
#include "tst_controlbuilder.moc"
