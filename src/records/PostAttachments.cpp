/*
 * Names, stores and opens the files attached to records, all kept directly in one folder under the
 * program. AttachmentPath makes the text stored for a file, and AttachmentLocation turns such a
 * text back into a real path or refuses it. Uploading and opening both go through
 * AttachmentLocation, so neither touches a file whose stored name does not have the expected form.
 */
#include "records/PostAttachments.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <algorithm>

#include "members/DeletedMembersStore.h"
#include "platform/ProgramFolder.h"
#include "platform/ui/Desktop.h"

namespace lumetra {

namespace {
const QString kFolder = QStringLiteral("data/rzfj");
// The form written into stored paths, with backslashes, as opposed to kFolder, which finds the
// folder on disk. The two must name the same folder.
const QString kStoredFolder = QStringLiteral("\\data\\rzfj\\");

bool unsafeCharacter(QChar c) {
    // Control characters, DEL and the characters Windows does not allow in file names.
    return c.unicode() < 0x20 || c.unicode() == 0x7f || QStringLiteral("/\\:*?\"<>|").contains(c);
}

// The data/rzfj folder, resolved; empty when it is missing.
QString attachmentFolder() {
    const QFileInfo folder(ProgramFolder::file(kFolder));
    return folder.isDir() ? folder.canonicalFilePath() : QString();
}
}  // namespace

QString SafeAttachmentName(const QString& text) {
    QString out = text;
    for (QChar& c : out)
        if (unsafeCharacter(c)) c = QLatin1Char('_');
    // Replaces dots only until the first other character: ../a first becomes .._a and then ___a,
    // while the dot in a.b stays.
    for (QChar& c : out) {
        if (c != QLatin1Char('.')) break;
        c = QLatin1Char('_');
    }
    return out;
}

QString AttachmentPath(const QString& chosenFile, const QString& recordNumber, const QString& documentNumber) {
    // Either slash may separate folders, so the later one counts. With neither, the result is -1
    // and mid(0) takes the whole text.
    const qsizetype separator =
        std::max(chosenFile.lastIndexOf(QLatin1Char('/')), chosenFile.lastIndexOf(QLatin1Char('\\')));
    const QString fileName = chosenFile.mid(separator + 1);
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    const QString suffix = dot < 0 ? QString() : fileName.mid(dot + 1);
    // The chosen file gives only its suffix: plan.v2.pdf with record R1 and document D/7 is stored
    // as \data\rzfj\R1D_7.pdf. The same numbers and suffix always give the same path.
    QString path = kStoredFolder + SafeAttachmentName(recordNumber + documentNumber);
    if (!suffix.isEmpty()) path += QLatin1Char('.') + SafeAttachmentName(suffix);
    return path;
}

QString AttachmentLocation(const QString& storedPath) {
    // Only a name of the form AttachmentPath makes, directly in the folder: safe characters and
    // no leading dot before the suffix's own.
    const QString name = AttachmentFileInFolder(storedPath);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // The part before the last dot must not begin with a dot: ..pdf is refused, while .pdf passes,
    // being what AttachmentPath makes from empty numbers.
    if (name.isEmpty() || (dot < 0 ? name : name.left(dot)).startsWith(QLatin1Char('.')) ||
        std::any_of(name.begin(), name.end(), unsafeCharacter))
        return {};
    const QString folder = attachmentFolder();
    if (folder.isEmpty()) return {};
    return folder + QLatin1Char('/') + name;
}

bool UploadAttachment(const QString& sourceFile, const QString& storedPath) {
    const QString target = AttachmentLocation(storedPath);
    if (target.isEmpty() || sourceFile.isEmpty()) return false;
    const QFileInfo source(sourceFile);
    if (!source.isFile()) return false;
    // A link in the folder would lead the copy elsewhere.
    if (QFileInfo(target).isSymLink() || QFileInfo(target).isDir()) return false;
    QFile in(sourceFile);
    if (!in.open(QIODevice::ReadOnly)) return false;
    // QSaveFile writes to a temporary file and puts it in place at commit, so a copy that breaks
    // off leaves an existing attachment as it was. The direct-write fallback is switched off
    // because it would give up that guarantee.
    QSaveFile out(target);
    out.setDirectWriteFallback(false);
    if (!out.open(QIODevice::WriteOnly)) return false;
    while (!in.atEnd()) {
        const QByteArray chunk = in.read(1 << 20);
        // An empty chunk alone is no failure, as an empty read can also mean the end of the file;
        // the error state decides.
        if (chunk.isEmpty() && in.error() != QFileDevice::NoError) {
            out.cancelWriting();
            return false;
        }
        if (out.write(chunk) != chunk.size()) {
            out.cancelWriting();
            return false;
        }
    }
    return out.commit();
}

bool OpenAttachment(const QString& storedPath) {
    const QString file = AttachmentLocation(storedPath);
    if (file.isEmpty()) return false;
    const QFileInfo info(file);
    // Applies the same rule as uploading: the entry must be a regular file and not a link,
    // otherwise nothing is opened.
    if (!info.isFile() || info.isSymLink()) return false;
    return Desktop::openDocument(file);
}

}  // namespace lumetra
