/*
 * Checks the prints made for members against a seeded register database: the badge sheet, its
 * preview window, the gate that refuses a member gone elsewhere, and the personal information
 * sheet. A Report is filled from the connection, turned into pages by layout(), and judged by its
 * parameters and by the page items, which are looked up by their source name. One database is
 * seeded at the start and shared, and the tests change its rows as they go. Qt Test runs the slots
 * in declared order, so the badge tests meet the seeded names and photos before later tests
 * overwrite M001 and M003.
 */
#include <QBuffer>
#include <QImage>
#include <QScrollArea>
#include <QtTest>

#include "core/ApplicationContext.h"
#include "members/MemberListQuery.h"
#include "members/MemberPrints.h"
#include "platform/report/Report.h"
#include "platform/ui/Desktop.h"
#include "platform/ui/ReportOutput.h"
#include "platform/ui/ReportPreview.h"
#include "services/TextFormat.h"
#include "support/PdfText.h"
#include "tst_db_memberhub_seed.h"

using namespace lumetra;
using namespace hubtest;

// Lets a filter travel through QVariant, which is how QTest::addColumn and QFETCH carry the data
// rows of badgesFollowTheHub.
Q_DECLARE_METATYPE(lumetra::MemberListFilter)

namespace {

// A fixed day handed to both list queries and the badge builder, so that results do not shift with
// the clock.
const QDate kToday(2024, 6, 1);

// Gives the bytes of a JPEG of one flat colour, 120 by 160 pixels. JPEG is lossy, so the tests
// compare the colour channels with thresholds instead of asking for the exact colour back.
QByteArray photo(QColor colour) {
    QImage image(120, 160, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG");
    return bytes;
}

// The hub's list of everybody in the register, as the admin loads it.
MemberListFilter hubList() {
    // The data rows start from this filter and change a field or two, so a change here moves the
    // starting point of every badge test.
    MemberListFilter f;
    f.columns = defaultHubColumns();
    f.scope.all = true;
    f.organisationFilter = QStringLiteral("所有机构");
    return f;
}

// Reads one field of all rows as text, in row order; comparing two such lists therefore checks the
// order as well as the content.
QStringList column(const Recordset& rows, int field) {
    QStringList out;
    for (int r = 0; r < rows.recordCount(); ++r) out << rows.valueAt(r, field).toString();
    return out;
}

// The pointers lead into page.items, so the ReportPages holding the page must outlive them.
// Callers keep the layout in a named local for that reason.
QList<const ReportItem*> itemsOf(const ReportPage& page, const QString& source) {
    QList<const ReportItem*> found;
    for (const ReportItem& i : page.items)
        if (i.source == source) found << &i;
    return found;
}

}  // namespace

class TestDbMemberPrints : public QObject {
    Q_OBJECT
    HubFixture fixture;
    // Borrowed: the fixture owns the connection, and this pointer is set once its setUp has
    // succeeded.
    Connection* c = nullptr;

private slots:
    // Runs once before all the tests, not before each one, so a row changed by a test stays
    // changed for those after it.
    void initTestCase() {
        QString error;
        QVERIFY2(fixture.setUp(&error), qPrintable(error));
        c = fixture.db.connection.get();
        reseed(*c);
        // Photos for M001 and M003; none for the others.
        exec(*c, QStringLiteral("UPDATE \"会员信息表\" SET \"照片\" = ? WHERE \"会员编号\" = ?"),
             {photo(Qt::red), QStringLiteral("M001")});
        exec(*c, QStringLiteral("UPDATE \"会员信息表\" SET \"照片\" = ? WHERE \"会员编号\" = ?"),
             {photo(Qt::blue), QStringLiteral("M003")});
        appContext().unitName = QStringLiteral("市总工会");
    }

