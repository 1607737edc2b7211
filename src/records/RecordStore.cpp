/*
 * Reads, numbers and writes the records of one kind, with table and columns taken from the kind's
 * spec. Column names are quoted into the SQL text, while values travel as parameters, so the order
 * of columns and the order of values must agree throughout. Writes run as callbacks of a
 * WriteUnit, which checks the members or the loaded row, and the callback's result decides the
 * outcome. A number from nextNumber() is only a proposal: add() settles the final one under the
 * table's lock, and addBatch() draws its own there.
 */
#include "records/RecordStore.h"

#include "core/DatabaseSession.h"
#include "members/IdentityShown.h"
#include "platform/BulkStatements.h"
#include "platform/ColumnCatalogue.h"
#include "platform/SqlDialect.h"
#include "records/RecordNumberer.h"

namespace lumetra {

namespace {
// These two columns are the key of a record and stay out of a kind's fields: insertStatement()
// puts them in front itself, so a field of the same name would list the column twice.
const QString kNumber = QStringLiteral("记录编号");
const QString kMember = QStringLiteral("会员编号");
const QString kNoNumber = QStringLiteral("record without a number");

// Names cannot be bound as parameters, so they are quoted into the statement text.
QString q(const QString& name) {
    return SqlDialect::quote(name);
}

// The values of `columns`, in their order.
QVariantList valuesOf(const QStringList& columns, const RecordValues& values) {
    // A column that `values` lacks still takes its place with an empty value; skipping it would
    // shift all later values to the wrong column.
    QVariantList out;
    out.reserve(columns.size());
    for (const QString& c : columns) out << values.value(c);
    return out;
}
}  // namespace

// Serves header() and history(). record(), usedValues() and optionValues() query once whatever the
// kind asks, and nextNumber() has its own loop.
bool RecordStore::read(Recordset& rs, const QString& sql, const QVariantList& params, const QString& table) const {
    if (!m_spec.retryQueries) return m_connection.query(rs, sql, params, table);
    return m_connection.queryWithRetries(rs, sql, params, table, [](Connection& c) { return ReconnectDatabase(c); });
}

// False means that the read failed; a member without a row gives true with `found` false. The old
// particulars are cleared in both cases, so a window cannot go on showing the previous member's
// name.
bool RecordStore::header(const QString& member, RecordMemberHeader& header) const {
    Recordset rs;
    // The alias gives the computed identity the plain column name by which it is read below.
    const bool ok =
        read(rs,
             QStringLiteral("SELECT \"姓名\", %1 AS \"当前身份\" FROM \"会员信息表\" WHERE \"会员编号\" = ?")
                 .arg(identityShownSql(QStringLiteral("\"会员信息表\".\"当前身份\""))),
             {member}, QStringLiteral("会员信息表"));
    header = {};
    if (!ok) return false;
    rs.moveFirst();
    header.found = !rs.eof();
    header.name = rs.text(QStringLiteral("姓名"));
    header.identity = rs.text(QStringLiteral("当前身份"));
    return true;
}

bool RecordStore::history(const QString& member, Recordset& rows) const {
    // A kind that names no history columns shows all columns the catalogue lists for its table.
    const QStringList columns =
        m_spec.historyColumns.isEmpty() ? ColumnCatalogue::columns(m_spec.table) : m_spec.historyColumns;
    QStringList quoted;
    for (const QString& c : columns) quoted << q(c);
    const QString sql = QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ? ORDER BY %4")
                            .arg(quoted.join(QStringLiteral(", ")), q(m_spec.table), q(kMember), q(kNumber));
    return read(rows, sql, {member}, m_spec.table);
}

// The member is part of the condition, so a number belonging to another member is not found.
// `values` is emptied before the query and stays empty on false. Only the fields' own columns are
// read, not their value columns.
bool RecordStore::record(const QString& member, const QString& number, RecordValues& values) const {
    QStringList quoted;
    for (const RecordField& f : m_spec.fields) quoted << q(f.column);
    Recordset rs;
    const QString sql = QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ? AND %4 = ?")
                            .arg(quoted.join(QStringLiteral(", ")), q(m_spec.table), q(kMember), q(kNumber));
    values.clear();
    if (!m_connection.query(rs, sql, {member, number}, m_spec.table)) return false;
    rs.moveFirst();
    if (rs.eof()) return false;
    for (const RecordField& f : m_spec.fields) values.insert(f.column, rs.value(f.column));
    return true;
}

QStringList RecordStore::usedValues(const QString& column) const {
    QStringList out;
    // The name goes into the SQL text, so a column the catalogue does not list ends here with an
    // empty list. A failed query gives the same empty list.
    if (!ColumnCatalogue::hasColumn(m_spec.table, column)) return out;
    Recordset rs;
    if (m_connection.query(rs, QStringLiteral("SELECT %1 FROM %2 GROUP BY %1").arg(q(column), q(m_spec.table)), {},
                           m_spec.table))
        for (const QList<QVariant>& row : rs.rows())
            // NULL and the empty text are one item.
            if (!out.contains(row.value(0).toString())) out << row.value(0).toString();
    return out;
}

// Unlike usedValues(), this keeps duplicates and empty texts as the option table holds them,
// sorted by the column.
QStringList RecordStore::optionValues(const RecordField& field) const {
    QStringList out;
    if (!ColumnCatalogue::hasColumn(field.optionTable, field.optionColumn)) return out;
    Recordset rs;
    if (m_connection.query(
            rs, QStringLiteral("SELECT %1 FROM %2 ORDER BY %1").arg(q(field.optionColumn), q(field.optionTable)), {},
            field.optionTable))
        for (const QList<QVariant>& row : rs.rows()) out << row.value(0).toString();
    return out;
}

std::optional<QString> RecordStore::nextNumber(const QString& member, bool batch) const {
    // The number shown before a save, read outside any write: a kind that asks for it tries again
    // on a new connection (a save takes its number inside its own unit, never reconnecting).
    const RecordNumberer numberer(m_connection, m_spec.table);
    const RecordNumbering& form = batch ? m_spec.batchNumbering : m_spec.singleNumbering;
    // With retries, attempts 1 and 2 use the present connection and attempts 3, 4 and 5 each
    // follow a reconnection. Without them a single failed read gives none.
    const int attempts = m_spec.retryQueries ? 5 : 1;
    for (int attempt = 1; attempt <= attempts; ++attempt) {
        if (attempt >= 3) ReconnectDatabase(m_connection);
        if (std::optional<QString> number = numberer.next(form, member)) return number;
    }
    return std::nullopt;
}

// The list depends on `values`, so a statement and its parameters must be built from the same
// ones. A field's column is listed even when `values` lacks it: callers pass the whole record,
// since a partial one would overwrite the other fields with empty values. A value column is added
// only when the field names one, `values` holds it and the table has it.
QStringList RecordStore::writtenColumns(const RecordValues& values) const {
    QStringList columns;
    for (const RecordField& f : m_spec.fields) columns << f.column;
    for (const RecordField& f : m_spec.fields)
        if (!f.valueColumn.isEmpty() && values.contains(f.valueColumn) &&
            ColumnCatalogue::hasColumn(m_spec.table, f.valueColumn))
            columns << f.valueColumn;
    return columns;
}

// For the columns 起始日期 and 截止日期 this gives four names, 记录编号 and 会员编号 first, and four marks.
// insertValues() must keep that order.
QString RecordStore::insertStatement(const QStringList& columns) const {
    QStringList quoted{q(kNumber), q(kMember)};
    QStringList marks{QStringLiteral("?"), QStringLiteral("?")};
    for (const QString& c : columns) {
        quoted << q(c);
        marks << QStringLiteral("?");
    }
    return QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
        .arg(q(m_spec.table), quoted.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
}

QVariantList RecordStore::insertValues(const QStringList& columns, const QString& member, const QString& number,
                                       const RecordValues& values) const {
    return QVariantList{number, member} + valuesOf(columns, values);
}

// The unnamed Held is what WriteUnit::run() hands its callback; asking for it ties the insert to a
// running unit. requireRows() checks the affected rows too, not just that the statement ran.
ExecResult RecordStore::insert(const WriteUnit::Held&, const QString& member, const QString& number,
                               const RecordValues& values) const {
    const QStringList columns = writtenColumns(values);
    return requireRows(m_connection.execute(insertStatement(columns), insertValues(columns, member, number, values)));
}

MemberHold RecordStore::memberHold() const {
    // The kind's after-save hook writes the member's row.
    return m_spec.afterSave ? MemberHold::Change : MemberHold::Keep;
}

// The key order, member then number, is the one in which add() and change() pass the key values to
// readAfterWrite().
LoadedRow RecordStore::loadedRow() const {
    return LoadedRow(m_spec.table, {kMember, kNumber});
}

RecordAddResult RecordStore::add(const QString& member, const QString& number, const RecordValues& values,
                                 LoadedRow* loaded) const {
    RecordAddResult out;
    out.number = number;
    // The record is read back into this local and copied to the caller's row only after the whole
    // unit succeeded, so a failed add leaves `loaded` as it was.
    LoadedRow stored;
    // A record without a number could never be chosen, changed or deleted again.
    if (number.trimmed().isEmpty()) {
        out.result.error = kNoNumber;
        return out;
    }
    // The table's write lock keeps the number check and the insert together.
    out.result = WriteUnit(m_connection)
                     .members({member}, memberHold())
                     .tables({m_spec.table})
                     .run([&](const WriteUnit::Held& held) -> WriteResult {
                         // Another workstation may have taken the number shown: then the next free one.
                         NumberSequence numbers =
                             RecordNumberer(m_connection, m_spec.table).sequence(m_spec.singleNumbering, member);
                         // take() gives the wanted number if it is still free. If the shown number
                         // ends in 0007, the highest so far, and was saved elsewhere meanwhile,
                         // this record goes under 0008. None means that the sequence failed, and
                         // its error becomes the result.
                         const std::optional<QString> free = numbers.take(number);
                         if (!free) return ExecResult{false, 0, numbers.error()};
                         out.number = *free;
                         ExecResult r = insert(held, member, out.number, values);
                         // Each step runs only if the one before succeeded, and the first failure
                         // is what the unit returns. Reading back comes last, so `stored` shows
                         // the row as the insert and the hook left it.
                         if (r && m_spec.afterSave) r = m_spec.afterSave(m_connection, held, member, values);
                         if (r) r = LoadedRow::readAfterWrite(m_connection, loaded, {member, out.number}, stored);
                         return r;
                     });
    if (out.result && loaded) *loaded = stored;
    return out;
}

WriteResult RecordStore::change(const QString& member, const QString& number, const RecordValues& values,
                                LoadedRow* loaded) const {
    QStringList sets;
    QVariantList params;
    for (const QString& c : writtenColumns(values)) {
        sets << q(c) + QStringLiteral(" = ?");
        params << m_connection.bindable(values.value(c));
    }
    // The order follows the statement: the SET values first, then number and member, the reverse
    // of record()'s condition. Neither key column is in SET, so a change cannot renumber a record
    // or move it to another member.
    params << number << member;
    const QString sql = QStringLiteral("UPDATE %1 SET %2 WHERE %3 = ? AND %4 = ?")
                            .arg(q(m_spec.table), sets.join(QStringLiteral(", ")), q(kNumber), q(kMember));
    LoadedRow stored;
    // Another workstation's change since the window loaded the record is not undone.
    const WriteResult out = WriteUnit(m_connection)
                                .members({member}, memberHold())
                                .unchanged(loaded)
                                .run([&](const WriteUnit::Held& held) -> WriteResult {
                                    // An update that meets no row counts as a failure here, in
                                    // contrast to remove(), and the hook is then not run.
                                    ExecResult r = requireRows(m_connection.execute(sql, params));
                                    if (r && m_spec.afterSave) r = m_spec.afterSave(m_connection, held, member, values);
                                    if (r)
                                        r = LoadedRow::readAfterWrite(m_connection, loaded, {member, number}, stored);
                                    return r;
                                });
    if (out && loaded) *loaded = stored;
    return out;
}

WriteResult RecordStore::remove(const QString& member, const QString& number, const LoadedRow* loaded) const {
    // A removal leaves nothing that needs its member: no member row is held, so removing a record
    // of a member removed meanwhile finds none and is no failure; nor is a record removed
    // meanwhile. A record changed meanwhile (or another under its number) is kept.
    WriteResult r = WriteUnit(m_connection).unchanged(loaded).run([&](const WriteUnit::Held&) -> WriteResult {
        return m_connection.execute(
            QStringLiteral("DELETE FROM %1 WHERE %2 = ? AND %3 = ?").arg(q(m_spec.table), q(kMember), q(kNumber)),
            {member, number});
    });
    // Only a row already gone is turned into success, with 0 rows affected. RowChange::Changed
    // passes through as it is, so the caller learns that the record was kept.
    if (r.rowChange == RowChange::Removed) return ExecResult{true, 0, {}};
    return r;
}

WriteResult RecordStore::addBatch(const QStringList& members, const RecordValues& values, QStringList* numbers) const {
    return WriteUnit(m_connection)
        .members(members)
        .tables({m_spec.table})
        .run([&](const WriteUnit::Held&) -> WriteResult {
            const RecordNumberer numberer(m_connection, m_spec.table);
            // Taken under the table's lock, so no other add can use these numbers before the
            // insert. The list runs parallel to `members`: with a yearly form whose highest number
            // ends in 0007, three members get 0008, 0009 and 0010.
            const std::optional<QStringList> given = numberer.nextForMembers(m_spec.batchNumbering, members);
            if (!given) return ExecResult{false, 0, numberer.error()};
            // One blank number refuses the whole batch before anything is inserted.
            for (const QString& number : *given)
                if (number.trimmed().isEmpty()) return ExecResult{false, 0, kNoNumber};
            const QStringList columns = writtenColumns(values);
            // One statement for the whole batch; every record must be written.
            const ExecResult total = BulkStatements(m_connection)
                                         .insertEach(m_spec.table, {kNumber, kMember}, {*given, members}, columns,
                                                     valuesOf(columns, values));
            if (total && numbers) *numbers = *given;
            return total;
        });
}

}  // namespace lumetra
