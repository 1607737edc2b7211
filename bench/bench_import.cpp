// The Excel append import of 10,000 member rows x 20 columns (leading zeros, ID numbers as text,
// dates as text and as date cells, amounts) from an .xlsx written by the project's writer: the
// workbook read, the run with automatic numbering in one transaction, beside a bare prepared
// insert of the same values per row in one transaction. The embedded file, then the server.
// Goal: within 2x of the bare loop, under 3 s embedded and 5 s on the server.
//
// The reader alone: the 10,000 x 20 read beside the same parts parsed by its XML parser (expat)
// with no cell kept (goal: within 1.5x); and, when LUMETRA_BENCH_WORKBOOKS names a folder written
// by bench/make-import-workbooks.py, a read of each .xlsx in it with its peak resident memory beside
// its unpacked XML and the compact form of its cells (goal for 160,000 x 30: peak under 3x the
// compact form plus 64 MB, read under 3 s). LUMETRA_BENCH_READ_ONLY=1 leaves out the database runs.
#include <libpq-fe.h>
#include <malloc.h>
#include <sqlite3.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <cstdio>

#include "BenchMedian.h"
#include "BenchScale.h"
#include "BenchSql.h"
#include "BenchXmlParse.h"
#include "core/ApplicationContext.h"
#include "platform/ColumnCatalogue.h"
#include "platform/Connection.h"
#include "platform/DateText.h"
#include "platform/EmbeddedStatement.h"
#include "platform/ServerStatement.h"
#include "platform/SqlDialect.h"
#include "platform/xlsx/WorkbookReader.h"
#include "platform/xlsx/XlsxWriter.h"
#include "platform/xlsx/ZipPackage.h"
#include "statistics/ExcelImport.h"
#include "statistics/ExcelImportStore.h"
#include "support/TestSupport.h"

using namespace lumetra;

namespace {

const int kRows = benchScaled(10000);
constexpr int kRuns = 5;

const QStringList kFields{"会员编号",   "姓名",         "性别",         "民族",       "身份证号",
                          "联系电话",   "籍贯",         "出生日期",     "入会时间",   "参加工作时间",
                          "月固定收入", "会费计算基数", "每月应缴会费", "家庭人口数", "工作单位",
                          "职务",       "邮政编码",     "备注",         "所属工会",   "在册状态"};
// Titles as an office's workbook has them: the date ones carry 日期 or 时间.
const QStringList kTitles{"编号",     "姓名",     "性别",         "民族",       "身份证号", "联系电话", "籍贯",
                          "出生日期", "入会时间", "参加工作时间", "月固定收入", "会费基数", "应缴会费", "家庭人口数",
                          "工作单位", "职务",     "邮政编码",     "备注",       "所属工会", "在册状态"};

// Ten more columns of a member list that the run does not pair (read, not imported).
const QStringList kUnpaired{"政治面貌", "文化程度", "技术职称", "移动电话", "现居住地",
                            "工作岗位", "工作部门", "婚姻状况", "当前身份", "档案所在"};

// `rows` member rows under kTitles, and with `unpaired` the columns of kUnpaired after them.
bool writeWorkbook(const QString& path, int rows = kRows, bool unpaired = false) {
    XlsxWriter w(path);
    const QStringList titles = unpaired ? kTitles + kUnpaired : kTitles;
    for (int c = 0; c < titles.size(); ++c) w.writeText(0, c, titles[c], XlsxWriter::CellFormat::Text);
    const auto text = [&](int r, int c, const QString& v) { w.writeText(r, c, v, XlsxWriter::CellFormat::Text); };
    for (int r = 1; r <= rows; ++r) {
        if (unpaired)
            for (int c = 0; c < kUnpaired.size(); ++c)
                text(r, int(kTitles.size()) + c,
                     c == 3 ? QStringLiteral("139%1").arg(r, 8, 10, QLatin1Char('0'))
                            : QStringLiteral("%1%2").arg(kUnpaired[c]).arg(r % 30));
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

// Resident memory of the process, now and at its peak since the last reset (Linux).
qint64 statusKiB(const char* field) {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(field)) return line.mid(qstrlen(field)).trimmed().split(' ').value(0).toLongLong();
    return -1;
}
void resetPeak() {
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly)) f.write("5");
}

