// Evaluations: the pivot summary across items, modes and identities, the record window's own
// behaviour, and the member's evaluation report, on the test engine.

#include <QBuffer>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include "core/ApplicationContext.h"
#include "platform/Clock.h"
#include "platform/DateText.h"
#include "platform/report/Report.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/Prompter.h"
#include "platform/ui/RefillingComboBox.h"
#include "platform/ui/ReportOutput.h"
#include "records/BatchRecordWindow.h"
#include "records/EvaluationRecords.h"
#include "records/RecordPrints.h"
#include "records/SingleRecordWindow.h"
#include "records/SummaryWindow.h"
#include "services/TextFormat.h"
#include "support/GridInput.h"
#include "support/ModalScript.h"
#include "support/PdfText.h"
#include "support/RecordSeed.h"
#include "support/TestSupport.h"

using namespace lumetra;
using namespace lumetra::test;

namespace {
// Midnight at the start of the day in local time. Seeds and expected values both go through this
// helper, so a stored date can be compared as a whole QDateTime without a stray time of day.
QDateTime day(int y, int m, int d) {
    return QDate(y, m, d).startOfDay();
}
const QString kLong = QStringLiteral("思想政治表现与遵守劳动纪律及团结协作情况综合考评项目");  // 27 characters
// Holds a single and a double quote, the SQL delimiters for texts and for names. Since an item
// becomes a result column as well as a compared value, it breaks the summary if either use is not
// escaped.
const QString kQuoted = QStringLiteral("丙'丁\"戊");

// Every row of a summary as "cell|cell|…" under its field names, which come first.
QStringList table(Connection& c, const PositionalSummary& s) {
    Recordset rs;
    // A failed query comes back as one line with the database's message, so the QCOMPARE in the
    // calling test prints the reason next to the expected rows.
    if (!QueryPositionalSummary(c, s, rs)) return {QStringLiteral("failed: ") + c.lastError()};
    // The field names go in before the loop, so a query that finds nothing still gives one line,
    // and an empty result differs from a failed one.
    QStringList out{rs.fieldNames().join(QLatin1Char('|'))};
    for (rs.moveFirst(); !rs.eof(); rs.moveNext()) {
        QStringList cells;
        for (int f = 0; f < rs.fieldCount(); ++f) cells << Recordset::valueText(rs.value(f));
        out << cells.join(QLatin1Char('|'));
    }
    return out;
}
// A plain red portrait picture, encoded to JPEG in memory. JPEG is lossy, which is why
// memberReport accepts a red value above 200 instead of an exact colour.
QByteArray photo() {
    QImage image(120, 160, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    // QImage::save needs a device open for writing; the buffer writes straight into bytes.
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG");
    return bytes;
}
}  // namespace

// All tests share one database. initTestCase stores seven evaluations, KP20160001 to KP20160007,
// and later tests count rows and expect the next number to be KP20160008. A test that stores
// records therefore has to delete them at its end, because init resets the prompter and the item
// list but not the evaluations.
class EvaluationsTest : public QObject {
    Q_OBJECT
    DatabaseFixture db;
    // Stands in for the message boxes and collects their texts in messages, so a test can check
    // what the user would have been told.
    ScriptedPrompter prompts;
    Prompter* previous = nullptr;
    // Dereferences the fixture's connection, so it can be used once db.setUp has succeeded.
    Connection& c() { return *db.connection; }

