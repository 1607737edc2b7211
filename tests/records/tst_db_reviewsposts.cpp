// Political reviews with their letter and posts with their approval documents through the
// windows' controls, the evaluation window's states, and the names the prints set in their
// shipped templates, on the test engine.

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include "core/ApplicationContext.h"
#include "platform/Clock.h"
#include "platform/DateText.h"
#include "platform/ProgramFolder.h"
#include "platform/report/Report.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/Desktop.h"
#include "platform/ui/Prompter.h"
#include "platform/ui/RefillingComboBox.h"
#include "platform/ui/ReportOutput.h"
#include "records/EvaluationRecords.h"
#include "records/PoliticalReviewRecords.h"
#include "records/PostRecords.h"
#include "records/RecordPrints.h"
#include "records/SingleRecordWindow.h"
#include "support/GridInput.h"
#include "support/ModalScript.h"
#include "support/PdfText.h"
#include "support/RecordSeed.h"
#include "support/TestSupport.h"

using namespace lumetra;
using namespace lumetra::test;

// Lets a pointer to a record kind travel in a QVariant, which the "spec" column of
// stateMatrix_data and its QFETCH need.
Q_DECLARE_METATYPE(const RecordKindSpec*)

namespace {
// Gives one character per name, in the order of the list: 1 enabled, 0 disabled, ? when the window
// has no such child. A renamed control therefore shows up as a mismatch in the compared pattern
// instead of a crash. For the names 新增 and 保存 a window that has just opened gives "10".
QString enabledPattern(QWidget& w, const QStringList& names) {
    QString out;
    for (const QString& n : names) {
        auto* c = w.findChild<QWidget*>(n);
        out += !c ? QLatin1Char('?') : c->isEnabled() ? QLatin1Char('1') : QLatin1Char('0');
    }
    return out;
}
// Chooses the item of that text in a drop-down, as the operator does.
void pick(QWidget& w, const QString& combo, const QString& item) {
    auto* box = w.findChild<RefillingComboBox*>(combo);
    QVERIFY2(box, qPrintable(combo));
    // No popup is opened here, so the signal is raised by hand. The list is filled in answer to
    // it, and the search for the text has to come afterwards.
    emit box->aboutToShowPopup();
    const int i = box->findText(item);
    QVERIFY2(i >= 0, qPrintable(combo + QStringLiteral(": ") + item));
    box->setCurrentIndex(i);
    // Qt sends activated only for a choice made by the user, not for setCurrentIndex, so it is
    // raised here for the handlers that wait for it.
    emit box->activated(i);
}
// Replaces the content of an existing file, since WriteOnly truncates. A short write counts as a
// failure. The file is closed when f goes out of scope, so its bytes can be read as soon as this
// returns.
bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}
}  // namespace

// Drives the review, evaluation and post windows by the object names of their controls and then
// checks the database, the prompts and the PDF text. The connection, the prompter, the fixed clock
// and the file chooser are replaced once for the whole class, while init empties the record tables
// and seeds member M1 before each test row. A test can therefore rely on its first review being
// ZS20160001 and its first post ZW20160001. Buttons go through pressEnabled, so the order of the
// presses is part of what is tested.
class ReviewsPostsTest : public QObject {
    Q_OBJECT
    DatabaseFixture db;
    // Collects the messages the windows would show. An empty list after a save is the tests' sign
    // that the save was accepted.
    ScriptedPrompter prompts;
    // The prompter in place before the tests, put back by cleanupTestCase.
    Prompter* previous = nullptr;
    // The path the file chooser hook answers with; an empty one plays the operator's cancel.
    QString chosenFile;
    Connection& c() { return *db.connection; }
    // Reads one column of the record with this number straight from the database, so that a check
    // does not depend on what the window shows. Table and column names cannot be bound as SQL
    // parameters and go into the text; the number is bound.
    QVariant stored(const QString& table, const QString& column, const QString& number) {
        return c().scalar(QStringLiteral("SELECT \"%1\" FROM \"%2\" WHERE \"记录编号\" = ?").arg(column, table),
                          {number});
    }

