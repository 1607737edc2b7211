// Member badges on 2,000 members with 40-80 KB photos in a fresh database on each engine: the badge
// report's query and its PDF, then the floor: the badge rows with their photos through the
// engine's C interface, each photo decoded once; then the preview with every page shown. Prints
// the medians, the ratio to the floor and the process's peak memory after the prints and after
// the preview.
#include <libpq-fe.h>
#include <sqlite3.h>
#include <sys/resource.h>

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QPrinter>
#include <QRandomGenerator>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <cstdio>

#include "BenchMain.h"
#include "BenchMedian.h"
#include "BenchScale.h"
#include "BenchSql.h"
#include "BenchWriter.h"
#include "members/MemberListQuery.h"
#include "members/MemberPrints.h"
#include "platform/Connection.h"
#include "platform/Recordset.h"
#include "platform/report/Report.h"
#include "platform/ui/ReportOutput.h"
#include "platform/ui/ReportPreview.h"
#include "support/TestSupport.h"

using namespace lumetra;

namespace {

// Both page checks in run() compare with kMembers / 8 in whole numbers, so the scaled count has to
// be a multiple of 8: 2,000 members give 250 pages, while 2,001 would still expect 250.
const int kMembers = benchScaled(2000);
constexpr int kRuns = 5;

// A 360 x 480 portrait with enough detail to be 40-80 KB as JPEG.
QByteArray photo(int seed) {
    QImage image(360, 480, QImage::Format_RGB32);
    // Seeding the generator with the photo's number draws the same lines on every start, so
    // results can be compared between starts.
    QRandomGenerator random(seed);
    image.fill(QColor::fromHsv(seed * 37 % 360, 50, 230));
    QPainter p(&image);
    for (int k = 0; k < 260; ++k) {
        p.setPen(QColor::fromHsv(random.bounded(360), 90 + random.bounded(120), 60 + random.bounded(180)));
        p.drawLine(random.bounded(360), random.bounded(480), random.bounded(360), random.bounded(480));
    }
    // Painting has to be finished before save() reads the image.
    p.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 80);
    return bytes;
}

// Fills the member table in one transaction. The 50 photos are encoded first and shared out by i %
// 50, so members 1 and 51 carry the same one. photoBytes adds a photo's size for each member who
// has it, which makes it the total stored and the basis of the printed average. A failure returns
// before commit().
bool seed(Connection& c, qint64& photoBytes) {
    QList<QByteArray> photos;
    for (int k = 0; k < 50; ++k) photos << photo(k);
    TransactionGuard tx(c);
    QSqlQuery q(c.database());
    if (!tx.active() || !q.prepare(QStringLiteral("INSERT INTO \"会员信息表\" (\"会员编号\", \"姓名\", \"所属工会\", "
                                                  "\"在册状态\", \"删除状态\", \"照片\") VALUES (?, ?, ?, ?, ?, ?)"))) {
        std::fprintf(stderr, "prepare: %s\n", qPrintable(q.lastError().text()));
        return false;
    }
    for (int i = 1; i <= kMembers; ++i) {
        const QByteArray& bytes = photos[i % photos.size()];
        photoBytes += bytes.size();
        const QVariantList v = {QStringLiteral("HY%1").arg(i, 6, 10, QLatin1Char('0')),
                                QStringLiteral("会员%1").arg(i),
                                QStringLiteral("总工会第%1分会").arg(i % 12),
                                QStringLiteral("在册"),
                                QString(QLatin1String("")),
                                bytes};
        // The statement is prepared once and bound again for each member, so the values must stand
        // in the order of the INSERT's columns.
        for (int k = 0; k < v.size(); ++k) q.bindValue(k, v[k]);
        if (!q.exec()) {
            std::fprintf(stderr, "insert: %s\n", qPrintable(q.lastError().text()));
            return false;
        }
    }
    return tx.commit();
}

