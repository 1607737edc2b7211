#include "records/NoteStore.h"

// Writes inside a unit, through a helper given the unit's hold, and outside (lines 20, 23, 24, 25, 28).
namespace {
ExecResult insertNote(Connection& c, const WriteUnit::Held&, const QString& text) {
    return c.execute(QStringLiteral("INSERT INTO notes VALUES (?)"), {text});
}
}  // namespace

WriteResult NoteStore::add(const QString& text) {
    return WriteUnit(m_c).run([&](const WriteUnit::Held& held) -> WriteResult {
        if (!BulkStatements(m_c).insertEach(QStringLiteral("notes"), {}, {}, {}, {})) return {};
        return insertNote(m_c, held, text);
    });
}

ExecResult NoteStore::remove(const QString& text) {
    // A unit that is not given its hold does not count.
    WriteUnit(m_c).run([&]() -> WriteResult { return {}; });
    m_c.execute(QStringLiteral("DELETE FROM notes WHERE text = ?"), {text});
    const auto later = [&] { return true; };
    later();
    TransactionGuard tx(m_c);
    m_c.lockTable(QStringLiteral("notes"));
    return m_c.executeEach(QStringLiteral("DELETE FROM notes"), {});
}
ExecResult NoteStore::clear() {
    return m_c->execute(QStringLiteral("DELETE FROM notes"));
}
