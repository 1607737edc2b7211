#include "support/PdfText.h"

#include <QFontMetricsF>
#include <QProcess>

#include "platform/report/ReportPages.h"

namespace lumetra::test {

QString pdfRawText(const QString& path) {
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    if (!p.waitForFinished(60000) || p.exitCode() != 0) return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

QString pdfText(const QString& path) {
    return pdfRawText(path).normalized(QString::NormalizationForm_KC);
}

QStringList clippedTexts(const ReportPages& pages) {
    QStringList clipped;
    for (qsizetype p = 0; p < pages.pages.size(); ++p)
        for (const ReportItem& i : pages.pages[p].items) {
            if (i.kind != ReportItem::Kind::Text || (i.flags & Qt::TextWordWrap) != 0) continue;
            const QFontMetricsF metrics(i.font);
            const double room = (i.rect.width() - 2 * i.padding) * kReportUnitsPerMm;
            for (const QString& line : i.text.split(QLatin1Char('\n')))
                if (metrics.horizontalAdvance(line) > room + 1) {
                    clipped << QStringLiteral("%1/%2: %3").arg(p + 1).arg(i.source, line);
                    break;
                }
        }
    return clipped;
}

}  // namespace lumetra::test