qint64 unpackedBytes(const QString& path) {
    ZipPackage zip;
    if (zip.open(path) != ZipPackage::Status::Ok) return -1;
    return qMax<qint64>(zip.statedSize(QStringLiteral("xl/sharedStrings.xml")), 0) +
           zip.statedSize(QStringLiteral("xl/worksheets/sheet1.xml"));
}

struct ReadFigures {
    double ms = 0;
    qint64 peakKiB = 0;  // above the resident memory before the read
    qint64 cells = 0;
    qint64 textChars = 0;
    qsizetype rows = 0;
};

// One read of a workbook's first sheet, the table handed out included.
bool timedRead(const QString& path, ReadFigures& out) {
    malloc_trim(0);  // what earlier reads freed leaves the resident memory
    const qint64 before = statusKiB("VmRSS:");
    resetPeak();
    QElapsedTimer t;
    t.start();
    WorkbookReader reader;
    std::optional<WorkbookTable> table;
    if (reader.open(path)) table = reader.readRange(reader.sheetNames().value(0));
    if (!table) {
        std::fprintf(stderr, "read %s: %s\n", qPrintable(path), qPrintable(reader.errorText()));
        return false;
    }
    out.ms = t.nsecsElapsed() / 1e6;
    out.peakKiB = statusKiB("VmHWM:") - before;
    out.rows = table->rows.size();
    out.cells = out.textChars = 0;
    for (const QVariantList& row : table->rows)
        for (const QVariant& v : row) {
            if (!v.isValid()) continue;
            ++out.cells;
            if (v.typeId() == QMetaType::QString) out.textChars += v.toString().size();
        }
    return true;
}

int readerFigures(const QString& workbook) {
    QList<double> reads, bares;
    for (int k = 0; k < kRuns; ++k) {
        ReadFigures f;
        if (!timedRead(workbook, f)) return 1;
        reads << f.ms;
        QElapsedTimer t;
        t.start();
        if (benchBareParse(workbook) < 0) return 1;
        bares << t.nsecsElapsed() / 1e6;
    }
    const double read = benchMedian(reads), bare = benchMedian(bares);
    std::printf("bench_import, reader: %d rows x %d columns, medians of %d runs\n", kRows, int(kFields.size()), kRuns);
    std::printf("  workbook read                     %8.0f ms\n", read);
    std::printf("  XML parsed, nothing kept          %8.0f ms (read / parse: %.2f)\n", bare, read / bare);
    const QString folder = qEnvironmentVariable("LUMETRA_BENCH_WORKBOOKS");
    if (folder.isEmpty()) return 0;
    const QStringList files = QDir(folder).entryList({QStringLiteral("*.xlsx")}, QDir::Files, QDir::Name);
    for (const QString& name : files) {
        const QString path = QDir(folder).filePath(name);
        QList<double> times, parses;
        ReadFigures f;
        qint64 peak = 0;
        for (int k = 0; k < 3; ++k) {
            if (!timedRead(path, f)) return 1;
            times << f.ms;
            peak = qMax(peak, f.peakKiB);
            QElapsedTimer t;
            t.start();
            if (benchBareParse(path) < 0) return 1;
            parses << t.nsecsElapsed() / 1e6;
        }
        // Cells 16 bytes each; texts 2 bytes a character and 8 bytes each (every text cell counted
        // as its own text, more than shared strings need).
        const double compactMiB = (f.cells * 16.0 + f.textChars * 2.0 + f.cells * 8.0) / (1 << 20);
        std::printf("bench_import, %s (%.1f MB file, %.0f MB unpacked XML): %lld rows, %lld cells, medians of 3\n",
                    qPrintable(name), QFileInfo(path).size() / 1048576.0, unpackedBytes(path) / 1048576.0,
                    qlonglong(f.rows), qlonglong(f.cells));
        std::printf("  read                              %8.0f ms\n", benchMedian(times));
        std::printf("  XML parsed, nothing kept          %8.0f ms\n", benchMedian(parses));
        std::printf("  peak resident memory of the read  %8.0f MB (compact form at most %.0f MB; goal %.0f MB)\n",
                    peak / 1024.0, compactMiB, 3 * compactMiB + 64);
    }
    return 0;
}

