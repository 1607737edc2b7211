/*
 * Turns a run's list of writes into batched SQL and a bounded log. The constructor builds the
 * statement texts once; write() then walks the list in order, gathers neighbouring new rows into
 * multi-row inserts, sends each update alone and stops at the first failure. It rolls nothing back
 * itself, which is left to the write unit the caller holds. log() is a separate call, so the
 * caller decides how many writes are recorded, and logLines() words them once the outcome is
 * known.
 */
#include "statistics/ImportBatchWriter.h"

#include "platform/Connection.h"
#include "platform/SqlDialect.h"
#include "statistics/ExcelImport.h"

namespace lumetra {

ImportBatchWriter::ImportBatchWriter(Connection& connection, const QString& table, const QStringList& fields,
                                     const QString& conditionField)
    : m_c(connection), m_table(table), m_fields(fields) {
    QStringList quoted;
    for (const QString& f : fields) quoted << SqlDialect::quote(f);
    m_insert =
        QStringLiteral("INSERT INTO %1 (%2) VALUES ").arg(SqlDialect::quote(table), quoted.join(QStringLiteral(", ")));
    // One group of marks per row: three fields give "(?,?,?)", and write() repeats the group for
    // each row of a statement.
    m_rowMarks = QStringLiteral("(") + QStringList(fields.size(), QStringLiteral("?")).join(',') + QLatin1Char(')');
    QStringList sets;
    // The condition field already holds the value that found the row.
    for (int i = 0; i < fields.size(); ++i)
        if (!isImportKeyField(fields[i]) && fields[i] != conditionField) {
            // Holds indexes into m_fields, which also index a write's values. It grows in step
            // with `sets`, so the values bound in this order meet their own marks.
            m_updated << i;
            sets << quoted[i] + QStringLiteral(" = ?");
        }
    m_update = QStringLiteral("UPDATE %1 SET %2 WHERE %3 = ?")
                   .arg(SqlDialect::quote(table), sets.join(QStringLiteral(", ")), SqlDialect::quote(conditionField));
}

int ImportBatchWriter::write(const WriteUnit::Held&, const QList<ImportWrite>& writes, int perStatement,
                             QString& error) {
    const auto m = qsizetype(m_fields.size());
    int i = 0;
    while (i < writes.size()) {
        if (writes[i].update) {
            const ImportWrite& w = writes[i];
            // With no field to set, the UPDATE text would have an empty SET list, so such a write
            // counts as done without a statement.
            if (!m_updated.isEmpty()) {
                QVariantList params;
                params.reserve(m_updated.size() + 1);
                for (const int f : m_updated) params << w.values[f];
                // The condition value goes last because its mark stands in the WHERE clause, after
                // those of the SET list.
                params << w.where;
                const ExecResult r = requireRows(m_c.execute(m_update, params));
                if (!r) {
                    error = r.error;
                    return i;
                }
            }
            ++i;
            continue;
        }
        // The new rows up to the next update, `perStatement` to a statement: the full statements
        // through one prepared statement, the rest through one more.
        int n = 0;
        while (i + n < writes.size() && !writes[i + n].update) ++n;
        // Starts as ok with no rows, so that the results of both insertRows() calls can be added
        // up in it.
        ExecResult r;
        r.ok = true;
        const auto insertRows = [&](int from, int rowsEach, int statements) {
            QList<QVariantList> params;
            params.reserve(statements);
            for (int k = 0; k < statements; ++k) {
                QVariantList values;
                values.reserve(qsizetype(rowsEach) * m);
                for (int row = from + k * rowsEach; row < from + (k + 1) * rowsEach; ++row)
                    values << writes[row].values;
                params << values;
            }
            const ExecResult part =
                m_c.executeEach(m_insert + QStringList(rowsEach, m_rowMarks).join(','), params, RowsChanged::Any);
            r.ok = part.ok;
            r.error = part.error;
            r.rowsAffected += part.rowsAffected;
        };
        // Integer division keeps whole statements only, so perStatement must not be 0. With n = 5
        // and perStatement = 2, full is 4: two statements of two rows, then one statement with the
        // remaining row.
        const int full = n / perStatement * perStatement;
        if (full > 0) insertRows(i, perStatement, full / perStatement);
        if (r.ok && full < n) insertRows(i + full, n - full, 1);
        // The inserts run with RowsChanged::Any, so the total is compared here. A wrong total
        // without an error points at no particular row, and i is returned; after an error, 4 rows
        // counted from i = 10 give 14.
        if (!r || r.rowsAffected != n) {
            error =
                r.ok ? QStringLiteral("%1 rows written where %2 were expected").arg(r.rowsAffected).arg(n) : r.error;
            // The statements before the refused one wrote all their rows.
            return i + (r.ok ? 0 : int(r.rowsAffected));
        }
        i += n;
    }
    return -1;
}

void ImportBatchWriter::log(const QList<ImportWrite>& writes, int upTo) {
    for (int i = 0; i < upTo && i < writes.size(); ++i) {
        const ImportWrite& w = writes[i];
        // Reset for each write, so that after the loop it counts the lines of the last one only;
        // an update adds as many lines as it has fields to set.
        m_lastWriteLines = 0;
        if (w.update) {
            for (const int f : m_updated) {
                m_log << LogLine{m_fields[f], {}, true};
                ++m_lastWriteLines;
            }
        } else {
            m_log << LogLine{{}, w.texts, false};
            m_lastWriteLines = 1;
        }
    }
    // Trimmed once per call, after the loop, so the log may exceed the limit meanwhile. 2100 lines
    // lose their oldest 100, and m_logDropped grows by 100.
    if (m_log.size() > kLogKept) {
        const qsizetype over = m_log.size() - kLogKept;
        m_log.remove(0, over);
        m_logDropped += over;
    }
}

QStringList ImportBatchWriter::logLines(Ending ending, int refusedSheetRow) const {
    QStringList lines;
    lines.reserve(m_log.size() + 2);
    const bool undone = ending == Ending::Undone;
    if (undone)
        lines << importSheetRowText(refusedSheetRow) + QStringLiteral("写入失败，全部导入已撤销，以下各行均未写入：");
    if (m_logDropped > 0) lines << QStringLiteral("……前 %1 行日志从略……").arg(m_logDropped);
    const ImportInsertText insertText(m_table, m_fields);
    for (qsizetype i = 0; i < m_log.size(); ++i) {
        const LogLine& l = m_log[i];
        // Marks the last write's lines as the refused ones, so the refused write must be the last
        // one passed to log(): if write() returned 4, that means upTo = 5.
        const bool refused = undone && i >= m_log.size() - m_lastWriteLines;
        if (l.update)
            lines << l.field + (refused  ? QStringLiteral("  更新失败")
                                : undone ? QStringLiteral("  未更新（导入已撤销）")
                                         : QStringLiteral("  更新成功"));
        else
            lines << insertText(l.values, u"语句：",
                                refused  ? u"  结果：插入失败"
                                : undone ? u"  结果：未写入（导入已撤销）"
                                         : u"  结果：插入成功");
    }
    return lines;
}

void ImportBatchWriter::clearLog() {
    m_log.clear();
    m_logDropped = 0;
    m_lastWriteLines = 0;
}

}  // namespace lumetra
