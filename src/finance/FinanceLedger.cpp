/*
 * Builds the ledger's SQL and runs its balance, ID and delete statements. The list statement and
 * the ID read take their conditions from the same ledgerConditions, so both select by one rule and
 * a listed number can be paired with its row's ID. Amounts are summed as whole cents inside the
 * database and turned back into money only at the end.
 */
#include "finance/FinanceLedger.h"

#include "core/WriteUnit.h"
#include "platform/LoadedRow.h"
#include "platform/NumberText.h"
#include "platform/SqlDialect.h"
#include "services/TextFormat.h"

namespace lumetra {

namespace {
QString q(const QString& name) {
    return SqlDialect::quote(name);
}
}  // namespace

QString columnCents(const QString& column) {
    return SqlDialect::centsOf(q(column));
}

// On another text the view is left untouched, so a caller can keep the one it had.
bool LedgerViewFromText(const QString& text, LedgerView& view) {
    if (text == QStringLiteral("全部"))
        view = LedgerView::All;
    else if (text == QStringLiteral("收入"))
        view = LedgerView::Income;
    else if (text == QStringLiteral("支出"))
        view = LedgerView::Expense;
    else
        return false;
    return true;
}

const QStringList& ledgerSearchColumns() {
    static const QStringList columns{QStringLiteral("经费类别"), QStringLiteral("收支摘要"), QStringLiteral("经手人")};
    return columns;
}

// 财务编号 has to stay first: the ledger window reads an entry's number from grid column 2, where the
// first field lands.
QStringList LedgerColumns(LedgerView view) {
    QStringList columns{QStringLiteral("财务编号"), QStringLiteral("发生时间"), QStringLiteral("收支类别"),
                        QStringLiteral("经费类别"), QStringLiteral("收支摘要"), QStringLiteral("经手人")};
    switch (view) {
        case LedgerView::All:
            return columns << QStringLiteral("收入") << QStringLiteral("支出") << QStringLiteral("余额");
        case LedgerView::Income:
            return columns << QStringLiteral("收入");
        case LedgerView::Expense:
            return columns << QStringLiteral("支出");
    }
    return columns;
}

QString runningBalanceColumn() {
    // Entries without a date count before every dated one, each after the undated ones entered
    // before it; entries of one date are the window's peers, so they share the balance at its end.
    return QStringLiteral(
               "SUM(%1 - %2) OVER (ORDER BY \"发生时间\" NULLS FIRST, "
               "CASE WHEN \"发生时间\" IS NULL THEN \"ID\" END) / 100.0 AS \"余额\"")
        .arg(columnCents(QStringLiteral("收入")), columnCents(QStringLiteral("支出")));
}

namespace {
// The view's and the filter's conditions, joined by AND, with their bound values.
BoundQuery ledgerConditions(LedgerView view, const LedgerFilter& filter) {
    // Each view adds one condition, so the joined text is never empty and can directly follow
    // WHERE.
    QStringList where;
    switch (view) {
        // An entry with neither amount is not listed. An empty amount compares as NULL, so one
        // non-zero side is enough to show the row.
        case LedgerView::All:
            where << QStringLiteral("(%1 <> 0 OR %2 <> 0)").arg(q(QStringLiteral("收入")), q(QStringLiteral("支出")));
            break;
        case LedgerView::Income:
            where << QStringLiteral("%1 <> 0").arg(q(QStringLiteral("收入")));
            break;
        case LedgerView::Expense:
            where << QStringLiteral("%1 <> 0").arg(q(QStringLiteral("支出")));
            break;
    }
    BoundQuery query;
    if (filter.mode == 1 || filter.mode == 3) {
        // The column comes from the fixed list only; another name matches nothing.
        if (ledgerSearchColumns().contains(filter.column)) {
            where << QStringLiteral("%1 LIKE ? ESCAPE '\\'").arg(q(filter.column));
            // The keyword may stand anywhere in the value. It is bound before the dates because
            // its placeholder comes first in the joined conditions.
            query.params << QStringLiteral("%") + EscapeLikeKeyword(filter.keyword) + QStringLiteral("%");
        } else {
            where << QStringLiteral("1 = 0");
        }
    }
    if (filter.mode == 2 || filter.mode == 3) {
        where << QStringLiteral("%1 >= ? AND %1 < ?").arg(q(QStringLiteral("发生时间")));
        // The range is half-open so that times on the last day count: an end of 2016-03-31 becomes
        // "< 2016-04-01 00:00". Entries without a date fail both comparisons and drop out of a
        // period query.
        query.params << QDateTime(filter.start, QTime(0, 0)) << QDateTime(filter.end.addDays(1), QTime(0, 0));
    }
    query.sql = where.join(QStringLiteral(" AND "));
    return query;
}
}  // namespace

BoundQuery LedgerStatement(LedgerView view, const LedgerFilter& filter) {
    QStringList quoted;
    for (const QString& c : LedgerColumns(view)) quoted << q(c);
    // The conditions hold the statement's only placeholders, so their parameters stay valid when
    // the SQL text is wrapped below. The inner SELECT carries "ID" although no view lists it,
    // because the outer ORDER BY needs it to break ties within a date.
    BoundQuery query = ledgerConditions(view, filter);
    // The balance is taken over the whole table; view and filter narrow the rows afterwards.
    query.sql = QStringLiteral(
                    "SELECT %1 FROM (SELECT \"ID\", \"财务编号\", \"发生时间\", \"收支类别\", \"经费类别\", "
                    "\"收支摘要\", \"经手人\", \"收入\", \"支出\", %2 FROM \"财务信息表\") AS \"A\" "
                    "WHERE %3 ORDER BY \"发生时间\" NULLS FIRST, \"ID\"")
                    .arg(quoted.join(QStringLiteral(", ")), runningBalanceColumn(), query.sql);
    return query;
}

bool ReadLedgerEntryIds(Connection& connection, LedgerView view, const LedgerFilter& filter,
                        QHash<QString, qint64>& ids) {
    // These conditions name only columns of the table itself, never 余额, so they work here without
    // the subquery of LedgerStatement.
    const BoundQuery where = ledgerConditions(view, filter);
    return ReadListedIds(connection,
                         QStringLiteral("SELECT \"财务编号\", \"ID\" FROM \"财务信息表\" WHERE ") + where.sql,
                         where.params, QStringLiteral("财务信息表"), ids);
}

std::optional<Money> LedgerBalance(Connection& connection) {
    // COALESCE makes an empty ledger return 0 instead of NULL, which keeps an invalid value free
    // to mean a failed read.
    const QVariant v =
        connection.scalar(QStringLiteral("SELECT COALESCE(SUM(%1 - %2), 0) FROM \"财务信息表\"")
                              .arg(columnCents(QStringLiteral("收入")), columnCents(QStringLiteral("支出"))));
    if (!v.isValid()) return std::nullopt;
    return Money::fromCents(v.toLongLong());
}

QString LedgerBalanceText(Money balance) {
    return QStringLiteral("当前余额：") + balance.text();
}

ExecResult DeleteFinanceEntries(Connection& connection, const QList<LedgerEntryKey>& entries) {
    // An entry removed meanwhile, or its number now on another row, leaves nothing to remove.
    QList<QVariantList> rows;
    // Both parts must match: if a number was listed with ID 7 and now sits on row 9, the DELETE
    // finds nothing and row 9 stays.
    for (const LedgerEntryKey& entry : entries) rows << QVariantList{entry.number, entry.id};
    return WriteUnit(connection).run([&](const WriteUnit::Held&) -> WriteResult {
        return connection.executeEach(
            QStringLiteral("DELETE FROM \"财务信息表\" WHERE \"财务编号\" = ? AND \"ID\" = ?"), rows, RowsChanged::Any);
    });
}

}  // namespace lumetra
