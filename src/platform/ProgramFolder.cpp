/*
 * Resolves the program folder and paths below it: the path given to setPath() wins, then the
 * environment variable, then the executable's folder. Only the set path is kept.
 */
#include "platform/ProgramFolder.h"

#include <QCoreApplication>
#include <QDir>

namespace lumetra {

namespace {
QString& overridePath() {
    static QString p;
    return p;
}
}  // namespace

QString ProgramFolder::path() {
    if (!overridePath().isEmpty()) return overridePath();
    const QString env = qEnvironmentVariable("LUMETRA_HOME");
    if (!env.isEmpty()) return QDir::cleanPath(env);
    return QCoreApplication::applicationDirPath();
}

QString ProgramFolder::file(const QString& relative) {
    QString r = relative;
    r.replace(QLatin1Char('\\'), QLatin1Char('/'));
    while (r.startsWith(QLatin1Char('/'))) r.remove(0, 1);
    return path() + QLatin1Char('/') + r;
}

void ProgramFolder::setPath(const QString& path) {
    // Empty text stays empty here, which brings back the lookup in path().
    overridePath() = QDir::cleanPath(path);
}

}  // namespace lumetra