    // Stores one evaluation directly, without a window. The evaluated period is the same for all
    // of them, so the date in done is what separates them in searches and groups. QVERIFY in a
    // helper records the failure but returns from the helper alone; the calling test runs on.
    void evaluation(const char* number, const char* member, const QString& item, double score, const QDateTime& done) {
        QVERIFY(seedRecord(c(), QStringLiteral("会员考评记录表"), QString::fromLatin1(number),
                           QString::fromLatin1(member),
                           {{QStringLiteral("考评项目"), item},
                            {QStringLiteral("考评得分"), score},
                            {QStringLiteral("考评执行日期"), done},
                            {QStringLiteral("考评起始日期"), day(2016, 1, 1)},
                            {QStringLiteral("考评截止日期"), day(2016, 3, 31)}})
                    .ok);
    }
    // Replaces the whole item list. The order of the argument is the order the tests later expect
    // for columns and drop-down entries, and a name may occur twice. Names are bound as
    // parameters, so quotes in them need no escaping here.
    void setItems(const QStringList& items) {
        QVERIFY(c().execute(QStringLiteral("DELETE FROM \"会员考评项目表\"")));
        for (const QString& item : items)
            QVERIFY(c().execute(QStringLiteral("INSERT INTO \"会员考评项目表\" (\"考评项目\") VALUES (?)"), {item}));
    }

private slots:
    // Runs once, before all tests. The fixture must be up before c() is used, and the clock is
    // fixed at 1 June 2016 because the proposed date and the year in the record numbers are
    // compared with literal texts.
    void initTestCase() {
        QString error;
        QVERIFY2(db.setUp(&error), qPrintable(error));
        appContext().sharedConnection = db.connection.get();
        previous = setPrompter(&prompts);
        Clock::set(QDateTime(QDate(2016, 6, 1), QTime(9, 0)));
        // Both tables are emptied first, so the members and evaluations seeded below are all that
        // the summaries can find.
        emptyTables(c(), {QStringLiteral("会员考评记录表"), QStringLiteral("会员信息表")});
        QVERIFY(seedMember(c(), QStringLiteral("E1"), QStringLiteral("张三")).ok);
        // E2 differs from the others in identity and state. The pivot rows expect this member
        // under 离退休会员, and also in the unfiltered summary in spite of the state 转出.
        QVERIFY(
            seedMember(c(), QStringLiteral("E2"), QStringLiteral("李四"), QStringLiteral("S03"), QStringLiteral("转出"))
                .ok);
        QVERIFY(seedMember(c(), QStringLiteral("E3"), QStringLiteral("王五")).ok);
        const QString a = QStringLiteral("甲"), b = QStringLiteral("乙");
        // 甲, 乙, 甲 on one day, 甲 again on another.
        evaluation("KP20160001", "E1", a, 80, day(2016, 3, 5));
        // The summary has one row per member and day: 80 + 5 make 85 for 甲 on 5 March, beside 70.5
        // for 乙, while the 90 of 1 April gets a row of its own.
        evaluation("KP20160002", "E1", b, 70.5, day(2016, 3, 5));
        evaluation("KP20160003", "E1", a, 5, day(2016, 3, 5));
        evaluation("KP20160004", "E1", a, 90, day(2016, 4, 1));
        // Two items on one day for E2 give a single row with 60 and 66 in their own columns, under
        // the two names that are hardest to use as column names.
        evaluation("KP20160005", "E2", kQuoted, 60, day(2016, 3, 5));
        evaluation("KP20160006", "E2", kLong, 66, day(2016, 3, 5));
        // An item no longer in the list shows nowhere.
        evaluation("KP20160007", "E2", QStringLiteral("旧项目"), 99, day(2016, 3, 5));
    }
    // The installed prompter is a member of this object, so the earlier one has to be put back
    // before the object goes away.
    void cleanupTestCase() {
        setPrompter(previous);
        Clock::set({});
    }
    // Qt Test calls this before each test function and again before each data row, so messages and
    // item list never carry over from one row to the next.
    void init() {
        prompts = ScriptedPrompter();
        // 甲 is listed twice on purpose: the summary and the drop-down must both show it once,
        // which turns these five entries into four names.
        setItems({QStringLiteral("甲"), QStringLiteral("乙"), QStringLiteral("甲"), kQuoted, kLong});
    }

