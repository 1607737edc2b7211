#pragma once

#include <QApplication>
#include <QDateTime>
#include <functional>

#include "BenchSql.h"
#include "platform/Clock.h"
#include "platform/ui/ChineseForms.h"

// The main of a database benchmark that shows windows: off screen unless a platform is set, the
// clock at `now` when one is given, then `run` on each engine in turn.
inline int benchWidgetsMain(int argc, char** argv, const std::function<int(const char* engine)>& run,
                            const QDateTime& now = {}) {
    lumetra::pinLocalTimeZone();
    benchOffscreen();
    QApplication app(argc, argv);
    lumetra::UseSimplifiedChineseForms();  // as the program does
    if (now.isValid()) lumetra::Clock::set(now);
    return benchOnBothEngines(run);
}
