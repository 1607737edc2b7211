/*
 * Finds out which version a database has and brings an older one up to kCurrent. read() takes the
 * recorded number, or judges by the tables, indexes and columns present when none is recorded;
 * loadSteps() parses the upgrade script into numbered steps. upgrade() puts both together in one
 * transaction: lock, read again, run the steps above the version found, record kCurrent, commit.
 * Unique keys that existing rows violate do not stop it: runSteps() leaves them out, and
 * completeKeys() adds them later or reports the duplicates that are in the way.
 */
#include "platform/SchemaVersion.h"

#include <QFile>
#include <QRegularExpression>
#include <utility>

#include "platform/DatabaseCreator.h"
#include "platform/EngineRefusal.h"
#include "platform/ProgramFolder.h"

namespace lumetra {

// The table and column names are stored in existing databases. Under a different table name read()
// would miss the record and fall back to recognise().
const QString& SchemaVersion::table() {
    static const QString name = QStringLiteral("数据库版本表");
    return name;
}

const QString& SchemaVersion::column() {
    static const QString name = QStringLiteral("版本号");
    return name;
}

QString SchemaVersion::stepsPath() {
    return ProgramFolder::file(QStringLiteral("sqldb-upgrade.sql"));
}

// Tests run from the newest mark to the oldest, and the first hit decides, because an upgraded
// database also keeps marks of earlier versions. One with the payment index and the ID column but
// no 已删除会员编号表 is 3, not 2. Without both base tables the answer is 0: not a database of this
// program.
int SchemaVersion::recognise(const Shape& shape) {
    if (!shape.hasTable(QStringLiteral("会员信息表")) || !shape.hasTable(QStringLiteral("管理员表"))) return 0;
    if (shape.hasIndex(QStringLiteral("ix_会员信息表_管理人"))) return 5;
    if (shape.hasTable(QStringLiteral("已删除会员编号表"))) return 4;
    if (shape.hasIndex(QStringLiteral("ux_收费明细表_人员编号_缴费年月"))) return 3;
    if (shape.hasColumn(QStringLiteral("档案所在选项表"), QStringLiteral("ID"))) return 2;
    return 1;
}

// A version of 0 from recognise() still comes back with ok set, since the reading itself worked;
// the caller has to check the range. The same goes for a recorded version above kCurrent.
SchemaVersion::Reading SchemaVersion::read(Connection& c) {
    Reading reading;
    bool failed = false;
    const auto count = [&](const QString& sql, const QVariantList& params) {
        const QVariant n = c.scalar(sql, params);
        // A failed query would otherwise look just like an absent table. The flag stays set over
        // all probes, so one check after recognise() covers them, including the probe for the
        // version table.
        if (!n.isValid()) failed = true;
        return n.toLongLong() > 0;
    };
    Shape shape;
    if (c.engine() == Engine::Embedded) {
        const QString object = QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = ? AND name = ?");
        // The SQL text is captured by value because it belongs to this block, while the lambda is
        // called after the block has ended.
        shape.hasTable = [&, object](const QString& t) { return count(object, {QStringLiteral("table"), t}); };
        shape.hasIndex = [&, object](const QString& i) { return count(object, {QStringLiteral("index"), i}); };
        shape.hasColumn = [&](const QString& t, const QString& col) {
            return count(QStringLiteral("SELECT count(*) FROM pragma_table_info(?) WHERE name = ?"), {t, col});
        };
    } else {
        // Limited to the current schema, so a table of the same name in another schema is not
        // counted. The relkind parameter is 'r' for an ordinary table and 'i' for an index.
        const QString relation = QStringLiteral(
            "SELECT count(*) FROM pg_catalog.pg_class r JOIN pg_catalog.pg_namespace n ON n.oid = r.relnamespace "
            "WHERE n.nspname = current_schema() AND r.relkind = ? AND r.relname = ?");
        shape.hasTable = [&, relation](const QString& t) { return count(relation, {QStringLiteral("r"), t}); };
        shape.hasIndex = [&, relation](const QString& i) { return count(relation, {QStringLiteral("i"), i}); };
        shape.hasColumn = [&](const QString& t, const QString& col) {
            return count(QStringLiteral("SELECT count(*) FROM information_schema.columns WHERE table_schema = "
                                        "current_schema() AND table_name = ? AND column_name = ?"),
                         {t, col});
        };
    }
    if (shape.hasTable(table())) {
        Recordset rs;
        if (!c.query(
                rs, QStringLiteral("SELECT %1 FROM %2").arg(SqlDialect::quote(column()), SqlDialect::quote(table())))) {
            reading.error = c.lastError();
            return reading;
        }
        rs.moveFirst();
        // Exactly one row is accepted. An empty table or two rows is an error and not a reason to
        // guess by shape, since the record exists but cannot be relied on.
        if (rs.eof() || rs.recordCount() != 1) {
            reading.error = QStringLiteral("%1 holds %2 rows").arg(table()).arg(rs.recordCount());
            return reading;
        }
        // Text that is no number, or NULL, turns into 0 here and is refused below; the error then
        // quotes the value as stored.
        reading.version = rs.value(column()).toInt();
        reading.recorded = true;
        reading.ok = reading.version > 0;
        if (!reading.ok) reading.error = QStringLiteral("recorded version %1").arg(rs.value(column()).toString());
        return reading;
    }
    reading.version = recognise(shape);
    // Checked before the recognised version is accepted: a failed probe counts as "not there" and
    // could make a version 5 database look like 4.
    if (failed) {
        reading.error = c.lastError();
        return reading;
    }
    reading.ok = true;
    return reading;
}

// The first VERSION must be 2 and each later one exactly one higher, so 2, 3, 5 fails at 5. On
// failure `steps` may hold the part read so far. A script without statements or markers loads as
// an empty list, which runSteps() judges.
bool SchemaVersion::loadSteps(const QString& path, QList<Step>& steps, QString* error) {
    steps.clear();
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error) *error = QStringLiteral("cannot read %1").arg(path);
        return false;
    }
    static const QRegularExpression comment(QStringLiteral("^\\s*--[^\\n]*\\n?"), QRegularExpression::MultilineOption);
    static const QRegularExpression marker(QStringLiteral("^VERSION (\\d+)$"));
    for (const QString& piece : DatabaseCreator::splitScript(QString::fromUtf8(f.readAll()))) {
        // Comment lines are removed only to recognise markers and empty pieces. The statement is
        // kept below as written, comments included.
        const QString bare = QString(piece).remove(comment).trimmed();
        if (bare.isEmpty()) continue;
        const QRegularExpressionMatch m = marker.match(bare);
        if (m.hasMatch()) {
            const int version = m.captured(1).toInt();
            if (version != (steps.isEmpty() ? 2 : steps.last().version + 1)) {
                if (error) *error = QStringLiteral("%1: VERSION %2 out of order").arg(path).arg(version);
                return false;
            }
            steps.append(Step{version, {}});
            continue;
        }
        if (steps.isEmpty()) {
            if (error) *error = QStringLiteral("%1: a statement before the first VERSION").arg(path);
            return false;
        }
        steps.last().statements << piece;
    }
    return true;
}

