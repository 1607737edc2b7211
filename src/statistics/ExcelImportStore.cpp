#include "statistics/ExcelImportStore.h"

#include <QSet>
#include <optional>

#include "core/WriteUnit.h"
#include "platform/BulkStatements.h"
#include "platform/Connection.h"
#include "platform/EngineRefusal.h"
#include "platform/Recordset.h"
#include "statistics/ImportBatchWriter.h"
#include "statistics/ImportConditions.h"
#include "statistics/ImportNumbering.h"
#include "statistics/ImportRowReader.h"

namespace lumetra {

ImportRunResult ExcelImportStore::run(const ImportRunSpec& spec, const WorkbookTable& rows,
                                      const std::function<bool(int, int)>& progress) {
    using Outcome = ImportRunResult::Outcome;
    ImportRunResult result;
    const auto stop = [&result](Outcome outcome, const QString& message) {
        result.outcome = outcome;
        result.message = message;
        result.log.clear();
        return result;
    };
    QString refusal;
    std::optional<ImportRowReader> reader = ImportRowReader::make(spec, rows.titles, refusal, rows.date1904);
    if (!reader) return stop(Outcome::Refused, refusal);

    // A record belongs to a stored member: each row's, held from the start of the unit, before its
    // table. Which members the rows name is known once their conditions are read under the lock,
    // so the unit holds the members the sheet's 会员编号 cells name, and a run whose rows name
    // others repeats the whole unit holding those.
    const bool forMembers = spec.table != QStringLiteral("会员信息表");
    QStringList held;
    if (forMembers)
        for (const QVariantList& row : rows.rows)
            if (const QString member = reader->memberCell(row); !member.isEmpty()) held << member;
    held = BulkStatements::distinct(held);
    bool heldExactly = false;
    QList<ImportWrite> writes;
    ImportBatchWriter writer(m_c, spec.table, spec.fields, spec.conditionField);
    // Rows per insert statement: a few hundred values each, as both engines take them well
    // (on the server one round trip for many rows).
    const int batch = qBound(1, 400 / int(spec.fields.size()), 100);
    QString error;
    bool cancelled = false;
    int failed = -1;
    for (int attempt = 0;; ++attempt) {
        std::optional<ImportRunResult> ended;
        std::optional<QStringList> named;
        const auto end = [&](Outcome outcome, const QString& message) -> WriteResult {
            ended = stop(outcome, message);
            return ExecResult{false, 0, message};
        };
        const WriteResult unit = WriteUnit(m_c).members(held).tables({spec.table}).run([&]() -> WriteResult {
            ImportConditions conditions(spec.table, spec.conditionField, spec.conditionInteger);
            if (spec.insertOrUpdate && !conditions.load(m_c)) return end(Outcome::Failed, m_c.lastError());
            ImportNumbering numbering(m_c, spec.table, spec.memberNumbers);
            const bool numbered = spec.autoNumber && numbering.numbers();
            const int conditionPair = reader->pairOf(spec.conditionField);
            const int numberPair = reader->pairOf(QStringLiteral("会员编号"));
            result.memberNumbers.clear();

            // Every row converted and numbered before the first write.
            writes.clear();
            writes.reserve(rows.rows.size());
            for (int r = 0; r < rows.rows.size(); ++r) {
                const QVariantList& row = rows.rows[r];
                ImportWrite w;
                w.sheetRow = rows.rowNumbers.value(r, r + 1);
                QString key;
                if (spec.insertOrUpdate) {
                    QString text, stored;
                    if (!reader->conditionValue(row, w.sheetRow, spec.conditionInteger, text, stored, refusal))
                        return end(Outcome::Refused, refusal);
                    key = conditions.key(stored);
                    const ImportConditions::Match match = conditions.find(key);
                    // One workbook row updates one stored row: writing it into several would give
                    // one person's values to others.
                    if (match.rows > 1)
                        return end(
                            Outcome::Refused,
                            importSheetRowText(w.sheetRow) +
                                QStringLiteral("“%1”列的值“%2”在%3中对应 %4 行，无法确定要更新哪一行，导入未执行！")
                                    .arg(spec.conditionTitle, text, spec.table)
                                    .arg(match.rows));
                    w.update = match.rows == 1;
                    w.where = match.where;
                    w.member = match.member;
                }
                if (!reader->read(row, numbered, w, refusal)) return end(Outcome::Refused, refusal);
                if (numbered && !w.update) {
                    QString member;
                    if (numbering.perMember()) {
                        member = reader->memberCell(row);
                        if (member.isEmpty())
                            return end(Outcome::Refused, importSheetRowText(w.sheetRow) +
                                                             QStringLiteral("没有会员编号，无法生成记录编号！"));
                    }
                    if (!numbering.next(member, w.texts[0])) return end(Outcome::Failed, m_c.lastError());
                    w.values[0] = w.texts[0];
                }
                if (!reader->checkKey(w, refusal)) return end(Outcome::Refused, refusal);
                if (!w.update && numberPair >= 0) w.member = w.texts[numberPair];
                // Later rows find the value a new row brings (an update leaves its condition field as is).
                if (spec.insertOrUpdate && conditionPair >= 0 && !w.update)
                    conditions.add(w.values[conditionPair], w.member);
                if (w.update || numberPair >= 0) result.memberNumbers << w.member;
                writes << std::move(w);
            }

            if (forMembers) {
                QStringList members;
                members.reserve(writes.size());
                for (const ImportWrite& w : writes) {
                    if (w.member.trimmed().isEmpty())
                        return end(
                            Outcome::Refused,
                            importSheetRowText(w.sheetRow) +
                                QStringLiteral("没有会员编号，%1的记录必须属于一个会员，导入未执行！").arg(spec.table));
                    members << w.member;
                }
                members = BulkStatements::distinct(members);
                const QSet<QString> heldSet(held.cbegin(), held.cend());
                for (const QString& member : members)
                    if (!heldSet.contains(member)) {
                        named = members;
                        return ExecResult{false, 0, QStringLiteral("rows name members not held")};
                    }
            }

            failed = writer.write(writes, batch, progress, error, cancelled);
            if (cancelled) return end(Outcome::Cancelled, QStringLiteral("导入已取消，已写入的数据全部撤销。"));
            return ExecResult{failed < 0, 0, error};
        });
        if (ended) return *ended;
        if (named && attempt < 2) {
            held = *named;
            heldExactly = true;
            continue;
        }
        if (!unit.vanished.isEmpty()) {
            if (!heldExactly) {
                // A cell names a member who is gone: which rows name whom is read again.
                held.clear();
                heldExactly = true;
                continue;
            }
            for (const ImportWrite& w : writes)
                if (unit.vanished.contains(w.member))
                    return stop(Outcome::Refused,
                                importSheetRowText(w.sheetRow) +
                                    QStringLiteral("的会员编号“%1”在会员信息表中不存在，导入未执行！").arg(w.member));
        }
        if (unit) break;
        if (failed < 0) return stop(Outcome::Failed, unit.error);
        if (batch > 1) {
            // Which row the engine refused: the same writes again one row a statement, then undone.
            WriteUnit(m_c).members(held).tables({spec.table}).run([&]() -> WriteResult {
                QString rowError;
                const int single = writer.write(writes, 1, progress, rowError, cancelled);
                if (single >= 0 && !cancelled) {
                    failed = single;
                    error = rowError;
                }
                return ExecResult{false, 0, {}};
            });
        }
        result = {};
        result.log = writer.logLines(writes, failed + 1, true);
        result.outcome = Outcome::Failed;
        // The operator sees the refused column and the row's value there; the engine's own
        // text goes to the log.
        logEngineRefusal(error);
        const ImportWrite& refused = writes[failed];
        const QString reason = engineRefusalReason(error, [&](const QString& column) {
            const qsizetype f = spec.fields.indexOf(column);
            return f >= 0 && f < refused.values.size() ? Recordset::valueText(refused.values[f]) : QString();
        });
        result.message = importSheetRowText(refused.sheetRow) + QStringLiteral("写入失败，全部导入已撤销") +
                         (reason.isEmpty() ? QStringLiteral("。") : QStringLiteral("：") + reason);
        return result;
    }
    result.log = writer.logLines(writes, int(writes.size()), false);
    for (const ImportWrite& w : writes) {
        if (!w.update)
            ++result.inserted;
        else if (writer.updatesFields())
            ++result.updated;
    }
    result.outcome = Outcome::Done;
    return result;
}

}  // namespace lumetra
