#include <QComboBox>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include "core/ApplicationContext.h"
#include "members/MemberTable.h"
#include "platform/Clock.h"
#include "platform/Recordset.h"
#include "platform/SqlDialect.h"
#include "platform/ui/Desktop.h"
#include "platform/ui/Prompter.h"
#include "platform/xlsx/ShownNumber.h"
#include "platform/xlsx/XlsxWriter.h"
#include "statistics/ExcelAppendImportWindow.h"
#include "statistics/ExcelImportStore.h"
#include "statistics/ExcelUpdateImportWindow.h"
#include "statistics/ImportBatchWriter.h"
#include "statistics/ImportNumbering.h"
#include "support/ModalScript.h"
#include "support/SharedSession.h"
#include "support/TestSupport.h"

using namespace lumetra;
using namespace lumetra::test;

namespace {

using Sheet = QList<QVariantList>;  // the title row first; QString cells are text cells

void writeSheet(const QString& path, const Sheet& sheet) {
    XlsxWriter w(path);
    QVERIFY(w.isValid());
    for (int r = 0; r < sheet.size(); ++r)
        for (int c = 0; c < sheet[r].size(); ++c) {
            const QVariant& v = sheet[r][c];
            if (v.typeId() == QMetaType::Double)
                w.writeNumber(r, c, v.toDouble());
            else if (v.typeId() == QMetaType::QDateTime)
                w.writeDateTime(r, c, v.toDateTime());
            else if (v.isValid())
                w.writeText(r, c, v.toString(), XlsxWriter::CellFormat::Text);
        }
    QString error;
    QVERIFY2(w.close(&error), qPrintable(error));
}

// Selects `item` in the list and presses the button that moves it.
void pick(QWidget& window, const QString& list, const QString& item, const QString& button) {
    auto* l = window.findChild<QListWidget*>(list);
    QVERIFY2(l, qPrintable(list));
    const auto found = l->findItems(item, Qt::MatchExactly);
    QVERIFY2(!found.isEmpty(), qPrintable(item));
    l->setCurrentItem(found.first());
    click(window, button);
}

void setCombo(QWidget& window, const QString& name, const QString& text) {
    auto* c = window.findChild<QComboBox*>(name);
    QVERIFY2(c, qPrintable(name));
    const int i = c->findText(text);
    QVERIFY2(i >= 0, qPrintable(text));
    c->setCurrentIndex(i);
}

}  // namespace

// Both Excel imports on the engine: whole or not at all, values by the column's kind, numbers
// counted on inside the run, updates by the condition field; through the windows.
class ExcelImportDbTest : public QObject {
    Q_OBJECT
    DatabaseFixture db;
    QTemporaryDir dir;
    ScriptedPrompter script;
    ScriptedPrompter* prompts = &script;

    void exec(const QString& sql, const QVariantList& params = {}) {
        const ExecResult r = db.connection->execute(sql, params);
        QVERIFY2(r.ok, qPrintable(r.error + QStringLiteral(" / ") + sql));
    }
    QStringList column(const QString& sql, const QVariantList& params = {}) {
        Recordset rs;
        if (!db.connection->query(rs, sql, params)) return {QStringLiteral("<failed> ") + db.connection->lastError()};
        QStringList out;
        for (rs.moveFirst(); !rs.eof(); rs.moveNext()) {
            QStringList cells;
            for (int f = 0; f < rs.fieldCount(); ++f) cells << Recordset::valueText(rs.value(f));
            out << cells.join(QLatin1Char('|'));
        }
        return out;
    }
    QString path(const QString& name) const { return dir.filePath(name); }

    // A window on the workbook with its titles read and the pairs chosen.
    void prepare(ExcelImportWindow& w, const QString& workbook, int endRow, const QStringList& columns,
                 const QStringList& fields, const QString& sheet = {}) {
        Desktop::setChooserHook([workbook](const QString&, const QString&) { return workbook; });
        click(w, QStringLiteral("按钮_选择"));
        if (!sheet.isEmpty()) setText(w, QStringLiteral("编辑框_工作表名称"), sheet);
        setText(w, QStringLiteral("编辑框_终止列"), QStringLiteral("H"));
        setText(w, QStringLiteral("编辑框_终止行"), QString::number(endRow));
        click(w, QStringLiteral("按钮_读入表列"));
        click(w, QStringLiteral("按钮_读入接收字段"));
        for (const QString& c : columns)
            pick(w, QStringLiteral("列表框_可导出字段"), c, QStringLiteral("按钮_导出字段选择"));
        for (const QString& f : fields)
            pick(w, QStringLiteral("列表框_可接收字段"), f, QStringLiteral("按钮_接收字段选择"));
    }
    void openAsHub() {
        ApplicationContext& ctx = appContext();
        ctx.importTargetTable = QStringLiteral("会员信息表");
        ctx.importKeyField = QStringLiteral("会员编号");
        ctx.importExcludedFields = {QStringLiteral("会员ID")};
    }
    void seedMembers() {
        exec(QStringLiteral("DELETE FROM \"会员信息表\""));
        exec(QStringLiteral("INSERT INTO \"会员信息表\" (\"会员编号\", \"姓名\") VALUES ('GH0005', '老会员')"));
    }
    // The members a record table's rows belong to.
    void seedMembers(const QStringList& numbers) {
        exec(QStringLiteral("DELETE FROM \"会员信息表\""));
        for (const QString& n : numbers)
            exec(QStringLiteral("INSERT INTO \"会员信息表\" (\"会员编号\", \"姓名\") VALUES (?, ?)"), {n, n});
    }
    ImportRunSpec memberSpec(const QString& condition, bool integer) {
        ImportRunSpec spec;
        spec.table = QStringLiteral("会员信息表");
        spec.fields = {"会员编号", "姓名", "身份证号"};
        spec.titles = spec.fields;
        spec.autoNumber = spec.memberNumbers = true;
        spec.insertOrUpdate = true;
        spec.conditionField = spec.conditionTitle = condition;
        spec.conditionInteger = integer;
        return spec;
    }

private slots:
    void initTestCase() {
        QString error;
        QVERIFY2(db.setUp(&error), qPrintable(error));
        shareFixtureConnection(db);
        QVERIFY(dir.isValid());
        Clock::set(QDateTime(QDate(2016, 6, 1), QTime(9, 0)));
        exec(QStringLiteral("DELETE FROM \"数据自动编号规则表\""));
        exec(QStringLiteral(
            "INSERT INTO \"数据自动编号规则表\" (\"规则名称\", \"编号前缀\", \"前缀附加\", \"编号位数\") "
            "VALUES ('会员编号', 'GH', '无', 4)"));
    }
    void init() {
        script = ScriptedPrompter();
        setPrompter(&script);
        openAsHub();
    }
    void cleanupTestCase() {
        Clock::set({});
        Desktop::setChooserHook({});
    }

