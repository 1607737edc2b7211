#include "support/PdfText.h"

#include <QProcess>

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

}  // namespace lumetra::test
