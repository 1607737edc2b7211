#pragma once

#include <QString>

namespace lumetra {

class Connection;

// The finance file data/cw.db of the program folder, made from cwdb.sql when it is missing.
QString financeDatabasePath();

// Opens the finance file on the connection, creating it first when it is missing; false with a
// reason when either fails.
bool OpenFinanceDatabase(Connection& connection, QString* error = nullptr);

}  // namespace lumetra