    // Values of every kind through the append window: numbers go on from the highest, the
    // blank sheet row is skipped, rows are sorted, dates are dates, texts keep their zeros.
    void appendKeepsValuesAndCountsNumbersOn() {
        seedMembers();
        const QString file = path(QStringLiteral("members.xlsx"));
        writeSheet(file,
                   {
                       {"会员编号", "姓名", "身份证号", "联系电话", "出生时间", "家庭人口数", "入会时间", "月固定收入"},
                       {"x", " 张 三 ", "11010519491231002X", "00123", QDateTime(QDate(1980, 5, 6), QTime()), 3.0,
                        "2016-3-5", 4200.5},
                       {},
                       {"x", "李四", "110105194912310038", "0010", "1975/1/2", QVariant(), 42430.0, QVariant()},
                       {"x", "王五", "110105194912310046", "", "", 42.0, "", "abc"},
                   });
        ExcelAppendImportWindow w;
        prepare(w, file, 5,
                {"会员编号", "姓名", "身份证号", "联系电话", "出生时间", "家庭人口数", "入会时间", "月固定收入"},
                {"会员编号", "姓名", "身份证号", "联系电话", "出生日期", "家庭人口数", "入会时间", "月固定收入"});
        setCombo(w, QStringLiteral("组合框_排序列"), QStringLiteral("姓名"));
        click(w, QStringLiteral("按钮_执行导入"));
        QCOMPARE(prompts->messages, QStringList());
        // Sorted by 姓名 (text order), each row numbered on from GH0005.
        QCOMPARE(column(QStringLiteral("SELECT \"会员编号\", \"姓名\", \"身份证号\", \"联系电话\", \"家庭人口数\", "
                                       "\"月固定收入\" FROM \"会员信息表\" ORDER BY \"会员编号\"")),
                 QStringList({"GH0005|老会员||||", "GH0006|张三|11010519491231002X|00123|3|4200.5",
                              "GH0007|李四|110105194912310038|0010|0|0", "GH0008|王五|110105194912310046||42|0"}));
        // Stored as dates: they compare and sort as dates on both engines.
        QCOMPARE(column(QStringLiteral("SELECT \"会员编号\" FROM \"会员信息表\" WHERE \"出生日期\" > ? ORDER BY "
                                       "\"出生日期\""),
                        {QDateTime(QDate(1950, 1, 1), QTime())}),
                 QStringList({"GH0007", "GH0006"}));
        QCOMPARE(column(QStringLiteral("SELECT \"出生日期\", \"入会时间\" FROM \"会员信息表\" WHERE \"会员编号\" IN "
                                       "('GH0006', 'GH0007', 'GH0008') ORDER BY \"会员编号\"")),
                 QStringList({"1980-05-06 00:00:00|2016-03-05 00:00:00", "1975-01-02 00:00:00|2016-03-01 00:00:00",
                              "1900-01-01 00:00:00|1900-01-01 00:00:00"}));
        const QString log = textOf(w, QStringLiteral("编辑框_状态输出"));
        QVERIFY2(
            log.startsWith(QStringLiteral(
                "执行状态输出语句：INSERT INTO 会员信息表(会员编号,姓名,身份证号,联系电话,出生日期,家庭人口数,入会时间,"
                "月固定收入) VALUES('GH0006','张三','11010519491231002X','00123','1980-5-6 0:0:0','3',"
                "'2016-3-5 0:0:0','4200.5')  结果：插入成功\n")),
            qPrintable(log));
        QVERIFY2(log.endsWith(QStringLiteral("导入完成：新增 3 行，更新 0 行。\n")), qPrintable(log));
        QCOMPARE(w.findChild<QProgressBar*>(QStringLiteral("进度条1"))->value(), 100);
    }

    // Nothing is written when one row cannot be read, nor when the engine refuses a row; the
    // message names the sheet row.
    void badRowsLeaveTheTableAsItWas_data() {
        QTest::addColumn<QString>("numbering");
        QTest::addColumn<QVariant>("fourthNumber");
        QTest::addColumn<QVariant>("fourthId");
        QTest::addColumn<QString>("message");
        QTest::newRow("an ID number the workbook rounded")
            << "是" << QVariant("x") << QVariant(110105194912310040.0) << "EXCEL第5行“身份证号”列的值是超过15位的数字";
        QTest::newRow("a duplicate member number") << "否" << QVariant("GH0005") << QVariant("1")
                                                   << "EXCEL第5行写入失败，全部导入已撤销：会员编号 GH0005 已存在";
        QTest::newRow("no member number")
            << "否" << QVariant() << QVariant("4") << "EXCEL第5行“会员编号”列的值为空，不能作为会员编号！";
    }
    void badRowsLeaveTheTableAsItWas() {
        QFETCH(QString, numbering);
        QFETCH(QVariant, fourthNumber);
        QFETCH(QVariant, fourthId);
        QFETCH(QString, message);
        seedMembers();
        const QString file = path(QStringLiteral("bad.xlsx"));
        writeSheet(file, {{"会员编号", "姓名", "身份证号"},
                          {"A1", "甲", "1"},
                          {"A2", "乙", "2"},
                          {"A3", "丙", "3"},
                          {fourthNumber, "丁", fourthId},
                          {"A5", "戊", "5"}});
        ExcelAppendImportWindow w;
        prepare(w, file, 6, {"会员编号", "姓名", "身份证号"}, {"会员编号", "姓名", "身份证号"});
        setCombo(w, QStringLiteral("组合框_是否自动编号"), numbering);
        setCombo(w, QStringLiteral("组合框_排序列"), QStringLiteral("身份证号"));
        click(w, QStringLiteral("按钮_执行导入"));
        QCOMPARE(prompts->messages.size(), 1);
        QVERIFY2(prompts->messages.first().startsWith(message), qPrintable(prompts->messages.first()));
        QCOMPARE(column(QStringLiteral("SELECT \"会员编号\" FROM \"会员信息表\"")), QStringList({"GH0005"}));
        const QString log = textOf(w, QStringLiteral("编辑框_状态输出"));
        QVERIFY(log.endsWith(prompts->messages.first() + QLatin1Char('\n')));
        // The rows before the refused one were undone with it: no line claims they are stored.
        QVERIFY2(!log.contains(QStringLiteral("插入成功")), qPrintable(log));
    }

    // A cell is stored as the sheet shows it or refused naming its row and column, by the append
    // and by the update alike: money in Chinese numerals and dates before 1900 refuse, a text with
    // no number at all is a money column's 0 on append, and a date-time or time cell under a text
    // column keeps the program's own form with its blank.
    void cellsStoredAsShownOrRefused_data() {
        QTest::addColumn<bool>("update");
        QTest::addColumn<QString>("title");  // of the sheet's column, and the target field
        QTest::addColumn<QVariant>("cell");
        QTest::addColumn<QString>("result");  // the stored text, or "!" and the message
        const auto at = [](int y, int m, int d, int h, int min) { return QDateTime(QDate(y, m, d), QTime(h, min)); };
        for (const bool update : {false, true}) {
            const QString use = update ? QStringLiteral("update: ") : QStringLiteral("append: ");
            QTest::newRow(qPrintable(use + "Chinese numerals")) << update << "月固定收入" << QVariant("五百元")
                                                                << "!EXCEL第2行“月固定收入”列的值“五百元”不是0至999,"
                                                                   "999,999.99之间的金额！";
            QTest::newRow(qPrintable(use + "financial numerals"))
                << update << "月固定收入" << QVariant("壹佰元")
                << "!EXCEL第2行“月固定收入”列的值“壹佰元”不是0至999,999,999.99之间的金额！";
            QTest::newRow(qPrintable(use + "a year below 1900"))
                << update << "出生日期" << QVariant("1005-3-4")
                << "!EXCEL第2行“出生日期”列的值“1005-3-4”早于1900年，不是有效的日期！";
            QTest::newRow(qPrintable(use + "the day before 1900"))
                << update << "出生日期" << QVariant("1899-12-31")
                << "!EXCEL第2行“出生日期”列的值“1899-12-31”早于1900年，不是有效的日期！";
            QTest::newRow(qPrintable(use + "a date-time cell in a text column"))
                << update << "备注" << QVariant(at(2016, 3, 5, 14, 30)) << "2016-3-5 14:30:00";
            // The writer counts 1899-12-31 as the day before the first serial day (Excel's 1900-01-00).
            QTest::newRow(qPrintable(use + "a time cell in a text column"))
                << update << "备注" << QVariant(at(1899, 12, 31, 8, 24)) << "8:24:00";
        }
        QTest::newRow("append: no number at all is 0") << false << "月固定收入" << QVariant("abc") << "0";
    }
    void cellsStoredAsShownOrRefused() {
        QFETCH(bool, update);
        QFETCH(QString, title);
        QFETCH(QVariant, cell);
        QFETCH(QString, result);
        exec(QStringLiteral("DELETE FROM \"会员信息表\""));
        if (update)
            exec(
                QStringLiteral("INSERT INTO \"会员信息表\" (\"会员编号\", \"备注\", \"月固定收入\") VALUES ('K1', "
                               "'旧', 7)"));
        const QString file = path(QStringLiteral("cells.xlsx"));
        writeSheet(file, {{"会员编号", title}, {"K1", cell}});
        std::unique_ptr<ExcelImportWindow> w;
        if (update)
            w = std::make_unique<ExcelUpdateImportWindow>();
        else
            w = std::make_unique<ExcelAppendImportWindow>();
        prepare(*w, file, 2, {"会员编号", title}, {"会员编号", title});
        setCombo(*w, QStringLiteral("组合框_是否自动编号"), QStringLiteral("否"));
        click(*w, QStringLiteral("按钮_执行导入"));
        const QString stored = QStringLiteral("SELECT %1 FROM \"会员信息表\"").arg(SqlDialect::quote(title));
        if (result.startsWith(QLatin1Char('!'))) {
            QCOMPARE(prompts->messages, QStringList({result.mid(1)}));
            QCOMPARE(column(QStringLiteral("SELECT \"会员编号\", \"备注\", \"月固定收入\" FROM \"会员信息表\"")),
                     update ? QStringList({"K1|旧|7"}) : QStringList());
            return;
        }
        QCOMPARE(prompts->messages, QStringList());
        QCOMPARE(column(stored), QStringList({result}));
    }

