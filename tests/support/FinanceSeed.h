#pragma once

#include <QString>
#include <QVariant>

#include "platform/Connection.h"
#include "support/TestSupport.h"

namespace lumetra::test {

// An open finance file in the test's program folder (made from cwdb.sql), shared as the
// context's finance connection while it lives.
struct FinanceFixture {
    Connection connection;
    // Opens (creating) the file and sets appContext().financeConnection; false with a reason.
    bool setUp(QString* error);
    ~FinanceFixture();
};

// A fresh program folder with its finance file open, for one test function.
struct FinanceFolder {
    TestProgramFolder folder;
    FinanceFixture finance;
    Connection& db() { return finance.connection; }
};

// One ledger row as a test writes it; an invalid amount is stored as NULL. Date "2016-03-05".
bool addLedgerRow(Connection& c, const QString& number, const QString& date, const QVariant& income,
                  const QVariant& expense, const QString& fundCategory = QStringLiteral("会费"),
                  const QString& summary = QStringLiteral("摘要"), const QString& handler = QStringLiteral("张三"));

}  // namespace lumetra::test
