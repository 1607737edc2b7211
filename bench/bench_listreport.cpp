// Lays out and renders a 2,000-row list report (report/mxbb.grf) to PDF; prints medians.
#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>

#include "BenchMedian.h"
#include "BenchScale.h"
#include "platform/ProgramFolder.h"
#include "platform/Recordset.h"
#include "platform/report/Report.h"
#include "platform/ui/ReportOutput.h"
#include "services/ListReport.h"

using namespace lumetra;

namespace {

// Every value comes from the row number, so each run gets the same data. Row 7 is HY00007, 男, born
// 1967-08-08, in 第7分会, with telephone 13900000007. The day is at most 28, so the date is valid in
// every month. Every tenth row carries a remark six times repeated, which makes the layout deal
// with wrapped text.
Recordset roster(int count) {
    QList<QList<QVariant>> rows;
    for (int i = 1; i <= count; ++i)
        rows.append(
            {QStringLiteral("HY%1").arg(i, 5, 10, QLatin1Char('0')), QStringLiteral("会员%1").arg(i),
             i % 2 ? QStringLiteral("男") : QStringLiteral("女"),
             QDateTime(QDate(1960 + i % 40, 1 + i % 12, 1 + i % 28), QTime(0, 0)),
             QStringLiteral("机关工会第%1分会").arg(i % 9), QStringLiteral("1390000%1").arg(i, 4, 10, QLatin1Char('0')),
             i % 10 ? QStringLiteral("备注%1").arg(i) : QStringLiteral("很长的备注文字，需要换行显示。").repeated(6)});
    Recordset rs;
    // Names, kinds and row values are matched by position, seven of each; a field added to one
    // list has to be added to the others.
    rs.reset({"会员编号", "姓名", "性别", "出生日期", "所属工会", "联系电话", "备注"},
             {FieldKind::Text, FieldKind::Text, FieldKind::Text, FieldKind::DateTime, FieldKind::Text, FieldKind::Text,
              FieldKind::Text},
             rows);
    return rs;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    ProgramFolder::setPath(QStringLiteral(LUMETRA_SOURCE_DIR "/installed"));
    constexpr int kRuns = 5;
    const Recordset rows = roster(benchScaled(2000));
    QTemporaryDir dir;
    QList<double> layout, pdf;
    int pages = 0;
    qint64 bytes = 0;
    for (int run = 0; run < kRuns; ++run) {
        Report report;
        if (!report.load(QStringLiteral("mxbb.grf"))) {
            std::fprintf(stderr, "%s\n", qPrintable(report.errorText()));
            return 1;
        }
        report.setRecordset(rows);
        BuildQueryListReport(report, QStringLiteral("会员花名册"), QStringLiteral("机关工会"), rows);
        QElapsedTimer t;
        // The clock starts once the report is loaded and filled, so neither step is in the layout
        // figure.
        t.start();
        pages = static_cast<int>(report.layout().pages.size());
        layout << t.nsecsElapsed() / 1e6;
        const QString path = dir.filePath(QStringLiteral("list-%1.pdf").arg(run));
        // Restarted here, so the second median is writePdf's own time and not a running total.
        t.restart();
        if (!ReportOutput::writePdf(report, path)) return 1;
        pdf << t.nsecsElapsed() / 1e6;
        // Overwritten by each run, like the page count: the figures printed are the last run's.
        bytes = QFileInfo(path).size();
    }
    std::printf("bench_listreport: %d rows, 7 fields, %d pages, %d runs\n", rows.recordCount(), pages, kRuns);
    std::printf("  layout (median):           %.0f ms\n", benchMedian(layout));
    std::printf("  layout + PDF (median):     %.0f ms (%lld KB)\n", benchMedian(pdf),
                static_cast<long long>(bytes / 1024));
    return 0;
}