// The pattern drops the suffix _升级, under which a step builds a replacement table before renaming
// it: "会员信息表_升级" is listed as 会员信息表. A table made by several steps is listed once.
QStringList SchemaVersion::tablesMadeAfter(const QList<Step>& steps, int version) {
    static const QRegularExpression create(QStringLiteral("CREATE TABLE \"([^\"]+?)(?:_升级)?\""));
    QStringList tables;
    for (const Step& step : steps) {
        if (step.version <= version) continue;
        for (const QString& statement : step.statements) {
            const QRegularExpressionMatch m = create.match(statement);
            if (m.hasMatch() && !tables.contains(m.captured(1))) tables << m.captured(1);
        }
    }
    return tables;
}

// Gives each column as table.column. The version itself is excluded: for 3, only steps 4 and up
// count.
QStringList SchemaVersion::columnsAddedAfter(const QList<Step>& steps, int version) {
    static const QRegularExpression add(QStringLiteral("ALTER TABLE \"([^\"]+)\" ADD COLUMN \"([^\"]+)\""));
    QStringList columns;
    for (const Step& step : steps) {
        if (step.version <= version) continue;
        for (const QString& statement : step.statements)
            for (const QRegularExpressionMatch& m : add.globalMatch(statement))
                columns << m.captured(1) + QLatin1Char('.') + m.captured(2);
    }
    return columns;
}