    // The badges list exactly the hub's rows in its order, with the four badge columns and no
    // 管理人, whatever the hub's state.
    void badgesFollowTheHub_data() {
        // Each row is a filter the hub could hold. No expected names are listed, because the hub's
        // own query supplies them when the test runs.
        QTest::addColumn<MemberListFilter>("filter");
        QTest::newRow("admin, in the register") << hubList();
        MemberListFilter f = hubList();
        f.state = QStringLiteral("全部");
        f.sortColumn = QStringLiteral("出生日期");
        f.sortDirection = QStringLiteral("DESC");
        QTest::newRow("all states by birth, descending") << f;
        f = hubList();
        // % is a wildcard in LIKE, so the keyword is escaped before it enters the condition, as
        // the quoted one below is too.
        f.keywords << KeywordCondition{QStringLiteral("姓名"), true, EscapeLikeKeyword(QStringLiteral("%"))};
        QTest::newRow("keyword %") << f;
        f = hubList();
        f.keywords << KeywordCondition{QStringLiteral("姓名"), false, EscapeLikeKeyword(QStringLiteral("张'三"))};
        QTest::newRow("keyword with a quote") << f;
        f = hubList();
        f.organisationFilter = QStringLiteral("教育分会");
        f.state = QStringLiteral("全部");
        QTest::newRow("organisation") << f;
        f = hubList();
        // The one row whose scope is not the whole register: two organisations are named instead,
        // and the check for 管理人 in the hub's columns is skipped for it.
        f.scope = MemberScope{false, {QStringLiteral("总工会机关分会"), QStringLiteral("总工会机关分会办公室")}};
        QTest::newRow("branch operator") << f;
        f = hubList();
        f.state = QStringLiteral("亡故");
        QTest::newRow("deceased") << f;
    }
    // Runs the hub's query and the badge query from the same filter and compares numbers and names
    // row by row. A difference in either the condition or the sort order fails the test.
    void badgesFollowTheHub() {
        QFETCH(MemberListFilter, filter);
        Recordset hub, badges;
        const BoundQuery h = buildMemberListQuery(filter, c->dialect(), kToday);
        QVERIFY2(c->query(hub, h.sql, h.params), qPrintable(c->lastError()));
        // Shows that the hub does carry 管理人 here, so its absence from the badge fields below is a
        // real difference between the two queries.
        if (filter.scope.all) QVERIFY(hub.fieldNames().contains(QStringLiteral("管理人")));
        const BoundQuery b = memberBadgeQuery(filter, c->dialect(), kToday);
        QVERIFY2(c->query(badges, b.sql, b.params), qPrintable(c->lastError()));
        QCOMPARE(badges.fieldNames(), QStringList({"会员编号", "姓名", "所属工会"}));
        // The badge fields have just been checked in their order, so 0 and 1 are fixed positions.
        // The hub's columns come from the filter, hence the lookup by name.
        QCOMPARE(column(badges, 0), column(hub, hub.fieldIndex(QStringLiteral("会员编号"))));
        QCOMPARE(column(badges, 1), column(hub, hub.fieldIndex(QStringLiteral("姓名"))));
    }

    // The badge sheet: a card per member of the hub's list, eight a page, photos where members
    // have them, read only when the page is painted; no list loaded gives a sheet without badges.
    void badgeSheet() {
        // With the state set to 全部 the list holds seven members, which fit on one page of eight
        // cards.
        MemberListFilter f = hubList();
        f.state = QStringLiteral("全部");
        Report r;
        QVERIFY2(buildMemberBadges(r, *c, f, kToday), qPrintable(r.errorText()));
        const ReportPages pages = r.layout();
        QVERIFY2(pages.error.isEmpty(), qPrintable(pages.error));
        QCOMPARE(pages.pages.size(), 1);
        const ReportPage& page = pages.pages[0];
        QStringList names;
        for (const ReportItem* i : itemsOf(page, QStringLiteral("姓名"))) names << i->text;
        // 孙八 (M006) is in the recycle bin.
        QCOMPARE(names, QStringList({"姓名：张三", "姓名：李四", "姓名：王五", "姓名：赵六", "姓名：钱七", "姓名：周九",
                                     "姓名：吴%十"}));
        QList<QImage> shown;
        QList<QRectF> at;
        for (const ReportItem* photo : itemsOf(page, QStringLiteral("照片"))) {
            // Layout leaves the picture null and sets a load function instead, so laying out many
            // badges does not hold all their photos in memory.
            QVERIFY2(photo->picture.isNull() && photo->load, "a laid-out page keeps no picture");
            const QImage picture = photo->load();
            // A null picture means that the member has no photo. The box is still on the page, so
            // it has to be skipped before counting.
            if (picture.isNull()) continue;
            shown << picture;
            at << photo->rect;
        }
        // M001 and M003 were given photos in initTestCase, in red and in blue, and they come in
        // that order.
        QCOMPARE(shown.size(), 2);
        QCOMPARE(shown[0].pixelColor(60, 80).red() > 200, true);
        QCOMPARE(shown[1].pixelColor(60, 80).blue() > 200, true);
        // Two cards stand side by side, so the third begins one card height of 69 below the first.
        // The photo sits 5 across and 17 down inside its card, which gives x = 15 and y = 96.
        QCOMPARE(at[1].topLeft(), QPointF(10.0 + 5.0, 10.0 + 69.0 + 17.0));  // third card: row 2, left

        Report none;
        // A default filter stands for a hub that has loaded nothing. The build still succeeds and
        // the layout still has a first page, which is why pages[0] can be read.
        QVERIFY(buildMemberBadges(none, *c, MemberListFilter{}, kToday));
        const ReportPages empty = none.layout();
        QVERIFY(empty.error.isEmpty());
        QVERIFY(itemsOf(empty.pages[0], QStringLiteral("姓名")).isEmpty());
    }

