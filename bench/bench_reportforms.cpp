// Times the form prints: a sheet of 1,000 badges with photos (8 per A4 page) and a 5,000-row
// statistics report grouped by union with totals, each laid out and written to PDF; prints
// medians. Exits non-zero when the pages do not come out as expected.
#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPainter>
#include <QTemporaryDir>
#include <cstdio>

#include "BenchMedian.h"
#include "BenchScale.h"
#include "platform/Recordset.h"
#include "platform/report/Report.h"
#include "platform/ui/ReportOutput.h"

using namespace lumetra;

namespace {

// The folder is compiled in through LUMETRA_SOURCE_DIR, so the program reads the forms from the
// source tree it was built from and works from any current directory.
QString example(const char* name) {
    return QStringLiteral(LUMETRA_SOURCE_DIR "/tests/data/report/") + QLatin1String(name);
}

// A one-inch photo at 300 dpi, different for every member, as JPEG bytes.
QByteArray photo(int i) {
    QImage image(295, 413, QImage::Format_RGB32);
    // 37 shares no factor with 360, so 360 consecutive numbers give 360 different hues; member 10
    // gets 370 % 360 = 10.
    image.fill(QColor::fromHsv(i * 37 % 360, 60, 235));
    QPainter p(&image);
    p.setBrush(QColor::fromHsv(i * 53 % 360, 140, 120));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(147, 150), 80, 100);
    // The shoulders reach down to 280 + 140 = 420, past the image height of 413; the painter clips
    // the rest.
    p.drawRect(40, 280, 215, 140);
    // Painting must be finished before the image is read for saving.
    p.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 85);
    return bytes;
}

Recordset badges(int count) {
    QList<QList<QVariant>> rows;
    // Numbers start at 1 and are padded to five digits (HY00001); i % 12 spreads the members over
    // the branches 0 to 11.
    for (int i = 1; i <= count; ++i)
        rows.append({QStringLiteral("HY%1").arg(i, 5, 10, QLatin1Char('0')), QStringLiteral("会员%1").arg(i),
                     QStringLiteral("机关工会第%1分会").arg(i % 12), photo(i)});
    Recordset rs;
    rs.reset({"会员编号", "姓名", "所属工会", "照片"},
             {FieldKind::Text, FieldKind::Text, FieldKind::Text, FieldKind::Bytes}, rows);
    return rs;
}

// Sorted by union, 40 unions; dues in cents, scores with three decimals.
Recordset statistics(int count) {
    QList<QList<QVariant>> rows;
    // With 5,000 rows i * 40 / count stays the same for 125 rows: rows 0 to 124 give 01, rows
    // 4,875 to 4,999 give 40. The quotient never falls and has two digits, so the rows come out
    // sorted by the union's text, and equal unions stand together for the grouping.
    for (int i = 0; i < count; ++i)
        rows.append({QStringLiteral("HY%1").arg(i + 1, 5, 10, QLatin1Char('0')), QStringLiteral("会员%1").arg(i + 1),
                     QStringLiteral("第%1分会").arg(i * 40 / count + 1, 2, 10, QLatin1Char('0')),
                     (i % 997) * 1.01 + 0.07, (i % 389) * 0.125 + 0.001});
    Recordset rs;
    rs.reset({"会员编号", "姓名", "所属工会", "会费", "得分"},
             {FieldKind::Text, FieldKind::Text, FieldKind::Text, FieldKind::Real, FieldKind::Real}, rows);
    return rs;
}

// The lists take one time in milliseconds per run; pages and bytes are overwritten, so they
// describe the last run.
struct Timing {
    QList<double> layout, pdf;
    int pages = 0;
    qint64 bytes = 0;
};

// Adds the times of each run to t and stops at the first failure with the reason on stderr; t then
// holds only the runs before it, so callers must not print it after false.
bool run(const char* name, const Recordset& rows, const QString& folder, int runs, Timing& t) {
    for (int k = 0; k < runs; ++k) {
        // A fresh report for each run keeps one run's state out of the next; loading the form and
        // handing over the rows stay outside the timing.
        Report report;
        if (!report.loadFile(example(name))) {
            std::fprintf(stderr, "%s\n", qPrintable(report.errorText()));
            return false;
        }
        report.setRecordset(rows);
        QElapsedTimer timer;
        timer.start();
        const ReportPages pages = report.layout();
        t.layout << timer.nsecsElapsed() / 1e6;
        if (!pages.error.isEmpty()) {
            std::fprintf(stderr, "%s\n", qPrintable(pages.error));
            return false;
        }
        t.pages = int(pages.pages.size());
        // Each run writes a file of its own, such as badges.grf-0.pdf, so no run overwrites an
        // earlier one.
        const QString path = folder + QStringLiteral("/%1-%2.pdf").arg(QLatin1String(name)).arg(k);
        // writePdf lays the report out again, as every print does.
        timer.restart();
        QString error;
        if (!ReportOutput::writePdf(report, path, &error)) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return false;
        }
        t.pdf << timer.nsecsElapsed() / 1e6;
        t.bytes = QFileInfo(path).size();
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    // Must come before the QApplication, which picks its platform plugin when constructed. A value
    // already set is respected, so the run can also use a real display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    constexpr int kRuns = 5;
    QTemporaryDir dir;
    // With BENCH_KEEP_PDF set the folder outlives the program, and the written PDFs can be looked
    // at.
    if (qEnvironmentVariableIsSet("BENCH_KEEP_PDF")) dir.setAutoRemove(false);
    // The first print registers the fonts; that happens once per program and is timed apart.
    QElapsedTimer first;
    first.start();
    reportFont(QStringLiteral("Noto Sans CJK SC"), 10, false);
    const double fontsMs = first.nsecsElapsed() / 1e6;

    const Recordset badgeRows = badges(benchScaled(1000));
    Timing b;
    if (!run("badges.grf", badgeRows, dir.path(), kRuns, b)) return 1;
    // 1,000 badges at 8 per page fill 125 pages; both numbers go through benchScaled, so the
    // expectation follows the scale.
    if (b.pages != benchScaled(125)) {
        std::fprintf(stderr, "badges: %d pages, expected %d\n", b.pages, benchScaled(125));
        return 1;
    }
    const Recordset statRows = statistics(benchScaled(5000));
    Timing s;
    if (!run("grouped.grf", statRows, dir.path(), kRuns, s)) return 1;

    std::printf("bench_reportforms: %d runs; the print font copy registered once in %.0f ms\n", kRuns, fontsMs);
    std::printf("  %d badges with photos, 8 per A4, %d pages:\n", badgeRows.recordCount(), b.pages);
    std::printf("    layout (median):              %.0f ms\n", benchMedian(b.layout));
    std::printf("    writePdf, layout included:    %.0f ms (goal 3000 ms; %lld KB)\n", benchMedian(b.pdf),
                static_cast<long long>(b.bytes / 1024));
    std::printf("  %d rows in 40 groups with totals, %d pages:\n", statRows.recordCount(), s.pages);
    std::printf("    layout (median):              %.0f ms\n", benchMedian(s.layout));
    std::printf("    writePdf, layout included:    %.0f ms (goal 2000 ms; %lld KB)\n", benchMedian(s.pdf),
                static_cast<long long>(s.bytes / 1024));
    return 0;
}
