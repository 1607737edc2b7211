/*
 * Tests a report engine from template to paper. A test loads a template from the source tree or
 * from inline text, gives the Report parameters and rows, calls layout() and checks the resulting
 * page items by source name, text and position in millimetres. Further tests write or print the
 * same Report through ReportOutput and read the PDF back as text, page size or image count.
 * Helpers above the class build rows and photos and find items. The print folder, the modal hook
 * and the prompter live outside any single Report, so a test that sets one puts it back before its
 * checks, because a failing check returns at once.
 */
#include <QBuffer>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include "platform/report/Report.h"
#include "platform/ui/Desktop.h"
#include "platform/ui/Prompter.h"
#include "platform/ui/ReportOutput.h"
#include "support/PdfText.h"

using namespace lumetra;
using lumetra::test::pdfPageSizeMm;
using lumetra::test::pdfRawText;
using lumetra::test::pdfText;

namespace {

// LUMETRA_SOURCE_DIR has to be a string literal macro, since it is joined to the path at compile
// time. The templates are therefore read from the source tree, whatever directory the test runs
// in.
QString example(const QString& name) {
    return QStringLiteral(LUMETRA_SOURCE_DIR "/tests/data/report/") + name;
}

// Gives an encoded JPEG of 60 x 80 pixels in one flat colour picked by the seed, as a photo field
// would hold it.
QByteArray photo(int seed) {
    QImage image(60, 80, QImage::Format_RGB32);
    // Steps of 37 degrees keep neighbouring seeds apart in hue: seed 1 gives 37, seed 2 gives 74,
    // and seed 10 wraps from 370 to 10.
    image.fill(QColor::fromHsv(seed * 37 % 360, 120, 220));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG");
    return bytes;
}

// Names, kinds and the values of each row are matched by position, so callers must list all three
// in the same column order.
Recordset recordset(const QStringList& names, const QList<FieldKind>& kinds, const QList<QList<QVariant>>& rows) {
    Recordset rs;
    rs.reset(names, kinds, rows);
    return rs;
}

// Members for badges: every third one without a photo.
Recordset badgeRows(int count) {
    QList<QList<QVariant>> rows;
    // Counting from 1 makes number, name and photo rule agree: row 3 is HY0003, 会员3, and has an
    // empty byte array in place of a photo. Tests rely on this to work out which cards lack a
    // picture.
    for (int i = 1; i <= count; ++i)
        rows.append({QStringLiteral("HY%1").arg(i, 4, 10, QLatin1Char('0')), QStringLiteral("会员%1").arg(i),
                     QStringLiteral("机关工会"), i % 3 == 0 ? QVariant(QByteArray()) : QVariant(photo(i))});
    return recordset({"会员编号", "姓名", "所属工会", "照片"},
                     {FieldKind::Text, FieldKind::Text, FieldKind::Text, FieldKind::Bytes}, rows);
}

// Collects the items that came from one template element, in the order the page holds them, so
// index k is the k-th print of that element. The pointers lead into page.items: the page has to
// outlive them and must not be replaced meanwhile.
QList<const ReportItem*> itemsOf(const ReportPage& page, const QString& source) {
    QList<const ReportItem*> found;
    for (const ReportItem& i : page.items)
        if (i.source == source) found << &i;
    return found;
}

// First print of an element on the page, or nullptr when it has none there. Tests use the null
// result to check that an element is absent; check it before dereferencing where absence is
// possible.
const ReportItem* itemOf(const ReportPage& page, const QString& source) {
    const auto found = itemsOf(page, source);
    return found.isEmpty() ? nullptr : found.first();
}

// Writes the template text to a file, because loadFile reads from a path, and leaves it in the
// test's directory. False means either that the file could not be opened or that the template was
// refused; in the second case errorText() of the report tells why.
bool loadText(Report& r, QTemporaryDir& dir, const QByteArray& text) {
    // A random name keeps the templates of different tests and data rows apart in the shared
    // directory.
    const QString path = dir.filePath(QStringLiteral("t%1.grf").arg(QRandomGenerator::global()->generate()));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return false;
    f.write(text);
    // Closing flushes the buffered text; without it loadFile could read an incomplete template.
    f.close();
    return r.loadFile(path);
}

// Counts images by running the pdfimages tool, which must be on the PATH. A tool that does not
// start or finish within a minute gives -1, and empty output gives 0 - 2 = -2, so neither can pass
// for a real count.
int pdfImageCount(const QString& path) {
    QProcess p;
    p.start(QStringLiteral("pdfimages"), {QStringLiteral("-list"), path});
    if (!p.waitForFinished(60000)) return -1;
    // Two heading lines, then one line per image.
    return int(QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts).size()) - 2;
}

}  // namespace