    // search: mode;keyword;start;end;identity. Rows: the header, then 会员编号|姓名|甲|乙|quoted|long.
    void pivot_data() {
        QTest::addColumn<QString>("search");
        QTest::addColumn<QStringList>("rows");
        // The expected header is built from the same constants as the item list, so the quoted and
        // the long name must come back unchanged as field names.
        const QString header = QStringLiteral("会员编号|姓名|甲|乙|") + kQuoted + QLatin1Char('|') + kLong;
        // Empty cells, not zeros, stand for items without an evaluation on that day. E1 has two
        // lines because its evaluations fall on two days.
        const QString e1a = QStringLiteral("E1|张三|85|70.5||"), e1b = QStringLiteral("E1|张三|90|||");
        // The 99 points of 旧项目 have no column here and change neither 60 nor 66.
        const QString e2 = QStringLiteral("E2|李四|||60|66");
        // Mode 0 uses neither keyword nor dates. The expected order is by member and then by day,
        // so 5 March stands before 1 April.
        QTest::newRow("all members, every state") << "0;;;;" << QStringList{header, e1a, e1b, e2};
        QTest::newRow("identity by name") << "0;;;;在职会员" << QStringList{header, e1a, e1b};
        QTest::newRow("identity of a transferred member") << "0;;;;离退休会员" << QStringList{header, e2};
        // A filter that matches nobody gives the header line alone, not an error.
        QTest::newRow("identity without members") << "0;;;;在职非会员" << QStringList{header};
        QTest::newRow("keyword") << "1;李;;;" << QStringList{header, e2};
        // Unescaped, % would be a wildcard matching all names, and three rows would come back
        // instead of none.
        QTest::newRow("keyword % is itself") << "1;%;;;" << QStringList{header};
        // Start and end are the same day, so both limits have to be inclusive for the 90 points of
        // 1 April to be found.
        QTest::newRow("period of one day") << "2;;2016-04-01;2016-04-01;" << QStringList{header, e1b};
        // The identity filter applies on top of the period: E1 also has evaluations in March but
        // is left out.
        QTest::newRow("period and identity") << "2;;2016-03-01;2016-03-31;离退休会员" << QStringList{header, e2};
        // Mode 3 combines both conditions: the keyword leaves E1, and the period then drops the
        // row of 1 April.
        QTest::newRow("keyword and period") << "3;张;2016-03-01;2016-03-31;" << QStringList{header, e1a};
    }
    void pivot() {
        QFETCH(QString, search);
        QFETCH(QStringList, rows);
        // split keeps empty parts, so "0;;;;" still yields five pieces and p[4] exists for each
        // data row.
        const QStringList p = search.split(QLatin1Char(';'));
        SummaryQueryInput in;
        in.mode = p[0].toInt();
        in.keywordPattern = EscapeLikeKeyword(p[1]);
        in.keywordColumn = QStringLiteral("姓名");
        in.dateColumn = QStringLiteral("考评执行日期");
        // An empty text parses to an invalid QDate. The rows that leave the dates empty use modes
        // 0 and 1, which search without a period.
        in.periodStart = QDate::fromString(p[2], QStringLiteral("yyyy-MM-dd"));
        in.periodEnd = QDate::fromString(p[3], QStringLiteral("yyyy-MM-dd"));
        in.identityName = p[4];
        const PositionalSummary s = BuildEvaluationSummaryQuery(c(), in);
        // totals names the columns to be summed. It has to follow the item list without the second
        // 甲, and is checked apart from the rows because the grid's 合计 depends on it.
        QCOMPARE(s.totals, (QStringList{QStringLiteral("甲"), QStringLiteral("乙"), kQuoted, kLong}));
        QCOMPARE(table(c(), s), rows);
    }

    // Without items the summary lists 会员编号 and 姓名 only.
    void pivotWithoutItems() {
        // No restoring is needed afterwards, since init fills the list again before the next test.
        setItems({});
        const PositionalSummary s = BuildEvaluationSummaryQuery(c(), SummaryQueryInput{});
        // Rows are still grouped by day without item columns: E1 appears twice for its two days,
        // E2 once because both of its listed items fall on 5 March.
        QCOMPARE(table(c(), s), (QStringList{"会员编号|姓名", "E1|张三", "E1|张三", "E2|李四"}));
    }

    // The window shows the item columns under their names with a 合计 row, and prints them.
    void summaryWindow() {
        SummaryWindow w(evaluationSummary(), c());
        const DataGrid& g = w.grid();
        // Row 0 holds the titles. The item columns start at 3, after a leading column, 会员编号 and
        // 姓名, and run to 6 for the four items.
        QCOMPARE(g.text(0, 3), QStringLiteral("甲"));
        QCOMPARE(g.text(0, 6), kLong);
        // Five rows are the titles, three result rows and 合计 in row 4.
        QCOMPARE(g.rowCount(), 5);
        QCOMPARE(g.text(4, 0), QStringLiteral("合计"));
        // 85 + 90 over the two rows of E1; empty cells add nothing. 乙 has one value, so its total
        // is 70.5 with the decimal kept.
        QCOMPARE(g.text(4, 3), QStringLiteral("175"));
        QCOMPARE(g.text(4, 4), QStringLiteral("70.5"));
        // The count covers the result rows and leaves out the titles and 合计.
        QCOMPARE(textOf(w, QStringLiteral("透明标签1")), QStringLiteral("当前显示记录数：3"));
        QTemporaryDir pdfs;
        // With a folder set, printing writes a PDF there, which lastPdf names afterwards. The
        // temporary directory deletes its content when it goes out of scope, so the text must be
        // read before the test returns.
        ReportOutput::setPdfFolder(pdfs.path());
        click(w, QStringLiteral("按钮_打印当前表单"));
        // Reset before the checks, because a failing QVERIFY leaves the function at once and later
        // prints would then go to a deleted folder.
        ReportOutput::setPdfFolder({});
        const QString text = pdfRawText(ReportOutput::lastPdf());
        QVERIFY2(text.contains(QStringLiteral("70.5")) && text.contains(QStringLiteral("李四")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("乙")), qPrintable(text));
    }

