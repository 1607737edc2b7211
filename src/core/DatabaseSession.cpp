/*
 * Opens or creates the main database with the connection values in the context, which must be
 * filled in first.
 */
#include "core/DatabaseSession.h"

#include "core/ApplicationContext.h"
#include "platform/Cipher.h"
#include "platform/DatabaseCreator.h"
#include "platform/InstallSettings.h"
#include "platform/ProgramFolder.h"

namespace lumetra {

bool ReconnectDatabase(Connection& connection) {
    return connection.open(appContext().connectionTarget());
}

// True means the database is there, whether made by this call or already existing.
bool CreateDatabaseFromScript(const std::function<void(const QString&, bool)>& log) {
    const QString adminPassword = InstallSettings::initialAdminPassword();
    // Without an initial administrator password nothing is created.
    if (adminPassword.isEmpty()) return false;
    // Another instance that made it meanwhile leaves it to be opened.
    bool existed = false;
    return DatabaseCreator::createMainDatabase(appContext().connectionTarget(),
                                               ProgramFolder::file(QStringLiteral("sqldb.db")),
                                               PasswordHash::hash(adminPassword), log, nullptr, &existed) ||
           existed;
}

}  // namespace lumetra