// Qt Test runs each private slot as a test, after initTestCase. A slot ending in _data fills a
// table, and the slot of the same name then runs once per row of it. The tests share one temporary
// directory, so each output file needs a name of its own.
class TestReportForms : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    void initTestCase() {
        // Setting the variable, even to an empty value, keeps the directory after the run; the
        // path logged below tells where to find the PDFs.
        if (qEnvironmentVariableIsSet("KEEP_REPORT_PDFS")) m_dir.setAutoRemove(false);
        qInfo() << m_dir.path();
    }

    // Badges two across, four down: the ninth card opens page 2 at the top left; a card
    // without a photo has no picture.
    void badgesLayOutNUp() {
        Report r;
        QVERIFY2(r.loadFile(example(QStringLiteral("badges.grf"))), qPrintable(r.errorText()));
        // Ten cards at eight per page leave two for page 2, members 9 and 10.
        r.setRecordset(badgeRows(10));
        const ReportPages pages = r.layout();
        QVERIFY2(pages.error.isEmpty(), qPrintable(pages.error));
        QCOMPARE(pages.pages.size(), 2);
        const QList<const ReportItem*> frames = itemsOf(pages.pages[0], QStringLiteral("边框"));
        QCOMPARE(frames.size(), 8);
        // Left margin 1 cm, card 9.25 cm, gap 0.5 cm; rows 6.6 cm and 0.3 cm apart.
        for (int k = 0; k < 8; ++k) {
            // Cards run across first, then down: k % 2 is the column and k / 2 the row. The pitch
            // is card plus gap, 92.5 + 5 = 97.5 and 66 + 3 = 69 mm, so k = 5 lies at x = 107.5, y
            // = 148. The fourth row ends at 10 + 3 * 69 + 66 = 283 mm, and a fifth would not fit
            // on the sheet.
            QCOMPARE(frames[k]->rect.x(), 10.0 + (k % 2) * 97.5);
            QCOMPARE(frames[k]->rect.y(), 10.0 + (k / 2) * 69.0);
            QCOMPARE(frames[k]->rect.size(), QSizeF(92.5, 66.0));
        }
        const ReportItem* ninth = itemOf(pages.pages[1], QStringLiteral("边框"));
        QVERIFY(ninth);
        QCOMPARE(ninth->rect.topLeft(), QPointF(10.0, 10.0));
        QCOMPARE(itemOf(pages.pages[1], QStringLiteral("姓名"))->text, QStringLiteral("姓名：会员9"));
        // Index 2 is the third card, the left one of the second row, which confirms that records
        // follow the same order as the frames.
        QCOMPARE(itemsOf(pages.pages[0], QStringLiteral("编号"))[2]->text, QStringLiteral("编号：HY0003"));
        QCOMPARE(itemsOf(pages.pages[0], QStringLiteral("照片")).size(), 6);  // 3 and 6 have none
        QCOMPARE(itemsOf(pages.pages[1], QStringLiteral("照片")).size(), 1);  // 10 has one
        QCOMPARE(itemsOf(pages.pages[1], QStringLiteral("边框")).size(), 2);
        // The photo is smaller than the pixels its box would take at 150 dpi, and it stays at its
        // own size: pictures are scaled down, not up.
        QCOMPARE(itemsOf(pages.pages[0], QStringLiteral("照片"))[0]->picture.size(), QSize(60, 80));
    }

    // A record's photo is decoded once per report, at the size its box prints it (150 dpi).
    void photosDecodedOnceAtTheirBoxSize() {
        // Far larger than the box needs, so a picture of this size in the page model would show
        // that it was not reduced.
        QImage big(1200, 1600, QImage::Format_RGB32);
        big.fill(Qt::darkGreen);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        big.save(&buffer, "JPEG");
        Report r;
        QVERIFY(r.loadFile(example(QStringLiteral("badges.grf"))));
        // Builds a new recordset from the same bytes on each call, so the second setRecordset
        // below differs from the first in nothing but being set again.
        const auto rows = [&] {
            return recordset({"会员编号", "姓名", "所属工会", "照片"},
                             {FieldKind::Text, FieldKind::Text, FieldKind::Text, FieldKind::Bytes},
                             {{"HY1", "甲", "工会", bytes}});
        };
        r.setRecordset(rows());
        // The pages are a temporary that ends with this statement, so the image is taken as a
        // QImage value, which shares its pixels, and not as a pointer to the item.
        const QImage first = itemOf(r.layout().pages[0], QStringLiteral("照片"))->picture;
        // The box is 3.2 x 4.2 cm: 189 x 248 pixels at 150 dpi, proportions kept.
        QCOMPARE(first.size(), QSize(186, 248));
        // Qt::darkGreen has a green value of 128; the low bound of 80 allows for JPEG loss and
        // still tells the photo from a black or empty image.
        QCOMPARE(first.pixelColor(90, 120).green() > 80, true);
        // Equal cache keys mean the same pixel data, so the second layout reused the decoded
        // picture. Equal size or colour would not prove that.
        QCOMPARE(itemOf(r.layout().pages[0], QStringLiteral("照片"))->picture.cacheKey(), first.cacheKey());
        // Setting rows again has to drop the decoded pictures, even when the bytes are equal;
        // otherwise new rows could print with old photos.
        r.setRecordset(rows());
        QVERIFY(itemOf(r.layout().pages[0], QStringLiteral("照片"))->picture.cacheKey() != first.cacheKey());
    }

    // A record that would cross the page foot starts the next page whole, however it is set out.
    void recordThatWouldSplitMovesWhole_data() {
        QTest::addColumn<QByteArray>("band");
        QTest::addColumn<int>("count");
        QTest::addColumn<QList<int>>("perPage");
        // 27.7 cm of room: 10 cm records fit twice, the third would split.
        QTest::newRow("one across") << QByteArray("band record height=10") << 5 << QList<int>{2, 2, 1};
        // Two rows of three fit on a page, so ten records split as 6 and 4.
        QTest::newRow("three across") << QByteArray("band record height=10 columns=3 columngap=0.2") << 10
                                      << QList<int>{6, 4};
        QTest::newRow("with row gap") << QByteArray("band record height=9 rowgap=0.5") << 4 << QList<int>{2, 2};
        // By room alone two of the 10 cm boxes would fit on the page, so the single record per
        // page comes from pagebreak.
        QTest::newRow("one per page") << QByteArray("band record height=3 pagebreak=yes") << 3 << QList<int>{1, 1, 1};
    }
    void recordThatWouldSplitMovesWhole() {
        QFETCH(QByteArray, band);
        QFETCH(int, count);
        QFETCH(QList<int>, perPage);
        Report r;
        // The frame is 10 cm high in every data row, also where the band is given as 9 or 3 cm.
        // The check on its lower edge is therefore made on what is printed, not on the band
        // height.
        QVERIFY2(loadText(r, m_dir,
                          "report page=A4 margins=1,1,1,1\n" + band +
                              "\nrect 框 rect=0,0,5,10\ntext 名 rect=0,0,5,1 text=\"{姓名}\"\n"),
                 qPrintable(r.errorText()));
        r.setRecordset(badgeRows(count));
        const ReportPages pages = r.layout();
        QList<int> found;
        for (const ReportPage& p : pages.pages) {
            found << int(itemsOf(p, QStringLiteral("名")).size());
            // The foot lies at 297 - 10 = 287 mm; the small tolerance absorbs rounding in the
            // added-up positions.
            for (const ReportItem* frame : itemsOf(p, QStringLiteral("框")))
                QVERIFY2(frame->rect.bottom() <= 287.0 + 1e-6, qPrintable(QString::number(frame->rect.bottom())));
        }
        QCOMPARE(found, perPage);
        // The last page has to open with the record after those already placed: with 10 records
        // and 4 on the last page that is 会员7. A record lost or printed twice before it would shift
        // the name.
        QCOMPARE(itemOf(pages.pages.last(), QStringLiteral("名"))->text,
                 QStringLiteral("会员%1").arg(count - perPage.last() + 1));
    }

    // Group footers and the report footer sum money in whole cents and keep other reals exact.
    void groupTotals() {
        Report r;
        QVERIFY2(r.loadFile(example(QStringLiteral("grouped.grf"))), qPrintable(r.errorText()));
        // Rows of one group stand next to each other. The null values are there to show that a
        // missing amount is left out of sum, average and minimum, not counted as zero.
        const QList<QList<QVariant>> rows = {
            {"A01", "甲", "一分会", 0.1, 1.125},           {"A02", "乙", "一分会", 0.2, 2.25},
            {"A03", "丙", "一分会", 1000.005, QVariant()}, {"B01", "丁", "二分会", 12.34, 0.001},
            {"B02", "戊", "二分会", QVariant(), 0.002},
        };
        r.setRecordset(recordset({"会员编号", "姓名", "所属工会", "会费", "得分"},
                                 {FieldKind::Text, FieldKind::Text, FieldKind::Text, FieldKind::Real, FieldKind::Real},
                                 rows));
        const ReportPages pages = r.layout();
        QVERIFY2(pages.error.isEmpty(), qPrintable(pages.error));
        QCOMPARE(pages.pages.size(), 1);
        const ReportPage& page = pages.pages[0];
        QStringList headers, footers;
        for (const ReportItem* i : itemsOf(page, QStringLiteral("分组"))) headers << i->text;
        for (const ReportItem* i : itemsOf(page, QStringLiteral("小计"))) footers << i->text;
        // The header prints the size of its group above the rows, so the count must be known
        // before the first of them is placed.
        QCOMPARE(headers, QStringList({"一分会（3 人）", "二分会（2 人）"}));
        // 0.10 + 0.20 + 1000.01 in cents; 1.125 + 2.25 kept as it is.
        QCOMPARE(footers, QStringList({"小计 1,000.31  平均 333.44  最高 1,000.01  最低 0.10  得分 3.375",
                                       "小计 12.34  平均 12.34  最高 12.34  最低 12.34  得分 0.003"}));
        // The report total continues from the same figures: 1,000.31 + 12.34 = 1,012.65 and 3.375
        // + 0.003 = 3.378.
        QCOMPARE(itemOf(page, QStringLiteral("合计"))->text, QStringLiteral("合计 5 人  会费 1,012.65  得分 3.378"));
        // Header, its rows, footer, in that order down the page.
        const auto y = [&](const QString& source, int k) { return itemsOf(page, source)[k]->rect.y(); };
        QVERIFY(y(QStringLiteral("分组"), 0) < y(QStringLiteral("编号"), 0));
        QVERIFY(y(QStringLiteral("编号"), 2) < y(QStringLiteral("小计"), 0));
        QVERIFY(y(QStringLiteral("小计"), 0) < y(QStringLiteral("分组"), 1));
        QVERIFY(y(QStringLiteral("小计"), 1) < y(QStringLiteral("合计"), 0));
        // The running numbers go on across groups.
        QCOMPARE(itemsOf(page, QStringLiteral("序号")).last()->text, QStringLiteral("5"));
    }

    // A growing text pushes the boxes below it down; reaching the foot it goes on on the next
    // page, where the boxes below follow it. Nothing of the text is lost.
    void growingTextPushesAndFlows() {
        Report r;
        QVERIFY2(r.loadFile(example(QStringLiteral("letter.grf"))), qPrintable(r.errorText()));
        r.setParameter(QStringLiteral("单位"), QStringLiteral("市总工会"));
        r.setParameter(QStringLiteral("姓名"), QStringLiteral("张三"));
        // One line fits its box, so this first layout shows where the signature stands when
        // nothing grows.
        r.setParameter(QStringLiteral("简历"), QStringLiteral("一行简历"));
        ReportPages pages = r.layout();
        QCOMPARE(pages.pages.size(), 1);
        const ReportItem* signature = itemOf(pages.pages[0], QStringLiteral("落款"));
        // Kept as a number, because signature points into pages and is no longer valid once pages
        // is assigned again below. The pointer is fetched anew after that.
        const double signatureTop = signature->rect.y();
        QCOMPARE(signatureTop, 20.0 + 10.0 + 65.0);  // margin, page header, place in its band

        QStringList lines;
        for (int i = 1; i <= 60; ++i)
            lines << QStringLiteral("%1年至%2年，在第%3分会工作。").arg(1960 + i).arg(1961 + i).arg(i);
        const QString resume = lines.join(QLatin1Char('\n'));
        // Setting the parameter again replaces its value, and the next layout starts afresh from
        // the same loaded template.
        r.setParameter(QStringLiteral("简历"), resume);
        pages = r.layout();
        QCOMPARE(pages.pages.size(), 2);
        const ReportItem* head = itemOf(pages.pages[0], QStringLiteral("简历"));
        const ReportItem* tail = itemOf(pages.pages[1], QStringLiteral("简历"));
        QVERIFY(head && tail);
        QCOMPARE(head->rect.y(), 20.0 + 10.0 + 45.0);
        // The text may use the page down to 297 - 20 - 8 = 269 mm, above the bottom margin and the
        // page footer.
        QVERIFY(head->rect.bottom() <= 297.0 - 20.0 - 8.0 + 1e-6);
        QCOMPARE(tail->rect.y(), 30.0);  // under the page header
        // The split falls on a line break, and that break belongs to neither part. Joining the
        // parts with one newline must therefore give back the whole text, with no line missing or
        // repeated.
        QCOMPARE(head->text + QLatin1Char('\n') + tail->text, resume);
        QVERIFY(head->text.endsWith(QStringLiteral("工作。")));
        // The signature follows the end of the text on page 2, keeping its distance.
        QVERIFY(!itemOf(pages.pages[0], QStringLiteral("落款")));
        signature = itemOf(pages.pages[1], QStringLiteral("落款"));
        QVERIFY(signature);
        // The distance between text and signature stays 10 mm even though both have moved to
        // another page.
        QCOMPARE(signature->rect.y(), tail->rect.bottom() + 10.0);
        QCOMPARE(itemOf(pages.pages[1], QStringLiteral("页码"))->text, QStringLiteral("第 2 页 共 2 页"));
    }

    // A growing rich text continues on the next page from where the first part ended.
    void growingRichTextFlows() {
        Report r;
        QVERIFY(r.loadFile(example(QStringLiteral("letter.grf"))));
        // The angle brackets test escaping: put into rich text unescaped, the name would be read
        // as a tag.
        r.setParameter(QStringLiteral("姓名"), QStringLiteral("李<四>"));
        // Long enough to run past the first page, whatever the exact line breaks of the font are.
        r.setParameter(QStringLiteral("事由"), QStringLiteral("联系会员转会事宜。").repeated(200));
        const ReportPages pages = r.layout();
        QVERIFY(pages.pages.size() >= 2);
        const ReportItem* first = itemOf(pages.pages[0], QStringLiteral("正文"));
        const ReportItem* second = itemOf(pages.pages[1], QStringLiteral("正文"));
        QVERIFY(first && second);
        QCOMPARE(first->offset, 0.0);
        // The offset is the height of the text already printed. The second part starts exactly
        // there, so no strip of the text is skipped or shown twice.
        QCOMPARE(second->offset, first->rect.height());
        QVERIFY(first->text.contains(QStringLiteral("<b>李&lt;四&gt;</b>")));
        QVERIFY(itemOf(pages.pages.last(), QStringLiteral("落款")));

        const QString pdf = m_dir.filePath(QStringLiteral("letter.pdf"));
        QVERIFY(ReportOutput::writePdf(r, pdf));
        // The written PDF must not be readable by group or others; the mask leaves the remaining
        // permission bits out of the comparison.
        QCOMPARE(QFile::permissions(pdf) & (QFileDevice::ReadGroup | QFileDevice::ReadOther),
                 QFileDevice::Permissions());
        // The text tool ends each page with a form feed. Splitting there gives one part per page,
        // and skipping empty parts drops the piece after the last one.
        const QStringList pdfPages = pdfText(pdf).split(QLatin1Char('\f'), Qt::SkipEmptyParts);
        QCOMPARE(pdfPages.size(), int(pages.pages.size()));
        // The escaped name comes out as the plain characters again, which shows that it was
        // escaped once and not twice.
        QVERIFY(pdfPages[0].contains(QStringLiteral("兹介绍 李<四> 同志")));
        QVERIFY(pdfPages[1].contains(QStringLiteral("联系会员转会事宜")));
    }

    // A band printed once per caption, one under another, each with its own caption.
    void copiesWithCaptions() {
        Report r;
        QVERIFY2(r.loadFile(example(QStringLiteral("receipt.grf"))), qPrintable(r.errorText()));
        r.setParameter(QStringLiteral("单位"), QStringLiteral("市总工会"));
        r.setParameter(QStringLiteral("收据号"), QStringLiteral("SJ0001"));
        r.setParameter(QStringLiteral("金额"), QStringLiteral("120.00"));
        const ReportPages pages = r.layout();
        QCOMPARE(pages.pages.size(), 1);
        const ReportPage& page = pages.pages[0];
        const auto captions = itemsOf(page, QStringLiteral("联次"));
        QCOMPARE(captions.size(), 3);
        QStringList texts;
        for (int k = 0; k < 3; ++k) {
            texts << captions[k]->text;
            // Copies repeat at a pitch of 90 mm below the 10 mm margin, so the third caption, 4 mm
            // into its band, lies at 10 + 4 + 180 = 194 mm.
            QCOMPARE(captions[k]->rect.y(), 10.0 + 4.0 + k * 90.0);
            QCOMPARE(itemsOf(page, QStringLiteral("边框"))[k]->rect.y(), 10.0 + k * 90.0);
            const ReportItem* cut = itemsOf(page, QStringLiteral("裁剪线"))[k];
            QCOMPARE(cut->kind, ReportItem::Kind::Line);
            QCOMPARE(cut->penStyle, Qt::DashLine);
            QCOMPARE(cut->rect.y(), 10.0 + 86.0 + k * 90.0);
            // The cut line spans the width between the margins, 210 - 20 = 190 mm.
            QCOMPARE(cut->rect.width(), 190.0);
        }
        QCOMPARE(texts, QStringList({"存根联", "收据联", "记账联"}));
        QCOMPARE(itemsOf(page, QStringLiteral("签章线"))[0]->penStyle, Qt::DotLine);

        const QString pdf = m_dir.filePath(QStringLiteral("receipt.pdf"));
        QVERIFY(ReportOutput::writePdf(r, pdf));
        const QString text = pdfText(pdf);
        // Three titles in the PDF confirm that each copy is really drawn, not just present in the
        // page model.
        QCOMPARE(text.count(QStringLiteral("市总工会收据")), 3);
        QVERIFY(text.contains(QStringLiteral("记账联")) && text.contains(QStringLiteral("No. SJ0001")));
    }

    // {page} and {pages} are filled in in the template's texts, never in the values put into them.
    void pageNumbersOnlyInTemplateTexts() {
        Report r;
        // Covers the three places where a value can meet a page number: a page header with a
        // parameter, a record text with a field, and a grid cell.
        QVERIFY(loadText(r, m_dir,
                         "report page=A5\nparameter 备注\nband pageheader height=1\n"
                         "text 页 rect=0,0,10,1 text=\"{page}/{pages} {备注}\"\n"
                         "band record height=1\ntext 名 rect=0,0,10,1 text=\"{姓名} 第{page}页\"\n"
                         "grid\ncolumn 编号 field=会员编号\n"));
        // The value looks like a placeholder itself. Filling in page numbers after the values have
        // been inserted would turn it into 1, so the two must be kept apart.
        r.setParameter(QStringLiteral("备注"), QStringLiteral("{pages}"));
        QList<QList<QVariant>> rows = {{"{page}", "{pages}页"}};
        r.setRecordset(recordset({"会员编号", "姓名"}, {FieldKind::Text, FieldKind::Text}, rows));
        const ReportPages pages = r.layout();
        QVERIFY2(pages.error.isEmpty(), qPrintable(pages.error));
        const ReportPage& page = pages.pages[0];
        QCOMPARE(itemOf(page, QStringLiteral("页"))->text, QStringLiteral("1/1 {pages}"));
        // The same text holds both cases: {pages} from the row stays, while {page} from the
        // template becomes 1.
        QCOMPARE(itemOf(page, QStringLiteral("名"))->text, QStringLiteral("{pages}页 第1页"));
        QCOMPARE(itemOf(page, QStringLiteral("编号"))->text, QStringLiteral("{page}"));
    }

    // A field that the rows lack stops the print with the template's file and line.
    void unknownFieldsAreReported_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("line");
        QTest::addColumn<QString>("field");
        // The rows do have 姓名, so the message has to name the second field in the text, the one
        // that is missing.
        QTest::newRow("record text") << QByteArray("report\nband record\ntext a rect=0,0,5,1 text=\"{姓名}{籍贯}\"\n")
                                     << 3 << "籍贯";
        QTest::newRow("picture") << QByteArray("report\nband record\n\npicture p rect=0,0,3,4 field=头像\n") << 4
                                 << "头像";
        QTest::newRow("summary") << QByteArray("report\nband reportfooter\ntext s rect=0,0,5,1 text=\"{sum:金额}\"\n")
                                 << 3 << "金额";
        QTest::newRow("group field") << QByteArray("report\nband groupheader field=单位\n") << 2 << "单位";
        QTest::newRow("grid column") << QByteArray("report\ngrid\ncolumn c field=性别\n") << 3 << "性别";
        // The template text holds no field here; the program sets it later. The error still points
        // to the line of the box that receives it.
        QTest::newRow("rich text in group footer")
            << QByteArray("report\nband groupfooter field=姓名\nrichtext h rect=0,0,5,1\n") << 3 << "职务";
    }
    void unknownFieldsAreReported() {
        QFETCH(QByteArray, text);
        QFETCH(int, line);
        QFETCH(QString, field);
        Report r;
        QVERIFY2(loadText(r, m_dir, text), qPrintable(r.errorText()));
        // Matters for the last data row alone, whose template has a box h. The other templates
        // have no such box, so the result is not checked here.
        r.setBoxRichText(QStringLiteral("h"), QStringLiteral("<p>{职务}</p>"));
        r.setRecordset(badgeRows(2));
        const ReportPages pages = r.layout();
        // An error leaves no pages at all, so a report with a missing field cannot be printed in
        // part.
        QVERIFY(pages.pages.isEmpty());
        const QString expected = QStringLiteral("第 %1 行：数据中没有字段 %2").arg(line).arg(field);
        // The file name is random, so the start of the message with its directory and the end with
        // line and field are checked separately.
        QVERIFY2(pages.error.startsWith(QStringLiteral("报表模板 ") + m_dir.path()), qPrintable(pages.error));
        QVERIFY2(pages.error.endsWith(expected), qPrintable(pages.error));

        // The preview shows the message instead of pages; a PDF is not written.
        ScriptedPrompter scripted;
        // Takes the message in place of a dialog. The previous prompter goes back before the
        // checks: a failing check leaves the function, and the local scripted one would otherwise
        // stay installed after its end.
        Prompter* previous = setPrompter(&scripted);
        ReportOutput::setPdfFolder(m_dir.filePath(QStringLiteral("unknown")));
        ReportOutput::preview(r);
        ReportOutput::setPdfFolder({});
        setPrompter(previous);
        QCOMPARE(scripted.messages, QStringList{pages.error});
        QString error;
        QVERIFY(!ReportOutput::writePdf(r, m_dir.filePath(QStringLiteral("unknown.pdf")), &error));
        QCOMPARE(error, pages.error);
    }

    // Outside record and group bands a name that is no parameter stays as written.
    void unknownNamesElsewhereStay() {
        Report r;
        // No recordset is set, and layout still gives a page with its header.
        QVERIFY(loadText(r, m_dir, "report\nband pageheader\ntext a rect=0,0,5,1 text=\"{不是参数}\"\n"));
        const ReportPages pages = r.layout();
        QVERIFY(pages.error.isEmpty());
        QCOMPARE(pages.pages[0].texts(), QStringList{QStringLiteral("{不是参数}")});
    }

    // The badge sheet as a PDF: one image per photo, the names in the text layer.
    void badgeSheetToPdf() {
        Report r;
        QVERIFY(r.loadFile(example(QStringLiteral("badges.grf"))));
        r.setRecordset(badgeRows(9));
        const QString pdf = m_dir.filePath(QStringLiteral("badges.pdf"));
        QVERIFY(ReportOutput::writePdf(r, pdf));
        // Of nine members the third, sixth and ninth have no photo, which leaves six images.
        QCOMPARE(pdfImageCount(pdf), 6);
        const QStringList pages = pdfText(pdf).split(QLatin1Char('\f'), Qt::SkipEmptyParts);
        QCOMPARE(pages.size(), 2);
        QVERIFY(pages[0].contains(QStringLiteral("会员8")) && pages[1].contains(QStringLiteral("会员9")));
    }

    // One record per page with its photo and a growing résumé; a date field with its format.
    void sheetPerRecord() {
        Report r;
        QVERIFY2(r.loadFile(example(QStringLiteral("sheet.grf"))), qPrintable(r.errorText()));
        r.setParameter(QStringLiteral("单位"), QStringLiteral("市总工会"));
        // The second row holds the edge cases: 1899-12-30, the zero day of OLE dates, which prints
        // as no date at all, an empty photo, and a résumé too long for its box.
        const QList<QList<QVariant>> rows = {
            {"张三", QDateTime(QDate(1980, 5, 6), QTime(0, 0)), QVariant(photo(1)), "1998年至2002年，读书。"},
            {"李四", QDateTime(QDate(1899, 12, 30), QTime(0, 0)), QVariant(QByteArray()),
             QStringLiteral("很长的简历。").repeated(80)}};
        r.setRecordset(recordset({"姓名", "出生日期", "照片", "简历"},
                                 {FieldKind::Text, FieldKind::DateTime, FieldKind::Bytes, FieldKind::Text}, rows));
        const ReportPages pages = r.layout();
        QCOMPARE(pages.pages.size(), 2);
        QCOMPARE(itemOf(pages.pages[0], QStringLiteral("出生"))->text, QStringLiteral("出生日期：1980年5月6日"));
        QCOMPARE(itemOf(pages.pages[1], QStringLiteral("出生"))->text, QStringLiteral("出生日期："));
        QVERIFY(itemOf(pages.pages[0], QStringLiteral("照片")));
        QVERIFY(!itemOf(pages.pages[1], QStringLiteral("照片")));
        // The short résumé keeps its box; the long one grows and pushes the signature down.
        QCOMPARE(itemOf(pages.pages[0], QStringLiteral("简历"))->rect.height(), 30.0);
        const ReportItem* resume = itemOf(pages.pages[1], QStringLiteral("简历"));
        QVERIFY(resume->rect.height() > 30.0);
        // The signature keeps 5 mm below the résumé, so it moves down by as much as the text
        // grows.
        QCOMPARE(itemOf(pages.pages[1], QStringLiteral("落款"))->rect.y(), resume->rect.bottom() + 5.0);
        QCOMPARE(itemOf(pages.pages[1], QStringLiteral("落款"))->text, QStringLiteral("市总工会 制表"));
        const QString pdf = m_dir.filePath(QStringLiteral("sheet.pdf"));
        QVERIFY(ReportOutput::writePdf(r, pdf));
        QCOMPARE(pdfImageCount(pdf), 1);
    }

    // Copying text out of the PDF gives the characters printed, 工 as 工 (not the radical ⼯).
    void pdfTextLayerKeepsCharacters() {
        Report r;
        // The characters are ones whose glyph many CJK fonts also use for a separate radical code
        // point, which can end up in the PDF's text layer. Regular, bold and rich text are each
        // tested.
        QVERIFY(loadText(r, m_dir,
                         "report page=A5\nband pageheader height=3\n"
                         "text a rect=0,0,12,1 text=\"工会 长青 门卫 马力 见面 工资 HY0012\"\n"
                         "text b rect=0,1,12,1 bold=yes text=\"工会 一二三\"\n"
                         "richtext c rect=0,2,12,1\n"));
        // The template gives box c no text, so its content has to come from here before the PDF is
        // written.
        QVERIFY(r.setBoxRichText(QStringLiteral("c"), QStringLiteral("<p>富文本的工会</p>")));
        const QString pdf = m_dir.filePath(QStringLiteral("cjk.pdf"));
        QVERIFY(ReportOutput::writePdf(r, pdf));
        const QString text = pdfRawText(pdf);
        QVERIFY2(text.contains(QStringLiteral("工会 长青 门卫 马力 见面 工资 HY0012")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("工会 一二三")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("富文本的工会")), qPrintable(text));
    }

    // The program sets the paper and margins in place of the template's.
    void paperAndMarginsFromTheProgram() {
        Report r;
        QVERIFY(r.loadFile(example(QStringLiteral("receipt.grf"))));
        r.setPaperSize(QSizeF(24.1, 9.3), false);
        r.setMargins(QMarginsF(0.5, 0.3, 0.5, 0.3));
        const ReportPages pages = r.layout();
        // Paper and margins are set in centimetres, the page model answers in millimetres. Between
        // the margins 9.3 - 0.6 = 8.7 cm remain, less than the 9 cm of a copy, and each copy still
        // gets one page instead of being split or refused.
        QCOMPARE(pages.pageSize, QSizeF(241.0, 93.0));
        // One copy (9 cm high) per receipt page.
        QCOMPARE(pages.pages.size(), 3);
        QCOMPARE(itemOf(pages.pages[1], QStringLiteral("边框"))->rect.topLeft(), QPointF(5.0, 3.0));
        QCOMPARE(itemOf(pages.pages[1], QStringLiteral("联次"))->text, QStringLiteral("收据联"));
    }

    // Direct print goes through the print dialog: its page range and copies are honoured;
    // with the PDF switch the pages go to the next numbered print file.
    void directPrintHonoursRangeAndCopies_data() {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<int>("copies");
        QTest::addColumn<QStringList>("names");
        // Seventeen cards make pages of 8, 8 and 1, which open with members 1, 9 and 17. A from of
        // 0 leaves the dialog's range untouched.
        QTest::newRow("all") << 0 << 0 << 1 << QStringList({"会员1", "会员9", "会员17"});
        QTest::newRow("page 2") << 2 << 2 << 1 << QStringList({"会员9"});
        // Two copies come out collated, pages 2, 3, 2, 3, not 2, 2, 3, 3.
        QTest::newRow("pages 2-3 twice") << 2 << 3 << 2 << QStringList({"会员9", "会员17", "会员9", "会员17"});
    }
    void directPrintHonoursRangeAndCopies() {
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(int, copies);
        QFETCH(QStringList, names);
        Report r;
        QVERIFY(r.loadFile(example(QStringLiteral("badges.grf"))));
        r.setRecordset(badgeRows(17));
        // A folder per data row lets the numbering start at 0001 each time.
        const QString folder = m_dir.filePath(QStringLiteral("print-%1").arg(QTest::currentDataTag()));
        ReportOutput::setPdfFolder(folder);
        int shown = 0;
        // Stands in for the operator: it receives the dialog that would have been shown and
        // returns its result. Refusing any other dialog makes print() fail rather than go on with
        // settings that were not made.
        Desktop::setModalHook([&](QDialog& d) {
            ++shown;
            auto* dialog = qobject_cast<QPrintDialog*>(&d);
            if (!dialog) return int(QDialog::Rejected);
            if (from > 0) {
                dialog->printer()->setPrintRange(QPrinter::PageRange);
                dialog->printer()->setFromTo(from, to);
            }
            dialog->printer()->setCopyCount(copies);
            return int(QDialog::Accepted);
        });
        const bool printed = ReportOutput::print(r);
        // Hook and folder are reset before the first check, since the hook refers to local
        // variables and must not outlive this function, even when a check fails.
        Desktop::setModalHook({});
        ReportOutput::setPdfFolder({});
        QVERIFY(printed);
        QCOMPARE(shown, 1);
        QCOMPARE(ReportOutput::lastPdf(), folder + QStringLiteral("/print-0001.pdf"));
        const QStringList pages = pdfText(ReportOutput::lastPdf()).split(QLatin1Char('\f'), Qt::SkipEmptyParts);
        QCOMPARE(pages.size(), names.size());
        // Expects the page to hold a line starting with the name. The whitespace after it keeps
        // 会员1 from matching 会员17. The colon is an ordinary one here, as the text read back from
        // the PDF has it, though the page model prints the full-width form.
        for (int p = 0; p < pages.size(); ++p)
            QVERIFY2(
                QRegularExpression(QStringLiteral("^姓名:%1\\s").arg(names[p]), QRegularExpression::MultilineOption)
                    .match(pages[p])
                    .hasMatch(),
                qPrintable(pages[p]));
    }

    // The print dialog's own "print to file" entry chooses Letter paper; a receipt on paper of its
    // own and the landscape list keep theirs, laid out as on their paper.
    void printToFileFromTheDialogKeepsThePaper_data() {
        // Paper sizes are in millimetres, width first, so the list with 297 x 210 is A4 on its
        // side.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QSizeF>("paper");
        QTest::newRow("ticket") << "cwpj.grf" << QSizeF(80, 200);
        QTest::newRow("half-page voucher") << "cwpj1.grf" << QSizeF(210, 148.5);
        QTest::newRow("third-page voucher") << "cwpj2.grf" << QSizeF(210, 99);
        QTest::newRow("landscape list") << "mxbb.grf" << QSizeF(297, 210);
    }
    void printToFileFromTheDialogKeepsThePaper() {
        QFETCH(QString, name);
        QFETCH(QSizeF, paper);
        Report r;
        QVERIFY(r.loadFile(QStringLiteral(LUMETRA_SOURCE_DIR "/installed/report/") + name));
        // The list gets its columns from the program, so the existing ones are cleared first. The
        // receipts have a text box for the payer instead. Both ways the same name is printed,
        // which is searched for in the PDF below.
        if (name == QLatin1String("mxbb.grf")) {
            r.setBoxText(QStringLiteral("表单标题"), QStringLiteral("会员名册"));
            r.clearColumns();
            r.addColumn(QStringLiteral("姓名"), QStringLiteral("姓名"), QStringLiteral("姓名"), 3);
            r.setRecordset(recordset({QStringLiteral("姓名")}, {FieldKind::Text}, {{QStringLiteral("张建国")}}));
        } else {
            r.setBoxText(QStringLiteral("交款人"), QStringLiteral("交款人：张建国"));
            r.setRecordset(recordset({QStringLiteral("缴费年月"), QStringLiteral("实缴金额")},
                                     {FieldKind::Text, FieldKind::Real}, {{QStringLiteral("2026年4月"), 12.0}}));
        }
        const QString file = m_dir.filePath(QStringLiteral("dialog-%1.pdf").arg(QTest::currentDataTag()));
        Desktop::setModalHook([&](QDialog& d) {
            auto* dialog = qobject_cast<QPrintDialog*>(&d);
            d.show();  // the dialog lists its "print to file" entry once shown
            // The object names are those of Qt's own print dialog widgets. Where the dialog lacks
            // them the hook rejects, and the test fails at the check of printed.
            auto* printers = d.findChild<QComboBox*>(QStringLiteral("printers"));
            auto* fileName = d.findChild<QLineEdit*>(QStringLiteral("filename"));
            if (!dialog || !printers || !fileName) return int(QDialog::Rejected);
            printers->setCurrentIndex(printers->count() - 1);  // the last entry prints to a file
            fileName->setText(file);
            dialog->accept();  // as the operator's OK: the dialog sets its choices on the printer
            return dialog->result();
        });
        const bool printed = ReportOutput::print(r);
        Desktop::setModalHook({});
        QVERIFY(printed);
        const QSizeF size = pdfPageSizeMm(file);
        // Reading the size back can be off by a rounded PDF point, about 0.35 mm. The 0.6 mm
        // allowed is far below the difference to Letter, 215.9 x 279.4 mm, which is 5.9 mm wider
        // than the vouchers.
        QVERIFY2(qAbs(size.width() - paper.width()) < 0.6 && qAbs(size.height() - paper.height()) < 0.6,
                 qPrintable(QStringLiteral("%1 x %2 mm").arg(size.width()).arg(size.height())));
        const QString text = pdfText(file);
        QVERIFY2(text.contains(QStringLiteral("张建国")), qPrintable(text));
        // Laid out once, on its own paper: one page, as the page model has it.
        QCOMPARE(text.count(QLatin1Char('\f')), r.layout().pages.size());
    }

    // A rejected dialog makes print() return false and leaves no PDF behind. The folder need not
    // exist for the second check, as listing a missing folder gives an empty list too.
    void cancelledPrintDialogPrintsNothing() {
        Report r;
        QVERIFY(r.loadFile(example(QStringLiteral("badges.grf"))));
        r.setRecordset(badgeRows(2));
        const QString folder = m_dir.filePath(QStringLiteral("print-cancel"));
        ReportOutput::setPdfFolder(folder);
        Desktop::setModalHook([](QDialog&) { return int(QDialog::Rejected); });
        const bool printed = ReportOutput::print(r);
        Desktop::setModalHook({});
        ReportOutput::setPdfFolder({});
        QVERIFY(!printed);
        QVERIFY(QDir(folder).entryList({QStringLiteral("*.pdf")}).isEmpty());
    }

    // Template errors of the new elements name the line.
    void malformedElements_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("error");
        // Each expected text is part of the message, with the line of the faulty element counted
        // from 1.
        QTest::newRow("line without to") << QByteArray("report\nband reportheader\nline l from=0,0\n")
                                         << "第 3 行有误：缺少 to";
        QTest::newRow("line style") << QByteArray("report\nband reportheader\nline from=0,0 to=1,0 style=wavy\n")
                                    << "第 3 行有误：style 的值无效：wavy";
        QTest::newRow("group without field")
            << QByteArray("report\nband groupfooter height=1\n") << "第 2 行有误：分组区域缺少 field";
        // Attributes are checked per kind of band: columns is accepted on a record band in the
        // tests above, but is unknown on a report header.
        QTest::newRow("columns on a header")
            << QByteArray("report\nband reportheader columns=2\n") << "第 2 行有误：未知的属性 columns";
        QTest::newRow("copies on the page header")
            << QByteArray("report\nband pageheader copies=a,b\n") << "第 2 行有误：未知的属性 copies";
        QTest::newRow("field on a text") << QByteArray("report\nband record\ntext t rect=0,0,1,1 field=x\n")
                                         << "第 3 行有误：未知的属性 field";
        QTest::newRow("band twice") << QByteArray("report\nband record\nband record\n")
                                    << "第 3 行有误：区域 record 重复";
    }
    void malformedElements() {
        QFETCH(QByteArray, text);
        QFETCH(QString, error);
        Report r;
        // These faults stop the template while it loads, before any rows are given, unlike missing
        // fields, which are not found until layout.
        QVERIFY(!loadText(r, m_dir, text));
        QVERIFY2(r.errorText().contains(error), qPrintable(r.errorText()));
    }
};

// Creates the application object, which the dialogs need, and runs the slots. The moc output is
// included because a class with Q_OBJECT defined in a source file has its meta-object code
// compiled in here.
QTEST_MAIN(TestReportForms)
#include "tst_reportforms.moc"
