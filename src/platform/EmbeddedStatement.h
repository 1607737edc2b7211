#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QVariantList>

#include "platform/Connection.h"
#include "platform/Recordset.h"

struct sqlite3;
struct sqlite3_stmt;

namespace lumetra {

// Statements on the embedded file go straight to the engine through the driver's own handle:
// each value is copied once from the engine into the recordset's cells (texts stay UTF-8),
// with no QVariant per cell. Values, their types and NULLs are those the driver itself reads
// (integers as 64-bit, reals as double, texts, blobs as bytes, NULL as a null text), and the
// values are bound as the driver binds them. Writes of many rows bind each row straight into
// one prepared statement.
class EmbeddedStatement {
public:
    // The embedded driver's own handle, or null when the connection is not an embedded one.
    static sqlite3* handleOf(const QSqlDatabase& db);

    explicit EmbeddedStatement(sqlite3* db) : m_db(db) {}
    ~EmbeddedStatement();
    EmbeddedStatement(const EmbeddedStatement&) = delete;
    EmbeddedStatement& operator=(const EmbeddedStatement&) = delete;

    // Runs a query into a recordset; false with the driver's message in `error`.
    bool run(const QString& sql, const QVariantList& params, const Connection& c, const QString& tableHint,
             Recordset& rs, QString& error);

    // Runs one statement once per row of values, as the driver would (its messages, all values
    // bound or none); the rows changed add up in `r`, and a failure leaves those of the rows before.
    bool runEach(const QString& sql, const QList<QVariantList>& rows, const Connection& c, RowsChanged each,
                 ExecResult& r);

private:
    // Prepares the text's one statement (none when the text holds only blanks); a tail after it
    // is refused.
    bool prepare(const QString& sql, QString& error);
    // Binds exactly as many values as the statement has parameters.
    bool bindAll(const QVariantList& params, const Connection& c, QString& error);
    QString failure(const QString& what) const;
    bool bind(int at, const QVariant& v);
    bool bindText(int at, const QString& text);

    sqlite3* m_db;
    sqlite3_stmt* m_stmt = nullptr;
};

}  // namespace lumetra
