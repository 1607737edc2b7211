#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include "core/WriteUnit.h"
#include "statistics/ImportRowReader.h"

namespace lumetra {

class Connection;

// The writing step of an import run, inside the caller's write unit: new rows several to a
// statement, each update by its condition value with every paired field but the keys and the
// condition field (keys find rows, they are not changed); and the run's log lines.
class ImportBatchWriter {
public:
    ImportBatchWriter(Connection& connection, const QString& table, const QStringList& fields,
                      const QString& conditionField);

    // Whether an update sets any field (keys are never written).
    bool updatesFields() const { return !m_updated.isEmpty(); }
    // Writes from the first, new rows `perStatement` to a statement. -1 when all were written;
    // else the index of the write that failed (or of the first of its statement) with the
    // engine's `error`.
    int write(const WriteUnit::Held& held, const QList<ImportWrite>& writes, int perStatement, QString& error);

    // How the run's log lines end: the writes stored, or undone with the run (the last write,
    // the one refused, then says so).
    enum class Ending { Written, Undone };
    // Adds the log of the first `upTo` writes to the run's: a statement line for a new row, a
    // line per field for an update. The last kLogKept lines are kept.
    void log(const QList<ImportWrite>& writes, int upTo);
    // The run's log lines, ended as `ending` says; after an undone run the first line names
    // `refusedSheetRow`, and lines before the kept ones are counted.
    QStringList logLines(Ending ending, int refusedSheetRow = 0) const;
    void clearLog();

    static constexpr int kRowsPerStep = 200;  // rows a run converts and writes at a time
    static constexpr int kLogKept = 2000;

private:
    Connection& m_c;
    QString m_table;
    QStringList m_fields;
    QString m_insert;    // the statement's head, the rows' marks to follow
    QString m_rowMarks;  // "(?,?,…)"
    QList<int> m_updated;
    QString m_update;
    // A line of the log, its text made only when the log is asked for (most lines of a long
    // run are dropped first).
    struct LogLine {
        QString field;       // an update's field
        QStringList values;  // a new row's values, as shown
        bool update = false;
    };
    QList<LogLine> m_log;
    qsizetype m_logDropped = 0;
    qsizetype m_lastWriteLines = 0;  // the lines of the last write logged
};

}  // namespace lumetra
