#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <functional>

#include "platform/Connection.h"

namespace lumetra {

class Recordset;

// Statements over many rows at once: a condition on a set of keys, and inserts of many rows per
// statement. On the server a set of keys is one array parameter ("= ANY(?)"); on the embedded
// file a query reads them as one JSON array ("IN (SELECT value FROM json_each(?))"), a write takes
// a run of bound values ("IN (?, …)") per statement. Table and column names are the
// caller's, from the system's own lists; every value is bound.
class BulkStatements {
public:
    explicit BulkStatements(Connection& c) : m_c(c) {}

    // The keys without repeats, in the order they first appear.
    static QStringList distinct(const QStringList& keys);

    // Runs `sql`, in which "%1" stands for "`column` is one of `keys`", once on the server and once
    // per run of keys on the embedded file; `before` values are bound ahead of the keys, `after`
    // behind them. rowsAffected is the sum; `progress` hears how many keys are done after each
    // statement. Stops at the first failure.
    ExecResult execute(const QString& sql, const QString& column, const QStringList& keys,
                       const QVariantList& before = {}, const QVariantList& after = {},
                       const std::function<void(qsizetype done)>& progress = {});
    // The same for a query, in one statement on either engine: `each` reads its rows. False, with
    // the connection's lastError(), when it fails.
    bool query(const QString& sql, const QString& column, const QStringList& keys, const QString& tableHint,
               const std::function<void(Recordset&)>& each, const QVariantList& before = {},
               const QVariantList& after = {});
    // Inserts the rows (values in the order of `columns`) into `table`, many rows per statement;
    // fails unless every row was written.
    ExecResult insertRows(const QString& table, const QStringList& columns, const QList<QVariantList>& rows);

    // A statement with its values in order.
    struct Statement {
        QString sql;
        QVariantList params;
    };
    // The one statement that inserts a row per element of the key lists (one list of texts per
    // column of `keyColumns`, all of one length), each row with the same `values` in `columns`:
    // INSERT … SELECT over the texts bound as one parameter, a JSON array of rows read by
    // json_each on the embedded file, a text array per key column on the server, unnested side
    // by side. `keyForms`, where given and not empty, is the SQL a key column's value is written
    // through, "%1" standing for its text (e.g. a number of cents made an amount).
    static Statement insertEachStatement(Engine engine, const QString& table, const QStringList& keyColumns,
                                         const QList<QStringList>& keys, const QStringList& columns,
                                         const QVariantList& values, const QStringList& keyForms = {});
    // "`column` is one of `keys`" as one condition with one bound value on either engine: a text
    // array on the server, a JSON array read by json_each on the embedded file.
    static Statement oneOf(Engine engine, const QString& column, const QStringList& keys);
    // The keys as rows of a FROM item "k" with one column "value", a key named twice twice, bound
    // as one value in the same ways.
    static Statement keyRows(Engine engine, const QStringList& keys);
    // Runs that statement; fails unless every row was written (none for empty lists).
    ExecResult insertEach(const QString& table, const QStringList& keyColumns, const QList<QStringList>& keys,
                          const QStringList& columns, const QVariantList& values, const QStringList& keyForms = {});

    // `r` turned into a failure unless it changed exactly `expected` rows.
    static ExecResult requireCount(ExecResult r, qsizetype expected);

private:
    // The statements one set of keys takes: the condition text and the key values of each.
    struct Part {
        QString condition;
        QVariantList values;
        qsizetype keys = 0;
    };
    // A query reads its keys in one statement (on the embedded file a JSON array of them read by
    // json_each); a write goes by runs of keys there, so that its progress is heard as it goes.
    enum class Runs { One, Many };
    QList<Part> parts(const QString& column, const QStringList& keys, Runs runs) const;
    // One statement with its values.
    ExecResult run(const QString& sql, const QVariantList& values);

    Connection& m_c;
};

}  // namespace lumetra