    // 新增 proposes today; an empty score stores 0 and 85.125 stays 85.125; an empty 执行日期 shows
    // empty; 修改 after a new save changes that record; a click on 合计 shows no record.
    void recordWindow() {
        // Set before the window is built, since the window takes its member from the context when
        // it opens.
        appContext().currentMemberNumber = QStringLiteral("E3");
        SingleRecordWindow w(evaluationKind(), c());
        QCOMPARE(textOf(w, QStringLiteral("编辑框_党员编号")), QStringLiteral("E3"));
        // No evaluations: the titles and one empty row, no 合计.
        QCOMPARE(w.historyGrid().rowCount(), 2);
        QCOMPARE(w.historyGrid().text(1, 1), QString());
        // The items once each, in the list's order.
        auto* items = w.findChild<RefillingComboBox*>(QStringLiteral("组合框_考评项目"));
        QVERIFY(items);
        // The list is refilled when the popup is about to open. Emitting the signal triggers that
        // without showing a popup.
        emit items->aboutToShowPopup();
        QStringList offered;
        for (int i = 0; i < items->count(); ++i) offered << items->itemText(i);
        QCOMPARE(offered, (QStringList{QStringLiteral("甲"), QStringLiteral("乙"), kQuoted, kLong}));
        click(w, QStringLiteral("按钮_新增"));
        // The number follows the highest one stored for the year, KP20160007, even though that
        // record belongs to another member.
        QCOMPARE(textOf(w, QStringLiteral("编辑框_记录编号")), QStringLiteral("KP20160008"));
        QCOMPARE(textOf(w, QStringLiteral("编辑框_考评执行日期")), QStringLiteral("2016年6月1日"));
        // Users choose an item through the drop-down and cannot type one. setText below writes to
        // the box directly, which read-only does not prevent.
        QVERIFY(w.findChild<QLineEdit*>(QStringLiteral("编辑框_考评项目"))->isReadOnly());
        QVERIFY(!isEnabled(w, "按钮_删除") && isEnabled(w, "按钮_打印考评报表") && isEnabled(w, "按钮_考评项目设置"));
        setText(w, QStringLiteral("编辑框_考评起始日期"), QStringLiteral("2016年1月1日"));
        setText(w, QStringLiteral("编辑框_考评截止日期"), QStringLiteral("2016年3月31日"));
        click(w, QStringLiteral("按钮_保存"));
        // 考评项目 is the one required box still empty. The refusal keeps the window in its adding
        // state, so filling that box and saving again is enough.
        QCOMPARE(prompts.messages, QStringList{QStringLiteral("标红的信息必须录入，请录入后再保存！")});
        setText(w, QStringLiteral("编辑框_考评项目"), QStringLiteral("甲"));
        click(w, QStringLiteral("按钮_保存"));
        // Reads one column of one record. A column name cannot be bound as a parameter, so it is
        // put into the SQL text, while the number is bound.
        const auto stored = [this](const char* column, const char* number) {
            return c().scalar(QStringLiteral("SELECT \"%1\" FROM \"会员考评记录表\" WHERE \"记录编号\" = ?")
                                  .arg(QString::fromUtf8(column)),
                              {QString::fromLatin1(number)});
        };
        // The score box was never touched, and the record holds 0.
        QCOMPARE(stored("考评得分", "KP20160008").toDouble(), 0.0);
        QCOMPARE(stored("考评执行日期", "KP20160008").toDateTime(), day(2016, 6, 1));
        // 修改 right after the save changes the new record.
        click(w, QStringLiteral("按钮_修改"));
        // The third decimal would be lost if the score were handled like an amount of money and
        // rounded to two places.
        setText(w, QStringLiteral("编辑框_考评得分"), QStringLiteral("85.125"));
        setText(w, QStringLiteral("编辑框_考评执行日期"), QString());
        click(w, QStringLiteral("按钮_保存"));
        QCOMPARE(stored("考评得分", "KP20160008").toDouble(), 85.125);
        // Still one record after two saves: the second one updated the first instead of adding
        // another.
        QCOMPARE(
            c().scalar(QStringLiteral("SELECT COUNT(*) FROM \"会员考评记录表\" WHERE \"会员编号\" = 'E3'")).toInt(), 1);

        // Tick column, 序号, the table's columns and 合计.
        DataGrid& g = w.historyGrid();
        QCOMPARE(g.text(0, 0), QStringLiteral("选择"));
        QCOMPARE(g.text(0, 2), QStringLiteral("记录编号"));
        // The titles, the one record and 合计.
        QCOMPARE(g.rowCount(), 3);
        // The column is found by its title, so the check does not depend on where the table places
        // the score.
        int score = 0;
        while (score < g.colCount() && g.text(0, score) != QStringLiteral("考评得分")) ++score;
        QCOMPARE(g.text(2, score), QStringLiteral("85.125"));  // a score's total is not cut to cents
        // The argument is a grid row, not an index into the records: 1 is the first record under
        // the titles, and 2 further down is the 合计 row.
        w.LoadRecord(1);
        QCOMPARE(w.selectedRecordNumber(), QStringLiteral("KP20160008"));
        QCOMPARE(textOf(w, QStringLiteral("编辑框_考评执行日期")), QString());
        QCOMPARE(textOf(w, QStringLiteral("编辑框_考评得分")), QStringLiteral("85.125"));
        QCOMPARE(textOf(w, QStringLiteral("编辑框_考评项目")), QStringLiteral("甲"));
        // 合计 belongs to no record, so the boxes are cleared instead of keeping the previous
        // record's texts, and the score goes back to 0.
        w.LoadRecord(2);
        QCOMPARE(w.selectedRecordNumber(), QString());
        QCOMPARE(textOf(w, QStringLiteral("编辑框_记录编号")), QString());
        QCOMPARE(textOf(w, QStringLiteral("编辑框_考评项目")), QString());
        QCOMPARE(textOf(w, QStringLiteral("编辑框_考评起始日期")), QString());
        QCOMPARE(textOf(w, QStringLiteral("编辑框_考评得分")), QStringLiteral("0"));
        // Frees KP20160008 again; batchWindow expects to be given exactly that number.
        QVERIFY(c().execute(QStringLiteral("DELETE FROM \"会员考评记录表\" WHERE \"会员编号\" = 'E3'")));
    }

