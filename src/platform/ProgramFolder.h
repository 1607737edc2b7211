#pragma once

#include <QString>

namespace lumetra {

// The folder that holds the program's installed files and data: LUMETRA_HOME when set,
// otherwise the executable's folder.
class ProgramFolder {
public:
    static QString path();
    // A path below the program folder; "\" separators are accepted and become "/".
    static QString file(const QString& relative);
    static void setPath(const QString& path);  // tests and portable installs
};

}  // namespace lumetra
