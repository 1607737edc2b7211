/*
 * Reads and writes the rows of 会员信息表 with statements built from the column catalogue. Values for
 * single rows and for sets of members pass through writableColumns before their names enter any
 * SQL. The changes to sets of members share updateEach, which holds the members and writes all of
 * them or none. Bringing members back to the register takes its own path, because the right needed
 * and the columns emptied depend on the state each member is in. The overloads that take a
 * WriteUnit::Held join the caller's unit, so their writes succeed or fail with the rest of it.
 */
#include "members/MemberTable.h"

#include "core/WriteUnit.h"
#include "platform/BulkStatements.h"
#include "platform/ColumnCatalogue.h"
#include "platform/Connection.h"
#include "platform/Money.h"
#include "platform/Recordset.h"
#include "platform/SqlDialect.h"

namespace lumetra {

namespace {

const QString kTable = QStringLiteral("会员信息表");
const QString kIdentityTable = QStringLiteral("会员身份选项表");
const QString kNumber = QStringLiteral("会员编号");
const QString kIdentityName = QStringLiteral("身份名称");

QString q(const QString& name) {
    return SqlDialect::quote(name);
}

// Callers that want no text pass null.
void setError(QString* error, const QString& text) {
    if (error) *error = text;
}

}  // namespace

QString MemberRecord::number() const {
    return text(kNumber);
}
QString MemberRecord::registerState() const {
    return text(QStringLiteral("在册状态"));
}
bool MemberRecord::isDeleted() const {
    // Any other text, the empty one included, counts as not deleted.
    return text(QStringLiteral("删除状态")) == QStringLiteral("已删除");
}
QString MemberRecord::organisationPath() const {
    return text(QStringLiteral("所属工会"));
}
QString MemberRecord::identityCode() const {
    return text(QStringLiteral("当前身份"));
}

// The left join keeps a member whose identity code has no row in the options table. A failed query
// and an unknown number both give nullopt, so the result alone does not tell them apart.
std::optional<MemberRecord> MemberTable::read(const QString& memberNumber) const {
    QStringList fields;
    const QStringList columns = ColumnCatalogue::columns(kTable);
    // Each column carries its table's name, so a column that both tables have is not ambiguous in
    // the join.
    for (const QString& c : columns) fields << q(kTable) + QLatin1Char('.') + q(c);
    fields << q(kIdentityTable) + QLatin1Char('.') + q(kIdentityName) + QStringLiteral(" AS ") + q(kIdentityName);
    const QString sql = QStringLiteral("SELECT %1 FROM %2 LEFT JOIN %3 ON %3.%4 = %2.%5 WHERE %2.%6 = ?")
                            .arg(fields.join(QStringLiteral(", ")), q(kTable), q(kIdentityTable),
                                 q(QStringLiteral("身份编号")), q(QStringLiteral("当前身份")), q(kNumber));
    Recordset rs;
    if (!m_c.query(rs, sql, {memberNumber}, kTable)) return std::nullopt;
    rs.moveFirst();
    if (rs.eof()) return std::nullopt;
    MemberRecord record;
    for (const QString& c : columns) record.values.insert(c, rs.value(c));
    record.identityName = rs.text(kIdentityName);
    return record;
}

bool MemberTable::exists(const QString& memberNumber) const {
    // Members in the recycle bin count too, as 删除状态 is not looked at; isListed leaves them out.
    return m_c.scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = ?").arg(q(kTable), q(kNumber)), {memberNumber})
               .toInt() > 0;
}

QString MemberTable::identityName(const QString& identityCode) const {
    return m_c
        .scalar(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?")
                    .arg(q(kIdentityName), q(kIdentityTable), q(QStringLiteral("身份编号"))),
                {identityCode})
        .toString();
}

namespace {
// Every name a column of the table the engine does not number (and not `also`); every amount of
// money within the bounds a money box takes.
bool writableColumns(const QHash<QString, QVariant>& values, const QString& also, QString* error) {
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        // The names go into the statement's text, so only those the catalogue knows may pass. The
        // updates give 会员编号 as `also`, which keeps a member's number from being changed; the
        // insert gives an empty name because it must write that column.
        if (it.key() == QStringLiteral("会员ID") || it.key() == also || !ColumnCatalogue::hasColumn(kTable, it.key())) {
            setError(error, QStringLiteral("not a writable column: ") + it.key());
            return false;
        }
        // A column that holds no money gets a default Money, so the one test below serves both
        // kinds; a money value that cannot be read gives nullopt and is refused.
        const std::optional<Money> amount =
            ColumnCatalogue::isMoneyColumn(kTable, it.key()) ? Money::fromBound(it.value()) : Money();
        if (!amount || !amount->inBounds()) {
            setError(error, moneyBoundsError());
            return false;
        }
    }
    return true;
}

// "col = ?, ..." in table order, so one map always gives the same statement; the values go to `bound`.
QString assignmentList(const QHash<QString, QVariant>& values, QVariantList& bound) {
    // The values are appended in the order of their marks; a caller adds the values of its WHERE
    // only afterwards.
    QStringList assignments;
    for (const QString& c : ColumnCatalogue::columns(kTable)) {
        if (!values.contains(c)) continue;
        assignments << q(c) + QStringLiteral(" = ?");
        bound << values.value(c);
    }
    return assignments.join(QStringLiteral(", "));
}
}  // namespace

