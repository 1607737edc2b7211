#pragma once

#include <QString>

#include "platform/PrivateFile.h"

namespace lumetra {

// A folder of its own for one run that builds or replaces a file: ".<file name>.staging-XXXXXX"
// beside `target`, on its file system, so a finished file moves into place in one rename. The run
// holds an exclusive claim on the folder while it lives; the folder and everything in it (staged
// copies and any journal an engine left beside them) go when the object does. A run that was
// killed leaves its folder unclaimed, and removeLeftovers takes it away.
class StagingFolder {
public:
    explicit StagingFolder(const QString& target);
    ~StagingFolder();
    StagingFolder(const StagingFolder&) = delete;
    StagingFolder& operator=(const StagingFolder&) = delete;

    bool isValid() const { return !m_path.isEmpty(); }
    QString path() const { return m_path; }
    QString filePath(const QString& name) const;

    // Removes what killed runs left beside `target`: staging folders no run holds, and the fixed
    // names earlier releases staged under (".backup", ".restore", ".creating" with their journals).
    // The target's own journal is never touched: the engine needs it to finish or undo a write.
    static void removeLeftovers(const QString& target);

private:
    QString m_path;
    FileClaim m_claim;
};

}  // namespace lumetra
