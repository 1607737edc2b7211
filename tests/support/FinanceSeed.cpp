/*
 * Opens a finance database for a test, lends it to the application context and writes ledger rows
 * into it. The context holds only a pointer to the fixture's connection, so the fixture must
 * outlive the code that uses that pointer.
 */
#include "support/FinanceSeed.h"

#include <QDateTime>
#include <QTest>

#include "core/ApplicationContext.h"
#include "finance/FinanceDatabase.h"
#include "platform/DateText.h"

namespace lumetra::test {

bool FinanceFixture::setUp(QString* error) {
    if (!OpenFinanceDatabase(connection, error)) return false;
    appContext().financeConnection = &connection;
    return true;
}

FinanceFixture::~FinanceFixture() {
    // A later fixture may have put its own connection in the context; that one is left alone.
    if (appContext().financeConnection == &connection) appContext().financeConnection = nullptr;
}

bool addLedgerRow(Connection& c, const QString& number, const QString& date, const QVariant& income,
                  const QVariant& expense, const QString& fundCategory, const QString& summary,
                  const QString& handler) {
    // The category follows the income alone: income 0 with expense 50 is stored as 支出, and so is a
    // row with neither amount.
    const bool isIncome = income.isValid() && income.toDouble() != 0;
    const ExecResult r = c.execute(
        QStringLiteral(
            "INSERT INTO \"财务信息表\" (\"财务编号\", \"发生时间\", \"收支类别\", \"经费类别\", \"收支摘要\", "
            "\"经手人\", \"收入\", \"支出\") VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
        {number, parseDateTimeText(date), isIncome ? QStringLiteral("收入") : QStringLiteral("支出"), fundCategory,
         summary, handler, income.isValid() ? income : QVariant(QMetaType(QMetaType::Double)),
         expense.isValid() ? expense : QVariant(QMetaType(QMetaType::Double))});
    if (!r.ok) qWarning("ledger row %s: %s", qPrintable(number), qPrintable(r.error));
    return r.ok;
}

}  // namespace lumetra::test
