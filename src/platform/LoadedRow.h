#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>

#include "platform/Connection.h"

namespace lumetra {

// A row of one of the system's tables as a window loaded it, every column of it, so that a save
// of the window's form can tell whether another workstation changed or removed the row since.
class LoadedRow {
public:
    LoadedRow() = default;
    // The row of `table` found by the key columns (names of the system's own).
    LoadedRow(QString table, QStringList keyColumns) : m_table(std::move(table)), m_keyColumns(std::move(keyColumns)) {}

    // Reads the row of these key values; false when the read fails (`readFailed`) or finds no
    // row, and then nothing is loaded (but the key is kept: a later verify() of it refuses).
    bool load(Connection& c, const QVariantList& key, bool* readFailed = nullptr);
    // Nothing loaded: the window shows no stored row (a new one).
    void clear();
    bool isLoaded() const { return m_state == State::Loaded; }
    const QVariantList& key() const { return m_key; }
    // A column's value as loaded; invalid when nothing is loaded or the table has no such column.
    QVariant value(const QString& column) const;

    // Inside the write's transaction, before the write of a stored row: reads the row again (on
    // the server held for update until the transaction ends) and succeeds only when it is still
    // the row loaded. Otherwise the result's rowChange says whether it was changed or removed. A
    // row whose load found nothing counts as removed, or as changed when it is stored now; one
    // whose load failed, or nothing loaded at all, fails: a write never goes over a row unread.
    ExecResult verify(Connection& c) const;
    // Inside a write's transaction, after the write, for a window that remembers its row in
    // `loaded`: `stored` becomes the row of `key` as it is now (kept once the write commits).
    // Fails when the read fails or finds no row; does nothing without `loaded`.
    static ExecResult readAfterWrite(Connection& c, const LoadedRow* loaded, const QVariantList& key,
                                     LoadedRow& stored);

private:
    // The row's values in catalogue order, or none; false when the read failed.
    bool read(Connection& c, const QVariantList& key, bool hold, std::optional<QVariantList>& values) const;

    QString m_table;
    QStringList m_keyColumns;
    QVariantList m_key;
    QVariantList m_values;
    // Cleared: nothing asked for; Loaded: m_values hold the row; Absent: the load found no row;
    // Unread: the load failed.
    enum class State { Cleared, Loaded, Absent, Unread };
    State m_state = State::Cleared;
};

// The IDs a list's rows have as it reads them, by their number, for a delete that must name the
// row shown: `sql` gives the number and the ID as its first two columns. Read before the list's
// rows, a number removed and given again in between names its old row, so such a delete removes
// nothing rather than the new one.
bool ReadListedIds(Connection& c, const QString& sql, const QVariantList& params, const QString& table,
                   QHash<QString, qint64>& ids);

}  // namespace lumetra