    // Enters enough for a review to be saved without a message. It needs a window in editing
    // state, so 新增 comes first. 政治面貌 and 政审结果 are left as they are. The birth date is typed as
    // 1950-2-3 on purpose: reviewWindow expects it stored as a date and shown again as 1950年2月3日.
    void fillReview(QWidget& w) {
        setText(w, QStringLiteral("编辑框_政审对象"), QStringLiteral("张父"));
        pick(w, QStringLiteral("组合框_与被考察人关系"), QStringLiteral("父子"));
        pick(w, QStringLiteral("组合框_性别"), QStringLiteral("男"));
        pick(w, QStringLiteral("组合框_民族"), QStringLiteral("汉族"));
        setText(w, QStringLiteral("编辑框_出生日期"), QStringLiteral("1950-2-3"));
        pick(w, QStringLiteral("组合框_文化程度"), QStringLiteral("高中（中专）"));
        setText(w, QStringLiteral("编辑框_现居住地"), QStringLiteral("北京市东城区"));
        // The angle brackets are there for reviewLetter, which checks that they survive the
        // letter's HTML parts.
        setText(w, QStringLiteral("编辑框_政审单位"), QStringLiteral("东城区人民政府<街道>"));
    }

private slots:
    void initTestCase() {
        QString error;
        QVERIFY2(db.setUp(&error), qPrintable(error));
        // A raw pointer: the fixture keeps the ownership, so db has to outlive the windows that
        // use it.
        appContext().sharedConnection = db.connection.get();
        previous = setPrompter(&prompts);
        // Record numbers and the letter's date follow this clock: the year gives ZS2016 and
        // ZW2016, the day gives 2016年6月1日.
        Clock::set(QDateTime(QDate(2016, 6, 1), QTime(9, 0)));
        // The hook reads chosenFile at the moment of the call, so a test can change the answer
        // between two presses of 按钮_选择.
        Desktop::setChooserHook([this](const QString&, const QString&) { return chosenFile; });
        // Three groups separated by bars; reviewWindow counts them and fillReview picks the first.
        QVERIFY(writeFile(ProgramFolder::file(QStringLiteral("ini/minzu.ini")), "[民族列表]\n民族=汉族|回族|满族\n"));
    }
    void cleanupTestCase() {
        // The prompter and the hook both refer to members of this object, so they are taken out of
        // the global places before it is destroyed.
        setPrompter(previous);
        Desktop::setChooserHook({});
        Clock::set({});
    }
    void init() {
        // Runs before each data row as well, so numbering starts again at 0001 in each of them.
        emptyTables(c(), {QStringLiteral("会员政审对象信息表"), QStringLiteral("会员任职记录表"),
                          QStringLiteral("会员考评记录表"), QStringLiteral("会员信息表")});
        QVERIFY(seedMember(c(), QStringLiteral("M1"), QStringLiteral("张三")).ok);
        // Assigned in place: the address given to setPrompter stays valid while the messages of
        // the previous row disappear.
        prompts = ScriptedPrompter();
        appContext().currentMemberNumber = QStringLiteral("M1");
        chosenFile.clear();
    }