    // The hub's 打印会员证牌 in the preview: the photos of the page shown, read from the register
    // as it is painted, stand in their cards.
    void badgePreviewPaintsThePhotos() {
        // The print command takes its connection and its list from the application context, so
        // both are set there before it is called.
        ApplicationContext& ctx = appContext();
        ctx.sharedConnection = c;
        ctx.hubListQuery = hubList();
        ctx.hubListQuery.state = QStringLiteral("全部");
        QImage shown;
        double pxPerMm = 0;
        QPoint page;
        // The hook is handed the dialog in place of a user and answers Rejected in both cases. It
        // takes its picture of the preview window and turns other dialogs away untouched.
        Desktop::setModalHook([&](QDialog& d) {
            if (!qobject_cast<ReportPreviewWindow*>(&d)) return int(QDialog::Rejected);
            d.resize(900, 1400);
            d.show();
            // Lets the pending show, resize and layout events run, so that the canvas has its
            // final width when it is grabbed and measured.
            QApplication::processEvents();
            shown = d.grab().toImage();
            auto* canvas = d.findChild<QScrollArea*>()->widget();
            // The page is drawn 12 pixels inside the canvas. This finds its top left corner in the
            // coordinates of the grabbed dialog.
            page = canvas->mapTo(&d, QPoint(12, 12));
            // Without the 12 pixel margin on both sides the canvas spans the 210 mm of an A4 page.
            // A canvas 864 pixels wide would give 840 / 210 = 4 pixels per mm.
            pxPerMm = (canvas->width() - 24) / 210.0;
            return int(QDialog::Rejected);
        });
        PrintMemberBadges();
        // The hook refers to locals of this test, so it is removed before they go. That happens
        // ahead of the checks, because a failing QVERIFY returns at once and would skip it.
        Desktop::setModalHook({});
        ctx.sharedConnection = nullptr;
        QVERIFY(!shown.isNull());
        // The photo box's middle (5 + 16 mm across, 17 + 21.5 mm down a card) in the first card
        // (张三, red) and the third (王五, blue); the second card (李四) has none.
        const auto at = [&](double xMm, double yMm) {
            return shown.pixelColor(page + QPoint(int(xMm * pxPerMm), int(yMm * pxPerMm)));
        };
        // First card: 10 + 5 + 16 = 31 across and 10 + 17 + 21.5 = 48.5 down. The second lies 97.5
        // further right, at 128.5, and the third 69 further down, at 117.5.
        const QColor first = at(31, 48.5), second = at(128.5, 48.5), third = at(31, 117.5);
        QVERIFY2(first.red() > 200 && first.blue() < 80, qPrintable(first.name()));
        // All three channels high means nearly white: the box of a member without a photo stays
        // blank and does not take over a neighbour's picture.
        QVERIFY2(second.red() > 200 && second.green() > 200 && second.blue() > 200, qPrintable(second.name()));
        QVERIFY2(third.blue() > 200 && third.red() < 80, qPrintable(third.name()));
    }

