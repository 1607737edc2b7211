/*
 * Follows reports from template text to finished output. Templates are written into a temporary
 * report folder, loaded by name, given parameters, rows, texts or pictures, and laid out into
 * pages of items placed in millimetres. Results are checked as layout items, as pixels painted by
 * paintReportPage, and as PDFs read back with pdfinfo or the support helpers. Qt Test calls
 * initTestCase first, and the other tests need it: it points the program folder at the temporary
 * one and writes the shared list.grf. The PDF folder, the modal hook and the prompter are
 * process-wide, so a test that sets one also resets it.
 */
#include <QAction>
#include <QBuffer>
#include <QFile>
#include <QPainter>
#include <QPicture>
#include <QProcess>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QToolBar>
#include <QtTest>

#include "platform/ProgramFolder.h"
#include "platform/report/Report.h"
#include "platform/ui/Desktop.h"
#include "platform/ui/Prompter.h"
#include "platform/ui/ReportOutput.h"
#include "platform/ui/ReportPreview.h"
#include "support/Glyphs.h"
#include "support/PdfText.h"

using namespace lumetra;
using lumetra::test::pdfText;

namespace {

// A one-page list: header with title and page number, a grid of three columns, a footer.
const char* const kListTemplate = R"(# test list
report page=A4 orientation=portrait margins=1,1,1,1 size=10
parameter 单位 value="默认单位"
band pageheader height=2
text 标题 rect=0,0,19,1 size=14 bold=yes align=center text="{单位}花名册"
text 页码 rect=0,1,19,1 align=right text="第{page}页/共{pages}页"
grid titleheight=0.8 rowheight=0.6
column 序号 title=序号 width=1 align=center content=rownumber
column 编号 title=会员编号 field=会员编号 width=3
column 备注 title=备注 field=备注 width=4 wrap=yes
field 会员编号 kind=text
band reportfooter height=1
text 制表 rect=0,0,19,1 text="制表：{单位}"
band pagefooter height=1
text 页脚 rect=0,0,19,1 align=center text="- {page} -"
)";

// Builds count members numbered "0001", "0002" and so on, with the notes 备注1, 备注2. longRow counts
// from 0 and puts the long note into that row; the default of -1 matches none. The values of a row
// stand in the order of the field names given to reset.
Recordset memberRows(int count, const QString& longNoteAtRow = {}, int longRow = -1) {
    QList<QList<QVariant>> rows;
    for (int i = 0; i < count; ++i)
        rows.append({QStringLiteral("%1").arg(i + 1, 4, 10, QLatin1Char('0')),
                     i == longRow ? QVariant(longNoteAtRow) : QVariant(QStringLiteral("备注%1").arg(i + 1))});
    Recordset rs;
    rs.reset({QStringLiteral("会员编号"), QStringLiteral("备注")}, {FieldKind::Text, FieldKind::Text}, rows);
    return rs;
}

// Boxes of mixed CJK and Latin text on a small page, in the report's own font: two plain, one
// rich (a letter's body).
const char* const kMixedTextTemplate = R"(# mixed scripts
report page=custom width=6 height=3 margins=0,0,0,0 size=10
band pageheader height=3
text 日期 rect=0.2,0.5,2.6,0.8 align=center valign=middle text="2026年4月"
text 姓名 rect=3.2,0.5,2.6,0.8 align=center valign=middle text="张建国 M"
richtext 正文 rect=0.2,1.6,5.6,1.2
)";

// Cards of two across and four down, each with a picture the rows do not hold.
const char* const kCardTemplate = R"(# cards
report page=A4 margins=1,1,1,1 size=10
band record height=6.6 columns=2 columngap=0.5 rowgap=0.3
picture 照片 rect=0.5,1,2,3 field=照片
text 编号 rect=4,1,4,0.8 text="{编号}"
)";

// Rows of cells whose texts are digits with and without ideographs, as the receipts and the
// statistics print them: boxes of a band and grid rows.
const char* const kRowTemplate = R"(# one baseline per row
report page=custom width=12 height=5 margins=0.5,0.5,0.5,0.5 size=10
band pageheader height=1
text 月份 rect=0,0.1,5.5,0.8 border=yes align=center text="2026年4月"
text 笔数 rect=5.5,0.1,2,0.8 border=yes align=right text="12"
text 金额 rect=7.5,0.1,3.5,0.8 border=yes align=right text="411.50"
grid titleheight=0.8 rowheight=0.6 padding=0.1
column 序号 title=序号 width=1.5 align=center content=rownumber
column 月份 title=缴费年月 field=月份 width=4
column 笔数 title=总笔数 field=笔数 width=2 align=right
column 金额 title=缴费合计 field=金额 width=3.5 align=right
field 金额 kind=currency
)";

// The lowest dark pixel in columns [from, to] within the area's rows; -1 for none.
int lowestInk(const QImage& image, const QRect& area, int from, int to) {
    // Image rows count downwards, so the lowest ink is the largest y. Starting at -1 lets a blank
    // column be told from ink in row 0. Greys of 128 and above are passed over, which leaves out
    // the faint edge of smoothed glyphs.
    int lowest = -1;
    for (int x = from; x <= to; ++x)
        for (int y = area.top(); y <= area.bottom(); ++y)
            if (qGray(image.pixel(x, y)) < 128) lowest = qMax(lowest, y);
    return lowest;
}

