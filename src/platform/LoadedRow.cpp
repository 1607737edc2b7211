/*
 * Reads one table row by its key, keeps its values, and later compares them with the row as it
 * then stands. load() and verify() both go through read(), so the two value lists share the
 * catalogue's column order and can be compared position by position. The state that load() leaves
 * decides how verify() answers.
 */
#include "platform/LoadedRow.h"

#include "platform/ColumnCatalogue.h"
#include "platform/Recordset.h"
#include "platform/SqlDialect.h"

namespace lumetra {

namespace {
// NULL equals only NULL, so a column that went from NULL to 0 or to empty text counts as changed.
bool sameValue(const QVariant& a, const QVariant& b) {
    if (a.isNull() || b.isNull()) return a.isNull() == b.isNull();
    return a == b;
}
}  // namespace

// A row that is not found is a success with `values` empty. A table without catalogue columns, or
// a key whose length differs from the key columns, fails before any statement is sent.
bool LoadedRow::read(Connection& c, const QVariantList& key, bool hold, std::optional<QVariantList>& values) const {
    values.reset();
    QStringList columns;
    for (const QString& name : ColumnCatalogue::columns(m_table)) columns << SqlDialect::quote(name);
    QStringList where;
    // The placeholders follow m_keyColumns, so the key values must come in that same order.
    for (const QString& k : m_keyColumns) where << SqlDialect::quote(k) + QStringLiteral(" = ?");
    // Held like the member rows of a write (for an update that keeps the key).
    const QString lock = hold && c.engine() == Engine::Server ? QStringLiteral(" FOR NO KEY UPDATE") : QString();
    Recordset rs;
    if (columns.isEmpty() || m_keyColumns.size() != key.size() ||
        !c.query(rs,
                 QStringLiteral("SELECT %1 FROM %2 WHERE %3%4")
                     .arg(columns.join(QStringLiteral(", ")), SqlDialect::quote(m_table),
                          where.join(QStringLiteral(" AND ")), lock),
                 key, m_table))
        return false;
    const QList<QList<QVariant>> rows = rs.rows();
    if (!rows.isEmpty()) values = rows.first();
    return true;
}

bool LoadedRow::load(Connection& c, const QVariantList& key, bool* readFailed) {
    clear();
    std::optional<QVariantList> values;
    const bool read = this->read(c, key, false, values);
    if (readFailed) *readFailed = !read;
    m_key = key;
    m_state = !read ? State::Unread : values ? State::Loaded : State::Absent;
    if (values) m_values = *values;
    return isLoaded();
}

QVariant LoadedRow::value(const QString& column) const {
    const qsizetype i = ColumnCatalogue::columns(m_table).indexOf(column);
    return isLoaded() && i >= 0 ? m_values.value(i) : QVariant();
}

void LoadedRow::clear() {
    m_key.clear();
    m_values.clear();
    m_state = State::Cleared;
}

ExecResult LoadedRow::verify(Connection& c) const {
    if (m_state == State::Cleared) return {false, 0, QStringLiteral("no stored row was loaded")};
    if (m_state == State::Unread) return {false, 0, QStringLiteral("the row was not read when loaded")};
    std::optional<QVariantList> now;
    if (!read(c, m_key, true, now)) return {false, 0, c.lastError()};
    if (!now) return {false, 0, QStringLiteral("row removed since it was loaded"), RowChange::Removed};
    if (m_state == State::Absent)
        return {false, 0, QStringLiteral("row stored since it was found missing"), RowChange::Changed};
    bool same = now->size() == m_values.size();
    // `same` in the condition stops at the first difference, and keeps at() within m_values when
    // the two sizes differ.
    for (qsizetype i = 0; same && i < now->size(); ++i) same = sameValue(now->at(i), m_values.at(i));
    if (!same) return {false, 0, QStringLiteral("row changed since it was loaded"), RowChange::Changed};
    return {true, 0, {}};
}

}  // namespace lumetra

namespace lumetra {

ExecResult LoadedRow::readAfterWrite(Connection& c, const LoadedRow* loaded, const QVariantList& key,
                                     LoadedRow& stored) {
    if (!loaded) return {true, 0, {}};
    // Only the table and key columns are taken over; `loaded` keeps its old values.
    stored = LoadedRow(loaded->m_table, loaded->m_keyColumns);
    if (stored.load(c, key)) return {true, 0, {}};
    // An empty error text is taken to mean that the read worked but found no row.
    return {false, 0, c.lastError().isEmpty() ? QStringLiteral("row written is not found") : c.lastError()};
}

bool ReadListedIds(Connection& c, const QString& sql, const QVariantList& params, const QString& table,
                   QHash<QString, qint64>& ids) {
    ids.clear();
    Recordset rs;
    if (!c.query(rs, sql, params, table)) return false;
    // A number that occurs twice keeps the ID of its last row, because insert() replaces.
    for (rs.moveFirst(); !rs.eof(); rs.moveNext()) ids.insert(rs.value(0).toString(), rs.value(1).toLongLong());
    return true;
}

}  // namespace lumetra
