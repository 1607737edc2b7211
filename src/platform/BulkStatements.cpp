/*
 * Builds and runs statements over many keys or rows, in the form that suits the engine: text
 * arrays on the server, JSON arrays or runs of question marks on the embedded file. execute and
 * query put each part's condition into the caller's SQL, while the inserts build their own text
 * and have their row count checked by requireCount. execute and insertRows may send several
 * statements and open no transaction around them, so a caller who needs all or nothing has to hold
 * one.
 */
#include "platform/BulkStatements.h"

#include <QSet>

#include "platform/Recordset.h"
#include "platform/SqlDialect.h"

namespace lumetra {

namespace {
// Keys per statement on the embedded file, and bound values per multi-row insert on both engines
// (well below either engine's limit of bound values in one statement).
constexpr qsizetype kKeysPerStatement = 500;
// With 20 columns, 6000 / 20 = 300 rows go into one insert; with 12 columns or fewer the limit of
// 500 rows applies.
constexpr qsizetype kValuesPerInsert = 6000;
constexpr qsizetype kRowsPerInsert = 500;

// Whether `key` goes into an array or JSON text as it is: no quote, backslash or control character.
bool plain(const QString& key) {
    // Letters of any script pass, so a usual key is appended whole and skips the loop over its
    // characters.
    for (const QChar ch : key)
        if (ch == QLatin1Char('"') || ch == QLatin1Char('\\') || ch.unicode() < 0x20) return false;
    return true;
}

// The keys as the text of one array value of the server: every element quoted, its quotes and
// backslashes escaped.
QString arrayText(const QStringList& keys) {
    // The keys A1 and B"2 give {"A1","B\"2"}. With quotes around every element, a comma, a brace,
    // an empty text or the word NULL stays an ordinary text.
    QString text = QStringLiteral("{");
    text.reserve(keys.size() * 16 + 2);
    for (qsizetype i = 0; i < keys.size(); ++i) {
        if (i) text += QLatin1Char(',');
        text += QLatin1Char('"');
        if (plain(keys[i])) {
            text += keys[i];
        } else {
            for (const QChar ch : keys[i]) {
                // Only these two need escaping inside a quoted array element; control characters
                // go in as they are, unlike in JSON.
                if (ch == QLatin1Char('"') || ch == QLatin1Char('\\')) text += QLatin1Char('\\');
                text += ch;
            }
        }
        text += QLatin1Char('"');
    }
    return text + QLatin1Char('}');
}

// A text as a JSON string, appended.
void appendJsonString(QString& text, const QString& value) {
    text += QLatin1Char('"');
    if (plain(value)) {
        text += value;
        text += QLatin1Char('"');
        return;
    }
    for (const QChar ch : value) {
        if (ch == QLatin1Char('"') || ch == QLatin1Char('\\')) {
            text += QLatin1Char('\\');
            text += ch;
        } else if (ch.unicode() < 0x20) {
            text += QStringLiteral("\\u%1").arg(ch.unicode(), 4, 16, QLatin1Char('0'));
        } else {
            text += ch;
        }
    }
    text += QLatin1Char('"');
}

// The rows as the text of one JSON array of arrays of texts: row i is [keys[0][i], keys[1][i], …].
QString jsonRowsText(const QList<QStringList>& keys, qsizetype rows) {
    // Turns lists by column into rows: the lists A, B and 1, 2 give [["A","1"],["B","2"]]. Every
    // list must hold at least `rows` texts, as they are read by index without a check; insertEach
    // compares the lengths beforehand.
    QString text;
    text.reserve(rows * (keys.size() * 16 + 3) + 2);
    text += QLatin1Char('[');
    for (qsizetype i = 0; i < rows; ++i) {
        text += i ? QLatin1String(",[") : QLatin1String("[");
        for (qsizetype k = 0; k < keys.size(); ++k) {
            if (k) text += QLatin1Char(',');
            appendJsonString(text, keys[k][i]);
        }
        text += QLatin1Char(']');
    }
    return text + QLatin1Char(']');
}

// The keys as the text of one JSON array of texts.
QString jsonArrayText(const QStringList& keys) {
    // No keys give [], from which json_each yields no rows.
    QString text;
    text.reserve(keys.size() * 16 + 2);
    text += QLatin1Char('[');
    for (qsizetype i = 0; i < keys.size(); ++i) {
        if (i) text += QLatin1Char(',');
        appendJsonString(text, keys[i]);
    }
    return text + QLatin1Char(']');
}

QString marks(qsizetype n) {
    // For 3 this gives "?, ?, ?", the last comma and space cut off; n must be at least 1 for there
    // to be something to cut.
    return QStringLiteral("?, ").repeated(n).chopped(2);
}
}  // namespace

// The set tells whether a key was seen and the list keeps the order: B, A, B gives B, A. Keys are
// compared as exact text, so case and spaces count.
QStringList BulkStatements::distinct(const QStringList& keys) {
    QStringList out;
    QSet<QString> seen;
    seen.reserve(keys.size());
    out.reserve(keys.size());
    for (const QString& k : keys)
        if (!seen.contains(k)) {
            seen.insert(k);
            out << k;
        }
    return out;
}

// The column goes into the SQL as it is, unlike in the inserts, so the caller quotes it where
// needed. An empty key list gives a condition that no row meets.
BulkStatements::Statement BulkStatements::oneOf(Engine engine, const QString& column, const QStringList& keys) {
    if (engine == Engine::Server) return {column + QStringLiteral(" = ANY(?)"), {arrayText(keys)}};
    const Statement rows = keyRows(engine, keys);
    return {column + QStringLiteral(" IN (SELECT value FROM %1)").arg(rows.sql), rows.params};
}

// The cast tells the server the parameter's type, which unnest alone leaves open because it takes
// arrays of any type. json_each already names its column "value", so only the server form has to
// name it.
BulkStatements::Statement BulkStatements::keyRows(Engine engine, const QStringList& keys) {
    if (engine == Engine::Server) return {QStringLiteral("unnest(?::text[]) AS k(value)"), {arrayText(keys)}};
    return {QStringLiteral("json_each(?) AS k"), {jsonArrayText(keys)}};
}

QList<BulkStatements::Part> BulkStatements::parts(const QString& column, const QStringList& keys, Runs runs) const {
    QList<Part> out;
    // Without keys there is no part: execute and query then send nothing and report success, and
    // `each` is not called.
    if (keys.isEmpty()) return out;
    if (m_c.engine() == Engine::Server || runs == Runs::One) {
        const Statement one = oneOf(m_c.engine(), column, keys);
        out << Part{one.sql, one.params, keys.size()};
        return out;
    }
    // 1200 keys make runs of 500, 500 and 200, as mid stops at the end of the list.
    for (qsizetype at = 0; at < keys.size(); at += kKeysPerStatement) {
        const QStringList run = keys.mid(at, kKeysPerStatement);
        // Both texts go in through one arg call, so a "%2" within the column name would not be
        // taken for the place of the marks.
        Part p{QStringLiteral("%1 IN (%2)").arg(column, marks(run.size())), {}, run.size()};
        for (const QString& k : run) p.values << k;
        out << p;
    }
    return out;
}

// A key named twice touches its row once within a run but again in a later run, and the sum then
// counts that row twice. A caller who compares rowsAffected with the number of keys needs distinct
// keys first.
ExecResult BulkStatements::execute(const QString& sql, const QString& column, const QStringList& keys,
                                   const QVariantList& before, const QVariantList& after,
                                   const std::function<void(qsizetype)>& progress) {
    ExecResult total{true, 0, {}};
    qsizetype done = 0;
    for (const Part& p : parts(column, keys, Runs::Many)) {
        // The values must follow the order of the marks in the text: those before the condition,
        // the keys, those after it. "%1" may stand in `sql` only once, since the keys are bound
        // once.
        const ExecResult r = run(sql.arg(p.condition), before + p.values + after);
        // The count of the statements that went through is kept beside the error; their changes
        // last unless the caller rolls back.
        if (!r) return ExecResult{false, total.rowsAffected, r.error};
        total.rowsAffected += r.rowsAffected;
        // Counts keys, not rows, so the progress reaches the full number even when some keys match
        // nothing.
        done += p.keys;
        if (progress) progress(done);
    }
    return total;
}

bool BulkStatements::query(const QString& sql, const QString& column, const QStringList& keys, const QString& tableHint,
                           const std::function<void(Recordset&)>& each, const QVariantList& before,
                           const QVariantList& after) {
    for (const Part& p : parts(column, keys, Runs::One)) {
        // The recordset lives for one pass of the loop, so `each` must take what it needs and keep
        // no reference to it.
        Recordset rs;
        if (!m_c.query(rs, sql.arg(p.condition), before + p.values + after, tableHint)) return false;
        each(rs);
    }
    return true;
}

ExecResult BulkStatements::insertRows(const QString& table, const QStringList& columns,
                                      const QList<QVariantList>& rows) {
    QStringList quoted;
    for (const QString& c : columns) quoted << SqlDialect::quote(c);
    const QString head =
        QStringLiteral("INSERT INTO %1 (%2) VALUES ").arg(SqlDialect::quote(table), quoted.join(QStringLiteral(", ")));
    const QString row = QStringLiteral("(%1)").arg(marks(columns.size()));
    // The step must be at least 1 or the loop below would not advance: with more than 6000 columns
    // the division gives 0.
    const qsizetype perStatement =
        qMax<qsizetype>(1, qMin(kRowsPerInsert, kValuesPerInsert / qMax<qsizetype>(1, columns.size())));
    ExecResult total{true, 0, {}};
    for (qsizetype at = 0; at < rows.size(); at += perStatement) {
        const qsizetype n = qMin(perStatement, rows.size() - at);
        QVariantList values;
        values.reserve(n * columns.size());
        for (qsizetype i = at; i < at + n; ++i) {
            // A row of the wrong length would shift the values bound after it into other columns.
            // Batches sent before it are already written and stay counted in the result.
            if (rows[i].size() != columns.size())
                return ExecResult{false, total.rowsAffected, QStringLiteral("Parameter count mismatch")};
            values += rows[i];
        }
        // Two rows of three columns give "(?, ?, ?), (?, ?, ?)" with six values. The count is
        // checked for each batch, so a shortfall stops the insert there.
        const ExecResult r = requireCount(run(head + QStringList(n, row).join(QStringLiteral(", ")), values), n);
        if (!r) return ExecResult{false, total.rowsAffected, r.error};
        total.rowsAffected += r.rowsAffected;
    }
    return total;
}

BulkStatements::Statement BulkStatements::insertEachStatement(Engine engine, const QString& table,
                                                              const QStringList& keyColumns,
                                                              const QList<QStringList>& keys,
                                                              const QStringList& columns, const QVariantList& values,
                                                              const QStringList& keyForms) {
    QStringList quoted, selected;
    for (qsizetype k = 0; k < keyColumns.size(); ++k) {
        quoted << SqlDialect::quote(keyColumns[k]);
        // On the embedded file r.value is one row's inner array, and '$[1]' picks its second text;
        // on the server each key column has a name of its own, k0, k1 and so on.
        const QString text = engine == Engine::Server ? QStringLiteral("r.k%1").arg(k)
                                                      : QStringLiteral("json_extract(r.value, '$[%1]')").arg(k);
        // value() gives an empty text past the end of the list, so `keyForms` may be shorter than
        // `keyColumns` or left out.
        const QString form = keyForms.value(k);
        // On the server the form "CAST(%1 AS INTEGER)" turns the first key column into CAST(r.k0
        // AS INTEGER).
        selected << (form.isEmpty() ? text : form.arg(text));
    }
    for (const QString& c : columns) {
        quoted << SqlDialect::quote(c);
        selected << QStringLiteral("?");
    }
    Statement out;
    // The shared values come first because their marks stand in the select list, ahead of the key
    // marks in FROM. Turning the order round would bind the key texts to the wrong marks.
    out.params = values;
    QString source;
    if (engine == Engine::Server) {
        QStringList arrays, names;
        for (qsizetype k = 0; k < keyColumns.size(); ++k) {
            arrays << QStringLiteral("?::text[]");
            names << QStringLiteral("k%1").arg(k);
            out.params << arrayText(keys.value(k));
        }
        // unnest over several arrays walks them in step and fills up a shorter one with NULL,
        // which is why insertEach turns away lists of unequal length.
        source = QStringLiteral("unnest(%1) AS r(%2)")
                     .arg(arrays.join(QStringLiteral(", ")), names.join(QStringLiteral(", ")));
    } else {
        source = QStringLiteral("json_each(?) AS r");
        out.params << jsonRowsText(keys, keys.isEmpty() ? 0 : keys.first().size());
    }
    out.sql = QStringLiteral("INSERT INTO %1 (%2) SELECT %3 FROM %4")
                  .arg(SqlDialect::quote(table), quoted.join(QStringLiteral(", ")), selected.join(QStringLiteral(", ")),
                       source);
    return out;
}

ExecResult BulkStatements::insertEach(const QString& table, const QStringList& keyColumns,
                                      const QList<QStringList>& keys, const QStringList& columns,
                                      const QVariantList& values, const QStringList& keyForms) {
    const qsizetype rows = keys.isEmpty() ? 0 : keys.first().size();
    for (const QStringList& k : keys)
        if (k.size() != rows) return ExecResult{false, 0, QStringLiteral("key lists of different lengths")};
    // insertEachStatement checks none of this itself. The test comes before the return for zero
    // rows, so lists that do not fit together fail even when there is nothing to insert.
    if (keys.size() != keyColumns.size() || values.size() != columns.size())
        return ExecResult{false, 0, QStringLiteral("Parameter count mismatch")};
    if (rows == 0) return ExecResult{true, 0, {}};
    const Statement s = insertEachStatement(m_c.engine(), table, keyColumns, keys, columns, values, keyForms);
    return requireCount(run(s.sql, s.params), rows);
}

ExecResult BulkStatements::run(const QString& sql, const QVariantList& values) {
    // On the embedded file the many-row path binds each value straight into the statement; the
    // driver's own binding costs more with every further value of a long list.
    if (m_c.engine() == Engine::Embedded) return m_c.executeEach(sql, {values}, RowsChanged::Any);
    return m_c.execute(sql, values);
}

// A result that has already failed passes through with its own error. Otherwise 3 rows where 5
// were expected becomes a failure that still reports 3; the rows written are not undone here.
ExecResult BulkStatements::requireCount(ExecResult r, qsizetype expected) {
    if (r.ok && r.rowsAffected != expected) {
        r.ok = false;
        r.error = QStringLiteral("%1 rows affected where %2 were expected").arg(r.rowsAffected).arg(expected);
    }
    return r;
}

}  // namespace lumetra
