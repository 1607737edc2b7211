// The workbook reader on 160,000 member rows x 30 columns, in the two forms spreadsheet programs
// write: shared strings (as Excel and LibreOffice save) and inline strings (as openpyxl writes).
// Each read (open, the whole range handed out) runs beside the same package's sheet and
// shared-strings parts inflated and parsed by expat with nothing kept, in the same run; it prints
// the medians, their ratio (goal: within 1.3x) and the peak resident memory of one read in a
// process of its own (goal: within 400 MB). LUMETRA_BENCH_SCALE multiplies the rows.
#include <zip.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>

#include "BenchMedian.h"
#include "BenchScale.h"
#include "BenchXmlParse.h"
#include "platform/xlsx/WorkbookReader.h"
#include "platform/xlsx/ZipPackage.h"

using namespace lumetra;

namespace {

constexpr int kRuns = 5;
// Counts member rows only; the title row comes on top of it.
const int kRows = benchScaled(160000);

// The titles stand in the same order as the values memberRow returns, because writePackage pairs
// them by position. A column added here needs a value there too.
const char* const kTitles[] = {"会员编号",     "姓名",       "性别",     "民族",         "身份证号",   "联系电话",
                               "籍贯",         "出生日期",   "入会时间", "参加工作时间", "月固定收入", "会费计算基数",
                               "每月应缴会费", "家庭人口数", "工作单位", "职务",         "邮政编码",   "备注",
                               "所属工会",     "在册状态",   "政治面貌", "文化程度",     "技术职称",   "移动电话",
                               "现居住地",     "工作岗位",   "工作部门", "婚姻状况",     "当前身份",   "档案所在"};
constexpr int kColumns = int(std::size(kTitles));

// One member row as the office's lists hold it: texts, a date cell (serial, date style 1) and
// numbers; 备注 empty in every third row.
struct Cell {
    // None stands for an empty cell, for which nothing is written. The field text counts for Text
    // only, number for Number and Date.
    enum Kind { Text, Number, Date, None } kind;
    QByteArray text;
    double number = 0;
};
// Builds the row from its number alone, so both packages hold the same data on every run. Some
// columns differ in each row (number, name, mobile telephone), others repeat a few values or a
// single one, so the shared strings table meets both new and known texts. Row 1 gives GH000001,
// 3000 + 1 + 0.5 = 3001.5 as income and a filled 备注; row 3 leaves 备注 empty, as 3 % 3 is 0.
QList<Cell> memberRow(int r) {
    const auto t = [](const QString& s) { return Cell{Cell::Text, s.toUtf8()}; };
    const auto n = [](double v) { return Cell{Cell::Number, {}, v}; };
    return {t(QStringLiteral("GH%1").arg(r, 6, 10, QLatin1Char('0'))),
            t(QStringLiteral("会员%1").arg(r)),
            t(r % 2 ? QStringLiteral("男") : QStringLiteral("女")),
            t(QStringLiteral("汉族")),
            t(QStringLiteral("110105197%1%2").arg(r % 10).arg(r, 10, 10, QLatin1Char('0'))),
            t(QStringLiteral("0%1").arg(13800000000LL + r)),
            t(QStringLiteral("北京")),
            Cell{Cell::Date, {}, double(21916 + r % 15000)},
            t(QStringLiteral("2010-%1-%2").arg(r % 12 + 1).arg(r % 28 + 1)),
            t(QStringLiteral("1985/%1/%2").arg(r % 12 + 1).arg(r % 28 + 1)),
            n(3000 + r % 997 + 0.5),
            n(2800 + r % 500),
            n(14.25),
            n(r % 6),
            t(QStringLiteral("单位%1").arg(r % 40)),
            t(QStringLiteral("职员")),
            t(QStringLiteral("010%1").arg(r % 1000, 3, 10, QLatin1Char('0'))),
            r % 3 ? t(QStringLiteral("备注%1").arg(r)) : Cell{Cell::None, {}, 0},
            t(QStringLiteral("总工会机关工会")),
            t(QStringLiteral("在册")),
            t(QStringLiteral("群众")),
            t(QStringLiteral("大学")),
            t(QStringLiteral("工程师")),
            t(QStringLiteral("139%1").arg(r, 8, 10, QLatin1Char('0'))),
            t(QStringLiteral("北京市某区某街%1号").arg(r % 500)),
            t(QStringLiteral("岗位%1").arg(r % 30)),
            t(QStringLiteral("部门%1").arg(r % 25)),
            t(QStringLiteral("已婚")),
            t(QStringLiteral("在职会员")),
            t(QStringLiteral("本单位"))};
}

// c counts from 0 while the reader's function gets c + 1: the last column, c = 29, asks for the
// letters of column 30.
QByteArray columnLetters(int c) {
    return WorkbookReader::columnLetters(c + 1).toLatin1();
}

// A package of one sheet written part by part, as a spreadsheet program lays it out.
bool writePackage(const QString& path, bool sharedStrings) {
    // The whole sheet and the string table are built in memory before anything is packed; index
    // maps each distinct text to its position in the string table.
    QByteArray sheet, strings;
    QHash<QByteArray, int> index;
    int stringCount = 0;
    // Reserves 256 MiB at once, so that appending the cells does not grow and copy the buffer
    // again and again.
    sheet.reserve(1 << 28);
    sheet += R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
             R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>)";
    // Writes one text cell in the form asked for. The text goes into the XML as it stands, without
    // escaping, so the titles and member texts must not contain characters such as & or <.
    const auto textCell = [&](const QByteArray& ref, const QByteArray& text) {
        if (!sharedStrings) {
            sheet += "<c r=\"" + ref + "\" t=\"inlineStr\"><is><t>" + text + "</t></is></c>";
            return;
        }
        // Counts every use of a string, repeated or not, for the table's count attribute;
        // index.size() gives the distinct ones.
        ++stringCount;
        auto it = index.find(text);
        if (it == index.end()) {
            // The size is taken before the insertion, so it is the position the new text gets in
            // the table. The 30 titles take 0 to 29 and GH000001 takes 30. The hash entry and the
            // si element must be added together, or the numbers in the cells would point at other
            // texts.
            it = index.insert(text, int(index.size()));
            strings += "<si><t>" + text + "</t></si>";
        }
        sheet += "<c r=\"" + ref + "\" t=\"s\"><v>" + QByteArray::number(*it) + "</v></c>";
    };
    // Round 0 writes the titles into sheet row 1, so member r stands in sheet row r + 1 and the
    // sheet has kRows + 1 rows.
    for (int r = 0; r <= kRows; ++r) {
        const QByteArray row = QByteArray::number(r + 1);
        sheet += "<row r=\"" + row + "\">";
        const QList<Cell> cells = r == 0 ? QList<Cell>() : memberRow(r);
        for (int c = 0; c < kColumns; ++c) {
            const QByteArray ref = columnLetters(c) + row;
            if (r == 0) {
                textCell(ref, QByteArray(kTitles[c]));
                continue;
            }
            const Cell& cell = cells[c];
            switch (cell.kind) {
                case Cell::Text:
                    textCell(ref, cell.text);
                    break;
                case Cell::Number:
                    // Fifteen significant digits write the values used here without a binary
                    // rounding tail, 3001.5 as "3001.5".
                    sheet += "<c r=\"" + ref + "\"><v>" + QByteArray::number(cell.number, 'g', 15) + "</v></c>";
                    break;
                case Cell::Date:
                    // s="1" picks the second xf of the styles part, which has number format 14, a
                    // built-in date format. Without it the value would be a plain number like the
                    // others.
                    sheet += "<c r=\"" + ref + "\" s=\"1\"><v>" + QByteArray::number(cell.number, 'g', 15) + "</v></c>";
                    break;
                // No element is written at all; the cells after it keep their place through their
                // own references.
                case Cell::None:
                    break;
            }
        }
        sheet += "</row>";
    }
    sheet += "</sheetData></worksheet>";
    // Built for both forms, but packed only for shared strings; for inline strings it stays an
    // empty table.
    const QByteArray sst = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
                           R"(<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" count=")" +
                           QByteArray::number(stringCount) + "\" uniqueCount=\"" + QByteArray::number(index.size()) +
                           "\">" + strings + "</sst>";
    // The common start of the relationship types; the parts below complete it with officeDocument,
    // worksheet, styles or sharedStrings.
    const QByteArray rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
    // The parts refer to one another by name and id: the package points to the workbook, its rId1
    // to the sheet. The rId3 relationship is written under the same condition as the sharedStrings
    // part is added, so neither appears without the other.
    const QList<std::pair<const char*, QByteArray>> parts{
        {"[Content_Types].xml",
         R"(<?xml version="1.0" encoding="UTF-8"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
         R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"
         R"(<Default Extension="xml" ContentType="application/xml"/></Types>)"},
        {"_rels/.rels",
         R"(<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
         R"(<Relationship Id="rId1" Type=")" +
             rel + R"(officeDocument" Target="xl/workbook.xml"/></Relationships>)"},
        {"xl/workbook.xml",
         R"(<?xml version="1.0" encoding="UTF-8"?><workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" )"
         R"(xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><sheets>)"
         R"(<sheet name="Sheet1" sheetId="1" r:id="rId1"/></sheets></workbook>)"},
        {"xl/_rels/workbook.xml.rels",
         R"(<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
         R"(<Relationship Id="rId1" Type=")" +
             rel + R"(worksheet" Target="worksheets/sheet1.xml"/><Relationship Id="rId2" Type=")" + rel +
             R"(styles" Target="styles.xml"/>)" +
             (sharedStrings
                  ? R"(<Relationship Id="rId3" Type=")" + rel + R"(sharedStrings" Target="sharedStrings.xml"/>)"
                  : QByteArray()) +
             "</Relationships>"},
        {"xl/styles.xml",
         R"(<?xml version="1.0" encoding="UTF-8"?><styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)"
         R"(<cellXfs count="2"><xf numFmtId="0"/><xf numFmtId="14"/></cellXfs></styleSheet>)"},
        {"xl/worksheets/sheet1.xml", sheet},
    };
    int error = 0;
    // ZIP_TRUNCATE drops the content of a file already at the path, so no part of an earlier
    // package stays in it.
    zip_t* zip = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!zip) return false;
    QList<QByteArray> kept;  // the buffers stay until the package is closed
    for (const auto& [name, body] : parts) kept << body;
    if (sharedStrings) kept << sst;
    // kept has the bodies in the order of parts, with the string table last, so an index beyond
    // parts can only mean the sharedStrings part.
    for (int i = 0; i < kept.size(); ++i) {
        const char* name = i < parts.size() ? parts[i].first : "xl/sharedStrings.xml";
        // The final 0 tells libzip not to free the memory, which stays with kept. libzip reads it
        // only when the package is closed.
        zip_source_t* source = zip_source_buffer(zip, kept[i].constData(), zip_uint64_t(kept[i].size()), 0);
        // A successful add hands the source over to the archive. After a failed one it still
        // belongs to this function and is freed here, which also works for null; zip_discard then
        // closes the archive without writing.
        if (!source || zip_file_add(zip, name, source, ZIP_FL_ENC_UTF_8) < 0) {
            zip_source_free(source);
            zip_discard(zip);
            return false;
        }
    }
    // The compressing and writing happen in this call, so an error such as a full disk shows up
    // only here.
    return zip_close(zip) == 0;
}