    // A click on the 合计 row, or on the empty row of a member without evaluations, while a
    // record is added or changed leaves the number box and the edit alone; the save stores
    // the record under its number.
    void totalRowLeavesTheEditAlone_data() {
        QTest::addColumn<bool>("withRecord");  // E3 has one evaluation: the grid ends in 合计
        QTest::addColumn<bool>("adding");      // 新增, or 修改 of that evaluation
        QTest::newRow("合计 row while adding") << true << true;
        QTest::newRow("合计 row while changing") << true << false;
        // There is no fourth combination, because a member without evaluations has nothing to
        // change.
        QTest::newRow("empty row while adding") << false << true;
    }
    void totalRowLeavesTheEditAlone() {
        QFETCH(bool, withRecord);
        QFETCH(bool, adding);
        appContext().currentMemberNumber = QStringLiteral("E3");
        // Starts from a known state, so the row count at the end depends on the two flags alone.
        QVERIFY(c().execute(QStringLiteral("DELETE FROM \"会员考评记录表\" WHERE \"会员编号\" = 'E3'")));
        // Score 50 and item 乙 differ from what is typed below, so reading 77 back proves that the
        // record was really changed.
        if (withRecord) evaluation("KP20169000", "E3", QStringLiteral("乙"), 50, day(2016, 5, 1));
        SingleRecordWindow w(evaluationKind(), c());
        // The window is shown because the row changes below are made as clicks on the grid.
        QVERIFY(showForInput(w));
        DataGrid& g = w.historyGrid();
        if (adding) {
            click(w, QStringLiteral("按钮_新增"));
        } else {
            // 修改 works on the selected record, so the evaluation in row 1 is clicked first.
            moveToRow(g, 1, RowMove::Click);
            click(w, QStringLiteral("按钮_修改"));
        }
        // Remembered before the click on the last row; both the box and the stored record are
        // compared with it later.
        const QString number = textOf(w, QStringLiteral("编辑框_记录编号"));
        QVERIFY(!number.isEmpty());
        setText(w, QStringLiteral("编辑框_考评项目"), QStringLiteral("甲"));
        setText(w, QStringLiteral("编辑框_考评起始日期"), QStringLiteral("2016年1月1日"));
        setText(w, QStringLiteral("编辑框_考评截止日期"), QStringLiteral("2016年3月31日"));
        setText(w, QStringLiteral("编辑框_考评得分"), QStringLiteral("77"));
        // With a record the last row is 合计 in row 2, without one it is the empty row 1.
        moveToRow(g, g.rowCount() - 1, RowMove::Click);
        // Proves that the click arrived. Without this, the checks that nothing changed would also
        // pass if the grid had ignored it.
        QCOMPARE(g.cursorRow(), g.rowCount() - 1);
        QCOMPARE(textOf(w, QStringLiteral("编辑框_记录编号")), number);
        QCOMPARE(textOf(w, QStringLiteral("编辑框_考评得分")), QStringLiteral("77"));
        QVERIFY(w.isEditing());
        // The mode matters as much as the texts: it decides whether the save inserts a record or
        // updates one.
        QCOMPARE(w.addMode(), adding);
        click(w, QStringLiteral("按钮_保存"));
        QCOMPARE(prompts.messages, QStringList());
        QCOMPARE(
            c().scalar(QStringLiteral("SELECT \"考评得分\" FROM \"会员考评记录表\" WHERE \"记录编号\" = ?"), {number})
                .toDouble(),
            77.0);
        // Adding beside the existing evaluation gives 1 + 1 = 2. Changing it, or adding to an
        // empty list, gives 1.
        QCOMPARE(
            c().scalar(QStringLiteral("SELECT COUNT(*) FROM \"会员考评记录表\" WHERE \"会员编号\" = 'E3'")).toInt(),
            1 + (withRecord && adding ? 1 : 0));
        // A click that emptied the number box would show up here as a record stored under an empty
        // number.
        QCOMPARE(c().scalar(QStringLiteral("SELECT COUNT(*) FROM \"会员考评记录表\" WHERE \"记录编号\" = ''")).toInt(),
                 0);
        QVERIFY(c().execute(QStringLiteral("DELETE FROM \"会员考评记录表\" WHERE \"会员编号\" = 'E3'")));
    }

