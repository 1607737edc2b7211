// The Excel append import of 10,000 member rows x 20 columns (leading zeros, ID numbers as text,
// dates as text and as date cells, amounts) from an .xlsx written by the project's writer: the
// workbook read, the run with automatic numbering in one transaction, beside a bare prepared
// insert of the same values per row in one transaction. The embedded file always; the server too
// when LUMETRA_PG_HOST names one. Goal: within 2x of the bare loop, under 3 s embedded and 5 s on
// the server.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <cstdio>

#include "BenchMedian.h"
#include "BenchSql.h"
#include "core/ApplicationContext.h"
#include "platform/ColumnCatalogue.h"
#include "platform/Connection.h"
#include "platform/DateText.h"
#include "platform/xlsx/WorkbookReader.h"
#include "platform/xlsx/XlsxWriter.h"
#include "statistics/ExcelImport.h"
#include "statistics/ExcelImportStore.h"
#include "support/TestSupport.h"

using namespace lumetra;

namespace {

constexpr int kRows = 10000;
constexpr int kRuns = 5;

const QStringList kFields{"会员编号",   "姓名",         "性别",         "民族",       "身份证号",
                          "联系电话",   "籍贯",         "出生日期",     "入会时间",   "参加工作时间",
                          "月固定收入", "会费计算基数", "每月应缴会费", "家庭人口数", "工作单位",
                          "职务",       "邮政编码",     "备注",         "所属工会",   "在册状态"};
// Titles as an office's workbook has them: the date ones carry 日期 or 时间.
const QStringList kTitles{"编号",     "姓名",     "性别",         "民族",       "身份证号", "联系电话", "籍贯",
                          "出生日期", "入会时间", "参加工作时间", "月固定收入", "会费基数", "应缴会费", "家庭人口数",
                          "工作单位", "职务",     "邮政编码",     "备注",       "所属工会", "在册状态"};

bool writeWorkbook(const QString& path) {
    XlsxWriter w(path);
    for (int c = 0; c < kTitles.size(); ++c) w.writeText(0, c, kTitles[c], XlsxWriter::CellFormat::Text);
    const auto text = [&](int r, int c, const QString& v) { w.writeText(r, c, v, XlsxWriter::CellFormat::Text); };
    for (int r = 1; r <= kRows; ++r) {
        text(r, 0, QStringLiteral("x"));
        text(r, 1, QStringLiteral("会员%1").arg(r));
        text(r, 2, r % 2 ? QStringLiteral("男") : QStringLiteral("女"));
        text(r, 3, QStringLiteral("汉族"));
        text(r, 4, QStringLiteral("110105197%1%2").arg(r % 10).arg(r, 10, 10, QLatin1Char('0')));
        text(r, 5, QStringLiteral("0%1").arg(13800000000LL + r));
        text(r, 6, QStringLiteral("北京"));
        w.writeDateTime(r, 7, QDateTime(QDate(1960, 1, 1).addDays(r), QTime(0, 0)));
        text(r, 8, QStringLiteral("2010-%1-%2").arg(r % 12 + 1).arg(r % 28 + 1));
        text(r, 9, QStringLiteral("1985/%1/%2").arg(r % 12 + 1).arg(r % 28 + 1));
        w.writeNumber(r, 10, 3000 + r % 997 + 0.5);
        w.writeNumber(r, 11, 2800 + r % 500);
        w.writeNumber(r, 12, 14.25);
        w.writeNumber(r, 13, r % 6);
        text(r, 14, QStringLiteral("单位%1").arg(r % 40));
        text(r, 15, QStringLiteral("职员"));
        text(r, 16, QStringLiteral("010%1").arg(r % 1000, 3, 10, QLatin1Char('0')));
        if (r % 3) text(r, 17, QStringLiteral("备注%1").arg(r));
        text(r, 18, QStringLiteral("总工会机关工会"));
        text(r, 19, QStringLiteral("在册"));
    }
    QString error;
    if (!w.close(&error)) std::fprintf(stderr, "workbook: %s\n", qPrintable(error));
    return error.isEmpty();
}

bool emptyMembers(Connection& c) {
    return c.execute(QStringLiteral("DELETE FROM \"会员信息表\"")).ok;
}

// The same values converted as the run converts them, inserted by one prepared statement per row.
bool bareLoop(Connection& c, const WorkbookTable& table, double& ms) {
    std::vector<ImportColumnConverter> columns;
    for (int i = 0; i < kFields.size(); ++i)
        columns.emplace_back(kTitles[i], importKindOf(QStringLiteral("会员信息表"), kFields[i]));
    QList<QVariantList> rows;
    for (int r = 0; r < table.rows.size(); ++r) {
        QVariantList values;
        for (int i = 0; i < kFields.size(); ++i) {
            ImportValue v;
            QString error;
            if (i == 0)
                v.bound = QStringLiteral("B%1").arg(r, 6, 10, QLatin1Char('0'));
            else if (!columns[size_t(i)].convert(table.rows[r][i], ImportUse::Insert, v, error))
                return false;
            values << v.bound;
        }
        rows << values;
    }
    QStringList quoted, marks;
    for (const QString& f : kFields) {
        quoted << QLatin1Char('"') + f + QLatin1Char('"');
        marks << QStringLiteral("?");
    }
    QElapsedTimer t;
    t.start();
    TransactionGuard tx(c);
    const ExecResult r = c.executeEach(
        QStringLiteral("INSERT INTO \"会员信息表\" (%1) VALUES (%2)").arg(quoted.join(','), marks.join(',')), rows);
    if (!r || !tx.commit()) {
        std::fprintf(stderr, "bare loop: %s\n", qPrintable(r.error));
        return false;
    }
    ms = t.nsecsElapsed() / 1e6;
    return true;
}

int run(const char* engine, const QString& workbook) {
    qputenv("LUMETRA_TEST_ENGINE", engine);
    test::TestProgramFolder folder;
    Connection c;
    if (!openBenchDatabase(folder, c)) return 1;
    const ExecResult rule = c.execute(QStringLiteral("DELETE FROM \"数据自动编号规则表\""));
    const ExecResult seeded =
        rule ? c.execute(QStringLiteral(
                   "INSERT INTO \"数据自动编号规则表\" (\"规则名称\", \"编号前缀\", \"前缀附加\", \"编号位数\") "
                   "VALUES ('会员编号', 'GH', '年度', 5)"))
             : rule;
    if (!seeded) {
        std::fprintf(stderr, "numbering rule: %s\n", qPrintable(seeded.error));
        return 1;
    }
    QList<double> reads, runs, bares;
    ImportRunSpec spec;
    spec.table = QStringLiteral("会员信息表");
    spec.fields = kFields;
    spec.titles = kTitles;
    spec.autoNumber = true;
    spec.memberNumbers = true;
    for (int k = 0; k < kRuns; ++k) {
        QElapsedTimer t;
        t.start();
        WorkbookReader reader;
        std::optional<WorkbookTable> table;
        if (reader.open(workbook)) table = reader.readRange(QStringLiteral("sheet1"));
        if (!table) {
            std::fprintf(stderr, "read: %s\n", qPrintable(reader.errorText()));
            return 1;
        }
        reads << t.nsecsElapsed() / 1e6;
        if (!emptyMembers(c)) return 1;
        t.restart();
        const ImportRunResult r = ExcelImportStore(c).run(spec, *table);
        runs << t.nsecsElapsed() / 1e6;
        if (r.outcome != ImportRunResult::Outcome::Done || r.inserted != kRows) {
            std::fprintf(stderr, "run: %s\n", qPrintable(r.message));
            return 1;
        }
        double bare = 0;
        if (!emptyMembers(c) || !bareLoop(c, *table, bare)) return 1;
        bares << bare;
    }
    const double run = benchMedian(runs), bare = benchMedian(bares);
    std::printf("bench_import, %s: %d rows x %d columns, medians of %d runs\n", engine, kRows, int(kFields.size()),
                kRuns);
    std::printf("  workbook read                     %8.0f ms\n", benchMedian(reads));
    std::printf("  append run (convert, number, write) %6.0f ms\n", run);
    std::printf("  bare prepared insert per row      %8.0f ms (run / bare: %.2f)\n", bare, run / bare);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    pinLocalTimeZone();  // as the program does
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString workbook = dir.filePath(QStringLiteral("members.xlsx"));
    QElapsedTimer t;
    t.start();
    if (!writeWorkbook(workbook)) return 1;
    std::printf("bench_import: workbook written in %.0f ms\n", t.nsecsElapsed() / 1e6);
    int rc = run("embedded", workbook);
    if (!qEnvironmentVariableIsEmpty("LUMETRA_PG_HOST")) rc |= run("server", workbook);
    return rc;
}