    // Which controls each step leaves enabled (1/0 per control named in the row).
    void stateMatrix_data() {
        QTest::addColumn<const RecordKindSpec*>("spec");
        QTest::addColumn<QStringList>("controls");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("enabled");
        // These four buttons open each pattern. "1101" is browsing, with only 保存 locked, and
        // "0010" is a new record being entered, with only 保存 free.
        const QStringList standard{"按钮_新增", "按钮_修改", "按钮_保存", "按钮_删除"};
        const QStringList evaluation =
            standard + QStringList{"编辑框_考评得分", "日期框_考评执行日期", "组合框_考评项目", "按钮_打印考评报表",
                                   "按钮_考评项目设置"};
        // After the four buttons come three inputs, locked while browsing, and then the print and
        // settings buttons, which stay enabled in all three evaluation rows.
        QTest::newRow("evaluation open") << &evaluationKind() << evaluation << QStringList{} << "110100011";
        QTest::newRow("evaluation 新增") << &evaluationKind() << evaluation << QStringList{"新增"} << "001011111";
        // Differs from the 新增 row in the fourth character only: 删除 is enabled while an existing
        // record is modified, but not while a new one is entered.
        QTest::newRow("evaluation 修改 after a save")
            << &evaluationKind() << evaluation << QStringList{"新增", "fill", "保存", "修改"} << "001111111";
        const QStringList review = standard + QStringList{"编辑框_政审对象", "组合框_性别",     "组合框_文化程度",
                                                          "组合框_政治面貌", "组合框_政审结果", "按钮_打印政审表"};
        QTest::newRow("review open") << &politicalReviewKind() << review << QStringList{} << "1101000001";
        QTest::newRow("review 新增") << &politicalReviewKind() << review << QStringList{"新增"} << "0010111111";
        // A save has to lead back to the pattern of the open window, so this row expects the same
        // string as "review open".
        QTest::newRow("review saved") << &politicalReviewKind() << review << QStringList{"新增", "fill", "保存"}
                                      << "1101000001";
        const QStringList post =
            standard + QStringList{"编辑框_起始时间", "组合框_所任职务", "组合框_批复单位", "编辑框_拟上传文件",
                                   "按钮_选择",       "按钮_上传",       "按钮_打开文件"};
        // The last four controls belong to the attachment and are not locked with the record:
        // 1101, then 000 for the three inputs, then 1111.
        QTest::newRow("post open") << &postKind() << post << QStringList{} << "11010001111";
        QTest::newRow("post 新增") << &postKind() << post << QStringList{"新增"} << "00101111111";
        QTest::newRow("post saved") << &postKind() << post << QStringList{"新增", "fill", "保存"} << "11010001111";
    }
    void stateMatrix() {
        QFETCH(const RecordKindSpec*, spec);
        QFETCH(QStringList, controls);
        QFETCH(QStringList, steps);
        QFETCH(QString, enabled);
        // init does not empty this table, so the row is inserted here and removed again at the end
        // of the test.
        QVERIFY(c().execute(QStringLiteral("INSERT INTO \"会员考评项目表\" (\"考评项目\") VALUES (?)"), {"甲"}));
        SingleRecordWindow w(*spec, c());
        for (const QString& step : steps) {
            // A step other than "fill" is the tail of a button name: "保存" presses 按钮_保存.
            if (step != QStringLiteral("fill")) {
                pressEnabled(w, QStringLiteral("按钮_") + step);
                continue;
            }
            // A review has drop-downs that must be picked from, so it uses fillReview. For the
            // other kinds the required fields are taken from the spec itself, and a field newly
            // marked as required is filled without a change here.
            if (spec == &politicalReviewKind()) {
                fillReview(w);
                continue;
            }
            for (const RecordField& f : spec->fields)
                if (f.required)
                    setText(
                        w, QStringLiteral("编辑框_") + f.control,
                        spec->kindOf(f) == FieldKind::DateTime ? QStringLiteral("2016年3月5日") : QStringLiteral("甲"));
        }
        QCOMPARE(enabledPattern(w, controls), enabled);
        // Checked after the pattern, so that a row also fails when a step raised a message, such
        // as a refused save.
        QCOMPARE(prompts.messages, QStringList());
        QVERIFY(c().execute(QStringLiteral("DELETE FROM \"会员考评项目表\"")));
    }