    // The batch window gives no date and numbers the ticked members in turn.
    void batchWindow() {
        // E3 is ticked before E1, so the numbers show whether the ticked order is kept: KP20160008
        // must go to E3 and KP20160009 to E1.
        appContext().tickedMemberNumbers = QStringList{QStringLiteral("E3"), QStringLiteral("E1")};
        BatchRecordWindow w(evaluationKind(), c());
        QVERIFY(w.findChild<QPushButton*>(QStringLiteral("按钮_考评项目设置")));
        // Unlike 新增 in the single window, no date is proposed here, and the save accepts the empty
        // box.
        QCOMPARE(textOf(w, QStringLiteral("编辑框_考评执行日期")), QString());
        setText(w, QStringLiteral("编辑框_考评起始日期"), QStringLiteral("2016年1月1日"));
        setText(w, QStringLiteral("编辑框_考评截止日期"), QStringLiteral("2016年3月31日"));
        setText(w, QStringLiteral("编辑框_考评项目"), QStringLiteral("乙"));
        click(w, QStringLiteral("按钮_保存"));
        QCOMPARE(prompts.messages,
                 QStringList{QStringLiteral("批量保存完成！如要修改已录入的信息，请进入单人记录管理界面。")});
        Recordset rs;
        // The numbers have equal length, so comparing them as text picks exactly those after the
        // seeded ones.
        QVERIFY(c().query(rs, QStringLiteral("SELECT \"记录编号\", \"会员编号\", \"考评执行日期\", \"考评得分\" FROM "
                                             "\"会员考评记录表\" WHERE \"记录编号\" > 'KP20160007' ORDER BY 1")));
        QCOMPARE(rs.recordCount(), 2);
        QCOMPARE(rs.valueAt(0, 0).toString(), QStringLiteral("KP20160008"));
        QCOMPARE(rs.valueAt(0, 1).toString(), QStringLiteral("E3"));
        QCOMPARE(rs.valueAt(1, 0).toString(), QStringLiteral("KP20160009"));
        QVERIFY(isEmptyDate(rs.valueAt(0, 2)));
        QCOMPARE(rs.valueAt(1, 3).toDouble(), 0.0);
        QVERIFY(c().execute(QStringLiteral("DELETE FROM \"会员考评记录表\" WHERE \"记录编号\" > 'KP20160007'")));
    }

