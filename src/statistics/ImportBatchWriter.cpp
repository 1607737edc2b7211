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
    m_rowMarks = QStringLiteral("(") + QStringList(fields.size(), QStringLiteral("?")).join(',') + QLatin1Char(')');
    QStringList sets;
    // The condition field already holds the value that found the row.
    for (int i = 0; i < fields.size(); ++i)
        if (!isImportKeyField(fields[i]) && fields[i] != conditionField) {
            m_updated << i;
            sets << quoted[i] + QStringLiteral(" = ?");
        }
    m_update = QStringLiteral("UPDATE %1 SET %2 WHERE %3 = ?")
                   .arg(SqlDialect::quote(table), sets.join(QStringLiteral(", ")), SqlDialect::quote(conditionField));
}

int ImportBatchWriter::write(const QList<ImportWrite>& writes, int batch, const std::function<bool(int, int)>& progress,
                             QString& error, bool& cancelled) {
    const auto m = qsizetype(m_fields.size());
    cancelled = false;
    int i = 0;
    while (i < writes.size()) {
        if (writes[i].update) {
            const ImportWrite& w = writes[i];
            if (!m_updated.isEmpty()) {
                QVariantList params;
                params.reserve(m_updated.size() + 1);
                for (const int f : m_updated) params << w.values[f];
                params << w.where;
                const ExecResult r = requireRows(m_c.execute(m_update, params));
                if (!r) {
                    error = r.error;
                    return i;
                }
            }
            ++i;
        } else {
            // The new rows up to the next report, `batch` to a statement: the full statements
            // through one prepared statement, the rest through one more.
            int n = 0;
            while (i + n < writes.size() && !writes[i + n].update && n < kRowsPerStep) ++n;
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
            const int full = n / batch * batch;
            if (full > 0) insertRows(i, batch, full / batch);
            if (r.ok && full < n) insertRows(i + full, n - full, 1);
            if (!r || r.rowsAffected != n) {
                error = r.ok ? QStringLiteral("%1 rows written where %2 were expected").arg(r.rowsAffected).arg(n)
                             : r.error;
                // The statements before the refused one wrote all their rows.
                return i + (r.ok ? 0 : r.rowsAffected);
            }
            i += n;
        }
        if (progress && !progress(i, int(writes.size()))) {
            cancelled = true;
            return i;
        }
    }
    return -1;
}

QStringList ImportBatchWriter::logLines(const QList<ImportWrite>& writes, int upTo, bool lastFailed) const {
    const ImportInsertText insertText(m_table, m_fields);
    QStringList log;
    log.reserve(upTo);
    for (int i = 0; i < upTo && i < writes.size(); ++i) {
        const ImportWrite& w = writes[i];
        const bool ok = !(lastFailed && i == upTo - 1);
        if (w.update) {
            for (const int f : m_updated)
                log << m_fields[f] + (ok ? QStringLiteral("  更新成功") : QStringLiteral("  更新失败"));
        } else {
            log << insertText(w.texts, u"语句：", ok ? u"  结果：插入成功" : u"  结果：插入失败");
        }
    }
    return log;
}

}  // namespace lumetra
