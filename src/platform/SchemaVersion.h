#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

#include "platform/Connection.h"

namespace lumetra {

// The schema versions of the main database. Version 1 is the first creation script of this
// program; each later version is reached by the steps of installed/sqldb-upgrade.sql. A database
// records its version in the one row of "数据库版本表"; one made before that table existed is
// recognised by its tables, columns and indexes.
class SchemaVersion {
public:
    static constexpr int kCurrent = 7;
    // The server's transaction-level advisory lock that upgrades take.
    static constexpr qint64 kUpgradeLock = 0x4c756d6574726101;
    static const QString& table();   // 数据库版本表
    static const QString& column();  // 版本号
    static QString stepsPath();      // sqldb-upgrade.sql in the program folder

    // What a database holds, asked by name.
    struct Shape {
        std::function<bool(const QString& table)> hasTable;
        std::function<bool(const QString& table, const QString& column)> hasColumn;
        std::function<bool(const QString& index)> hasIndex;
    };
    // The version of a database that records none, from its shape; 0 when it is not this system's.
    static int recognise(const Shape& shape);

    struct Reading {
        bool ok = false;
        int version = 0;        // 0: not this system's database
        bool recorded = false;  // read from the version table rather than recognised
        QString error;
    };
    // Reads the version of the database `connection` is open on; only reads.
    static Reading read(Connection& connection);

    struct Step {
        int version = 0;  // the version it brings the database to
        QStringList statements;
    };
    // A key a step adds that rows written before it may break (a month paid twice, a node id used
    // twice). Such rows are kept: the step leaves the key out, and every later connection adds it
    // once no row breaks it any more; the saves keep its rule under their lock meanwhile.
    struct AddedKey {
        QString index;
        QString table;
        QStringList columns;
        int version = 0;  // the step that adds it
    };
    static const QList<AddedKey>& addedKeys();
    // A key the database lacks, with the values of its columns that more than one row holds.
    struct PendingKey {
        AddedKey key;
        QList<QStringList> duplicates;
    };
    // Whether the database holds the key (by its name, or a unique index on exactly its columns).
    static bool hasKey(Connection& connection, const AddedKey& key);
    // Adds the key (when it is not there yet).
    static ExecResult addKey(Connection& connection, const AddedKey& key);
    // The values of the key's columns that more than one row holds; false when the read fails.
    static bool duplicatesOf(Connection& connection, const AddedKey& key, QList<QStringList>& groups);
    // Adds each key of a database of this program's version that it lacks and no row breaks any
    // more, each in a transaction of its own; the keys still broken go to `pending`. False with
    // `error` when a read or an addition fails.
    static bool completeKeys(Connection& connection, QList<PendingKey>& pending, QString* error);

    // The steps of a steps file in order; false with `error` when it cannot be read or its
    // versions are not 2, 3, … without a gap.
    static bool loadSteps(const QString& path, QList<Step>& steps, QString* error);

    // The tables the steps after `version` create or build anew: a database of that version
    // may lack them or some of their columns.
    static QStringList tablesMadeAfter(const QList<Step>& steps, int version);
    // The columns the steps after `version` add to a table, as "table.column": a database of that
    // version lacks them.
    static QStringList columnsAddedAfter(const QList<Step>& steps, int version);

    struct UpgradeResult {
        bool ok = false;
        int failedVersion = 0;  // the step that failed; 0 when none ran
        QString failedStatement;
        QString error;
        bool busy = false;  // another workstation held what a step needs for longer than kLockWaitMs
        explicit operator bool() const { return ok; }
    };
    // How long an upgrade waits for a lock another workstation holds before it gives up.
    static constexpr int kLockWaitMs = Connection::kBusyTimeoutMs;
    // The operator's text for that: another workstation is using the database, try again later.
    static const QString& busyText();
    // Whether an engine's error says it gave up waiting for another session's lock.
    static bool isLockWait(const QString& error);
    // Runs the steps from `from` + 1 up to kCurrent and records kCurrent, inside the caller's
    // transaction. Nothing is undone here: the caller rolls back on failure.
    static UpgradeResult runSteps(Connection& connection, int from, const QList<Step>& steps);
    // The operator's texts: a database (or, with `backup`, a backup) of a newer version than
    // this program's; an older one about to be upgraded; a failed upgrade and its step.
    static QString newerText(int version, bool backup);
    static QString upgradeNotice(int version);
    static QString failureText(const UpgradeResult& result);

    // The same in one transaction of its own, from the version read inside it: all steps or none.
    static UpgradeResult upgrade(Connection& connection, const QString& stepsFile = stepsPath());

private:
    static UpgradeResult upgradeInTransaction(Connection& connection, const QString& stepsFile);
};

}  // namespace lumetra