// The read as the import does it: open, the first sheet's whole range handed out.
std::optional<WorkbookTable> read(const QString& path) {
    // The reader lives only for this call, and its cleanup is part of the time measure takes.
    WorkbookReader reader;
    std::optional<WorkbookTable> table;
    // value(0) gives an empty name instead of failing when the workbook lists no sheet. The table
    // stays empty if either step fails, and one message covers both.
    if (reader.open(path)) table = reader.readRange(reader.sheetNames().value(0));
    if (!table) std::fprintf(stderr, "read %s: %s\n", qPrintable(path), qPrintable(reader.errorText()));
    return table;
}

// One read in a process of its own, which prints its peak resident memory (KiB).
long childPeakKiB(const QString& path) {
    // Starts this same program with --read, which main answers with a number on standard output.
    // In a process of its own the peak does not include the packages built in memory here.
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--read"), path});
    // Waits up to ten minutes; a child that cannot start, takes longer or exits with an error
    // gives -1, which measure treats as failure.
    if (!child.waitForFinished(600000) || child.exitCode() != 0) return -1;
    return child.readAllStandardOutput().trimmed().toLong();
}

// Times the read and the bare parse in turn on the same file, so that both meet similar conditions
// in each round. Returns 0 or 1, which main joins into its exit code.
int measure(const QString& path, const char* form) {
    QList<double> reads, bares;
    qsizetype rows = 0;
    for (int k = 0; k < kRuns; ++k) {
        QElapsedTimer t;
        t.start();
        {
            // The inner block ends the table's life before the clock is read, so freeing its cells
            // counts towards the read.
            const auto table = read(path);
            if (!table) return 1;
            rows = table->rows.size();
        }
        reads << t.nsecsElapsed() / 1e6;
        t.restart();
        // The bare parse is the yardstick for the ratio; a result of zero or less means it got
        // nothing out of the file, and comparing would be pointless.
        if (benchBareParse(path) <= 0) return 1;
        bares << t.nsecsElapsed() / 1e6;
    }
    // The titles are not expected among the table's rows, so the count must equal kRows exactly. A
    // fast read that loses rows fails here instead of printing a good time.
    if (rows != kRows) {
        std::fprintf(stderr, "%s: %lld rows read, %d written\n", form, qlonglong(rows), kRows);
        return 1;
    }
    // Runs after the timed rounds, so the child does not compete with them for the processor.
    const long peak = childPeakKiB(path);
    if (peak < 0) return 1;
    const double r = benchMedian(reads), b = benchMedian(bares);
    std::printf("bench_xlsxreader, %s (%.1f MB file): %d rows x %d columns, medians of %d runs\n", form,
                QFileInfo(path).size() / 1048576.0, kRows, kColumns, kRuns);
    std::printf("  unzip + expat, nothing kept  %8.0f ms\n", b);
    std::printf("  workbook read                %8.0f ms (read / bare: %.2fx; goal 1.3x)\n", r, r / b);
    std::printf("  peak memory of one read      %8.0f MB (its own process; goal 400 MB)\n", peak / 1024.0);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // The child's side of childPeakKiB: one read, one number on standard output, nothing else
    // there, since the parent converts the whole output.
    if (argc == 3 && qstrcmp(argv[1], "--read") == 0) {
        // The table is gone again after this condition, but VmHWM is a high-water mark and still
        // includes it.
        if (!read(QString::fromLocal8Bit(argv[2]))) return 1;
        // The peak of this process's own memory (getrusage would count the parent's at the fork).
        QFile status(QStringLiteral("/proc/self/status"));
        if (!status.open(QIODevice::ReadOnly)) return 1;
        // A line such as "VmHWM:   123456 kB" loses its six-character key, is trimmed and split at
        // the space, which leaves 123456.
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("VmHWM:")) std::printf("%s\n", line.mid(6).trimmed().split(' ').value(0).constData());
        return 0;
    }
    QTemporaryDir dir;
    int rc = 0;
    for (const bool shared : {true, false}) {
        const QString path = dir.filePath(shared ? QStringLiteral("shared.xlsx") : QStringLiteral("inline.xlsx"));
        if (!writePackage(path, shared)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return 1;
        }
        // A form that fails its measurement does not stop the other one, and either failure makes
        // the exit code non-zero.
        rc |= measure(path, shared ? "shared strings" : "inline strings");
    }
    return rc;
}
