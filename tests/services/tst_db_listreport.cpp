/*
 * Prints a member list to a PDF and reads its text back, then checks what a failing query tells
 * the user. Three members are inserted once; the first test selects two of them by union, the
 * second queries a table that does not exist. The PDF folder is a program-wide setting, so each
 * test sets a folder of its own and takes it back after printing.
 */
#include <QtTest>

#include "platform/ui/Prompter.h"
#include "platform/ui/ReportOutput.h"
#include "services/ListReport.h"
#include "support/PdfText.h"
#include "support/TestSupport.h"

using namespace lumetra;

// The list report of real rows: a bound query on the program's connection, on both engines.
class TestDbListReport : public QObject {
    Q_OBJECT

    test::DatabaseFixture m_db;

private slots:
    void initTestCase() {
        QString error;
        QVERIFY2(m_db.setUp(&error), qPrintable(error));
        const QString insert = QStringLiteral(
            "INSERT INTO \"会员信息表\" (\"会员编号\", \"姓名\", \"性别\", \"出生日期\", \"所属工会\", \"备注\") "
            "VALUES (?, ?, ?, ?, ?, ?)");
        // The second member's date, 1899-12-30, is the value the report treats as empty. The third
        // belongs to another union, so it shows whether the condition was applied.
        const QList<QVariantList> members = {
            {QStringLiteral("0012"), QStringLiteral("张三"), QStringLiteral("男"),
             QDateTime(QDate(1980, 5, 6), QTime(0, 0)), QStringLiteral("机关工会"), QStringLiteral("退休返聘")},
            {QStringLiteral("0100"), QStringLiteral("李四"), QStringLiteral("女"),
             QDateTime(QDate(1899, 12, 30), QTime(0, 0)), QStringLiteral("机关工会"), QString()},
            {QStringLiteral("0200"), QStringLiteral("王五"), QStringLiteral("男"),
             QDateTime(QDate(1975, 11, 30), QTime(0, 0)), QStringLiteral("车间工会"), QString()}};
        for (const QVariantList& m : members) {
            const ExecResult r = m_db.connection->execute(insert, m);
            QVERIFY2(r.ok && r.rowsAffected == 1, qPrintable(r.error));
        }
    }

    void printsTheBoundQuery() {
        const QString folder = m_db.folder->file(QStringLiteral("pdf"));
        ReportOutput::setPdfFolder(folder);
        // The union appears twice: once as text for the report and once as the value bound to the
        // "?" in the query.
        PrintQueryListReport(
            QStringLiteral("会员花名册"), QStringLiteral("机关工会"), *m_db.connection,
            QStringLiteral("SELECT \"会员编号\", \"姓名\", \"性别\", \"出生日期\", \"所属工会\", \"备注\" "
                           "FROM \"会员信息表\" WHERE \"所属工会\" = ? ORDER BY \"会员编号\""),
            {QStringLiteral("机关工会")});
        ReportOutput::setPdfFolder({});
        QCOMPARE(ReportOutput::lastPdf(), folder + QStringLiteral("/preview-0001.pdf"));
        const QString text = test::pdfText(ReportOutput::lastPdf());
        // One form feed, as the two rows fit on a single page.
        QCOMPARE(text.count(QLatin1Char('\f')), 1);
        // The leading 1 is a running number the query does not supply, and the date is printed as
        // 1980/05/06. The columns are matched with any run of blanks between them, so their widths
        // may change.
        QVERIFY2(
            QRegularExpression(QStringLiteral(R"((?m)^\s*1\s+0012\s+张三\s+男\s+1980/05/06\s+机关工会\s+退休返聘\s*$)"))
                .match(text)
                .hasMatch(),
            qPrintable(text));
        // The empty date prints nothing; the other union's member is not selected.
        QVERIFY2(
            QRegularExpression(QStringLiteral(R"((?m)^\s*2\s+0100\s+李四\s+女\s+机关工会\s*$)")).match(text).hasMatch(),
            qPrintable(text));
        QVERIFY(!text.contains(QStringLiteral("王五")));
    }

    void failingQueryShowsTheEngineErrorLast() {
        ScriptedPrompter scripted;
        Prompter* previous = setPrompter(&scripted);
        const QString folder = m_db.folder->file(QStringLiteral("pdf-failed"));
        ReportOutput::setPdfFolder(folder);
        PrintQueryListReport(QString(), QString(), *m_db.connection, QStringLiteral("SELECT * FROM \"无此表\""), {});
        // Folder and prompter are put back before the first check: a failing QCOMPARE leaves the
        // function at once, and the program would keep a pointer to the local prompter.
        ReportOutput::setPdfFolder({});
        setPrompter(previous);
        QCOMPARE(scripted.messages.size(), 1);
        // The cause in Chinese first, the engine's own text on the last line.
        const QStringList lines = scripted.messages.first().split(QLatin1Char('\n'));
        QCOMPARE(lines.first(), QStringLiteral("报表数据查询失败，请检查数据库连接后重试。"));
        // The last line must name the missing table, which shows that the engine's text was passed
        // on.
        QVERIFY2(lines.size() >= 2 && lines.last().startsWith(QStringLiteral("技术信息：")) &&
                     lines.last().contains(QStringLiteral("无此表")),
                 qPrintable(scripted.messages.first()));
        // No file may be left behind. The other test prints to a different folder, so its
        // preview-0001.pdf cannot be mistaken for one made here.
        QVERIFY(!QFileInfo::exists(folder + QStringLiteral("/preview-0001.pdf")));
    }
};

QTEST_MAIN(TestDbListReport)
#include "tst_db_listreport.moc"