    // 民族 offers the groups of ini/minzu.ini, none without the file; 新增 empties the three
    // locked drop-downs' texts; a saved review comes back on a row click.
    void reviewWindow() {
        SingleRecordWindow w(politicalReviewKind(), c());
        auto* groups = w.findChild<RefillingComboBox*>(QStringLiteral("组合框_民族"));
        QVERIFY(groups);
        pressEnabled(w, QStringLiteral("按钮_新增"));
        QCOMPARE(textOf(w, QStringLiteral("编辑框_记录编号")), QStringLiteral("ZS20160001"));
        fillReview(w);
        // The picks in fillReview have raised the popup signal by now, so the list holds 汉族, 回族
        // and 满族.
        QCOMPARE(groups->count(), 3);
        pressEnabled(w, QStringLiteral("按钮_保存"));
        QCOMPARE(prompts.messages, QStringList());
        // The typed 1950-2-3 is stored as a date at midnight, not as text.
        QCOMPARE(stored(QStringLiteral("会员政审对象信息表"), QStringLiteral("出生日期"), QStringLiteral("ZS20160001"))
                     .toDateTime(),
                 QDate(1950, 2, 3).startOfDay());
        QCOMPARE(stored(QStringLiteral("会员政审对象信息表"), QStringLiteral("民族"), QStringLiteral("ZS20160001"))
                     .toString(),
                 QStringLiteral("汉族"));

        pressEnabled(w, QStringLiteral("按钮_新增"));
        QCOMPARE(textOf(w, QStringLiteral("编辑框_记录编号")), QStringLiteral("ZS20160002"));
        for (const char* name : {"组合框_与被考察人关系", "组合框_性别", "组合框_民族"})
            QCOMPARE(w.findChild<QComboBox*>(QString::fromUtf8(name))->currentText(), QString());
        // 文化程度 is the counterexample to the three above: it keeps the text of the previous review
        // across 新增.
        QCOMPARE(w.findChild<QComboBox*>(QStringLiteral("组合框_文化程度"))->currentText(),
                 QStringLiteral("高中（中专）"));
        // Data rows count from 1, as row 0 is the heading. The second review is still unsaved
        // here, and loading the row replaces its values in the boxes.
        w.LoadRecord(1);
        QCOMPARE(textOf(w, QStringLiteral("编辑框_出生日期")), QStringLiteral("1950年2月3日"));
        QCOMPARE(textOf(w, QStringLiteral("编辑框_与被考察人关系")), QStringLiteral("父子"));

        // The window stays open while the file goes. The next popup signal reads the list anew and
        // leaves it empty instead of keeping the old groups.
        QVERIFY(QFile::remove(ProgramFolder::file(QStringLiteral("ini/minzu.ini"))));
        emit groups->aboutToShowPopup();
        QCOMPARE(groups->count(), 0);
        // initTestCase writes this file only once, and the later tests pick 汉族 from it, so it is
        // put back.
        QVERIFY(writeFile(ProgramFolder::file(QStringLiteral("ini/minzu.ini")), "[民族列表]\n民族=汉族|回族|满族\n"));
    }