// For callers without a unit of their own: opens one and runs the other overload inside it. The
// text passes through `why`, so `error` is written only when the unit as a whole failed.
bool MemberTable::insert(const QHash<QString, QVariant>& values, QString* error) {
    QString why;
    const WriteResult r = WriteUnit(m_c).run([&](const WriteUnit::Held& held) -> WriteResult {
        const bool inserted = insert(held, values, &why);
        return ExecResult{inserted, inserted ? 1 : 0, why};
    });
    if (!r) setError(error, r.error);
    return r.ok;
}

// The Held argument is not read; it is there because run hands one to its callback, which ties the
// call to a running unit.
bool MemberTable::insert(const WriteUnit::Held&, const QHash<QString, QVariant>& values, QString* error) {
    // A map without the key ends here too, since the missing value converts to an empty text.
    if (values.value(kNumber).toString().isEmpty()) {
        setError(error, QStringLiteral("会员编号 is empty"));
        return false;
    }
    if (!writableColumns(values, QString(), error)) return false;
    // Columns in table order, so one map always gives the same statement.
    QStringList names;
    // Names, marks and values grow together; skipping a column in just one of them would shift
    // values into the wrong columns.
    QStringList marks;
    QVariantList bound;
    for (const QString& c : ColumnCatalogue::columns(kTable)) {
        if (!values.contains(c)) continue;
        names << q(c);
        marks << QStringLiteral("?");
        bound << values.value(c);
    }
    const ExecResult r =
        m_c.execute(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                        .arg(q(kTable), names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))),
                    bound);
    const ExecResult checked = requireRows(r);
    if (!checked.ok) setError(error, checked.error);
    return checked.ok;
}

bool MemberTable::isListed(const QString& memberNumber) const {
    const std::optional<MemberRecord> member = read(memberNumber);
    return member && !member->isDeleted();
}

bool MemberTable::update(const WriteUnit::Held&, const QString& memberNumber, const QHash<QString, QVariant>& values,
                         QString* error) {
    // An empty map would leave SET without assignments; it returns false and sets no error text.
    if (values.isEmpty() || !writableColumns(values, kNumber, error)) return false;
    QVariantList bound;
    const QString assignments = assignmentList(values, bound);
    // Last, because the mark in the WHERE follows those of the assignments.
    bound << memberNumber;
    const ExecResult r = requireRows(
        m_c.execute(QStringLiteral("UPDATE %1 SET %2 WHERE %3 = ?").arg(q(kTable), assignments, q(kNumber)), bound));
    if (!r.ok) setError(error, r.error);
    return r.ok;
}

// Applies one set of assignments to all the members; `values` must match the marks in
// `assignments` in number and order. The "%1" put in for the WHERE survives arg, which replaces
// its places in a single pass, and is left for BulkStatements to fill.
bool MemberTable::updateEach(const QStringList& memberNumbers, const QString& assignments, const QVariantList& values,
                             QString* error, const std::function<void(int, int)>& progress, InRecycleBin inBin) {
    // Repeats must go because the rows written are compared with this count: A, A, B would ask for
    // 3 rows while only 2 exist.
    const QStringList members = BulkStatements::distinct(memberNumbers);
    const int total = int(members.size());
    WriteUnit unit(m_c);
    unit.members(members, MemberHold::Change);
    // undelete asks for this, as its members are expected to be in the recycle bin.
    if (inBin == InRecycleBin::BroughtBack) unit.bringingBackFromRecycleBin();
    const WriteResult r = unit.run([&](const WriteUnit::Held&) -> WriteResult {
        // One statement for the whole set (per run of members on the embedded file); every
        // member's row must be among the rows written.
        return BulkStatements::requireCount(
            BulkStatements(m_c).execute(
                QStringLiteral("UPDATE %1 SET %2 WHERE %3").arg(q(kTable), assignments, QStringLiteral("%1")),
                q(kNumber), members, values, {},
                [&](qsizetype done) {
                    if (progress) progress(int(done), total);
                }),
            members.size());
    });
    if (!r) setError(error, r.error);
    return r.ok;
}

bool MemberTable::setColumns(const QStringList& memberNumbers, const QHash<QString, QVariant>& values,
                             const std::function<void(int, int)>& progress, QString* error) {
    if (values.isEmpty() || !writableColumns(values, kNumber, error)) return false;
    QVariantList bound;
    const QString assignments = assignmentList(values, bound);
    return updateEach(memberNumbers, assignments, bound, error, progress);
}

