#include "statistics/ExcelImportStore.h"

#include <QHash>
#include <optional>

#include "core/ApplicationContext.h"
#include "platform/Clock.h"
#include "platform/ColumnCatalogue.h"
#include "platform/Connection.h"
#include "platform/EngineRefusal.h"
#include "platform/Recordset.h"
#include "platform/SqlDialect.h"
#include "reference/MemberNumbering.h"
#include "services/TextFormat.h"
#include "statistics/ExcelImport.h"

namespace lumetra {

namespace {

constexpr int kRowsPerStep = 200;  // rows between two progress reports (and cancel checks)
const QString kMemberNumber = QStringLiteral("会员编号");
const QVariant kNoCell;  // a cell past the end of its row

// One write of the run: a new row, or the update of the rows holding the condition values.
struct ImportWrite {
    bool update = false;
    int sheetRow = 0;
    QStringList texts;    // as the log shows them
    QVariantList values;  // bound, in field order
    QVariant where;       // update: the stored condition value of the one row matched
    QString member;       // update: that row's 会员编号
};

// The stored values of the condition field that one condition value matches, and their rows.
struct ConditionMatch {
    QVariantList values;
    int rows = 0;
    QString member;  // 会员编号 of the first row matched
};

QString sheetRowText(int sheetRow) {
    return QStringLiteral("EXCEL第%1行").arg(sheetRow);
}

// Keys find the rows an update writes; an import never changes them.
bool isKeyField(const QString& field) {
    return field == kMemberNumber || field == QStringLiteral("记录编号");
}

// The condition value of a stored value or a workbook text; empty when an integer comparison
// finds no whole number in it.
QString conditionKey(const QString& text, bool integer) {
    if (!integer) return text;
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    if (!ok || v != qint64(v)) return {};
    return QString::number(qint64(v));
}

}  // namespace

bool importRecordNumbering(const QString& table, bool& perMember, QString& letters, int& width) {
    struct Form {
        const char* table;
        bool perMember;
        const char* letters;
        int width;
    };
    static const Form forms[] = {
        {"会员简历表", true, "JL", 2},      {"会员任职记录表", false, "ZW", 4}, {"家庭成员表", true, "CY", 2},
        {"考勤记录表", false, "KQ", 4},     {"培训记录表", false, "PX", 4},     {"违纪记录表", true, "WJ", 3},
        {"会员奖惩记录表", false, "JC", 4}, {"会员考评记录表", false, "KP", 4}, {"会员慰问记录表", true, "WW", 3},
        {"会员考察记录表", false, "KC", 4},
    };
    for (const Form& f : forms)
        if (table == QString::fromUtf8(f.table)) {
            perMember = f.perMember;
            letters = QString::fromUtf8(f.letters);
            width = f.width;
            return true;
        }
    return false;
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
    const int m = int(spec.fields.size());
    if (m == 0 || spec.titles.size() != m) return stop(Outcome::Refused, QStringLiteral("没有可导入的列。"));
    // Names reach the statements only when the catalogue knows them for this table.
    if (!memberTableNames().contains(spec.table)) return stop(Outcome::Refused, wrongTargetTableMessage());
    for (const QString& f : spec.fields + (spec.insertOrUpdate ? QStringList{spec.conditionField} : QStringList()))
        if (!ColumnCatalogue::hasColumn(spec.table, f))
            return stop(Outcome::Refused, QStringLiteral("%1中没有字段“%2”，请重新读入接收字段！").arg(spec.table, f));
    // Each target column's kind looked up once; its converter reads each distinct date or number once.
    std::vector<ImportColumnConverter> converters;
    converters.reserve(size_t(m));
    for (int i = 0; i < m; ++i) converters.emplace_back(spec.titles[i], importKindOf(spec.table, spec.fields[i]));
    QList<int> columns;
    for (const QString& t : spec.titles) {
        const int c = int(rows.titles.indexOf(t));
        if (c < 0) return stop(Outcome::Refused, QStringLiteral("EXCEL中没有名为“%1”的列，请重新读入表列！").arg(t));
        columns << c;
    }
    bool perMember = false;
    QString letters;
    int width = 4;
    const bool recordNumbers =
        spec.autoNumber && !spec.memberNumbers && importRecordNumbering(spec.table, perMember, letters, width);
    const int memberColumn = int(rows.titles.indexOf(kMemberNumber));
    if (recordNumbers && perMember && memberColumn < 0)
        return stop(Outcome::Refused,
                    QStringLiteral("%1的记录编号由会员编号生成，EXCEL数据中必须有【会员编号】列！").arg(spec.table));
    const int conditionColumn = spec.insertOrUpdate ? int(rows.titles.indexOf(spec.conditionTitle)) : -1;
    if (spec.insertOrUpdate && conditionColumn < 0)
        return stop(Outcome::Refused,
                    QStringLiteral("EXCEL中没有名为“%1”的列，请重新读入表列！").arg(spec.conditionTitle));

    // Held until the end, so that numbers and conditions read here stay true for the writes.
    std::optional<TransactionGuard> tx;
    tx.emplace(m_c, spec.table);
    if (!tx->active()) return stop(Outcome::Failed, m_c.lastError());

    // The condition field's stored values by their condition key, read once.
    QHash<QString, ConditionMatch> stored;
    const int conditionPair = int(spec.fields.indexOf(spec.conditionField));
    if (spec.insertOrUpdate) {
        Recordset rs;
        if (!m_c.query(rs,
                       QStringLiteral("SELECT %1, %2 FROM %3")
                           .arg(SqlDialect::quote(spec.conditionField), SqlDialect::quote(kMemberNumber),
                                SqlDialect::quote(spec.table)),
                       {}, spec.table))
            return stop(Outcome::Failed, m_c.lastError());
        for (rs.moveFirst(); !rs.eof(); rs.moveNext()) {
            const QVariant v = rs.value(0);
            if (v.isNull()) continue;  // no condition value equals NULL
            const QString key = conditionKey(Recordset::valueText(v), spec.conditionInteger);
            if (!key.isEmpty() || !spec.conditionInteger) {
                ConditionMatch& match = stored[key];
                if (!match.values.contains(v)) match.values << v;
                if (match.rows++ == 0) match.member = Recordset::valueText(rs.value(1));
            }
        }
    }

    // New numbers: the first taken inside the transaction, the others counted on from it.
    QString memberStem;
    qint64 memberLast = -1;
    QHash<QString, qint64> recordLast;
    const auto nextNumber = [&](const QString& member, QString& number) {
        if (spec.memberNumbers) {
            ApplicationContext& ctx = appContext();
            if (memberLast < 0) {
                LoadNumberingRule(m_c, QStringLiteral("会员编号"));
                const QString first =
                    NextMemberNumber(m_c, ctx.numberingPrefix, ctx.numberingDatePart, ctx.numberingDigits);
                if (first.isEmpty()) return false;
                memberStem = NumberingStem(ctx.numberingPrefix, ctx.numberingDatePart, Clock::today());
                memberLast = first.mid(memberStem.size()).toLongLong() - 1;
            }
            number = MakeSerialNumber(memberStem, ctx.numberingDigits, memberLast++);
            return true;
        }
        const QString stem =
            perMember ? member + letters : letters + QString::number(Clock::today().year()).rightJustified(4, '0');
        auto it = recordLast.find(stem);
        if (it == recordLast.end()) {
            const std::optional<qint64> last =
                HighestRecordSequence(m_c, spec.table, stem, width, perMember ? member : QString());
            if (!last) return false;
            it = recordLast.insert(stem, *last);
        }
        number = MakeSerialNumber(stem, width, it.value()++);
        return true;
    };

    // Every row converted and numbered before the first write.
    const int numberPair = int(spec.fields.indexOf(kMemberNumber));
    const bool keyFirst = spec.fields[0] == kMemberNumber || spec.fields[0] == QStringLiteral("记录编号");
    QList<ImportWrite> writes;
    writes.reserve(rows.rows.size());
    for (int r = 0; r < rows.rows.size(); ++r) {
        const QVariantList& row = rows.rows[r];
        ImportWrite w;
        w.texts.reserve(m);
        w.values.reserve(m);
        w.sheetRow = rows.rowNumbers.value(r, r + 1);
        QString error, key;
        if (spec.insertOrUpdate) {
            QString text;
            if (!importCellText(row.value(conditionColumn), text, error))
                return stop(Outcome::Refused,
                            sheetRowText(w.sheetRow) + QStringLiteral("“%1”列的值").arg(spec.conditionTitle) + error);
            key = conditionKey(text, spec.conditionInteger);
            const auto found = stored.constFind(key);
            w.update = (!key.isEmpty() || !spec.conditionInteger) && found != stored.constEnd() && found->rows > 0;
            // One workbook row updates one stored row: writing it into several would give one
            // person's values to others.
            if (w.update && found->rows > 1)
                return stop(Outcome::Refused,
                            sheetRowText(w.sheetRow) +
                                QStringLiteral("“%1”列的值“%2”在%3中对应 %4 行，无法确定要更新哪一行，导入未执行！")
                                    .arg(spec.conditionTitle, text, spec.table)
                                    .arg(found->rows));
            if (w.update) {
                w.where = found->values.value(0);
                w.member = found->member;
            }
        }
        const ImportUse use = w.update ? ImportUse::Update : ImportUse::Insert;
        for (int i = 0; i < m; ++i) {
            ImportValue v;
            if (w.update && isKeyField(spec.fields[i])) {
                // Not written: the cell is neither read nor checked.
            } else if (i == 0 && spec.autoNumber && !w.update && (spec.memberNumbers || recordNumbers)) {
                QString member;
                if (perMember) {
                    QString memberError;
                    importCellText(row.value(memberColumn), member, memberError);
                    member = member.trimmed();
                    if (member.isEmpty())
                        return stop(Outcome::Refused,
                                    sheetRowText(w.sheetRow) + QStringLiteral("没有会员编号，无法生成记录编号！"));
                }
                if (!nextNumber(member, v.text)) return stop(Outcome::Failed, m_c.lastError());
                v.bound = v.text;
            } else if (!converters[size_t(i)].convert(columns[i] < row.size() ? row[columns[i]] : kNoCell, use, v,
                                                      error)) {
                return stop(Outcome::Refused, sheetRowText(w.sheetRow) + error + QStringLiteral("！"));
            }
            w.texts << std::move(v.text);
            w.values << std::move(v.bound);
        }
        // An empty key cell: a new row would have no number.
        if (keyFirst && !w.update && w.texts[0].trimmed().isEmpty())
            return stop(Outcome::Refused,
                        sheetRowText(w.sheetRow) +
                            QStringLiteral("“%1”列的值为空，不能作为%2！").arg(spec.titles[0], spec.fields[0]));
        // Later rows see what this one leaves in the condition field: the value a new row brings,
        // or the one an update writes in place of the stored one.
        if (spec.insertOrUpdate && conditionPair >= 0 && !(w.update && isKeyField(spec.conditionField))) {
            const QString member = w.update ? stored.value(key).member : w.texts.value(numberPair);
            if (w.update) stored.remove(key);
            const QVariant& written = w.values[conditionPair];
            const QString newKey = conditionKey(Recordset::valueText(written), spec.conditionInteger);
            if (!written.isNull() && (!newKey.isEmpty() || !spec.conditionInteger)) {
                ConditionMatch& match = stored[newKey];
                if (!match.values.contains(written)) match.values << written;
                if (match.rows++ == 0) match.member = member;
            }
        }
        if (w.update)
            result.memberNumbers << w.member;
        else if (numberPair >= 0)
            result.memberNumbers << w.texts[numberPair];
        writes << std::move(w);
    }

    QStringList quotedFields;
    for (const QString& f : spec.fields) quotedFields << SqlDialect::quote(f);
    const QString insert = QStringLiteral("INSERT INTO %1 (%2) VALUES ")
                               .arg(SqlDialect::quote(spec.table), quotedFields.join(QStringLiteral(", ")));
    const QString rowMarks = QStringLiteral("(") + QStringList(m, QStringLiteral("?")).join(',') + QLatin1Char(')');
    // An update sets every paired field but the keys.
    QList<int> updated;
    QStringList sets;
    for (int i = 0; i < m; ++i)
        if (!isKeyField(spec.fields[i])) {
            updated << i;
            sets << quotedFields[i] + QStringLiteral(" = ?");
        }
    const QString updateSql = QStringLiteral("UPDATE %1 SET %2 WHERE %3 = ?")
                                  .arg(SqlDialect::quote(spec.table), sets.join(QStringLiteral(", ")),
                                       SqlDialect::quote(spec.conditionField));

    // Runs the writes from the first, new rows `batch` to a statement; the index of the write
    // that failed (or of the first of its statement), or -1. `error` says why.
    bool cancelled = false;
    const auto writeAll = [&](int batch, QString& error) -> int {
        int i = 0;
        while (i < writes.size()) {
            if (writes[i].update) {
                const ImportWrite& w = writes[i];
                if (!updated.isEmpty()) {
                    QVariantList params;
                    params.reserve(updated.size() + 1);
                    for (const int f : updated) params << w.values[f];
                    params << w.where;
                    const ExecResult r = requireRows(m_c.execute(updateSql, params));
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
                        m_c.executeEach(insert + QStringList(rowsEach, rowMarks).join(','), params, false);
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
    };
    // Rows per insert statement: a few hundred values each, as both engines take them well
    // (on the server one round trip for many rows).
    const int batch = qBound(1, 400 / m, 100);
    QString error;
    int failed = writeAll(batch, error);
    if (cancelled) return stop(Outcome::Cancelled, QStringLiteral("导入已取消，已写入的数据全部撤销。"));
    if (failed >= 0 && batch > 1) {
        // Which row the engine refused: the same writes again one row a statement, then undone.
        tx.emplace(m_c, spec.table);
        if (tx->active()) {
            QString rowError;
            const int single = writeAll(1, rowError);
            if (single >= 0 && !cancelled) {
                failed = single;
                error = rowError;
            }
        }
    }
    const ImportInsertText insertText(spec.table, spec.fields);
    const auto logLines = [&](int upTo, bool lastFailed) {
        result.log.reserve(upTo);
        for (int i = 0; i < upTo && i < writes.size(); ++i) {
            const ImportWrite& w = writes[i];
            const bool ok = !(lastFailed && i == upTo - 1);
            if (w.update) {
                for (const int f : updated)
                    result.log << spec.fields[f] + (ok ? QStringLiteral("  更新成功") : QStringLiteral("  更新失败"));
            } else {
                result.log << insertText(w.texts, u"语句：", ok ? u"  结果：插入成功" : u"  结果：插入失败");
            }
        }
    };
    if (failed >= 0) {
        tx.reset();
        result = {};
        logLines(failed + 1, true);
        result.outcome = Outcome::Failed;
        // The operator sees the refused column and the row's value there; the engine's own
        // text goes to the log.
        logEngineRefusal(error);
        const ImportWrite& refused = writes[failed];
        const QString reason = engineRefusalReason(error, [&](const QString& column) {
            const qsizetype f = spec.fields.indexOf(column);
            return f >= 0 && f < refused.values.size() ? Recordset::valueText(refused.values[f]) : QString();
        });
        result.message = sheetRowText(refused.sheetRow) + QStringLiteral("写入失败，全部导入已撤销") +
                         (reason.isEmpty() ? QStringLiteral("。") : QStringLiteral("：") + reason);
        return result;
    }
    if (!tx->commit()) return stop(Outcome::Failed, m_c.lastError());
    logLines(int(writes.size()), false);
    for (const ImportWrite& w : writes) {
        if (!w.update)
            ++result.inserted;
        else if (!updated.isEmpty())
            ++result.updated;
    }
    result.outcome = Outcome::Done;
    return result;
}

}  // namespace lumetra