// The converted rows of a run inserted bare through the engine's C interface, set-based: `per`
// rows a statement, one statement prepared once and run for each group, in one transaction.
bool bareSetInsert(Connection& c, const QList<QVariantList>& rows, const QStringList& fields, double& ms) {
    const int per = qBound(1, 400 / int(fields.size()), 100);
    QStringList quoted;
    for (const QString& f : fields) quoted << SqlDialect::quote(f);
    const QString group = QStringLiteral("(") + QStringList(fields.size(), QStringLiteral("?")).join(',') + ')';
    const auto statement = [&](int n) {
        return QStringLiteral("INSERT INTO \"会员信息表\" (%1) VALUES ").arg(quoted.join(',')) +
               QStringList(n, group).join(',');
    };
    // Every value as the engine takes it, made before the timer.
    std::vector<QByteArray> texts;
    texts.reserve(size_t(rows.size() * fields.size()));
    std::vector<char> isNull;
    for (const QVariantList& row : rows)
        for (const QVariant& v : row) {
            const QVariant b = c.bindable(v);
            isNull.push_back(b.isNull());
            texts.push_back(b.toString().toUtf8());
        }
    QElapsedTimer t;
    t.start();
    TransactionGuard tx(c);
    const qsizetype m = fields.size();
    bool ok = tx.active();
    if (c.engine() == Engine::Server) {
        PGconn* pg = ServerStatement::handleOf(c.database());
        // Names of this call's own: a session keeps its prepared statements.
        static int calls = 0;
        const QByteArray prefix = "bare" + QByteArray::number(++calls) + '_';
        for (const int n : {per, int(rows.size() % per)}) {
            if (n == 0 || !ok) continue;
            const QByteArray name = prefix + QByteArray::number(n);
            PGresult* prepared =
                PQprepare(pg, name.constData(), SqlDialect::numberedParameters(statement(n)).toUtf8().constData(),
                          int(n * m), nullptr);
            ok = PQresultStatus(prepared) == PGRES_COMMAND_OK;
            if (!ok) std::fprintf(stderr, "bare: %s\n", PQresultErrorMessage(prepared));
            PQclear(prepared);
        }
        std::vector<const char*> values(size_t(per * m));
        for (qsizetype r = 0; ok && r < rows.size(); r += per) {
            const int n = int(qMin<qsizetype>(per, rows.size() - r));
            for (qsizetype k = 0; k < n * m; ++k) {
                const size_t i = size_t(r * m + k);
                values[size_t(k)] = isNull[i] ? nullptr : texts[i].constData();
            }
            const QByteArray name = prefix + QByteArray::number(n);
            PGresult* res = PQexecPrepared(pg, name.constData(), int(n * m), values.data(), nullptr, nullptr, 0);
            ok = PQresultStatus(res) == PGRES_COMMAND_OK;
            if (!ok) std::fprintf(stderr, "bare: %s\n", PQresultErrorMessage(res));
            PQclear(res);
        }
    } else {
        sqlite3* db = EmbeddedStatement::handleOf(c.database());
        sqlite3_stmt* full = nullptr;
        sqlite3_stmt* rest = nullptr;
        const QByteArray fullText = statement(per).toUtf8();
        ok = ok && sqlite3_prepare_v2(db, fullText.constData(), -1, &full, nullptr) == SQLITE_OK;
        for (qsizetype r = 0; ok && r < rows.size(); r += per) {
            const int n = int(qMin<qsizetype>(per, rows.size() - r));
            sqlite3_stmt* st = full;
            if (n < per) {
                const QByteArray restText = statement(n).toUtf8();
                ok = sqlite3_prepare_v2(db, restText.constData(), -1, &rest, nullptr) == SQLITE_OK;
                st = rest;
            }
            for (qsizetype k = 0; ok && k < n * m; ++k) {
                const size_t i = size_t(r * m + k);
                ok = (isNull[i] ? sqlite3_bind_null(st, int(k + 1))
                                : sqlite3_bind_text(st, int(k + 1), texts[i].constData(), int(texts[i].size()),
                                                    SQLITE_STATIC)) == SQLITE_OK;
            }
            ok = ok && sqlite3_step(st) == SQLITE_DONE;
            if (!ok) std::fprintf(stderr, "bare: %s\n", sqlite3_errmsg(db));
            sqlite3_reset(st);
        }
        sqlite3_finalize(full);
        sqlite3_finalize(rest);
    }
    ok = ok && tx.commit();
    ms = t.nsecsElapsed() / 1e6;
    return ok;
}