// The index names tie several places together: runSteps() looks for them in the script's
// statements, hasKey() in the database, and recognise() takes the second one as the mark of
// version 3. Column order matters too, as hasKey() compares the columns as one joined text.
const QList<SchemaVersion::AddedKey>& SchemaVersion::addedKeys() {
    static const QList<AddedKey> keys = {
        {QStringLiteral("ux_组织机构信息表_本ID"), QStringLiteral("组织机构信息表"), {QStringLiteral("本ID")}, 2},
        {QStringLiteral("ux_收费明细表_人员编号_缴费年月"),
         QStringLiteral("收费明细表"),
         {QStringLiteral("人员编号"), QStringLiteral("缴费年月")},
         3},
    };
    return keys;
}

// A unique index counts if it has the key's name or covers the same columns in the same order
// under another name, so no second index is built beside an equivalent one. For the payment key
// the compared text is "人员编号,缴费年月". A failed query reads as "no key".
bool SchemaVersion::hasKey(Connection& c, const AddedKey& key) {
    const QString columns = key.columns.join(QLatin1Char(','));
    const QString sql =
        c.engine() == Engine::Embedded
            ? QStringLiteral(
                  "SELECT count(*) FROM pragma_index_list(?) l WHERE l.\"unique\" = 1 AND "
                  "(l.name = ? OR (SELECT group_concat(i.name, ',') FROM pragma_index_info(l.name) i) = ?)")
            : QStringLiteral(
                  "SELECT count(*) FROM pg_catalog.pg_index x JOIN pg_catalog.pg_class t ON t.oid = x.indrelid "
                  "JOIN pg_catalog.pg_class n ON n.oid = x.indexrelid "
                  "WHERE t.relnamespace = current_schema()::regnamespace AND t.relname = ? AND x.indisunique AND "
                  "(n.relname = ? OR (SELECT string_agg(a.attname, ',' ORDER BY k.ord) FROM "
                  "unnest(x.indkey) WITH ORDINALITY k(attnum, ord) JOIN pg_catalog.pg_attribute a "
                  "ON a.attrelid = t.oid AND a.attnum = k.attnum) = ?)");
    return c.scalar(sql, {key.table, key.index, columns}).toLongLong() > 0;
}

namespace {
// The tables that were there before the step and that it copies from, drops or renames: on the
// server they are held (ACCESS EXCLUSIVE) from the step's start, so no row another workstation
// writes meanwhile goes into a table about to be dropped. A table the step creates is its own.
QStringList tablesRebuiltBy(const SchemaVersion::Step& step) {
    static const QRegularExpression created(QStringLiteral(R"re(CREATE TABLE (?:IF NOT EXISTS )?"([^"]+)")re"));
    // ALTER TABLE counts only when RENAME follows the name, which the lookahead checks without
    // consuming it. ADD COLUMN alone therefore puts no table on the list.
    static const QRegularExpression rebuilt(QStringLiteral(
        R"re((?:DROP TABLE (?:IF EXISTS )?|ALTER TABLE (?:IF EXISTS )?(?="[^"]+" RENAME)|SELECT [^;]*? FROM )"([^"]+)")re"));
    // Names made so far are left out, in statement order. Create "A_升级", fill it with SELECT from
    // "A", drop "A", rename "A_升级": only "A" is held, because "A_升级" does not exist yet when the
    // locks are taken.
    QStringList made, held;
    for (const QString& statement : step.statements) {
        for (const QRegularExpressionMatch& m : created.globalMatch(statement)) made << m.captured(1);
        for (const QRegularExpressionMatch& m : rebuilt.globalMatch(statement))
            if (!made.contains(m.captured(1)) && !held.contains(m.captured(1))) held << m.captured(1);
    }
    return held;
}

QString quotedList(const QStringList& names) {
    QStringList quoted;
    for (const QString& n : names) quoted << SqlDialect::quote(n);
    return quoted.join(QStringLiteral(", "));
}
}  // namespace

