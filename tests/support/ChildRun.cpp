/*
 * Runs this test executable again as a child process and lets several children act at the same
 * moment. startChild passes the mode and the main database name on the command line and the
 * program folder in LUMETRA_HOME; runAsChild takes them back in the new process. The parent holds
 * and releases its children through one marker file in that shared folder.
 */
#include "support/ChildRun.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include "platform/Connection.h"
#include "platform/ProgramFolder.h"

namespace lumetra::test {

namespace {
const char* const kChildFlag = "--lumetra-child";

QString releaseFile() {
    return ProgramFolder::file(QStringLiteral("tmp/children-released"));
}
}  // namespace

std::optional<int> runAsChild(int argc, char** argv, const QHash<QString, ChildMode>& modes) {
    // A child's arguments are flag, mode, database name and then the routine's own; any other
    // command line is an ordinary test run.
    if (argc < 4 || qstrcmp(argv[1], kChildFlag) != 0) return std::nullopt;
    QCoreApplication app(argc, argv);
    const QStringList all = QCoreApplication::arguments();
    const ChildMode mode = modes.value(all.value(2));
    // An unknown mode looks up as an empty function, which would throw if called.
    if (!mode) return 2;
    ProgramFolder::setPath(qEnvironmentVariable("LUMETRA_HOME"));
    setMainDatabaseName(all.value(3));
    return mode(all.mid(4));
}

std::unique_ptr<QProcess> startChild(const QString& mode, const QStringList& arguments) {
    auto child = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LUMETRA_HOME"), ProgramFolder::path());
    child->setProcessEnvironment(env);
    child->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child->start(QCoreApplication::applicationFilePath(),
                 QStringList{QString::fromLatin1(kChildFlag), mode, mainDatabaseName()} + arguments);
    child->waitForStarted();
    return child;
}

void holdChildren() {
    QFile::remove(releaseFile());
}

void releaseChildren() {
    QFile f(releaseFile());
    f.open(QIODevice::WriteOnly);
}

// Polls for the marker file and goes on after 20 seconds even without it, so a child cannot wait
// forever.
void awaitRelease() {
    QElapsedTimer waited;
    waited.start();
    while (!QFile::exists(releaseFile()) && waited.elapsed() < 20000) QThread::usleep(200);
}

}  // namespace lumetra::test
