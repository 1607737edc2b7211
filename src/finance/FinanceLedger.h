#pragma once

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "core/ApplicationContext.h"  // BoundQuery
#include "platform/Connection.h"
#include "platform/Money.h"

namespace lumetra {

// The ledger's views: every entry with its running balance, or one kind with its amount only.
enum class LedgerView { All, Income, Expense };
// "全部", "收入", "支出"; false for another text.
bool LedgerViewFromText(const QString& text, LedgerView& view);

// The columns the keyword may be searched in, first the default.
const QStringList& ledgerSearchColumns();

// The filter kept by the query buttons: 0 none, 1 keyword, 2 period, 3 keyword and period.
struct LedgerFilter {
    int mode = 0;
    QString column;   // one of ledgerSearchColumns(); any other matches nothing
    QString keyword;  // as typed; matched literally
    QDate start;
    QDate end;
};

// The fields the view lists, in order.
QStringList LedgerColumns(LedgerView view);

// A column of the ledger, named as the program lists it, as whole cents (an empty amount counts
// as 0): SqlDialect::centsOf over the quoted name.
QString columnCents(const QString& column);

// The running balance "余额" over the whole table: entries without a date come first, in order of
// entry, each showing the sum up to itself; each dated entry shows income less expense of every
// undated entry and every dated one up to the end of its date. The last balance is the ledger's
// balance. To be selected from "财务信息表" itself, before any condition narrows it.
QString runningBalanceColumn();

// The listed rows of the view, with the filter, ordered by 发生时间 (entries without a date
// first). 余额 is runningBalanceColumn, whatever the view and the filter.
BoundQuery LedgerStatement(LedgerView view, const LedgerFilter& filter);

// Income less expense of every entry, summed on whole cents; nothing when the read fails.
std::optional<Money> LedgerBalance(Connection& connection);
// "当前余额：570.50"
QString LedgerBalanceText(Money balance);

// An entry as a list showed it: its number and the row that held the number then. A number
// removed and given again to a new entry names another row.
struct LedgerEntryKey {
    QString number;
    qint64 id = 0;
};
// The ID of each row LedgerStatement lists, by 财务编号; a list reads them before its rows.
bool ReadLedgerEntryIds(Connection& connection, LedgerView view, const LedgerFilter& filter,
                        QHash<QString, qint64>& ids);

// Deletes those entries, as listed (the row of each number and ID), in one transaction: an entry
// another workstation removed meanwhile is no failure, and nor is one whose number is on another
// row now (that row stays); a refused delete undoes them all. rowsAffected: the rows removed.
ExecResult DeleteFinanceEntries(Connection& connection, const QList<LedgerEntryKey>& entries);

}  // namespace lumetra
