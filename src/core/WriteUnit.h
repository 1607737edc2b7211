#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

#include "platform/Connection.h"
#include "platform/Recordset.h"

namespace lumetra {

class LoadedRow;

// A write that names members who may have left the register meanwhile (another workstation
// initialised the database or purged them): `vanished` names those without a row, and then
// nothing was written.
struct WriteResult : ExecResult {
    WriteResult() = default;
    WriteResult(ExecResult r) : ExecResult(std::move(r)) {}  // NOLINT: a write's result as is
    QStringList vanished;
    // Members whose rows the write would change but that are in the recycle bin (删除状态
    // 已删除, moved there by another workstation); then nothing was written.
    QStringList deleted;
    // What the operator is told of a failed write: the vanished members, the deleted ones, or
    // else `otherwise` in failureText()'s form (a lost connection named, the engine's text on the
    // last line).
    QString failureMessage(const QString& otherwise) const;
};

// What the operator is told when a save's members are no longer in the register.
QString vanishedMembersMessage(const QStringList& vanished);
// What the operator is told when a save's members were moved to the recycle bin meanwhile.
QString deletedMembersMessage(const QStringList& deleted);

// How a write holds the member rows it names until it ends (on the server; the embedded file's
// write lock holds everything): Keep — the rows must stay as they are (FOR SHARE); Change — the
// write updates them (FOR NO KEY UPDATE); Remove — the write deletes them (FOR UPDATE).
enum class MemberHold { Keep, Change, Remove };

// The one way a store writes. run() opens the transaction (on the embedded file BEGIN
// IMMEDIATE, which holds the file's write lock from the start), holds the member rows the write
// names in ascending key order (every one must still have a row, else the result names the
// vanished), then takes the write locks of the tables it names in one fixed order (lockOrder()),
// runs the checks, then the write, and commits; anything that fails rolls the whole unit back.
// Since every write takes its holds in the same order, two writes wait for each other and never
// in a circle. A server connection found lost is opened again before the unit begins (once);
// never inside it: a connection dropped while it runs fails it, and trying again repeats it whole.
//
// Only a unit writes: the write run() calls is given the unit's Held, and every statement that
// changes a row lies in a body that takes one (the write itself, or a routine it hands its Held
// to); tst_layering refuses any other, but for the whole-database work (creation, upgrade,
// backup and restore) that keeps its own transaction.
class WriteUnit {
public:
    // Proof that the code holding it runs inside a unit, after its holds and checks.
    class Held {
    public:
        Held(const Held&) = delete;
        Held& operator=(const Held&) = delete;

    private:
        friend class WriteUnit;
        Held() = default;
    };

    explicit WriteUnit(Connection& connection) : m_c(connection) {}

    // The members whose rows the write names (a member named twice is held once, the strongest).
    WriteUnit& members(const QStringList& memberNumbers, MemberHold hold = MemberHold::Keep);
    // Columns of the held member rows that the write needs: read by the hold itself rather than
    // again, one row per held member (会员编号 first, then these), in heldRows() inside run().
    WriteUnit& readHeld(const QStringList& columns);
    const Recordset& heldRows() const { return m_heldRows; }
    // A Change of members in the recycle bin is refused (the result names them, in byte order)
    // unless the write brings them back from it: the hold reads their 删除状态 with the rows.
    WriteUnit& bringingBackFromRecycleBin();
    // Every member row at once (a write over the whole register): the member table is taken
    // before anything else, waiting for every write that holds one of its rows.
    WriteUnit& allMembers();
    // Tables (names of the system's own) whose write lock the unit holds until it ends, so that a
    // read-check-write inside it cannot interleave with another workstation's (numbers, months).
    WriteUnit& tables(const QStringList& names);
    // The row a window loaded must still be stored as loaded (LoadedRow::verify()); otherwise the
    // result's rowChange says whether it was changed or removed. Null `loaded`: a new row, passes.
    WriteUnit& unchanged(const LoadedRow* loaded);
    // A step run after the holds and before the write, inside the transaction. Its failure ends
    // the unit, nothing written.
    WriteUnit& check(std::function<WriteResult()> step);

    WriteResult run(const std::function<WriteResult(const Held&)>& write);

    // The order in which the tables are locked; a table not listed comes after them, by name.
    static const QStringList& lockOrder();

private:
    WriteResult holdMembers();
    WriteResult lockTables();

    Connection& m_c;
    QStringList m_members;
    MemberHold m_hold = MemberHold::Keep;
    bool m_allMembers = false;
    bool m_bringingBack = false;
    QStringList m_tables;
    QList<std::function<WriteResult()>> m_checks;
    QStringList m_heldColumns;
    Recordset m_heldRows;
};

}  // namespace lumetra
