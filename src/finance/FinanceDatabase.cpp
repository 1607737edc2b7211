#include "finance/FinanceDatabase.h"

#include <QFile>

#include "platform/Connection.h"
#include "platform/DatabaseCreator.h"
#include "platform/ProgramFolder.h"
#include "platform/StagingFolder.h"

namespace lumetra {

QString financeDatabasePath() {
    return ProgramFolder::file(QStringLiteral("data/cw.db"));
}

bool OpenFinanceDatabase(Connection& connection, QString* error) {
    const QString path = financeDatabasePath();
    StagingFolder::removeLeftovers(path);
    // Instances that start together each try; those that lose open the file the first one made.
    bool existed = false;
    if (!QFile::exists(path) &&
        !DatabaseCreator::createFile(path, ProgramFolder::file(QStringLiteral("cwdb.sql")), error, &existed) &&
        !existed)
        return false;
    if (connection.openFile(path)) return true;
    if (error) *error = connection.lastError();
    return false;
}

}  // namespace lumetra
