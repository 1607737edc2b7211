#include "support/PdfText.h"

#include <QFontMetricsF>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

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

QSizeF pdfPageSizeMm(const QString& path) {
    QProcess p;
    p.start(QStringLiteral("pdfinfo"), {path});
    if (!p.waitForFinished(60000) || p.exitCode() != 0) return {};
    const QString info = QString::fromUtf8(p.readAllStandardOutput());
    const QRegularExpressionMatch size =
        QRegularExpression(QStringLiteral("Page size:\\s+([\\d.]+) x ([\\d.]+) pts")).match(info);
    if (!size.hasMatch()) return {};
    const QRegularExpressionMatch rot = QRegularExpression(QStringLiteral("Page rot:\\s+(\\d+)")).match(info);
    const QSizeF mm(size.captured(1).toDouble() * 25.4 / 72, size.captured(2).toDouble() * 25.4 / 72);
    return rot.hasMatch() && rot.captured(1).toInt() % 180 == 90 ? mm.transposed() : mm;
}

QImage pdfPageImage(const QString& path, int dpi) {
    QTemporaryDir dir;
    QProcess p;
    p.start(QStringLiteral("pdftoppm"),
            {QStringLiteral("-gray"), QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-f"),
             QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("1"), QStringLiteral("-singlefile"), path,
             dir.filePath(QStringLiteral("page"))});
    if (!p.waitForFinished(60000) || p.exitCode() != 0) return {};
    return QImage(dir.filePath(QStringLiteral("page.pgm"))).convertToFormat(QImage::Format_Grayscale8);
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
