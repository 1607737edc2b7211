#pragma once

#include <QHash>
#include <QProcess>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

namespace lumetra::test {

// Runs of the test executable as a child process (a run killed part-way, instances started
// together). A test's main() calls runAsChild first: when the command line names one of `modes`,
// that routine runs with its arguments, on the parent's program folder and main database name,
// and its result is the exit code.
using ChildMode = std::function<int(const QStringList& arguments)>;
std::optional<int> runAsChild(int argc, char** argv, const QHash<QString, ChildMode>& modes);

// Starts this executable as a child in `mode` (waits until it has started).
std::unique_ptr<QProcess> startChild(const QString& mode, const QStringList& arguments);

// Children started together wait (awaitRelease) until the parent releases them, so they really
// act at once: holdChildren before starting them, releaseChildren once all have started.
void holdChildren();
void releaseChildren();
void awaitRelease();

}  // namespace lumetra::test