// IF NOT EXISTS makes a repeated call harmless. Rows that share the key make the statement fail,
// so callers look with duplicatesOf() first.
ExecResult SchemaVersion::addKey(Connection& c, const AddedKey& key) {
    return c.execute(QStringLiteral("CREATE UNIQUE INDEX IF NOT EXISTS %1 ON %2 (%3)")
                         .arg(SqlDialect::quote(key.index), SqlDialect::quote(key.table), quotedList(key.columns)));
}

// Returns false only when the query fails; true with no groups means the key can be added. Each
// group is one set of key values as text, however many rows share it.
bool SchemaVersion::duplicatesOf(Connection& c, const AddedKey& key, QList<QStringList>& groups) {
    groups.clear();
    const QString columns = quotedList(key.columns);
    QStringList present;
    // Rows with a NULL in any key column are left out, because a unique index lets them repeat. Of
    // (7, 202401) twice and (7, NULL) twice, only the first pair forms a group.
    for (const QString& column : key.columns) present << SqlDialect::quote(column) + QStringLiteral(" IS NOT NULL");
    Recordset rs;
    if (!c.query(rs,
                 QStringLiteral("SELECT %1 FROM %2 WHERE %3 GROUP BY %1 HAVING count(*) > 1 ORDER BY %1")
                     .arg(columns, SqlDialect::quote(key.table), present.join(QStringLiteral(" AND "))),
                 {}, key.table))
        return false;
    for (rs.moveFirst(); !rs.eof(); rs.moveNext()) {
        QStringList values;
        for (int i = 0; i < key.columns.size(); ++i) values << rs.value(i).toString();
        groups << values;
    }
    return true;
}

// Duplicates are no failure: the key goes into `pending` with its groups and the result stays
// true. False means a database error, and `pending` may then hold keys already examined.
bool SchemaVersion::completeKeys(Connection& c, QList<PendingKey>& pending, QString* error) {
    pending.clear();
    const auto fail = [&](const QString& text) {
        if (error) *error = text;
        return false;
    };
    for (const AddedKey& key : addedKeys()) {
        if (hasKey(c, key)) continue;
        PendingKey broken{key, {}};
        if (!duplicatesOf(c, key, broken.duplicates)) return fail(c.lastError());
        // The first look takes no lock, so a table with known duplicates does not hold up other
        // workstations on each call.
        if (broken.duplicates.isEmpty()) {
            // Under the saves' own table lock, so no second row comes in between.
            TransactionGuard transaction(c, key.table);
            if (!transaction.active()) return fail(c.lastError());
            // Asked again because a row may have been saved between the first look and the lock.
            // If duplicates turn up now, the block is left without a commit and the key is added
            // to `pending`.
            if (!duplicatesOf(c, key, broken.duplicates)) return fail(c.lastError());
            if (broken.duplicates.isEmpty()) {
                const ExecResult added = addKey(c, key);
                if (!added) return fail(added.error);
                if (!transaction.commit()) return fail(c.lastError());
                continue;
            }
        }
        pending << broken;
    }
    return true;
}

