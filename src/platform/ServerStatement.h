#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QVariantList>
#include <functional>

#include "platform/Connection.h"
#include "platform/Recordset.h"

typedef struct pg_conn PGconn;

namespace lumetra {

// Statements on the server go straight to libpq through the driver's own connection (same
// session, same transaction). A query's rows are taken as they arrive and each value is copied
// once from its text into the recordset's cells, so libpq never holds the whole result beside
// the recordset. The driver itself makes a QVariant of every cell, which costs three times the
// server's own time on a long list. Values, types and NULLs are those the driver reads (the same type table, its
// readings of numbers, dates and bytes); dates and time stamps are read once per distinct text.
// Values are sent as parameters apart from the statement, each as the text the driver would
// have written for it, so the server gives them the same types.
class ServerStatement {
public:
    // The driver's own connection, when it is a libpq one that is free for a statement (no other
    // result still being read from it); null otherwise.
    static PGconn* handleOf(const QSqlDatabase& db);

    explicit ServerStatement(PGconn* conn) : m_conn(conn) {}

    // Runs one query into a recordset; false with the server's message in `error`.
    bool run(const QString& sql, const QVariantList& params, const Connection& c, const QString& tableHint,
             Recordset& rs, QString& error);
    // Runs a query of a text key and a bytes value, handing each row to `each`; the bytes come
    // as the server holds them (a binary result), not as hex text to be unescaped.
    bool runKeyedBytes(const QString& sql, const QVariantList& params, const Connection& c,
                       const std::function<void(const QString& key, const QByteArray& bytes)>& each, QString& error);
    // Runs a statement whose rows are not kept; the rows it changed in `r`.
    bool exec(const QString& sql, const QVariantList& params, const Connection& c, ExecResult& r);
    // Runs one statement, prepared once, for each row of values in turn; stops at the first that
    // fails or changes other rows than `each` asks for. The rows changed add up in `r`.
    bool execEach(const QString& sql, const QList<QVariantList>& rows, const Connection& c, RowsChanged each,
                  ExecResult& r);

private:
    PGconn* m_conn;
};

}  // namespace lumetra