    // The report: the eight particulars, the photo from the stored bytes and the member's
    // evaluations as rows; a member without a birth date shows it empty; the widest date
    // (two-digit month and day) fits its column.
    void memberReport() {
        // The widest date goes to E1, so it lands in the report under test and in the check for
        // clipped texts.
        evaluation("KP20160010", "E1", QStringLiteral("甲"), 1, day(2016, 12, 28));
        QVERIFY(
            c().execute(QStringLiteral("UPDATE \"会员信息表\" SET \"照片\" = ?, \"身份证号\" = ?, \"工作岗位\" = ? "
                                       "WHERE \"会员编号\" = ?"),
                        {photo(), QStringLiteral("110101198001010011"), QStringLiteral("车工"), QStringLiteral("E1")}));
        Report r;
        // The builder returns false on failure and leaves the reason in errorText, which is
        // printed with the failed check.
        QVERIFY2(buildMemberEvaluationReport(r, c(), QStringLiteral("E1")), qPrintable(r.errorText()));
        QCOMPARE(r.boxText(QStringLiteral("会员姓名")), QStringLiteral("张三"));
        QCOMPARE(r.boxText(QStringLiteral("当前身份")), QStringLiteral("在职会员"));
        QCOMPARE(r.boxText(QStringLiteral("出生日期")), QString());
        // The layout is examined before any PDF exists, because picture contents and clipping are
        // easier to test on page items than in a finished file.
        const ReportPages pages = r.layout();
        QVERIFY2(pages.error.isEmpty(), qPrintable(pages.error));
        // Stays false if no item on the first page comes from 照片, so a photo missing from the
        // layout fails as well as an empty or wrongly coloured one.
        bool photoShown = false;
        for (const ReportItem& i : pages.pages[0].items)
            if (i.source == QStringLiteral("照片"))
                photoShown = !i.picture.isNull() && i.picture.pixelColor(10, 10).red() > 200;
        QVERIFY(photoShown);
        const QStringList clipped = clippedTexts(pages);
        QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join(QStringLiteral("; "))));
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("kp.pdf"));
        QVERIFY(ReportOutput::writePdf(r, pdf));
        const QString text = pdfRawText(pdf);
        for (const QString& s : {QStringLiteral("E1"), QStringLiteral("张三"), QStringLiteral("110101198001010011"),
                                 QStringLiteral("车工"), QStringLiteral("单位E1"), QStringLiteral("KP20160001"),
                                 QStringLiteral("KP20160004"), QStringLiteral("2016年3月5日"), QStringLiteral("70.5")})
            QVERIFY2(text.contains(s), qPrintable(s + QStringLiteral(" missing in ") + text));
        // This number belongs to E2; finding it would mean the rows were not limited to the
        // requested member.
        QVERIFY(!text.contains(QStringLiteral("KP20160005")));
        QVERIFY(c().execute(QStringLiteral("DELETE FROM \"会员考评记录表\" WHERE \"记录编号\" = 'KP20160010'")));
    }

private:
    // A control that is not found counts as disabled, so each check for an enabled button also
    // proves that the button exists.
    static bool isEnabled(QWidget& w, const char* name) {
        auto* c = w.findChild<QWidget*>(QString::fromUtf8(name));
        return c && c->isEnabled();
    }
};

// Creates the QApplication that widgets need and runs the private slots. The .moc file is included
// after it because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(EvaluationsTest)
#include "tst_db_evaluations.moc"