    // The sheet: parameters from the row, empty dates empty under both rules, the résumé by
    // start date, the relatives in the grid, the photo from the member's own bytes.
    // The prints made for a member (the personal sheet and every letter ask this gate first)
    // refuse a member another workstation moved to the recycle bin or removed; 恢复数据 brings it back.
    void noPrintForAMemberGoneElsewhere_data() {
        // Both statements take the member's number as their single bound value, and the second
        // undoes the first.
        QTest::addColumn<QString>("elsewhere");
        QTest::addColumn<QString>("back");
        QTest::newRow("moved to the recycle bin")
            << "UPDATE \"会员信息表\" SET \"删除状态\" = '已删除' WHERE \"会员编号\" = ?"
            << "UPDATE \"会员信息表\" SET \"删除状态\" = '' WHERE \"会员编号\" = ?";
        // The row is renumbered instead of deleted. To a lookup by M002 it is gone, yet it can be
        // brought back with all its other columns.
        QTest::newRow("removed") << "UPDATE \"会员信息表\" SET \"会员编号\" = 'M002-gone' WHERE \"会员编号\" = ?"
                                 << "UPDATE \"会员信息表\" SET \"会员编号\" = ? WHERE \"会员编号\" = 'M002-gone'";
    }
    void noPrintForAMemberGoneElsewhere() {
        QFETCH(QString, elsewhere);
        QFETCH(QString, back);
        const QString member = QStringLiteral("M002");
        // A fresh prompter, so the message counts below start from zero for each data row.
        fixture.prompts = ScriptedPrompter();
        QVERIFY(MemberPrintable(nullptr, *c, member));
        QVERIFY(fixture.prompts.messages.isEmpty());
        // Stands in for the other workstation: the change goes straight to the table between two
        // calls of the gate.
        exec(*c, elsewhere, {member});
        QVERIFY(!MemberPrintable(nullptr, *c, member));
        QCOMPARE(fixture.prompts.messages, QStringList{"该会员已在其他工作站被删除，未打印！"});
        // The row must be put back, as the second data row and personalInfoSheet use M002 again.
        exec(*c, back, {member});
        QVERIFY(MemberPrintable(nullptr, *c, member));
        // Still the one message from the refusal; a member who may be printed raises no prompt.
        QCOMPARE(fixture.prompts.messages.size(), 1);
    }