// The rows the run writes, converted as it converts them (the member numbers its numbering
// gives).
bool convertedRows(const WorkbookTable& table, const ImportRunSpec& spec, QList<QVariantList>& rows) {
    std::vector<ImportColumnConverter> columns;
    for (int i = 0; i < spec.fields.size(); ++i)
        columns.emplace_back(spec.titles[i], importKindOf(spec.table, spec.fields[i]), table.date1904);
    QList<int> at;
    for (const QString& t : spec.titles) at << int(table.titles.indexOf(t));
    rows.reserve(table.rows.size());
    for (qsizetype r = 0; r < table.rows.size(); ++r) {
        const QVariantList cells = table.rows[r];
        QVariantList values;
        values.reserve(spec.fields.size());
        for (int i = 0; i < spec.fields.size(); ++i) {
            ImportValue v;
            QString error;
            if (i == 0)
                v.bound = QStringLiteral("GH%1%2").arg(2026).arg(r + 1, 5, 10, QLatin1Char('0'));
            else if (!columns[size_t(i)].convert(cells.value(at[i]), ImportUse::Insert, v, error)) {
                std::fprintf(stderr, "convert: %s\n", qPrintable(error));
                return false;
            }
            values << v.bound;
        }
        rows << values;
    }
    return true;
}