// Neither begins nor commits a transaction; upgradeInTransaction() does both. Called outside one,
// a failure would leave the earlier statements in place.
SchemaVersion::UpgradeResult SchemaVersion::runSteps(Connection& c, int from, const QList<Step>& steps) {
    UpgradeResult result;
    // The end of this method records kCurrent whatever ran, so the steps must really lead there.
    // An empty list fits only if kCurrent is 1, the version before the first possible step.
    if (steps.isEmpty() ? kCurrent != 1 : steps.last().version != kCurrent) {
        result.error = QStringLiteral("the steps do not end at version %1").arg(kCurrent);
        return result;
    }
    for (const Step& step : steps) {
        // From version 3, step 4 is the first to run.
        if (step.version <= from) continue;
        // Under the transaction's bounded lock wait: a workstation that holds such a table longer
        // makes the upgrade give up, changing nothing.
        if (c.engine() == Engine::Server)
            for (const QString& table : tablesRebuiltBy(step)) {
                const ExecResult held =
                    c.execute(QStringLiteral("LOCK TABLE %1 IN ACCESS EXCLUSIVE MODE").arg(SqlDialect::quote(table)));
                if (!held) {
                    result.failedVersion = step.version;
                    result.error = held.error;
                    return result;
                }
            }
        for (const QString& statement : step.statements) {
            // A key that older rows break is left out; the connection adds it once they are mended.
            bool broken = false;
            for (const AddedKey& key : addedKeys()) {
                // Compared with the index name in quotes directly after CREATE UNIQUE INDEX, so
                // the script has to spell the statement this way for the duplicates to be noticed
                // beforehand.
                if (!statement.contains(QStringLiteral("CREATE UNIQUE INDEX %1").arg(SqlDialect::quote(key.index))))
                    continue;
                QList<QStringList> groups;
                // Asked just before the statement would run, so the rows are seen as the step's
                // earlier statements left them.
                if (!duplicatesOf(c, key, groups)) {
                    result.failedVersion = step.version;
                    result.failedStatement = statement;
                    result.error = c.lastError();
                    return result;
                }
                broken = !groups.isEmpty();
            }
            // Running it anyway would fail and end the whole upgrade. The version is still
            // recorded as kCurrent, and completeKeys() finds the missing key by asking the
            // database, not the version.
            if (broken) continue;
            const QString sql = DatabaseCreator::substitute(statement, c.dialect(), QString());
            if (sql.isEmpty()) continue;  // a step of the other engine
            const ExecResult r = c.execute(sql);
            if (!r) {
                result.failedVersion = step.version;
                result.failedStatement = statement;
                result.error = r.error;
                return result;
            }
        }
    }
    const QString versionTable = SqlDialect::quote(table());
    const QString versionColumn = SqlDialect::quote(column());
    // Emptying the table before the insert leaves exactly one row, which read() insists on,
    // whether or not a record existed.
    const QList<std::pair<QString, QVariantList>> record = {
        {QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (%2 INTEGER NOT NULL)").arg(versionTable, versionColumn), {}},
        {QStringLiteral("DELETE FROM %1").arg(versionTable), {}},
        {QStringLiteral("INSERT INTO %1 (%2) VALUES (?)").arg(versionTable, versionColumn), {kCurrent}},
    };
    for (const auto& [sql, params] : record) {
        const ExecResult r = c.execute(sql, params);
        if (!r) {
            result.error = r.error;
            return result;
        }
    }
    result.ok = true;
    return result;
}

QString SchemaVersion::newerText(int version, bool backup) {
    return QStringLiteral("%1由较新版本的程序建立（数据库版本 %2），本程序只能使用到版本 %3 的数据库，请先升级本程序。")
        .arg(backup ? QStringLiteral("该备份") : QStringLiteral("该数据库"))
        .arg(version)
        .arg(kCurrent);
}

QString SchemaVersion::upgradeNotice(int version) {
    return QStringLiteral("该数据库由本程序的较早版本建立（数据库版本 %1），现在将升级到版本 %2。")
        .arg(version)
        .arg(kCurrent);
}

const QString& SchemaVersion::busyText() {
    static const QString text = QStringLiteral("数据库正被其他工作站使用，请稍后再试。");
    return text;
}

// A lock wait gets its own short text without the engine's message, since trying again is enough.
// Otherwise a failedVersion above 0 names the step; without it the text says the upgrade could not
// start.
QString SchemaVersion::failureText(const UpgradeResult& r) {
    if (r.busy) return QStringLiteral("数据库升级失败，数据库保持原样。\n") + busyText();
    const QString step = r.failedVersion > 0
                             ? QStringLiteral("数据库升级失败：升级到版本 %1 的一步未能完成").arg(r.failedVersion)
                             : QStringLiteral("数据库升级失败：升级未能开始");
    // The namespace is needed: inside the class, the plain name would find this method and not the
    // free function.
    return lumetra::failureText(
        step + QStringLiteral("，数据库保持原样。\n请继续使用较早版本的程序，或恢复数据库备份后再试。"), r.error);
}

// Only the error text is available to tell a lock wait from other failures. 55P03 is PostgreSQL's
// code for a lock not available and does not depend on the server's message language; "database is
// locked" is SQLite's wording.
bool SchemaVersion::isLockWait(const QString& error) {
    return error.contains(QLatin1String("lock timeout")) || error.contains(QLatin1String("database is locked")) ||
           error.contains(QLatin1String("55P03"));
}

// Sets `busy` in one place for every way the inner method can fail. By then its transaction guard
// is gone.
SchemaVersion::UpgradeResult SchemaVersion::upgrade(Connection& c, const QString& path) {
    UpgradeResult result = upgradeInTransaction(c, path);
    if (!result) result.busy = isLockWait(result.error);
    return result;
}

SchemaVersion::UpgradeResult SchemaVersion::upgradeInTransaction(Connection& c, const QString& path) {
    UpgradeResult result;
    QList<Step> steps;
    // Read before the transaction starts, so an unreadable or misnumbered script is reported
    // without taking any lock.
    if (!loadSteps(path, steps, &result.error)) return result;
    // The embedded file waits its busy timeout (kLockWaitMs) for the write lock; the server waits
    // as long for each lock a step takes.
    TransactionGuard transaction(c);
    if (!transaction.active()) {
        result.error = c.lastError();
        return result;
    }
    if (c.engine() == Engine::Server) {
        // SET LOCAL lasts until the transaction ends, so it must come after the begin. It comes
        // before the advisory lock so that waiting for another upgrading workstation is bounded
        // too.
        const ExecResult bounded = c.execute(QStringLiteral("SET LOCAL lock_timeout = %1").arg(kLockWaitMs));
        if (!bounded) {
            result.error = bounded.error;
            return result;
        }
    }
    // Workstations that start together upgrade one after the other (an embedded file's
    // transactions already do), and each reads the version again once it is its turn: a later one
    // finds the work done.
    if (c.engine() == Engine::Server &&
        !c.scalar(QStringLiteral("SELECT pg_advisory_xact_lock(%1)").arg(kUpgradeLock)).isValid()) {
        result.error = c.lastError();
        return result;
    }
    const Reading now = read(c);
    // Version 0, which read() reports as ok, is refused here: the steps expect this program's
    // tables. A newer version is refused as well, as no step leads back.
    if (!now.ok || now.version <= 0 || now.version > kCurrent) {
        result.error =
            now.error.isEmpty() ? QStringLiteral("version %1 found when upgrading").arg(now.version) : now.error;
        return result;
    }
    // Where a second workstation ends up after waiting: both saw version 3, the first upgraded,
    // and this one has nothing left to run.
    if (now.version == kCurrent) {
        result.ok = transaction.commit();
        if (!result.ok) result.error = c.lastError();
        return result;
    }
    result = runSteps(c, now.version, steps);
    if (!result) return result;
    if (!transaction.commit()) {
        // runSteps() has already set ok, but its changes count only once committed, so the success
        // is withdrawn.
        result.ok = false;
        result.error = c.lastError();
    }
    return result;
}

}  // namespace lumetra
