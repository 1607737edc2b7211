/*
 * Reads finished PDFs back through the command-line tools pdftotext, pdfinfo and pdftoppm, so
 * tests can check text, positions, page size and appearance. The readers wait up to 60 seconds for
 * their tool and return an empty result when it fails. clippedTexts needs no PDF: it lays out a
 * report's texts again and compares them with their boxes.
 */
#include "support/PdfText.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextLayout>

#include "platform/report/ReportPages.h"

namespace lumetra::test {

QString pdfRawText(const QString& path) {
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    // A tool that is not installed also ends here, so an empty text does not prove an empty PDF.
    if (!p.waitForFinished(60000) || p.exitCode() != 0) return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

QString pdfText(const QString& path) {
    return pdfRawText(path).normalized(QString::NormalizationForm_KC);
}

QList<PdfWord> pdfWords(const QString& path) {
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), path, QStringLiteral("-")});
    if (!p.waitForFinished(60000) || p.exitCode() != 0) return {};
    static const QRegularExpression word(QStringLiteral(
        "<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" yMax=\"([\\d.]+)\">([^<]*)</word>"));
    // A point is 1/72 inch: 144 points make 50.8 mm.
    constexpr double mmPerPoint = 25.4 / 72;
    QList<PdfWord> words;
    int page = 0;
    for (const QString& line : QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'))) {
        // The page tag comes before its words, so the count is already right when they are read,
        // and the first page is 1.
        if (line.contains(QStringLiteral("<page "))) ++page;
        const QRegularExpressionMatch m = word.match(line);
        if (!m.hasMatch()) continue;
        const QPointF from(m.captured(1).toDouble(), m.captured(2).toDouble());
        const QPointF to(m.captured(3).toDouble(), m.captured(4).toDouble());
        words.append({page, m.captured(5), QRectF(from * mmPerPoint, to * mmPerPoint)});
    }
    return words;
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
    // A quarter turn either way (90 or 270) swaps the sides: 210 by 297 shows as 297 by 210. A
    // half turn, or no rotation line, leaves them.
    return rot.hasMatch() && rot.captured(1).toInt() % 180 == 90 ? mm.transposed() : mm;
}

QImage pdfPageImage(const QString& path, int dpi, int page) {
    QTemporaryDir dir;
    QProcess p;
    // With -singlefile the output name carries no page number, so page.pgm is known beforehand.
    // The image is loaded before the temporary folder is deleted on return.
    p.start(QStringLiteral("pdftoppm"),
            {QStringLiteral("-gray"), QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-f"),
             QString::number(page), QStringLiteral("-l"), QString::number(page), QStringLiteral("-singlefile"), path,
             dir.filePath(QStringLiteral("page"))});
    if (!p.waitForFinished(60000) || p.exitCode() != 0) return {};
    return QImage(dir.filePath(QStringLiteral("page.pgm"))).convertToFormat(QImage::Format_Grayscale8);
}

QStringList clippedTexts(const ReportPages& pages) {
    QStringList clipped;
    for (qsizetype p = 0; p < pages.pages.size(); ++p)
        for (const ReportItem& i : pages.pages[p].items) {
            if (i.kind != ReportItem::Kind::Text || i.text.isEmpty()) continue;
            // Padding counts on both sides: a box of 50 by 10 mm with padding 1 leaves 48 by 8,
            // then turned into report units.
            const QSizeF room = (i.rect.size() - QSizeF(2 * i.padding, 2 * i.padding)) * kReportUnitsPerMm;
            const int wrap = i.flags & (Qt::TextWordWrap | Qt::TextWrapAnywhere);
            // Unwrapped, a text is measured as printed; wrapped, as laid out on the box's width.
            QTextLayout layout(i.text, i.font);
            // The huge width keeps an unwrapped text from breaking, so its lines show their full
            // width.
            const double height = layoutReportText(layout, wrap ? room.width() : 1e9, wrap, reportLineBox(i.font));
            // Height counts only from two lines up; a single line is judged by width alone. The
            // extra unit here and below tolerates rounding.
            bool over = layout.lineCount() > 1 && height > room.height() + 1;
            // Wrapped lines are measured too, since a word with no place to break can still be
            // wider than the box.
            for (int l = 0; l < layout.lineCount() && !over; ++l)
                over = layout.lineAt(l).naturalTextWidth() > room.width() + 1;
            // Box and text are filled in by one call, so a "%" and digit inside the box name is
            // not taken for a placeholder.
            if (over) clipped << QStringLiteral("%1/%2: %3").arg(p + 1).arg(i.source, i.text);
        }
    return clipped;
}

}  // namespace lumetra::test