// The same values converted as the run converts them, inserted by one prepared statement per row.
bool bareLoop(Connection& c, const WorkbookTable& table, const ImportRunSpec& spec, double& ms) {
    QList<QVariantList> rows;
    if (!convertedRows(table, spec, rows)) return false;
    QStringList quoted, marks;
    for (const QString& f : spec.fields) {
        quoted << SqlDialect::quote(f);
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

// A whole import of 160,000 members x 30 columns (20 paired): the read, then the run, with the
// peak memory of the read and of read and run together, both above the process's memory before
// the read; then the run's rows inserted bare, set-based, through the C interface.
int importPeak(const char* engine, Connection& c, const QString& path, const QString& form, const ImportRunSpec& spec) {
    if (!emptyMembers(c)) return 1;
    malloc_trim(0);
    const qint64 before = statusKiB("VmRSS:");
    resetPeak();
    QElapsedTimer t;
    t.start();
    WorkbookReader reader;
    std::optional<WorkbookTable> table;
    if (reader.open(path)) table = reader.readRange(reader.sheetNames().value(0));
    if (!table) {
        std::fprintf(stderr, "read: %s\n", qPrintable(reader.errorText()));
        return 1;
    }
    const double readMs = t.nsecsElapsed() / 1e6;
    const qint64 read = statusKiB("VmHWM:") - before;
    t.restart();
    const ImportRunResult r = ExcelImportStore(c).run(spec, *table);
    const double runMs = t.nsecsElapsed() / 1e6;
    const qint64 whole = statusKiB("VmHWM:") - before;
    if (r.outcome != ImportRunResult::Outcome::Done || r.inserted != table->rows.size()) {
        std::fprintf(stderr, "run: %s\n", qPrintable(r.message));
        return 1;
    }
    QList<QVariantList> rows;
    double bare = 0;
    if (!convertedRows(*table, spec, rows) || !emptyMembers(c) || !bareSetInsert(c, rows, spec.fields, bare)) return 1;
    std::printf("bench_import, %s: whole import of %lld rows x %lld columns (%d paired), %s\n", engine,
                qlonglong(table->rows.size()), qlonglong(table->titles.size()), int(spec.fields.size()),
                qPrintable(form));
    std::printf("  read %8.0f ms, peak %6.0f MB above the %.0f MB before it\n", readMs, read / 1024.0, before / 1024.0);
    std::printf("  run  %8.0f ms, peak of read and run %6.0f MB (%.2fx the read's; goal 1.5x)\n", runMs, whole / 1024.0,
                double(whole) / double(qMax<qint64>(read, 1)));
    std::printf("  bare set-based insert of its rows %8.0f ms (run / bare: %.2f; goal 1.5)\n", bare, runMs / bare);
    return 0;
}

// The whole import of each workbook bench/make-import-workbooks.py wrote into LUMETRA_BENCH_WORKBOOKS
// (openpyxl's form, and LibreOffice's where soffice made it); without it, of one the project's
// writer makes.
int importPeaks(const char* engine, Connection& c, ImportRunSpec spec) {
    const QString folder = qEnvironmentVariable("LUMETRA_BENCH_WORKBOOKS");
    if (folder.isEmpty()) {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("large.xlsx"));
        if (!writeWorkbook(path, benchScaled(160000), true)) return 1;
        return importPeak(engine, c, path, QStringLiteral("the project's writer"), spec);
    }
    spec.titles = spec.fields;  // the script's titles are the field names
    int rc = 0;
    for (const QString& name : QDir(folder).entryList({QStringLiteral("members-*.xlsx")}, QDir::Files, QDir::Name))
        rc |= importPeak(engine, c, QDir(folder).filePath(name), name, spec);
    return rc;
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
        if (!emptyMembers(c) || !bareLoop(c, *table, spec, bare)) return 1;
        bares << bare;
    }
    const double run = benchMedian(runs), bare = benchMedian(bares);
    std::printf("bench_import, %s: %d rows x %d columns, medians of %d runs\n", engine, kRows, int(kFields.size()),
                kRuns);
    std::printf("  workbook read                     %8.0f ms\n", benchMedian(reads));
    std::printf("  append run (convert, number, write) %6.0f ms\n", run);
    std::printf("  bare prepared insert per row      %8.0f ms (run / bare: %.2f)\n", bare, run / bare);
    return importPeaks(engine, c, spec);
}

}  // namespace

int main(int argc, char** argv) {
    pinLocalTimeZone();  // as the program does
    QCoreApplication app(argc, argv);
    int rc = 0;
    // The reader's figures once, in the first process; each engine's run writes its own workbook.
    if (qEnvironmentVariableIsEmpty("LUMETRA_BENCH_ENGINE")) {
        QTemporaryDir dir;
        const QString workbook = dir.filePath(QStringLiteral("members.xlsx"));
        QElapsedTimer t;
        t.start();
        if (!writeWorkbook(workbook)) return 1;
        std::printf("bench_import: workbook written in %.0f ms\n", t.nsecsElapsed() / 1e6);
        rc = readerFigures(workbook);
        if (qEnvironmentVariableIsSet("LUMETRA_BENCH_READ_ONLY")) return rc;
    }
    return rc | benchOnBothEngines([](const char* engine) {
               QTemporaryDir dir;
               const QString workbook = dir.filePath(QStringLiteral("members.xlsx"));
               if (!writeWorkbook(workbook)) return 1;
               return run(engine, workbook);
           });
}
