#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

#include "statistics/ImportRowReader.h"

namespace lumetra {

class Connection;

// The writing step of an import run, inside the caller's transaction: new rows several to a
// statement, each update by its condition value with every paired field but the keys and the
// condition field (keys find rows, they are not changed); and the run's log lines.
class ImportBatchWriter {
public:
    ImportBatchWriter(Connection& connection, const QString& table, const QStringList& fields,
                      const QString& conditionField);

    // Whether an update sets any field (keys are never written).
    bool updatesFields() const { return !m_updated.isEmpty(); }
    // Writes from the first, new rows `batch` to a statement; `progress` (writes done, writes)
    // is called after each report's worth, and false from it sets `cancelled` and stops. -1 when
    // all were written; else the index of the write that failed (or of the first of its
    // statement) with the engine's `error`.
    int write(const QList<ImportWrite>& writes, int batch, const std::function<bool(int, int)>& progress,
              QString& error, bool& cancelled);
    // The log of the first `upTo` writes: a statement line for a new row, a line per field for an
    // update; the last of them failed when `lastFailed`.
    QStringList logLines(const QList<ImportWrite>& writes, int upTo, bool lastFailed) const;

    static constexpr int kRowsPerStep = 200;  // rows between two progress reports (and cancel checks)

private:
    Connection& m_c;
    QString m_table;
    QStringList m_fields;
    QString m_insert;    // the statement's head, the rows' marks to follow
    QString m_rowMarks;  // "(?,?,…)"
    QList<int> m_updated;
    QString m_update;
};

}  // namespace lumetra
