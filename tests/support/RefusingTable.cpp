/*
 * Installs triggers that make a table reject or silently drop chosen rows, and removes them again.
 * The embedded engine gets one trigger per event, the server a single trigger with a plpgsql
 * function behind it. Both installers derive the names from the table alone, so allowWrites can
 * find them without any stored state, and a table holds one such rule at a time.
 */
#include "support/RefusingTable.h"

#include "platform/SqlDialect.h"

namespace lumetra::test {

namespace {
// Names both the server's trigger and its function; the embedded branches add the event to the
// name instead.
QString triggerName(const QString& table) {
    return SqlDialect::quote(QStringLiteral("refuse_") + table);
}
// Trigger and function bodies cannot take bound parameters, so the value is written into the SQL
// as a literal with its quotes doubled: it's becomes 'it''s'.
QString literal(const QString& value) {
    QString v = value;
    return QLatin1Char('\'') + v.replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\'');
}
bool run(Connection& c, const QString& sql, QString* error) {
    const ExecResult r = c.execute(sql);
    if (!r && error) *error = r.error;
    return r.ok;
}
}  // namespace

bool refuseWrites(Connection& c, const QString& table, const QString& column, const QString& value, QString* error,
                  bool deletes) {
    const QString t = SqlDialect::quote(table);
    const QString col = SqlDialect::quote(column);
    if (c.engine() == Engine::Embedded) {
        // An SQLite trigger handles one event, hence a trigger for each, such as refuse_T_INSERT
        // and refuse_T_UPDATE for a table T. If a later one fails, the earlier ones stay until
        // allowWrites.
        for (const char* event : {"INSERT", "UPDATE", "DELETE"}) {
            const bool del = QLatin1String(event) == QLatin1String("DELETE");
            if (del && !deletes) continue;
            if (!run(c,
                     QStringLiteral("CREATE TRIGGER %1 BEFORE %2 ON %3 WHEN %4.%5 = %6 BEGIN SELECT RAISE(ABORT, "
                                    "'refused'); END")
                         .arg(SqlDialect::quote(QStringLiteral("refuse_%1_%2").arg(table, QLatin1String(event))),
                              QLatin1String(event), t, del ? QStringLiteral("OLD") : QStringLiteral("NEW"), col,
                              literal(value)),
                     error))
                return false;
        }
        return true;
    }
    // The function must exist before the trigger that calls it. For a permitted deletion it
    // returns OLD, because NULL from a BEFORE row trigger would skip the deletion, and NEW is not
    // set there.
    return run(c,
               QStringLiteral("CREATE OR REPLACE FUNCTION %1() RETURNS trigger AS $$ BEGIN IF TG_OP = 'DELETE' THEN IF "
                              "OLD.%2 = %3 THEN RAISE EXCEPTION 'refused'; END IF; RETURN OLD; END IF; IF NEW.%2 = %3 "
                              "THEN RAISE EXCEPTION 'refused'; END IF; RETURN NEW; END $$ LANGUAGE plpgsql")
                   .arg(triggerName(table), col, literal(value)),
               error) &&
           run(c,
               QStringLiteral("CREATE TRIGGER %1 BEFORE INSERT OR UPDATE%3 ON %2 FOR EACH ROW EXECUTE FUNCTION %1()")
                   .arg(triggerName(table), t, deletes ? QStringLiteral(" OR DELETE") : QString()),
               error);
}

bool skipInserts(Connection& c, const QString& table, const QString& column, const QString& value, QString* error) {
    // Under the names refuseWrites gives its triggers, so that allowWrites drops them.
    const QString t = SqlDialect::quote(table);
    const QString col = SqlDialect::quote(column);
    if (c.engine() == Engine::Embedded)
        return run(c,
                   QStringLiteral("CREATE TRIGGER %1 BEFORE INSERT ON %2 WHEN NEW.%3 = %4 BEGIN SELECT RAISE(IGNORE); "
                                  "END")
                       .arg(SqlDialect::quote(QStringLiteral("refuse_%1_INSERT").arg(table)), t, col, literal(value)),
                   error);
    // NULL returned from a BEFORE row trigger makes the server pass over that row alone.
    return run(c,
               QStringLiteral("CREATE OR REPLACE FUNCTION %1() RETURNS trigger AS $$ BEGIN IF NEW.%2 = %3 THEN RETURN "
                              "NULL; END IF; RETURN NEW; END $$ LANGUAGE plpgsql")
                   .arg(triggerName(table), col, literal(value)),
               error) &&
           run(c,
               QStringLiteral("CREATE TRIGGER %1 BEFORE INSERT ON %2 FOR EACH ROW EXECUTE FUNCTION %1()")
                   .arg(triggerName(table), t),
               error);
}

bool allowWrites(Connection& c, const QString& table) {
    if (c.engine() == Engine::Embedded) {
        // IF EXISTS lets one loop undo either installer, as skipInserts creates only the INSERT
        // trigger.
        for (const char* event : {"INSERT", "UPDATE", "DELETE"})
            if (!run(c,
                     QStringLiteral("DROP TRIGGER IF EXISTS %1")
                         .arg(SqlDialect::quote(QStringLiteral("refuse_%1_%2").arg(table, QLatin1String(event)))),
                     nullptr))
                return false;
        return true;
    }
    // The trigger goes first, since PostgreSQL will not drop a function that a trigger still
    // depends on.
    return run(c, QStringLiteral("DROP TRIGGER IF EXISTS %1 ON %2").arg(triggerName(table), SqlDialect::quote(table)),
               nullptr) &&
           run(c, QStringLiteral("DROP FUNCTION IF EXISTS %1()").arg(triggerName(table)), nullptr);
}

}  // namespace lumetra::test