    void personalInfoSheet() {
        // Empties both child tables, so the résumé and the family grid hold just the rows inserted
        // here.
        exec(*c, QStringLiteral("DELETE FROM \"会员简历表\""));
        exec(*c, QStringLiteral("DELETE FROM \"家庭成员表\""));
        // 1899-12-30 at midnight is the zero of OLE dates and stands for an empty date. The braces
        // in ZH{page} look like a placeholder and must be printed as they are.
        exec(*c,
             QStringLiteral("UPDATE \"会员信息表\" SET \"党内任职时间\" = ?, \"入会时间\" = ?, \"家庭年总收入\" = ?, "
                            "\"家庭年人均收入\" = ?, \"会员证号\" = ?, \"加入组织时间\" = ?, \"参加工作时间\" = ? "
                            "WHERE \"会员编号\" = ?"),
             {c->bindable(QDateTime(QDate(1899, 12, 30), QTime(0, 0))),
              c->bindable(QDateTime(QDate(2001, 12, 28), QTime(0, 0))), 12345.6, 1234.5, QStringLiteral("ZH{page}"),
              c->bindable(QDateTime(QDate(2000, 11, 30), QTime(0, 0))),
              c->bindable(QDateTime(QDate(1998, 10, 12), QTime(0, 0))), QStringLiteral("M001")});
        // Adds one résumé row for M001. Dates go through bindable() as midnight times, like the
        // other dates this test stores.
        const auto resume = [&](const char* number, QDate from, QDate to, const char* unit, const char* what) {
            exec(*c,
                 QStringLiteral("INSERT INTO \"会员简历表\" (\"记录编号\", \"会员编号\", \"起始日期\", \"截止日期\", "
                                "\"所在单位\", \"经历内容\") VALUES (?, ?, ?, ?, ?, ?)"),
                 {QString::fromUtf8(number), QStringLiteral("M001"), c->bindable(QDateTime(from, QTime(0, 0))),
                  c->bindable(QDateTime(to, QTime(0, 0))), QString::fromUtf8(unit), QString::fromUtf8(what)});
        };
        // Stored out of order; the later one first.
        resume("M001JL02", QDate(2005, 9, 1), QDate(2010, 6, 30), "市一中", "教师");
        resume("M001JL01", QDate(1998, 9, 1), QDate(2002, 7, 1), "师范大学", "学习");
        // Every relative gets the zero date as birth time, which the grid has to show as an empty
        // cell.
        const char* relatives[][3] = {
            {"M001CY01", "父亲", "张大"}, {"M001CY02", "母亲", "李二"}, {"M001CY03", "女儿", "张小"}};
        for (const auto& rel : relatives)
            exec(*c,
                 QStringLiteral(
                     "INSERT INTO \"家庭成员表\" (\"记录编号\", \"会员编号\", \"称谓\", \"姓名\", \"出生时间\") "
                     "VALUES (?, ?, ?, ?, ?)"),
                 {QString::fromUtf8(rel[0]), QStringLiteral("M001"), QString::fromUtf8(rel[1]),
                  QString::fromUtf8(rel[2]), c->bindable(QDateTime(QDate(1899, 12, 30), QTime(0, 0)))});

        Report r;
        QVERIFY2(buildPersonalInfoSheet(r, *c, QStringLiteral("M001"), QStringLiteral("市总工会")),
                 qPrintable(r.errorText()));
        QCOMPARE(r.parameter(QStringLiteral("姓名")).toString(), QStringLiteral("张三"));
        // Month and day are written without leading zeros, so 1 May 1980 becomes 1980年5月1日.
        QCOMPARE(r.parameter(QStringLiteral("出生时间")).toString(), QStringLiteral("1980年5月1日"));
        QCOMPARE(r.parameter(QStringLiteral("党内任职时间")).toString(), QString());
        QCOMPARE(r.parameter(QStringLiteral("加入工会组织时间")).toString(), QStringLiteral("2001年12月28日"));
        // The total income is money, in two decimals; the per-capita figure keeps its precision.
        QCOMPARE(r.parameter(QStringLiteral("家庭年总收入")).toString(), QStringLiteral("12345.60"));
        QCOMPARE(r.parameter(QStringLiteral("家庭年人均收入")).toString(), QStringLiteral("1234.5"));
        // One line per résumé row, as start至end，unit，content, joined by CR LF. The 1998 row comes
        // first although it was inserted second.
        QCOMPARE(
            r.parameter(QStringLiteral("个人简历")).toString(),
            QStringLiteral("1998年9月1日至2002年7月1日，师范大学，学习\r\n2005年9月1日至2010年6月30日，市一中，教师"));
        const ReportPages pages = r.layout();
        QVERIFY2(pages.error.isEmpty(), qPrintable(pages.error));
        // The widest dates (two-digit month and day) fit their boxes.
        const QStringList clipped = lumetra::test::clippedTexts(pages);
        QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join(QStringLiteral("; "))));
        const ReportPage& page = pages.pages[0];
        QCOMPARE(itemsOf(page, QStringLiteral("值_会员证号"))[0]->text, QStringLiteral("ZH{page}"));
        QCOMPARE(itemsOf(page, QStringLiteral("照片")).size(), 1);
        QStringList family;
        for (const ReportItem* i : itemsOf(page, QStringLiteral("家庭_称谓"))) family << i->text;
        QCOMPARE(family, QStringList({"父亲", "母亲", "女儿"}));
        QCOMPARE(itemsOf(page, QStringLiteral("家庭_出生时间"))[0]->text, QString());
        QCOMPARE(itemsOf(pages.pages.last(), QStringLiteral("页脚落款单位"))[0]->text, QStringLiteral("市总工会 制表"));

        // Setting KEEP_SHEET_PDF to a path writes the sheet there, so it can be opened after the
        // run; otherwise it goes into the fixture's folder.
        const QString pdf = qEnvironmentVariableIsSet("KEEP_SHEET_PDF")
                                ? qEnvironmentVariable("KEEP_SHEET_PDF")
                                : fixture.db.folder->file(QStringLiteral("sheet.pdf"));
        QVERIFY(ReportOutput::writePdf(r, pdf));
        const QString text = lumetra::test::pdfRawText(pdf);
        // One text comes from the data and one from the fixed labels, so the PDF must contain both
        // kinds.
        QVERIFY2(text.contains(QStringLiteral("师范大学，学习")) && text.contains(QStringLiteral("工会职务")),
                 qPrintable(text));

        // The next member has no photo and no rows: nothing of the previous one is printed.
        Report next;
        QVERIFY(buildPersonalInfoSheet(next, *c, QStringLiteral("M002"), QStringLiteral("市总工会")));
        const ReportPages nextPages = next.layout();
        QVERIFY(itemsOf(nextPages.pages[0], QStringLiteral("照片")).isEmpty());
        QVERIFY(itemsOf(nextPages.pages[0], QStringLiteral("家庭_称谓")).isEmpty());
        QCOMPARE(next.parameter(QStringLiteral("个人简历")).toString(), QString());