    // A workbook whose formulas were never computed refuses the run, naming the cell; the
    // values LibreOffice computed and stored arrive as they are.
    void formulaCellsImportTheirStoredResults_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("message");
        QTest::newRow("results stored") << "formulas-libreoffice.xls"
                                        << "";
        QTest::newRow("no results stored")
            << "formulas-xlwt.xls"
            << "工作表“会员”第 2 行 C 列（单元格 C2）是公式，文件中没有保存它的计算结果，无法导入。"
               "请先用电子表格程序打开该文件并保存，再重新导入。";
        const QString divided = QStringLiteral(
            "工作表“会员”第 2 行 C 列（单元格 C2）是错误值 "
            "#DIV/0!，无法导入。请先在电子表格程序中更正该单元格，再重新导入。");
        QTest::newRow("an error result, xls") << "formulas-errors-libreoffice.xls" << divided;
        QTest::newRow("an error result, xlsx") << "formulas-errors-libreoffice.xlsx" << divided;
    }
    void formulaCellsImportTheirStoredResults() {
        QFETCH(QString, file);
        QFETCH(QString, message);
        seedMembers();
        ExcelAppendImportWindow w;
        prepare(w, QStringLiteral(LUMETRA_SOURCE_DIR "/tests/data/") + file, 3,
                {"会员编号", "姓名", "工作部门", "会费计算基数"}, {"会员编号", "姓名", "工作部门", "会费计算基数"},
                QStringLiteral("会员"));
        setCombo(w, QStringLiteral("组合框_是否自动编号"), QStringLiteral("否"));
        click(w, QStringLiteral("按钮_执行导入"));
        QCOMPARE(prompts->messages, message.isEmpty() ? QStringList() : QStringList({message}));
        QCOMPARE(
            column(QStringLiteral("SELECT \"会员编号\", \"工作部门\", \"会费计算基数\" FROM \"会员信息表\" ORDER BY "
                                  "\"会员编号\"")),
            message.isEmpty()
                ? QStringList({"0012|张三部|2000.5", "0100|" + QString("长").repeated(300) + "|2001.5", "GH0005||"})
                : QStringList({"GH0005||"}));
    }

    // A number cell under a text field is stored as the sheet shows it under its number format,
    // and an update finds the member by that text; a format whose text is not known refuses the
    // run naming the sheet, the cell and the format. Workbooks of openpyxl and LibreOffice.
    void numbersStoredAsTheSheetShowsThem_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("update");
        QTest::addColumn<QString>("sheet");
        for (const char* file :
             {"import-formats-openpyxl.xlsx", "import-formats-libreoffice.xlsx", "import-formats-libreoffice.xls"})
            for (const bool update : {false, true})
                for (const char* sheet : {"会员", "拒绝"})
                    QTest::newRow(qPrintable(
                        QStringLiteral("%1, %2, %3")
                            .arg(QString::fromUtf8(file), update ? "update" : "append", QString::fromUtf8(sheet))))
                        << QString::fromUtf8(file) << update << QString::fromUtf8(sheet);
    }
    void numbersStoredAsTheSheetShowsThem() {
        QFETCH(QString, file);
        QFETCH(bool, update);
        QFETCH(QString, sheet);
        exec(QStringLiteral("DELETE FROM \"会员信息表\""));
        if (update) exec(QStringLiteral("INSERT INTO \"会员信息表\" (\"会员编号\", \"姓名\") VALUES ('0012', '旧名')"));
        const QStringList before = column(QStringLiteral("SELECT \"会员编号\", \"姓名\" FROM \"会员信息表\""));
        std::unique_ptr<ExcelImportWindow> w;
        if (update)
            w = std::make_unique<ExcelUpdateImportWindow>();
        else
            w = std::make_unique<ExcelAppendImportWindow>();
        const QStringList pairs{"会员编号", "姓名", "邮政编码", "会员证号"};
        prepare(*w, QStringLiteral(LUMETRA_SOURCE_DIR "/tests/data/") + file, 3, pairs, pairs, sheet);
        setCombo(*w, QStringLiteral("组合框_是否自动编号"), QStringLiteral("否"));
        click(*w, QStringLiteral("按钮_执行导入"));
        const QString members = QStringLiteral(
            "SELECT \"会员编号\", \"姓名\", \"邮政编码\", \"会员证号\" FROM \"会员信息表\" ORDER BY \"会员编号\"");
        if (sheet == QStringLiteral("拒绝")) {
            QCOMPARE(prompts->messages, QStringList({numberFormatRefusedText(sheet, 2, 3, QStringLiteral("# ?/?"))}));
            QCOMPARE(column(QStringLiteral("SELECT \"会员编号\", \"姓名\" FROM \"会员信息表\"")), before);
            return;
        }
        QCOMPARE(prompts->messages, QStringList());
        QCOMPARE(column(members), QStringList({"0012|张三|021000|HY00007", "0100|李四|100|HY00100"}));
    }

    // A plain serial under a date title in a workbook of the 1904 date system is read in it.
    void serialsOfA1904Workbook() {
        seedMembers();
        ExcelAppendImportWindow w;
        prepare(w, QStringLiteral(LUMETRA_SOURCE_DIR "/tests/data/openpyxl-1904.xlsx"), 2, {"会员编号", "入会时间"},
                {"会员编号", "入会时间"}, QStringLiteral("会员"));
        setCombo(w, QStringLiteral("组合框_是否自动编号"), QStringLiteral("否"));
        click(w, QStringLiteral("按钮_执行导入"));
        QCOMPARE(prompts->messages, QStringList());
        QCOMPARE(column(QStringLiteral("SELECT \"入会时间\" FROM \"会员信息表\" WHERE \"会员编号\" = '0012'")),
                 QStringList({"2020-03-02 00:00:00"}));
    }

    // The four field lists take most of the window's height, several rows each, and grow with it.
    void fieldListsTakeTheWindowsHeight() {
        ExcelAppendImportWindow w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        const QStringList names{"列表框_可导出字段", "列表框_拟导出字段", "列表框_拟接收字段", "列表框_可接收字段"};
        QList<int> heights;
        for (const QString& name : names) {
            auto* list = w.findChild<QListWidget*>(name);
            QVERIFY2(list, qPrintable(name));
            QVERIFY2(list->height() >= 8 * list->fontMetrics().height(), qPrintable(name));
            heights << list->height();
        }
        w.resize(w.width(), w.height() + 200);
        for (int i = 0; i < names.size(); ++i)
            QTRY_VERIFY2(w.findChild<QListWidget*>(names[i])->height() >= heights[i] + 130, qPrintable(names[i]));
    }

    void cancelRollsBack() {
        seedMembers();
        const QString file = path(QStringLiteral("cancel.xlsx"));
        writeSheet(file, {{"会员编号", "姓名"}, {"x", "甲"}, {"x", "乙"}});
        ExcelAppendImportWindow w;
        prepare(w, file, 3, {"会员编号", "姓名"}, {"会员编号", "姓名"});
        // Pressed while the run lets the window handle its events.
        QTimer::singleShot(0, &w, [&w] { pressEnabled(w, QStringLiteral("按钮_取消导入")); });
        click(w, QStringLiteral("按钮_执行导入"));
        QCOMPARE(prompts->messages, QStringList({"导入已取消，已写入的数据全部撤销。"}));
        QCOMPARE(column(QStringLiteral("SELECT \"会员编号\" FROM \"会员信息表\"")), QStringList({"GH0005"}));
        QVERIFY(w.findChild<QPushButton*>(QStringLiteral("按钮_执行导入"))->isEnabled());
    }

    void appendChecks_data() {
        QTest::addColumn<QStringList>("columns");
        QTest::addColumn<QStringList>("fields");
        QTest::addColumn<QString>("message");
        QTest::newRow("nothing chosen") << QStringList() << QStringList{"会员编号"}
                                        << "拟供值表列 和 拟修改字段 均必须至少有一项！";
        QTest::newRow("counts differ") << QStringList{"会员编号", "姓名"} << QStringList{"会员编号"}
                                       << "当前拟供值表列数 和 拟修改字段数 不一致，请确保一致后再执行导入！";
        QTest::newRow("key not first") << QStringList{"姓名"} << QStringList{"姓名"}
                                       << "拟接收字段中第一项必须为 会员编号字段！";
    }
    void appendChecks() {
        QFETCH(QStringList, columns);
        QFETCH(QStringList, fields);
        QFETCH(QString, message);
        seedMembers();
        const QString file = path(QStringLiteral("checks.xlsx"));
        writeSheet(file, {{"会员编号", "姓名"}, {"x", "甲"}});
        ExcelAppendImportWindow w;
        prepare(w, file, 2, columns, fields);
        click(w, QStringLiteral("按钮_执行导入"));
        QCOMPARE(prompts->messages, QStringList({message}));
        QCOMPARE(column(QStringLiteral("SELECT count(*) FROM \"会员信息表\"")), QStringList({"1"}));
    }

    void titlesAndFields() {
        const QString file = path(QStringLiteral("titles.xlsx"));
        writeSheet(file, {{"甲"}, {"姓名", "", "记录编号", "会员编号"}, {"x"}});
        ExcelUpdateImportWindow w;
        Desktop::setChooserHook([file](const QString&, const QString&) { return file; });
        click(w, QStringLiteral("按钮_选择"));
        QCOMPARE(appContext().updateWorkbookConnectionText, file);
        setText(w, QStringLiteral("编辑框_工作表名称"), QStringLiteral("SHEET1"));  // any case
        setText(w, QStringLiteral("编辑框_起始行"), QStringLiteral("2"));
        setText(w, QStringLiteral("编辑框_终止列"), QStringLiteral("D"));
        click(w, QStringLiteral("按钮_读入表列"));
        auto* columns = w.findChild<QListWidget*>(QStringLiteral("列表框_可导出字段"));
        QStringList titles;
        for (int i = 0; i < columns->count(); ++i) titles << columns->item(i)->text();
        QCOMPARE(titles, QStringList({"姓名", "F2", "记录编号", "会员编号"}));
        QCOMPARE(textOf(w, QStringLiteral("组合框_条件供值列")), QStringLiteral("记录编号"));
        QCOMPARE(textOf(w, QStringLiteral("组合框_排序列")), QStringLiteral("姓名"));
        pick(w, QStringLiteral("列表框_可导出字段"), QStringLiteral("姓名"), QStringLiteral("按钮_导出字段选择"));
        click(w, QStringLiteral("按钮_读入表列"));  // the chosen column stays chosen and available
        pick(w, QStringLiteral("列表框_可导出字段"), QStringLiteral("姓名"), QStringLiteral("按钮_导出字段选择"));
        QCOMPARE(w.findChild<QListWidget*>(QStringLiteral("列表框_拟导出字段"))->count(), 1);

        setText(w, QStringLiteral("编辑框_目标表名"), QStringLiteral("用户权限信息表"));
        click(w, QStringLiteral("按钮_读入接收字段"));
        QCOMPARE(prompts->messages.last(), QStringLiteral("目标表名不正确，请从列表中选择要导入的数据表！"));
        auto* tables = w.findChild<QComboBox*>(QStringLiteral("组合框_目标表名"));
        QCOMPARE(tables->count(), 11);
        QCOMPARE(tables->currentIndex(), -1);
        tables->setCurrentIndex(tables->findText(QStringLiteral("考勤记录表")));
        emit tables->activated(tables->currentIndex());
        QCOMPARE(textOf(w, QStringLiteral("编辑框_目标表名")), QStringLiteral("考勤记录表"));
        click(w, QStringLiteral("按钮_读入接收字段"));
        QCOMPARE(textOf(w, QStringLiteral("组合框_接收条件列")), QStringLiteral("记录编号"));
        setText(w, QStringLiteral("编辑框_目标表名"), QStringLiteral("会员信息表"));
        click(w, QStringLiteral("按钮_读入接收字段"));
        QCOMPARE(textOf(w, QStringLiteral("组合框_接收条件列")), QStringLiteral("会员编号"));
        auto* fields = w.findChild<QListWidget*>(QStringLiteral("列表框_可接收字段"));
        QVERIFY(fields->findItems(QStringLiteral("会员ID"), Qt::MatchExactly).isEmpty());
        QCOMPARE(fields->item(0)->text(), QStringLiteral("会员编号"));
    }

    // Insert-or-update on a record table: a found row is updated but keeps its keys whatever the
    // key cells hold, the others are inserted with record numbers counted on per member.
    void insertOrUpdateFamilyMembers() {
        seedMembers({"M1", "M2", "M3"});
        exec(QStringLiteral("DELETE FROM \"家庭成员表\""));
        exec(QStringLiteral(
                 "INSERT INTO \"家庭成员表\" (\"记录编号\", \"会员编号\", \"姓名\", \"称谓\", \"出生时间\") VALUES "
                 "('M1CY03', 'M1', '李四', '父亲', ?), ('M2CY01', 'M2', '王五', '母亲', ?)"),
             {QDateTime(QDate(1950, 1, 1), QTime()), QDateTime(QDate(1951, 1, 1), QTime())});
        const QString file = path(QStringLiteral("family.xlsx"));
        writeSheet(file, {{"记录编号", "会员编号", "姓名", "称谓", "出生时间"},
                          {"M1CY09", "M1", "王五", " 兄 ", ""},
                          {"", "M1", "赵六", "弟", "1990-2-3"},
                          {"", "M3", "钱七", "子", ""},
                          {"", "M1", "孙八", "妹", ""}});
        appContext().importExcludedFields.clear();  // as opened from the main menu
        ExcelUpdateImportWindow w;
        setText(w, QStringLiteral("编辑框_目标表名"), QStringLiteral("家庭成员表"));
        prepare(w, file, 5, {"记录编号", "姓名", "称谓", "出生时间", "会员编号"},
                {"记录编号", "姓名", "称谓", "出生时间", "会员编号"});
        setCombo(w, QStringLiteral("组合框_接收条件列"), QStringLiteral("姓名"));
        setCombo(w, QStringLiteral("组合框_条件供值列"), QStringLiteral("姓名"));
        setCombo(w, QStringLiteral("组合框_排序列"), QStringLiteral("记录编号"));
        click(w, QStringLiteral("按钮_执行导入"));
        QCOMPARE(prompts->messages, QStringList());
        QCOMPARE(column(QStringLiteral("SELECT \"记录编号\", \"会员编号\", \"姓名\", \"称谓\", \"出生时间\" FROM "
                                       "\"家庭成员表\" ORDER BY \"记录编号\"")),
                 QStringList({"M1CY03|M1|李四|父亲|1950-01-01 00:00:00", "M1CY04|M1|赵六|弟|1990-02-03 00:00:00",
                              "M1CY05|M1|孙八|妹|1900-01-01 00:00:00", "M2CY01|M2|王五| 兄 |1899-12-30 00:00:00",
                              "M3CY01|M3|钱七|子|1900-01-01 00:00:00"}));
        const QString log = textOf(w, QStringLiteral("编辑框_状态输出"));
        QVERIFY2(log.contains(QStringLiteral("\n称谓  更新成功\n出生时间  更新成功\n")), qPrintable(log));
        QVERIFY2(!log.contains(QStringLiteral("姓名  更新")), qPrintable(log));  // the condition field
        QVERIFY2(!log.contains(QStringLiteral("编号  更新成功")), qPrintable(log));
        QVERIFY2(log.endsWith(QStringLiteral("导入完成：新增 3 行，更新 1 行。\n")), qPrintable(log));
    }

    // A workbook row whose condition finds several stored rows refuses the whole run before any
    // write, naming its sheet row and how many rows it found.
    void ambiguousConditionRefusesTheRun_data() {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("seed");
        QTest::addColumn<QStringList>("fields");
        QTest::addColumn<QString>("condition");
        QTest::addColumn<QStringList>("first");   // one 李四: fine alone
        QTest::addColumn<QStringList>("second");  // several 张三
        QTest::addColumn<QString>("message");
        QTest::newRow("two members of one name")
            << "会员信息表"
            << "INSERT INTO \"会员信息表\" (\"会员编号\", \"姓名\", \"身份证号\") VALUES ('GH0001', '张三', '1'), "
               "('GH0002', '张三', '2'), ('GH0003', '李四', '3')"
            << QStringList{"会员编号", "姓名", "身份证号"} << "姓名" << QStringList{"X1", "李四", "9"}
            << QStringList{"X2", "张三", "9"}
            << "EXCEL第3行“姓名”列的值“张三”在会员信息表中对应 2 行，无法确定要更新哪一行，导入未执行！";
        QTest::newRow("namesakes in two members' families")
            << "家庭成员表"
            << "INSERT INTO \"家庭成员表\" (\"记录编号\", \"会员编号\", \"姓名\") VALUES ('M1CY01', 'M1', '张三'), "
               "('M2CY01', 'M2', '张三'), ('M2CY02', 'M2', '张三'), ('M3CY01', 'M3', '李四')"
            << QStringList{"记录编号", "会员编号", "姓名"} << "姓名" << QStringList{"X1", "M9", "李四"}
            << QStringList{"X2", "M9", "张三"}
            << "EXCEL第3行“姓名”列的值“张三”在家庭成员表中对应 3 行，无法确定要更新哪一行，导入未执行！";
    }
    void ambiguousConditionRefusesTheRun() {
        QFETCH(QString, table);
        QFETCH(QString, seed);
        QFETCH(QStringList, fields);
        QFETCH(QString, condition);
        QFETCH(QStringList, first);
        QFETCH(QStringList, second);
        QFETCH(QString, message);
        exec(QStringLiteral("DELETE FROM %1").arg(SqlDialect::quote(table)));
        exec(seed);
        const QString contents =
            QStringLiteral("SELECT * FROM %1 ORDER BY \"会员编号\", \"姓名\"").arg(SqlDialect::quote(table));
        const QStringList before = column(contents);
        ImportRunSpec spec;
        spec.table = table;
        spec.fields = fields;
        spec.titles = fields;
        spec.insertOrUpdate = true;
        spec.conditionField = spec.conditionTitle = condition;
        WorkbookTable rows;
        rows.titles = fields;
        for (const QStringList& row : {first, second}) {
            QVariantList cells;
            for (const QString& cell : row) cells << cell;
            rows.rows << cells;
        }
        rows.rowNumbers = {2, 3};
        const ImportRunResult r = ExcelImportStore(*db.connection).run(spec, rows);
        QCOMPARE(r.outcome, ImportRunResult::Outcome::Refused);
        QCOMPARE(r.message, message);
        QCOMPARE(column(contents), before);
    }

    // An update leaves the keys of the row it finds as they are: a differing key cell, or the
    // dummy column paired with the key when new rows are numbered, is never written.
    void updatesKeepTheirKeys_data() {
        QTest::addColumn<bool>("autoNumber");
        QTest::addColumn<QString>("keyCell");
        QTest::newRow("a differing member number") << false << "GH0099";
        QTest::newRow("the dummy key column of a numbered run") << true << "x";
    }
    void updatesKeepTheirKeys() {
        QFETCH(bool, autoNumber);
        QFETCH(QString, keyCell);
        seedMembers();
        exec(QStringLiteral("UPDATE \"会员信息表\" SET \"身份证号\" = '110105194912310038'"));
        ImportRunSpec spec;
        spec.table = QStringLiteral("会员信息表");
        spec.fields = {"会员编号", "姓名", "身份证号"};
        spec.titles = {"号", "姓名", "身份证号"};
        spec.autoNumber = autoNumber;
        spec.memberNumbers = autoNumber;
        spec.insertOrUpdate = true;
        spec.conditionField = spec.conditionTitle = QStringLiteral("身份证号");
        WorkbookTable rows;
        rows.titles = spec.titles;
        rows.rows = {{keyCell, QString("新名字"), QString("110105194912310038")},
                     {QString("GH0100"), QString("新会员"), QString("110105194912310046")}};
        rows.rowNumbers = {2, 3};
        const ImportRunResult r = ExcelImportStore(*db.connection).run(spec, rows);
        QCOMPARE(r.message, QString());
        QCOMPARE(r.updated, 1);
        QCOMPARE(r.inserted, 1);
        QCOMPARE(column(QStringLiteral("SELECT \"会员编号\", \"姓名\" FROM \"会员信息表\" ORDER BY \"身份证号\"")),
                 QStringList({"GH0005|新名字", QString(autoNumber ? "GH0006" : "GH0100") + "|新会员"}));
        QCOMPARE(r.memberNumbers.first(), QStringLiteral("GH0005"));
        QVERIFY(!r.log.join('\n').contains(QStringLiteral("会员编号  更新")));
    }

    // Empty cells of text fields store empty texts, not NULL; a found row whose key cell is empty
    // keeps its number.
    void emptyCellsStoreEmptyTexts() {
        seedMembers({"M1"});
        exec(QStringLiteral("DELETE FROM \"家庭成员表\""));
        exec(
            QStringLiteral("INSERT INTO \"家庭成员表\" (\"记录编号\", \"会员编号\", \"姓名\", \"称谓\", \"文化程度\") "
                           "VALUES ('M1CY01', 'M1', '李四', '父亲', '大学')"));
        const QString file = path(QStringLiteral("empty.xlsx"));
        writeSheet(file, {{"记录编号", "会员编号", "姓名", "称谓", "文化程度"},
                          {QVariant(), "M1", "李四", "伯父", QVariant()},
                          {QVariant(), "M1", "王五", "叔", QVariant()}});
        ExcelUpdateImportWindow w;
        setText(w, QStringLiteral("编辑框_目标表名"), QStringLiteral("家庭成员表"));
        const QStringList pairs{"记录编号", "会员编号", "姓名", "称谓", "文化程度"};
        prepare(w, file, 3, pairs, pairs);
        setCombo(w, QStringLiteral("组合框_接收条件列"), QStringLiteral("姓名"));
        setCombo(w, QStringLiteral("组合框_条件供值列"), QStringLiteral("姓名"));
        click(w, QStringLiteral("按钮_执行导入"));
        QCOMPARE(prompts->messages, QStringList());
        QCOMPARE(column(QStringLiteral("SELECT \"记录编号\", \"称谓\", COALESCE(\"文化程度\", '<null>') FROM "
                                       "\"家庭成员表\" ORDER BY \"记录编号\"")),
                 QStringList({"M1CY01|伯父|", "M1CY02|叔|"}));
    }

    void insertOrUpdateChecks_data() {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QStringList>("pairs");  // column = field
        QTest::addColumn<QString>("numbering");
        QTest::addColumn<QString>("message");
        QTest::newRow("record table, key not first")
            << "考勤记录表" << QStringList{"会员编号"} << "是"
            << "请将接收表字段【记录编号】放在第一项，导出字段也进行对应调整。";
        QTest::newRow("member table, key not first")
            << "会员信息表" << QStringList{"姓名"} << "是"
            << "请将接收表字段【会员编号】放在第一项，导出字段也进行对应调整。";
        QTest::newRow("per-member numbers without a member column")
            << "家庭成员表" << QStringList{"记录编号"} << "是"
            << "家庭成员表的记录编号由会员编号生成，EXCEL数据中必须有【会员编号】列！";
    }
    void insertOrUpdateChecks() {
        QFETCH(QString, table);
        QFETCH(QStringList, pairs);
        QFETCH(QString, numbering);
        QFETCH(QString, message);
        exec(QStringLiteral("DELETE FROM \"家庭成员表\""));
        const QString file = path(QStringLiteral("checks2.xlsx"));
        writeSheet(file, {{"记录编号", "姓名", "会员编号"}, {"", "甲", "M1"}});
        ExcelUpdateImportWindow w;
        setText(w, QStringLiteral("编辑框_目标表名"), table);
        QStringList columns = pairs;
        if (table == QStringLiteral("家庭成员表")) columns = {"记录编号"};
        prepare(w, file, 2, columns, pairs);
        setCombo(w, QStringLiteral("组合框_是否自动编号"), numbering);
        if (table == QStringLiteral("家庭成员表")) {
            // The range without its 会员编号 column.
            setText(w, QStringLiteral("编辑框_终止列"), QStringLiteral("B"));
        }
        click(w, QStringLiteral("按钮_执行导入"));
        QCOMPARE(prompts->messages, QStringList({message}));
        QCOMPARE(column(QStringLiteral("SELECT count(*) FROM \"家庭成员表\"")), QStringList({"0"}));
    }

    // Yearly numbers go on from the table's highest of this year; an empty integer condition
    // finds no row; the row found keeps its member.
    void yearlyNumbersAndIntegerConditions() {
        seedMembers({"M1", "M3", "M4"});
        exec(QStringLiteral("DELETE FROM \"考勤记录表\""));
        exec(
            QStringLiteral("INSERT INTO \"考勤记录表\" (\"记录编号\", \"会员编号\", \"次数\") VALUES "
                           "('KQ20160007', 'M1', 2), ('KQ20159999', 'M1', 3)"));
        ImportRunSpec spec;
        spec.table = QStringLiteral("考勤记录表");
        spec.fields = {"记录编号", "会员编号", "次数", "备注"};
        spec.titles = {"号", "会员编号", "次数", "备注"};
        spec.autoNumber = true;
        spec.insertOrUpdate = true;
        spec.conditionField = QStringLiteral("次数");
        spec.conditionTitle = QStringLiteral("次数");
        spec.conditionInteger = true;
        WorkbookTable rows;
        rows.titles = spec.titles;
        rows.rows = {{QString("KQ20160007"), QString("M2"), 2.0, QString("更新")},
                     {QString(), QString("M3"), QVariant(), QString("新")},
                     {QString(), QString("M4"), 5.0, QString("新")}};
        rows.rowNumbers = {2, 3, 4};
        const ImportRunResult r = ExcelImportStore(*db.connection).run(spec, rows);
        QCOMPARE(r.message, QString());
        QCOMPARE(int(r.outcome), int(ImportRunResult::Outcome::Done));
        QCOMPARE(
            column(QStringLiteral("SELECT \"记录编号\", \"会员编号\", \"次数\", \"备注\" FROM \"考勤记录表\" ORDER "
                                  "BY \"记录编号\"")),
            QStringList({"KQ20159999|M1|3|", "KQ20160007|M1|2|更新", "KQ20160008|M3|0|新", "KQ20160009|M4|5|新"}));
    }

    // Many new rows go several to a statement and several statements between two progress
    // reports: a refused row in any of them is named by its sheet row, and nothing is kept.
    void refusedRowAmongManyIsNamed_data() {
        QTest::addColumn<int>("refused");  // the data row holding a member number already stored
        QTest::newRow("first statement") << 60;
        QTest::newRow("a later statement before the first report") << 140;
        QTest::newRow("after the first report") << 250;
        QTest::newRow("the last row") << 299;
    }
    void refusedRowAmongManyIsNamed() {
        QFETCH(int, refused);
        seedMembers();
        ImportRunSpec spec;
        spec.table = QStringLiteral("会员信息表");
        spec.fields = {"会员编号", "姓名", "身份证号"};
        spec.titles = spec.fields;
        WorkbookTable rows;
        rows.titles = spec.titles;
        for (int r = 0; r < 300; ++r) {
            const QString number = r == refused ? QStringLiteral("GH0005") : QStringLiteral("B%1").arg(r);
            rows.rows << QVariantList{number, QStringLiteral("会员%1").arg(r), QString::number(r)};
            rows.rowNumbers << (r < 100 ? r + 2 : r + 3);  // a blank sheet row after the first hundred
        }
        const ImportRunResult result = ExcelImportStore(*db.connection).run(spec, rows);
        QCOMPARE(result.outcome, ImportRunResult::Outcome::Failed);
        const int sheetRow = refused < 100 ? refused + 2 : refused + 3;
        QCOMPARE(result.message,
                 QStringLiteral("EXCEL第%1行写入失败，全部导入已撤销：会员编号 GH0005 已存在").arg(sheetRow));
        // Nothing is stored: the first line names the refused row, and no line claims a write.
        QCOMPARE(result.log.size(), refused + 2);
        QCOMPARE(result.log.first(),
                 QStringLiteral("EXCEL第%1行写入失败，全部导入已撤销，以下各行均未写入：").arg(sheetRow));
        QVERIFY(result.log.last().endsWith(QStringLiteral("  结果：插入失败")));
        QVERIFY2(result.log.last().contains(QStringLiteral("'GH0005'")), qPrintable(result.log.last()));
        for (int i = 1; i <= refused; ++i)
            QVERIFY2(result.log[i].endsWith(QStringLiteral("  结果：未写入（导入已撤销）")), qPrintable(result.log[i]));
        QCOMPARE(column(QStringLiteral("SELECT \"会员编号\" FROM \"会员信息表\"")), QStringList({"GH0005"}));
    }

    // The numbering step alone: each stem read once, inside the caller's transaction, then counted on.
    void numberingStepCountsOn() {
        exec(QStringLiteral("DELETE FROM \"考勤记录表\""));
        exec(QStringLiteral("INSERT INTO \"考勤记录表\" (\"记录编号\", \"会员编号\") VALUES ('KQ20160007', 'M1')"));
        exec(QStringLiteral("DELETE FROM \"会员信息表\""));
        exec(QStringLiteral("INSERT INTO \"会员信息表\" (\"会员编号\") VALUES ('GH0041')"));
        TransactionGuard tx(*db.connection);
        QVERIFY(tx.active());
        ImportNumbering records(*db.connection, QStringLiteral("考勤记录表"), false);
        ImportNumbering members(*db.connection, QStringLiteral("会员信息表"), true);
        QVERIFY(records.numbers() && !records.perMember() && members.numbers());
        QStringList got;
        for (ImportNumbering* n : {&records, &members, &records, &members}) {
            QString number;
            QVERIFY(n->next(QString(), number));
            got << number;
        }
        QCOMPARE(got, QStringList({"KQ20160008", "GH0042", "KQ20160009", "GH0043"}));
        QVERIFY(!ImportNumbering(*db.connection, QStringLiteral("会员信息表"), false).numbers());
        QVERIFY(ImportNumbering(*db.connection, QStringLiteral("家庭成员表"), false).perMember());
    }

    // The writing step alone: the refused write is named by its index, by statement with several
    // rows to one and by row with one; the log marks it as failed.
    void batchWriterNamesTheRefusedWrite_data() {
        QTest::addColumn<int>("batch");
        QTest::addColumn<int>("failed");
        QTest::newRow("two rows a statement: the first of its statement") << 2 << 2;
        QTest::newRow("one row a statement: the row") << 1 << 3;
    }
    void batchWriterNamesTheRefusedWrite() {
        QFETCH(int, batch);
        QFETCH(int, failed);
        seedMembers();
        QList<ImportWrite> writes;
        for (const char* number : {"A1", "A2", "A3", "GH0005", "A5"}) {
            ImportWrite w;
            w.texts = QStringList{QString::fromUtf8(number), QStringLiteral("某")};
            w.values = QVariantList{QString::fromUtf8(number), QStringLiteral("某")};
            writes << w;
        }
        ImportBatchWriter writer(*db.connection, QStringLiteral("会员信息表"), {"会员编号", "姓名"}, QString());
        QString error;
        int stopped = -2;
        // Undone at the end: the unit fails whatever was written.
        WriteUnit(*db.connection).run([&](const WriteUnit::Held& held) -> WriteResult {
            stopped = writer.write(held, writes, batch, error);
            return ExecResult{false, 0, QStringLiteral("undone")};
        });
        QCOMPARE(stopped, failed);
        QVERIFY(!error.isEmpty());
        writer.log(writes, failed + 1);
        const QStringList log = writer.logLines(ImportBatchWriter::Ending::Undone, 5);
        QCOMPARE(log.size(), failed + 2);
        QCOMPARE(log.first(), QStringLiteral("EXCEL第5行写入失败，全部导入已撤销，以下各行均未写入："));
        QCOMPARE(log[1], QStringLiteral("语句：INSERT INTO 会员信息表(会员编号,姓名) VALUES('A1','某')  "
                                        "结果：未写入（导入已撤销）"));
        QVERIFY(log.last().endsWith(QStringLiteral("插入失败")));
        QCOMPARE(writer.logLines(ImportBatchWriter::Ending::Written)[0],
                 QStringLiteral("语句：INSERT INTO 会员信息表(会员编号,姓名) VALUES('A1','某')  结果：插入成功"));
    }

    // A condition value finds the stored row by what the sheet shows: whole numbers by their exact
    // digits, texts as a new row would store them, an empty value never; the rows it misses are
    // new members, and no stored member is touched but the one it names.
    void conditionsFindTheRightMember_data() {
        QTest::addColumn<QString>("condition");
        QTest::addColumn<bool>("integer");
        QTest::addColumn<QVariant>("cell");      // the workbook row's condition cell
        QTest::addColumn<QStringList>("after");  // 会员编号|姓名|身份证号 by 会员编号
        // Two 18-digit numbers above 2^53 that share one double.
        QTest::newRow("whole numbers, exact digits")
            << "身份证号" << true << QVariant("110105194912310039")
            << QStringList{"GH0001|甲|110105194912310036", "GH0002|新名|110105194912310039", "GH0003|丙|"};
        QTest::newRow("whole numbers, none of them")
            << "身份证号" << true << QVariant("110105194912310037")
            << QStringList{"GH0001|甲|110105194912310036", "GH0002|乙|110105194912310039", "GH0003|丙|",
                           "GH0004|新名|110105194912310037"};
        QTest::newRow("text with blanks around")
            << "身份证号" << false << QVariant(" 110105194912310036 ")
            << QStringList{"GH0001|新名|110105194912310036", "GH0002|乙|110105194912310039", "GH0003|丙|"};
        QTest::newRow("member number with a blank before")
            << "会员编号" << false << QVariant(" GH0003")
            << QStringList{"GH0001|甲|110105194912310036", "GH0002|乙|110105194912310039", "GH0003|新名|"};
        QTest::newRow("an empty cell beside a member with an empty ID")
            << "身份证号" << false << QVariant()
            << QStringList{"GH0001|甲|110105194912310036", "GH0002|乙|110105194912310039", "GH0003|丙|",
                           "GH0004|新名|"};
        QTest::newRow("blanks alone") << "身份证号" << true << QVariant("   ")
                                      << QStringList{"GH0001|甲|110105194912310036", "GH0002|乙|110105194912310039",
                                                     "GH0003|丙|", "GH0004|新名|"};
    }
    void conditionsFindTheRightMember() {
        QFETCH(QString, condition);
        QFETCH(bool, integer);
        QFETCH(QVariant, cell);
        QFETCH(QStringList, after);
        exec(QStringLiteral("DELETE FROM \"会员信息表\""));
        exec(
            QStringLiteral("INSERT INTO \"会员信息表\" (\"会员编号\", \"姓名\", \"身份证号\") VALUES "
                           "('GH0001', '甲', '110105194912310036'), ('GH0002', '乙', '110105194912310039'), "
                           "('GH0003', '丙', '')"));
        const ImportRunSpec spec = memberSpec(condition, integer);
        WorkbookTable rows;
        rows.titles = spec.titles;
        // The sheet's own 会员编号 and 身份证号 cells: a found member keeps its number.
        const QVariant id = condition == QStringLiteral("身份证号") ? cell : QVariant();
        rows.rows = {{condition == QStringLiteral("会员编号") ? cell : QVariant("x"), QString("新名"), id}};
        rows.rowNumbers = {2};
        const ImportRunResult r = ExcelImportStore(*db.connection).run(spec, rows);
        QCOMPARE(r.message, QString());
        QCOMPARE(column(QStringLiteral("SELECT \"会员编号\", \"姓名\", COALESCE(\"身份证号\", '') FROM "
                                       "\"会员信息表\" ORDER BY \"会员编号\"")),
                 after);
    }

    // An insert-or-update run through the window: one condition value is one person. Blanks of
    // every kind on either side compare as none, whole numbers compare by their digits or refuse,
    // and a value given twice for two people refuses the run naming both rows; nothing is written
    // then.
    void updateFindsTheOnePerson_data() {
        QTest::addColumn<QString>("condition");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("numbering");
        QTest::addColumn<QList<QStringList>>("sheet");  // 会员编号, 姓名, 身份证号, 联系电话
        QTest::addColumn<QString>("message");
        QTest::addColumn<QStringList>("after");  // 会员编号|姓名|身份证号|联系电话; empty: as seeded
        const QStringList seeded{"GH0001|张三|11010519491231002X|13800000001", "GH0002|John Smith|2|13800000002",
                                 "GH0003|李 四|3|", "GH0004|李四|4|"};
        const auto with = [&seeded](int i, const QString& row) {
            QStringList out = seeded;
            if (i < out.size())
                out[i] = row;
            else
                out << row;
            return out;
        };
        const QString x = QStringLiteral("11010519491231002X");
        QTest::newRow("a full-width blank in the sheet")
            << "身份证号"
            << "文本型"
            << "是" << QList<QStringList>{{"x", "新名", QStringLiteral("\u3000") + x, "1"}} << ""
            << with(0, "GH0001|新名|" + x + "|1");
        QTest::newRow("a no-break space in the sheet")
            << "身份证号"
            << "文本型"
            << "是" << QList<QStringList>{{"x", "新名", x + QStringLiteral("\u00A0"), "1"}} << ""
            << with(0, "GH0001|新名|" + x + "|1");
        QTest::newRow("a zero-width space in the sheet")
            << "身份证号"
            << "文本型"
            << "是" << QList<QStringList>{{"x", "新名", x.left(9) + QStringLiteral("\u200B") + x.mid(9), "1"}} << ""
            << with(0, "GH0001|新名|" + x + "|1");
        QTest::newRow("a blank inside the stored value")
            << "姓名"
            << "文本型"
            << "是" << QList<QStringList>{{"x", QStringLiteral("John\u3000Smith"), "9", "1"}} << ""
            << with(1, "GH0002|John Smith|9|1");
        QTest::newRow("two stored values of one blank-free form")
            << "姓名"
            << "文本型"
            << "是" << QList<QStringList>{{"x", "李四", "9", "1"}}
            << "EXCEL第2行“姓名”列的值“李四”在会员信息表中对应 2 行，无法确定要更新哪一行，导入未执行！" << seeded;
        QTest::newRow("whole numbers: blanks and a leading zero")
            << "联系电话"
            << "整数型"
            << "是" << QList<QStringList>{{"x", "新名", "9", QStringLiteral("\u3000013800000002")}} << ""
            << with(1, "GH0002|新名|9|13800000002");
        QTest::newRow("whole numbers: an ID ending in X in the sheet")
            << "联系电话"
            << "整数型"
            << "是" << QList<QStringList>{{"x", "新名", "9", "1380000000X"}}
            << "EXCEL第2行“联系电话”列的值“1380000000X”不是整数，不能按整数型比较，请将字段类型选为文本型后重新导入！"
            << seeded;
        QTest::newRow("whole numbers: an ID ending in X stored")
            << "身份证号"
            << "整数型"
            << "是" << QList<QStringList>{{"x", "新名", "2", "1"}}
            << "会员信息表中“身份证号”的值“11010519491231002X”（会员编号 GH0001）不是整数，不能按整数型比较，"
               "请将字段类型选为文本型！"
            << seeded;
        QTest::newRow("one new value twice, numbered")
            << "身份证号"
            << "文本型"
            << "是" << QList<QStringList>{{"x", "甲一", "5", "1"}, {"x", "乙二", "5", "2"}}
            << "EXCEL第2行和第3行的“身份证号”列的值同为“5”，自动编号时同一个值只能对应一个人，导入未执行！" << seeded;
        QTest::newRow("one new value twice, two member numbers")
            << "身份证号"
            << "文本型"
            << "否" << QList<QStringList>{{"K021", "甲一", "5", "1"}, {"K022", "乙二", " 5", "2"}}
            << "EXCEL第2行和第3行的“身份证号”列的值同为“ 5”，会员编号却不同（“K021”与“K022”），导入未执行！" << seeded;
        QTest::newRow("one stored value twice, two member numbers")
            << "身份证号"
            << "文本型"
            << "否" << QList<QStringList>{{"GH0002", "甲一", "2", "1"}, {"GH0009", "乙二", "2", "2"}}
            << "EXCEL第2行和第3行的“身份证号”列的值同为“2”，会员编号却不同（“GH0002”与“GH0009”），导入未执行！"
            << seeded;
        QTest::newRow("one value twice for one member number")
            << "身份证号"
            << "文本型"
            << "否" << QList<QStringList>{{"K021", "甲一", "5", "1"}, {"K021", "乙二", "5", "2"}} << ""
            << with(4, "K021|乙二|5|2");
        QTest::newRow("a member number twice for two people")
            << "身份证号"
            << "文本型"
            << "否" << QList<QStringList>{{"K021", "甲一", "5", "1"}, {"K021", "乙二", "6", "2"}}
            << "EXCEL第3行的会员编号“K021”与第2行重复，导入未执行！" << seeded;
    }
    void updateFindsTheOnePerson() {
        QFETCH(QString, condition);
        QFETCH(QString, type);
        QFETCH(QString, numbering);
        QFETCH(QList<QStringList>, sheet);
        QFETCH(QString, message);
        QFETCH(QStringList, after);
        exec(QStringLiteral("DELETE FROM \"会员信息表\""));
        exec(QStringLiteral(
            "INSERT INTO \"会员信息表\" (\"会员编号\", \"姓名\", \"身份证号\", \"联系电话\") VALUES "
            "('GH0001', '张三', '11010519491231002X', '13800000001'), ('GH0002', 'John Smith', '2', '13800000002'), "
            "('GH0003', '李 四', '3', ''), ('GH0004', '李四', '4', NULL)"));
        const QStringList pairs{"会员编号", "姓名", "身份证号", "联系电话"};
        Sheet cells{{"会员编号", "姓名", "身份证号", "联系电话"}};
        for (const QStringList& row : sheet) cells << QVariantList(row.cbegin(), row.cend());
        const QString file = path(QStringLiteral("update.xlsx"));
        writeSheet(file, cells);
        ExcelUpdateImportWindow w;
        prepare(w, file, int(cells.size()), pairs, pairs);
        setCombo(w, QStringLiteral("组合框_接收条件列"), condition);
        setCombo(w, QStringLiteral("组合框_条件供值列"), condition);
        setCombo(w, QStringLiteral("组合框_字段类型"), type);
        setCombo(w, QStringLiteral("组合框_是否自动编号"), numbering);
        setCombo(w, QStringLiteral("组合框_排序列"), QStringLiteral("联系电话"));
        click(w, QStringLiteral("按钮_执行导入"));
        QCOMPARE(prompts->messages, message.isEmpty() ? QStringList() : QStringList({message}));
        QCOMPARE(column(QStringLiteral("SELECT \"会员编号\", \"姓名\", \"身份证号\", COALESCE(\"联系电话\", '') FROM "
                                       "\"会员信息表\" ORDER BY \"会员编号\"")),
                 after);
    }

    // A condition value that finds several rows is named as the sheet shows it.
    void ambiguousValueNamedAsTheSheetShowsIt() {
        exec(QStringLiteral("DELETE FROM \"会员信息表\""));
        exec(
            QStringLiteral("INSERT INTO \"会员信息表\" (\"会员编号\", \"姓名\") VALUES ('GH0001', '张三'), "
                           "('GH0002', '张三')"));
        const ImportRunSpec spec = memberSpec(QStringLiteral("姓名"), false);
        WorkbookTable rows;
        rows.titles = spec.titles;
        rows.rows = {{QString("x"), QString(" 张三 "), QString("1")}};
        rows.rowNumbers = {4};
        const ImportRunResult r = ExcelImportStore(*db.connection).run(spec, rows);
        QCOMPARE(r.message,
                 QStringLiteral("EXCEL第4行“姓名”列的值“ 张三 ”在会员信息表中对应 2 行，无法确定要更新哪一行，"
                                "导入未执行！"));
    }

    // Every row of a record-table import belongs to a stored member, or the run writes nothing.
    void recordRowsNeedTheirMember_data() {
        QTest::addColumn<QStringList>("fields");
        QTest::addColumn<QString>("message");
        QTest::newRow("a member not stored") << QStringList{"记录编号", "会员编号", "姓名"}
                                             << "EXCEL第3行的会员编号“M9”在会员信息表中不存在，导入未执行！";
        QTest::newRow("no member number paired")
            << QStringList{"记录编号", "姓名"}
            << "EXCEL第2行没有会员编号，家庭成员表的记录必须属于一个会员，导入未执行！";
    }
    void recordRowsNeedTheirMember() {
        QFETCH(QStringList, fields);
        QFETCH(QString, message);
        seedMembers({"M1"});
        exec(QStringLiteral("DELETE FROM \"家庭成员表\""));
        ImportRunSpec spec;
        spec.table = QStringLiteral("家庭成员表");
        spec.fields = fields;
        spec.titles = fields;
        spec.autoNumber = true;
        WorkbookTable rows;
        rows.titles = {"记录编号", "会员编号", "姓名"};
        rows.rows = {{QString(), QString("M1"), QString("甲")}, {QString(), QString("M9"), QString("乙")}};
        rows.rowNumbers = {2, 3};
        const ImportRunResult r = ExcelImportStore(*db.connection).run(spec, rows);
        QCOMPARE(r.outcome, ImportRunResult::Outcome::Refused);
        QCOMPARE(r.message, message);
        QCOMPARE(column(QStringLiteral("SELECT count(*) FROM \"家庭成员表\"")), QStringList({"0"}));
    }

    // 会员ID is the engine's: not offered on either way to the window, refused in a run's settings, and a
    // member added after an import gets its number from the engine as usual.
    void identityColumnIsNeverImported() {
        seedMembers();
        appContext().importExcludedFields.clear();  // as the main menu and the statistics hub open it
        const QString file = path(QStringLiteral("identity.xlsx"));
        writeSheet(file, {{"会员编号", "姓名", "会员ID"}, {"x", "甲", 11.0}, {"y", "乙", 12.0}});
        for (const bool update : {false, true}) {
            std::unique_ptr<ExcelImportWindow> w;
            if (update)
                w = std::make_unique<ExcelUpdateImportWindow>();
            else
                w = std::make_unique<ExcelAppendImportWindow>();
            prepare(*w, file, 3, {"会员编号", "姓名"}, {"会员编号", "姓名"});
            auto* fields = w->findChild<QListWidget*>(QStringLiteral("列表框_可接收字段"));
            QVERIFY(fields->count() > 0);
            QVERIFY(fields->findItems(QStringLiteral("会员ID"), Qt::MatchExactly).isEmpty());
            if (update) {
                auto* conditions = w->findChild<QComboBox*>(QStringLiteral("组合框_接收条件列"));
                QCOMPARE(conditions->findText(QStringLiteral("会员ID")), -1);
            }
            click(*w, QStringLiteral("按钮_执行导入"));
            QCOMPARE(prompts->messages, QStringList());
        }
        ImportRunSpec spec;
        spec.table = QStringLiteral("会员信息表");
        spec.fields = spec.titles = QStringList{"会员编号", "会员ID"};
        WorkbookTable rows;
        rows.titles = spec.titles;
        rows.rows = {{QString("GH0200"), 99.0}};
        const ImportRunResult r = ExcelImportStore(*db.connection).run(spec, rows);
        QCOMPARE(r.message, QStringLiteral("会员ID由数据库自动编号，不能导入！"));
        QString error;
        QVERIFY2(MemberTable(*db.connection).insert({{QStringLiteral("会员编号"), QStringLiteral("GH0300")}}, &error),
                 qPrintable(error));
        QCOMPARE(column(QStringLiteral("SELECT count(DISTINCT \"会员ID\") FROM \"会员信息表\"")), QStringList({"6"}));
    }

    // Per-member numbers go on past their width (CY99, CY100, CY101), each member from its own.
    void perMemberNumbersPastTheirWidth() {
        seedMembers({"M5", "M6"});
        exec(QStringLiteral("DELETE FROM \"家庭成员表\""));
        exec(
            QStringLiteral("INSERT INTO \"家庭成员表\" (\"记录编号\", \"会员编号\") VALUES ('M5CY99', 'M5'), "
                           "('M5CY7', 'M5'), ('M6CY03', 'M5')"));
        ImportRunSpec spec;
        spec.table = QStringLiteral("家庭成员表");
        spec.fields = {"记录编号", "会员编号", "姓名"};
        spec.titles = {"记录编号", "会员编号", "姓名"};
        spec.autoNumber = true;
        WorkbookTable rows;
        rows.titles = spec.titles;
        rows.rows = {{QString(), QString("M5"), QString("甲")},
                     {QString(), QString("M6"), QString("乙")},
                     {QString(), QString("M5"), QString("丙")}};
        rows.rowNumbers = {2, 3, 4};
        const ImportRunResult r = ExcelImportStore(*db.connection).run(spec, rows);
        QCOMPARE(r.message, QString());
        QCOMPARE(column(QStringLiteral("SELECT \"记录编号\", \"会员编号\", \"姓名\" FROM \"家庭成员表\" WHERE \"姓名\" "
                                       "IS NOT NULL ORDER BY \"姓名\"")),
                 QStringList({"M5CY101|M5|丙", "M6CY01|M6|乙", "M5CY100|M5|甲"}));
    }
};

QTEST_MAIN(ExcelImportDbTest)
#include "tst_db_excelimport.moc"
