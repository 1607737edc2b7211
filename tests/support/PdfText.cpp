#include "support/PdfText.h"

#include <QHash>
#include <QProcess>

namespace lumetra::test {

QString pdfText(const QString& path) {
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    if (!p.waitForFinished(60000) || p.exitCode() != 0) return {};
    // Kangxi radicals normalise to their ideographs; the simplified radicals do not.
    static const QHash<QChar, QChar> radicals = {
        {QChar(0x2EA0), QChar(0x6C11)}, {QChar(0x2EC5), QChar(0x89C1)}, {QChar(0x2EC9), QChar(0x8D1D)},
        {QChar(0x2ECB), QChar(0x8F66)}, {QChar(0x2ED3), QChar(0x957F)}, {QChar(0x2ED4), QChar(0x95E8)},
        {QChar(0x2ED8), QChar(0x9752)}, {QChar(0x2EDA), QChar(0x9875)}, {QChar(0x2EDB), QChar(0x98CE)},
        {QChar(0x2EDC), QChar(0x98DE)}, {QChar(0x2EE2), QChar(0x9A6C)}, {QChar(0x2EE4), QChar(0x9B3C)},
        {QChar(0x2EE5), QChar(0x9C7C)}, {QChar(0x2EE6), QChar(0x9E1F)}, {QChar(0x2EE8), QChar(0x9EA6)},
        {QChar(0x2EE9), QChar(0x9EC4)}, {QChar(0x2EEC), QChar(0x9F50)}, {QChar(0x2EEE), QChar(0x9F7F)},
        {QChar(0x2EF0), QChar(0x9F99)}};
    QString text = QString::fromUtf8(p.readAllStandardOutput());
    for (QChar& c : text) {
        const auto it = radicals.constFind(c);
        if (it != radicals.constEnd()) c = *it;
    }
    return text.normalized(QString::NormalizationForm_KC);
}

}  // namespace lumetra::test