bool MemberTable::softDelete(const QStringList& memberNumbers, QString* error) {
    // Only the mark is written; the row and its other columns stay, which is what lets undelete
    // bring the member back.
    return updateEach(memberNumbers, q(QStringLiteral("删除状态")) + QStringLiteral(" = ?"), {QStringLiteral("已删除")},
                      error);
}

namespace {
// What bringing back a member in state `was` asks and empties: the right (none for any other
// state) and the assignments that follow the state's.
struct RestoreStep {
    QString right;
    // Begins with a comma when not empty, as it is appended to the assignment of 在册状态.
    QString emptied;
};
// For 亡故 the finished list reads, apart from quoting, 在册状态 = ?, 亡故原因 = ''. The emptied column adds
// no mark, so one bound value serves every state.
RestoreStep restoreStep(const QString& was) {
    if (was == QStringLiteral("亡故"))
        return {QStringLiteral("亡故管理"),
                QStringLiteral(", ") + q(QStringLiteral("亡故原因")) + QStringLiteral(" = ''")};
    if (was == QStringLiteral("转出"))
        return {QStringLiteral("转出登记"),
                QStringLiteral(", ") + q(QStringLiteral("去向工会")) + QStringLiteral(" = ''")};
    return {};
}
}  // namespace

// Runs in three passes inside one unit: read the states, check the rights for all of them, then
// write. Only 在册状态 and the emptied column change; 删除状态 is left alone.
RestoreOutcome MemberTable::restoreToRegister(const QStringList& memberNumbers,
                                              const std::function<bool(const QString&)>& holds) {
    RestoreOutcome out;
    const QString stateName = QStringLiteral("在册状态");
    const QString state = q(stateName);
    const QStringList members = BulkStatements::distinct(memberNumbers);
    BulkStatements bulk(m_c);
    const WriteResult written =
        WriteUnit(m_c).members(members, MemberHold::Change).run([&](const WriteUnit::Held&) -> WriteResult {
            // Read while the members are held, so the states that decide the rights are those the
            // update replaces.
            QHash<QString, QString> stateOf;
            if (!bulk.query(QStringLiteral("SELECT %1, %2 FROM %3 WHERE %4")
                                .arg(q(kNumber), state, q(kTable), QStringLiteral("%1")),
                            q(kNumber), members, kTable, [&](Recordset& rs) {
                                for (rs.moveFirst(); !rs.eof(); rs.moveNext())
                                    stateOf.insert(rs.text(kNumber), rs.text(stateName));
                            }))
                return ExecResult{false, 0, m_c.lastError()};
            // The members by the state they were in, each state with the right it asks and what it empties.
            QStringList states;
            QHash<QString, QStringList> byState;
            for (const QString& number : members) {
                const QString was = stateOf.value(number);
                // `states` keeps the order of first appearance, which a QHash does not, so the
                // missing right reported follows the order of the members given.
                if (!byState.contains(was)) states << was;
                byState[was] << number;
            }
            // All rights are checked before the first update; one missing right refuses the whole
            // set, including members whose state asks for none.
            for (const QString& was : states) {
                const QString right = restoreStep(was).right;
                if (!right.isEmpty() && !holds(right)) {
                    out.result = RestoreOutcome::Refused;
                    out.missingRight = right;
                    return ExecResult{false, 0, {}};
                }
            }
            // One update per state: with A1 亡故, A2 转出 and A3 亡故, the first writes A1 and A3, the
            // second A2.
            for (const QString& was : states) {
                const QString assignments = state + QStringLiteral(" = ?") + restoreStep(was).emptied;
                const QStringList group = byState.value(was);
                const ExecResult r = BulkStatements::requireCount(
                    bulk.execute(
                        QStringLiteral("UPDATE %1 SET %2 WHERE %3").arg(q(kTable), assignments, QStringLiteral("%1")),
                        q(kNumber), group, {QStringLiteral("在册")}),
                    group.size());
                // The number in front is the group's first member and marks the group; the row
                // that failed may be another.
                if (!r.ok) return ExecResult{false, 0, group.first() + QStringLiteral(": ") + r.error};
            }
            return ExecResult{true, 0, {}};
        });
    // A refusal also makes `written` false, but with no error text, so it has to be told apart
    // before the failure branch.
    if (out.result == RestoreOutcome::Refused) return out;
    if (!written) {
        out.error =
            written.vanished.isEmpty() ? written.error : written.vanished.first() + QStringLiteral(": no such member");
        return out;
    }
    // Set only after the unit has succeeded, so Restored means that every group was written.
    out.result = RestoreOutcome::Restored;
    return out;
}

bool MemberTable::undelete(const QStringList& memberNumbers, QString* error) {
    // Clears the mark to the empty text that a new member starts with; 在册状态 stays as it was before
    // the deletion.
    return updateEach(memberNumbers, q(QStringLiteral("删除状态")) + QStringLiteral(" = ?"), {QStringLiteral("")},
                      error, {}, InRecycleBin::BroughtBack);
}

}  // namespace lumetra
