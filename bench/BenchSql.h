#pragma once

// Small pieces the database benchmarks share: prepared inserts for the seeds, a bare statement
// read through QSqlQuery, and a fresh database in a temporary program folder.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QtGlobal>
#include <cstdio>
#include <functional>

#include "BenchWriter.h"
#include "platform/Connection.h"
#include "platform/DateText.h"
#include "support/TestSupport.h"

inline bool benchPrepared(QSqlQuery& q, const QString& sql) {
    if (q.prepare(sql)) return true;
    std::fprintf(stderr, "prepare: %s\n", qPrintable(q.lastError().text()));
    return false;
}

inline bool benchExec(QSqlQuery& q, const lumetra::Connection& c, const QVariantList& values) {
    for (int k = 0; k < values.size(); ++k) q.bindValue(k, c.bindable(values[k]));
    if (q.exec()) return true;
    std::fprintf(stderr, "insert: %s\n", qPrintable(q.lastError().text()));
    return false;
}

// The statement bare, every value read once; the row count, or -1 when it fails.
inline int benchBareRun(lumetra::Connection& c, const QString& sql, const QVariantList& params = {}) {
    QSqlQuery q(c.database());
    q.setForwardOnly(true);
    if (!benchPrepared(q, sql)) return -1;
    for (int k = 0; k < params.size(); ++k) q.bindValue(k, c.bindable(params[k]));
    if (!q.exec()) {
        std::fprintf(stderr, "bare: %s\n", qPrintable(q.lastError().text()));
        return -1;
    }
    int rows = 0;
    const int fields = q.record().count();
    while (q.next()) {
        for (int f = 0; f < fields; ++f) (void)q.value(f);
        ++rows;
    }
    return rows;
}

inline double benchMs(const QElapsedTimer& t) {
    return t.nsecsElapsed() / 1e6;
}

// Runs off screen unless a platform is set; before the application starts.
inline void benchOffscreen() {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
}

// Runs `run` on the embedded file, then on the server LUMETRA_PG_HOST (with _PORT, _USER,
// _PASSWORD) names, each in a process of its own started from this one, so that each engine's
// run has its own peak memory and its own caches; LUMETRA_BENCH_ENGINE set to one engine runs
// just that one here. The local time zone is pinned as the program's main pins it. A server
// that is not named is a failure, said so. Non-zero when either fails. Started as a second writer
// (BenchWriter.h), it writes instead.
inline int benchOnBothEngines(const std::function<int(const char* engine)>& run) {
    lumetra::pinLocalTimeZone();  // as the program does; the runs inherit it
    if (const std::optional<int> code = benchWriterChild()) return *code;
    const QByteArray only = qgetenv("LUMETRA_BENCH_ENGINE");
    if (!only.isEmpty()) {
        qputenv("LUMETRA_TEST_ENGINE", only);
        return run(only.constData());
    }
    int rc = 0;
    for (const char* engine : {"embedded", "server"}) {
        if (qstrcmp(engine, "server") == 0 && qEnvironmentVariableIsEmpty("LUMETRA_PG_HOST")) {
            std::fprintf(stderr,
                         "server: LUMETRA_PG_HOST names no server (start one with scripts/pg-test-server start and "
                         "export LUMETRA_PG_HOST, _PORT, _USER and _PASSWORD)\n");
            rc = 1;
            continue;
        }
        std::fflush(stdout);
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("LUMETRA_BENCH_ENGINE"), QString::fromLatin1(engine));
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), QCoreApplication::arguments().mid(1));
        if (!child.waitForFinished(-1) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0) {
            std::fprintf(stderr, "%s: the run failed\n", engine);
            rc = 1;
        }
    }
    return rc;
}

// Fresh planner statistics after seeding, as the engine's own upkeep would gather them; false
// (with a message) when the engine refuses.
inline bool benchAnalyze(lumetra::Connection& c) {
    const lumetra::ExecResult r =
        c.execute(c.engine() == lumetra::Engine::Server ? QStringLiteral("VACUUM ANALYZE") : QStringLiteral("ANALYZE"));
    if (!r) std::fprintf(stderr, "analyze: %s\n", qPrintable(r.error));
    return r.ok;
}

// Creates the folder's database on the engine LUMETRA_TEST_ENGINE names and opens it; false (with a message) when it
// fails.
inline bool openBenchDatabase(lumetra::test::TestProgramFolder& folder, lumetra::Connection& c) {
    QString error;
    if (folder.createDatabase(&error) && folder.open(c)) return true;
    std::fprintf(stderr, "database: %s\n", qPrintable(error));
    return false;
}
