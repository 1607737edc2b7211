/*
 * Makes a hidden folder beside a target file, holds a claim on it and deletes it when the object
 * goes. The constructor and the static clean-up share one name prefix, so the clean-up finds what
 * a killed run left. An empty m_path means that no folder was obtained.
 */
#include "platform/StagingFolder.h"

#include <stdlib.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace lumetra {

namespace {
QString prefixFor(const QString& target) {
    return QLatin1Char('.') + QFileInfo(target).fileName() + QStringLiteral(".staging-");
}
}  // namespace

StagingFolder::StagingFolder(const QString& target) {
    const QFileInfo info(target);
    const QDir dir = info.absoluteDir();
    // A clean-up of another instance may take a folder in the moment between its making and its
    // claim: then another is made.
    for (int attempt = 0; attempt < 5 && m_path.isEmpty(); ++attempt) {
        QByteArray name = QFile::encodeName(dir.filePath(prefixFor(target) + QStringLiteral("XXXXXX")));
        // mkdtemp writes the name it chose over the X's in this buffer, so the path is read back
        // from the same bytes.
        if (!::mkdtemp(name.data())) return;
        const QString made = QFile::decodeName(name);
        if (m_claim.claim(made, true) && m_claim.isAt(made))
            m_path = made;
        else
            m_claim.release();
    }
}

StagingFolder::~StagingFolder() {
    // The test matters: QDir of an empty path is the current directory, which would be removed
    // instead.
    if (!m_path.isEmpty()) QDir(m_path).removeRecursively();
    m_claim.release();
}

QString StagingFolder::filePath(const QString& name) const {
    return QDir(m_path).filePath(name);
}

void StagingFolder::removeLeftovers(const QString& target) {
    const QFileInfo info(target);
    const QDir dir = info.absoluteDir();
    const QString prefix = prefixFor(target);
    for (const QFileInfo& entry :
         dir.entryInfoList({prefix + QLatin1Char('*')}, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot)) {
        FileClaim claim;
        // A refused claim means that a run still holds the folder, so it stays.
        if (claim.claim(entry.absoluteFilePath(), true)) QDir(entry.absoluteFilePath()).removeRecursively();
    }
    const QString name = info.fileName();
    for (const char* stem : {".backup", ".restore", ".creating"})
        for (const QFileInfo& entry : dir.entryInfoList({name + QLatin1String(stem) + QLatin1Char('*')},
                                                        QDir::Files | QDir::Hidden | QDir::System))
            QFile::remove(entry.absoluteFilePath());
}

}  // namespace lumetra
