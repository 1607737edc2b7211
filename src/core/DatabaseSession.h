#pragma once

#include "platform/Connection.h"

namespace lumetra {

// Opens the connection on the main database with the connection values of the context.
// Shows nothing and changes no member of the context.
bool ReconnectDatabase(Connection& connection);

// Creates the main database from the installed script, logging each statement.
bool CreateDatabaseFromScript(const std::function<void(const QString& piece, bool ok)>& log);

}  // namespace lumetra