// The badge rows with their photos through the engine's C interface, each photo decoded as its
// row arrives and dropped (the server's rows one at a time): the floor. The rows, or -1.
int bareDecodedRun(Connection& c, const BoundQuery& q) {
    // Qt's handle is a variant holding the driver's own connection pointer, hence the cast to a
    // pointer to a pointer below. The connection still belongs to the driver and must not be
    // closed here.
    const QVariant handle = c.database().driver()->handle();
    // Both engines are given pointers into these byte arrays: SQLITE_STATIC tells SQLite not to
    // copy, and marks holds bare addresses. The list must therefore stay unchanged until the
    // statement is done.
    QList<QByteArray> texts;
    for (const QVariant& v : q.params) texts << Recordset::valueText(c.bindable(v)).toUtf8();
    int rows = 0;
    // Counts a row only when its photo decodes; false makes the whole run return -1.
    const auto decoded = [&](const char* bytes, int size) {
        if (QImage::fromData(reinterpret_cast<const uchar*>(bytes), size).isNull()) return false;
        ++rows;
        return true;
    };
    if (c.engine() == Engine::Embedded) {
        sqlite3* db = *static_cast<sqlite3* const*>(handle.constData());
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, q.sql.toUtf8().constData(), -1, &st, nullptr) != SQLITE_OK) return -1;
        for (int i = 0; i < texts.size(); ++i)
            sqlite3_bind_text(st, i + 1, texts[i].constData(), int(texts[i].size()), SQLITE_STATIC);
        bool ok = true;
        // Column 3 is the photo, fourth in the column list run() passes. SQLite's pointer lasts
        // only until the next step, so the photo is decoded before moving on. Any result but
        // SQLITE_ROW ends the loop, and run() compares the count with kMembers.
        while (ok && sqlite3_step(st) == SQLITE_ROW)
            ok = decoded(static_cast<const char*>(sqlite3_column_blob(st, 3)), sqlite3_column_bytes(st, 3));
        sqlite3_finalize(st);
        return ok ? rows : -1;
    }
    PGconn* pg = *static_cast<PGconn* const*>(handle.constData());
    QList<const char*> marks;
    for (const QByteArray& t : texts) marks << t.constData();
    // Binary results: the photo's own bytes.
    if (!PQsendQueryParams(pg, SqlDialect::numberedParameters(q.sql).toUtf8().constData(), int(marks.size()), nullptr,
                           marks.constData(), nullptr, nullptr, 1) ||
        !PQsetSingleRowMode(pg))
        return -1;
    bool ok = true;
    // libpq takes no new command until PQgetResult has returned null, so the loop reads on after a
    // failure and merely stops decoding. In single-row mode each member arrives as a
    // PGRES_SINGLE_TUPLE; an empty PGRES_TUPLES_OK closes the set and is not counted.
    while (PGresult* r = PQgetResult(pg)) {
        if (PQresultStatus(r) == PGRES_SINGLE_TUPLE)
            ok = ok && decoded(PQgetvalue(r, 0, 3), PQgetlength(r, 0, 3));
        else if (PQresultStatus(r) != PGRES_TUPLES_OK)
            ok = false;
        // Every result has to be cleared by the caller, the failed ones too.
        PQclear(r);
    }
    return ok ? rows : -1;
}

// Linux gives ru_maxrss in kilobytes. It is a high-water mark that never falls, so a reading
// covers everything the process did before it, and the order of the steps in run() decides what
// each figure means.
double peakMb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss / 1024.0;
}

