/*
 * Turns a ledger entry into a row of 财务信息表 and back, and proposes and assigns its number. insert
 * and update follow one path: the amount is checked, a WriteUnit opens, one row is written with
 * the values from entryValues, and the stored row is read back inside the same unit. The caller's
 * entry and loaded row change only once the unit has succeeded, so a refused save can be tried
 * again with the same objects.
 */
#include "finance/FinanceEntryStore.h"

#include "core/WriteUnit.h"
#include "platform/Clock.h"
#include "platform/SqlDialect.h"
#include "services/TextFormat.h"

namespace lumetra {

namespace {

const QString kTable = QStringLiteral("财务信息表");

// The order is that of the placeholders in both the INSERT and the UPDATE, and each caller appends
// the number last. An amount of 50 goes to 收入 for kind "收入", with a default Money in 支出; for
// another kind the two swap.
QVariantList entryValues(const FinanceEntry& e) {
    const bool income = e.kind == QStringLiteral("收入");
    return {QDateTime(e.date, QTime(0, 0)),
            e.kind,
            e.fundCategory,
            e.summary,
            e.handler,
            (income ? e.amount : Money()).bound(),
            (income ? Money() : e.amount).bound()};
}

// A failed query gives the same empty list as an empty table, so callers cannot tell the two
// apart.
QStringList firstColumn(Connection& connection, const QString& sql, const QString& column) {
    QStringList values;
    Recordset rs;
    if (connection.query(rs, sql, {}, kTable))
        for (rs.moveFirst(); !rs.eof(); rs.moveNext()) values << rs.text(column);
    return values;
}

}  // namespace

NumberSequence FinanceEntryStore::numbers(int year) const {
    return NumberSequence(m_c, QStringLiteral("CW") + QString::number(year), 4,
                          {{kTable, QStringLiteral("财务编号"), QString()}});
}

// This is only a proposal, read without a lock. insert settles the number through take, so the one
// stored may differ.
QString FinanceEntryStore::NextFinanceNumber(int year) const {
    const std::optional<QStringList> next = numbers(year).next();
    return next ? next->first() : QString();
}

bool FinanceEntryStore::load(const QString& number, FinanceEntry& entry) const {
    // Resetting first means a failed load leaves an empty entry, not the values of an earlier one.
    entry = FinanceEntry();
    Recordset rs;
    if (!m_c.query(rs,
                   QStringLiteral("SELECT \"财务编号\", \"发生时间\", \"收支类别\", \"经费类别\", \"收支摘要\", "
                                  "\"经手人\", \"收入\", \"支出\" FROM \"财务信息表\" WHERE \"财务编号\" = ?"),
                   {number}, kTable))
        return false;
    rs.moveFirst();
    if (rs.eof()) return false;
    entry.number = rs.text(QStringLiteral("财务编号"));
    entry.date = rs.dateTime(QStringLiteral("发生时间")).date();
    entry.kind = rs.text(QStringLiteral("收支类别"));
    entry.fundCategory = rs.text(QStringLiteral("经费类别"));
    entry.summary = rs.text(QStringLiteral("收支摘要"));
    entry.handler = rs.text(QStringLiteral("经手人"));
    // Mirrors entryValues: only kind "收入" reads the income column, and every other kind reads 支出.
    entry.amount = rs.money(entry.kind == QStringLiteral("收入") ? QStringLiteral("收入") : QStringLiteral("支出"));
    return true;
}

LoadedRow FinanceEntryStore::loadedRow() {
    // The key is the one column 财务编号, which is why insert and update hand readAfterWrite a single
    // number.
    return LoadedRow(kTable, {QStringLiteral("财务编号")});
}

ExecResult FinanceEntryStore::insert(FinanceEntry& entry, LoadedRow* loaded) const {
    if (!entry.amount.inBounds()) return {false, 0, moneyBoundsError()};
    LoadedRow stored;
    QString number;
    const WriteResult r = WriteUnit(m_c).tables({kTable}).run([&](const WriteUnit::Held&) -> WriteResult {
        // The sequence is that of today's year, not of the entry's date: an entry dated December
        // 2015 and saved in January 2016 draws on the CW2016 sequence.
        NumberSequence free = numbers(Clock::today().year());
        const std::optional<QString> taken = free.take(entry.number);
        if (!taken) return ExecResult{false, 0, free.error()};
        // Held in a local until the unit has ended, because a later step can still fail and
        // entry.number must then stay as it was.
        number = *taken;
        const ExecResult w = requireRows(m_c.execute(
            QStringLiteral(
                "INSERT INTO \"财务信息表\" (\"发生时间\", \"收支类别\", \"经费类别\", \"收支摘要\", \"经手人\", "
                "\"收入\", \"支出\", \"财务编号\") VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
            entryValues(entry) << number));
        if (!w) return w;
        return LoadedRow::readAfterWrite(m_c, loaded, {number}, stored);
    });
    if (r) entry.number = number;
    if (r && loaded) *loaded = stored;
    return r;
}

ExecResult FinanceEntryStore::update(const FinanceEntry& entry, LoadedRow* loaded) const {
    if (!entry.amount.inBounds()) return {false, 0, moneyBoundsError()};
    LoadedRow stored;
    // Another workstation's change since the editor loaded the entry is not undone.
    const WriteResult r = WriteUnit(m_c).unchanged(loaded).run([&](const WriteUnit::Held&) -> WriteResult {
        const ExecResult w = requireRows(m_c.execute(
            QStringLiteral(
                "UPDATE \"财务信息表\" SET \"发生时间\" = ?, \"收支类别\" = ?, \"经费类别\" = ?, \"收支摘要\" = ?, "
                "\"经手人\" = ?, \"收入\" = ?, \"支出\" = ? WHERE \"财务编号\" = ?"),
            entryValues(entry) << entry.number));
        if (!w) return w;
        return LoadedRow::readAfterWrite(m_c, loaded, {entry.number}, stored);
    });
    if (r && loaded) *loaded = stored;
    return r;
}

QStringList FinanceEntryStore::fundCategories() const {
    return firstColumn(m_c, QStringLiteral("SELECT \"经费类别\" FROM \"经费类别表\" ORDER BY \"经费类别\""),
                       QStringLiteral("经费类别"));
}

QStringList FinanceEntryStore::columnValues(const QString& column) const {
    // A column name cannot be bound as a parameter and goes into the SQL text, so just these two
    // are accepted; another name returns an empty list without a query.
    if (column != QStringLiteral("收支摘要") && column != QStringLiteral("经手人")) return {};
    const QString c = SqlDialect::quote(column);
    return firstColumn(m_c, QStringLiteral("SELECT %1 FROM \"财务信息表\" GROUP BY %1").arg(c), column);
}

}  // namespace lumetra
