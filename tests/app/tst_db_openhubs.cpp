/*
 * Opens a member hub, changes the members through another window and checks that the hub's count
 * label and list follow without the test touching the hub again. One data row runs the append
 * import on a workbook written here, the other registers two deaths. Both changes go through the
 * windows' own fields and buttons, while the hub, the import and the seeding work on the one
 * shared fixture database. That database is seeded anew before each row, so the expected numbers
 * always start from the same five members.
 */
#include <QComboBox>
#include <QListWidget>
#include <QTemporaryDir>
#include <QtTest>

#include "members/DeathRegistrationWindow.h"
#include "members/MemberHubActions.h"
#include "members/tst_db_memberhub_seed.h"
#include "platform/Clock.h"
#include "platform/ui/Desktop.h"
#include "platform/xlsx/XlsxWriter.h"
#include "statistics/ExcelAppendImportWindow.h"
#include "support/ModalScript.h"
#include "support/SharedSession.h"

using namespace lumetra;
using namespace lumetra::test;
using namespace hubtest;

// An open member hub follows changes of members made in other windows: its list and count are
// loaded again after the change.
class OpenHubsTest : public QObject {
    Q_OBJECT
    HubOpenerTable hubOpeners = makeHubOpenerTable();
    HubFixture fixture;
    QTemporaryDir dir;

    static QString count(MemberHubWindow& hub) { return textOf(hub, QStringLiteral("透明标签_汇总显示")); }

    // Three new members through the append import, from a workbook of 会员编号, 姓名, 在册状态.
    void importThreeMembers() {
        const QString file = dir.filePath(QStringLiteral("new.xlsx"));
        {
            // The writer lives in its own block so that it is closed and destroyed before the
            // import opens the file. Closing explicitly lets a failed write be reported with its
            // error.
            XlsxWriter w(file);
            QVERIFY(w.isValid());
            const QStringList rows{"会员编号|姓名|在册状态", "N001|新甲|在册", "N002|新乙|在册", "N003|新丙|在册"};
            for (int r = 0; r < rows.size(); ++r) {
                const QStringList cells = rows[r].split(QLatin1Char('|'));
                for (int c = 0; c < cells.size(); ++c) w.writeText(r, c, cells[c], XlsxWriter::CellFormat::Text);
            }
            QString error;
            QVERIFY2(w.close(&error), qPrintable(error));
        }
        ApplicationContext& ctx = appContext();
        // The import window takes its target table, key and excluded fields from the shared
        // application context, so these are set before it is built.
        ctx.importTargetTable = QStringLiteral("会员信息表");
        ctx.importKeyField = QStringLiteral("会员编号");
        ctx.importExcludedFields = {QStringLiteral("会员ID")};
        ExcelAppendImportWindow w;
        // Answers the file chooser with the workbook's path, so no dialog waits for an operator;
        // the hook is static and is therefore emptied right after the click.
        Desktop::setChooserHook([file](const QString&, const QString&) { return file; });
        click(w, QStringLiteral("按钮_选择"));
        Desktop::setChooserHook({});
        // The range ends at the last cell written: three columns reach C, and the heading plus
        // three members make row 4.
        setText(w, QStringLiteral("编辑框_终止列"), QStringLiteral("C"));
        setText(w, QStringLiteral("编辑框_终止行"), QStringLiteral("4"));
        click(w, QStringLiteral("按钮_读入表列"));
        click(w, QStringLiteral("按钮_读入接收字段"));
        // Picks the same three names in the same order on both sides, so that each exported column
        // meets the receiving field of its own name. The item is looked up by its text on every
        // pass, so a list that changes after a click does no harm.
        for (const auto& [list, button] :
             {std::pair{"列表框_可导出字段", "按钮_导出字段选择"}, std::pair{"列表框_可接收字段", "按钮_接收字段选择"}})
            for (const char* name : {"会员编号", "姓名", "在册状态"}) {
                auto* l = w.findChild<QListWidget*>(QString::fromUtf8(list));
                QVERIFY(l);
                const auto found = l->findItems(QString::fromUtf8(name), Qt::MatchExactly);
                QVERIFY2(!found.isEmpty(), name);
                l->setCurrentItem(found.first());
                click(w, QString::fromUtf8(button));
            }
        auto* numbering = w.findChild<QComboBox*>(QStringLiteral("组合框_是否自动编号"));
        QVERIFY(numbering);
        // Automatic numbering is switched off because the test expects the workbook's own numbers,
        // N001 to N003, in the hub.
        numbering->setCurrentIndex(numbering->findText(QStringLiteral("否")));
        click(w, QStringLiteral("按钮_执行导入"));
    }

private slots:
    void initTestCase() {
        QString error;
        QVERIFY2(fixture.setUp(&error), qPrintable(error));
        shareFixtureConnection(fixture.db);
        QVERIFY(dir.isValid());
        Clock::set(QDateTime(QDate(2026, 6, 1), QTime(9, 0)));
    }
    void cleanupTestCase() { Clock::set({}); }
    void init() {
        // Undoes what the previous row did to the members; without it the imported N001 to N003
        // would still be there when the deaths are counted.
        reseed(*fixture.db.connection);
        fixture.prompts = ScriptedPrompter();
        logInAs(QStringLiteral("admin"));
        appContext().organisationFilter.clear();
    }

    void hubFollowsChangesMadeElsewhere_data() {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<QString>("label");
        // Five seeded members and three imported give 8; the deaths of M002 and M003 leave 5 - 2 =
        // 3.
        QTest::newRow("an import") << "import"
                                   << numbers({"M001", "M002", "M003", "M007", "M008", "N001", "N002", "N003"})
                                   << "当前显示数据量：8条";
        QTest::newRow("a death registration of two")
            << "deaths" << numbers({"M001", "M007", "M008"}) << "当前显示数据量：3条";
    }
    void hubFollowsChangesMadeElsewhere() {
        QFETCH(QString, change);
        QFETCH(QStringList, expected);
        QFETCH(QString, label);
        MemberHubWindow hub(hubOpeners);
        QCOMPARE(count(hub), QStringLiteral("当前显示数据量：5条"));
        if (change == QStringLiteral("import")) {
            importThreeMembers();
        } else {
            DeathRegistrationWindow w({QStringLiteral("M002"), QStringLiteral("M003")});
            setText(w, QStringLiteral("编辑框_亡故原因"), QStringLiteral("病故"));
            click(w, QStringLiteral("按钮_确定"));
        }
        // Any message shown during the change fails the row here, before the hub is looked at.
        QCOMPARE(fixture.prompts.messages, QStringList());
        // Retried while events are processed, as the hub may reload only after the other window is
        // done. The list is compared once, so it has to come after the label has settled.
        QTRY_COMPARE(count(hub), label);
        QCOMPARE(listed(hub), expected);
    }
};

QTEST_MAIN(OpenHubsTest)
#include "tst_db_openhubs.moc"