// The runs of columns holding ink within the area, left to right, as first and last column.
QList<QPair<int, int>> inkRuns(const QImage& image, const QRect& area) {
    QList<QPair<int, int>> runs;
    // -1 means that no run is open.
    int start = -1;
    // Goes one column past the right edge, where ink is false without a pixel being read, so that
    // a run touching the edge is closed too. With an area of columns 10 to 20 and ink in 18 to 20,
    // column 21 appends the run 18 to 20.
    for (int x = area.left(); x <= area.right() + 1; ++x) {
        const bool ink = x <= area.right() && lowestInk(image, area, x, x) >= 0;
        if (ink && start < 0) start = x;
        if (!ink && start >= 0) {
            runs.append({start, x - 1});
            start = -1;
        }
    }
    return runs;
}

// A picture of one colour as PNG bytes.
QByteArray solidPng(const QSize& size, QColor colour) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray png;
    // The buffer writes straight into png, so the encoded bytes are there once save returns.
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

// Picks the texts of one column by the source recorded in each item, in page order. Body cells
// carry the column's name as source, title cells "#title".
QStringList columnTexts(const ReportPage& page, const QString& column) {
    QStringList t;
    for (const ReportItem& i : page.items)
        if (i.source == column) t << i.text;
    return t;
}

}  // namespace

// m_dir lives as long as the test object, so the tests share its templates and PDFs, and the
// folder is removed when the object is destroyed.
class TestReport : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    // Overwrites a template of the same name, which lets the table-driven tests reuse one file
    // name for row after row. Returns the full path, which the error texts quote, or an empty
    // string when the file cannot be opened. The report folder must exist already.
    QString writeTemplate(const QString& name, const QByteArray& text) {
        QFile f(m_dir.filePath(QStringLiteral("report/") + name));
        if (!f.open(QIODevice::WriteOnly)) return {};
        f.write(text);
        return f.fileName();
    }

