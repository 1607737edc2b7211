/*
 * Checks query lists from column rules to printed page: the widths and options chosen from field
 * names, the report built from a recordset and a template, and the text that ends up on the pages.
 * The checks start with ListReportColumns alone, go on to BuildQueryListReport and Report::layout,
 * and end with PrintQueryListReport and the PDF it writes. A slot ending in _data fills the table
 * for the slot of the same name, which then runs once per row. The slots share one program folder
 * and run in the order declared, which matters because the last one deletes a template.
 */
#include <QFontMetricsF>
#include <QtTest>

#include "platform/report/Report.h"
#include "platform/ui/Prompter.h"
#include "platform/ui/ReportOutput.h"
#include "records/CondolenceRecords.h"
#include "services/ListReport.h"
#include "support/PdfText.h"
#include "support/TestSupport.h"

using namespace lumetra;

// A test table column needs a metatype; this lets addColumn and QFETCH carry the expected width
// lists.
Q_DECLARE_METATYPE(QList<double>)

namespace {

// The alignments go through the test table as plain ints. Both constants are non-zero, so 0 stays
// free to mean that a column sets no content alignment.
constexpr Qt::Alignment kCentre = Qt::AlignHCenter | Qt::AlignVCenter;
constexpr Qt::Alignment kLeft = Qt::AlignLeft | Qt::AlignVCenter;

// A roster as the custom roster would print it: 45 members, dates, an empty date.
Recordset roster(int count) {
    QList<QList<QVariant>> rows;
    // The day i % 28 + 1 stays within 1 to 28: member 1 is born on 2 May, member 28 on 1 May and
    // member 29 on 2 May again. Member 3 gets 30 December 1899 as the empty date, so a roster of
    // fewer than three members has none.
    for (int i = 1; i <= count; ++i)
        rows.append(
            {QStringLiteral("HY%1").arg(i, 4, 10, QLatin1Char('0')), QStringLiteral("会员%1").arg(i),
             i % 2 ? QStringLiteral("男") : QStringLiteral("女"),
             i == 3 ? QDateTime(QDate(1899, 12, 30), QTime(0, 0)) : QDateTime(QDate(1980, 5, i % 28 + 1), QTime(0, 0)),
             QStringLiteral("机关工会"), QStringLiteral("备注%1").arg(i)});
    Recordset rs;
    // Names, kinds and row values belong together by position, so a new column needs an entry at
    // the same place in each of the three lists.
    rs.reset({"会员编号", "姓名", "性别", "出生日期", "所属工会", "备注"},
             {FieldKind::Text, FieldKind::Text, FieldKind::Text, FieldKind::DateTime, FieldKind::Text, FieldKind::Text},
             rows);
    return rs;
}

}  // namespace

class TestListReport : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TestProgramFolder> m_folder;

