#pragma once

// Small pieces the database benchmarks share: prepared inserts for the seeds, a bare statement
// read through QSqlQuery, and a fresh database in a temporary program folder.

#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QtGlobal>
#include <cstdio>

#include "platform/Connection.h"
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

// Runs off screen unless a platform is set, on the embedded engine; before the application starts.
inline void benchUseEmbeddedOffscreen() {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("LUMETRA_TEST_ENGINE", "embedded");
}

// Creates the folder's database on the engine LUMETRA_TEST_ENGINE names and opens it; false (with a message) when it
// fails.
inline bool openBenchDatabase(lumetra::test::TestProgramFolder& folder, lumetra::Connection& c) {
    QString error;
    if (folder.createDatabase(&error) && folder.open(c)) return true;
    std::fprintf(stderr, "database: %s\n", qPrintable(error));
    return false;
}
