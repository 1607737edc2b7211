// Member badges on 2,000 members with 40-80 KB photos in a fresh database on each engine: the bare
// badge query with every photo decoded once, the badge report (query and layout) and its PDF;
// prints the medians and the ratios to the bare figure (goal: the layout within 2x).
#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>
#include <cstdio>

#include "BenchMain.h"
#include "BenchMedian.h"
#include "BenchScale.h"
#include "BenchSql.h"
#include "members/MemberListQuery.h"
#include "members/MemberPrints.h"
#include "platform/Connection.h"
#include "platform/Recordset.h"
#include "platform/report/Report.h"
#include "platform/ui/ReportOutput.h"
#include "support/TestSupport.h"

using namespace lumetra;

namespace {

const int kMembers = benchScaled(2000);
constexpr int kRuns = 5;

// A 360 x 480 portrait with enough detail to be 40-80 KB as JPEG.
QByteArray photo(int seed) {
    QImage image(360, 480, QImage::Format_RGB32);
    QRandomGenerator random(seed);
    image.fill(QColor::fromHsv(seed * 37 % 360, 50, 230));
    QPainter p(&image);
    for (int k = 0; k < 260; ++k) {
        p.setPen(QColor::fromHsv(random.bounded(360), 90 + random.bounded(120), 60 + random.bounded(180)));
        p.drawLine(random.bounded(360), random.bounded(480), random.bounded(360), random.bounded(480));
    }
    p.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 80);
    return bytes;
}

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
        for (int k = 0; k < v.size(); ++k) q.bindValue(k, v[k]);
        if (!q.exec()) {
            std::fprintf(stderr, "insert: %s\n", qPrintable(q.lastError().text()));
            return false;
        }
    }
    return tx.commit();
}

int run(const char* engine) {
    test::TestProgramFolder folder;
    Connection c;
    if (!openBenchDatabase(folder, c)) return 1;
    qint64 photoBytes = 0;
    if (!seed(c, photoBytes)) return 1;
    reportFont(QStringLiteral("Noto Sans CJK SC"), 10, false);  // the print font copy, once

    MemberListFilter hub;
    hub.columns = defaultHubColumns();
    hub.scope.all = true;
    hub.organisationFilter = QStringLiteral("所有机构");
    const QDate today(2024, 6, 1);

    QString error;
    QList<double> bare, layout, pdf;
    int pages = 0;
    qint64 pdfBytes = 0;
    for (int run = 0; run < kRuns; ++run) {
        QElapsedTimer t;
        t.start();
        {
            Recordset rows;
            const BoundQuery q = memberBadgeQuery(hub, c.dialect(), today);
            if (!c.query(rows, q.sql, q.params) || rows.recordCount() != kMembers) return 1;
            int decoded = 0;
            for (int r = 0; r < rows.recordCount(); ++r)
                decoded += !QImage::fromData(rows.valueAt(r, 3).toByteArray()).isNull();
            if (decoded != kMembers) return 1;
        }
        bare << t.nsecsElapsed() / 1e6;

        t.restart();
        Report report;
        if (!buildMemberBadges(report, c, hub, today)) {
            std::fprintf(stderr, "%s\n", qPrintable(report.errorText()));
            return 1;
        }
        pages = int(report.layout().pages.size());
        layout << t.nsecsElapsed() / 1e6;

        t.restart();
        const QString path = folder.file(QStringLiteral("badges-%1.pdf").arg(run));
        if (!ReportOutput::writePdf(report, path, &error)) return 1;
        pdf << t.nsecsElapsed() / 1e6;
        pdfBytes = QFileInfo(path).size();
    }
    if (pages != kMembers / 8) {
        std::fprintf(stderr, "%d pages, expected %d\n", pages, kMembers / 8);
        return 1;
    }
    const double b = benchMedian(bare), l = benchMedian(layout), p = benchMedian(pdf);
    std::printf("bench_memberbadges, %s: %d members, photos %.0f KB on average, %d pages, %d runs\n", engine, kMembers,
                photoBytes / 1024.0 / kMembers, pages, kRuns);
    std::printf("  bare badge query, each photo decoded (median): %.0f ms\n", b);
    std::printf("  badge report: query and layout (median):      %.0f ms (%.2fx; goal 2x)\n", l, l / b);
    std::printf("  its PDF, the layout kept (median):             %.0f ms (%.2fx; %lld KB)\n", p, p / b,
                static_cast<long long>(pdfBytes / 1024));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    return benchWidgetsMain(argc, argv, run);
}