        // A number that matches no member: empty parameters, 0 for the incomes.
        Report missing;
        // The build returns true even for an unknown number, so its result says nothing about
        // whether the member exists. That question belongs to MemberPrintable.
        QVERIFY(buildPersonalInfoSheet(missing, *c, QStringLiteral("无此人"), QStringLiteral("市总工会")));
        QCOMPARE(missing.parameter(QStringLiteral("姓名")).toString(), QString());
        QCOMPARE(missing.parameter(QStringLiteral("家庭年总收入")).toString(), QStringLiteral("0.00"));
        QCOMPARE(missing.parameter(QStringLiteral("家庭年人均收入")).toString(), QStringLiteral("0"));
    }

    // Long names and texts stay inside their cells, whole: on the sheet not over the next label,
    // on the badge not past its border, and the family grid's rows grow for them.
    void longTextsFitTheirCells() {
        const QString name = QStringLiteral("欧阳诸葛司马上官东方慕容");  // twelve characters
        const QString unit = QStringLiteral("某某市总工会机关分会办公室下属第三工会小组联合委员会");
        // The unit name has 26 characters and the workplace doubles it to 52, so cells of
        // different widths are all put under strain.
        exec(
            *c,
            QStringLiteral(
                "UPDATE \"会员信息表\" SET \"姓名\" = ?, \"所属工会\" = ?, \"工作单位\" = ?, \"毕业学校\" = ?, "
                "\"籍贯\" = ?, \"技术职称\" = ? WHERE \"会员编号\" = ?"),
            {name, unit, unit + unit, QStringLiteral("某某省某某市第一师范学院附属中等专业学校"),
             QStringLiteral("内蒙古自治区呼和浩特市"), QStringLiteral("高级工程师（教授级）"), QStringLiteral("M003")});
        exec(*c, QStringLiteral("DELETE FROM \"家庭成员表\""));
        exec(*c,
             QStringLiteral("INSERT INTO \"家庭成员表\" (\"记录编号\", \"会员编号\", \"称谓\", \"姓名\", \"政治面貌\", "
                            "\"文化程度\") VALUES ('M003CY01', 'M003', ?, ?, ?, ?)"),
             {QStringLiteral("外祖父母"), name, QStringLiteral("中国共产党党员"), QStringLiteral("研究生（博士）")});
        appContext().currentMemberNumber = QStringLiteral("M003");

        Report sheet;
        QVERIFY2(buildPersonalInfoSheet(sheet, *c, QStringLiteral("M003"), QStringLiteral("市总工会")),
                 qPrintable(sheet.errorText()));
        MemberListFilter f = hubList();
        // Narrows the badge list to M003's number, so the card with the long name stands on the
        // first page.
        f.keywords << KeywordCondition{QStringLiteral("会员编号"), false, QStringLiteral("M003")};
        Report badges;
        QVERIFY2(buildMemberBadges(badges, *c, f, kToday), qPrintable(badges.errorText()));
        for (Report* r : {&sheet, &badges}) {
            const ReportPages pages = r->layout();
            QVERIFY2(pages.error.isEmpty(), qPrintable(pages.error));
            // Two checks are needed: this one catches text too large for its box, and the search
            // for the name below catches text that was cut short to fit.
            const QStringList clipped = lumetra::test::clippedTexts(pages);
            QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join(QStringLiteral("; "))));
            QStringList printed;
            for (const ReportItem& i : pages.pages[0].items) printed << i.text;
            const QString all = printed.join(QString());
            QVERIFY2(all.contains(name), qPrintable(all));
        }
        // The name's cell keeps its place beside 性别: shrunk, not grown.
        const ReportPages pages = sheet.layout();
        const ReportItem* value = itemsOf(pages.pages[0], QStringLiteral("值_姓名"))[0];
        const ReportItem* label = itemsOf(pages.pages[0], QStringLiteral("标签_性别"))[0];
        // The value's right edge meets the label's left edge, and the height stays 8. A cell that
        // had grown in either direction would break one of the two comparisons.
        QCOMPARE(value->rect.right(), label->rect.left());
        QCOMPARE(value->rect.height(), 8.0);
    }
};

// The preview test needs a full QApplication, which QTEST_MAIN creates when Qt Widgets is in use.
// The .moc include must follow because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestDbMemberPrints)
#include "tst_db_memberprints.moc"