private slots:
    // QtTest calls this once before the first test slot. The templates are loaded by bare file
    // name, so the folder has to exist before any report is loaded.
    void initTestCase() { m_folder = std::make_unique<test::TestProgramFolder>(); }

    // A fixed column takes only the whole centimetres of its width out of the 28 cm budget: 2.8
    // takes 2, 1.5 takes 1 and 0.9 takes 0. What is left is divided equally among the columns
    // without a fixed width.
    void widthRules_data() {
        QTest::addColumn<QStringList>("fields");
        QTest::addColumn<QList<double>>("widths");
        // M = 5, budget 28 - 2 - 1 - 0 - 2 - 3 = 20 for the one shared column.
        QTest::newRow("roster example") << QStringList{"会员编号", "姓名", "性别", "出生日期", "所属工会", "备注"}
                                        << QList<double>{2.8, 1.5, 0.9, 2.4, 3, 20};
        // With no shared column the rest of the budget goes unused; the date column keeps 2.4
        // instead of growing.
        QTest::newRow("date field alone") << QStringList{"入会时间"} << QList<double>{2.4};
        // Nothing is deducted here, so each column gets 28 / 4 = 7.
        QTest::newRow("all shared") << QStringList{"备注", "单位", "职务", "学历"} << QList<double>{7, 7, 7, 7};
        // Every fixed name once: deductions 17, so 11 remain for the one shared column.
        QTest::newRow("every fixed name")
            << QStringList{"性别",     "年龄",     "籍贯",     "民族",     "姓名", "管理人",
                           "现居住地", "所属工会", "联系电话", "身份证号", "职务"}
            << QList<double>{0.9, 0.9, 1.5, 1.5, 1.5, 1.6, 5, 3, 2.5, 3, 11};
        // Two rules match: the later width, counted twice, so F - M = 0 and 备注 keeps 2.2.
        QTest::newRow("name matching two rules") << QStringList{"编号日期", "备注"} << QList<double>{2.8, 2.2};
        // 性别 and 姓名 have fixed widths only as whole names. As the start of a longer name they do
        // not count, so the two columns share 28 / 2 = 14.
        QTest::newRow("exact names only when exact") << QStringList{"性别代码", "姓名拼音"} << QList<double>{14, 14};
        // 编号 counts as part of a longer name too. Two such columns deduct 2 each, which leaves 28
        // - 4 = 24 for 内容.
        QTest::newRow("contains 编号") << QStringList{"记录编号", "会员编号", "内容"} << QList<double>{2.8, 2.8, 24};
        // Twenty date columns use the budget up; the shared column still prints 1 cm wide.
        QStringList many;
        QList<double> manyWidths;
        // The twenty columns deduct 20 * 2 = 40 from 28, so the remainder is -12 and a width taken
        // straight from it would be negative.
        for (int i = 0; i < 20; ++i) {
            many << QStringLiteral("日期%1").arg(i);
            manyWidths << 2.4;
        }
        // The parentheses make the inner << append to the list, so the outer << passes one
        // finished list per table column. Without them the added string would be taken as the next
        // table column.
        QTest::newRow("budget used up") << (many << "备注") << (manyWidths << 1.0);
        QTest::newRow("no fields") << QStringList{} << QList<double>{};
    }
    void widthRules() {
        QFETCH(QStringList, fields);
        QFETCH(QList<double>, widths);
        const QList<ListReportColumn> columns = ListReportColumns(fields);
        QList<double> got;
        QStringList names;
        for (const ListReportColumn& c : columns) {
            got << c.width;
            names << c.name;
        }
        // Names come first, so a lost or reordered column is reported as such and not as a
        // puzzling difference in widths.
        QCOMPARE(names, fields);
        QCOMPARE(got, widths);
    }

    void layoutOptions_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<bool>("wrap");
        QTest::addColumn<bool>("dateFormat");
        QTest::addColumn<int>("titleAlignment");
        QTest::addColumn<int>("contentAlignment");  // 0: the template's
        QTest::newRow("入会时间") << "入会时间" << false << true << int(kLeft) << 0;
        QTest::newRow("出生日期") << "出生日期" << false << true << int(kLeft) << 0;
        QTest::newRow("现居住地") << "现居住地" << true << false << int(kCentre) << int(kCentre);
        QTest::newRow("备注") << "备注" << true << false << int(kCentre) << int(kCentre);
        QTest::newRow("所属工会") << "所属工会" << true << false << int(kCentre) << int(kCentre);
        QTest::newRow("姓名") << "姓名" << false << false << int(kCentre) << int(kCentre);
        // The name contains both 备注 and 时间. The date treatment applies: left title, date format
        // and no wrapping, although 备注 by itself wraps.
        QTest::newRow("备注时间") << "备注时间" << false << true << int(kLeft) << 0;
    }
    void layoutOptions() {
        QFETCH(QString, field);
        QFETCH(bool, wrap);
        QFETCH(bool, dateFormat);
        QFETCH(int, titleAlignment);
        QFETCH(int, contentAlignment);
        // The column is copied because the list returned by the call is a temporary that is gone
        // after this statement.
        const ListReportColumn c = ListReportColumns({field}).first();
        QCOMPARE(c.wrap, wrap);
        QCOMPARE(c.dateFormat, dateFormat);
        QCOMPARE(int(c.titleAlignment), titleAlignment);
        // An unset content alignment becomes 0 before the comparison; the optional may be
        // dereferenced only when it holds a value.
        QCOMPARE(c.contentAlignment ? int(*c.contentAlignment) : 0, contentAlignment);
    }

    // Each field of the recordset reaches the report with the recordset's kind.
    void fieldsTakeTheRecordsetKinds_data() {
        // The kind is stored as an int and cast back in the test, so the enum needs no metatype of
        // its own.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QVariant>("value");
        QTest::newRow("text") << int(FieldKind::Text) << QVariant(QStringLiteral("张三"));
        QTest::newRow("integer") << int(FieldKind::Integer) << QVariant(12);
        QTest::newRow("real") << int(FieldKind::Real) << QVariant(1.5);
        QTest::newRow("currency") << int(FieldKind::Currency) << QVariant(11.73);
        QTest::newRow("boolean") << int(FieldKind::Boolean) << QVariant(true);
        QTest::newRow("date-time") << int(FieldKind::DateTime) << QVariant(QDateTime(QDate(2016, 3, 5), QTime(0, 0)));
        QTest::newRow("bytes") << int(FieldKind::Bytes) << QVariant(QByteArray("\x01\x02"));
    }
    void fieldsTakeTheRecordsetKinds() {
        QFETCH(int, kind);
        QFETCH(QVariant, value);
        Report report;
        QVERIFY2(report.load(QStringLiteral("mxbb.grf")), qPrintable(report.errorText()));
        Recordset rows;
        // The first field stays text while the second changes. A build that gave both fields the
        // same kind, or swapped them, would fail for each kind except text.
        rows.reset({"会员编号", "内容"}, {FieldKind::Text, FieldKind(kind)}, {{QStringLiteral("HY0001"), value}});
        BuildQueryListReport(report, QString(), QString(), rows);
        // The pointer is checked first: a failed QVERIFY leaves the slot, so a missing field is
        // reported instead of being dereferenced below.
        QVERIFY(report.field(QStringLiteral("内容")));
        QCOMPARE(int(report.field(QStringLiteral("内容"))->kind), kind);
        QCOMPARE(report.field(QStringLiteral("会员编号"))->kind, FieldKind::Text);
    }

    // The installed template: running number first, then one column per field with the
    // rule widths, fields of the recordset's kinds, dates as yyyy/MM/dd.
    void buildsTheGridFromTheFields() {
        Report report;
        QVERIFY2(report.load(QStringLiteral("mxbb.grf")), qPrintable(report.errorText()));
        const Recordset rows = roster(2);
        BuildQueryListReport(report, QStringLiteral("会员花名册"), QStringLiteral("机关工会"), rows);
        QCOMPARE(report.boxText(QStringLiteral("表单标题")), QStringLiteral("会员花名册"));
        QCOMPARE(report.boxText(QStringLiteral("单位名称")), QStringLiteral("机关工会"));
        QStringList names;
        QList<double> widths;
        for (const ReportColumn& c : report.columns()) {
            names << c.name;
            widths << c.width;
        }
        QCOMPARE(names, QStringList({"序号", "会员编号", "姓名", "性别", "出生日期", "所属工会", "备注"}));
        // The running number's 1 cm is not taken from the shared budget: 备注 still gets 20, the
        // same as in the roster example of widthRules.
        QCOMPARE(widths, QList<double>({1, 2.8, 1.5, 0.9, 2.4, 3, 20}));
        QVERIFY(report.column(QStringLiteral("序号"))->rowNumber);
        QCOMPARE(int(report.column(QStringLiteral("序号"))->contentAlignment), int(kCentre));
        QCOMPARE(report.field(QStringLiteral("出生日期"))->kind, FieldKind::DateTime);
        QCOMPARE(report.field(QStringLiteral("出生日期"))->format, QStringLiteral("yyyy/MM/dd"));
        // The recordset has no 序号 field, so the report must supply this integer field itself.
        QCOMPARE(report.field(QStringLiteral("序号"))->kind, FieldKind::Integer);
        QVERIFY(report.column(QStringLiteral("备注"))->wrap);

        // A second print starts from the template again and shows only its own columns.
        Report second;
        QVERIFY(second.load(QStringLiteral("mxbb.grf")));
        Recordset other;
        other.reset({"记录编号"}, {FieldKind::Text}, {{QStringLiteral("JL001")}});
        BuildQueryListReport(second, QString(), QStringLiteral("机关工会"), other);
        names.clear();
        for (const ReportColumn& c : second.columns()) names << c.name;
        QCOMPARE(names, QStringList({"序号", "记录编号"}));
        // An empty title has to clear the box, not leave whatever text the template holds.
        QCOMPARE(second.boxText(QStringLiteral("表单标题")), QString());
    }

    // 45 rows on A4 landscape break onto two pages; each page repeats title, unit name and
    // column titles; the running numbers and the rows continue; the empty date prints empty.
    void printsToPdfWithPageBreaks() {
        const QString folder = m_folder->file(QStringLiteral("pdf"));
        // With a folder set, printing writes a PDF there, which the test can read back.
        ReportOutput::setPdfFolder(folder);
        Recordset rows = roster(45);
        PrintQueryListReport(QStringLiteral("会员花名册"), QStringLiteral("第一机械厂工会"), rows);
        // The setting is shared by later slots, so it is reset before the first check; a failing
        // check returns at once and would skip a reset placed further down.
        ReportOutput::setPdfFolder({});
        // Printing closes the recordset passed to it, so a caller cannot go on reading the rows
        // afterwards.
        QVERIFY(!rows.isOpen());
        QCOMPARE(ReportOutput::lastPdf(), folder + QStringLiteral("/preview-0001.pdf"));

        // Form feeds separate the pages in the extracted text. Empty parts are dropped because a
        // form feed after the last page would otherwise count as a third page.
        const QStringList pages = test::pdfText(ReportOutput::lastPdf()).split(QLatin1Char('\f'), Qt::SkipEmptyParts);
        QCOMPARE(pages.size(), 2);
        QStringList seen;
        for (int p = 0; p < pages.size(); ++p) {
            const QString& page = pages[p];
            QVERIFY2(page.contains(QStringLiteral("会员花名册")), qPrintable(page));
            QVERIFY(page.contains(QStringLiteral("第一机械厂工会")));
            // The titles must appear in column order; \s+ accepts whatever spacing the text
            // extraction puts between them.
            const QRegularExpression titles(
                QStringLiteral("序号\\s+会员编号\\s+姓名\\s+性别\\s+出生日期\\s+所属工会\\s+备注"));
            QVERIFY2(titles.match(page).hasMatch(), qPrintable(page));
            QVERIFY(QRegularExpression(QStringLiteral("第\\s*%1\\s*页\\s*共\\s*2\\s*页").arg(p + 1))
                        .match(page)
                        .hasMatch());
            // One line per member: running number, member number, name, ..., note.
            const QRegularExpression line(QStringLiteral(R"((?m)^\s*(\d+)\s+(HY\d{4})\s+(会员\d+)\s+[男女]\s+(\S+)?)"));
            // The printed running number decides what the rest of the line must be: 7 has to stand
            // beside HY0007 and 会员7. This catches numbers that restart or drift from their rows
            // after the page break. The last group is optional and not compared, since member 3
            // has no date to print.
            auto it = line.globalMatch(page);
            while (it.hasNext()) {
                const auto m = it.next();
                const int n = m.captured(1).toInt();
                QCOMPARE(m.captured(2), QStringLiteral("HY%1").arg(n, 4, 10, QLatin1Char('0')));
                QCOMPARE(m.captured(3), QStringLiteral("会员%1").arg(n));
                seen << m.captured(1);
            }
        }
        QStringList expected;
        for (int i = 1; i <= 45; ++i) expected << QString::number(i);
        // Lines that do not match the pattern are passed over silently above, so this comparison
        // is what proves that no member is missing, repeated or out of order across the two pages.
        QCOMPARE(seen, expected);
        // 2 May is the birthday of member 1, on the first page. Member 3 is the one record holding
        // the 1899 date, so that year must not show up on either page.
        QVERIFY(pages[0].contains(QStringLiteral("1980/05/02")));
        QVERIFY(!pages.join(QString()).contains(QStringLiteral("1899")));
    }

    // Realistic keys and names at the print font: the roster's member and identity numbers, a
    // record summary's 12-character record numbers and long organisation paths. No value is cut,
    // and the key columns keep one line (the font shrinks before anything wraps).
    void nothingClipped_data() {
        // Fields and values run in parallel, one value per field. The third list names the columns
        // that must not wrap; other columns may wrap but still may not lose text.
        QTest::addColumn<QStringList>("fields");
        QTest::addColumn<QStringList>("values");
        QTest::addColumn<QStringList>("singleLine");
        const QString path =
            QStringLiteral("某某市总工会>第一机械制造有限责任公司工会>铸造分厂分工会>第三车间工会小组");
        QTest::newRow("custom roster") << QStringList{"会员编号", "姓名",     "性别",     "身份证号",
                                                      "出生日期", "工作单位", "所属工会", "联系电话",
                                                      "现居住地", "当前身份", "入会时间", "文化程度"}
                                       << QStringList{"Y20261200001",
                                                      "欧阳建国",
                                                      "男",
                                                      "110106197503071234",
                                                      "1975/03/07",
                                                      "第一机械制造有限责任公司铸造分厂",
                                                      path,
                                                      "13900001111",
                                                      "幸福路1号院3号楼2单元501室",
                                                      "在职职工",
                                                      "2001/07/01",
                                                      "大学本科"}
                                       << QStringList{"会员编号", "身份证号", "联系电话", "出生日期", "入会时间"};
        QTest::newRow("rewards summary") << QStringList{"记录编号", "会员编号", "姓名",     "所属工会", "奖惩类别",
                                                        "奖惩名称", "奖惩时间", "奖惩单位", "备注"}
                                         << QStringList{"HY2026120001", "Y20261200001",
                                                        "欧阳建国",     path,
                                                        "奖励",         "先进生产者",
                                                        "2026/12/01",   "第一机械制造有限责任公司工会委员会",
                                                        "年度评选"}
                                         << QStringList{"记录编号", "会员编号", "奖惩时间"};
        // Fourteen columns crowd the page here, so only the identity and member numbers have to
        // keep one line. The telephone numbers need only be complete.
        QTest::newRow("identity numbers only")
            << QStringList{"身份证号", "会员编号", "管理人",   "工作单位", "工作岗位", "职务",     "技术职称",
                           "政治面貌", "婚姻状况", "户口性质", "籍贯",     "民族",     "联系电话", "备用电话"}
            << QStringList{"11010619750307123X",
                           "Y20261200001",
                           "张建国",
                           "第一机械制造有限责任公司铸造分厂",
                           "铸造工",
                           "班组长",
                           "高级技师",
                           "中共党员",
                           "已婚",
                           "城镇",
                           "河北省保定市",
                           "汉族",
                           "13900001111",
                           "010-88886666"}
            << QStringList{"身份证号", "会员编号"};
    }
    void nothingClipped() {
        QFETCH(QStringList, fields);
        QFETCH(QStringList, values);
        QFETCH(QStringList, singleLine);
        QList<QVariant> row;
        for (const QString& v : values) row << v;
        Recordset rs;
        // All fields are text, dates included, so the strings searched for on the page are exactly
        // the ones put in. The same row is used twice to lay out more than one record.
        rs.reset(fields, QList<FieldKind>(fields.size(), FieldKind::Text), {row, row});
        Report report;
        QVERIFY(report.load(QStringLiteral("mxbb.grf")));
        report.setRecordset(rs);
        BuildQueryListReport(report, QStringLiteral("会员花名册"), QStringLiteral("某某市总工会"), rs);
        // The layout comes last because it needs both the attached recordset and the columns built
        // from it.
        const ReportPages pages = report.layout();
        // Exactly one page is required, which also makes the first() calls below valid. Both error
        // texts go into the message, so a failed load or layout explains itself.
        QVERIFY2(pages.pages.size() == 1, qPrintable(pages.error + report.errorText()));
        QCOMPARE(test::clippedTexts(pages), QStringList());
        // Every value whole on the page, the keys on one line of their cell.
        QStringList shown;
        for (const ReportItem& i : pages.pages.first().items) {
            // Title items are skipped so that their text cannot pass for a printed value.
            if (i.source == QLatin1String("#title")) continue;
            shown << i.text;
            if (singleLine.contains(i.source) && !i.text.isEmpty()) {
                // Without either wrap flag the text is drawn on one line, so the width check that
                // follows is enough to show that it fits.
                QVERIFY2(!(i.flags & (Qt::TextWordWrap | Qt::TextWrapAnywhere)), qPrintable(i.source));
                // The cell loses its padding on both sides, and the result is scaled to report
                // units because the font is measured in those.
                QVERIFY2(QFontMetricsF(i.font).horizontalAdvance(i.text) <=
                             (i.rect.width() - 2 * i.padding) * kReportUnitsPerMm,
                         qPrintable(i.text));
            }
        }
        // The list is searched for whole strings, so a value that was shortened or split over two
        // items is not found.
        for (const QString& v : values) QVERIFY2(shown.contains(v), qPrintable(v));
        // The grid stays on the page.
        double right = 0;
        for (const ReportItem& i : pages.pages.first().items) right = qMax(right, i.rect.right());
        // The rightmost edge of any item must leave 12 free at the right: on a page 297 wide the
        // limit is 285. The extra 0.01 absorbs rounding from adding up column widths.
        QVERIFY(right <= pages.pageSize.width() - 12 + 0.01);
    }

    // The summaries with grids of their own keep a member number, the name and a long employer
    // whole: the condolence list (columns built from its statement) and the attendance totals.
    void summaryGridsCutNothing_data() {
        QTest::addColumn<QString>("templateName");
        QTest::addColumn<QStringList>("fields");
        // The values are kept as variants so that the list can be used directly as a recordset
        // row.
        QTest::addColumn<QList<QVariant>>("row");
        QTest::newRow("condolences")
            << "hzmxb.grf" << QStringList{"编号",     "姓名",     "性别",       "工作单位", "当前身份",
                                          "慰问日期", "慰问原因", "执行慰问人", "慰问礼品", "备注"}
            << QList<QVariant>{
                   "HY2026120001",          "欧阳建国",   "男",           "第一机械制造有限责任公司铸造分厂",
                   "离退休非会员",          "2026-12-01", "生病住院慰问", "市总工会机关工会第一分会",
                   "慰问金500元及水果一篮", "无"};
        QTest::newRow("attendance") << "kqhzb.grf" << QStringList{"编号",     "姓名",     "性别",     "工作单位",
                                                                  "当前身份", "缺旷次数", "早退次数", "迟到次数",
                                                                  "事假次数", "病假次数", "公假次数"}
                                    << QList<QVariant>{"HY2026120001",
                                                       "欧阳建国",
                                                       "男",
                                                       "第一机械制造有限责任公司铸造分厂",
                                                       "离退休非会员",
                                                       "12",
                                                       "3",
                                                       "123",
                                                       "4",
                                                       "5",
                                                       "6"};
    }
    void summaryGridsCutNothing() {
        QFETCH(QString, templateName);
        QFETCH(QStringList, fields);
        QFETCH(QList<QVariant>, row);
        Recordset rs;
        rs.reset(fields, QList<FieldKind>(fields.size(), FieldKind::Text), {row, row});
        Report report;
        QVERIFY(report.load(templateName));
        report.setRecordset(rs);
        // The condolence columns are built in code, while the attendance report is laid out with
        // the columns its template already has.
        if (templateName == QLatin1String("hzmxb.grf")) BuildCondolenceSummaryReport(report, rs);
        const ReportPages pages = report.layout();
        QVERIFY2(!pages.pages.isEmpty() && pages.error.isEmpty(), qPrintable(pages.error + report.errorText()));
        QCOMPARE(test::clippedTexts(pages), QStringList());
        QStringList shown;
        for (const ReportItem& i : pages.pages.first().items) shown << i.text;
        // Column titles are not filtered out here, but whole strings are compared, so the count 3
        // is not satisfied by the 123 in another column.
        for (const QVariant& v : row) QVERIFY2(shown.contains(v.toString()), qPrintable(v.toString()));
    }

    void missingTemplateShowsItsError() {
        // The folder is shared, so a slot that loads mxbb.grf would fail after this one. New slots
        // that need the template belong above it.
        QFile::remove(m_folder->file(QStringLiteral("report/mxbb.grf")));
        ScriptedPrompter scripted;
        // The scripted prompter records messages instead of showing them. It lives on this slot's
        // stack, so the previous one is put back before the checks, any of which may return early.
        Prompter* previous = setPrompter(&scripted);
        // A separate folder is used because the earlier print left a preview-0001.pdf in its own,
        // which would spoil the check that no file was written.
        ReportOutput::setPdfFolder(m_folder->file(QStringLiteral("pdf-none")));
        Recordset rows = roster(1);
        PrintQueryListReport(QStringLiteral("标题"), QStringLiteral("单位"), rows);
        ReportOutput::setPdfFolder({});
        setPrompter(previous);
        // Comparing the whole list also shows that the user gets this one message and no second
        // one from a later step.
        QCOMPARE(scripted.messages,
                 QStringList{
                     QStringLiteral("报表模板文件不存在：%1").arg(m_folder->file(QStringLiteral("report/mxbb.grf")))});
        QVERIFY(!QDir(m_folder->file(QStringLiteral("pdf-none"))).exists(QStringLiteral("preview-0001.pdf")));
    }
};

// Font metrics need a running GUI application, which this macro creates before the slots run; a
// main without an application object would not do.
QTEST_MAIN(TestListReport)
#include "tst_listreport.moc"
