#pragma once

#include <QString>
#include <QStringList>

#include "core/WriteUnit.h"
#include "platform/Connection.h"
#include "platform/LoadedRow.h"
#include "platform/Recordset.h"
#include "records/RecordKindSpec.h"

namespace lumetra {

// The member's particulars shown in a record window's header.
struct RecordMemberHeader {
    bool found = false;
    QString name;
    QString identity;  // 当前身份 as stored
};

// The result of an add: the number the record was stored under (another one when the shown
// number was taken meanwhile).
struct RecordAddResult {
    WriteResult result;  // names the member when it had no row (any more)
    QString number;
};

// Reads and writes one record kind's table. Values are bound with their kinds; every write is
// checked, rows affected included; nothing is shown.
class RecordStore {
public:
    RecordStore(Connection& connection, const RecordKindSpec& spec) : m_connection(connection), m_spec(spec) {}

    bool header(const QString& member, RecordMemberHeader& header) const;
    // The member's records, history columns only, ordered by 记录编号.
    bool history(const QString& member, Recordset& rows) const;
    // The member's record of that number; false when the query fails or finds none.
    bool record(const QString& member, const QString& number, RecordValues& values) const;
    // Distinct values of a column over the whole table, in the order the engine groups them.
    QStringList usedValues(const QString& column) const;
    QStringList optionValues(const RecordField& field) const;

    std::optional<QString> nextNumber(const QString& member, bool batch) const;

    // A record of the kind as a window loads it (by 会员编号 and 记录编号), for the check of a change.
    LoadedRow loadedRow() const;

    // Every write first checks, inside its transaction, that the member has a row (none is
    // written otherwise, and the result names the member). With `loaded`, a successful write
    // leaves there the record as stored.
    // Inserts under `number`; a number found taken is replaced once by the next one, inside the
    // same transaction, which also runs the kind's after-save hook.
    RecordAddResult add(const QString& member, const QString& number, const RecordValues& values,
                        LoadedRow* loaded = nullptr) const;
    // Updates the member's record of that number: exactly one row, in one transaction with the
    // kind's after-save hook; with `loaded`, only while the stored record is still the one loaded
    // (the result's rowChange tells otherwise).
    WriteResult change(const QString& member, const QString& number, const RecordValues& values,
                       LoadedRow* loaded = nullptr) const;
    // Deletes the member's record of that number; finding none is no failure. With `loaded`, only
    // while the stored record is the one loaded (the result's rowChange is Changed otherwise).
    WriteResult remove(const QString& member, const QString& number, const LoadedRow* loaded = nullptr) const;
    // One record per member, in order, in one transaction, numbered by the batch form from one
    // query; nothing is written when one insert fails or one member has no row (any more).
    WriteResult addBatch(const QStringList& members, const RecordValues& values, QStringList* numbers = nullptr) const;

private:
    // A read of the header, the history or a number: retried with reconnection when the kind
    // asks for it.
    bool read(Recordset& rs, const QString& sql, const QVariantList& params, const QString& table) const;
    MemberHold memberHold() const;
    // The fields' columns, then the value columns that `values` holds.
    QStringList writtenColumns(const RecordValues& values) const;
    QString insertStatement(const QStringList& columns) const;
    QVariantList insertValues(const QStringList& columns, const QString& member, const QString& number,
                              const RecordValues& values) const;
    ExecResult insert(const WriteUnit::Held& held, const QString& member, const QString& number,
                      const RecordValues& values) const;

    Connection& m_connection;
    const RecordKindSpec& m_spec;
};

}  // namespace lumetra
