#include "statistics/ExcelImportStore.h"

#include <QHash>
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

namespace {
constexpr qsizetype kMembersNamed = 1000;
}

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
        for (qsizetype r = 0; r < rows.rows.size(); ++r) {
            QVariantList row;
            // A row refused here is refused, named, inside the unit.
            if (reader->rowAsShown(rows, r, row, refusal))
                if (const QString member = reader->memberCell(row); !member.isEmpty()) held << member;
        }
    held = BulkStatements::distinct(held);
    bool heldExactly = false;
    ImportBatchWriter writer(m_c, spec.table, spec.fields, spec.conditionField);
    // Rows per insert statement: a few hundred values each, as both engines take them well
    // (on the server one round trip for many rows).
    int perStatement = qBound(1, 400 / int(spec.fields.size()), 100);
    const int n = int(rows.rows.size());
    QString error;
    bool probing = false;  // the run again one row a statement, only to find the row refused
    std::optional<ImportWrite> refused;
    QString refusedError;
    const auto failureText = [](const QString& engineError) {
        return lumetra::failureText(QStringLiteral("导入失败，全部导入已撤销。"), engineError);
    };
    for (int attempt = 0;; ++attempt) {
        std::optional<ImportRunResult> ended;
        std::optional<QStringList> named;
        std::optional<ImportWrite> failedWrite;
        const auto end = [&](Outcome outcome, const QString& message) -> WriteResult {
            ended = stop(outcome, message);
            return ExecResult{false, 0, message};
        };
        const WriteResult unit =
            WriteUnit(m_c).members(held).tables({spec.table}).run([&](const WriteUnit::Held& inUnit) -> WriteResult {
                ImportConditions conditions(spec.table, spec.conditionField, spec.conditionInteger);
                if (spec.insertOrUpdate && !conditions.load(m_c, refusal))
                    return refusal.isEmpty() ? end(Outcome::Failed, failureText(m_c.lastError()))
                                             : end(Outcome::Refused, refusal);
                ImportNumbering numbering(m_c, spec.table, spec.memberNumbers);
                const bool numbered = spec.autoNumber && numbering.numbers();
                const int conditionPair = reader->pairOf(spec.conditionField);
                const int numberPair = reader->pairOf(QStringLiteral("会员编号"));
                const bool keysFromSheet = !numbered && isImportKeyField(spec.fields[0]);
                result.memberNumbers.clear();
                bool manyMembers = false;
                result.inserted = result.updated = 0;
                writer.clearLog();
                const QSet<QString> heldSet(held.cbegin(), held.cend());
                QSet<QString> naming;      // the members the rows name, once one is not held
                QHash<QString, int> keys;  // the sheet row of each key a new row takes from the sheet

                // The rows are converted, numbered, written and logged a step at a time, so that
                // only one step's rows are held.
                QList<ImportWrite> writes;
                writes.reserve(qMin(n, ImportBatchWriter::kRowsPerStep));
                for (int r = 0; r < n;) {
                    writes.clear();
                    for (const int stepEnd = qMin(n, r + ImportBatchWriter::kRowsPerStep); r < stepEnd; ++r) {
                        QVariantList row;
                        if (!reader->rowAsShown(rows, r, row, refusal)) return end(Outcome::Refused, refusal);
                        ImportWrite w;
                        w.sheetRow = rows.rowNumbers.value(r, r + 1);
                        if (spec.insertOrUpdate) {
                            QString text, stored;
                            if (!reader->conditionValue(row, w.sheetRow, spec.conditionInteger, text, stored, refusal))
                                return end(Outcome::Refused, refusal);
                            const QString key = conditions.key(stored);
                            if (key.isEmpty() && !stored.isEmpty())
                                return end(
                                    Outcome::Refused,
                                    importSheetRowText(w.sheetRow) +
                                        QStringLiteral("“%1”列的值“%2”不是整数，不能按整数型比较，请将字段类型选为"
                                                       "文本型后重新导入！")
                                            .arg(spec.conditionTitle, text));
                            const ImportConditions::Match match = conditions.find(key);
                            // One workbook row updates one stored row: writing it into several would give
                            // one person's values to others.
                            if (match.rows > 1)
                                return end(Outcome::Refused,
                                           importSheetRowText(w.sheetRow) +
                                               QStringLiteral(
                                                   "“%1”列的值“%2”在%3中对应 %4 行，无法确定要更新哪一行，导入未执行！")
                                                   .arg(spec.conditionTitle, text, spec.table)
                                                   .arg(match.rows));
                            // One condition value is one person in one run: a second row giving it
                            // would update the one the first wrote.
                            if (!key.isEmpty()) {
                                const QString member = reader->sheetMember(row);
                                const ImportConditions::Seen first = conditions.see(key, w.sheetRow, member);
                                if (first.sheetRow != w.sheetRow && (numbered || first.member != member))
                                    return end(Outcome::Refused,
                                               QStringLiteral("EXCEL第%1行和第%2行的“%3”列的值同为“%4”，")
                                                       .arg(first.sheetRow)
                                                       .arg(w.sheetRow)
                                                       .arg(spec.conditionTitle, text) +
                                                   (numbered ? QStringLiteral("自动编号时同一个值只能对应一个人，")
                                                             : QStringLiteral("会员编号却不同（“%1”与“%2”），")
                                                                   .arg(first.member, member)) +
                                                   QStringLiteral("导入未执行！"));
                            }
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
                                    return end(Outcome::Refused,
                                               importSheetRowText(w.sheetRow) +
                                                   QStringLiteral("没有会员编号，无法生成记录编号！"));
                            }
                            if (!numbering.next(member, w.texts[0]))
                                return end(Outcome::Failed, failureText(m_c.lastError()));
                            w.values[0] = w.texts[0];
                        }
                        if (!reader->checkKey(w, refusal)) return end(Outcome::Refused, refusal);
                        if (keysFromSheet && !w.update) {
                            // A key the sheet gives twice is named as such, not as one already stored.
                            const int earlier = keys.value(w.texts[0]);
                            if (earlier > 0)
                                return end(Outcome::Refused, importSheetRowText(w.sheetRow) +
                                                                 QStringLiteral("的%1“%2”与第%3行重复，导入未执行！")
                                                                     .arg(spec.fields[0], w.texts[0])
                                                                     .arg(earlier));
                            keys.insert(w.texts[0], w.sheetRow);
                        }
                        if (!w.update && numberPair >= 0) w.member = w.texts[numberPair];
                        // Later rows find the value a new row brings (an update leaves its condition field as is).
                        if (spec.insertOrUpdate && conditionPair >= 0 && !w.update)
                            conditions.add(w.values[conditionPair], w.member);
                        if ((w.update || numberPair >= 0) && !manyMembers) {
                            result.memberNumbers << w.member;
                            // Past kMembersNamed members the run changed "any members": the numbers are not held.
                            if (result.memberNumbers.size() > kMembersNamed) {
                                result.memberNumbers.clear();
                                manyMembers = true;
                            }
                        }
                        if (forMembers) {
                            if (w.member.trimmed().isEmpty())
                                return end(Outcome::Refused,
                                           importSheetRowText(w.sheetRow) +
                                               QStringLiteral("没有会员编号，%1的记录必须属于一个会员，导入未执行！")
                                                   .arg(spec.table));
                            if (!naming.isEmpty() || !heldSet.contains(w.member)) {
                                // From here on the rows are only read, to learn every member they name.
                                if (naming.isEmpty()) naming = QSet<QString>(held.cbegin(), held.cend());
                                naming.insert(w.member);
                            }
                        }
                        if (w.update)
                            result.updated += writer.updatesFields() ? 1 : 0;
                        else
                            ++result.inserted;
                        writes << std::move(w);
                    }
                    if (!naming.isEmpty()) continue;

                    const int failed = writer.write(inUnit, writes, perStatement, error);
                    if (failed >= 0) {
                        writer.log(writes, failed + 1);
                        failedWrite = writes[failed];
                        return ExecResult{false, 0, error};
                    }
                    writer.log(writes, int(writes.size()));
                    if (progress && !progress(r, n))
                        return end(Outcome::Cancelled, QStringLiteral("导入已取消，已写入的数据全部撤销。"));
                }
                if (!naming.isEmpty()) {
                    QStringList members(naming.cbegin(), naming.cend());
                    members.sort();
                    named = members;
                    return ExecResult{false, 0, QStringLiteral("rows name members not held")};
                }
                // Looking for the row refused: nothing of this pass is kept.
                if (probing) return ExecResult{false, 0, QStringLiteral("probe")};
                return ExecResult{true, 0, {}};
            });
        if (ended) return *ended;
        if (named && attempt < 3) {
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
            // The first row naming a member who is gone.
            for (int r = 0; r < n; ++r) {
                QVariantList row;
                const QString member = reader->rowAsShown(rows, r, row, refusal) ? reader->sheetMember(row) : QString();
                if (unit.vanished.contains(member))
                    return stop(Outcome::Refused,
                                importSheetRowText(rows.rowNumbers.value(r, r + 1)) +
                                    QStringLiteral("的会员编号“%1”在会员信息表中不存在，导入未执行！").arg(member));
            }
            return stop(Outcome::Refused, QStringLiteral("会员编号“%1”在会员信息表中不存在，导入未执行！")
                                              .arg(QStringList(unit.vanished).join(QStringLiteral("、"))));
        }
        if (unit) break;
        if (failedWrite) {
            refused = std::move(failedWrite);
            refusedError = error;
        } else if (!probing || !refused) {
            return stop(Outcome::Failed, failureText(unit.error));
        }
        if (!probing && perStatement > 1) {
            // Which row the engine refused: the same run again one row a statement, then undone.
            probing = true;
            perStatement = 1;
            continue;
        }
        break;
    }
    if (refused) {
        result.outcome = Outcome::Failed;
        result.inserted = result.updated = 0;
        result.memberNumbers.clear();
        result.log = writer.logLines(ImportBatchWriter::Ending::Undone, refused->sheetRow);
        // The operator sees the refused column and the row's value there; the engine's own
        // text goes to the log.
        logEngineRefusal(refusedError);
        const ImportWrite& w = *refused;
        const QString reason = engineRefusalReason(refusedError, [&](const QString& column) {
            const qsizetype f = spec.fields.indexOf(column);
            return f >= 0 && f < w.values.size() ? Recordset::valueText(w.values[f]) : QString();
        });
        result.message = importSheetRowText(w.sheetRow) + QStringLiteral("写入失败，全部导入已撤销") +
                         (reason.isEmpty() ? QStringLiteral("。") : QStringLiteral("：") + reason);
        return result;
    }
    result.log = writer.logLines(ImportBatchWriter::Ending::Written);
    result.outcome = Outcome::Done;
    return result;
}

}  // namespace lumetra