private slots:
    void initTestCase() {
        // Must come before writeTemplate, since opening a file does not create its folder.
        QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("report")));
        // Report looks names up in the report folder below the program folder, so from here on
        // "list.grf" means the copy in m_dir.
        ProgramFolder::setPath(m_dir.path());
        writeTemplate(QStringLiteral("list.grf"), kListTemplate);
    }

    void loadsByNameFromReportFolder() {
        Report r;
        QVERIFY2(r.load(QStringLiteral("list.grf")), qPrintable(r.errorText()));
        QCOMPARE(r.layoutTemplate().grid.columns.size(), 3);
        // The template keeps its size in the centimetres it is written in, whereas layout gives
        // pages in millimetres.
        QCOMPARE(r.layoutTemplate().pageSize, QSizeF(21.0, 29.7));
        // The value declared in the template holds until setParameter replaces it.
        QCOMPARE(r.parameter(QStringLiteral("单位")), QVariant(QStringLiteral("默认单位")));
    }

    // Each row pairs a broken template with a part of the message it must cause. Lines count from
    // 1, so the operator can find the place in the file.
    void malformedTemplatesNameFileAndLine_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("error");
        QTest::newRow("no report line") << QByteArray("grid\n") << "第 1 行有误：模板应以 report 行开始";
        // A file of comments alone has no line to blame, so this message carries no number.
        QTest::newRow("empty") << QByteArray("# nothing\n") << "不是有效的模板：缺少 report 行";
        QTest::newRow("unknown keyword") << QByteArray("report\nbox x\n") << "第 2 行有误：未知的行 box";
        QTest::newRow("misspelt attribute")
            << QByteArray("report\nband pageheader heigth=2\n") << "第 2 行有误：未知的属性 heigth";
        QTest::newRow("bad number") << QByteArray("report\ngrid rowheight=abc\n")
                                    << "第 2 行有误：rowheight 应为不小于 0 的数：abc";
        // A quote has to close on its own line; it does not run on into the next.
        QTest::newRow("open quote") << QByteArray("report\nband pageheader\ntext a rect=0,0,1,1 text=\"x\n")
                                    << "第 3 行有误：引号未闭合";
        QTest::newRow("box outside band")
            << QByteArray("report\ntext a rect=0,0,1,1\n") << "第 2 行有误：框应在 band 之后";
        QTest::newRow("rect of three") << QByteArray("report\nband pageheader\ntext a rect=0,0,1\n")
                                       << "第 3 行有误：rect 应为 4 个以逗号分隔的数：0,0,1";
        QTest::newRow("unknown paper") << QByteArray("report page=A9\n") << "第 1 行有误：未知的纸张 A9";
        QTest::newRow("custom without size")
            << QByteArray("report page=custom width=10\n") << "第 1 行有误：自定义纸张需要 width 和 height";
        // The name is acceptable but the file is not there. The row after it differs: "../x.html"
        // leads out of the report folder and is refused for its name, whether or not such a file
        // exists.
        QTest::newRow("missing picture") << QByteArray(
                                                "report\nband pageheader\npicture p rect=0,0,1,1 source=none.png\n")
                                         << "第 3 行有误：找不到文件";
        QTest::newRow("part outside folder")
            << QByteArray("report\nband pageheader\nrichtext p rect=0,0,1,1 source=../x.html\n")
            << "第 3 行有误：文件名无效：../x.html";
        // A growing box takes its room from its content: it neither shrinks nor has an inset.
        QTest::newRow("shrink on a growing box")
            << QByteArray("report\nband pageheader\ntext a rect=0,0,1,1 grow=yes shrink=yes\n")
            << "第 3 行有误：未知的属性 shrink";
        QTest::newRow("padding on a picture")
            << QByteArray("report\nband pageheader\npicture p rect=0,0,1,1 padding=0.1\n")
            << "第 3 行有误：未知的属性 padding";
    }
    void malformedTemplatesNameFileAndLine() {
        QFETCH(QByteArray, text);
        QFETCH(QString, error);
        const QString path = writeTemplate(QStringLiteral("bad.grf"), text);
        Report r;
        QVERIFY(!r.load(QStringLiteral("bad.grf")));
        // A failed load leaves the report unloaded, so the return value and isLoaded agree.
        QVERIFY(!r.isLoaded());
        // The message opens with the full path; the part with the line is searched for separately,
        // as it stands further on.
        QVERIFY2(r.errorText().startsWith(QStringLiteral("报表模板 ") + path), qPrintable(r.errorText()));
        QVERIFY2(r.errorText().contains(error), qPrintable(r.errorText()));
    }

    // A failed load keeps its error in the report, and preview then shows that error in place of
    // pages. Callers can thus load and preview without a check in between.
    void missingTemplateIsShownByThePreview() {
        ScriptedPrompter scripted;
        // Collects messages in a list instead of opening a box, which would wait for a click. The
        // earlier prompter is kept to be put back.
        Prompter* previous = setPrompter(&scripted);
        Report r;
        QVERIFY(!r.load(QStringLiteral("nonexistent.grf")));
        // With a folder set, a preview would write preview-0001.pdf, so the absence of that file
        // proves that no output was made.
        ReportOutput::setPdfFolder(m_dir.filePath(QStringLiteral("pdf-missing")));
        ReportOutput::preview(r);
        ReportOutput::setPdfFolder({});
        setPrompter(previous);
        // Load and preview together must produce exactly one message.
        QCOMPARE(scripted.messages, QStringList{QStringLiteral("报表模板文件不存在：%1")
                                                    .arg(m_dir.filePath(QStringLiteral("report/nonexistent.grf")))});
        QVERIFY(!QFileInfo::exists(m_dir.filePath(QStringLiteral("pdf-missing/preview-0001.pdf"))));
    }

    // The kind travels through the table as an int and is cast back to FieldKind in the test. An
    // empty format asks for the kind's own default text.
    void valueTexts_data() {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("text");
        const QDateTime birth(QDate(1980, 5, 6), QTime(0, 0));
        const int dt = int(FieldKind::DateTime);
        QTest::newRow("date with format") << QVariant(birth) << dt << "yyyy/MM/dd"
                                          << "1980/05/06";
        // At midnight the long text leaves the time out; the row after it has a time of day and
        // shows it down to the seconds.
        QTest::newRow("date long text") << QVariant(birth) << dt << ""
                                        << "1980年5月6日";
        QTest::newRow("date and time long text") << QVariant(QDateTime(QDate(2016, 3, 5), QTime(14, 7, 9))) << dt << ""
                                                 << "2016年3月5日14时7分9秒";
        // A date stored as text is parsed first, so the format applies to it as it does to a date
        // value.
        QTest::newRow("stored text date") << QVariant(QStringLiteral("2016-03-05 00:00:00")) << dt << "yyyy/MM/dd"
                                          << "2016/03/05";
        // A date that stands for "none" prints nothing, even when a format is given.
        QTest::newRow("empty date") << QVariant(QDateTime(QDate(1899, 12, 30), QTime(0, 0))) << dt << "yyyy/MM/dd"
                                    << "";
        QTest::newRow("null") << QVariant() << int(FieldKind::Text) << ""
                              << "";
        // Text does not pass through a number, so leading zeros survive.
        QTest::newRow("text keeps zeros") << QVariant(QStringLiteral("0012")) << int(FieldKind::Text) << ""
                                          << "0012";
        QTest::newRow("integer") << QVariant(qint64(42)) << int(FieldKind::Integer) << ""
                                 << "42";
        QTest::newRow("real shortest") << QVariant(12.5) << int(FieldKind::Real) << ""
                                       << "12.5";
        // Grouping and rounding together: 1234567.891 is cut to two decimals and gets a comma at
        // each thousand.
        QTest::newRow("real pattern") << QVariant(1234567.891) << int(FieldKind::Real) << "#,##0.00"
                                      << "1,234,567.89";
        QTest::newRow("negative grouping") << QVariant(-1234.5) << int(FieldKind::Real) << "#,##0.0"
                                           << "-1,234.5";
        // Half a cent rounds up: 30.005 becomes 30.01. Currency shows two decimals without being
        // given a format.
        QTest::newRow("currency cents") << QVariant(30.005) << int(FieldKind::Currency) << ""
                                        << "30.01";
        QTest::newRow("boolean true") << QVariant(true) << int(FieldKind::Boolean) << ""
                                      << "真";
        QTest::newRow("boolean stored 0") << QVariant(0) << int(FieldKind::Boolean) << ""
                                          << "假";
        // Binary data has no text form and prints as nothing.
        QTest::newRow("bytes") << QVariant(QByteArray("\x89PNG")) << int(FieldKind::Bytes) << ""
                               << "";
    }
    void valueTexts() {
        QFETCH(QVariant, value);
        QFETCH(int, kind);
        QFETCH(QString, format);
        QFETCH(QString, text);
        QCOMPARE(Report::valueText(value, FieldKind(kind), format), text);
    }

    // 100 rows on A4 portrait: every page repeats the column titles, the page header and
    // footer; the running numbers continue across pages; {page}/{pages} are filled in.
    void pagesBreakWithRepeatedTitles() {
        Report r;
        QVERIFY(r.load(QStringLiteral("list.grf")));
        r.setParameter(QStringLiteral("单位"), QStringLiteral("第一工会"));
        r.setRecordset(memberRows(100));
        const ReportPages pages = r.layout();
        // By the template's measures, 29.7 cm less margins of 2, page header of 2, footer of 1 and
        // titles of 0.8 leaves 23.9 cm, or 39 rows of 0.6. A hundred rows therefore need three
        // pages: 39, 39 and 22.
        QVERIFY(pages.pages.size() >= 3);
        const int n = int(pages.pages.size());
        QList<int> numbers;
        for (int p = 0; p < n; ++p) {
            const ReportPage& page = pages.pages[p];
            const QStringList texts = page.texts();
            // The title is the first box of the page header, so it comes first among the page's
            // texts.
            QCOMPARE(texts.first(), QStringLiteral("第一工会花名册"));
            QVERIFY(texts.contains(QStringLiteral("第%1页/共%2页").arg(p + 1).arg(n)));
            QVERIFY(texts.contains(QStringLiteral("- %1 -").arg(p + 1)));
            QCOMPARE(columnTexts(page, QStringLiteral("#title")), QStringList({"序号", "会员编号", "备注"}));
            const QStringList numbersHere = columnTexts(page, QStringLiteral("序号"));
            // firstRow and lastRow count from 1 and both belong to the page, hence the + 1. Rows 1
            // to 39 make 39 numbers.
            QCOMPARE(numbersHere.size(), page.lastRow - page.firstRow + 1);
            for (const QString& s : numbersHere) numbers << s.toInt();
            // Member numbers were built from the row number, so the first cell of the page must be
            // firstRow padded to four digits: row 40 reads "0040".
            QCOMPARE(columnTexts(page, QStringLiteral("编号")).first(),
                     QStringLiteral("%1").arg(page.firstRow, 4, 10, QLatin1Char('0')));
            // Nothing runs into the page footer (1 cm above the 1 cm margin).
            for (const ReportItem& i : page.items)
                if (i.source != QStringLiteral("页脚")) QVERIFY(i.rect.bottom() <= 297.0 - 20.0 + 1e-6);
        }
        // Compares the numbers of all pages in sequence, so a row lost, repeated or numbered
        // afresh at a page break is caught.
        QList<int> expected;
        for (int i = 1; i <= 100; ++i) expected << i;
        QCOMPARE(numbers, expected);
        // The report footer follows the last row, once.
        QVERIFY(pages.pages.last().texts().contains(QStringLiteral("制表：第一工会")));
        QVERIFY(!pages.pages.first().texts().contains(QStringLiteral("制表：第一工会")));
    }

    void wrappedRowGrowsAndColumnsCanBeRebuilt() {
        Report r;
        QVERIFY(r.load(QStringLiteral("list.grf")));
        // Seven characters twelve times make 84. At 10 points, about 3.5 mm each, no more than 11
        // fit across the 4 cm column, so the note needs at least eight lines.
        const QString longNote = QString(QStringLiteral("很长的备注文字")).repeated(12);
        r.setRecordset(memberRows(3, longNote, 1));
        ReportPages pages = r.layout();
        QList<double> heights;
        // Cells take the height of their row, so one column is enough to measure the rows.
        for (const ReportItem& i : pages.pages[0].items)
            if (i.source == QStringLiteral("备注")) heights << i.rect.height();
        QCOMPARE(heights.size(), 3);
        // One line keeps the template's row height; the long note grows its row.
        QCOMPARE(heights[0], 6.0);
        // A lower bound, not an exact height, because the line height depends on the installed
        // font.
        QVERIFY2(heights[1] > 15.0, qPrintable(QString::number(heights[1])));
        QCOMPARE(heights[2], 6.0);

        // Columns removed and added at run time; a field format applies to its column.
        r.clearColumns();
        // Returns a reference to the new column, so its alignment can still be set before the next
        // layout.
        ReportColumn& c = r.addColumn(QStringLiteral("备注列"), QStringLiteral("说明"), QStringLiteral("备注"), 5);
        c.contentAlignment = Qt::AlignHCenter | Qt::AlignVCenter;
        // A second layout of the same report: the rows stay in place while the columns change.
        pages = r.layout();
        QCOMPARE(columnTexts(pages.pages[0], QStringLiteral("#title")), QStringList{QStringLiteral("说明")});
        const QStringList notes = columnTexts(pages.pages[0], QStringLiteral("备注列"));
        // The field of the new column is 备注 although the column is called 备注列. Cell values follow
        // the field, and items carry the column's name.
        QCOMPARE(notes, QStringList({"备注1", longNote, "备注3"}));
    }

    void pageSizes_data() {
        QTest::addColumn<QByteArray>("reportLine");
        QTest::addColumn<QSizeF>("pageMm");
        // The report line gives centimetres, the expected size is in millimetres.
        QTest::newRow("A4 portrait") << QByteArray("report page=A4") << QSizeF(210, 297);
        QTest::newRow("A4 landscape") << QByteArray("report page=A4 orientation=landscape") << QSizeF(297, 210);
        QTest::newRow("custom receipt") << QByteArray("report page=custom width=24.1 height=9.3") << QSizeF(241, 93);
        QTest::newRow("A5 landscape") << QByteArray("report page=A5 orientation=landscape") << QSizeF(210, 148);
        // Within a few points of C7 (81 × 114 mm): the paper stays as the report has it.
        QTest::newRow("custom near a standard size")
            << QByteArray("report page=custom width=8 height=11.3") << QSizeF(80, 113);
    }
    void pageSizes() {
        QFETCH(QByteArray, reportLine);
        QFETCH(QSizeF, pageMm);
        writeTemplate(QStringLiteral("size.grf"),
                      reportLine + "\nband pageheader height=1\ntext t rect=0,0,5,1 text=x\n");
        Report r;
        QVERIFY2(r.load(QStringLiteral("size.grf")), qPrintable(r.errorText()));
        const ReportPages pages = r.layout();
        // The single page header makes one page even without rows.
        QCOMPARE(pages.pages.size(), 1);
        QCOMPARE(qRound(pages.pageSize.width()), qRound(pageMm.width()));
        QCOMPARE(qRound(pages.pageSize.height()), qRound(pageMm.height()));

        const QString pdf = m_dir.filePath(QStringLiteral("size.pdf"));
        QVERIFY(ReportOutput::writePdf(r, pdf));
        QProcess info;
        // Needs the pdfinfo tool on the PATH. If it cannot be started, waitForFinished returns
        // false and the test fails there.
        info.start(QStringLiteral("pdfinfo"), {pdf});
        QVERIFY(info.waitForFinished(30000));
        const QString out = QString::fromUtf8(info.readAllStandardOutput());
        const QRegularExpression size(QStringLiteral(R"(Page size:\s+([\d.]+) x ([\d.]+) pts)"));
        const auto m = size.match(out);
        QVERIFY2(m.hasMatch(), qPrintable(out));
        // PDF sizes are in points of 1/72 inch. An A4 width of 595 points gives 595 / 72 × 25.4 =
        // 209.9, which rounds to 210. Rounding to whole millimetres still tells 80 × 113 from the
        // nearby C7 size.
        QCOMPARE(qRound(m.captured(1).toDouble() / 72.0 * 25.4), qRound(pageMm.width()));
        QCOMPARE(qRound(m.captured(2).toDouble() / 72.0 * 25.4), qRound(pageMm.height()));
    }

    void boxesTakePicturesAndRichText() {
        const QByteArray png = solidPng(QSize(40, 20), Qt::red);
        // Put into the report folder, because loadBoxRichText is given a bare file name.
        QFile html(m_dir.filePath(QStringLiteral("report/正文.html")));
        QVERIFY(html.open(QIODevice::WriteOnly));
        html.write("<p>兹介绍 <b>{姓名}</b> 同志前往贵处。</p>");
        // Closing flushes the text to disk; the file is read back while html is still in scope.
        html.close();
        writeTemplate(QStringLiteral("letter.grf"),
                      "report page=A5\nparameter 姓名\nband reportheader height=6\n"
                      "picture 照片 rect=0,0,3,4\n"
                      "richtext 正文 rect=4,0,8,4\n"
                      "text 编号 rect=0,4.5,8,1 border=yes\n");
        Report r;
        QVERIFY(r.load(QStringLiteral("letter.grf")));
        QVERIFY(r.setBoxPictureBytes(QStringLiteral("照片"), png));
        QVERIFY(r.loadBoxRichText(QStringLiteral("正文"), QStringLiteral("正文.html")));
        // The angle brackets in the name test that a value cannot turn into markup once it is put
        // into rich text.
        QVERIFY(r.setParameter(QStringLiteral("姓名"), QStringLiteral("张<三>")));
        QVERIFY(r.setBoxText(QStringLiteral("编号"), QStringLiteral("编号：ZC001")));
        // A box takes only content of its own kind, and a parameter must be declared in the
        // template. Both refusals are reported by the return value, so a misspelt name does not go
        // unnoticed.
        QVERIFY(!r.setBoxText(QStringLiteral("照片"), QStringLiteral("not a text box")));
        QVERIFY(!r.setParameter(QStringLiteral("无此参数"), 1));
        const ReportPages pages = r.layout();
        QCOMPARE(pages.pages.size(), 1);
        const QList<ReportItem>& items = pages.pages[0].items;
        QCOMPARE(items.size(), 3);
        QCOMPARE(items[0].kind, ReportItem::Kind::Picture);
        // The item keeps the picture's own pixels; fitting it into the box is left to painting.
        QCOMPARE(items[0].picture.size(), QSize(40, 20));
        QCOMPARE(items[1].kind, ReportItem::Kind::RichText);
        // The <b> of the file stays markup, while the value put in for {姓名} is escaped.
        QVERIFY(items[1].text.contains(QStringLiteral("<b>张&lt;三&gt;</b>")));
        QCOMPARE(items[2].text, QStringLiteral("编号：ZC001"));

        // An empty photo leaves the box empty.
        QVERIFY(r.setBoxPictureBytes(QStringLiteral("照片"), QByteArray()));
        // An empty picture yields no item at all, so two of the three are left. The PDF below is
        // written in this state.
        QCOMPARE(r.layout().pages[0].items.size(), 2);

        const QString pdf = m_dir.filePath(QStringLiteral("letter.pdf"));
        QVERIFY(ReportOutput::writePdf(r, pdf));
        const QString text = pdfText(pdf);
        // Read back from the PDF, the escaped name must appear with its real brackets again.
        QVERIFY2(text.contains(QStringLiteral("兹介绍")) && text.contains(QStringLiteral("张<三>")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("编号:ZC001")), qPrintable(text));  // ":" after normalisation
    }

    // CJK and Latin runs of one box share its baseline wherever the page is painted: straight on
    // an image, and recorded first and replayed (as the print preview shows pages).
    // A print draws a name in each script written without Han characters with a glyph for every
    // character, in the font of its boxes and of its grid's cells.
    void minorityScriptNamesHaveTheirGlyphs_data() {
        // One row for each name the helper lists, so a failure names the script concerned.
        QTest::addColumn<QString>("name");
        for (const test::ScriptName& n : test::minorityScriptNames()) QTest::newRow(n.script) << n.name;
    }
    void minorityScriptNamesHaveTheirGlyphs() {
        QFETCH(QString, name);
        // Regular and bold may come from different font files, so a glyph present in one can be
        // missing in the other.
        for (const bool bold : {false, true}) {
            const QStringList missing =
                test::charactersWithoutGlyph(name, reportFont(QStringLiteral("宋体"), 10, bold));
            QVERIFY2(missing.isEmpty(), qPrintable(missing.join(u' ')));
        }
    }

    void mixedScriptsShareOneBaseline() {
        writeTemplate(QStringLiteral("mixed.grf"), kMixedTextTemplate);
        Report r;
        QVERIFY2(r.load(QStringLiteral("mixed.grf")), qPrintable(r.errorText()));
        QVERIFY(r.setBoxRichText(QStringLiteral("正文"), QStringLiteral("<p>2026年4月 张建国 M</p>")));
        const ReportPages pages = r.layout();
        QCOMPARE(pages.pages.size(), 1);
        // A large scale, so that a small shift of the baseline amounts to whole pixels.
        constexpr double kPxPerMm = 12;  // a 10-point line about 42 pixels high
        const QSizeF px = pages.pageSize * kPxPerMm;
        const auto blank = [&px] {
            QImage image(px.toSize(), QImage::Format_RGB32);
            image.fill(Qt::white);
            return image;
        };
        QImage direct = blank();
        {
            // The block ends the painter before the image is read. The same holds below for the
            // picture, whose recording must be finished before it is played.
            QPainter painter(&direct);
            paintReportPage(painter, pages, 0, px);
        }
        QPicture recorded;
        {
            QPainter painter(&recorded);
            paintReportPage(painter, pages, 0, px);
        }
        QImage replayed = blank();
        {
            QPainter painter(&replayed);
            recorded.play(&painter);
        }
        // 3.53 mm at 12 pixels each gives 42 pixels.
        const int em = qRound(3.53 * kPxPerMm);  // 10 points
        // The boxes of the template (millimetres), a little inside their edges.
        const auto inside = [kPxPerMm](double x, double y, double w, double h) {
            // Drops three pixels, a quarter of a millimetre, on each side, so ink at the very edge
            // of a box is not measured.
            return QRectF(x * kPxPerMm, y * kPxPerMm, w * kPxPerMm, h * kPxPerMm).toRect().adjusted(3, 3, -3, -3);
        };
        // The rects of the template times ten, from centimetres to millimetres: 0.2,0.5,2.6,0.8
        // becomes 2,5,26,8.
        for (const QRect& box : {inside(2, 5, 26, 8), inside(32, 5, 26, 8), inside(2, 16, 56, 12)}) {
            // Each glyph (a run of inked columns) ends as low replayed as painted.
            const QList<QPair<int, int>> glyphs = inkRuns(direct, box);
            // Guards against a blank or nearly blank box, for which the comparisons below would
            // prove nothing.
            QVERIFY2(glyphs.size() >= 4, qPrintable(QString::number(glyphs.size())));
            QList<int> straight;
            for (const auto& [from, to] : glyphs) {
                straight << lowestInk(direct, box, from, to);
                const int played = lowestInk(replayed, box, from, to);
                // One pixel of difference is allowed, since replaying may round positions
                // differently from painting directly.
                QVERIFY2(qAbs(played - straight.last()) <= 1,
                         qPrintable(QStringLiteral("columns %1-%2: %3 replayed, %4 painted")
                                        .arg(from)
                                        .arg(to)
                                        .arg(played)
                                        .arg(straight.last())));
            }
            // The ideographs reach only their design depth (about a tenth of an em) below the Latin text.
            const auto [low, high] = std::minmax_element(straight.begin(), straight.end());
            // Whole-number division: 42 / 8 allows 5 pixels between the highest and the lowest
            // glyph bottom. A font change that lifted one script off the line would exceed that.
            QVERIFY2(*high - *low <= em / 8, qPrintable(QStringLiteral("%1 to %2").arg(*low).arg(*high)));
        }
    }

    // Every cell of a printed row sets its text on one baseline, whether it holds ideographs or
    // digits only: read from the PDF, where words that start with a digit share the Latin font.
    void cellsOfARowShareOneBaseline() {
        writeTemplate(QStringLiteral("row.grf"), kRowTemplate);
        Report r;
        QVERIFY2(r.load(QStringLiteral("row.grf")), qPrintable(r.errorText()));
        Recordset rows;
        // The fields are listed in the order of the values in each row. Month, count and amount
        // all begin with a digit once printed, which the font check below relies on.
        rows.reset({QStringLiteral("月份"), QStringLiteral("笔数"), QStringLiteral("金额")},
                   {FieldKind::Text, FieldKind::Integer, FieldKind::Currency},
                   {{QStringLiteral("2016年1月"), 3, 411.5}, {QStringLiteral("2016年10月"), 12, 8888.88}});
        r.setRecordset(rows);
        const ReportPages pages = r.layout();
        QCOMPARE(pages.pages.size(), 1);
        const QString pdf = m_dir.filePath(QStringLiteral("row.pdf"));
        QVERIFY(ReportOutput::writePdf(r, pdf));
        const QList<test::PdfWord> words = test::pdfWords(pdf);
        int checked = 0;
        for (const ReportItem& item : pages.pages[0].items) {
            // Both the band's box and the grid column are called 月份, so this picks one item from
            // each printed row. Title cells have "#title" as source and are passed over.
            if (item.source != QStringLiteral("月份")) continue;
            QList<test::PdfWord> row;
            // A word belongs to the row when the middle of its height lies within this cell; its
            // horizontal place does not matter, so the words of all cells in the row are gathered.
            for (const test::PdfWord& w : words)
                if (w.mm.center().y() > item.rect.top() && w.mm.center().y() < item.rect.bottom()) row << w;
            // Month, count and amount at the least; grid rows have their running number as well.
            // Fewer would mean that words were lost and the comparison covers too little.
            QVERIFY2(row.size() >= 3, qPrintable(item.text));
            for (const test::PdfWord& w : row) {
                QVERIFY2(w.text.front().isDigit(), qPrintable(w.text));
                // Equal heights show that the words are set in the same font and size. Only then
                // does an equal lower edge, checked next, mean an equal baseline.
                QVERIFY2(qAbs(w.mm.height() - row[0].mm.height()) < 0.01, qPrintable(w.text));
                QVERIFY2(qAbs(w.mm.bottom() - row[0].mm.bottom()) < 0.1,
                         qPrintable(QStringLiteral("%1 at %2 mm, %3 at %4 mm")
                                        .arg(w.text)
                                        .arg(w.mm.bottom())
                                        .arg(row[0].text)
                                        .arg(row[0].mm.bottom())));
            }
            ++checked;
        }
        // Ensures that the loop did not pass by finding nothing to check.
        QCOMPARE(checked, 3);  // the band's boxes and two grid rows
    }

    // Without the PDF switch the preview is the program's window on the report's pages, with
    // the operator's print, page setup and close.
    void previewShowsTheWindow() {
        Report r;
        QVERIFY(r.load(QStringLiteral("list.grf")));
        r.setRecordset(memberRows(100));
        int shown = 0;
        int pageCount = 0;
        QStringList actions;
        // Called with the dialog in place of waiting for the operator; what it returns serves as
        // the dialog's result. Rejected stands for closing the window.
        Desktop::setModalHook([&](QDialog& d) {
            ++shown;
            // If another kind of dialog comes up, pageCount stays 0 and the comparison below
            // fails.
            if (auto* preview = qobject_cast<ReportPreviewWindow*>(&d)) pageCount = preview->pageCount();
            if (auto* bar = d.findChild<QToolBar*>())
                for (QAction* a : bar->actions()) actions << a->text();
            return int(QDialog::Rejected);
        });
        ReportOutput::preview(r);
        // The hook holds references to local variables of this test, so it must be removed before
        // they go out of scope.
        Desktop::setModalHook({});
        QCOMPARE(shown, 1);
        QCOMPARE(pageCount, int(r.layout().pages.size()));
        for (const QString& action : {QStringLiteral("打印"), QStringLiteral("页面设置"), QStringLiteral("关闭")})
            QVERIFY2(actions.contains(action), qPrintable(action));
    }

    // The preview paints a page when it comes into view: the pictures of a page are fetched for
    // its painting only, so a preview of many pages never holds every page's pictures, and a
    // page shown again fetches them again.
    void previewPaintsPagesAsTheyAreShown() {
        writeTemplate(QStringLiteral("cards.grf"), kCardTemplate);
        Report r;
        QVERIFY(r.load(QStringLiteral("cards.grf")));
        QList<QList<QVariant>> rows;
        for (int i = 1; i <= 400; ++i) rows.append({QStringLiteral("%1").arg(i, 4, 10, QLatin1Char('0'))});
        Recordset rs;
        rs.reset({QStringLiteral("编号")}, {FieldKind::Text}, rows);
        r.setRecordset(rs);
        const QByteArray png = solidPng(QSize(60, 80), Qt::red);
        QStringList fetched;
        // The rows have no field 照片, so the picture is asked for by the value of 编号. Noting each
        // key shows when and for which cards a fetch takes place.
        r.setPictureSource(QStringLiteral("照片"), QStringLiteral("编号"), [&](const QVariant& key) {
            fetched << key.toString();
            return png;
        });
        const int pages = int(r.layout().pages.size());
        // Two cards across and four down make eight to a page, and 400 / 8 = 50. Four rows take 4
        // × 6.6 + 3 × 0.3 = 27.3 cm of the 27.7 available, so a fifth does not fit.
        QCOMPARE(pages, 50);

        QStringList opened, again;
        qsizetype everyPage = 0;
        QColor photo;
        Desktop::setModalHook([&](QDialog& d) {
            d.resize(900, 700);
            d.show();
            // Lets the resize and show events take effect, so that the grab below paints the
            // window at its final size.
            QApplication::processEvents();
            const QImage first = d.grab().toImage();
            // Copied before other pages are shown. The list was not cleared after the layout
            // above, so pictures fetched by laying out would count here too.
            opened = fetched;
            auto* preview = qobject_cast<ReportPreviewWindow*>(&d);
            // Leaves the later values unset, so the checks after the preview fail instead of a
            // null pointer being used.
            if (!preview) return int(QDialog::Rejected);
            // The first card's photo, where the page's top left lands in the window.
            auto* canvas = d.findChild<QScrollArea*>()->widget();
            // The first page starts 12 pixels inside the canvas. The grabbed image counts device
            // pixels, hence the factor for screens with scaling.
            const QPoint page = canvas->mapTo(&d, QPoint(12, 12)) * first.devicePixelRatio();
            // The canvas is as wide as the page plus 12 pixels on both sides, and the page is 210
            // mm wide.
            const double pxPerMm = (canvas->width() - 24) / 210.0;
            // The middle of the first photo: across, margin 10 mm, box offset 5 and half its width
            // 10 make 25; down, margin 10, offset 10 and half its height 15 make 35.
            photo = first.pixelColor(page + QPoint(int(25 * pxPerMm), int(35 * pxPerMm)));
            for (int p = 0; p < pages; ++p) {
                preview->showPage(p);
                // Grabbing forces the page to be painted; bringing it into view alone would leave
                // that to a later event.
                d.grab();
            }
            // Read before the list is cleared for the return to the first page.
            everyPage = fetched.size();
            fetched.clear();
            preview->showPage(0);
            d.grab();
            again = fetched;
            return int(QDialog::Rejected);
        });
        ReportOutput::preview(r);
        Desktop::setModalHook({});
        // Sixteen cards are two pages, the most that may be painted on opening. Fetching ahead for
        // all 50 pages would give 400.
        QVERIFY2(!opened.isEmpty() && opened.size() <= 16, qPrintable(QString::number(opened.size())));
        QCOMPARE(opened.first(), QStringLiteral("0001"));
        // Bounds instead of pure red leave room for scaling and colour conversion, yet an empty
        // card would fail.
        QVERIFY2(photo.red() > 200 && photo.green() < 60, qPrintable(photo.name()));
        // A lower bound, since a page that is partly visible beside its neighbour can be painted,
        // and fetched, more than once.
        QVERIFY(everyPage >= 400);
        // The first page was shown before, so finding its key again proves that its pictures had
        // not been kept.
        QVERIFY2(again.contains(QStringLiteral("0001")), qPrintable(again.join(QLatin1Char(' '))));
    }

    // The switch sends every preview to the next numbered PDF; its text shows every page.
    void previewGoesToNumberedPdfs() {
        const QString folder = m_dir.filePath(QStringLiteral("previews"));
        ReportOutput::setPdfFolder(folder);
        Report r;
        QVERIFY(r.load(QStringLiteral("list.grf")));
        r.setParameter(QStringLiteral("单位"), QStringLiteral("机关工会"));
        r.setRecordset(memberRows(60));
        ReportOutput::preview(r);
        // Numbers start at 1 in a fresh folder and go up by one with each preview, so the second
        // leaves the first file in place.
        QCOMPARE(ReportOutput::lastPdf(), folder + QStringLiteral("/preview-0001.pdf"));
        ReportOutput::preview(r);
        QCOMPARE(ReportOutput::lastPdf(), folder + QStringLiteral("/preview-0002.pdf"));
        // An empty folder turns the switch off again; without this, later previews would go on
        // writing files. The last path can still be asked for afterwards.
        ReportOutput::setPdfFolder({});

        // The extracted text has a form feed between pages. Skipping empty parts drops the piece
        // after a final one, which would count as a page too many.
        const QStringList pages = pdfText(ReportOutput::lastPdf()).split(QLatin1Char('\f'), Qt::SkipEmptyParts);
        QCOMPARE(pages.size(), int(r.layout().pages.size()));
        for (int p = 0; p < pages.size(); ++p) {
            QVERIFY2(pages[p].contains(QStringLiteral("机关工会花名册")), qPrintable(pages[p]));
            QVERIFY(pages[p].contains(QStringLiteral("会员编号")));
            // Checks the page's own number and the total, which is known only when all pages have
            // been laid out.
            QVERIFY(pages[p].contains(QStringLiteral("第%1页/共%2页").arg(p + 1).arg(pages.size())));
        }
        QVERIFY(pages.first().contains(QStringLiteral("0001")));
        // The last row's note on the last page shows that the rows reach the PDF to their end.
        QVERIFY(pages.last().contains(QStringLiteral("备注60")));
    }
};

// Makes a main with a full application object, because fonts, painting and the preview window need
// one.
QTEST_MAIN(TestReport)
#include "tst_report.moc"
