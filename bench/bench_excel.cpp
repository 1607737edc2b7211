// Exports 10,000 records of 20 fields to a new .xlsx and reads them back; prints medians.
#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>

#include "BenchMedian.h"
#include "BenchScale.h"
#include "platform/Recordset.h"
#include "platform/xlsx/WorkbookReader.h"
#include "services/ExcelExport.h"

using namespace lumetra;

namespace {

// Builds the records in memory with values computed from row and column alone, so each run of the
// bench exports the same content.
Recordset records(int count) {
    QStringList names;
    QList<FieldKind> kinds;
    for (int k = 0; k < 20; ++k) {
        names << QStringLiteral("字段%1").arg(k + 1);
        // Columns 0 to 9 are text, 10 to 13 integers, 14 to 17 reals and the last two dates. The
        // switch below reads this list, so both stay in step.
        kinds << (k < 10   ? FieldKind::Text
                  : k < 14 ? FieldKind::Integer
                  : k < 18 ? FieldKind::Real
                           : FieldKind::DateTime);
    }
    QList<QList<QVariant>> rows;
    rows.reserve(count);
    const QDateTime day(QDate(1980, 1, 1), QTime(0, 0));
    for (int i = 0; i < count; ++i) {
        QList<QVariant> row;
        for (int k = 0; k < 20; ++k) {
            switch (kinds[k]) {
                case FieldKind::Text:
                    row << QStringLiteral("会员%1-%2").arg(i, 5, 10, QLatin1Char('0')).arg(k);
                    break;
                case FieldKind::Integer:
                    row << qint64(i * 20 + k);
                    break;
                case FieldKind::Real:
                    // Multiples of 1.25 are exact in binary: row 3, column 14 gives 21.25.
                    row << (i + k) * 1.25;
                    break;
                default:
                    // The modulo keeps dates between 1 January 1980 and 24 January 2021 however
                    // many rows are asked for.
                    row << day.addDays(i % 15000);
                    break;
            }
        }
        rows << row;
    }
    Recordset rs;
    rs.reset(names, kinds, rows);
    return rs;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    constexpr int kRuns = 5;
    const int rowCount = benchScaled(10000);
    Recordset rs = records(rowCount);
    QTemporaryDir dir;
    QList<double> write, read;
    qsizetype cells = 0;
    for (int run = 0; run < kRuns; ++run) {
        // A new name per run means each write creates its file instead of replacing the previous
        // one. The temporary folder removes them all at the end.
        const QString path = dir.filePath(QStringLiteral("bench-%1.xlsx").arg(run));
        QElapsedTimer t;
        t.start();
        if (!WriteRecordsetWorkbook(rs, path, nullptr, nullptr)) return 1;
        write << t.nsecsElapsed() / 1e6;
        // Restarted before the reader exists, so opening the workbook counts as reading.
        t.restart();
        WorkbookReader reader;
        if (!reader.open(path)) return 1;
        const auto table = reader.readRange(reader.sheetNames().first());
        read << t.nsecsElapsed() / 1e6;
        // Checked after the time is taken. The titles are held apart from the rows, so the heading
        // line doesn't add to the count.
        if (!table || table->rows.size() != rowCount) return 1;
        cells = table->rows.size() * table->titles.size();
    }
    std::printf("bench_excel: %d rows x 20 columns, %d runs\n", rowCount, kRuns);
    std::printf("  write .xlsx (median): %.0f ms\n", benchMedian(write));
    std::printf("  read back (median):   %.0f ms (%lld cells)\n", benchMedian(read), static_cast<long long>(cells));
    return 0;
}