int run(const char* engine) {
    test::TestProgramFolder folder;
    Connection c;
    if (!openBenchDatabase(folder, c)) return 1;
    qint64 photoBytes = 0;
    if (!seed(c, photoBytes)) return 1;
    reportFont(QStringLiteral("Noto Sans CJK SC"), 10, false);  // the print font copy, once
    const double seeded = peakMb();

    MemberListFilter hub;
    hub.columns = defaultHubColumns();
    hub.scope.all = true;
    hub.organisationFilter = QStringLiteral("所有机构");
    // A fixed day keeps the query the same whenever the bench is run.
    const QDate today(2024, 6, 1);

    // The prints first, so that the process's peak is theirs. A print is the query, then the
    // PDF: one layout, each page's photos read and decoded as it is painted.
    QString error;
    QList<double> bare, query, layout, pdf, road;
    int pages = 0;
    qint64 pdfBytes = 0;
    for (int run = 0; run < kRuns; ++run) {
        QElapsedTimer t;
        t.start();
        Report report;
        if (!buildMemberBadges(report, c, hub, today)) {
            std::fprintf(stderr, "%s\n", qPrintable(report.errorText()));
            return 1;
        }
        query << benchMs(t);

        t.restart();
        const QString path = folder.file(QStringLiteral("badges-%1.pdf").arg(run));
        if (!ReportOutput::writePdf(report, path, &error)) return 1;
        pdf << benchMs(t);
        // Summed within the run, since a median of sums can differ from the sum of medians:
        // queries of 10, 10, 40 ms with PDFs of 5, 50, 5 ms give 15, 60, 45, so a median of 45 and
        // not 15.
        road << query.last() + pdf.last();
        pdfBytes = QFileInfo(path).size();
        QFile::remove(path);

        t.restart();
        // The layout is timed by itself, after the PDF, and is not added to road.
        pages = int(report.layout().pages.size());
        layout << benchMs(t);
    }
    // Has to be read before the floor and the preview, which could raise the peak.
    const double printPeak = peakMb();
    // The photo must stay fourth: bareDecodedRun reads it by index 3.
    const BoundQuery withPhotos = buildMemberListQuery(
        hub, c.dialect(), today,
        {QStringLiteral("会员编号"), QStringLiteral("姓名"), QStringLiteral("所属工会"), QStringLiteral("照片")},
        false);
    for (int run = 0; run < kRuns; ++run) {
        QElapsedTimer t;
        t.start();
        if (bareDecodedRun(c, withPhotos) != kMembers) return 1;
        bare << t.nsecsElapsed() / 1e6;
    }
    if (pages != kMembers / 8) {
        std::fprintf(stderr, "%d pages, expected %d\n", pages, kMembers / 8);
        return 1;
    }
    const double b = benchMedian(bare), q = benchMedian(query), l = benchMedian(layout), p = benchMedian(pdf),
                 r = benchMedian(road);
    std::printf("bench_memberbadges, %s: %d members, photos %.0f KB on average, %d pages, %d runs\n", engine, kMembers,
                photoBytes / 1024.0 / kMembers, pages, kRuns);
    std::printf("  C interface: badge rows, each photo decoded (median): %.0f ms\n", b);
    std::printf("  badge report: query (median):                        %.0f ms\n", q);
    std::printf("  its PDF: layout, photos read and decoded (median):   %.0f ms (the layout alone %.0f ms)\n", p, l);
    std::printf("  query and PDF (median):                              %.0f ms (%.2fx the floor; %lld KB)\n", r, r / b,
                static_cast<long long>(pdfBytes / 1024));
    std::printf("  peak memory: %.0f MB after seeding, %.0f MB after the prints\n", seeded, printPeak);

    // The query and PDF and the floor again while a second workstation saves payments and
    // records for members the badges show.
    if (benchWriterMode()) {
        // Spreads 200 numbers evenly over the members in seed()'s six-digit form: with 2,000
        // members the step is 10, giving HY000010, HY000020 and so on up to HY002000. At least 200
        // members are needed for a step above zero.
        QStringList written;
        for (int i = 1; i <= 200; ++i)
            written << QStringLiteral("HY%1").arg(i * (kMembers / 200), 6, 10, QLatin1Char('0'));
        BenchSecondWriter writer;
        if (!writer.start(c, written)) return 1;
        QList<double> writtenRoad, writtenBare;
        // Road and floor take turns while the writer is at work, so both are measured under its
        // load and their ratio stays meaningful.
        for (int run = 0; run < kRuns; ++run) {
            QElapsedTimer t;
            t.start();
            Report report;
            const QString path = folder.file(QStringLiteral("badges-w%1.pdf").arg(run));
            if (!buildMemberBadges(report, c, hub, today) || !ReportOutput::writePdf(report, path, &error)) return 1;
            writtenRoad << benchMs(t);
            QFile::remove(path);
            t.restart();
            if (bareDecodedRun(c, withPhotos) != kMembers) return 1;
            writtenBare << benchMs(t);
        }
        if (!writer.stop()) return 1;
        std::printf("with a second writer:\n");
        printWriterRatio("C interface, badge rows and photos", b, benchMedian(writtenBare));
        printWriterRatio("query and PDF", r, benchMedian(writtenRoad));
        std::printf("  query and PDF with the writer: %.2fx its floor with the writer\n",
                    benchMedian(writtenRoad) / benchMedian(writtenBare));
    }

    // The preview of the same badges, every page shown in turn.
    Report report;
    if (!buildMemberBadges(report, c, hub, today)) return 1;
    QPrinter printer;
    QElapsedTimer t;
    // Starts after the badges are queried, so the figure covers the window's creation, its showing
    // and every page, but not the query.
    t.start();
    ReportPreviewWindow preview(report, report.layout(), printer);
    preview.resize(1100, 800);
    preview.show();
    for (int page = 0; page < preview.pageCount(); ++page) {
        preview.showPage(page);
        // grab() renders the widget at once; without it, no event loop runs here to paint the page
        // just chosen.
        preview.grab();
    }
    if (preview.pageCount() != kMembers / 8) return 1;
    std::printf("  preview, every page shown: %.0f ms, peak memory %.0f MB\n", benchMs(t), peakMb());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    return benchWidgetsMain(argc, argv, run);
}
