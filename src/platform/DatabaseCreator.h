#pragma once

#include <QString>
#include <QStringList>
#include <functional>

#include "platform/Connection.h"

namespace lumetra {

// Runs the creation scripts: statements separated by lines that hold only "GO"; the
// placeholders [DataName], [DatabaseOptions], [REAL], [BYTES], [DATETIME] and [IDENTITY]
// become the engine's spellings. A database is made whole or not at all.
class DatabaseCreator {
public:
    using Log = std::function<void(const QString& piece, bool ok)>;

    static QStringList splitScript(const QString& script);
    // The piece with its placeholders replaced for the engine; empty for a piece marked
    // "[ServerOnly]" on the embedded engine.
    static QString substitute(const QString& piece, const SqlDialect& dialect, const QString& databaseName);

    // Creates the main database on the target from the script file and adds the administrator
    // row with the given password hash. Refuses when the database already exists, also when
    // another instance made it meanwhile (`existed` set); instances creating it at once make it once.
    static bool createMainDatabase(const ConnectionTarget& target, const QString& scriptPath,
                                   const QString& adminPasswordHash, const Log& log, QString* error,
                                   bool* existed = nullptr);

    // Runs a script without CREATE DATABASE / USE on an open connection, in one transaction.
    static bool runScript(Connection& connection, const QString& script, const Log& log, QString* error);
    // The same inside the caller's transaction: its statements only, stopping at the first failure.
    static bool runStatements(Connection& connection, const QString& script, const Log& log, QString* error);
    static bool runScriptFile(Connection& connection, const QString& scriptPath, QString* error);

    // Creates an embedded database file from a script (the finance file); nothing is left on failure.
    // When the file exists, or another instance made it meanwhile, false with `existed` set.
    static bool createFile(const QString& path, const QString& scriptPath, QString* error, bool* existed = nullptr);
};

}  // namespace lumetra