    // 打印政审表 needs a selected record that still exists; the letter carries the numbers, the
    // parameters inside its two HTML parts and the letterhead.
    void reviewLetter() {
        // Leaves a single row in the table, so that the letterhead checked below can come from no
        // other.
        QVERIFY(c().execute(QStringLiteral("DELETE FROM \"用户单位信息\"")));
        QVERIFY(c().execute(QStringLiteral("INSERT INTO \"用户单位信息\" (\"单位名称\", \"所在地址\", \"联系电话\", "
                                           "\"传真号码\", \"联系人\") VALUES (?, ?, ?, ?, ?)"),
                            {"市总工会", "人民路1号", "010-1234", "010-5678", "王主任"}));
        SingleRecordWindow w(politicalReviewKind(), c());
        // Pressed before any review exists, which gives the one message expected below. The
        // comparison after the save thereby also proves that the save added none.
        pressEnabled(w, QStringLiteral("按钮_打印政审表"));
        pressEnabled(w, QStringLiteral("按钮_新增"));
        fillReview(w);
        pressEnabled(w, QStringLiteral("按钮_保存"));
        const QString none = QStringLiteral("当前没有政审对象被选中，不能打印政审表！");
        QCOMPARE(prompts.messages, QStringList{none});

        Report r;
        QVERIFY2(buildPoliticalReviewLetter(r, c(), QStringLiteral("M1"), QStringLiteral("ZS20160001")),
                 qPrintable(r.errorText()));
        // The review belongs to M1. Asked for under another member it must not be built, even
        // though the number exists.
        QVERIFY(!buildPoliticalReviewLetter(r, c(), QStringLiteral("M2"), QStringLiteral("ZS20160001")));
        // A fresh report, because r has just been through a refused build.
        Report letter;
        QVERIFY(buildPoliticalReviewLetter(letter, c(), QStringLiteral("M1"), QStringLiteral("ZS20160001")));
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("zs.pdf"));
        QVERIFY(ReportOutput::writePdf(letter, pdf));
        // Lists the texts that do not fit their boxes; such a text could be cut off on paper
        // although the PDF text search finds it.
        const QStringList clipped = clippedTexts(letter.layout());
        QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join(QStringLiteral("; "))));
        const QString text = pdfRawText(pdf);
        // Once in the stub and once in the body.
        QCOMPARE(text.count(QStringLiteral("编号：ZS20160001")), 2);
        // The stub and the body name the member, the relative and the reviewing unit (escaped).
        for (const QString& s :
             {QStringLiteral("张三"), QStringLiteral("张父"), QStringLiteral("东城区人民政府<街道>："),
              QStringLiteral("2016年6月1日"), QStringLiteral("市总工会"), QStringLiteral("人民路1号"),
              QStringLiteral("王主任"), QStringLiteral("010-5678"), QStringLiteral("1950年2月3日"),
              QStringLiteral("高中（中专）"), QStringLiteral("北京市东城区")})
            QVERIFY2(text.contains(s), qPrintable(s + QStringLiteral(" missing in ") + text));
        // Twice and with its brackets: unescaped, the HTML parts would take <街道> for a tag and
        // drop it from the text.
        QVERIFY2(text.count(QStringLiteral("<街道>")) == 2, qPrintable(text));

        // The record gone: the message again, no preview.
        w.LoadRecord(1);
        // The row is deleted behind the window's back while the grid still has it selected, so the
        // press must look in the database and not rely on the selection.
        QVERIFY(c().execute(QStringLiteral("DELETE FROM \"会员政审对象信息表\"")));
        pressEnabled(w, QStringLiteral("按钮_打印政审表"));
        QCOMPARE(prompts.messages, (QStringList{none, none}));
    }

    // With an older review clicked, 新增 and 保存 make the new one current: 打印政审表 prints it
    // and 删除 removes it.
    void reviewActsOnTheSavedRecord() {
        SingleRecordWindow w(politicalReviewKind(), c());
        QVERIFY(showForInput(w));
        pressEnabled(w, QStringLiteral("按钮_新增"));
        fillReview(w);
        pressEnabled(w, QStringLiteral("按钮_保存"));
        // Makes the older review the current one. If the save below left the selection alone, the
        // print and the deletion would hit ZS20160001 and the checks would fail.
        moveToRow(w.historyGrid(), 1, RowMove::Click);
        QCOMPARE(w.selectedRecordNumber(), QStringLiteral("ZS20160001"));
        pressEnabled(w, QStringLiteral("按钮_新增"));
        fillReview(w);
        setText(w, QStringLiteral("编辑框_政审对象"), QStringLiteral("李母"));
        pressEnabled(w, QStringLiteral("按钮_保存"));
        QCOMPARE(prompts.messages, QStringList());

        QTemporaryDir pdfs;
        // With a folder set, the print leaves a PDF there, which lastPdf then names. The setting
        // is global and is cleared right after the press.
        ReportOutput::setPdfFolder(pdfs.path());
        pressEnabled(w, QStringLiteral("按钮_打印政审表"));
        ReportOutput::setPdfFolder({});
        const QString text = pdfRawText(ReportOutput::lastPdf());
        QVERIFY2(text.contains(QStringLiteral("编号：ZS20160002")) && text.contains(QStringLiteral("李母")),
                 qPrintable(text));
        QVERIFY2(!text.contains(QStringLiteral("ZS20160001")), qPrintable(text));

        pressEnabled(w, QStringLiteral("按钮_删除"));
        QCOMPARE(c().scalar(QStringLiteral("SELECT \"记录编号\" FROM \"会员政审对象信息表\"")).toString(),
                 QStringLiteral("ZS20160001"));
        // The query above returns only the first row, so the count is needed to show that nothing
        // else is left.
        QCOMPARE(c().scalar(QStringLiteral("SELECT COUNT(*) FROM \"会员政审对象信息表\"")).toInt(), 1);
    }

    // Each name a print sets is in its shipped template.
    void templateNames_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QStringList>("boxes");
        QTest::addColumn<QStringList>("parameters");
        // This print sets boxes only, so the parameter list is empty. The columns of its grid are
        // checked in templateNames.
        QTest::newRow("hygrkpmx.grf") << "hygrkpmx.grf"
                                      << QStringList{"会员编号", "会员姓名", "身份证号", "当前身份", "性别",
                                                     "出生日期", "工作单位", "工作岗位", "照片",     "单位名称"}
                                      << QStringList{};
        // 被考察人, 政审对象 and 与被考察人关系 stand in both lists: the template has a box and a parameter of
        // the same name, and the print needs both.
        QTest::newRow("zsb.grf") << "zsb.grf"
                                 << QStringList{"政审函存根",       "政审函主体", "政审编号1",      "政审编号2",
                                                "联系人",           "收件地址",   "联系电话",       "传真号码",
                                                "被考察人",         "政审对象",   "与被考察人关系", "政审对象性别",
                                                "政审对象出生日期", "文化程度",   "政治面貌",       "现居住地"}
                                 << QStringList{"被考察人",       "被考察人性别", "被考察人身份证号", "政审对象",
                                                "与被考察人关系", "政审单位",     "发函单位",         "发函时间"};
    }
    void templateNames() {
        QFETCH(QString, file);
        QFETCH(QStringList, boxes);
        QFETCH(QStringList, parameters);
        Report r;
        QVERIFY2(r.load(file), qPrintable(r.errorText()));
        // The check goes one way: each listed name must be in the template, while further names in
        // the template are accepted.
        QStringList present, declared;
        for (const ReportBand& band : r.layoutTemplate().bands)
            for (const ReportBox& b : band.boxes) present << b.name;
        for (const ReportParameter& p : r.layoutTemplate().parameters) declared << p.name;
        for (const QString& b : boxes) QVERIFY2(present.contains(b), qPrintable(b));
        for (const QString& p : parameters) QVERIFY2(declared.contains(p), qPrintable(p));
        // The grid is compared as a whole, so a missing, added or moved column fails.
        if (file == QStringLiteral("hygrkpmx.grf")) {
            QStringList fields;
            for (const ReportColumn& col : r.layoutTemplate().grid.columns) fields << col.field;
            QCOMPARE(fields, (QStringList{"记录编号", "考评执行日期", "考评起始日期", "考评截止日期", "考评项目",
                                          "考评结果", "考评得分"}));
        }
    }

    // The approval document: chosen (a cancel changes nothing), uploaded into data/rzfj, saved
    // with the record; 新增 empties the stored path but keeps the chosen file.
    void postAttachment() {
        SingleRecordWindow w(postKind(), c());
        QTemporaryDir outside;
        const QString source = outside.filePath(QStringLiteral("任命.pdf"));
        QVERIFY(writeFile(source, "%PDF-1.4 批文"));
        chosenFile = source;
        pressEnabled(w, QStringLiteral("按钮_选择"));
        // The path is built from the record number, the document number and the file's extension.
        // The first two are still empty, which leaves only .pdf as the name.
        QCOMPARE(textOf(w, QStringLiteral("编辑框_批文附件")), QStringLiteral("\\data\\rzfj\\.pdf"));
        pressEnabled(w, QStringLiteral("按钮_新增"));
        QCOMPARE(textOf(w, QStringLiteral("编辑框_批文附件")), QString());
        QCOMPARE(textOf(w, QStringLiteral("编辑框_拟上传文件")), source);
        QCOMPARE(textOf(w, QStringLiteral("编辑框_记录编号")), QStringLiteral("ZW20160001"));
        // The slash would act as a folder separator in the path, so it is expected as an
        // underscore: ZW20160001 and 组字/12号 give ZW20160001组字_12号.pdf.
        setText(w, QStringLiteral("编辑框_批文字号"), QStringLiteral("组字/12号"));
        // The path is derived when a file is chosen, so the file is chosen again now that both
        // numbers are filled in.
        pressEnabled(w, QStringLiteral("按钮_选择"));
        const QString path = QStringLiteral("\\data\\rzfj\\ZW20160001组字_12号.pdf");
        QCOMPARE(textOf(w, QStringLiteral("编辑框_批文附件")), path);
        // From here the chooser answers as if cancelled, and both boxes must keep their text.
        chosenFile.clear();
        pressEnabled(w, QStringLiteral("按钮_选择"));
        QCOMPARE(textOf(w, QStringLiteral("编辑框_批文附件")), path);
        QCOMPARE(textOf(w, QStringLiteral("编辑框_拟上传文件")), source);
        // The upload copies the file before the record is saved. The stored path uses backslashes
        // and starts at the program folder, where the check looks for the copy.
        pressEnabled(w, QStringLiteral("按钮_上传"));
        QCOMPARE(prompts.messages, QStringList{QStringLiteral("上传成功！")});
        QVERIFY(QFile::exists(ProgramFolder::file(QStringLiteral("data/rzfj/ZW20160001组字_12号.pdf"))));

        setText(w, QStringLiteral("编辑框_起始时间"), QStringLiteral("2015年1月1日"));
        setText(w, QStringLiteral("编辑框_截止时间"), QStringLiteral("2016年1月1日"));
        setText(w, QStringLiteral("编辑框_所任职务"), QStringLiteral("主席"));
        pressEnabled(w, QStringLiteral("按钮_保存"));
        QCOMPARE(stored(QStringLiteral("会员任职记录表"), QStringLiteral("批文附件"), QStringLiteral("ZW20160001"))
                     .toString(),
                 path);
        // 批复时间 was never filled in; it must read back as the empty date.
        QVERIFY(isEmptyDate(
            stored(QStringLiteral("会员任职记录表"), QStringLiteral("批复时间"), QStringLiteral("ZW20160001"))));
        // An upload whose source has gone fails.
        QVERIFY(QFile::remove(source));
        pressEnabled(w, QStringLiteral("按钮_上传"));
        // Only the last message is compared, as the list still holds the one from the successful
        // upload.
        QCOMPARE(prompts.messages.last(), QStringLiteral("上传失败！"));
        // Deleting the post leaves its file.
        w.LoadRecord(1);
        pressEnabled(w, QStringLiteral("按钮_删除"));
        QCOMPARE(c().scalar(QStringLiteral("SELECT COUNT(*) FROM \"会员任职记录表\"")).toInt(), 0);
        QVERIFY(QFile::exists(ProgramFolder::file(QStringLiteral("data/rzfj/ZW20160001组字_12号.pdf"))));
    }
};

QTEST_MAIN(ReviewsPostsTest)
#include "tst_db_reviewsposts.moc"
