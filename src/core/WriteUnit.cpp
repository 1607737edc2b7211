#include "core/WriteUnit.h"

#include <QSet>
#include <algorithm>

#include "platform/BulkStatements.h"
#include "platform/EngineRefusal.h"
#include "platform/LoadedRow.h"
#include "platform/Recordset.h"
#include "platform/SqlDialect.h"

namespace lumetra {

namespace {
const QString kMembers = QStringLiteral("会员信息表");
const QString kNumber = QStringLiteral("会员编号");
const QString kState = QStringLiteral("删除状态");
const QString kDeleted = QStringLiteral("已删除");

QString q(const QString& name) {
    return SqlDialect::quote(name);
}

}  // namespace

QString WriteResult::failureMessage(const QString& otherwise) const {
    if (!vanished.isEmpty()) return vanishedMembersMessage(vanished);
    return deleted.isEmpty() ? failureText(otherwise, error) : deletedMembersMessage(deleted);
}

namespace {
// “M001”、“M002”: a long list is cut, the operator needs to know which members, not every number.
QString namedMembers(const QStringList& numbers) {
    constexpr qsizetype kNamed = 5;
    QStringList quoted;
    for (const QString& n : numbers.mid(0, kNamed)) quoted << QStringLiteral("“%1”").arg(n);
    return quoted.join(QStringLiteral("、")) + (numbers.size() > kNamed ? QStringLiteral("等") : QString());
}
}  // namespace

QString vanishedMembersMessage(const QStringList& vanished) {
    return QStringLiteral("会员%1已不存在（可能已被其他工作站删除），数据未保存！").arg(namedMembers(vanished));
}

QString deletedMembersMessage(const QStringList& deleted) {
    return QStringLiteral("会员%1已在其他工作站被删除，数据未保存！").arg(namedMembers(deleted));
}

WriteUnit& WriteUnit::members(const QStringList& memberNumbers, MemberHold hold) {
    m_members << memberNumbers;
    m_hold = std::max(m_hold, hold);
    return *this;
}

WriteUnit& WriteUnit::readHeld(const QStringList& columns) {
    m_heldColumns << columns;
    return *this;
}

WriteUnit& WriteUnit::bringingBackFromRecycleBin() {
    m_bringingBack = true;
    return *this;
}

WriteUnit& WriteUnit::allMembers() {
    m_allMembers = true;
    return *this;
}

WriteUnit& WriteUnit::tables(const QStringList& names) {
    m_tables << names;
    return *this;
}

WriteUnit& WriteUnit::unchanged(const LoadedRow* loaded) {
    if (loaded) m_checks << [&c = m_c, loaded]() -> WriteResult { return loaded->verify(c); };
    return *this;
}

WriteUnit& WriteUnit::check(std::function<WriteResult()> step) {
    m_checks << std::move(step);
    return *this;
}

const QStringList& WriteUnit::lockOrder() {
    // The member table first (its rows are held before any table), then the tables of what is
    // recorded about members, then the dues and the logs.
    static const QStringList order = {
        kMembers,
        QStringLiteral("会员简历表"),
        QStringLiteral("会员任职记录表"),
        QStringLiteral("家庭成员表"),
        QStringLiteral("考勤记录表"),
        QStringLiteral("培训记录表"),
        QStringLiteral("违纪记录表"),
        QStringLiteral("会员奖惩记录表"),
        QStringLiteral("会员考评记录表"),
        QStringLiteral("会员慰问记录表"),
        QStringLiteral("会员考察记录表"),
        QStringLiteral("帮扶记录表"),
        QStringLiteral("被谈话记录表"),
        QStringLiteral("会员政审对象信息表"),
        QStringLiteral("会员转出记录表"),
        QStringLiteral("收费登记表"),
        QStringLiteral("收费明细表"),
        QStringLiteral("会费预交信息表"),
        QStringLiteral("会员缴费记录表"),
        QStringLiteral("已删除会员编号表"),
    };
    return order;
}

WriteResult WriteUnit::holdMembers() {
    if (m_allMembers) {
        // Waits for every write that holds a member row, and keeps new ones out until the end.
        if (m_c.engine() == Engine::Server &&
            !m_c.execute(QStringLiteral("LOCK TABLE %1 IN EXCLUSIVE MODE").arg(q(kMembers))))
            return ExecResult{false, 0, m_c.lastError()};
        return ExecResult{true, 0, {}};
    }
    if (m_members.isEmpty()) return ExecResult{true, 0, {}};
    const QStringList wanted = BulkStatements::distinct(m_members);
    const bool server = m_c.engine() == Engine::Server;
    // On the server the rows are locked one by one as the statement reaches them, in the order
    // of the list it is given: ascending by their bytes. (The embedded file's write lock already
    // holds them.)
    QStringList inByteOrder = wanted;
    std::sort(inByteOrder.begin(), inByteOrder.end(),
              [](const QString& a, const QString& b) { return a.toUtf8() < b.toUtf8(); });
    // The named members' rows with `columns`.
    const auto held = [&](const QString& columns) -> BulkStatements::Statement {
        if (!server) {
            const BulkStatements::Statement named = BulkStatements::oneOf(m_c.engine(), q(kNumber), wanted);
            return {QStringLiteral("SELECT %1 FROM %2 WHERE %3").arg(columns, q(kMembers), named.sql), named.params};
        }
        QString lock = QStringLiteral(" FOR UPDATE");
        if (m_hold == MemberHold::Keep) lock = QStringLiteral(" FOR SHARE");
        if (m_hold == MemberHold::Change) lock = QStringLiteral(" FOR NO KEY UPDATE");
        // A locking subquery is never merged into the join: each key is looked up, and its row
        // locked, in the list's order.
        const BulkStatements::Statement keys = BulkStatements::keyRows(Engine::Server, inByteOrder);
        return {QStringLiteral("SELECT h.* FROM %1 CROSS JOIN LATERAL (SELECT %2 FROM %3 WHERE %4 = k.value%5) AS h")
                    .arg(keys.sql, columns, q(kMembers), q(kNumber), lock),
                keys.params};
    };
    // The named members that are (or, with `in` false, are not) among `found`, in byte order.
    const auto namedBy = [&](const QSet<QString>& found, bool in) {
        QStringList out;
        for (const QString& n : inByteOrder)
            if (found.contains(n) == in) out << n;
        return out;
    };
    // Every named member must have a row; those missing are named.
    const auto vanishedUnless = [&](const QSet<QString>& found) -> WriteResult {
        WriteResult r;
        r.vanished = namedBy(found, false);
        r.ok = r.vanished.isEmpty();
        if (!r.ok) r.error = QStringLiteral("no member ") + r.vanished.join(QStringLiteral(", "));
        return r;
    };
    // Only 恢复数据 changes a row in the recycle bin (the purge removes it, a Remove hold): any
    // other Change reads the rows' 删除状态 with the hold and is refused for those in the bin.
    const bool refuseDeleted = m_hold == MemberHold::Change && !m_bringingBack;
    if (!m_heldColumns.isEmpty() || refuseDeleted) {
        // The rows the unit reads come back with the hold; the missing are those not among them.
        QStringList columns{q(kNumber)};
        for (const QString& c : m_heldColumns) columns << q(c);
        if (refuseDeleted) columns << q(kState);
        const BulkStatements::Statement rows = held(columns.join(QStringLiteral(", ")));
        if (!m_c.query(m_heldRows, rows.sql, rows.params, kMembers)) return ExecResult{false, 0, m_c.lastError()};
        QSet<QString> found, deleted;
        for (m_heldRows.moveFirst(); !m_heldRows.eof(); m_heldRows.moveNext()) {
            found.insert(m_heldRows.text(kNumber));
            if (refuseDeleted && m_heldRows.text(kState) == kDeleted) deleted.insert(m_heldRows.text(kNumber));
        }
        if (m_heldRows.recordCount() != wanted.size()) return vanishedUnless(found);
        WriteResult r;
        r.deleted = namedBy(deleted, true);
        r.ok = r.deleted.isEmpty();
        if (!r.ok) r.error = QStringLiteral("deleted member ") + r.deleted.join(QStringLiteral(", "));
        return r;
    }
    // Only a count comes back: on the server of the rows held, on the embedded file of the named
    // numbers that have a row. When it falls short, the rows are held and read again to name the
    // missing (one may have come back meanwhile).
    BulkStatements::Statement count;
    if (server) {
        count = held(q(kNumber));
        count.sql = QStringLiteral("SELECT COUNT(*) FROM (%1) AS held").arg(count.sql);
    } else {
        count = BulkStatements::keyRows(m_c.engine(), wanted);
        count.sql =
            QStringLiteral("SELECT COUNT(*) FROM %1 JOIN %2 ON %3 = k.value").arg(count.sql, q(kMembers), q(kNumber));
    }
    Recordset rs;
    if (!m_c.query(rs, count.sql, count.params)) return ExecResult{false, 0, m_c.lastError()};
    rs.moveFirst();
    if (!rs.eof() && rs.value(0).toLongLong() == wanted.size()) return ExecResult{true, 0, {}};
    const BulkStatements::Statement again = held(q(kNumber));
    if (!m_c.query(rs, again.sql, again.params, kMembers)) return ExecResult{false, 0, m_c.lastError()};
    QSet<QString> found;
    for (rs.moveFirst(); !rs.eof(); rs.moveNext()) found.insert(rs.text(kNumber));
    return vanishedUnless(found);
}

WriteResult WriteUnit::lockTables() {
    // The embedded transaction holds the whole file's write lock from its start.
    if (m_c.engine() != Engine::Server) return ExecResult{true, 0, {}};
    QStringList tables = BulkStatements::distinct(m_tables);
    const QStringList& order = lockOrder();
    const auto rank = [&order](const QString& t) {
        const qsizetype at = order.indexOf(t);
        return at < 0 ? order.size() : at;
    };
    std::sort(tables.begin(), tables.end(),
              [&rank](const QString& a, const QString& b) { return rank(a) != rank(b) ? rank(a) < rank(b) : a < b; });
    for (const QString& t : tables)
        if (!m_c.lockTable(t)) return ExecResult{false, 0, m_c.lastError()};
    return ExecResult{true, 0, {}};
}

WriteResult WriteUnit::run(const std::function<WriteResult(const Held&)>& write) {
    TransactionGuard tx(m_c);
    if (!tx.active()) return ExecResult{false, 0, m_c.lastError()};
    WriteResult r = holdMembers();
    if (r) r = lockTables();
    for (const auto& step : m_checks)
        if (r) r = step();
    if (r) r = write(Held());
    if (r && !tx.commit()) r = ExecResult{false, 0, m_c.lastError()};
    return r;
}

}  // namespace lumetra
